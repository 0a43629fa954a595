#include "ui/viewer.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "persist/fileio.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/waitkey.h"
#include "ui/filedialogs.h"

namespace quorl {

namespace {

constexpr int WRAPCOLUMN = 65;
constexpr int PAGELINES = 22;
// The most of a file shown: far above any help text, and a bound on what a
// device or a huge file can cost.
constexpr size_t MAXTEXTFILE = 1024 * 1024;

// The help files are looked for here, then beside the program, then where
// an installed copy keeps them (also when the whole tree was moved).
std::string findhelpfile(const char* name) {
    std::vector<std::string> dirs{""};
    std::string exe = executabledir();
    if (!exe.empty()) {
        dirs.push_back(exe);
        dirs.push_back(exe + "/../share/quorl");
    }
#ifdef QUORL_DATADIR
    dirs.push_back(QUORL_DATADIR);
#endif
    return findfile(name, dirs);
}

std::string toolarge(const char* name) {
    std::string m;
    appendf(m, "%s is larger than %s; the rest is not shown.", name, sizetext(MAXTEXTFILE).c_str());
    return wrapwords(m, 79);
}

void telltoolarge(World& w, const char* name) {
    std::string m;
    appendf(m, "Can't show %s: it is larger than %s.  Press ENTER to continue.\n", name, sizetext(MAXTEXTFILE).c_str());
    tellandwait(w, wrapwords(m, 79));
}

}  // namespace

void showtextfile(World& w, const char* name) {
    Platform& pf = w.platform;
    pf.clrscr();
    OpenProblem problem;
    std::FILE* f = openinput(name, problem);
    if (!f) {
        if (problem == OpenProblem::NotAFile)
            tellnotafile(w, name);
        else
            tellnotfound(w, name);
        return;
    }
    struct stat st {};
    if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) > MAXTEXTFILE) {
        std::fclose(f);
        telltoolarge(w, name);
        return;
    }
    showtextfrom(w, f, name);
    std::fclose(f);
}

void showtextfrom(World& w, std::FILE* f, const char* name) {
    Platform& pf = w.platform;
    std::string out;  // printed before every wait
    // Plain characters gather here and go into out a run at a time.
    char run[512];
    size_t pending = 0;
    const auto flush = [&] {
        out.append(run, pending);
        pending = 0;
    };
    int column = 0, lines = 0;
    bool skipspace = false;
    size_t taken = 0;
    int c;
    // The file is this function's alone: no lock taken for each character.
    while ((c = getc_unlocked(f)) != EOF) {
        if (++taken > MAXTEXTFILE) {
            // A device without end: what was read is shown, and why it stops.
            flush();
            out += "\n";
            out += toolarge(name);
            break;
        }
        if (c != '\r' && c != '\n' && c != ' ') {
            // Neither a line end nor a place to wrap.
            run[pending++] = static_cast<char>(c);
            if (pending == sizeof run) flush();
            skipspace = false;
            ++column;
            continue;
        }
        flush();
        if (c == '\r') {
            // A line end written as CR LF reads as one newline.
            int next = getc_unlocked(f);
            if (next == '\n') {
                c = next;
            } else if (next != EOF) {
                std::ungetc(next, f);
            }
        }
        char ch = static_cast<char>(c);
        if (!skipspace || ch != ' ') out += ch;
        skipspace = false;
        ++column;
        if (ch == '\n') {
            column = 0;
            ++lines;
        }
        if (column > WRAPCOLUMN && ch == ' ') {
            out += '\n';
            column = 0;
            ++lines;
            skipspace = true;
        }
        if (lines == PAGELINES) {
            out += "\n-----------------------------------------\n";
            out += " Press ENTER for more.  Press Q to quit reading.";
            pf.print(out);
            out.clear();
            int k = waitkey(w.platform);
            if (k == 'q' || k == 'Q' || k == 27) return;
            pf.clrscr();
            lines = 0;
            column = 0;
        }
    }
    flush();
    out += "\n----------------------------------------\n";
    out += "       Press ENTER to continue.";
    pf.print(out);
    waitkey(w.platform);
}

void showhelp(World& w) {
    w.platform.clrscr();
    showtextfile(w, findhelpfile("quorl.hlp").c_str());
}

void showinfo(World& w) {
    w.platform.clrscr();
    showtextfile(w, findhelpfile("quorl.inf").c_str());
}

}  // namespace quorl
