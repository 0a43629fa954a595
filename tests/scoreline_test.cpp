// The score line: texts, positions, the switch to the mouse instructions and
// erasing by drawing again in the background colour.
#include "display/scoreline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "harness.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

std::vector<uint8_t> band(World& w) {
    const Surface& s = w.platform.surface;
    return std::vector<uint8_t>(s.pixels, s.pixels + s.width * (toplimit(w) + 1));
}

// Leftmost column in the band that holds the colour, or -1.
int leftmost(World& w, uint8_t color) {
    const Surface& s = w.platform.surface;
    for (int x = 0; x < s.width; ++x)
        for (int y = 0; y <= toplimit(w); ++y)
            if (s.getpixel(x, y) == color) return x;
    return -1;
}

void setscores(World& w, const std::vector<int>& scores) {
    int i = 0;
    for (int v : scores) colony(w, i++).score = static_cast<int16_t>(v);
}

TEST(ScoreLine, ScoreTextsAndTheShowRule) {
    struct Case {
        int16_t prey, predator, food, wall, crap;
        bool show;
    };
    const Case cases[] = {
        {2, -1, 3, 0, -5, true}, {0, 0, 0, 0, -5, false}, {0, 0, 0, 0, 0, false}, {1, 0, 0, 0, 0, true},
        {0, -1, 0, 0, 0, true},  {0, 0, 3, 0, 0, true},   {0, 0, 0, 9, 0, true},
    };
    for (const Case& c : cases) {
        Started s = startworld();
        World& w = *s;
        Params& p = w.sim.params;
        p.preyvalue = c.prey;
        p.predatorvalue = c.predator;
        p.foodvalue = c.food;
        p.wallvalue = c.wall;
        p.crapvalue = c.crap;
        setscores(w, {7, -16000, 0, 32767, 55, 66});
        drawscoreline(w);
        EXPECT_EQ(w.scoreline.shown, c.show ? 1 : 0);
        if (c.show) {
            EXPECT_STREQ(w.scoreline.texts[0], "7     ");
            EXPECT_STREQ(w.scoreline.texts[1], "-16000");
            EXPECT_STREQ(w.scoreline.texts[2], "0     ");
            EXPECT_STREQ(w.scoreline.texts[3], "32767 ");
            EXPECT_STREQ(w.scoreline.texts[4], "") << "inactive colonies get no text";
        } else {
            EXPECT_STREQ(w.scoreline.texts[0], "");
        }
    }
}

TEST(ScoreLine, ScoresSitAtTheirColumns) {
    {
        Started s = startworld();
        World& w = *s;
        setscores(w, {-16000, -16000, -16000, -16000});
        drawscoreline(w);
        for (int i = 0; i < 4; ++i) {
            const int x = leftmost(w, static_cast<uint8_t>(colony(w, i).color));
            EXPECT_GE(x, 180 + 80 * i) << "colony " << i;
            EXPECT_LT(x, 180 + 80 * i + 16) << "colony " << i;
        }
        const int label = leftmost(w, 8);
        EXPECT_GE(label, 5);
        EXPECT_LT(label, 20);
    }
    {
        Started s = startworld();
        World& w = *s;
        docommand(w, 'f');
        ASSERT_EQ(w.screen.graphdriver, CGA);
        w.sim.params.colonycount = 2;
        colony(w, 0).color = 1;
        colony(w, 1).color = 2;
        setscores(w, {-16000, -16000});
        drawscoreline(w);
        EXPECT_GE(leftmost(w, 1), 100);
        EXPECT_LT(leftmost(w, 1), 108);
        EXPECT_GE(leftmost(w, 2), 140);
        EXPECT_LT(leftmost(w, 2), 148);
        EXPECT_GE(leftmost(w, 3), 5) << "the label";
        EXPECT_LT(leftmost(w, 3), 13);
    }
}

