// Trails and bodies.
#include <gtest/gtest.h>

#include <vector>

#include "display/trails.h"
#include "evolution/headings.h"
#include "platform/graphics.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

// Checks how an ant's trail is painted, stored and erased, and how its body is drawn. The trail
// tests set the mode and often the ring length, move the ant by hand and call drawtrail with the
// place it left, then read back pixels, the current drawing colour or the ring held in the ant.
// Steps build on each other, because a full ring makes a later step erase what an earlier one
// painted. The body tests compare pixels before and after drawing.
struct Mode {
    int16_t linetrails, trailserased;
};

TEST(Trails, PaintColourOfEachWriteCodeInEachMode) {
    // By write code 0, 1 (the ant's colour, 14), 6 and 9 (a colour read back).
    struct Case {
        Mode mode;
        uint8_t colours[4];
    };
    // Two codes depend on the mode. Code 6 paints 6 while trails are erased but 7, the food
    // colour, at once when they are permanent. A colour read back, 9, is painted as it is except
    // by permanent line trails, which use the ant's 14.
    const Case cases[] = {
        {{0, 1}, {0, 14, 6, 9}},
        {{0, 0}, {0, 14, 7, 9}},
        {{1, 1}, {0, 14, 6, 9}},
        {{1, 0}, {0, 14, 7, 14}},
    };
    const uint8_t codes[4] = {0, 1, 6, 9};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            Started s = blankworld();
            World& w = *s;
            w.sim.params.linetrails = c.mode.linetrails;
            w.sim.params.trailserased = c.mode.trailserased;
            Ant& a = placeant(s, 102, 100);
            a.writecode = codes[i];
            Surface& sc = screen(s);
            sc.putpixel(100, 100, 3);
            setcolor(sc, 15);
            drawtrail(w, 100, 100, a);
            // In line mode the surface's drawing colour, preset to 15, tells which colour the
            // segment was given.
            if (c.mode.linetrails) {
                // The segment is drawn in the paint colour.
                EXPECT_EQ(sc.color, c.colours[i]) << c.mode.linetrails << c.mode.trailserased << " " << i;
            } else {
                EXPECT_EQ(sc.getpixel(100, 100), c.colours[i]) << c.mode.trailserased << " " << i;
            }
        }
    }
}

// Steps of one ant along a row with given write codes; returns the ant.
Ant& stepwith(Started& s, const std::vector<uint8_t>& codes, int16_t startx = 100) {
    Ant& a = *s->sim.colonies[0]->ants[0];
    int16_t x = startx;
    for (uint8_t code : codes) {
        a.writecode = code;
        // The ant already stands at its new place when its trail is drawn, and the step paints the
        // place it left. The code at index k therefore marks x = startx + 2k.
        a.x = static_cast<int16_t>(x + 2);
        a.y = 100;
        drawtrail(*s, x, 100, a);
        x = static_cast<int16_t>(x + 2);
    }
    return a;
}

// Codes 0, 9, 1, 0, 6 mark x = 100 to 108. Just 104 and 108 enter the ring, so two of three slots
// are used. The 9 at 102 is painted but not stored, so no later step erases it. The crap mark is a
// flag bit in the stored x, which must be masked off before x is used as a coordinate.
TEST(Trails, PointRingStoresOnlyOwnAndCrapPoints) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.traillength = 3;
    placeant(s);
    Ant& a = stepwith(s, {0, 9, 1, 0, 6});
    EXPECT_EQ(a.trailfull, 0);
    EXPECT_EQ(a.trailpos, 2);
    EXPECT_EQ(a.trailx[0], 104);
    EXPECT_EQ(a.trailx[1], 108 | crapflag);
    EXPECT_EQ(a.traily[1], 100);
    // Nothing was erased before the ring wrapped.
    Surface& sc = screen(s);
    EXPECT_EQ(sc.getpixel(102, 100), 9);
    EXPECT_EQ(sc.getpixel(104, 100), 14);
    EXPECT_EQ(sc.getpixel(108, 100), 6);
}

