// Direction sets, their installation, colony relations and colour folding.
#include <gtest/gtest.h>

#include <cstdlib>

#include "evolution/headings.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

// Checks the tables of steps that ants move by, how they are installed, and which colonies hunt
// each other. directionset returns one table by number; setdirections picks by dirset, copies the
// table into the colonies and their ants, and treats the ants by its mode: created anew, headings
// rescaled, or headings left alone. setrelations goes by colonycount and graphdriver, so a test
// changes those before the call.
TEST(DirectionSets, CountsAndStepBounds) {
    // Set 0 has no table of its own, and numbers outside 0..9 give an empty one too.
    const int counts[10] = {0, 4, 6, 8, 12, 16, 16, 32, 64, 128};
    for (int set = 0; set <= 10; ++set) {
        DirectionSet d = directionset(set);
        EXPECT_EQ(d.count, set <= 9 ? counts[set] : 0) << set;
        for (int i = 0; i < d.count; ++i) {
            EXPECT_LE(std::abs(d.dx[i]), 16) << set << " " << i;
            EXPECT_LE(std::abs(d.dy[i]), 16) << set << " " << i;
            EXPECT_FALSE(d.dx[i] == 0 && d.dy[i] == 0) << set << " " << i;
        }
    }
    EXPECT_EQ(directionset(-1).count, 0);
}

TEST(DirectionSets, SmallSetsStepTwoAlongTheAxesClockwise) {
    for (int set : {1, 2, 3, 4, 5}) {
        DirectionSet d = directionset(set);
        EXPECT_EQ(d.dx[0], 2) << set;
        EXPECT_EQ(d.dy[0], 0) << set;
        // A quarter turn later the step points down the screen.
        if (d.count % 4 == 0) {
            // y grows downwards, so clockwise leads from (2, 0) to (0, 2). With 12 headings that
            // is heading 3; 6 headings have no exact quarter and are skipped.
            EXPECT_EQ(d.dx[d.count / 4], 0) << set;
            EXPECT_EQ(d.dy[d.count / 4], 2) << set;
        }
    }
}

TEST(DirectionSets, CombinedSets) {
    DirectionSet s5 = directionset(5), s6 = directionset(6), s7 = directionset(7), s8 = directionset(8);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s7.dx[i], s5.dx[i]);
        EXPECT_EQ(s7.dy[i], s5.dy[i]);
        // Set 7 is set 5 followed by set 6, so its heading 16 is heading 0 of set 6.
        EXPECT_EQ(s7.dx[16 + i], s6.dx[i]);
        EXPECT_EQ(s7.dy[16 + i], s6.dy[i]);
        EXPECT_EQ(s8.dx[i], s5.dx[i]);
        EXPECT_EQ(s8.dy[i], s5.dy[i]);
    }
}

TEST(DirectionSets, Set8RingsAndHeading25) {
    DirectionSet d = directionset(8);
    EXPECT_EQ(d.dx[25], -2);
    EXPECT_EQ(d.dy[25], -2);
    EXPECT_EQ(d.dx[31], -2);
    EXPECT_EQ(d.dy[31], -2);
    for (int i = 16; i < 40; ++i) EXPECT_FALSE(d.dx[i] == -2 && d.dy[i] == 2) << i;
    EXPECT_EQ(d.dx[24], -2);
    EXPECT_EQ(d.dy[24], 3);
    EXPECT_EQ(d.dx[26], -3);
    EXPECT_EQ(d.dy[26], 2);
    EXPECT_EQ(d.dx[63], 4);
    EXPECT_EQ(d.dy[63], -1);
}

TEST(DirectionSets, Set9SecondHalfNegatesTheFirst) {
    DirectionSet d = directionset(9);
    EXPECT_EQ(d.dx[0], 16);
    EXPECT_EQ(d.dy[0], -1);
    EXPECT_EQ(d.dx[63], -16);
    EXPECT_EQ(d.dy[63], 1);
    // Heading 64 + i is the opposite of heading i. Heading 127 negates (-16, 1) to (16, -1), which
    // is also the step of heading 0.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(d.dx[64 + i], -d.dx[i]) << i;
        EXPECT_EQ(d.dy[64 + i], -d.dy[i]) << i;
    }
}

