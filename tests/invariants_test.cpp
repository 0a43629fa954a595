// The invariant checker must notice each kind of damage on its own.
#include "tests/invariants.h"

#include <gtest/gtest.h>

#include <functional>

#include "behaviour/step.h"
#include "display/trails.h"
#include "filetest.h"
#include "harness.h"
#include "persist/worldfile.h"
#include "program/program.h"
#include "ui/filedialogs.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

// A started world whose ants are put in plain, valid places, so that each
// case below breaks exactly one rule.
Started soundworld() {
    Started s = startworld();
    World& w = *s;
    for (Colony* c : w.sim.colonies) {
        c->directions = 8;
        for (Ant* a : c->ants) {
            a->directions = 8;
            a->direction = 7;
            a->x = w.screen.maxx;
            a->y = static_cast<int16_t>(toplimit(w) + 1);
            a->state = static_cast<uint8_t>(w.sim.params.statesperant - 1);
            a->trailpos = static_cast<int16_t>(w.sim.params.traillength - 1);
            for (int st = 0; st < MAXSTATES; ++st) {
                for (int f = 0; f < FOOTPRINTS; ++f)
                    a->newstate[st][f] = static_cast<uint8_t>(st % w.sim.params.statesperant);
                a->ownwrite[st] = static_cast<uint8_t>(st & 1);
            }
        }
    }
    rebuildhot(w);  // as the program's own changes do
    return s;
}

TEST(Invariants, SoundWorldPasses) {
    Started s = soundworld();
    EXPECT_EQ(checkinvariants(*s), "");
    // Inactive ants and colonies may hold anything.
    s->sim.colonies[5]->ants[6]->x = -100;
    s->sim.colonies[0]->ants[6]->direction = 200;
    EXPECT_EQ(checkinvariants(*s), "");
}

TEST(Invariants, EachKindOfDamageIsReported) {
    struct Case {
        const char* expected;  // part of the message
        std::function<void(World&)> damage;
    };
    const Case cases[] = {
        {"direction 8 of 8", [](World& w) { w.sim.colonies[1]->ants[2]->direction = 8; }},
        // A genome changed without its packed form: the step would follow
        // the old one.
        {"packed genome row 3", [](World& w) { w.sim.colonies[1]->ants[2]->turn[3][2] ^= 1; }},
        // An ant put, or a trail point changed, without its offset: the
        // step would paint and sense elsewhere.
        {"colony 2 ant 1: place differs", [](World& w) { w.sim.colonies[2]->ants[1]->x -= 1; }},
        {"trail ring slot 4 differs", [](World& w) { w.sim.colonies[2]->ants[1]->traily[4] -= 1; }},
        {"guard byte", [](World& w) { w.platform.surface.pixels[Surface::GUARD] = COLORWALL; }},
        // Colours changed without the ant's sense table: sensing would read
        // the old prey as prey.
        {"active ant 7: sense table differs", [](World& w) { w.sim.colonies[1]->ants[2]->prey = 3; }},
        {"state 8 with statesperant 8", [](World& w) { w.sim.colonies[0]->ants[0]->state = 8; }},
        {"energy 16001", [](World& w) { w.sim.colonies[3]->ants[4]->energy = 16001; }},
        {"energy -16001", [](World& w) { w.sim.colonies[3]->ants[4]->energy = -16001; }},
        {"trailpos 300", [](World& w) { w.sim.colonies[2]->ants[1]->trailpos = 300; }},
        {"trailpos -1", [](World& w) { w.sim.colonies[2]->ants[1]->trailpos = -1; }},
        {"outside the playfield",
         [](World& w) { w.sim.colonies[0]->ants[3]->x = static_cast<int16_t>(w.screen.maxx + 1); }},
        {"outside the playfield", [](World& w) { w.sim.colonies[0]->ants[3]->x = -1; }},
        {"outside the playfield", [](World& w) { w.sim.colonies[0]->ants[3]->y = toplimit(w); }},
        {"outside the playfield",
         [](World& w) { w.sim.colonies[0]->ants[3]->y = static_cast<int16_t>(w.screen.maxy + 1); }},
        {"newstate[7][6] is 8", [](World& w) { w.sim.colonies[1]->ants[0]->newstate[7][6] = 8; }},
        {"ownwrite[3] is 2", [](World& w) { w.sim.colonies[1]->ants[0]->ownwrite[3] = 2; }},
        {"rank: entry 1 is 0", [](World& w) { w.sim.colonies[2]->rank[1] = 0; }},
        {"rank: entry 0 is 5 among", [](World& w) { w.sim.colonies[2]->rank[0] = 5; }},
        {"rank: entry 5 beyond", [](World& w) { std::swap(w.sim.colonies[2]->rank[5], w.sim.colonies[2]->rank[6]); }},
        {"colonyrank: entry 3 is 4", [](World& w) { std::swap(w.sim.colonyrank[3], w.sim.colonyrank[4]); }},
        {"colonyrank: entry 4 beyond", [](World& w) { std::swap(w.sim.colonyrank[4], w.sim.colonyrank[5]); }},
        {"antcount 4 but antspercolony 5", [](World& w) { w.sim.colonies[0]->antcount = 4; }},
        {"directions 5", [](World& w) { w.sim.colonies[0]->ants[0]->directions = 5; }},
        {"zaprate 21", [](World& w) { w.sim.colonies[0]->zaprate = 21; }},
        {"statesperant 6", [](World& w) { w.sim.params.statesperant = 6; }},
        {"traillength 801", [](World& w) { w.sim.params.traillength = 801; }},
        // The screen or the parameters changed without the kept frame: the
        // pass would keep to the old ring length, playfield, heads or mode.
        {"point frame differs", [](World& w) { w.sim.params.traillength = 400; }},
        {"point frame differs", [](World& w) { w.screen.maxy = 300; }},
        {"point frame differs", [](World& w) { w.screen.maxcolor = 1; }},
        {"point frame differs", [](World& w) { w.sim.params.trailserased = 0; }},
        {"point frame differs", [](World& w) { w.sim.params.linetrails = 1; }},
    };
    for (const Case& c : cases) {
        Started s = soundworld();
        c.damage(*s);
        std::string got = checkinvariants(*s);
        EXPECT_NE(got.find(c.expected), std::string::npos)
            << "expected \"" << c.expected << "\", got \"" << got << "\"";
    }
}

