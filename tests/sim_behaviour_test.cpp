// The ant step and sensing.
#include <gtest/gtest.h>

#include "behaviour/sense.h"
#include "behaviour/step.h"
#include "display/screen.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

// Checks how ants step and sense, mainly with hand-set ants on a blank world. A typical test
// places an ant, gives it headings and a uniform genome, overwrites the few fields under test,
// makes one call and reads the ant back. The two halves meet in the footprint: sensing writes it,
// the next step picks its genes by it, and a refused step leaves FPBLOCKED there for sensing to
// turn into a wall. The tests of movecolony and sensecolonies call rebuildhot after putting their
// ants.
TEST(Step, HeadingWrapsInEightBitsBeforeTheHeadingCount) {
    struct Case {
        int set;
        uint8_t direction, turn, heading;
    };
    // The sum of direction and turn is cut to eight bits before the remainder is taken. Set 2 has
    // six headings: 5 + 255 = 260 becomes 4, and 4 % 6 is 4, where 260 % 6 would give 2.
    const Case cases[] = {
        {1, 3, 2, 1}, {2, 5, 255, 4},   {4, 11, 1, 0},   {4, 7, 250, 1},
        {4, 0, 0, 0}, {9, 127, 129, 0}, {8, 60, 200, 4}, {3, 6, 3, 1},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        Ant& a = placeant(s, 300, 300);
        usedirections(a, c.set);
        fillgenome(a, c.turn, 0, 1);
        a.direction = c.direction;
        moveant(*s, a);
        EXPECT_EQ(a.direction, c.heading) << c.set << " " << int{c.direction} << " " << int{c.turn};
        EXPECT_EQ(a.x, 300 + a.dx[c.heading]);
        EXPECT_EQ(a.y, 300 + a.dy[c.heading]);
    }
}

TEST(Step, GenomeIsReadWithTheOldStateAndFootprint) {
    Started s = blankworld();
    Ant& a = placeant(s);
    usedirections(a, 4);
    fillgenome(a, 0, 0, 0);
    a.state = 3;
    a.footprint = FPFOOD;
    // Genes are indexed by state, then footprint. The old state 3 gives turn 2 and next state 5;
    // state 5 would give turn 7, and with the 12 headings of set 4 the two results stay apart.
    a.turn[3][FPFOOD] = 2;
    a.newstate[3][FPFOOD] = 5;
    a.turn[5][FPFOOD] = 7;  // would be used if the new state were read
    moveant(*s, a);
    EXPECT_EQ(a.state, 5);
    EXPECT_EQ(a.direction, 2);
}

TEST(Step, WriteCodeFollowsTheFootprint) {
    struct Case {
        uint8_t footprint, ownwrite, readcolor, code;
    };
    // An empty field gives code 1 even with the genome's bit at 0, and the ant's own trail gives
    // that bit. Prey, predator and a refused step give 0; food and crap give 6, the colour that is
    // sensed as crap. A wall gives back readcolor, so 9, 1 and 6 come out as they went in.
    const Case cases[] = {
        {FPEMPTY, 0, 9, 1},    {FPOWN, 0, 9, 0},  {FPOWN, 1, 9, 1},     {FPPREY, 1, 9, 0},
        {FPPREDATOR, 1, 9, 0}, {FPFOOD, 1, 9, 6}, {FPWALL, 1, 9, 9},    {FPWALL, 1, 1, 1},
        {FPWALL, 1, 6, 6},     {FPCRAP, 1, 9, 6}, {FPBLOCKED, 1, 9, 0},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        Ant& a = placeant(s);
        usedirections(a, 4);
        fillgenome(a, 0, 0, c.ownwrite);
        a.footprint = c.footprint;
        a.readcolor = c.readcolor;
        moveant(*s, a);
        EXPECT_EQ(a.writecode, c.code) << int{c.footprint} << " " << int{c.ownwrite} << " " << int{c.readcolor};
    }
}

