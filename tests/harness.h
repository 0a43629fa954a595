// Shared test helpers: a headless platform and world built from a script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/world.h"
#include "platform/headless/headless.h"

namespace quorl::test {

struct ProgramRun {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<World> world;
    std::string out;  // what the program printed to standard output
    int status = -1;
};

inline std::unique_ptr<HeadlessPlatform> makeplatform(const std::string& keys, HeadlessOptions options = {}) {
    std::vector<ScriptItem> items;
    std::string error;
    if (!parsescript(keys, items, error)) throw std::runtime_error(error);
    if (!options.clockgiven) {
        options.clockgiven = true;
        options.clock = 1000000;
    }
    return std::make_unique<HeadlessPlatform>(options, std::move(items));
}

// Runs the whole program to its exit.
inline ProgramRun runprogram(const std::string& keys, HeadlessOptions options = {},
                      bool (*allocfails)(int, int) = nullptr) {
    ProgramRun r;
    r.platform = makeplatform(keys, options);
    r.platform->capture = &r.out;
    r.world = std::make_unique<World>(*r.platform);
    r.world->allocfails = allocfails;
    r.status = quorlmain(*r.world);
    return r;
}

}  // namespace quorl::test
