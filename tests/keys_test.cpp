// The command keys: values, ranges, bands, refusals, redraws and the mode
// switch.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/directions.h"
#include "display/screen.h"
#include "evolution/colonies.h"
#include "harness.h"
#include "ui/mouse.h"

namespace quorl::test {
namespace {

using Field = int16_t& (*)(World&);

// Each accessor returns a reference, so that one table column can both set the start value and
// read the result. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer type Field.
Field prey = [](World& w) -> int16_t& { return w.sim.params.preyvalue; };
Field predator = [](World& w) -> int16_t& { return w.sim.params.predatorvalue; };
Field food = [](World& w) -> int16_t& { return w.sim.params.foodvalue; };
Field crap = [](World& w) -> int16_t& { return w.sim.params.crapvalue; };
Field wall = [](World& w) -> int16_t& { return w.sim.params.wallvalue; };
Field gametype = [](World& w) -> int16_t& { return w.sim.params.gametype; };
Field trail = [](World& w) -> int16_t& { return w.sim.params.traillength; };
Field ants = [](World& w) -> int16_t& { return w.sim.params.antspercolony; };
Field colonies = [](World& w) -> int16_t& { return w.sim.params.colonycount; };
Field states = [](World& w) -> int16_t& { return w.sim.params.statesperant; };
Field breedcycles = [](World& w) -> int16_t& { return w.sim.params.breedcycles; };
Field screenwrap = [](World& w) -> int16_t& { return w.sim.params.screenwrap; };
Field linetrails = [](World& w) -> int16_t& { return w.sim.params.linetrails; };
Field thicklines = [](World& w) -> int16_t& { return w.sim.params.thicklines; };
Field trailserased = [](World& w) -> int16_t& { return w.sim.params.trailserased; };
Field bodylines = [](World& w) -> int16_t& { return w.sim.params.bodylines; };
Field dirset = [](World& w) -> int16_t& { return w.sim.params.dirset; };
// This one lives in the controls and not in the simulation's parameters; the accessors hide that
// difference from the table.
Field slowdown = [](World& w) -> int16_t& { return w.controls.slowdown; };

// One key press. The numbers are plain ints and are narrowed to int16_t where they are used, so a
// row can be written without casts.
struct StepCase {
    int key;
    Field field;
    int start;
    int expected;
    // What redrawn() must return after the key.
    bool redraw;
};

// Leaves marks that only the redraw step removes: a trail, and a pixel in
// the corner of the score band where nothing else draws.
void mark(World& w) {
    // The last slot of the last colony lies beyond the default counts, and beyond the lowered ones
    // some tests set. A redraw step that cleared only the active ants' trails would therefore
    // leave this mark standing.
    Ant& a = *colony(w, 5).ants[6];
    a.trailpos = 3;
    a.trailfull = 1;
    w.platform.surface.putpixel(2, 2, 2);
}
// Tells whether the marks set by mark() are gone. It is also a check in itself: if only the trail
// or only the pixel was cleared, the expectation fails, and the answer then follows the trail. The
// marks are not put back, so mark() must be called again before the next key whose redraw matters.
bool redrawn(World& w) {
    Ant& a = *colony(w, 5).ants[6];
    const bool trailsgone = a.trailpos == 0 && a.trailfull == 0;
    const bool cleared = w.platform.surface.getpixel(2, 2) == 0;
    EXPECT_EQ(trailsgone, cleared) << "the redraw step clears the screen and the trails together";
    return trailsgone;
}

// All rows run on one world in the order given, so whatever an earlier key changed besides its own
// field is still in place for the rows that follow.
TEST(Keys, SteppingKeysKeepTheirRangesAndBands) {
    // Trail steps are 2 up to 20, 5 up to 40, 20 up to 100 and 50 above that, held within 2 and
    // 800: from 40 L gives 45, from 41 it gives 61, and from 752 it would give 802 and stops at
    // 800. The breeding masks shift by one bit as unsigned 16-bit values: 2047 becomes 1023 or
    // 4095, and 65535, held as -1, becomes 32767, so a signed shift would fail. State counts
    // double and halve within 1 and 128.
    const StepCase cases[] = {
        // Unbounded values, wrapping at 16 bits.
        {'A', prey, 2, 3, false},
        {'a', prey, 2, 1, false},
        {'A', prey, 32767, -32768, false},
        {'B', predator, -1, 0, false},
        {'b', predator, -1, -2, false},
        {'C', food, 3, 4, false},
        {'c', food, -32768, 32767, false},
        {'D', crap, -5, -4, false},
        {'d', crap, -5, -6, false},
        {'E', wall, 0, 1, false},
        {'e', wall, 0, -1, false},
        // Trail length: the band is chosen by the value before the step.
        {'L', trail, 2, 4, true},
        {'L', trail, 20, 22, true},
        {'L', trail, 21, 26, true},
        {'L', trail, 40, 45, true},
        {'L', trail, 41, 61, true},
        {'L', trail, 100, 120, true},
        {'L', trail, 101, 151, true},
        {'L', trail, 752, 800, true},
        {'L', trail, 790, 800, true},
        {'L', trail, 800, 800, true},
        {'l', trail, 300, 250, true},
        {'l', trail, 101, 51, true},
        {'l', trail, 100, 80, true},
        {'l', trail, 41, 21, true},
        {'l', trail, 40, 35, true},
        {'l', trail, 22, 17, true},
        {'l', trail, 20, 18, true},
        {'l', trail, 4, 2, true},
        {'l', trail, 3, 2, true},
        {'l', trail, 2, 2, true},
        // Slowdown: 0, 1, 2, 4 ... 64.
        {',', slowdown, 0, 1, false},
        {',', slowdown, 1, 2, false},
        {',', slowdown, 32, 64, false},
        {',', slowdown, 64, 64, false},
        {'.', slowdown, 64, 32, false},
        {'.', slowdown, 1, 0, false},
        {'.', slowdown, 0, 0, false},
        // Breeding interval masks; 65535 is held as -1.
        {'u', breedcycles, 2047, 1023, false},
        {'u', breedcycles, 511, 255, false},
        {'u', breedcycles, 255, 255, false},
        {'u', breedcycles, -1, 32767, false},
        {'U', breedcycles, 2047, 4095, false},
        {'U', breedcycles, 32767, -1, false},
        {'U', breedcycles, -1, -1, false},
        // Counts with their ends; a refused key does not redraw.
        {'v', states, 8, 4, false},
        {'v', states, 1, 1, false},
        {'V', states, 8, 16, false},
        {'V', states, 128, 128, false},
        {'m', ants, 5, 4, true},
        {'m', ants, 2, 2, false},
        {'M', ants, 5, 6, false},
        {'M', ants, 7, 7, false},
        {'n', colonies, 4, 3, true},
        {'n', colonies, 1, 1, false},
        {'N', colonies, 4, 5, false},
        {'N', colonies, 6, 6, false},
        // Toggles.
        {'g', gametype, 1, 0, false},
        {'g', gametype, 0, 1, false},
        {'s', screenwrap, 0, 1, false},
        {'t', bodylines, 0, 1, false},
        {'i', linetrails, 0, 1, true},
        {'i', linetrails, 1, 0, true},
        {'I', thicklines, 0, 1, true},
        {'T', trailserased, 1, 0, false},
        {'T', trailserased, 0, 1, true},
        // Digits choose the direction set and redraw.
        {'0', dirset, 4, 0, true},
        {'7', dirset, 4, 7, true},
        {'9', dirset, 4, 9, true},
    };
    Started s = startworld();
    World& w = *s;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key '" << static_cast<char>(c.key) << "' from " << c.start);
        // The start is written straight into the field, so a row does not depend on the value an
        // earlier row left there.
        c.field(w) = static_cast<int16_t>(c.start);
        // Needed before every key: a redraw in the row before has removed the marks, and a key
        // that must not redraw would otherwise seem to have done so.
        mark(w);
        docommand(w, c.key);
        EXPECT_EQ(c.field(w), static_cast<int16_t>(c.expected));
        EXPECT_EQ(redrawn(w), c.redraw);
    }
}

// The step is chosen by the value before it, so the two directions visit different lengths. Going
// down, 25 leads to 20 and then 18; going up, 20 still steps by 2 to 22, and from there by 5 to
// 27, which the way down never touches.
TEST(Keys, TrailBandsDoNotRetraceEachOther) {
    Started s = startworld();
    World& w = *s;
    std::vector<int> down;
    w.sim.params.traillength = 300;
    // Both loops end only because the keys reach their limits exactly, 2 here and 800 below; a
    // changed limit needs a changed loop condition.
    while (w.sim.params.traillength > 2) {
        docommand(w, 'l');
        down.push_back(w.sim.params.traillength);
    }
    const std::vector<int> downhead = {250, 200, 150, 100, 80, 60, 40, 35, 30, 25, 20, 18};
    EXPECT_EQ(std::vector<int>(down.begin(), down.begin() + 12), downhead);
    std::vector<int> up;
    while (w.sim.params.traillength < 800) {
        docommand(w, 'L');
        up.push_back(w.sim.params.traillength);
    }
    const std::vector<int> uphead = {4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 27, 32, 37, 42, 62, 82, 102, 152};
    EXPECT_EQ(std::vector<int>(up.begin(), up.begin() + 18), uphead);
    // From 152 twelve steps of 50 lead to 752, and the next one is cut from 802 to 800.
    EXPECT_EQ(up[up.size() - 2], 752);
    EXPECT_EQ(up.back(), 800);
}

// The position of a key in the string is the index of its colony. The value runs from 0 to 7 and
// then starts again at 0.
TEST(Keys, BreedingMethodKeysStepOneColonyEachAndWrap) {
    const char keys[] = "!@#$%^";
    Started s = startworld();
    World& w = *s;
    w.sim.params.colonycount = 1;  // inactive colonies change too
    for (int i = 0; i < MAXCOLONIES; ++i) {
        SCOPED_TRACE(keys[i]);
        // Reset on each round, and to 3 because the tested colony passes through 7, 0 and 1: a key
        // that stepped a neighbour as well would leave a 4 or 5 there.
        for (Colony* c : w.sim.colonies) c->breedmethods = 3;
        colony(w, i).breedmethods = 7;
        docommand(w, keys[i]);
        EXPECT_EQ(colony(w, i).breedmethods, 0);
        docommand(w, keys[i]);
        EXPECT_EQ(colony(w, i).breedmethods, 1);
        for (int j = 0; j < MAXCOLONIES; ++j)
            if (j != i) {
                EXPECT_EQ(colony(w, j).breedmethods, 3);
            }
    }
}

TEST(Keys, AntCountKeysSetEveryColonyAndRanks) {
    Started s = startworld();
    World& w = *s;
    // A reversed ranking differs from the identity in all but its middle entry, so a reset of the
    // order is easy to tell from an order left alone.
    for (Colony* c : w.sim.colonies)
        for (int j = 0; j < MAXANTS; ++j) c->rank[j] = static_cast<int16_t>(6 - j);
    docommand(w, 'M');
    for (Colony* c : w.sim.colonies) {
        EXPECT_EQ(c->antcount, 6);
        EXPECT_EQ(c->rank[0], 6) << "M leaves the ranking alone";
    }
    // From 6 ants down to 4. The reversed order starts with 6 and 5, ants that are no longer
    // active, so lowering the count has to restore the plain order; raising it drops no ant.
    docommand(w, 'm');
    docommand(w, 'm');
    for (Colony* c : w.sim.colonies) {
        EXPECT_EQ(c->antcount, 4);
        for (int j = 0; j < MAXANTS; ++j) EXPECT_EQ(c->rank[j], j);
    }
    // The same rule for colonies: N goes from 4 to 5 and keeps the reversed order, n goes back to
    // 4 and restores the plain one in all the entries, inactive colonies included.
    for (int i = 0; i < MAXCOLONIES; ++i) w.sim.colonyrank[i] = static_cast<int16_t>(5 - i);
    docommand(w, 'N');
    EXPECT_EQ(w.sim.colonyrank[0], 5) << "N leaves the colony ranking alone";
    docommand(w, 'n');
    for (int i = 0; i < MAXCOLONIES; ++i) EXPECT_EQ(w.sim.colonyrank[i], i);
}

// What a refused key must leave as it was.
struct Snapshot {
    // The fields cover what the tested keys would change if they were carried out: f the driver
    // and the width, j the food, k the maze, and K the ant's place and energy.
    int16_t mazeon, foodon, foodcount, graphdriver, maxx;
    int16_t x, y, energy;
    bool marked;
    // Call mark() first: marked records that the marks are still there, and without them it would
    // say nothing about a redraw. Taking a snapshot also runs the expectation inside redrawn().
    explicit Snapshot(World& w)
        : mazeon(w.sim.mazeon),
          foodon(w.sim.foodon),
          foodcount(w.sim.foodcount),
          graphdriver(w.screen.graphdriver),
          maxx(w.screen.maxx),
          x(colony(w, 2).ants[3]->x),
          y(colony(w, 2).ants[3]->y),
          energy(colony(w, 2).ants[3]->energy),
          marked(!redrawn(w)) {}
    // Compares member by member, so a field added above takes part without further code, provided
    // the constructor fills it.
    bool operator==(const Snapshot&) const = default;
};

TEST(Keys, GraphicsKeysAreRefusedInTextModeAndScenery4ColourMode) {
    struct Case {
        int key;
        bool textmode;
        bool cga;
    };
    const Case cases[] = {
        {'f', true, false}, {'j', true, false}, {'k', true, false}, {'K', true, false},
        {'j', false, true}, {'k', false, true}, {'j', true, true},  {'k', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(c.key) << (c.textmode ? " in text mode" : "")
                                        << (c.cga ? " in the 4-colour mode" : ""));
        Started s = startworld();
        World& w = *s;
        if (c.cga) docommand(w, 'f');
        // K sets energy to 0, so a value other than 0 is needed to show that K was refused.
        colony(w, 2).ants[3]->energy = 77;
        mark(w);
        if (c.textmode) entertextmode(w);
        // Taken after the mode changes, so that only the effect of the key itself is compared.
        Snapshot before(w);
        docommand(w, c.key);
        EXPECT_TRUE(Snapshot(w) == before);
    }
}

TEST(Keys, UnknownAndExtendedKeysAreIgnored) {
    // Arrow and paging keys carry the scan codes of K, M, H, P and Q; taken
    // as letters they would reset the ants, add ants, open a screen, reset
    // the palette or quit.
    ProgramRun r = runprogram("ENTER LEFT RIGHT UP DOWN PGDN INS F1 ~ wait:5");
    World& w = *r.world;
    // The eight keys after ENTER take one cycle each and the wait takes five, 8 + 5 = 13. A key
    // taken for quit would have ended the run sooner.
    EXPECT_EQ(w.sim.cyclesrun, 13u) << "the run went on to the end of its script";
    EXPECT_EQ(w.sim.params.antspercolony, 5);
    EXPECT_EQ(colony(w, 0).antcount, 5);
    Started fresh = startworld();
    mark(*fresh);
    // An extended key arrives as 256 plus its scan code. Left arrow is 256 + 75, and 75 is also
    // the letter K, so a handler that cut the code down to a byte would reset the ants.
    for (int code : {256 + 75, 256 + 77, 256 + 81, 256 + 72, int{'~'}, int{'Z'}, 1, 255}) docommand(*fresh, code);
    EXPECT_FALSE(redrawn(*fresh));
    EXPECT_EQ(fresh->controls.quitrequested, 0);
    // Column 5, row 36 is where K puts the ants on this screen.
    EXPECT_FALSE(colony(*fresh, 0).ants[0]->x == 5 && colony(*fresh, 0).ants[0]->y == 36);
}

TEST(Keys, NoKeyWaitingDoesNothing) {
    Started s = startworld("q");  // the key is not due before the first cycle ends
    mark(*s);
    handlekey(*s);
    EXPECT_EQ(s->controls.quitrequested, 0);
    EXPECT_FALSE(redrawn(*s));
    // Tells the platform that a cycle has ended without running one, which makes the scripted key
    // due; the same call that did nothing before now reads it.
    s.platform->cycledone(*s);
    handlekey(*s);
    EXPECT_EQ(s->controls.quitrequested, 1);
}

TEST(Keys, QuitKeysSeenFromOutside) {
    for (const char* key : {"q", "Q", "ESC"}) {
        ProgramRun r = runprogram(std::string("ENTER wait:3 ") + key + " wait:50");
        // The long wait after the key must not be run: the count stays at the three cycles before
        // it.
        EXPECT_EQ(r.world->sim.cyclesrun, 3u) << key;
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Keys, ResetPutsAllAntsAtTheStartPoint) {
    for (bool cga : {false, true}) {
        Started s = startworld();
        World& w = *s;
        if (cga) docommand(w, 'f');
        // Leaves the ant below, in colony 5, inactive; the reset has to reach it all the same.
        w.sim.params.colonycount = 2;
        Ant& a = *colony(w, 5).ants[6];
        a.energy = 900;
        a.direction = 3;
        a.state = 2;
        a.readcolor = 7;
        a.footprint = 4;
        a.writecode = 6;
        a.turn[1][2] = 9;
        mark(w);
        docommand(w, 'K');
        EXPECT_TRUE(redrawn(w));
        for (Colony* c : w.sim.colonies)
            for (Ant* b : c->ants) {
                EXPECT_EQ(b->x, 5);
                // Six rows below the last row of the score band, which is 12 in the 4-colour mode
                // and 30 otherwise.
                EXPECT_EQ(b->y, cga ? 18 : 36);
                EXPECT_EQ(b->energy, 0);
                EXPECT_EQ(b->direction, 0);
                EXPECT_EQ(b->state, 0);
                EXPECT_EQ(b->readcolor, 0);
                EXPECT_EQ(b->footprint, 0);
                // This field restarts at 1, not 0, so a reset that merely zeroed the fields would
                // fail here.
                EXPECT_EQ(b->writecode, 1);
            }
        EXPECT_EQ(a.turn[1][2], 9) << "the genome is kept";
    }
}

TEST(Keys, ModeSwitchRoundTripFoldsPositionsIntoThePlayfield) {
    Started s = startworld();
    World& w = *s;
    ASSERT_EQ(w.screen.graphdriver, VGA);
    // A place on the large screen and where the switch must put it. Columns fold as x % 319, rows
    // as 13 + y % 187, where 187 is 199 - 12. So 400, 479 goes to 400 - 319 = 81 and 13 + (479 -
    // 374) = 118. The fold is no scaling: distant ants can land close together.
    struct Pos {
        int16_t x, y, foldedx, foldedy;
    };
    // Rows are folded onto 13..199: the band rows 0..12 stay free of ants.
    const Pos pos[] = {{0, 31, 0, 44}, {319, 187, 0, 13}, {639, 374, 1, 13}, {400, 479, 81, 118}, {318, 186, 318, 199}};
    int n = 0;
    for (const Pos& p : pos) {
        // Fills the slots colony by colony; the loop after the switch must count in the same way
        // to find the same ants.
        Ant& a = *colony(w, n / MAXANTS).ants[n % MAXANTS];
        a.x = p.x;
        a.y = p.y;
        ++n;
    }
    docommand(w, 'f');
    EXPECT_EQ(w.screen.graphdriver, CGA);
    EXPECT_EQ(w.screen.graphmode, 0);
    EXPECT_EQ(w.screen.maxx, 319);
    EXPECT_EQ(w.screen.maxy, 199);
    n = 0;
    for (const Pos& p : pos) {
        Ant& a = *colony(w, n / MAXANTS).ants[n % MAXANTS];
        EXPECT_EQ(a.x, p.foldedx) << "from " << p.x;
        EXPECT_EQ(a.y, p.foldedy) << "from " << p.y;
        ++n;
    }
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) {
            EXPECT_GT(a->y, 12);
            EXPECT_LE(a->y, 199);
            EXPECT_GE(a->x, 0);
            // Tighter than the screen's edge at 319: a remainder of 319 is at most 318.
            EXPECT_LT(a->x, 319);
        }
    // This ant came from 319, 187 and now stands at 0, 13. Row 13 lies in the score band of the
    // large screen, rows 0 to 30, so the way back has to move it to 31 + 13 % 449 = 44 while its
    // column stays 0.
    Ant& first = *colony(w, 0).ants[1];
    const int16_t fx = first.x, fy = first.y;
    w.controls.paused = 1;
    docommand(w, 'f');
    EXPECT_EQ(w.screen.graphdriver, VGA);
    EXPECT_EQ(w.screen.graphmode, w.screen.detectedmode);
    EXPECT_EQ(w.screen.maxx, 639);
    EXPECT_EQ(w.screen.maxy, 479);
    EXPECT_EQ(w.controls.paused, 0) << "the way back resumes the graphics screen";
    EXPECT_EQ(first.x, fx) << "positions are not scaled back";
    // ...but an ant in what is now the score band is folded below it.
    EXPECT_EQ(first.y, fy <= 30 ? 31 + fy % (479 - 30) : fy);
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) EXPECT_GT(a->y, 30);
}