TEST(Step, FootprintOutsideTheTableIsLookedUpAsAWall) {
    for (uint8_t f : {uint8_t{7}, uint8_t{8}, uint8_t{200}, uint8_t{255}}) {
        Started s = blankworld();
        Ant& a = placeant(s);
        usedirections(a, 4);
        fillgenome(a, 1, 0, 1);
        // The genome turns by 1 elsewhere, so heading 3 and state 6 show that the wall column was
        // read and that the raw footprint was not used as an index.
        a.turn[0][FPWALL] = 3;
        a.newstate[0][FPWALL] = 6;
        a.footprint = f;
        moveant(*s, a);
        EXPECT_EQ(a.state, 6) << int{f};
        EXPECT_EQ(a.direction, 3) << int{f};
    }
}

// One step of (dx, dy) from (x, y) with screenwrap set to wrap. A refused row ends where it began.
struct Move {
    int16_t x, y, dx, dy;
    int16_t wrap;
    int16_t x2, y2;  // where the ant ends
    bool refused;
};

// Plays each row in a fresh world, so no trail or footprint carries over from the row before. The
// options select the adapter and with it the borders.
void checkmoves(const Move* moves, size_t n, HeadlessOptions o = {}) {
    for (size_t i = 0; i < n; ++i) {
        const Move& m = moves[i];
        Started s = blankworld(o);
        World& w = *s;
        w.sim.params.screenwrap = m.wrap;
        Ant& a = placeant(s, m.x, m.y);
        fillgenome(a, 0, 0, 1);
        a.directions = 4;
        a.dx[0] = m.dx;
        a.dy[0] = m.dy;
        moveant(w, a);
        EXPECT_EQ(a.x, m.x2) << i;
        EXPECT_EQ(a.y, m.y2) << i;
        EXPECT_EQ(a.footprint, m.refused ? FPBLOCKED : FPEMPTY) << i;
    }
}

// With wrapping, a coordinate moves by the width of 640 or by the 449 rows of 31..479: from row 31
// a step of -2 reaches 29 and comes out at 478. Without wrapping, a step that ends on a border,
// such as 637 + 2 = 639, is taken, and one past it is refused.
TEST(Step, WrapsOrIsRefusedAtTheBorders) {
    // 640 x 480: maxx 639, maxy 479, score band rows 0..30.
    const Move moves[] = {
        {639, 200, 2, 0, 1, 1, 200, false},  {0, 200, -2, 0, 1, 638, 200, false},  {100, 31, 0, -2, 1, 100, 478, false},
        {100, 479, 0, 2, 1, 100, 32, false}, {639, 479, 2, 2, 1, 1, 32, false},    {635, 100, 9, 0, 1, 4, 100, false},
        {639, 200, 2, 0, 0, 639, 200, true}, {0, 200, -2, 0, 0, 0, 200, true},     {100, 31, 0, -2, 0, 100, 31, true},
        {100, 479, 0, 2, 0, 100, 479, true}, {637, 200, 2, 0, 0, 639, 200, false}, {100, 33, 0, -2, 0, 100, 31, false},
    };
    checkmoves(moves, std::size(moves));
    // CGA: 320 x 200 and a score band of rows 0..12.
    HeadlessOptions cga;
    cga.driver = CGA;
    cga.mode = 0;
    // Here the playfield has 187 rows, 13..199: 13 - 2 = 11 comes out at 198, and 199 + 2 = 201 at
    // 14.
    const Move cgamoves[] = {
        {319, 100, 2, 0, 1, 1, 100, false},
        {100, 13, 0, -2, 1, 100, 198, false},
        {100, 199, 0, 2, 1, 100, 14, false},
        {100, 13, 0, -2, 0, 100, 13, true},
    };
    checkmoves(cgamoves, std::size(cgamoves), cga);
}

