// Cycles with nothing due pass without the mouse poll, the cycle hook and the
// key poll; a run must not tell them from cycles that poll.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "persist/worldfile.h"

namespace quorl::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything a run leaves: the world, the screen, the clocks, the frames
// and what it printed.
struct Outcome {
    std::string world, screen, frames, out;
    uint64_t cycles = 0, platformcycles = 0, virtualms = 0;
    int status = -1;
};

Outcome play(const std::string& keys, HeadlessOptions options, bool quiet, const fs::path& frames) {
    options.quietpass = quiet;
    fs::remove_all(frames);
    fs::create_directories(frames);
    options.framesdir = frames.string();
    ProgramRun r = runprogram(keys, options);
    Outcome o;
    o.status = r.status;
    o.out = r.out;
    o.world = worldtext(*r.world);
    const Surface& s = r.platform->surface;
    o.screen.assign(reinterpret_cast<const char*>(s.pixels), static_cast<size_t>(s.width) * s.height);
    o.cycles = r.world->sim.cyclesrun;
    o.platformcycles = r.platform->cycle();
    o.virtualms = r.platform->virtualms();
    for (uint64_t i = 1; i <= r.platform->frameswritten(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05llu.png", static_cast<unsigned long long>(i));
        o.frames += slurp(frames / name);
    }
    return o;
}

TEST(QuietCycles, ARunIsTheSameAsOnePollingEveryCycle) {
    struct Case {
        const char* keys;
        uint64_t cycles;  // --cycles
        bool mouse;
    };
    const Case cases[] = {
        {"ENTER wait:3000", 0, true},
        // Keys at once, keys after waits, the used-up script's ESC.
        {"ENTER wait:1 wait:2 a b wait:2100 X wait:100 x", 0, true},
        // Motion in the running cycle (small, and large enough to pause),
        // pause mode with its clicks, sleeps and waits, the cursor.
        {"ENTER move:3,3 wait:50 move:40,0 wait:5 click:left wait:3 ENTER wait:700 move:2,1 wait:1500", 0, true},
        {"ENTER SPACE sleep:300 wait:50 move:9,9 click:right wait:3 ENTER wait:10 move:30,30 wait:1500 ENTER wait:900",
         0, true},
        // Without a mouse the mouse items still pass where a driver reads them.
        {"ENTER move:30,0 wait:50 SPACE move:3,3 click:left wait:10 ENTER move:9,9 wait:1200", 0, false},
        // Sleeps move the clock; slowdown delays move it every cycle.
        {"ENTER sleep:5000 wait:1100 , , wait:90 . wait:1500", 0, true},
        // Text screens over the running cycle.
        {"ENTER wait:100 h ESC wait:300 H ESC wait:1200 y ENTER wait:300", 0, true},
        // The cycle limit before, on and after a 1024 boundary.
        {"ENTER wait:100000", 1023, true},
        {"ENTER wait:100000", 1024, true},
        {"ENTER wait:100000", 2051, true},
    };
    const fs::path dir = fs::temp_directory_path() / ("quorl-quiet-" + std::to_string(::getpid()));
    for (const Case& c : cases)
        for (uint64_t every : {0, 37}) {
            HeadlessOptions options;
            options.cycles = c.cycles;
            options.mouse = c.mouse;
            options.every = every;
            const Outcome polled = play(c.keys, options, false, dir / "polled");
            const Outcome quiet = play(c.keys, options, true, dir / "quiet");
            EXPECT_EQ(quiet.status, polled.status) << c.keys;
            EXPECT_EQ(quiet.cycles, polled.cycles) << c.keys;
            EXPECT_EQ(quiet.platformcycles, polled.platformcycles) << c.keys;
            EXPECT_EQ(quiet.virtualms, polled.virtualms) << c.keys;
            EXPECT_EQ(quiet.out, polled.out) << c.keys;
            EXPECT_TRUE(quiet.world == polled.world) << c.keys;
            EXPECT_TRUE(quiet.screen == polled.screen) << c.keys;
            EXPECT_EQ(polled.frames.empty(), every == 0) << c.keys;
            EXPECT_TRUE(quiet.frames == polled.frames) << c.keys;
        }
    fs::remove_all(dir);
}

// The cycle hook is left out on quiet cycles, but not on a cycle with a key,
// a frame or a look at the clock.
class CountingPlatform : public HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;
    std::vector<uint64_t> hooked;
    void cycledone(World& w) override {
        HeadlessPlatform::cycledone(w);
        hooked.push_back(cycle());
    }
};

TEST(QuietCycles, OnlyCyclesWithSomethingDueCallTheHook) {
    HeadlessOptions options;
    options.quietpass = true;
    auto p = makeplatform<CountingPlatform>("ENTER wait:700 a wait:2000", options);
    std::string out;
    p->capture = &out;
    World w(*p);
    EXPECT_EQ(quorlmain(w), 0);
    EXPECT_EQ(w.sim.cyclesrun, 2700u);
    // The first cycle, the keys due at 700 and 2700 and the cycle after a
    // key, and every 1024th.
    const std::vector<uint64_t> want{1, 700, 701, 1024, 2048, 2700};
    EXPECT_EQ(p->hooked, want);
}

}  // namespace
}  // namespace quorl::test
