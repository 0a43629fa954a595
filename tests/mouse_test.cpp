// Pause mode and the mouse: motion scaling, the press rule, the XOR cursor,
// its edges, and judging ants.
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

// Every ant far from where the tests put the cursor.
void parkants(World& w) {
    // This includes colonies and ants that are not in use. 600,450 is far outside the 20 pixel
    // reach of a cursor at 300,200.
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) {
            a->x = 600;
            a->y = 450;
        }
}

std::vector<uint8_t> screen(World& w) {
    const Surface& s = w.platform.surface;
    return std::vector<uint8_t>(s.pixels, s.pixels + s.width * s.height);
}

TEST(Mouse, MotionIsScaledAndStrongMovementPauses) {
    struct Case {
        int raw;
        int scaled;
        bool strong;
    };
    // The expected step is a quarter of the raw motion, rounded towards zero, but a motion that
    // would round to 0 gives 1: 3 gives 1, 23 gives 5, -7 gives -1. Movement is strong from a
    // scaled 6 on, in either direction, so 24 is and 23 is not.
    const Case cases[] = {{0, 0, false},   {1, 1, false},    {3, 1, false},   {4, 1, false},  {5, 1, false},
                          {8, 2, false},   {-7, -1, false},  {-4, -1, false}, {23, 5, false}, {24, 6, true},
                          {-24, -6, true}, {-23, -5, false}, {400, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::string script = "move:" + std::to_string(c.raw) + ",0 move:0," + std::to_string(c.raw);
        Started s = startworld(script);
        World& w = *s;
        EXPECT_EQ(mousemotion(w), c.strong);
        EXPECT_EQ(w.mouse.motionx, c.scaled);
        EXPECT_EQ(w.mouse.motiony, 0);
        EXPECT_EQ(mousemotion(w), c.strong);
        EXPECT_EQ(w.mouse.motiony, c.scaled);
        EXPECT_EQ(w.mouse.motionx, c.scaled) << "motion gathers until the cursor moves";
    }
    // From outside: a flick pauses the running program, a slower move does not.
    EXPECT_EQ(runprogram("ENTER move:24,0").world->controls.paused, 1);
    EXPECT_EQ(runprogram("ENTER move:0,-30").world->controls.paused, 1);
    EXPECT_EQ(runprogram("ENTER move:23,23").world->controls.paused, 0);
}

TEST(Mouse, PressesAreConfirmedAndSpacedByTheTickClock) {
    struct Case {
        const char* click;
        int waitms;  // before the press; the confirmation adds 100 ms
        uint32_t lastpress;
        int expected;
    };
    // 330 ms is 6 ticks, 320 ms only 5.
    const Case cases[] = {
        {"click:left", 230, 0, 1},   {"click:left", 220, 0, 0},   {"click:right", 230, 0, 2},
        {"click:both", 230, 0, 3},   {"click:left", 0, 0, 0},     {"click:left", 1000, 14, 1},
        {"click:left", 1000, 15, 0}, {"click:both", 1000, 15, 0}, {"", 1000, 0, 0},
    };
    // mousebutton waits 100 ms to confirm and then counts the ticks since lastpress; at least 6
    // are needed. A wait of 1000 ms ends at 1100 ms, tick 20, so a last press at 14 is far enough
    // back and one at 15 is not. A left press gives 1, right 2 and both 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.click << " after " << c.waitms << " ms, last press at tick "
                                        << c.lastpress);
        Started s = startworld(c.click);
        World& w = *s;
        w.mouse.lastpress = c.lastpress;
        w.platform.delay(c.waitms);
        const uint64_t before = s.platform->virtualms();
        EXPECT_EQ(mousebutton(w), c.expected);
        EXPECT_EQ(w.mouse.lastpress, c.expected ? w.platform.ticks() : c.lastpress);
        // A press refused for being too early still costs the confirmation; without a press no
        // time passes.
        EXPECT_EQ(s.platform->virtualms() - before, *c.click ? 100u : 0u) << "the 100 ms confirmation";
    }
    // A held button is accepted again only 6 ticks later.
    Started s = startworld("click:left click:left click:left");
    World& w = *s;
    w.platform.delay(300);
    EXPECT_EQ(mousebutton(w), 1);  // at 400 ms, tick 7
    EXPECT_EQ(mousebutton(w), 0);  // at 500 ms, tick 9
    // Brings the next confirmation to 500 + 130 + 100 = 730 ms, 6 ticks after the accepted press
    // at tick 7.
    w.platform.delay(130);
    EXPECT_EQ(mousebutton(w), 1);  // at 730 ms, tick 13
}

