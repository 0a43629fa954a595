// Shared pieces of the fuzz targets: a scratch directory, a world to feed,
// and a hard stop when the world comes out unsound.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/screen.h"
#include "program/program.h"
#include "tests/harness.h"
#include "tests/invariants.h"

namespace quorl::fuzz {

// A directory of this process's own, made on first use and removed at exit.
inline const char* scratchdir() {
    static char dir[] = "/tmp/quorl-fuzz-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] { std::filesystem::remove_all(dir); });
        return true;
    }();
    (void)made;
    return dir;
}

// Writes the input as the file of that name in the scratch directory.
inline std::string inputfile(const char* name, const uint8_t* data, size_t size) {
    std::string path = std::string(scratchdir()) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// After a load, before the next move: headings may still be unreduced.
inline void mustbesound(const World& w, const char* after) {
    quorl::test::InvariantLimits limits;
    limits.headingsunsettled = true;
    std::string why = quorl::test::checkinvariants(w, limits);
    if (why.empty()) return;
    std::fprintf(stderr, "unsound world after %s: %s\n", after, why.c_str());
    std::abort();
}

// Loads the input as a file through the reader, as the keys call it (in text
// mode, where a message waits for its key): a sound world stays sound, and
// runs on soundly from what was read.
inline void loadandrun(const char* name, const uint8_t* data, size_t size,
                       void (*load)(World&, const std::string&), const char* what) {
    std::string path = inputfile(name, data, size);
    quorl::test::Started s = quorl::test::startworld();
    quorl::entertextmode(*s);
    bool sound = quorl::test::checkinvariants(*s).empty();
    load(*s, path);
    if (!sound) return;
    mustbesound(*s, what);
    quorl::resumegraphics(*s);
    quorl::test::Allowance allowance;
    for (int i = 0; i < 3; ++i) {
        quorl::runcycle(*s);
        std::string why = quorl::test::checkinvariants(*s, allowance.limits());
        if (!why.empty()) {
            std::fprintf(stderr, "unsound world %d cycles after %s: %s\n", i + 1, what, why.c_str());
            std::abort();
        }
        allowance.update(*s);
    }
}

}  // namespace quorl::fuzz
