// Start-up, the cycle loop and the exit, seen from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/alloc.h"
#include "harness.h"

namespace quorl::test {
namespace {

TEST(Program, QuitAtTitleRunsNoCycleAndPrintsExitScreen) {
    for (const char* key : {"q", "Q", "ESC"}) {
        ProgramRun r = runprogram(key);
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_EQ(r.world->sim.cyclesrun, 0u) << key;
        EXPECT_NE(r.out.find("--------------------\n"), std::string::npos) << key;
        // Records exist even though no cycle ran.
        EXPECT_NE(r.world->sim.colonies[5], nullptr);
        EXPECT_EQ(r.platform->textmode(), true);
    }
}

TEST(Program, CyclesRunUntilTheLimitOrTheScriptEnds) {
    HeadlessOptions o;
    o.cycles = 50;
    ProgramRun limited = runprogram("ENTER wait:1000", o);
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(limited.world->sim.cyclesrun, 50u);
    // The ESC that ends a used-up script comes after its last wait.
    EXPECT_EQ(runprogram("ENTER wait:30").world->sim.cyclesrun, 30u);
    EXPECT_EQ(runprogram("ENTER").world->sim.cyclesrun, 1u);
}

TEST(Program, NoGraphicsHardware) {
    HeadlessOptions o;
    o.driver = -2;
    ProgramRun r = runprogram("ENTER", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "No graphics hardware detected.\n");
}

TEST(Program, AllocationFailures) {
    ProgramRun r;
    {
        ScopedAllocFault fault([](AllocKind kind, int number) { return kind == AllocKind::Ant && number == 9; });
        r = runprogram("ENTER");
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Out of memory in allocating space for ant #9.\n"
                         "Program needs memory space for 42 ants to run.\n\n"),
              std::string::npos);
    ScopedAllocFault fault([](AllocKind kind, int number) { return kind == AllocKind::Colony && number == 2; });
    ProgramRun c = runprogram("ENTER");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("Out of memory in ant colony allocation.\n\n"), std::string::npos);
}

TEST(Program, StartupStateAfterTitle) {
    HeadlessOptions o;
    o.cycles = 1;
    ProgramRun r = runprogram("ENTER", o);
    World& w = *r.world;
    EXPECT_EQ(w.screen.maxx, 639);
    EXPECT_EQ(w.screen.maxy, 479);
    EXPECT_EQ(w.screen.maxcolor, 15);
    EXPECT_EQ(w.sim.antsallocated, 42);
    for (int i = 0; i < MAXCOLONIES; ++i) {
        EXPECT_EQ(w.sim.colonyrank[i], i);
        EXPECT_EQ(w.sim.colonies[i]->color, w.sim.params.colonycolor[i]);
        EXPECT_EQ(w.sim.colonies[i]->antcount, 5);
        EXPECT_EQ(w.sim.colonies[i]->zaprate, 10);
        EXPECT_EQ(w.sim.colonies[i]->breedmethods, 7);
    }
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

std::string readall(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string s;
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

TEST(Program, TitlePageSnapshot) {
    std::string path = ::testing::TempDir() + "title.txt";
    HeadlessOptions o;
    o.textfile = path;
    {
        ProgramRun r = runprogram("q", o);
        EXPECT_EQ(r.status, 0);
    }
    std::string snap = readall(path);
    size_t ff = snap.find("\f\n");
    ASSERT_NE(ff, std::string::npos);
    std::string first = snap.substr(0, ff);
    const char* expected =
        "Press ENTER to begin the QUORL program!\n"
        "--------------------\n"
        "Or press H for a summary of available keyboard controls,\n"
        "Shift+H for an extended explanation of the program,\n"
        "Y for a parameter control panel, or\n"
        "Q or ESC to quit.\n"
        "--------------------\n";
    EXPECT_NE(first.find(expected), std::string::npos) << first;
    // 25 rows, then the form feed line.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 25);
    // Banner lines after the menu are separated by rules of 21 hyphens.
    EXPECT_NE(first.find("\n---------------------\n"), std::string::npos);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// Without a mouse driver the mouse items of a script are passed over where a
// driver would have read them, so the keys after them still come.
TEST(Program, MouseItemsPassWithoutAMouse) {
    HeadlessOptions o;
    o.mouse = false;
    o.cycles = 1000;
    ProgramRun r = runprogram("ENTER move:200,0 SPACE sleep:400 click:left ENTER q", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.world->controls.paused, 0);
    EXPECT_LT(r.world->sim.cyclesrun, 10u);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// "p" in the panel on the 4-colour screen steps the mode, which enters
// graphics mode while the panel still waits: its key must still come.
TEST(Program, PanelOverAGraphicsScreenStillTakesItsKey) {
    HeadlessOptions o;
    o.cycles = 1000;
    ProgramRun r = runprogram("ENTER f y p ENTER", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.world->sim.cyclesrun, 10u);
}

}  // namespace
}  // namespace quorl::test