// In a full ring, trailpos is both the next slot to write and the oldest point. A code-0 step
// erases that point but stores nothing, so trailpos stays and the same point is erased again next
// time.
TEST(Trails, FullPointRingErasesTheOldestAtEveryStep) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.traillength = 2;
    placeant(s);
    Surface& sc = screen(s);
    Ant& a = stepwith(s, {1, 6});  // (100) own, (102) crap
    EXPECT_EQ(a.trailfull, 1);
    EXPECT_EQ(a.trailpos, 0);
    // Something paints over the oldest point; every code-0 step erases it again.
    for (int i = 0; i < 3; ++i) {
        sc.putpixel(100, 100, 5);
        stepwith(s, {0}, static_cast<int16_t>(200 + 2 * i));
        EXPECT_EQ(sc.getpixel(100, 100), 0) << i;
        EXPECT_EQ(a.trailpos, 0);
    }
    // An own-colour step replaces the oldest; the crap point is next.
    stepwith(s, {1}, 300);
    EXPECT_EQ(a.trailpos, 1);
    EXPECT_EQ(sc.getpixel(102, 100), 6);
    stepwith(s, {0}, 400);
    // Crap that drops off the trail turns into food.
    EXPECT_EQ(sc.getpixel(102, 100), COLORFOOD);
}

// With erasing off, nothing would later turn crap into food, so it is painted in the food colour
// straight away.
TEST(Trails, PermanentPointsLeaveTheRingAlone) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.trailserased = 0;
    placeant(s);
    Ant& a = stepwith(s, {1, 6, 1});
    EXPECT_EQ(a.trailpos, 0);
    EXPECT_EQ(a.trailfull, 0);
    EXPECT_EQ(screen(s).getpixel(102, 100), COLORFOOD);
}

// Unlike the point ring, the line ring also stores steps with codes 0 and 9, so three steps fill
// three slots whatever their codes.
TEST(Trails, LineRingStoresEveryStepAndErasesCrapAsFood) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    w.sim.params.traillength = 3;
    placeant(s);
    Surface& sc = screen(s);
    Ant& a = stepwith(s, {6, 0, 9});
    EXPECT_EQ(a.trailfull, 1);
    EXPECT_EQ(a.trailpos, 0);
    EXPECT_EQ(a.trailx[0], 100 | crapflag);
    EXPECT_EQ(a.trailx[1], 102);
    EXPECT_EQ(a.trailx[2], 104);
    // The oldest segment, a crap one, is erased in food colour; the next one
    // in background.
    stepwith(s, {1}, 106);
    EXPECT_EQ(sc.color, 14);  // the new segment comes last
    EXPECT_EQ(a.trailx[0], 106);
    EXPECT_EQ(a.trailpos, 1);
}

TEST(Trails, LineEraseColourOfTheOldestSegment) {
    for (uint8_t first : {uint8_t{6}, uint8_t{1}}) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.linetrails = 1;
        w.sim.params.traillength = 2;
        placeant(s);
        // Two steps fill the ring of two, so the third step below has to erase the segment painted
        // with the first code.
        Ant& a = stepwith(s, {first, 1});
        a.writecode = 0;
        Surface& sc = screen(s);
        setcolor(sc, 15);
        // The new segment wraps and is not drawn, so the colour set last is
        // that of the erase.
        a.x = 639;
        a.y = 100;
        drawtrail(w, 5, 100, a);
        EXPECT_EQ(sc.color, first == 6 ? COLORFOOD : COLOREMPTY) << int{first};
    }
}

TEST(Trails, WrappedSegmentDrawsNothing) {
    // A segment counts as wrapped when its ends lie within 16 pixels of opposite edges. Across, 16
    // to 623 is skipped because 639 - 16 = 623, while 17 to 623 and 16 to 622 are drawn. Down, the
    // limits are 30 + 16 = 46 and 479 - 16 = 463.
    struct Case {
        int16_t x1, y1, x2, y2;
        bool drawn;
    };
    // 640 x 480, score band rows 0..30; the margin is 16 pixels inclusive.
    const Case cases[] = {
        {639, 200, 1, 200, false},  {1, 200, 639, 200, false}, {16, 200, 623, 200, false}, {623, 200, 16, 200, false},
        {17, 200, 623, 200, true},  {16, 200, 622, 200, true}, {100, 478, 100, 32, false}, {100, 32, 100, 478, false},
        {100, 46, 100, 463, false}, {100, 47, 100, 463, true}, {100, 46, 100, 462, true},  {300, 200, 302, 202, true},
        {0, 31, 2, 33, true},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        Surface& sc = screen(s);
        sc.putpixel(c.x2, c.y2, 5);
        setcolor(sc, 15);
        drawsegment(*s, c.x1, c.y1, c.x2, c.y2, 3);
        EXPECT_EQ(sc.color, c.drawn ? 3 : 15) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The far end keeps its colour either way.
        EXPECT_EQ(sc.getpixel(c.x2, c.y2), 5);
        if (!c.drawn) {
            EXPECT_EQ(sc.getpixel(c.x1, c.y1), 0);
        }
    }
}