TEST(Mouse, CursorToggleTwiceRestoresAndSparesTheScoreBand) {
    struct Case {
        int16_t x, y;
        int changed;  // outline pixels that the first toggle flips
    };
    // The outline is a square reaching 20 pixels from the cursor, so 41 on a side and 4 * 40 = 160
    // pixels in total. At y = 50 the 41 pixels of the top edge go, which leaves 119. At y = 35 the
    // bottom edge's 41 remain with two sides of 24 rows, 31 to 54: 89. At x = 0 the right edge's
    // 41 remain with 20 pixels each of top and bottom: 81. In the corner the top keeps 21 and the
    // left side 20 more: 41.
    const Case cases[] = {
        {320, 240, 160}, {320, 51, 160},  // top edge on row 31
        {320, 50, 119},                   // top edge on row 30 is skipped
        {320, 35, 89},                    // sides cut at row 31
        {0, 240, 81},                     // left edge off the screen
        {639, 479, 41},                   // only parts of the top and left edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor at " << c.x << "," << c.y);
        Started s = startworld();
        World& w = *s;
        Surface& sf = w.platform.surface;
        // A pattern of all 16 colours, so the inversion is tried on many values and cannot pass by
        // luck on a blank screen.
        for (int i = 0; i < sf.width * sf.height; ++i) sf.pixels[i] = static_cast<uint8_t>((i * 7 + i / 640) & 15);
        const std::vector<uint8_t> before = screen(w);
        w.mouse.cursorx = c.x;
        w.mouse.cursory = c.y;
        togglecursor(w);
        EXPECT_EQ(w.mouse.cursorshown, 1);
        const std::vector<uint8_t> shown = screen(w);
        // XOR with 15 changes any pixel, so the count is exact; a corner flipped twice would
        // cancel and lower it.
        int changed = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != before[i]) {
                ++changed;
                EXPECT_GT(i / 640, 30u) << "row " << i / 640 << " touched";
                EXPECT_EQ(shown[i], before[i] ^ 15);
            }
        EXPECT_EQ(changed, c.changed);
        togglecursor(w);
        EXPECT_EQ(w.mouse.cursorshown, 0);
        EXPECT_TRUE(screen(w) == before);
    }
}

TEST(Mouse, CursorMovesPerAxisAndBeepsAtTheEdges) {
    struct Case {
        int16_t x, y, mx, my;
        int16_t ex, ey;
        int beeps;
    };
    // x runs from 0 to 639 and y from 31 to 479. A step that would leave this range is refused
    // whole, not shortened: from y = 40, -9 reaches 31 but -10 leaves 40 and beeps. The other axis
    // still moves, and two refused axes beep twice.
    const Case cases[] = {
        {320, 240, 5, -7, 325, 233, 0}, {320, 40, 0, -9, 320, 31, 0},    {320, 40, 0, -10, 320, 40, 1},
        {320, 40, 3, -10, 323, 40, 1},  {5, 240, -5, 0, 0, 240, 0},      {5, 240, -6, 0, 5, 240, 1},
        {630, 470, 9, 9, 639, 479, 0},  {630, 470, 10, 10, 630, 470, 2}, {320, 240, 0, 0, 320, 240, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.x << "," << c.y << " by " << c.mx << "," << c.my);
        Started s = startworld();
        World& w = *s;
        const std::vector<uint8_t> clean = screen(w);
        w.mouse.cursorx = c.x;
        w.mouse.cursory = c.y;
        w.mouse.motionx = c.mx;
        w.mouse.motiony = c.my;
        const uint64_t before = s.platform->virtualms();
        movecursor(w);
        EXPECT_EQ(w.mouse.cursorx, c.ex);
        EXPECT_EQ(w.mouse.cursory, c.ey);
        EXPECT_EQ(s.platform->virtualms() - before, 50u * static_cast<unsigned>(c.beeps)) << "50 ms per beep";
        // Even a refused step draws the cursor, since this depends on motion and not on a changed
        // position.
        const bool moved = c.mx || c.my;
        EXPECT_EQ(w.mouse.cursorshown, moved ? 1 : 0);
        // The motion is used up even where the step was refused, so it does not add to the next.
        EXPECT_EQ(w.mouse.motionx, 0);
        EXPECT_EQ(w.mouse.motiony, 0);
        // A second move erases the old outline before drawing the new one.
        w.mouse.motionx = 1;
        movecursor(w);
        togglecursor(w);
        EXPECT_TRUE(screen(w) == clean);
    }
}

TEST(Mouse, AntUnderCursorIsStrictlyInsideAndAlone) {
    struct Case {
        int dx, dy;
        bool under;
    };
    // The distance must be less than 20 on both axes, so an ant on the outline itself is outside,
    // and 19 on one axis does not help when the other is -20.
    const Case cases[] = {{0, 0, true},    {19, 19, true}, {-19, -19, true}, {20, 0, false},
                          {-20, 0, false}, {0, 20, false}, {0, -20, false},  {19, -20, false}};
    for (const Case& c : cases) {
        Started s = startworld();
        World& w = *s;
        parkants(w);
        w.mouse.cursorx = 300;
        w.mouse.cursory = 200;
        Ant* a = colony(w, 1).ants[2];
        a->x = static_cast<int16_t>(300 + c.dx);
        a->y = static_cast<int16_t>(200 + c.dy);
        EXPECT_EQ(antundercursor(w), c.under ? a : nullptr) << c.dx << "," << c.dy;
    }
    Started s = startworld();
    World& w = *s;
    parkants(w);
    w.mouse.cursorx = 300;
    w.mouse.cursory = 200;
    // An inactive ant under the square does not count.
    Ant* inactive = colony(w, 5).ants[0];
    inactive->x = 300;
    inactive->y = 200;
    EXPECT_EQ(antundercursor(w), nullptr);
    colony(w, 0).ants[6]->x = 300;
    colony(w, 0).ants[6]->y = 200;
    EXPECT_EQ(antundercursor(w), nullptr) << "slot 6 is beyond antcount";
}

