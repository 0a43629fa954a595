// Shared pieces of the fuzz targets: a scratch directory, a world to feed,
// and a hard stop when the world comes out unsound.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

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

// The input as a file of that name, in memory where the system has a
// memory file system: the readers open it by its path like any other file.
class InputFile {
  public:
    explicit InputFile(const char* name) {
        struct stat st {};
        std::string dir = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "%s/quorl-fuzz-XXXXXX", dir.c_str());
        if (!::mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/" + name;
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd_ < 0) std::abort();
    }
    ~InputFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& hold(const uint8_t* data, size_t size) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        if (size && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
        return path_;
    }

  private:
    int fd_ = -1;
    std::string dir_, path_;
};

// Copies a world's state onto another of the same platform: the
// simulation's records field by field (each world owns its own ants; the
// derived tables stay the target's) and every other part whole. A member
// added to Simulation must be added here, or inputs would see each other's
// state.
inline void copysimulation(Simulation& to, const Simulation& from) {
    to.params = from.params;
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = *to.colonies[i];
        Ant* ants[MAXANTS];
        std::copy(std::begin(c.ants), std::end(c.ants), ants);
        c = *from.colonies[i];
        for (int j = 0; j < MAXANTS; ++j) {
            c.ants[j] = ants[j];
            *ants[j] = *from.colonies[i]->ants[j];
        }
    }
    auto same = [](auto& a, const auto& b) { std::copy(std::begin(b), std::end(b), std::begin(a)); };
    same(to.colonyrank, from.colonyrank);
    to.cyclecount = from.cyclecount;
    to.seed = from.seed;
    to.antsallocated = from.antsallocated;
    to.randstate = from.randstate;
    to.randcount = from.randcount;
    to.mazeon = from.mazeon;
    to.foodon = from.foodon;
    to.mazex = from.mazex;
    to.mazey = from.mazey;
    same(to.foodx, from.foodx);
    same(to.foody, from.foody);
    same(to.foodxradius, from.foodxradius);
    same(to.foodyradius, from.foodyradius);
    to.foodcount = from.foodcount;
    to.cyclesrun = from.cyclesrun;
    to.breedingsrun = from.breedingsrun;
}
inline void copyworld(World& to, const World& from) {
    copysimulation(to.sim, from.sim);
    to.screen = from.screen;
    to.scoreline = from.scoreline;
    to.mouse = from.mouse;
    to.prompts = from.prompts;
    to.controls = from.controls;
    to.hooks = from.hooks;
}

// The input as a stream read from memory, one at a time. Its buffer is the
// harness's own: a stream's own is allocated, and filled by the sanitizer,
// for every input.
inline std::FILE* memorystream(const uint8_t* data, size_t size) {
    static char buffer[BUFSIZ];
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f || std::setvbuf(f, buffer, _IOFBF, sizeof buffer) != 0) std::abort();
    return f;
}

// A headless platform that counts the waits for a key in text mode: a
// refused file is told, and waited for.
class CountingPlatform : public HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;
    void textwait() override {
        ++waits;
        HeadlessPlatform::textwait();
    }
    long waits = 0;
};

// A started world, made once, and brought back to that start for every
// input: the time goes to the code under test, not to making worlds. Only
// an accepted file changes the world (a refused one is checked to change
// nothing), so only then is the start copied back. The platform is shared;
// the readers depend on nothing of it but the text mode, which each input
// enters anew.
struct ReusedWorld {
    std::unique_ptr<CountingPlatform> platform = quorl::test::makeplatform<CountingPlatform>("");
    World start{*platform};
    World world{*platform};
    bool sound = false;
    bool changed = false;

    ReusedWorld() {
        quorl::test::bringup(start, 12345);
        quorl::test::bringup(world, 12345);
        sound = quorl::test::checkinvariants(start).empty();
    }
    World& reset() {
        if (changed) copyworld(world, start);
        changed = false;
        quorl::entertextmode(world);
        // An empty text screen: the messages of earlier inputs would have
        // every new line scroll it.
        world.platform.clrscr();
        return world;
    }
};

// After a load, before the next move: headings may still be unreduced.
inline void mustbesound(const World& w, const char* after) {
    quorl::test::InvariantLimits limits;
    limits.headingsunsettled = true;
    std::string why = quorl::test::checkinvariants(w, limits);
    if (why.empty()) return;
    std::fprintf(stderr, "unsound world after %s: %s\n", after, why.c_str());
    std::abort();
}

// Whether a refused load left the world as it was: every field a load
// writes, against the world before it (in fuzzworld.cpp).
bool unchanged(const World& w, const World& before);

// Loads the input through the reader, as the keys call it (in text mode,
// where a message waits for its key), from memory: opening a file by its
// name is fuzzed by the program target. A refused file changes nothing; an
// accepted one leaves a sound world that runs on soundly.
inline void loadandrun(const char* name, const uint8_t* data, size_t size,
                       void (*load)(World&, std::FILE*, const std::string&), const char* what) {
    static ReusedWorld reused;
    static const std::string path = name;
    World& w = reused.reset();
    const long waits = reused.platform->waits;
    std::FILE* f = memorystream(data, size);
    load(w, f, path);
    std::fclose(f);
    if (!reused.sound) return;
    // Only a refusal waits for a key after its message.
    if (reused.platform->waits != waits) {
        if (unchanged(w, reused.start)) return;
        std::fprintf(stderr, "%s refused the file but changed the world\n", what);
        std::abort();
    }
    reused.changed = true;
    mustbesound(w, what);
    // Drawing the screen anew and one cycle cost more than most loads:
    // one accepted file in four, picked by its contents so that a failing
    // input fails again, runs on.
    if (std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size)) % 4 != 0) return;
    quorl::resumegraphics(w);
    quorl::test::Allowance allowance;
    // One cycle moves and senses every ant with what was read.
    for (int i = 0; i < 1; ++i) {
        quorl::runcycle(w);
        std::string why = quorl::test::checkinvariants(w, allowance.limits());
        if (!why.empty()) {
            std::fprintf(stderr, "unsound world %d cycles after %s: %s\n", i + 1, what, why.c_str());
            std::abort();
        }
        allowance.update(w);
    }
}

}  // namespace quorl::fuzz
