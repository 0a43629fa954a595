// Shared test helpers: a headless platform and world built from a script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "behaviour/step.h"
#include "core/directions.h"
#include "core/random.h"
#include "core/world.h"
#include "display/screen.h"
#include "evolution/headings.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "program/program.h"
#include "ui/restart.h"

namespace quorl::test {

struct ProgramRun {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<World> world;
    std::string out;  // what the program printed to standard output
    int status = -1;
};

// A headless platform (or one derived from it) on a parsed script, with a
// fixed clock unless the options give one.
template <typename P = HeadlessPlatform>
std::unique_ptr<P> makeplatform(const std::string& keys, HeadlessOptions options = {}) {
    std::vector<ScriptItem> items;
    std::string error;
    if (!parsescript(keys, items, error)) throw std::runtime_error(error);
    if (!options.clockgiven) {
        options.clockgiven = true;
        options.clock = 1000000;
    }
    return std::make_unique<P>(options, std::move(items));
}

// Runs the whole program to its exit.
inline ProgramRun runprogram(const std::string& keys, HeadlessOptions options = {}) {
    ProgramRun r;
    r.platform = makeplatform(keys, options);
    r.platform->capture = &r.out;
    r.world = std::make_unique<World>(*r.platform);
    r.status = quorlmain(*r.world);
    return r;
}

// A world as the program has it when its first cycle begins (without the
// title page), on its own headless platform.
struct Started {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<World> world;
    World& operator*() { return *world; }
    World* operator->() { return world.get(); }
};

// The start-up steps that make the world, without the title page, seeded
// with a fixed seed.
inline void bringup(World& w, uint16_t seed) {
    w.sim.seed = static_cast<int16_t>(seed);
    rand16(w.sim, seed);
    setupgraphics(w);
    makecolonies(w);
    newants(w);
    resumegraphics(w);
    if (w.screen.graphdriver == CGA) foldcolors(w);
    rebuildhot(w);
}

inline Started startworld(const std::string& keys = "", HeadlessOptions options = {}, uint16_t seed = 12345) {
    Started s;
    s.platform = makeplatform(keys, options);
    s.world = std::make_unique<World>(*s.platform);
    bringup(*s.world, seed);
    return s;
}

// A headless platform that keeps the text screen as it stood at every wait
// for a key in text mode.
class RecordingPlatform : public HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;
    std::vector<std::string> screens;
    void textwait() override {
        screens.push_back(console.text());
        HeadlessPlatform::textwait();
    }
};

// A started world (as startworld) on a recording platform, in text mode.
struct Recorded {
    std::unique_ptr<RecordingPlatform> platform;
    std::unique_ptr<World> world;
    World& operator*() { return *world; }
    World* operator->() { return world.get(); }
    std::vector<std::string>& screens() { return platform->screens; }
};

inline Recorded startrecorded(const std::string& keys = "", HeadlessOptions options = {}, uint16_t seed = 12345) {
    Recorded r;
    r.platform = makeplatform<RecordingPlatform>(keys, options);
    r.world = std::make_unique<World>(*r.platform);
    bringup(*r.world, seed);
    entertextmode(*r.world);
    r.platform->screens.clear();
    return r;
}

}  // namespace quorl::test