TEST(Mouse, ClicksRewardAndPunishWithinTheEnergyBounds) {
    struct Case {
        const char* click;
        int16_t energy;
        int16_t expected;
        bool second;  // a second ant under the cursor
    };
    // A left click adds 1000 and a right one takes 1000, held within 16000 either way: 15500 +
    // 1000 stops at 16000. With two ants under the square neither changes.
    const Case cases[] = {
        {"click:left", 0, 1000, false},         {"click:left", 15500, 16000, false}, {"click:right", 0, -1000, false},
        {"click:right", -15800, -16000, false}, {"click:left", 300, 300, true},      {"click:right", 300, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.click << " at " << c.energy << (c.second ? " with two ants" : ""));
        Started s = startworld(c.click);
        World& w = *s;
        parkants(w);
        w.controls.paused = 1;
        w.mouse.cursorx = 300;
        w.mouse.cursory = 200;
        Ant* a = colony(w, 3).ants[4];
        a->x = 305;
        a->y = 190;
        a->energy = c.energy;
        Ant* b = colony(w, 0).ants[0];
        b->energy = c.energy;
        if (c.second) {
            b->x = 290;
            b->y = 210;
        }
        // Without this wait the press would come at 100 ms, tick 1, and be refused.
        w.platform.delay(400);
        const uint64_t before = s.platform->virtualms();
        pausestep(w);
        EXPECT_EQ(a->energy, c.expected);
        EXPECT_EQ(b->energy, c.energy);
        EXPECT_EQ(w.controls.paused, 1);
        // The confirmation takes 100 ms and a chirp 300 ms more.
        EXPECT_EQ(s.platform->virtualms() - before, c.second ? 100u : 400u);
    }
}

TEST(Mouse, BothButtonsEndPauseAndEraseTheCursor) {
    // Two clicks are scripted because the first step consumes one without accepting it.
    Started s = startworld("move:40,40 click:both click:both");
    World& w = *s;
    const std::vector<uint8_t> clean = screen(w);
    w.controls.paused = 1;
    pausestep(w);
    EXPECT_EQ(w.mouse.cursorshown, 1) << "the move drew the cursor, the press was not due yet";
    // The raw 40 is scaled to 10 and added to the start column 319.
    EXPECT_EQ(w.mouse.cursorx, 319 + 10);
    EXPECT_EQ(w.controls.paused, 1);
    // Puts the second press at 400 ms or later, at least tick 7, past the 6 tick rule.
    w.platform.delay(300);
    pausestep(w);
    EXPECT_EQ(w.controls.paused, 0);
    EXPECT_EQ(w.mouse.cursorshown, 0);
    EXPECT_TRUE(screen(w) == clean);
}

TEST(Mouse, PauseSeenFromOutside) {
    // SPACE pauses; both buttons or ENTER resume.
    EXPECT_EQ(runprogram("ENTER SPACE").world->controls.paused, 1);
    EXPECT_EQ(runprogram("ENTER SPACE sleep:400 click:both").world->controls.paused, 0);
    EXPECT_EQ(runprogram("ENTER SPACE wait:3 ENTER").world->controls.paused, 0);
    // While paused each key lets exactly one more cycle run.
    EXPECT_EQ(runprogram("ENTER SPACE A A A").world->sim.cyclesrun, 5u);
}

TEST(Mouse, NoMouseMessageIsPrintedOnce) {
    HeadlessOptions o;
    o.mouse = false;
    Started s = startworld("", o);
    World& w = *s;
    resumegraphics(w);
    resumegraphics(w);
    const std::string text = s.platform->console.text();
    const std::string message = "No mouse is currently active, use arrow keys instead.";
    const size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(message, at + 1), std::string::npos);
    EXPECT_EQ(w.mouse.warnnomouse, 0);
    // Without a driver the mouse reads as motionless and without buttons.
    EXPECT_FALSE(mousemotion(w));
    // Long enough that the 6 tick rule cannot be the reason for the 0.
    w.platform.delay(1000);
    EXPECT_EQ(mousebutton(w), 0);

    Started withmouse = startworld();
    EXPECT_EQ(withmouse.platform->console.text().find(message), std::string::npos);
    EXPECT_EQ(withmouse->mouse.warnnomouse, 1);
}

}  // namespace
}  // namespace quorl::test