TEST(Invariants, AnAntLeftInADroppedRowAfterHalvingIsAllowed) {
    Started s = soundworld();
    World& w = *s;
    Ant& a = *w.sim.colonies[0]->ants[0];
    a.state = 7;
    Allowance allowance;
    allowance.update(w);
    // Halving to 4: the ant keeps using row 7 until its genome leads it back.
    w.sim.params.statesperant = 4;
    for (Colony* c : w.sim.colonies)
        for (Ant* b : c->ants)
            for (int st = 0; st < MAXSTATES; ++st)
                for (int f = 0; f < FOOTPRINTS; ++f) b->newstate[st][f] = static_cast<uint8_t>(st % 4);
    packgenomes(w.sim);
    for (Colony* c : w.sim.colonies)
        for (Ant* b : c->ants) b->state = 0;
    a.state = 7;
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    EXPECT_NE(checkinvariants(w), "");
    // Once back below the new count it may not climb out again.
    a.state = 2;
    allowance.update(w);
    a.state = 5;
    EXPECT_NE(checkinvariants(w, allowance.limits()).find("state 5"), std::string::npos);
}

TEST(Invariants, AnAntLeftOutsideByAModeChangeMayStandThereButNotStepThere) {
    Started s = soundworld();
    World& w = *s;
    Ant& a = *w.sim.colonies[1]->ants[1];
    Allowance allowance;
    // Put as the program puts an ant: its place as an offset goes with it.
    const auto put = [&](int16_t x, int16_t y) {
        a.x = x;
        a.y = y;
        placehot(w, a);
    };
    // A mode change sets the screen's size and rebuilds the tables that
    // depend on the playfield.
    const auto narrow = [&](int16_t maxx) {
        w.screen.maxx = maxx;
        rebuildhot(w);
    };
    put(500, 20);  // a playfield row of the 4-colour mode
    allowance.update(w);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    EXPECT_NE(checkinvariants(w).find("outside the playfield"), std::string::npos);
    // The screen narrows under the ant: it stays where it stood.
    narrow(319);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    allowance.update(w);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    put(501, a.y);
    EXPECT_NE(checkinvariants(w, allowance.limits()).find("outside the playfield"), std::string::npos);
    // Placed afresh for a wider screen that then narrows before the check.
    put(501, a.y);
    allowance.update(w);
    narrow(639);
    put(600, a.y);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    narrow(319);
    allowance.update(w);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    put(601, a.y);
    EXPECT_NE(checkinvariants(w, allowance.limits()).find("outside the playfield"), std::string::npos);
    // Stepping into the band from the playfield is a fault.
    put(100, 31);
    allowance.update(w);
    put(a.x, 29);
    EXPECT_NE(checkinvariants(w, allowance.limits()).find("outside the playfield"), std::string::npos);
}

