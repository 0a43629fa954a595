/*
 * Opens the named file, peeks at its start to choose one of two layouts, then runs that layout's
 * reader over the file and drops the values. What comes back is the reader's verdict and, on
 * failure, its message.
 */
#include "persist/filekind.h"

#include <cstdio>
#include <cstring>

#include "persist/fileio.h"
#include "persist/paramfile.h"
#include "persist/worldfile.h"
#include "platform/files.h"

namespace quorl {

namespace {

// The header of a world file is 39 numbers, at most 273 characters; its
// first colony line follows it.
bool hascolonyline(std::FILE* f) {
    char head[512];
    size_t n = std::fread(head, 1, sizeof head - 1, f);
    // fread adds no terminator and strstr needs one, so a byte is held back for it. An empty file
    // gives an empty string and counts as parameters.
    head[n] = '\0';
    return std::strstr(head, "Colony") != nullptr;
}

}  // namespace

bool checkloadable(const std::string& name, FileKind& kind, std::string& message) {
    OpenProblem problem;
    std::FILE* f = openinput(name, problem);
    if (!f) {
        message.clear();
        if (problem == OpenProblem::NotAFile)
            appendf(message, "Can't read %s: it is not a plain file.", name.c_str());
        else
            appendf(message, "Can't find file %s.", name.c_str());
        return false;
    }
    kind = hascolonyline(f) ? FileKind::World : FileKind::Parameters;
    // The peek moved the file position, and both readers start from the first number.
    std::rewind(f);
    LayoutReader r(f, name, kind == FileKind::World ? MAXWORLDFILE : MAXPARAMFILE);
    bool ok = false;
    if (kind == FileKind::World) {
        ok = checkworld(r);
    } else {
        int16_t values[PARAMFIELDS];
        ok = readparamfields(r, values);
    }
    std::fclose(f);
    if (!ok) message = r.error();
    return ok;
}

}  // namespace quorl
