/*
 * Asks for file names, runs loads and saves under them and tells each failure on the screen until
 * a key is pressed. A prompt leaves its name in w.prompts and answers whether to go on, so a load
 * or save belongs after a true answer. A load opens the file, reads it into a record of its own
 * and applies that record only when the whole read succeeded, so a damaged file leaves the world
 * as it was.
 */
#include "ui/filedialogs.h"

#include <memory>

#include "core/alloc.h"
#include "display/screen.h"
#include "persist/fileio.h"
#include "persist/paramfile.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/waitkey.h"
#include "ui/applyfile.h"

namespace quorl {

namespace {

const char* const paramprompt[4] = {
    "Give the name of the parameter file you wish write or read.\n",
    "Specify the name as up to eight characters, followed by a period,\n",
    "followed by the three letters prm.  Like: shmoo.prm\n",
    "Press ENTER when you are done.\n",
};

const char* const worldprompt[4] = {
    "Give the name of the world file you wish write or read.\n",
    "Specify the name as up to eight characters, followed by a period,\n",
    "followed by the three letters wld.  Like: wobrel.wld\n",
    "Press ENTER when you are done.\n",
};

// Opens name for a load; a name that cannot be opened is told (missing
// as notfound tells it) and gives null.
std::FILE* openforload(World& w, const std::string& name, void (*notfound)(World&, const std::string&)) {
    OpenProblem problem;
    // problem matters only when the result is null; it chooses between the two messages below.
    std::FILE* f = openinput(name, problem);
    if (!f) {
        if (problem == OpenProblem::NotAFile)
            tellnotafile(w, name);
        else
            notfound(w, name);
    }
    return f;
}

}  // namespace

void tellandwait(World& w, const std::string& message) {
    w.platform.print(message);
    waitkey(w.platform);
}

void savetext(World& w, const std::string& name, const std::string& text) {
    std::string why;
    // The reason in why is not shown: each failed save tells the same fixed message.
    if (!writewhole(name, text, why)) tellandwait(w, FILEERROR);
}

void tellnotfound(World& w, const std::string& name) {
    std::string m;
    appendf(m, "Can't find file %s.  Press ENTER to continue.\n", name.c_str());
    tellandwait(w, m);
}

void tellnotafile(World& w, const std::string& name) {
    std::string m;
    appendf(m, "Can't read %s: it is not a plain file.  Press ENTER to continue.\n", name.c_str());
    // The name makes the length vary, so the message is broken at 79 columns.
    tellandwait(w, wrapwords(m, 79));
}

void telldamaged(World& w, const std::string& error) {
    // Diagnoses are longer than the fixed messages: they are broken to fit.
    tellandwait(w, wrapwords(error, 79) + "\nPress ENTER to continue.\n");
}

bool askname(World& w, const char* const lines[4], std::string& name) {
    entertextmode(w);
    for (int i = 0; i < 4; ++i) w.platform.print(lines[i]);
    // The typed word goes to name only after both checks, so a cancelled or overlong entry keeps
    // the earlier name.
    std::string word;
    WordResult r = w.platform.readword(word, MAXFILENAME);
    if (r == WordResult::Cancelled) return false;
    if (r == WordResult::TooLong) {
        std::string m;
        appendf(m, "A name can have at most %zu characters; nothing was read or written.  Press ENTER to continue.\n",
                MAXFILENAME);
        tellandwait(w, wrapwords(m, 79));
        return false;
    }
    name = word;
    return true;
}

bool askparamname(World& w) { return askname(w, paramprompt, w.prompts.paramfilename); }

void saveparams(World& w, const std::string& name) {
    std::string text;
    writeparamfields(w, text);
    savetext(w, name, text);
}

void loadparams(World& w, const std::string& name) {
    std::FILE* f = openforload(w, name, tellnotfound);
    if (!f) return;
    loadparamsfrom(w, f, name);
    // loadparamsfrom leaves the file open whether or not the read succeeds, so this one close
    // covers both cases.
    std::fclose(f);
}

void loadparamsfrom(World& w, std::FILE* f, const std::string& name) {
    ParamValues values{};
    std::string error;
    if (!readparamsfrom(f, name, values, error)) {
        telldamaged(w, error);
        return;
    }
    applyparamfields(w, values);
}

bool askworldname(World& w) { return askname(w, worldprompt, w.prompts.worldfilename); }

void saveworld(World& w, const std::string& name) { savetext(w, name, worldtext(w)); }

void loadworld(World& w, const std::string& name) {
    // A world file that cannot be found is told as a failed save is.
    std::FILE* f = openforload(w, name, [](World& world, const std::string&) { tellandwait(world, FILEERROR); });
    if (!f) return;
    loadworldfrom(w, f, name);
    std::fclose(f);
}

void loadworldfrom(World& w, std::FILE* f, const std::string& name) {
    // The record is owned here and freed on each return. An allocation that gives null is told
    // like a damaged file, before anything is read.
    std::unique_ptr<WorldRecord> rec(allocate<WorldRecord>(AllocKind::WorldRecord, 0));
    std::string error;
    if (!rec) {
        telldamaged(w, name + ": " + LayoutReader::NOMEMORY);
        return;
    }
    if (!readworld(f, name, *rec, error)) {
        telldamaged(w, error);
        return;
    }
    applyworldrecord(w, *rec);
}

}  // namespace quorl
