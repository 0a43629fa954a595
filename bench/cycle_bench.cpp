// Whole cycles per second on the in-memory platform.
#include <benchmark/benchmark.h>

#include "bench/reference/referenceloop.h"
#include "evolution/breed.h"
#include "evolution/colonies.h"
#include "evolution/headings.h"
#include "tests/harness.h"
#include "ui/restart.h"

namespace quorl {
namespace {

// The key poll finds nothing for as long as any benchmark runs.
constexpr const char* quietkeys = "wait:1000000000";

void runcycles(benchmark::State& state, test::Started& s) {
    World& w = *s;
    for (auto _ : state) runcycle(w);
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["breedings"] = static_cast<double>(w.sim.breedingsrun);
}

// 4 colonies of 5 ants, 8 states, point trails erased, 300 trail points.
void defaults(benchmark::State& state) {
    test::Started s = test::startworld(quietkeys);
    runcycles(state, s);
}
BENCHMARK(defaults);

// The same work as the bare reference loop does it, for comparison.
void referencedefaults(benchmark::State& state) {
    test::Started s = test::startworld(quietkeys);
    for (auto _ : state) reference::runcycles(*s, 1);
    state.counters["cycles/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(referencedefaults);

void busyworld(World& w) {
    w.sim.params.colonycount = 6;
    w.sim.params.antspercolony = 7;
    for (Colony* c : w.sim.colonies) c->antcount = 7;
    w.sim.params.statesperant = 128;
    w.sim.params.linetrails = 1;
    w.sim.params.bodylines = 1;
    newants(w);
}

// 6 colonies of 7 ants, 128 states, line trails, LINES bodies.
void sixbyseven(benchmark::State& state) {
    test::Started s = test::startworld(quietkeys);
    busyworld(*s);
    runcycles(state, s);
}
BENCHMARK(sixbyseven);

// The breeding phase of a cycle alone, at 128 states.
void breeding(benchmark::State& state) {
    test::Started s = test::startworld(quietkeys);
    World& w = *s;
    w.sim.params.statesperant = 128;
    newants(w);
    for (auto _ : state) {
        for (int i = 0; i < w.sim.params.colonycount; ++i) {
            Colony& c = colony(w, i);
            rankants(w.sim, c);
            breed(w.sim, c);
        }
        rankcolonies(w.sim);
    }
    state.counters["breedings/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(breeding);

}  // namespace
}  // namespace quorl

BENCHMARK_MAIN();