TEST(ScoreLine, ErasingLeavesTheBandAsAFreshDrawingWould) {
    struct State {
        int16_t food;  // prey, predator and wall are 0
        std::initializer_list<int> scores;
    };
    const State states[] = {
        {3, {12, -300, 4, 16000}}, {3, {-16000, 7, 0, 999}}, {0, {1, 2, 3, 4}},
        {0, {5, 6, 7, 8}},         {2, {44, 45, 46, 47}},
    };
    Started s = startworld();
    World& w = *s;
    w.sim.params.preyvalue = w.sim.params.predatorvalue = w.sim.params.wallvalue = 0;
    // A pixel the score line does not draw stays as it is.
    w.platform.surface.putpixel(1, 1, 5);
    for (const State& st : states) {
        SCOPED_TRACE(testing::Message() << "foodvalue " << st.food << " score " << *st.scores.begin());
        w.sim.params.foodvalue = st.food;
        setscores(w, st.scores);
        drawscoreline(w);
        Started fresh = startworld();
        World& f = *fresh;
        f.sim.params = w.sim.params;
        setscores(f, st.scores);
        f.platform.surface.putpixel(1, 1, 5);
        drawscoreline(f);
        EXPECT_TRUE(band(w) == band(f));
        EXPECT_NE(leftmost(w, 8), -1);
    }
}

// The lowest of the top 64 rows that holds a pixel of the colour, or -1.
int lowest(World& w, uint8_t color) {
    const Surface& s = w.platform.surface;
    for (int y = std::min(s.height, 64) - 1; y >= 0; --y)
        for (int x = 0; x < s.width; ++x)
            if (s.pixels[y * s.width + x] == color) return y;
    return -1;
}

// Draws the score line on both worlds, the second with nothing kept from
// its last drawing, and expects the same screen of them.
void drawbothalike(World& a, World& b) {
    b.scoreline.rows.clear();
    drawscoreline(a);
    drawscoreline(b);
    const Surface &sa = a.platform.surface, &sb = b.platform.surface;
    ASSERT_EQ(std::memcmp(sa.pixels, sb.pixels, sizeof sa.pixels), 0);
    EXPECT_EQ(sa.color, sb.color);
}