TEST(Keys, ModeSwitchOnA4ColourAdapterOnlyDrawsTheScoreLine) {
    HeadlessOptions o;
    o.driver = CGA;
    o.mode = 4;
    Started s = startworld("", o);
    World& w = *s;
    ASSERT_EQ(w.screen.graphdriver, CGA);
    // The mode 4 asked for in the options is not the mode the started world runs in; the test
    // needs the 320-column mode 0.
    ASSERT_EQ(w.screen.graphmode, 0);
    const int16_t x = colony(w, 0).ants[0]->x;
    docommand(w, 'f');
    EXPECT_EQ(w.screen.graphdriver, CGA);
    EXPECT_EQ(w.screen.maxx, 319);
    // With no change of mode there is nothing to fold, so the ant must not have moved.
    EXPECT_EQ(colony(w, 0).ants[0]->x, x);
    EXPECT_EQ(w.scoreline.shown, 1);
}

// Stepping the CGA modes changes the screen's width; an ant beyond the new
// edge is folded in instead of being left where it can never move again.
TEST(Keys, CgaModeStepsKeepAntsOnTheScreen) {
    HeadlessOptions o;
    o.driver = CGA;
    o.mode = 4;
    Started s = startworld("", o);
    World& w = *s;
    // On this adapter p steps the graphics mode instead of scrambling the palette: four presses
    // lead from 0 to 4, the 640-column mode, and a fifth returns to 0.
    for (int k = 0; k < 4; ++k) docommand(w, 'p');
    ASSERT_EQ(w.screen.graphmode, 4);
    ASSERT_EQ(w.screen.maxx, 639);
    Ant& a = *colony(w, 0).ants[0];
    a.x = 600;
    a.y = 150;
    docommand(w, 'p');
    ASSERT_EQ(w.screen.graphmode, 0);
    // 600 - 319 = 281. Only the column is out of range, so the row must stay as it is; the fold of
    // the f key would have turned 150 into 163.
    EXPECT_EQ(a.x, 600 % 319);
    EXPECT_EQ(a.y, 150);
    for (Colony* c : w.sim.colonies)
        for (Ant* t : c->ants) EXPECT_LE(t->x, w.screen.maxx);
}

