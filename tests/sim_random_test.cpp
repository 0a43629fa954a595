// The simulation's own generator.
#include <gtest/gtest.h>

#include <vector>

#include "platform/seed.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

// Pins the exact numbers that the simulation's generator produces. The tests work through rand16,
// whose argument decides between seeding and drawing. The state and the step counter live in the
// world and both feed the next draw, so each result depends on the calls before it.
std::vector<uint16_t> draws(World& w, int n) {
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(rand16(w.sim));
    return v;
}

TEST(Random, SequencesAfterSeeding) {
    auto p = makeplatform("");
    World w(*p);
    EXPECT_EQ(rand16(w.sim, 1), 1);
    EXPECT_EQ(draws(w, 6), (std::vector<uint16_t>{32769, 16384, 57348, 36874, 63516, 33844}));
    EXPECT_EQ(rand16(w.sim, 12345), 12345);
    EXPECT_EQ(draws(w, 3), (std::vector<uint16_t>{59493, 3294, 7061}));
}

TEST(Random, FirstDrawsWithoutSeedingAreThoseOfSeedOne) {
    auto p = makeplatform("");
    World w(*p);
    EXPECT_EQ(draws(w, 3), (std::vector<uint16_t>{1, 32769, 16384}));
}

// An argument of 0 draws, so 0 cannot serve as a seed. From state 1 the step gives 0x8003, and
// mixing in the counter, now 2, gives 0x8001, which is 32769.
TEST(Random, ZeroDrawsInsteadOfSeeding) {
    auto p = makeplatform("");
    World w(*p);
    rand16(w.sim, 1);
    EXPECT_EQ(rand16(w.sim, 0), 32769);
    EXPECT_EQ(w.sim.randcount, 2);
}

TEST(Random, StepCounterWrapsAndTheSequenceGoesOn) {
    auto p = makeplatform("");
    World w(*p);
    w.sim.randstate = 0x1234;
    w.sim.randcount = 65535;
    uint16_t s = w.sim.randstate;
    // The casts drop the bit that the left shift pushes past 16 bits once s is promoted to int.
    uint16_t rule30 =
        static_cast<uint16_t>((s | static_cast<uint16_t>(s << 1 | s >> 15)) ^ static_cast<uint16_t>(s >> 1 | s << 15));
    // The counter after the increment is 0, so nothing is mixed in.
    EXPECT_EQ(rand16(w.sim), rule30);
    EXPECT_EQ(w.sim.randcount, 0);
    EXPECT_EQ(rand16(w.sim), static_cast<uint16_t>(((rule30 | static_cast<uint16_t>(rule30 << 1 | rule30 >> 15)) ^
                                                    static_cast<uint16_t>(rule30 >> 1 | rule30 << 15)) ^
                                                   1));
}

TEST(Random, TimeSeedStoresTheSeedItGives) {
    HeadlessOptions o;
    o.clockgiven = true;
    o.clock = 1700000000;
    auto p = makeplatform("", o);
    World w(*p);
    timeseed(w.platform, w.sim);
    EXPECT_GE(w.sim.seed, 0);
    EXPECT_LE(w.sim.seed, 32766);
    // Seed 0 is left out because rand16 draws for it instead of storing it.
    if (w.sim.seed != 0) {
        EXPECT_EQ(w.sim.randstate, static_cast<uint16_t>(w.sim.seed));
        EXPECT_EQ(w.sim.randcount, 1);
    }
}

}  // namespace
}  // namespace quorl::test