// A point trail would paint the place the ant left, but a line trail skips the wrapped segment
// altogether, so the old pixel keeps its 4.
TEST(Trails, WrappedStepLeavesItsPixel) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    w.sim.params.screenwrap = 1;
    Ant& a = placeant(s, 639, 200);
    Surface& sc = screen(s);
    sc.putpixel(639, 200, 4);
    a.writecode = 1;
    a.x = 1;
    drawtrail(w, 639, 200, a);
    EXPECT_EQ(sc.getpixel(639, 200), 4);
    EXPECT_EQ(sc.getpixel(1, 200), 0);
}

// A segment covers its start but not its far end. The step from 100 to 102 paints 100 and 101, and
// the next one paints 102. The rule holds for erasing too, which is why 102 keeps its 14 when the
// first segment turns to food.
TEST(Trails, LineSegmentsKeepTheirFarEnd) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    w.sim.params.traillength = 2;
    placeant(s);
    Surface& sc = screen(s);
    sc.putpixel(102, 100, 5);
    stepwith(s, {6});
    EXPECT_EQ(sc.getpixel(100, 100), COLORCRAP);
    EXPECT_EQ(sc.getpixel(101, 100), COLORCRAP);
    EXPECT_EQ(sc.getpixel(102, 100), 5);
    stepwith(s, {1}, 102);
    EXPECT_EQ(sc.getpixel(102, 100), 14);
    EXPECT_EQ(sc.getpixel(104, 100), 0);
    // The crap segment drops off the trail as a food segment; the start of the
    // next segment keeps its colour.
    stepwith(s, {0}, 104);
    EXPECT_EQ(sc.getpixel(100, 100), COLORFOOD);
    EXPECT_EQ(sc.getpixel(101, 100), COLORFOOD);
    EXPECT_EQ(sc.getpixel(102, 100), 14);
}

// Here the old and new place are the same, so the segment is a single point. Its own pixel is kept
// as the far end, but the three-pixel line still marks some of its neighbours.
TEST(Trails, RefusedStepWithWideLinesPaintsAroundTheAnt) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    Surface& sc = screen(s);
    setlinestyle(sc, 3);
    Ant& a = placeant(s, 200, 200);
    sc.putpixel(200, 200, 5);
    a.writecode = 1;
    drawtrail(w, 200, 200, a);
    EXPECT_EQ(sc.getpixel(200, 200), 5);
    int painted = 0;
    for (int y = 199; y <= 201; ++y)
        for (int x = 199; x <= 201; ++x) painted += sc.getpixel(x, y) == 14;
    EXPECT_GT(painted, 0);
}

TEST(Trails, WrappedSegmentLeavesTheScreenAsItWas) {
    Started s = blankworld();
    Surface& sc = screen(s);
    drawsegment(*s, 639, 200, 1, 200, 3);
    drawsegment(*s, 100, 478, 100, 32, 3);
    for (int i = 0; i < sc.width * sc.height; ++i) ASSERT_EQ(sc.pixels[i], 0) << i;
}

void paintnoise(Surface& sc) {
    uint32_t v = 12345;
    for (int i = 0; i < sc.width * sc.height; ++i) {
        // Unsigned overflow wraps, so the noise is the same on every run. The value is taken from
        // bit 16 up because the low bits of such a generator repeat after short periods.
        v = v * 1103515245u + 12345u;
        sc.pixels[i] = static_cast<uint8_t>((v >> 16) & sc.colormask);
    }
}