TEST(SetDirections, ChoiceByDirsetFillsColoniesAndAnts) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.dirset = 0;
    setdirections(w, DIRCOPY);
    const int16_t expected[MAXCOLONIES] = {6, 8, 12, 16, 32, 64};
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = colony(w, i);
        EXPECT_EQ(c.directions, expected[i]);
        // Slots past the count must be zero, so no step of a longer set stays behind.
        for (int h = c.directions; h < HEADINGSLOTS; ++h) {
            EXPECT_EQ(c.dx[h], 0);
            EXPECT_EQ(c.dy[h], 0);
        }
        for (Ant* a : c.ants) {
            EXPECT_EQ(a->directions, expected[i]);
            EXPECT_EQ(std::memcmp(a->dx, c.dx, sizeof a->dx), 0);
            EXPECT_EQ(std::memcmp(a->dy, c.dy, sizeof a->dy), 0);
        }
    }
    // A value outside 0..9 installs nothing.
    w.sim.params.dirset = 10;
    setdirections(w, DIRCOPY);
    EXPECT_EQ(colony(w, 5).directions, 64);
    w.sim.params.dirset = 3;
    setdirections(w, DIRCOPY);
    for (int i = 0; i < MAXCOLONIES; ++i) EXPECT_EQ(colony(w, i).ants[6]->directions, 8);
}

TEST(SetDirections, ModeZeroCreatesAllAntsAnew) {
    Started s = blankworld();
    World& w = *s;
    Ant& a = *colony(w, 5).ants[6];
    a.energy = 77;
    a.x = 3;
    // randcount is 16 bits wide and may wrap, so the differences below are cut to 16 bits as well.
    // The 42 * (3 + 15 * 8) = 5166 draws expected fit in that range.
    uint16_t before = w.sim.randcount;
    w.sim.params.dirset = 1;
    setdirections(w, DIRNEWANTS);
    EXPECT_EQ(a.energy, 0);
    EXPECT_EQ(a.directions, 4);
    EXPECT_LT(a.direction, 4);
    // 42 ants, each 3 draws and 15 per state.
    EXPECT_EQ(static_cast<uint16_t>(w.sim.randcount - before), 42 * (3 + 15 * 8));
    // Still created anew when dirset installs nothing.
    w.sim.params.dirset = 12;
    before = w.sim.randcount;
    setdirections(w, DIRNEWANTS);
    EXPECT_EQ(a.directions, 4);
    EXPECT_EQ(static_cast<uint16_t>(w.sim.randcount - before), 42 * (3 + 15 * 8));
}

TEST(SetDirections, ModeOneRescalesHeadings) {
    struct Case {
        int16_t dirset;
        uint8_t before, after;
    };
    // The expected values all fit heading * (768 / count), cut to eight bits, then taken modulo
    // count. Heading 5 with 6 headings: 5 * 128 = 640 is cut to 128, and 128 % 6 = 2. Heading 100
    // with 128: 600 is cut to 88.
    const Case cases[] = {
        {1, 3, 0},   {3, 7, 0},   {5, 13, 0},   {6, 9, 0},  // 4, 8, 16 headings: all to 0
        {2, 5, 2},   {2, 11, 2},  {2, 4, 0},                // 6: odd to 2, even to 0
        {4, 5, 4},   {4, 10, 8},  {4, 3, 0},                // 12: 0, 4 or 8
        {7, 13, 24}, {8, 25, 44}, {9, 100, 88}, {9, 127, 122},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        World& w = *s;
        for (int i = 0; i < MAXCOLONIES; ++i)
            for (Ant* a : colony(w, i).ants) a->direction = c.before;
        Ant& a = *colony(w, 2).ants[6];
        a.energy = 55;
        a.x = 44;
        // A copy taken before the call, to compare the genome with. Unlike DIRNEWANTS, this mode
        // must draw no random number.
        Ant saved = a;
        w.sim.params.dirset = c.dirset;
        uint16_t draws = w.sim.randcount;
        setdirections(w, DIRRESCALE);
        EXPECT_EQ(a.direction, c.after) << c.dirset << " " << int{c.before};
        EXPECT_EQ(colony(w, 0).ants[0]->direction, c.after);
        EXPECT_EQ(a.energy, 55);
        EXPECT_EQ(a.x, 44);
        EXPECT_TRUE(samegenome(a, saved));
        EXPECT_EQ(w.sim.randcount, draws);
    }
}