TEST(Keys, TextScreensComeBackToACleanGraphicsScreen) {
    for (int key : {'h', 'H', 'r', 'w', 'R', 'W', 'y'}) {
        SCOPED_TRACE(static_cast<char>(key));
        Started s = startworld();
        World& w = *s;
        w.controls.paused = 1;
        mark(w);
        // The text screen is opened and left again within this one call, so the checks below see
        // the state after the return to graphics.
        docommand(w, key);
        EXPECT_EQ(w.screen.intextmode, 0);
        EXPECT_EQ(w.controls.paused, 0);
        EXPECT_EQ(w.controls.panelopen, 0);
        EXPECT_FALSE(s.platform->textmode());
        EXPECT_TRUE(redrawn(w));
    }
}

TEST(Keys, PaletteKeys) {
    Started s = startworld();
    World& w = *s;
    docommand(w, 'p');
    EXPECT_EQ(w.screen.scrambled, 1);
    uint8_t red = static_cast<uint8_t>(w.screen.scramblered[3]);
    docommand(w, 'h');
    // The colour number is first mapped through savedpalette to the register that holds it, so the
    // check reads what the display would show and not the program's own copy.
    EXPECT_EQ(w.platform.surface.registers[w.screen.savedpalette[3]].r, red)
        << "a scrambled palette survives text screens";
    w.controls.paused = 1;
    docommand(w, 'P');
    EXPECT_EQ(w.screen.scrambled, 0);
    EXPECT_EQ(w.controls.paused, 0);
    // Taken from the display after the palette was restored, so the test needs no colour value of
    // its own.
    Rgb shown = shownrgb(w.platform.surface, 3);
    docommand(w, 'h');
    EXPECT_EQ(shownrgb(w.platform.surface, 3).r, shown.r);
}

