// The same stored seed gives the same colonies, cycle for cycle.
#include <gtest/gtest.h>

#include <cstring>

#include "evolution/headings.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

// Plays whole worlds through runcycle and checks that the stored seed fixes what follows. A
// configuration changes a freshly started world before its first cycle; run starts the world,
// applies the configuration and plays the cycles. Setup calls that create ants draw from the same
// random numbers, so two worlds must get the same setup and the same number of cycles before they
// are compared.
struct Configuration {
    const char* name;
    void (*apply)(World&);
};

void defaults(World&) {}
void busy(World& w) {
    w.params.colonycount = 6;
    w.params.antspercolony = 7;
    // movecolony goes by each colony's own antcount, so that is changed along with the setting.
    for (Colony* c : w.colonies) c->antcount = 7;
    w.params.statesperant = 128;
    w.params.linetrails = 1;
    w.params.bodylines = 1;
    w.params.screenwrap = 1;
    w.params.breedcycles = 255;
    w.params.dirset = 0;
    // With dirset 0 each colony gets its own choice of headings, and its ants are created anew to
    // match, so dirset has to be set first.
    setdirections(w, DIRNEWANTS);
    setrelations(w);
    rebuildhot(w);  // as the program does after every change of the records
}
void freeforall(World& w) {
    w.params.gametype = 0;
    w.params.trailserased = 0;
    w.params.traillength = 20;
    w.params.breedcycles = 511;
    w.params.dirset = 9;
    setdirections(w, DIRNEWANTS);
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
        EXPECT_GE(a.breedingsrun, 2u) << setup.name;
        EXPECT_FALSE(a.quitrequested);
        EXPECT_EQ(a.randstate, b.randstate) << setup.name;
        // A draw more or less in one run shows here even if no ant or pixel differs yet.
        EXPECT_EQ(a.randcount, b.randcount) << setup.name;
        EXPECT_EQ(a.cyclecount, b.cyclecount) << setup.name;
        EXPECT_EQ(std::memcmp(a.colonyrank, b.colonyrank, sizeof a.colonyrank), 0) << setup.name;
        for (int i = 0; i < MAXCOLONIES; ++i) {
            Colony &ca = colony(a, i), &cb = colony(b, i);
            EXPECT_EQ(ca.score, cb.score) << setup.name << " " << i;
            EXPECT_EQ(ca.zaprate, cb.zaprate) << setup.name << " " << i;
            EXPECT_EQ(std::memcmp(ca.rank, cb.rank, sizeof ca.rank), 0) << setup.name << " " << i;
            // Inactive ants are compared too; an empty string means no difference.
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
    // Indexed by pixel value, which must stay below 16.
    int counts[16] = {};
    for (int i = 0; i < sc.width * sc.height; ++i) ++counts[sc.pixels[i]];
    for (int i = 0; i < 4; ++i) EXPECT_GT(counts[w.params.colonycolor[i]], 0) << i;
    EXPECT_GT(counts[COLORCRAP], 0);
    // The field began with 440 x 300 food pixels, columns 100..539 and rows 100..399, so a smaller
    // count shows that some were overwritten.
    EXPECT_LT(counts[COLORFOOD], 440 * 300);
    EXPECT_EQ(counts[w.params.colonycolor[4]], 0);  // inactive colonies draw nothing
}

}  // namespace
}  // namespace quorl::test