TEST(SetDirections, ModeTwoKeepsHeadings) {
    Started s = blankworld();
    World& w = *s;
    Ant& a = *colony(w, 1).ants[3];
    a.direction = 11;
    w.sim.params.dirset = 9;
    setdirections(w, DIRCOPY);
    EXPECT_EQ(a.direction, 11);
    EXPECT_EQ(a.directions, 128);
    EXPECT_EQ(a.dx[127], 16);
    EXPECT_EQ(a.dy[127], -1);
}

// Colony i preys on colony i - 1 and is hunted by colony i + 1, closing at colonycount. With four
// on VGA the colours run 14, 12, 10, 9, so colony 0 has prey 9 and predator 12. On CGA the folded
// colours 3, 1, 2, 1 are used, though foldcolors has not been called here.
TEST(Relations, EatCycleRing) {
    struct Case {
        int16_t colonies;
        int16_t driver;
        int colony;
        int16_t prey, predator;
    };
    const Case cases[] = {
        {4, VGA, 0, 9, 12},  {4, VGA, 3, 10, 14}, {1, VGA, 0, 14, 14}, {2, VGA, 0, 12, 12},
        {6, VGA, 5, 13, 14}, {4, CGA, 0, 1, 1},   {4, CGA, 1, 3, 2},   {4, CGA, 3, 2, 3},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.colonycount = c.colonies;
        w.screen.graphdriver = c.driver;
        setrelations(w);
        for (Ant* a : colony(w, c.colony).ants) {
            EXPECT_EQ(a->prey, c.prey) << c.colonies << " " << c.driver << " " << c.colony;
            EXPECT_EQ(a->predator, c.predator) << c.colonies << " " << c.driver << " " << c.colony;
        }
    }
}

TEST(Relations, InactiveColoniesKeepTheirRelations) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.colonycount = 6;
    setrelations(w);
    // Colony 4 is now outside the ring and keeps prey 9 and predator 11 from the ring of six.
    w.sim.params.colonycount = 2;
    setrelations(w);
    EXPECT_EQ(colony(w, 4).ants[0]->prey, 9);
    EXPECT_EQ(colony(w, 4).ants[0]->predator, 11);
}

TEST(Relations, FoldAndUnfold) {
    // Six colonies share three colours: colonies 1 and 3 both become 1, so their trails look
    // alike.
    const int16_t folded[MAXCOLONIES] = {3, 1, 2, 1, 2, 3};
    for (int16_t gametype : {int16_t{0}, int16_t{1}}) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.gametype = gametype;
        w.screen.graphdriver = CGA;
        foldcolors(w);
        for (int i = 0; i < MAXCOLONIES; ++i) {
            EXPECT_EQ(colony(w, i).color, folded[i]);
            for (Ant* a : colony(w, i).ants) EXPECT_EQ(a->color, folded[i]);
        }
        // Relations follow only in EAT CYCLE.
        EXPECT_EQ(colony(w, 0).ants[0]->prey, gametype ? 1 : 9);
        // The relations depend on the driver, so it is put back before the colours are.
        w.screen.graphdriver = VGA;
        unfoldcolors(w);
        for (int i = 0; i < MAXCOLONIES; ++i) {
            EXPECT_EQ(colony(w, i).color, w.sim.params.colonycolor[i]);
            EXPECT_EQ(colony(w, i).ants[4]->color, w.sim.params.colonycolor[i]);
        }
        EXPECT_EQ(colony(w, 0).ants[0]->prey, 9);
    }
}

}  // namespace
}  // namespace quorl::test