TEST(Keys, EnterAndSpaceSetPauseAndHideTheCursor) {
    Started s = startworld();
    World& w = *s;
    // The picture without the cursor. This relies on pixels being an array: sizeof of a pointer
    // would reduce the copy and the later comparison to a few bytes.
    std::vector<uint8_t> before(w.platform.surface.pixels,
                                w.platform.surface.pixels + sizeof w.platform.surface.pixels);
    docommand(w, ' ');
    EXPECT_EQ(w.controls.paused, 1);
    togglecursor(w);
    // A second space while paused: the key sets the pause and does not toggle it, but it still has
    // to take the cursor away.
    docommand(w, ' ');
    EXPECT_EQ(w.mouse.cursorshown, 0);
    togglecursor(w);
    w.controls.panelopen = 1;
    docommand(w, 13);
    EXPECT_EQ(w.controls.paused, 0);
    EXPECT_EQ(w.controls.panelopen, 0);
    EXPECT_EQ(w.mouse.cursorshown, 0);
    // Hiding the cursor must put back the pixels it covered, exactly, after both keys.
    EXPECT_EQ(std::memcmp(before.data(), w.platform.surface.pixels, before.size()), 0);
    // In text mode the cursor is not on the screen to be erased.
    togglecursor(w);
    entertextmode(w);
    docommand(w, 13);
    EXPECT_EQ(w.mouse.cursorshown, 1);
}

