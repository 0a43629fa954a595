// Helpers for the file tests: a scratch directory that is also the current
// directory, small file access, and a picture of the world to tell whether
// a load changed anything.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/world.h"
#include "persist/paramfile.h"

namespace quorl::test {

class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/quorl-files-XXXXXX";
        char* made = ::mkdtemp(pattern);
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
        char* cwd = ::getcwd(nullptr, 0);
        old_ = cwd ? cwd : "/";
        std::free(cwd);
        if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
    ~ScratchDir() {
        if (::chdir(old_.c_str()) != 0) {
        }
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    const std::string& path() const { return path_; }
    // Names in the directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(path_.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string path_, old_;
};

inline std::string readtext(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writetext(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// Everything a file load may change, as text.
inline std::string worldpicture(World& w) {
    std::string p;
    writeparamfields(w, p);
    appendf(p, "| cycle %d rand %u %u |", w.sim.cyclecount, w.sim.randstate, w.sim.randcount);
    for (int i = 0; i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        appendf(p, " rank %d dirs %d ants %d:", w.sim.colonyrank[i], c.directions, c.antcount);
        for (int16_t r : c.rank) appendf(p, " %d", r);
        for (const Ant* a : c.ants) {
            appendf(p, " [%d %d %d %d %d %d %d %d %d]", a->x, a->y, a->energy, a->direction, a->state, a->readcolor,
                    a->footprint, a->writecode, a->directions);
            for (int s = 0; s < MAXSTATES; ++s) {
                for (int f = 0; f < FOOTPRINTS; ++f) appendf(p, "%x.%x,", a->newstate[s][f], a->turn[s][f]);
                appendf(p, "%x;", a->ownwrite[s]);
            }
        }
    }
    return p;
}

// The text screen with its rows joined into one line.
inline std::string screenline(const std::string& screen) {
    std::string out;
    for (char c : screen) out += c == '\n' ? ' ' : c;
    return out;
}

// The start of a screen, as long as what it should begin with.
inline std::string head(const std::string& screen, const std::string& start) { return screen.substr(0, start.size()); }

inline const std::string failmessage = "File creation error.  Press ENTER to continue.\n";

}  // namespace quorl::test