// A world load keeps every ant's state and the rows above the file's count.
// Here the count is raised and an ant's row changed (as "x" may) between two
// checks, as keys typed in the panel do, and then a file with the first
// count is read: the ant's next step follows its old row.
TEST(Invariants, AStateCountSetBetweenChecksCounts) {
    ScratchDir dir;
    Started s = startworld();
    World& w = *s;
    ASSERT_EQ(w.sim.params.statesperant, 8);
    saveworld(w, "eight.wld");
    Allowance checked;
    checked.update(w);
    docommand(w, 'V');
    docommand(w, 'V');
    ASSERT_EQ(w.sim.params.statesperant, 32);
    Allowance watched = checked;
    watched.watch(w);  // at the next key read
    Ant& a = *w.sim.colonies[0]->ants[0];
    a.state = 8;
    for (uint8_t& next : a.newstate[8]) next = 20;
    packgenome(a);  // as the key's own change would
    loadworld(w, "eight.wld");
    ASSERT_EQ(w.sim.params.statesperant, 8);
    EXPECT_EQ(a.state, 8) << "a load keeps the state";
    resumegraphics(w);
    runcycle(w);
    watched.moved(w);
    ASSERT_EQ(a.state, 20);
    EXPECT_EQ(checkinvariants(w, watched.limits()), "");
    checked.moved(w);
    EXPECT_NE(checkinvariants(w, checked.limits()).find("state 20 with statesperant 8"), std::string::npos);
}

// The game may be set straight in the parameters, as a test or a caller of
// the simulation does: the kept pass follows it with the sense tables at the
// next cycle, and the checker allows the one before until then.
TEST(Invariants, AGameSetBetweenCyclesIsFollowedByTheNextPass) {
    Started s = startworld();
    World& w = *s;
    runcycle(w);
    ASSERT_EQ(w.sim.pointframe.pass, CyclePass::ErasedScored);
    w.sim.params.gametype = 2;  // a game that scores nothing
    EXPECT_EQ(checkinvariants(w), "");
    int16_t energies[ANTRECORDS];
    for (int i = 0; i < w.sim.activecount; ++i) energies[i] = w.sim.active[i].ant->energy;
    runcycle(w);
    EXPECT_EQ(w.sim.pointframe.pass, CyclePass::ErasedUnscored);
    EXPECT_EQ(checkinvariants(w), "");
    for (int i = 0; i < w.sim.activecount; ++i) EXPECT_EQ(w.sim.active[i].ant->energy, energies[i]) << "ant " << i;
    w.sim.params.gametype = FREEFORALL;
    runcycle(w);
    EXPECT_EQ(w.sim.pointframe.pass, CyclePass::ErasedScored);
    EXPECT_EQ(checkinvariants(w), "");
}

// A world load installs the file's direction set and rescales no heading,
// also of the ants it leaves inactive; each is reduced at its ant's next
// move, and only a move may not leave one beyond the count.
TEST(Invariants, AHeadingALoadLeftStandsUntilItsAntMoves) {
    ScratchDir dir;
    Started s = startworld();
    World& w = *s;
    docommand(w, '2');
    const int16_t fewer = w.sim.colonies[0]->directions;
    saveworld(w, "fewer.wld");
    docommand(w, '9');
    ASSERT_GT(w.sim.colonies[0]->directions, 100);
    ASSERT_EQ(w.sim.params.antspercolony, 5);
    Ant& sleeper = *w.sim.colonies[0]->ants[6];
    sleeper.direction = 100;
    Allowance allowance;
    allowance.update(w);
    loadworld(w, "fewer.wld");
    allowance.loaded();
    ASSERT_EQ(w.sim.colonies[0]->directions, fewer);
    docommand(w, 'M');
    docommand(w, 'M');
    ASSERT_EQ(sleeper.direction, 100);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "") << "woken before it moved";
    Allowance unaware;
    unaware.update(w);
    EXPECT_NE(checkinvariants(w, unaware.limits()).find("ant 6: direction 100 of " + std::to_string(fewer)),
              std::string::npos);
    resumegraphics(w);
    runcycle(w);
    allowance.moved(w);
    EXPECT_LT(sleeper.direction, fewer);
    EXPECT_EQ(checkinvariants(w, allowance.limits()), "");
    allowance.update(w);
    sleeper.direction = 100;
    EXPECT_NE(checkinvariants(w, allowance.limits()).find("direction 100"), std::string::npos) << "after a move";
}

TEST(Invariants, StartedWorldIsSoundOnEveryAdapter) {
    for (int16_t driver : {int16_t(VGA), int16_t(EGA), int16_t(CGA)}) {
        HeadlessOptions o;
        o.driver = driver;
        o.mode = driver == VGA ? 2 : driver == EGA ? 1 : 4;
        Started s = startworld("", o);
        EXPECT_EQ(checkinvariants(*s), "") << "adapter " << driver;
    }
}

}  // namespace
}  // namespace quorl::test