TEST(Step, RefusedByAWallAlsoAfterWrapping) {
    Started s = blankworld();
    World& w = *s;
    Surface& sc = screen(s);
    sc.putpixel(102, 100, COLORWALL);
    // Met only after wrapping: the ant at 639 steps by 2 to 641, which becomes column 1, so the
    // wall check has to use the wrapped position.
    sc.putpixel(1, 200, COLORWALL);
    w.sim.params.screenwrap = 1;
    Ant& a = placeant(s, 100, 100);
    usedirections(a, 1);
    fillgenome(a, 0, 0, 1);
    a.turn[0][FPEMPTY] = 1;  // the refused step still turns and changes state
    a.newstate[0][FPEMPTY] = 2;
    a.direction = 3;  // turns to heading 0, towards the wall
    moveant(w, a);
    EXPECT_EQ(a.x, 100);
    EXPECT_EQ(a.y, 100);
    EXPECT_EQ(a.footprint, FPBLOCKED);
    EXPECT_EQ(a.direction, 0);
    EXPECT_EQ(a.state, 2);
    // The code comes from the footprint before the step, FPEMPTY, and not from the FPBLOCKED that
    // the refusal leaves, which would give 0.
    EXPECT_EQ(a.writecode, 1);
    // The trail is painted where the ant stays.
    EXPECT_EQ(sc.getpixel(100, 100), a.color);

    Ant& b = placeant(s, 639, 200);
    usedirections(b, 1);
    fillgenome(b, 0, 0, 1);
    moveant(w, b);
    EXPECT_EQ(b.x, 639);
    EXPECT_EQ(b.footprint, FPBLOCKED);
}

// The position is corrected through the references, and the result is 1 when either axis crossed.
// The last row is the farthest a step of 16 gets from the corner (0, 31): -16 + 640 = 624 and 15 +
// 449 = 464.
TEST(Step, WrapPositionReportsCrossing) {
    Started s = blankworld();
    struct Case {
        int16_t x, y, x2, y2;
        int crossed;
    };
    const Case cases[] = {
        {320, 200, 320, 200, 0}, {640, 200, 0, 200, 1}, {-1, 200, 639, 200, 1},  {10, 30, 10, 479, 1},
        {10, 480, 10, 31, 1},    {0, 31, 0, 31, 0},     {639, 479, 639, 479, 0}, {-16, 15, 624, 464, 1},
    };
    for (const Case& c : cases) {
        int16_t x = c.x, y = c.y;
        EXPECT_EQ(wrapposition(*s, x, y), c.crossed) << c.x << "," << c.y;
        EXPECT_EQ(x, c.x2) << c.x << "," << c.y;
        EXPECT_EQ(y, c.y2) << c.x << "," << c.y;
    }
}

// Only the first antcount ants step and leave a trail; the others stay
// where they are and leave the screen as it was.
TEST(Step, MoveColonyMovesOnlyTheActiveAnts) {
    for (int16_t active : {int16_t{0}, int16_t{3}, int16_t{7}}) {
        Started s = blankworld();
        World& w = *s;
        Colony& c = colony(w, 0);
        c.antcount = active;
        for (int j = 0; j < MAXANTS; ++j) {
            Ant& a = *c.ants[j];
            a.x = static_cast<int16_t>(100 + 40 * j);
            a.y = 200;
            a.direction = 0;
            a.state = 0;
            a.footprint = FPEMPTY;
            usedirections(a, 1);
            fillgenome(a, 0, 0, 1);
        }
        rebuildhot(w);  // as the program does wherever ants are put
        movecolony(w, c);
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant& a = *c.ants[j];
            const int16_t x = static_cast<int16_t>(100 + 40 * j);
            const bool moved = j < active;
            EXPECT_EQ(a.x, moved ? x + a.dx[0] : x) << active << " " << j;
            EXPECT_EQ(a.y, moved ? 200 + a.dy[0] : 200) << active << " " << j;
            // x is where the ant stood before the pass: the trail goes on the pixel left, not on
            // the one reached.
            EXPECT_EQ(screen(s).getpixel(x, 200), moved ? a.color : 0) << active << " " << j;
        }
    }
}