// Drawing must undo itself over any background, as an exclusive-or does. The overlapping bodies
// are the hard case: the second pass runs in the same order as the first, so saving and restoring
// the pixels underneath would not do.
TEST(Bodies, TwoPassesRestoreTheScreen) {
    for (int16_t driver : {int16_t{VGA}, int16_t{CGA}}) {
        HeadlessOptions o;
        o.driver = driver;
        o.mode = driver == CGA ? 0 : 2;
        Started s = blankworld(o);
        World& w = *s;
        w.sim.params.bodylines = 1;
        w.sim.params.colonycount = 6;
        w.sim.params.dirset = 0;
        setdirections(w, DIRCOPY);
        Surface& sc = screen(s);
        paintnoise(sc);
        // Bodies that overlap, reach past the edges and into the score band.
        const int16_t spots[][2] = {
            {0, 0}, {w.screen.maxx, w.screen.maxy}, {w.screen.maxx, 13}, {100, 100}, {101, 100}, {100, 101}, {5, 50}};
        for (int i = 0; i < w.sim.params.colonycount; ++i) {
            Colony& c = colony(w, i);
            c.antcount = 7;
            for (int j = 0; j < 7; ++j) {
                Ant& a = *c.ants[j];
                a.x = spots[j][0];
                a.y = spots[j][1];
                a.state = static_cast<uint8_t>(i * 7 + j);
                a.direction = static_cast<uint8_t>((i + j) % a.directions);
            }
        }
        std::vector<uint8_t> before(sc.pixels, sc.pixels + sc.width * sc.height);
        for (int i = 0; i < w.sim.params.colonycount; ++i) drawbodies(w, colony(w, i));
        // Without this check, a drawbodies that drew nothing would pass the test.
        EXPECT_NE(std::vector<uint8_t>(sc.pixels, sc.pixels + sc.width * sc.height), before);
        for (int i = 0; i < w.sim.params.colonycount; ++i) drawbodies(w, colony(w, i));
        EXPECT_EQ(std::vector<uint8_t>(sc.pixels, sc.pixels + sc.width * sc.height), before) << driver;
    }
}

// The mask is state % (maxcolor - 1) + 1, which leaves out 0 and maxcolor. With 15 there are 14
// masks: state 13 gives 14, 14 starts again at 1, and 127 % 14 + 1 = 2. With maxcolor 1 the
// divisor would be 0, so that mode needs its own case, and state 5 gives 1.
TEST(Bodies, BodyColourShowsTheState) {
    struct Case {
        int16_t driver, maxcolor;
        uint8_t state, mask;
    };
    const Case cases[] = {{VGA, 15, 0, 1}, {VGA, 15, 13, 14}, {VGA, 15, 14, 1}, {VGA, 15, 127, 2}, {CGA, 3, 0, 1},
                          {CGA, 3, 1, 2},  {CGA, 3, 2, 1},    {CGA, 1, 5, 1}};  // the two-colour mode has one mask only
    for (const Case& c : cases) {
        HeadlessOptions o;
        o.driver = c.driver;
        o.mode = c.driver == CGA ? 0 : 2;
        Started s = blankworld(o);
        World& w = *s;
        w.screen.maxcolor = c.maxcolor;
        Surface& sc = screen(s);
        sc.colormask = static_cast<uint8_t>(c.maxcolor);
        Ant& a = placeant(s, 50, 50);
        usedirections(a, 1);
        a.state = c.state;
        drawbody(w, a);
        // Twelve 2 x 2 squares along heading 0, two pixels apart: a solid band.
        for (int x = 50; x < 50 + 24; ++x) {
            EXPECT_EQ(sc.getpixel(x, 50), c.mask) << x;
            EXPECT_EQ(sc.getpixel(x, 51), c.mask) << x;
        }
        EXPECT_EQ(sc.getpixel(74, 50), 0);
        EXPECT_EQ(sc.getpixel(50, 52), 0);
    }
}

// All seven ants are placed, but just those below antcount may show a pixel, and with line trails
// on none of them does.
TEST(Bodies, PointBodiesAreHeadPixels) {
    for (int16_t lines : {int16_t{0}, int16_t{1}}) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.linetrails = lines;
        Colony& c = colony(w, 0);
        for (int j = 0; j < 7; ++j) {
            c.ants[j]->x = static_cast<int16_t>(10 + j);
            c.ants[j]->y = 100;
        }
        drawbodies(w, c);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(screen(s).getpixel(10 + j, 100), !lines && j < c.antcount ? 15 : 0) << lines << " " << j;
    }
}

}  // namespace
}  // namespace quorl::test
