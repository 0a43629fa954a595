// The parameter panel as the user reads it.
#include "ui/panel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "filetest.h"
#include "harness.h"
#include "sim_fixture.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

// Opens the panel on a world in text mode; the keys close it.
Recorded panelworld(const std::string& keys) {
    Recorded w = startrecorded(keys);
    for (Colony* c : w->sim.colonies) c->directions = 12;  // the default set
    w->controls.panelopen = 1;
    return w;
}

// The pieces of text that each end with end; what follows the last is left out.
std::vector<std::string> pieces(const std::string& text, const std::string& end) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        out.push_back(text.substr(start, at - start));
    return out;
}

std::vector<std::string> rows(const std::string& screen) { return pieces(screen, "\n"); }

TEST(Panel, DefaultsReadAsTheSample) {
    Recorded w = panelworld("q");
    showpanel(*w);
    EXPECT_EQ(w->controls.panelopen, 0);
    ASSERT_EQ(w.screens().size(), 1u);
    EXPECT_EQ(w.screens()[0],
              "You can use the suggested keys to change parameter values.\n"
              "A,Shift+A.  Preyvalue is 2.     |   B,Shift+B.  Predatorvalue is -1.\n"
              "C,Shift+C.  Foodvalue is 3.     |   D,Shift+D.  Crapvalue is -5.\n"
              "E,Shift+E.  Wallvalue is 0.     |   G.    Gametype is EAT CYCLE.\n"
              "L,Shift+L.  Trail length is 300.|   M,Shift+M.  Ants per colony is 5.\n"
              "N,Shift+N.  Colony count is 4.  |   S.  Screenwrap is OFF.\n"
              "T.  Ant bodies are POINTS.      |   Shift+T.    Trails are ERASED.\n"
              "U,Shift+U   Cycles between breeding is 2047.\n"
              "V,Shift+V   States per ant is 8.\n"
              "Press a number 0 through 9 to change all directions:\n"
              "Colony number 1 ants move in 12 directions.\n"
              "Colony number 2 ants move in 12 directions.\n"
              "Colony number 3 ants move in 12 directions.\n"
              "Colony number 4 ants move in 12 directions.\n"
              "Use Shift + 1,2,3,4,5, or 6 to cycle each colony's breeding method.\n"
              "Colony number 1 ants evolve using CLONING ZAPPING SEX.\n"
              "Colony number 2 ants evolve using CLONING ZAPPING SEX.\n"
              "Colony number 3 ants evolve using CLONING ZAPPING SEX.\n"
              "Colony number 4 ants evolve using CLONING ZAPPING SEX.\n"
              "Press ENTER to get back to the QUORL!\n"
              "\n\n\n\n\n");
    // The colony lines in their colonies' colours, the rest in the ordinary one.
    const Console& con = w.platform->console;
    for (int r = 0; r < 20; ++r) {
        int expected = Console::NORMAL;
        if (r >= 10 && r <= 13) expected = w->sim.colonies[r - 10]->color;
        if (r >= 15 && r <= 18) expected = w->sim.colonies[r - 15]->color;
        EXPECT_EQ(con.cells[r][0].color, expected) << "row " << r;
        EXPECT_EQ(con.cells[r][30].color, expected) << "row " << r;
    }
}

TEST(Panel, LinesFollowTheValues) {
    Recorded w = panelworld("q");
    World& ww = *w;
    ww.sim.params.colonycount = 3;
    ww.sim.params.breedcycles = static_cast<int16_t>(65535);
    ww.sim.params.gametype = 0;
    ww.sim.params.screenwrap = 1;
    ww.sim.params.bodylines = 1;
    ww.sim.params.trailserased = 0;
    ww.sim.params.preyvalue = -32768;
    ww.sim.colonies[0]->breedmethods = 0;
    ww.sim.colonies[1]->breedmethods = 5;
    ww.sim.colonies[2]->breedmethods = ZAPPING;
    ww.sim.colonies[2]->directions = 128;
    for (Colony* c : ww.sim.colonies) c->antcount = 7;
    showpanel(ww);
    ASSERT_EQ(w.screens().size(), 1u);
    std::vector<std::string> r = rows(w.screens()[0]);
    EXPECT_EQ(r[1], "A,Shift+A.  Preyvalue is -32768.     |   B,Shift+B.  Predatorvalue is -1.");
    EXPECT_EQ(r[3], "E,Shift+E.  Wallvalue is 0.     |   G.    Gametype is FREE FOR ALL.");
    EXPECT_EQ(r[4], "L,Shift+L.  Trail length is 300.|   M,Shift+M.  Ants per colony is 7.");
    EXPECT_EQ(r[5], "N,Shift+N.  Colony count is 3.  |   S.  Screenwrap is ON.");
    EXPECT_EQ(r[6], "T.  Ant bodies are  LINES.      |   Shift+T.    Trails are PERMANENT.");
    EXPECT_EQ(r[7], "U,Shift+U   Cycles between breeding is -1.");
    EXPECT_EQ(r[12], "Colony number 3 ants move in 128 directions.");
    EXPECT_EQ(r[13], "Use Shift + 1,2,3,4,5, or 6 to cycle each colony's breeding method.");
    EXPECT_EQ(r[14], "Colony number 1 ants evolve using NO CHANGES.");
    EXPECT_EQ(r[15], "Colony number 2 ants evolve using CLONING SEX.");
    EXPECT_EQ(r[16], "Colony number 3 ants evolve using ZAPPING.");
    EXPECT_EQ(r[17], "Press ENTER to get back to the QUORL!");
}