TEST(Keys, SceneryKeys) {
    Started s = startworld();
    World& w = *s;
    docommand(w, 'j');
    docommand(w, 'j');
    EXPECT_EQ(w.sim.foodon, 1);
    EXPECT_EQ(w.sim.foodcount, 2);
    mark(w);
    docommand(w, 'J');
    EXPECT_EQ(w.sim.foodon, 0);
    EXPECT_EQ(w.sim.foodcount, 0);
    EXPECT_TRUE(redrawn(w));
    // The redraw of J has removed the marks, so k needs new ones.
    mark(w);
    docommand(w, 'k');
    EXPECT_EQ(w.sim.mazeon, 1);
    EXPECT_TRUE(redrawn(w));
    const int16_t mx = w.sim.mazex;
    docommand(w, 'k');
    EXPECT_EQ(w.sim.mazeon, 0);
    docommand(w, 'z');
    EXPECT_EQ(w.sim.mazex, mx) << "the maze keeps its centre while off";
}

TEST(Keys, NewAntsKeyRestartsActiveColonies) {
    Started s = startworld();
    World& w = *s;
    w.sim.cyclecount = 1500;
    for (Colony* c : w.sim.colonies) c->score = 44;
    w.sim.params.colonycount = 3;
    mark(w);
    docommand(w, 'X');
    EXPECT_EQ(w.sim.cyclecount, 0);
    // Only the three active colonies start again; the others keep their score.
    for (int i = 0; i < MAXCOLONIES; ++i) EXPECT_EQ(colony(w, i).score, i < 3 ? 0 : 44) << i;
    // The mark sits on an ant of colony 5, so the trails are cleared even in colonies whose score
    // was kept.
    EXPECT_TRUE(redrawn(w));
}