// In game 1 the ant's own prey and predator colours decide, and another colony's 10 reads as
// empty. In game 0 there is no predator: a colour that is not empty, own, food, wall or crap is
// prey, 12 included. The returned change is what scoring adds to the energy.
TEST(Sense, Classification) {
    struct Case {
        int16_t gametype;
        uint8_t colour;
        uint8_t footprint;
        int16_t change;
    };
    // The ant is colony 0's: colour 14, prey 9, predator 12 (four colonies).
    const Case cases[] = {
        {1, 0, FPEMPTY, 0}, {1, 14, FPOWN, 0},       {1, 7, FPFOOD, 3},   {1, 8, FPWALL, 0},  {1, 6, FPCRAP, -5},
        {1, 9, FPPREY, 2},  {1, 12, FPPREDATOR, -1}, {1, 10, FPEMPTY, 0}, {1, 3, FPEMPTY, 0}, {0, 0, FPEMPTY, 0},
        {0, 14, FPOWN, 0},  {0, 7, FPFOOD, 3},       {0, 8, FPWALL, 0},   {0, 6, FPCRAP, -5}, {0, 9, FPPREY, 2},
        {0, 12, FPPREY, 2}, {0, 3, FPPREY, 2},       {0, 15, FPPREY, 2},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.gametype = c.gametype;
        Ant& a = placeant(s);
        screen(s).putpixel(a.x, a.y, c.colour);
        a.footprint = FPPREY;
        EXPECT_EQ(senseant(w, a), c.change) << c.gametype << " " << int{c.colour};
        EXPECT_EQ(a.footprint, c.footprint) << c.gametype << " " << int{c.colour};
        EXPECT_EQ(a.readcolor, c.colour);
    }
}

// Crap, food and wall keep their roles on every adapter: the screen holds
// each index as written, even where the mode shows fewer colours.
TEST(Sense, FixedColoursKeepTheirRolesOnEveryAdapter) {
    struct Adapter {
        int16_t driver, mode;
    };
    struct Case {
        uint8_t colour, footprint;
    };
    const Case cases[] = {{COLORCRAP, FPCRAP}, {COLORFOOD, FPFOOD}, {COLORWALL, FPWALL}, {0, FPEMPTY}};
    for (Adapter ad : {Adapter{VGA, 2}, Adapter{EGA, 1}, Adapter{CGA, 0}, Adapter{CGA, 4}}) {
        HeadlessOptions o;
        o.driver = ad.driver;
        o.mode = ad.mode;
        Started s = blankworld(o);
        World& w = *s;
        if (ad.mode == 4) {
            w.screen.graphmode = 4;
            setupgraphics(w);
        }
        ASSERT_EQ(screen(s).mode, ad.mode);
        SCOPED_TRACE(::testing::Message() << "adapter " << ad.driver << " mode " << ad.mode);
        for (const Case& c : cases) {
            Ant& a = placeant(s, 100, 100);
            screen(s).putpixel(a.x, a.y, c.colour);
            senseant(w, a);
            EXPECT_EQ(a.readcolor, c.colour);
            EXPECT_EQ(a.footprint, c.footprint) << int{c.colour};
        }
        // A wall stops the step.
        cleardevice(screen(s));
        screen(s).putpixel(100, 72, COLORWALL);
        Ant& a = placeant(s, 100, 74);
        usedirections(a, 1);
        fillgenome(a, 0, 0, 1);
        a.direction = 3;  // straight up, 2 pixels a step
        ASSERT_EQ(a.dy[3], -2);
        moveant(w, a);
        EXPECT_EQ(a.y, 74);
        EXPECT_EQ(a.footprint, FPBLOCKED);
    }
}