TEST(Panel, OneColonyAndSixColonies) {
    for (int count : {1, 6}) {
        Recorded w = panelworld("q");
        w->sim.params.colonycount = static_cast<int16_t>(count);
        showpanel(*w);
        std::vector<std::string> r = rows(w.screens()[0]);
        int last = 10 + count - 1;
        EXPECT_EQ(r[last], "Colony number " + std::to_string(count) + " ants move in 12 directions.");
        EXPECT_EQ(r[last + 1], "Use Shift + 1,2,3,4,5, or 6 to cycle each colony's breeding method.");
        EXPECT_EQ(r[last + 1 + count],
                  "Colony number " + std::to_string(count) + " ants evolve using CLONING ZAPPING SEX.");
        EXPECT_EQ(r[last + 2 + count], "Press ENTER to get back to the QUORL!");
    }
}

TEST(Panel, EveryKeyRedrawsUntilThePanelIsClosed) {
    // A key without a command draws the same panel again.
    Recorded w = panelworld("F1 ESC");
    showpanel(*w);
    ASSERT_EQ(w.screens().size(), 2u);
    EXPECT_EQ(w.screens()[0], w.screens()[1]);
    EXPECT_EQ(w->controls.quitrequested, 1);
    // Closed before it starts: nothing is shown.
    Recorded v = panelworld("");
    v->controls.panelopen = 0;
    showpanel(*v);
    EXPECT_TRUE(v.screens().empty());
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// The text screens of a whole run, one for every wait in text mode.
std::vector<std::string> runscreens(const std::string& keys) {
    ScratchDir dir;
    HeadlessOptions o;
    o.textfile = dir.path() + "/screens.txt";
    ProgramRun r = runprogram(keys, o);
    EXPECT_EQ(r.status, 0);
    r.world.reset();
    r.platform.reset();  // closes the screens file
    return pieces(readtext(o.textfile), "\f\n");
}

TEST(Panel, KeysTypedInThePanelShowAtOnce) {
    std::vector<std::string> s = runscreens("ENTER y A A A ENTER");
    ASSERT_GE(s.size(), 4u);  // the panel before each of the four keys
    size_t first = s.size() - 4;
    EXPECT_NE(s[first].find("Preyvalue is 2."), std::string::npos);
    EXPECT_NE(s[first + 3].find("Preyvalue is 5."), std::string::npos);
}

TEST(Panel, YInThePanelNestsAndEnterLeavesBoth) {
    // After ENTER in the inner panel the outer one ends too: the q that
    // follows is taken in graphics, so no panel is drawn for it.
    std::vector<std::string> s = runscreens("ENTER y y ENTER wait:3 q");
    ASSERT_GE(s.size(), 3u);
    EXPECT_NE(s.back().find("Press ENTER to get back to the QUORL!"), std::string::npos);
    size_t panels = 0;
    for (const std::string& t : s)
        if (t.find("Press ENTER to get back to the QUORL!") != std::string::npos) ++panels;
    EXPECT_EQ(panels, 2u);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// A run of the whole program that opens the panel and types "y" in it
// presses - 1 times, each opening a panel inside the last, then closes them
// all with ENTER and runs on for a few cycles.
ProgramRun nestedpanels(int presses) {
    std::string keys = "ENTER";
    for (int i = 0; i < presses; ++i) keys += " y";
    keys += " ENTER wait:3 q";
    return runprogram(keys);
}

TEST(Panel, HeldDownYEndsAsTwoPressesDo) {
    // Key repeat gives thousands of presses; none of them may cost stack.
    ProgramRun many = nestedpanels(60000), two = nestedpanels(2);
    ASSERT_EQ(many.status, 0);
    ASSERT_EQ(two.status, 0);
    const World &a = *many.world, &b = *two.world;
    EXPECT_EQ(a.sim.cyclesrun, b.sim.cyclesrun);
    EXPECT_EQ(a.sim.randstate, b.sim.randstate);
    EXPECT_EQ(
        std::memcmp(many.platform->surface.pixels, two.platform->surface.pixels, sizeof many.platform->surface.pixels),
        0)
        << "the screens differ";
    EXPECT_EQ(many.platform->console.text(), two.platform->console.text());
    EXPECT_EQ(many.out, two.out);
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant &x = *a.sim.colonies[i]->ants[j], &y = *b.sim.colonies[i]->ants[j];
            EXPECT_EQ(antdifference(x, y), "") << "colony " << i << " ant " << j;
        }
}

TEST(Panel, EveryPanelClosedReturnsToGraphicsOnce) {
    // With a scrambled palette on the 4-colour screen each return to
    // graphics steps the mode, so it counts the panels that ended (and the
    // help screen, which ends them all).
    const struct {
        const char* keys;
        int panels;
    } cases[] = {{"ENTER", 1}, {"y ENTER", 2}, {"y y y ENTER", 4}, {"y A y h", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Started s = startworld(c.keys);
        World& w = *s;
        docommand(w, 'p');
        docommand(w, 'f');
        ASSERT_EQ(w.screen.graphdriver, CGA);
        ASSERT_EQ(w.screen.scrambled, 1);
        const int before = w.screen.graphmode;
        docommand(w, 'y');
        EXPECT_EQ(w.screen.graphmode, (before + c.panels) % 5);
        EXPECT_EQ(w.controls.panelopen, 0);
        EXPECT_EQ(w.screen.intextmode, 0);
        EXPECT_FALSE(s.platform->textmode());
    }
}

}  // namespace
}  // namespace quorl::test