TEST(Keys, MutateKeyLeavesInactiveAntsAlone) {
    Started s = startworld();
    World& w = *s;
    w.sim.params.colonycount = 2;
    // Set per colony while antspercolony keeps its start value of 5. Slots 3 and 4 are thus
    // inactive by the colony's own count only, and that is the count the key must follow.
    for (Colony* c : w.sim.colonies) c->antcount = 3;
    std::vector<uint8_t> before;
    // Gathers the turns and next states of the ants outside the active counts as one byte string.
    // Adding sizeof to a pointer to the first element reaches the end of the table only while the
    // elements are single bytes.
    auto inactive = [&] {
        std::vector<uint8_t> g;
        for (int i = 0; i < MAXCOLONIES; ++i)
            for (int j = 0; j < MAXANTS; ++j)
                if (i >= 2 || j >= 3) {
                    const Ant& a = *colony(w, i).ants[j];
                    g.insert(g.end(), &a.turn[0][0], &a.turn[0][0] + sizeof a.turn);
                    g.insert(g.end(), &a.newstate[0][0], &a.newstate[0][0] + sizeof a.newstate);
                }
        return g;
    };
    before = inactive();
    // A press need not change every ant it may touch, so the key is repeated to make a stray
    // change likely to show.
    for (int k = 0; k < 20; ++k) docommand(w, 'x');
    EXPECT_TRUE(inactive() == before);
}