// A drawing left out because it would change nothing must leave the screen
// as drawing it does: beside each world runs one that draws every time.
TEST(ScoreLine, ADrawingLeftOutLeavesTheScreenAsDrawingIt) {
    enum Poke { None, LabelPixel, LowestTextRow, OffText, NewColor };
    struct Step {
        std::vector<int> scores;
        int16_t food;
        Poke poke;
    };
    struct Case {
        const char* name;
        bool cga;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"unchanged", false, {{{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, None}}},
        {"a trail over the label", false, {{{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, LabelPixel}}},
        {"a trail over the text's lowest row",
         false,
         {{{-16000, 2, 3, 4}, 3, None}, {{-16000, 2, 3, 4}, 3, LowestTextRow}}},
        {"a trail over the instructions' lowest row", false, {{{1}, 0, None}, {{1}, 0, LowestTextRow}}},
        {"a pixel off the text", false, {{{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, OffText}}},
        {"a colony's new colour", false, {{{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, NewColor}}},
        {"the instructions", false, {{{1, 2, 3, 4}, 0, None}, {{1, 2, 3, 4}, 0, LabelPixel}, {{5}, 0, None}}},
        {"scores back", false, {{{1, 2, 3, 4}, 0, None}, {{1, 2, 3, 4}, 3, None}, {{1, 2, 3, 4}, 3, None}}},
        // On CGA a six-character score reaches into the next column: erasing
        // the next one's text takes pixels off it, which the drawing after
        // puts back.
        {"an erase that clips a neighbour",
         true,
         {{{0, -16000, 7}, 3, None}, {{0, -16000, 8}, 3, None}, {{0, -16000, 8}, 3, None}}},
        {"CGA, a trail over the text's lowest row",
         true,
         {{{0, -16000, 7}, 3, None}, {{0, -16000, 7}, 3, None}, {{0, -16000, 7}, 3, LowestTextRow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started a = startworld(), b = startworld();
        for (World* w : {&*a, &*b}) {
            if (c.cga) docommand(*w, 'f');
            w->sim.params.preyvalue = w->sim.params.predatorvalue = w->sim.params.wallvalue = 0;
        }
        for (const Step& st : c.steps) {
            for (World* w : {&*a, &*b}) {
                Surface& s = w->platform.surface;
                w->sim.params.foodvalue = st.food;
                setscores(*w, st.scores);
                const uint8_t labelcolor = c.cga ? 3 : 8;
                if (st.poke == LabelPixel) s.putpixel(leftmost(*w, labelcolor), lowest(*w, labelcolor), 0);
                if (st.poke == LowestTextRow) {
                    const int y =
                        std::max(lowest(*w, labelcolor), lowest(*w, static_cast<uint8_t>(colony(*w, 1).color)));
                    ASSERT_GE(y, 0);
                    for (int x = 0; x < s.width; ++x) s.putpixel(x, y, 0);
                }
                if (st.poke == OffText) s.putpixel(1, 1, 5);
                if (st.poke == NewColor) colony(*w, 0).color = 5;
            }
            ASSERT_NO_FATAL_FAILURE(drawbothalike(*a, *b));
        }
    }
}

// Outside CGA only the scores that changed are drawn, which holds while no
// text reaches past its column and the label stays left of the first.
TEST(ScoreLine, OutsideCgaEveryTextKeepsToItsColumn) {
    for (const int16_t driver : {int16_t{VGA}, int16_t{EGA}}) {
        HeadlessOptions options;
        options.driver = driver;
        options.mode = driver == VGA ? VGAHI : EGAHI;
        Started s = startworld("", options);
        World& w = *s;
        Surface& sf = w.platform.surface;
        ASSERT_EQ(w.screen.graphdriver, driver);
        settextstyle(sf, TextFont::Triplex, 2);
        const auto inkcolumns = [&](int from, int to) {
            int ink = 0;
            for (int y = 0; y < toplimit(w) + 16; ++y)
                for (int x = 0; x < sf.width; ++x) ink += (x < from || x >= to) && sf.getpixel(x, y) != 0;
            return ink;
        };
        std::memset(sf.pixels, 0, static_cast<size_t>(sf.width) * sf.height);
        setcolor(sf, 1);
        // Every text a score can take, all at the first column.
        for (int v = -32768; v <= 32767; ++v) {
            char text[16];
            std::snprintf(text, sizeof text, "%-6d", v);
            outtextxy(sf, 180, 5, text);
        }
        EXPECT_EQ(inkcolumns(180, 260), 0) << "driver " << driver;
        std::memset(sf.pixels, 0, static_cast<size_t>(sf.width) * sf.height);
        outtextxy(sf, 5, 5, "Colony Score:");
        EXPECT_EQ(inkcolumns(0, 180), 0) << "driver " << driver;
    }
}

// Over many breedings with random scores, some kept and some not, and
// trails now and then over the text's lowest row: the band as a world that
// draws every score every time leaves it.
TEST(ScoreLine, ChangedScoresAloneLeaveTheBandAsAFullDrawing) {
    for (const int16_t driver : {int16_t{VGA}, int16_t{EGA}}) {
        HeadlessOptions options;
        options.driver = driver;
        options.mode = driver == VGA ? VGAHI : EGAHI;
        Started a = startworld("", options), b = startworld("", options);
        uint32_t r = 99;
        const auto next = [&](uint32_t n) {
            r = r * 1103515245u + 12345u;
            return (r >> 8) % n;
        };
        int16_t scores[MAXCOLONIES] = {};
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(testing::Message() << "driver " << driver << " round " << round);
            const int n = 1 + static_cast<int>(next(MAXCOLONIES));
            const bool trail = next(8) == 0;
            for (int i = 0; i < MAXCOLONIES; ++i)
                if (next(3) == 0) scores[i] = static_cast<int16_t>(next(2) ? next(65536) : next(41) - 20);
            for (World* w : {&*a, &*b}) {
                w->sim.params.colonycount = static_cast<int16_t>(round < 150 ? 4 : n);
                for (int i = 0; i < MAXCOLONIES; ++i) colony(*w, i).score = scores[i];
                if (trail)
                    for (int x = 0; x < w->platform.surface.width; x += 3) w->platform.surface.putpixel(x, 28, 2);
            }
            ASSERT_NO_FATAL_FAILURE(drawbothalike(*a, *b));
            for (int i = 0; i < MAXCOLONIES; ++i) ASSERT_STREQ(a->scoreline.texts[i], b->scoreline.texts[i]);
        }
    }
}

TEST(ScoreLine, DrawnAfterEachBreedingOnly) {
    // Three "u" make the interval 256 cycles.
    ProgramRun before = runprogram("ENTER u u u wait:252");
    EXPECT_EQ(before.world->sim.breedingsrun, 0u);
    EXPECT_EQ(before.world->scoreline.shown, 0);
    EXPECT_STREQ(before.world->scoreline.texts[0], "");
    ProgramRun after = runprogram("ENTER u u u wait:253");
    EXPECT_EQ(after.world->sim.breedingsrun, 1u);
    EXPECT_EQ(after.world->scoreline.shown, 1);
    EXPECT_EQ(std::strlen(after.world->scoreline.texts[0]), 6u);
}

}  // namespace
}  // namespace quorl::test