// With one colony the ring closes on itself, so 14 is own, prey and predator at once, and own
// wins. With two, 12 is both prey and predator, and prey wins.
TEST(Sense, OwnColourBeforePreyAndPreyBeforePredator) {
    for (int16_t colonies : {int16_t{1}, int16_t{2}}) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.colonycount = colonies;
        setrelations(w);
        Ant& a = placeant(s);
        screen(s).putpixel(a.x, a.y, static_cast<uint8_t>(colonies == 1 ? 14 : 12));
        senseant(w, a);
        EXPECT_EQ(a.footprint, colonies == 1 ? FPOWN : FPPREY);
    }
}

// One pass over ants whose colour, prey and predator differ from ant to ant
// (as a file may leave them, in range or not), each read classified by its
// own: the first of empty, own, food, wall, crap, prey, predator that matches.
TEST(Sense, EachAntOfAPassByItsOwnColours) {
    // The roles overlap in these rows: {7, 9, 12} has the food colour as its own and reads 7 as
    // own, while {0, 6, 8} still reads 0 as empty, 6 as crap and 8 as wall. In {20, -1, 300} no
    // value lies in 0..15, so no pixel matches any of the three.
    struct Colours {
        int16_t color, prey, predator;
    };
    const Colours cases[] = {{14, 9, 12},   {14, 9, 3},  {7, 9, 12},  {3, 3, 3},  {0, 6, 8},
                             {20, -1, 300}, {9, 14, 14}, {15, 15, 1}, {2, 12, 9}, {14, 9, 12}};
    // The order of these tests is the order of precedence. In game 0 the predator line is never
    // reached, since every colour left by then is prey.
    const auto expected = [](int gametype, const Colours& c, int k) {
        if (k == COLOREMPTY) return FPEMPTY;
        if (k == c.color) return FPOWN;
        if (k == COLORFOOD) return FPFOOD;
        if (k == COLORWALL) return FPWALL;
        if (k == COLORCRAP) return FPCRAP;
        if (gametype == 0 || k == c.prey) return FPPREY;
        if (k == c.predator) return FPPREDATOR;
        return FPEMPTY;
    };
    // One world through several passes: between them the game and every
    // ant's colours change, which a table kept from the pass before must
    // not hide.
    for (int k = 0; k < 16; ++k) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.colonycount = 2;
        struct Pass {
            int16_t gametype;
            int turn;  // the ants get the cases turned round by this many
        };
        // The game alone changes, then back, then the colours alone.
        for (const Pass pass : {Pass{1, 0}, Pass{0, 0}, Pass{1, 0}, Pass{1, 1}, Pass{1, 3}}) {
            const int16_t gametype = pass.gametype;
            w.sim.params.gametype = gametype;
            constexpr int count = sizeof cases / sizeof cases[0];
            // Colony 0's ants differ from each other; colony 1's share
            // their colours, as a colony's ants do.
            const auto colours = [&](int n) { return cases[((n < 5 ? n : 0) + pass.turn) % count]; };
            // n numbers the ants through both colonies. With turn 3, ants 0 to 4 get rows 3 to 7,
            // and ants 5 to 9 all get row 3.
            int n = 0;
            for (int ci = 0; ci < 2; ++ci) {
                Colony& col = *w.sim.colonies[ci];
                col.antcount = 5;
                for (int j = 0; j < 5; ++j, ++n) {
                    Ant& a = *col.ants[j];
                    a.color = colours(n).color;
                    a.prey = colours(n).prey;
                    a.predator = colours(n).predator;
                    a.x = static_cast<int16_t>(20 + 10 * n);
                    a.y = 100;
                    a.footprint = FPEMPTY;
                    screen(s).putpixel(a.x, a.y, static_cast<uint8_t>(k));
                }
            }
            rebuildhot(w);  // as the program does wherever ants are put
            sensecolonies(w);
            n = 0;
            for (int ci = 0; ci < 2; ++ci)
                for (int j = 0; j < 5; ++j, ++n)
                    EXPECT_EQ(w.sim.colonies[ci]->ants[j]->footprint, expected(gametype, colours(n), k))
                        << "turn " << pass.turn << " game " << gametype << " colour " << k << " ant " << n;
        }
    }
}

