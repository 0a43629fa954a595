// The maze spiral and the food patches.
#include "display/scenery.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "platform/graphics.h"

namespace quorl::test {
namespace {

// The pixels are copied out one byte each, row after row, so a picture kept from here stays as it
// was when the surface is cleared or drawn on later.
std::vector<uint8_t> screen(World& w) {
    const Surface& s = w.platform.surface;
    return std::vector<uint8_t>(s.pixels, s.pixels + s.width * s.height);
}

bool allclear(World& w) {
    for (uint8_t p : screen(w))
        if (p) return false;
    return true;
}

TEST(Scenery, NewMazeAndFoodStayWithinTheirRanges) {
    Started s = startworld();
    World& w = *s;
    // Each round hands its own seed to rand16 first, so a round that fails can be run again by
    // itself.
    for (uint16_t seed = 1; seed < 400; ++seed) {
        rand16(w.sim, seed);
        drawmaze(w, 0);
        ASSERT_GE(w.sim.mazex, 127);
        ASSERT_LE(w.sim.mazex, 509);
        ASSERT_GE(w.sim.mazey, 95);
        ASSERT_LE(w.sim.mazey, 381);
        // The count must be read before the draw, which stores the new patch in the slot the count
        // names and then moves the count on. With a count of 0 the patch lands in slot 0 and the
        // count becomes 1.
        const int k = w.sim.foodcount;
        drawfood(w, 0);
        ASSERT_GE(w.sim.foodx[k], 255);
        ASSERT_LE(w.sim.foodx[k], 381);
        ASSERT_GE(w.sim.foody[k], 191);
        ASSERT_LE(w.sim.foody[k], 285);
        for (int16_t r : {w.sim.foodxradius[k], w.sim.foodyradius[k]}) {
            ASSERT_GE(r, 1);
            ASSERT_LE(r, 189);
        }
    }
}

TEST(Scenery, FoodSlotsCycleAndRedrawsDrawTheSlotsBelowTheCount) {
    Started s = startworld();
    World& w = *s;
    // These are the counts after each draw. The third patch fills slot 2 and the count wraps from
    // 2 to 0, so the fourth overwrites slot 0.
    const int expected[] = {1, 2, 0, 1, 2};
    for (int n : expected) {
        drawfood(w, 0);
        EXPECT_EQ(w.sim.foodcount, n);
    }
    // A count from a file outside 0..2 never reaches past the three slots.
    w.sim.foodcount = 5;
    // A new patch has an x of at least 255, so a 0 here can only survive if slot 0 was not used. A
    // count of 5 has to fall back to that slot and end as 1.
    w.sim.foodx[0] = 0;
    drawfood(w, 0);
    EXPECT_EQ(w.sim.foodcount, 1);
    EXPECT_NE(w.sim.foodx[0], 0);
    // A redraw copes with a count outside the slots but leaves it as it is; only a new patch
    // brings it back into range.
    for (int bad : {-4, 3, 99}) {
        w.sim.foodcount = static_cast<int16_t>(bad);
        drawfood(w, 1);
        EXPECT_EQ(w.sim.foodcount, bad);
    }
}

TEST(Scenery, RedrawsTakeNoRandomValuesAndRestoreTheLineWidth) {
    for (int16_t thick : {int16_t{0}, int16_t{1}}) {
        Started s = startworld();
        World& w = *s;
        w.sim.params.thicklines = thick;
        drawmaze(w, 0);
        EXPECT_EQ(w.platform.surface.linewidth, thick ? 3 : 1);
        drawfood(w, 0);
        EXPECT_EQ(w.platform.surface.linewidth, thick ? 3 : 1);
        // Taken after both new drawings, which do use random values, so the comparison below
        // covers the redraws alone. A redraw that took a value would shift every later random
        // choice of the run.
        const uint16_t state = w.sim.randstate, count = w.sim.randcount;
        drawmaze(w, 1);
        EXPECT_EQ(w.platform.surface.linewidth, thick ? 3 : 1);
        drawfood(w, 1);
        EXPECT_EQ(w.platform.surface.linewidth, thick ? 3 : 1);
        EXPECT_EQ(w.sim.randstate, state);
        EXPECT_EQ(w.sim.randcount, count);
    }
}

TEST(Scenery, RedrawEqualsDraw) {
    Started s = startworld();
    World& w = *s;
    Surface& sf = w.platform.surface;
    for (int seed : {3, 777, 40000}) {
        rand16(w.sim, static_cast<uint16_t>(seed));
        cleardevice(sf);
        drawmaze(w, 0);
        drawfood(w, 0);
        // Two patches leave the count at 2, so the redraw below shows both. A third would wrap the
        // count to 0 and the redraw would show none.
        drawfood(w, 0);
        const std::vector<uint8_t> drawn = screen(w);
        EXPECT_FALSE(allclear(w));
        cleardevice(sf);
        drawmaze(w, 1);
        drawfood(w, 1);
        EXPECT_TRUE(screen(w) == drawn) << "seed " << seed;
        // Without this the next seed would start at count 2: its patches would go to slots 2 and
        // 0, the count would end at 1, and the redraw would show just one of them.
        w.sim.foodcount = 0;
    }
    // After the third patch the count is 0 again: a redraw draws no patch;
    // after the fourth, only that one.
    cleardevice(sf);
    for (int i = 0; i < 3; ++i) drawfood(w, 0);
    cleardevice(sf);
    drawfood(w, 1);
    EXPECT_TRUE(allclear(w));
    drawfood(w, 0);
    const std::vector<uint8_t> fourth = screen(w);
    drawfood(w, 0);  // a fifth patch drawn over it
    cleardevice(sf);
    // The fifth patch sits in slot 1. A count of 1 leaves that slot out, so the redraw must bring
    // back the fourth patch from slot 0 whole, with no trace of what covered it.
    w.sim.foodcount = 1;
    drawfood(w, 1);
    EXPECT_TRUE(screen(w) == fourth);
}

TEST(Scenery, MazeSidesEndBeforeLeavingThePlayfield) {
    struct Probe {
        int x, y;
        uint8_t color;
    };
    struct Case {
        int16_t cx, cy;
        std::vector<Probe> probes;
    };
    // The first side lies 30 above the centre: row 70 for a centre on row 100, row 210 for 240.
    // Probes of colour 0 lie on the path of the first side that is not drawn, such as column 400
    // in the first case.
    const Case cases[] = {
        // Near the top: left, down, right; the side up 110 would end on row
        // 20 and is not drawn.
        {320,
         100,
         {{320, 100, 7},
          {325, 100, 7},
          {320, 70, 8},
          {320, 71, 8},
          {290, 100, 8},
          {345, 130, 8},
          {400, 100, 0},
          {400, 125, 0}}},
        // A side may end exactly on column 0; the next left side (to -50)
        // is not drawn.
        {30, 240, {{0, 210, 8}, {30, 210, 8}, {0, 240, 8}, {55, 270, 8}, {110, 200, 8}, {60, 160, 0}}},
        // A side may end exactly on row maxy; the next side down is not drawn.
        {320, 449, {{290, 470, 8}, {290, 479, 8}, {340, 479, 8}, {400, 400, 8}, {300, 369, 8}, {240, 420, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.cx << "," << c.cy);
        Started s = startworld();
        World& w = *s;
        // The redraw form takes the stored centre, so the test can set centres that a new maze
        // would not choose, such as column 30, and reach the edges.
        w.sim.mazex = c.cx;
        w.sim.mazey = c.cy;
        drawmaze(w, 1);
        for (const Probe& p : c.probes)
            EXPECT_EQ(w.platform.surface.getpixel(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
        for (int y = 0; y <= 30; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(w.platform.surface.getpixel(x, y), 0) << "score band touched";
    }
}

TEST(Scenery, KeysShowMazeAndFoodSeenFromOutside) {
    auto count = [](ProgramRun& r, uint8_t color) {
        const Surface& s = r.platform->surface;
        int n = 0;
        for (int i = 0; i < s.width * s.height; ++i) n += s.pixels[i] == color;
        return n;
    };
    ProgramRun maze = runprogram("ENTER k");
    EXPECT_GT(count(maze, COLORWALL), 1000);
    ProgramRun off = runprogram("ENTER k k");
    EXPECT_EQ(count(off, COLORWALL), 0);
    ProgramRun food = runprogram("ENTER j z");
    EXPECT_GT(count(food, COLORFOOD), 0) << "the redraw step draws the stored patch again";
    ProgramRun nofood = runprogram("ENTER j J");
    EXPECT_EQ(count(nofood, COLORFOOD), 0);
}

}  // namespace
}  // namespace quorl::test
