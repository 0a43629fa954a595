// The bare reference loop the cycle is timed against does the same work: the
// same world and screen as the program's own cycles, in every configuration
// the speed is measured in.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/step.h"
#include "bench/reference/referenceloop.h"
#include "sim_fixture.h"
#include "ui/keys.h"
#include "ui/restart.h"

namespace quorl::test {
namespace {

struct Configuration {
    const char* name;
    void (*apply)(World&);
    int16_t driver = VGA, mode = 2;
};

void many(World& w) {
    w.sim.params.colonycount = 6;
    w.sim.params.antspercolony = 7;
    for (Colony* c : w.sim.colonies) c->antcount = 7;
    w.sim.params.statesperant = 128;
    w.sim.params.traillength = 800;
    w.sim.params.dirset = 0;
    newants(w);
}

// Steps up to 16 pixels, so segments of every length are drawn.
void longsteps(World& w) {
    w.sim.params.dirset = 9;
    newants(w);
}

void thick(World& w) {
    w.sim.params.linetrails = 1;
    w.sim.params.thicklines = 1;
    setlinestyle(w.platform.surface, 3);
    longsteps(w);
}

// Full rings from the 2-colour screen, 640 wide, then key p steps to the
// 4-colour one, 320 wide: erasing those points reaches off the screen.
template <bool Lines>
void narrower(World& w) {
    w.sim.params.linetrails = Lines ? 1 : 0;
    w.sim.params.traillength = 50;
    w.screen.graphmode = 4;
    setupgraphics(w);
    // Into the right half, which the narrower screen does not have.
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) a->x = static_cast<int16_t>(330 + a->x % 300);
    rebuildhot(w);  // as the program does wherever it puts ants
    for (int i = 0; i < 300; ++i) runcycle(w);
    docommand(w, 'p');
}

const Configuration configurations[] = {
    {"defaults", [](World&) {}},
    {"6x7 ants, 128 states, trail 800", many},
    {"screenwrap", [](World& w) { w.sim.params.screenwrap = 1; }},
    {"permanent trails", [](World& w) { w.sim.params.trailserased = 0; }},
    {"free for all", [](World& w) { w.sim.params.gametype = 0; }},
    {"bodies as lines", [](World& w) { w.sim.params.bodylines = 1; }},
    {"bodies as lines, slowdown 1",
     [](World& w) {
         w.sim.params.bodylines = 1;
         w.controls.slowdown = 1;
     }},
    {"line trails",
     [](World& w) {
         w.sim.params.linetrails = 1;
         longsteps(w);
     }},
    {
        "permanent line trails, wrap",
        [](World& w) {
            w.sim.params.linetrails = 1;
            w.sim.params.trailserased = 0;
            w.sim.params.screenwrap = 1;
        },
    },
    {"thick lines", thick},
    {"thick lines, short steps, trail 3",
     [](World& w) {
         w.sim.params.linetrails = 1;
         w.sim.params.thicklines = 1;
         w.sim.params.traillength = 3;
         setlinestyle(w.platform.surface, 3);
         rebuildhot(w);  // as the keys do
     }},
    {"line trails, trail 1, wrap",
     [](World& w) {
         w.sim.params.linetrails = 1;
         w.sim.params.traillength = 1;
         w.sim.params.screenwrap = 1;
     }},
    {"thick lines, trail 1",
     [](World& w) {
         thick(w);
         w.sim.params.traillength = 1;
     }},
    {
        "thick lines, bodies as lines, wrap",
        [](World& w) {
            thick(w);
            w.sim.params.bodylines = 1;
            w.sim.params.screenwrap = 1;
            w.sim.params.traillength = 2;
        },
    },
    {"4-colour screen, bodies as lines, slowdown 2",
     [](World& w) {
         w.sim.params.bodylines = 1;
         w.controls.slowdown = 2;
     },
     CGA, 0},
    {"point trails from a wider screen", narrower<false>, CGA, 0},
    {"line trails from a wider screen", narrower<true>, CGA, 0},
};

TEST(ReferenceLoop, SameWorldAndScreenAsTheProgram) {
    constexpr int cycles = 4500;  // two breedings
    for (const Configuration& c : configurations) {
        SCOPED_TRACE(c.name);
        HeadlessOptions o;
        o.driver = c.driver;
        o.mode = c.mode;
        Started program = startworld(quietkeys, o, 777);
        Started reference = startworld(quietkeys, o, 777);
        c.apply(*program);
        c.apply(*reference);
        // The settings above are set straight; the program's own changes
        // end in rebuildhot.
        rebuildhot(*program);
        rebuildhot(*reference);
        for (int i = 0; i < cycles; ++i) runcycle(*program);
        reference::runcycles(*reference, cycles);
        World &a = *program, &b = *reference;
        ASSERT_GE(a.sim.breedingsrun, 2u);
        EXPECT_EQ(b.sim.breedingsrun, a.sim.breedingsrun);
        EXPECT_EQ(b.sim.cyclesrun, a.sim.cyclesrun);
        EXPECT_EQ(b.sim.cyclecount, a.sim.cyclecount);
        EXPECT_EQ(b.sim.randstate, a.sim.randstate);
        for (int i = 0; i < MAXCOLONIES; ++i) {
            EXPECT_EQ(colony(b, i).score, colony(a, i).score) << i;
            for (int j = 0; j < MAXANTS; ++j)
                EXPECT_EQ(antdifference(*colony(a, i).ants[j], *colony(b, i).ants[j]), "") << i << " " << j;
        }
        const Surface &sa = program.platform->surface, &sb = reference.platform->surface;
        EXPECT_EQ(std::memcmp(sa.pixels, sb.pixels, sizeof sa.pixels), 0) << "screens differ";
    }
}

// Line bodies with no wait between their two passes are left out; with a
// slowdown (which waits without showing anything here) they are drawn and
// taken off. Either way the world and the screen come out the same.
TEST(ReferenceLoop, LineBodiesLeftOutChangeNothing) {
    Started drawn = startworld(quietkeys, {}, 777);
    Started left = startworld(quietkeys, {}, 777);
    for (Started* s : {&drawn, &left}) {
        (*s)->sim.params.bodylines = 1;
        rebuildhot(**s);  // as the key's own change does
    }
    drawn->controls.slowdown = 1;
    for (int i = 0; i < 4500; ++i) {
        runcycle(*drawn);
        runcycle(*left);
    }
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (int j = 0; j < MAXANTS; ++j)
            EXPECT_EQ(antdifference(*colony(*drawn, i).ants[j], *colony(*left, i).ants[j]), "") << i << " " << j;
    EXPECT_EQ(std::memcmp(drawn.platform->surface.pixels, left.platform->surface.pixels,
                          sizeof drawn.platform->surface.pixels),
              0);
}

}  // namespace
}  // namespace quorl::test
