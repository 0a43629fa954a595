// The same stored seed gives the same colonies, cycle for cycle.
#include <gtest/gtest.h>

#include <cstring>

#include "evolution/headings.h"
#include "sim_fixture.h"
#include "ui/restart.h"

namespace quorl::test {
namespace {

struct Configuration {
    const char* name;
    void (*apply)(World&);
};

void defaults(World&) {}
void busy(World& w) {
    w.sim.params.colonycount = 6;
    w.sim.params.antspercolony = 7;
    for (Colony* c : w.sim.colonies) c->antcount = 7;
    w.sim.params.statesperant = 128;
    w.sim.params.linetrails = 1;
    w.sim.params.bodylines = 1;
    w.sim.params.screenwrap = 1;
    w.sim.params.breedcycles = 255;
    w.sim.params.dirset = 0;
    newants(w);
}
void freeforall(World& w) {
    w.sim.params.gametype = 0;
    w.sim.params.trailserased = 0;
    w.sim.params.traillength = 20;
    w.sim.params.breedcycles = 511;
    w.sim.params.dirset = 9;
    setdirections(w, DIRNEWANTS);
    rebuildhot(w);
}

Started run(const Configuration& setup, uint16_t seed, int cycles) {
    Started s = startworld(quietkeys, {}, seed);
    setup.apply(*s);
    for (int i = 0; i < cycles; ++i) runcycle(*s);
    return s;
}

TEST(Determinism, SameSeedSameWorldAfterThousandsOfCycles) {
    const Configuration setups[] = {{"defaults", defaults}, {"busy", busy}, {"freeforall", freeforall}};
    for (const Configuration& setup : setups) {
        Started one = run(setup, 4242, 5000);
        Started two = run(setup, 4242, 5000);
        World &a = *one, &b = *two;
        EXPECT_GE(a.sim.breedingsrun, 2u) << setup.name;
        EXPECT_FALSE(a.controls.quitrequested);
        EXPECT_EQ(a.sim.randstate, b.sim.randstate) << setup.name;
        EXPECT_EQ(a.sim.randcount, b.sim.randcount) << setup.name;
        EXPECT_EQ(a.sim.cyclecount, b.sim.cyclecount) << setup.name;
        EXPECT_EQ(std::memcmp(a.sim.colonyrank, b.sim.colonyrank, sizeof a.sim.colonyrank), 0) << setup.name;
        for (int i = 0; i < MAXCOLONIES; ++i) {
            Colony &ca = colony(a, i), &cb = colony(b, i);
            EXPECT_EQ(ca.score, cb.score) << setup.name << " " << i;
            EXPECT_EQ(ca.zaprate, cb.zaprate) << setup.name << " " << i;
            EXPECT_EQ(std::memcmp(ca.rank, cb.rank, sizeof ca.rank), 0) << setup.name << " " << i;
            for (int j = 0; j < MAXANTS; ++j)
                EXPECT_EQ(antdifference(*ca.ants[j], *cb.ants[j]), "") << setup.name << " " << i << " " << j;
        }
        const Surface &sa = one.platform->surface, &sb = two.platform->surface;
        EXPECT_EQ(std::memcmp(sa.pixels, sb.pixels, sizeof sa.pixels), 0) << setup.name;

        // Another seed gives other ants.
        Started other = run(setup, 4243, 10);
        EXPECT_NE(antdifference(*colony(*other, 0).ants[0], *colony(a, 0).ants[0]), "") << setup.name;
    }
}

TEST(Determinism, ColoniesLeaveTrailsAndDropCrapOnFood) {
    Started s = startworld(quietkeys, {}, 777);
    World& w = *s;
    Surface& sc = s.platform->surface;
    // A field of food over the middle of the playfield.
    auto infield = [](int x, int y) { return x >= 100 && x < 540 && y >= 100 && y < 400; };
    for (int y = 0; y < sc.height; ++y)
        for (int x = 0; x < sc.width; ++x)
            if (infield(x, y)) sc.putpixel(x, y, COLORFOOD);
    for (int i = 0; i < 4000; ++i) runcycle(w);
    int counts[16] = {};
    for (int i = 0; i < sc.width * sc.height; ++i) ++counts[sc.pixels[i]];
    for (int i = 0; i < 4; ++i) EXPECT_GT(counts[w.sim.params.colonycolor[i]], 0) << i;
    EXPECT_GT(counts[COLORCRAP], 0);
    EXPECT_LT(counts[COLORFOOD], 440 * 300);
    EXPECT_EQ(counts[w.sim.params.colonycolor[4]], 0);  // inactive colonies draw nothing
}

}  // namespace
}  // namespace quorl::test
