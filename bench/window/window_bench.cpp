// Whole cycles per second in the window (on SDL's offscreen driver, drawing
// as it does on a desktop): every running cycle polling the mouse and the
// keys, and the cycles between two services passing quietly. Both run the
// same world in turns, so that its genomes and the machine's drifting speed
// weigh on both alike:
//   quorl-window-bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/sdl/sdlplatform.h"
#include "program/program.h"

namespace quorl {
namespace {

struct Running {
    SdlPlatform platform;
    World world{platform};
    bool up = false;

    Running() {
        StartOptions start;
        start.skiptitle = true;
        startup(world, start);
        up = !platform.textmode();
    }
};

Running& running() {
    static std::unique_ptr<Running> r = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return std::make_unique<Running>();
    }();
    return *r;
}

void cycles(benchmark::State& state, bool quiet) {
    Running& r = running();
    if (!r.up) {
        state.SkipWithError("no offscreen window");
        return;
    }
    r.platform.quietpass = quiet;
    for (auto _ : state) runcycle(r.world);
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void polling(benchmark::State& state) { cycles(state, false); }
BENCHMARK(polling)->MinTime(0.3);

void quiet(benchmark::State& state) { cycles(state, true); }
BENCHMARK(quiet)->MinTime(0.3);

}  // namespace
}  // namespace quorl

BENCHMARK_MAIN();