TEST(Keys, StateCountKeysReachAllAnts) {
    struct Case {
        int key;
        void (*op)(Simulation&, Ant&);
        int16_t from, to;
    };
    const Case cases[] = {{'V', doublestates, 8, 16}, {'v', halvestates, 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        Started s = startworld();
        World& w = *s;
        // One colony of two ants is active, yet the key must convert the rest as well, or they
        // would be woken later with a genome made for another state count.
        w.sim.params.colonycount = 1;
        for (Colony* col : w.sim.colonies) col->antcount = 2;
        for (int i = 0; i < MAXCOLONIES; ++i)
            for (int j = 0; j < MAXANTS; ++j)
                for (int st = 0; st < 8; ++st)
                    for (int f = 0; f < FOOTPRINTS; ++f)
                        colony(w, i).ants[j]->newstate[st][f] = static_cast<uint8_t>((st * 3 + f + i + j) % 8);
        // What the operation makes of each ant once the count has changed.
        std::vector<Ant> expected;
        // The operations are run with the new count already in force, on copies, so the world's
        // own ants still hold the old genomes when the key is pressed.
        w.sim.params.statesperant = c.to;
        for (Colony* col : w.sim.colonies)
            for (Ant* a : col->ants) {
                expected.push_back(*a);
                c.op(w.sim, expected.back());
            }
        // Put back, because the key does its own step: left at 16, V would go on to 32.
        w.sim.params.statesperant = c.from;
        docommand(w, c.key);
        EXPECT_EQ(w.sim.params.statesperant, c.to);
        size_t n = 0;
        for (Colony* col : w.sim.colonies)
            for (Ant* a : col->ants) {
                // Compares the whole tables, including the rows beyond the state count, in the
                // order in which the copies were made.
                EXPECT_EQ(std::memcmp(a->newstate, expected[n].newstate, sizeof a->newstate), 0) << "ant " << n;
                EXPECT_EQ(std::memcmp(a->turn, expected[n].turn, sizeof a->turn), 0) << "ant " << n;
                ++n;
            }
    }
}

}  // namespace
}  // namespace quorl::test