// The pixel under the ant is food and would give 3 if it were read. Instead FPBLOCKED becomes
// FPWALL and wallvalue is returned. readcolor stays 11, and as a wall's write code is readcolor,
// the next step uses that kept value.
TEST(Sense, RefusedStepReadsAsWallWithoutReading) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.wallvalue = -4;
    Ant& a = placeant(s);
    screen(s).putpixel(a.x, a.y, 7);
    a.readcolor = 11;
    a.footprint = FPBLOCKED;
    EXPECT_EQ(senseant(w, a), -4);
    EXPECT_EQ(a.footprint, FPWALL);
    EXPECT_EQ(a.readcolor, 11);
}

// With an ordinary footprint the pixel is still read, as readcolor shows, but not classified: food
// gives 0. FPBLOCKED is not turned into FPWALL either.
TEST(Sense, UnknownGameTypeLeavesTheFootprint) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.gametype = 2;
    Ant& a = placeant(s);
    screen(s).putpixel(a.x, a.y, 7);
    a.footprint = FPBLOCKED;
    EXPECT_EQ(senseant(w, a), 0);
    EXPECT_EQ(a.footprint, FPBLOCKED);
    a.footprint = FPOWN;
    EXPECT_EQ(senseant(w, a), 0);
    EXPECT_EQ(a.footprint, FPOWN);
    EXPECT_EQ(a.readcolor, 7);
}

TEST(Sense, ScoreColonyClampsEnergy) {
    Started s = blankworld();
    World& w = *s;
    Colony& c = colony(w, 0);
    Surface& sc = screen(s);
    struct Case {
        int16_t energy;
        uint8_t colour;
        int16_t after;
    };
    // Food adds 3, crap takes 5 and prey adds 2, and the sum is held within -16000..16000: 15999 +
    // 3 = 16002 ends at 16000, and -15996 - 5 = -16001 at -16000.
    const Case cases[] = {
        {16000, 7, 16000}, {15999, 7, 16000}, {-16000, 6, -16000}, {-15996, 6, -16000}, {100, 9, 102}};
    for (int i = 0; i < 5; ++i) {
        Ant& a = *c.ants[i];
        a.x = static_cast<int16_t>(50 + 10 * i);
        a.y = 100;
        a.footprint = FPEMPTY;
        a.energy = cases[i].energy;
        sc.putpixel(a.x, a.y, cases[i].colour);
    }
    c.ants[5]->energy = 123;  // inactive: not sensed
    c.ants[5]->footprint = FPBLOCKED;
    scorecolony(w, c);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.ants[i]->energy, cases[i].after) << i;
    EXPECT_EQ(c.ants[5]->energy, 123);
    EXPECT_EQ(c.ants[5]->footprint, FPBLOCKED);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// The heading is reduced without a division; it must be the remainder for
// every 8-bit sum and every number of headings.
TEST(Step, HeadingIsTheRemainderForEverySumAndHeadingCount) {
    Started s = blankworld();
    World& w = *s;
    // Counts 1 to 130 are tried one by one, then every 17th up to 300. Above 255 the sum is always
    // below the count and must come back unchanged.
    for (int n = 1; n <= 300; n += n < 130 ? 1 : 17) {
        Ant& a = placeant(s, 320, 240);
        fillgenome(a, 0, 0, 1);
        a.directions = static_cast<int16_t>(n);
        for (int sum = 0; sum < 256; ++sum) {
            // The genome turns by 0, so the direction alone is the sum. Each step may move the
            // ant, so its position and footprint are put back before the next one.
            a.x = 320;
            a.y = 240;
            a.direction = static_cast<uint8_t>(sum);
            a.footprint = FPEMPTY;
            moveant(w, a);
            ASSERT_EQ(a.direction, sum % n) << "sum " << sum << " headings " << n;
        }
    }
}

}  // namespace
}  // namespace quorl::test
