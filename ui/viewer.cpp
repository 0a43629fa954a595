#include "ui/viewer.h"

#include <cstdio>
#include <string>

#include "persist/fileio.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/waitkey.h"

namespace quorl {

namespace {

constexpr int WRAPCOLUMN = 65;
constexpr int PAGELINES = 22;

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

}  // namespace

void showtextfile(World& w, const char* name) {
    Platform& pf = w.platform;
    pf.clrscr();
    std::FILE* f = std::fopen(name, "r");
    if (!f) {
        tellnotfound(w, name);
        return;
    }
    std::string out;  // printed before every wait
    int column = 0, lines = 0;
    bool skipspace = false;
    int c;
    while ((c = std::getc(f)) != EOF) {
        if (c == '\r') {
            // A line end written as CR LF reads as one newline.
            int next = std::getc(f);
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
            int k = waitkey(w);
            if (k == 'q' || k == 'Q' || k == 27) {
                std::fclose(f);
                return;
            }
            pf.clrscr();
            lines = 0;
            column = 0;
        }
    }
    out += "\n----------------------------------------\n";
    out += "       Press ENTER to continue.";
    pf.print(out);
    waitkey(w);
    std::fclose(f);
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
