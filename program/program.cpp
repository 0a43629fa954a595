/*
 * Runs the program from start-up to its exit status, with the World that is passed in holding the
 * state the steps share. quorlmain calls startup and then repeats runcycle until quitrequested is
 * set; quorlcontinue enters the same loop with a restored world and no start-up. Each cycle polls
 * the input last, and a quit is noticed only between cycles. A ProgramExit thrown below either
 * function is caught there and becomes the status it returns.
 */
#include "program/program.h"

#include <cstdio>

#include "behaviour/sense.h"
#include "behaviour/step.h"
#include "core/alloc.h"
#include "core/directions.h"
#include "core/random.h"
#include "display/scoreline.h"
#include "display/screen.h"
#include "display/trails.h"
#include "evolution/breed.h"
#include "evolution/colonies.h"
#include "evolution/create.h"
#include "evolution/headings.h"
#include "platform/platform.h"
#include "platform/seed.h"
#include "platform/waitkey.h"
#include "ui/filedialogs.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/restart.h"

namespace quorl {

namespace {

constexpr const char* rule20 = "--------------------\n";
constexpr const char* rule21 = "---------------------\n";

void titlepage(World& w) {
    Platform& p = w.platform;
    p.print("QUORL: colonies of evolving ants that live on the screen.\n");
    p.print("Press ENTER to begin the QUORL program!\n");
    p.print(rule20);
    p.print("Or press H for a summary of available keyboard controls,\n");
    p.print("Shift+H for an extended explanation of the program,\n");
    p.print("Y for a parameter control panel, or\n");
    p.print("Q or ESC to quit.\n");
    p.print(rule20);
    p.print("QUORL is free software under the MIT licence.\n");
    p.print(rule21);
    p.print("Read README.md, or press H and Shift+H, to learn more.\n");
}

void exitscreen(World& w) {
    Platform& p = w.platform;
    p.print("Thank you for watching the QUORL colonies evolve.\n");
    p.print(rule20);
    p.print("QUORL is free software under the MIT licence.\n");
    p.print(rule21);
    p.print("Read README.md to learn more.\n");
}

// antsallocated runs on across the colonies, so a failure message names the ant by its number in
// the whole program. Graphics are closed before the message is printed. Each rank starts as the
// ant's own slot.
void makeants(World& w, Colony& c) {
    for (int j = 0; j < MAXANTS; ++j) {
        w.sim.antsallocated = static_cast<int16_t>(w.sim.antsallocated + 1);
        Ant* a = allocate<Ant>(AllocKind::Ant, w.sim.antsallocated);
        if (!a) {
            w.platform.closegraph();
            char msg[96];
            std::snprintf(msg, sizeof msg, "Out of memory in allocating space for ant #%d.\n", w.sim.antsallocated);
            w.platform.print(msg);
            std::snprintf(msg, sizeof msg, "Program needs memory space for %d ants to run.\n\n", ANTRECORDS);
            w.platform.print(msg);
            throw ProgramExit{1};
        }
        c.ants[j] = a;
        c.rank[j] = static_cast<int16_t>(j);
    }
}

void makecolony(World& w, int i) {
    Colony* c = allocate<Colony>(AllocKind::Colony, i);
    if (!c) {
        w.platform.closegraph();
        w.platform.print("Out of memory in ant colony allocation.\n\n");
        throw ProgramExit{1};
    }
    w.sim.colonies[i] = c;
    c->antcount = w.sim.params.antspercolony;
    c->color = w.sim.params.colonycolor[i];
    c->score = 0;
    c->breedmethods = 7;
    c->zaprate = 10;
    makeants(w, *c);
}

// The file named on the command line, read as the prompt of r or R would
// have read it after the title page.
void loadstartfile(World& w, const StartOptions& start) {
    if (start.file.empty()) return;
    if (start.kind == FileKind::World) {
        w.prompts.worldfilename = start.file;
        loadworld(w, start.file);
    } else {
        w.prompts.paramfilename = start.file;
        loadparams(w, start.file);
    }
}

int cyclesandexit(World& w) {
    while (!w.controls.quitrequested) runcycle(w);
    w.platform.closegraph();
    w.platform.nosound();
    exitscreen(w);
    return 0;
}

int run(World& w, const StartOptions& start) {
    startup(w, start);
    return cyclesandexit(w);
}

// What a caught exit leaves: graphics closed, no sound, its status.
int exited(World& w, const ProgramExit& e) {
    w.platform.closegraph();
    w.platform.nosound();
    return e.status;
}

}  // namespace

// The order matters: makecolonies allocates the records that newants and a start file work on, and
// the file is read before the title page's key is handled, so that key meets the loaded settings
// or world. If quitrequested is set by then, no cycle runs.
void startup(World& w, const StartOptions& start) {
    timeseed(w.platform, w.sim);
    setupgraphics(w);
    entertextmode(w);
    if (!start.skiptitle) {
        titlepage(w);
        awaitkey(w.platform);
    }
    w.platform.clrscr();
    w.platform.print("Now creating ants.\n\n");
    makecolonies(w);
    newants(w);
    if (w.hooks.onstart) w.hooks.onstart(w, w.hooks.onstartcontext);
    loadstartfile(w, start);
    // The key that ended the title page; without the page there is none.
    if (!start.skiptitle) handlekey(w);
    resumegraphics(w);
    if (w.screen.graphdriver == CGA) foldcolors(w);
    rebuildhot(w);
    if (w.hooks.onrunstart) w.hooks.onrunstart(w, w.hooks.onrunstartcontext);
}

void makecolonies(World& w) {
    for (int i = 0; i < MAXCOLONIES; ++i) makecolony(w, i);
    resetcolonyranks(w.sim);
}

// A waiting key ends the loop without being read here and without clearing paused. The rest of the
// cycle then runs, and the next one comes back here if paused is still set.
void pausemode(World& w) {
    w.platform.pauseloop(true);
    while (!w.platform.kbhit() && w.controls.paused) pausestep(w);
    w.platform.pauseloop(false);
}

void pace(World& w) {
    for (int i = 0; i < w.controls.slowdown; ++i) w.platform.delay(20);
}

void throttle(World& w) {
    if (w.controls.paused) [[unlikely]]
        pausemode(w);
    else if (w.controls.slowdown > 0) [[unlikely]]
        pace(w);
}

// breedcycles is used as a bit mask, not as a limit. With 63, the counts 1 to 63 each share a bit
// with it and 64 shares none, so the 64th cycle breeds. That spacing needs a value one below a
// power of two; 0 breeds after each cycle.
bool countcycle(World& w) {
    w.sim.cyclecount = static_cast<int16_t>(w.sim.cyclecount + 1);
    ++w.sim.cyclesrun;
    return (w.sim.cyclecount & w.sim.params.breedcycles) == 0;
}

void breedcolonies(World& w) {
    if (w.hooks.onbeforebreeding) w.hooks.onbeforebreeding(w, w.hooks.onbeforebreedingcontext);
    for (int i = 0; i < w.sim.params.colonycount; ++i) {
        Colony& c = *w.sim.colonies[i];
        rankants(w.sim, c);
        breed(w.sim, c);
    }
    rankcolonies(w.sim);
    drawscoreline(w);
    // The count starts again from 0, while breedingsrun goes on and is raised before the hook
    // below, which thus sees this breeding counted.
    w.sim.cyclecount = 0;
    ++w.sim.breedingsrun;
    if (w.hooks.onbreeding) w.hooks.onbreeding(w, w.hooks.onbreedingcontext);
}

void pollinput(World& w) {
    if (!w.platform.polldue()) return;
    // A pause set here takes effect in the next cycle's throttle, as this cycle's wait is already
    // over.
    if (mousemotion(w)) w.controls.paused = 1;
    w.platform.cycledone(w);
    handlekey(w);
}

void runcycle(World& w) {
    // Line bodies are drawn by XOR and drawn again after the wait, which
    // takes them off. With no wait (no slowdown, not paused) nothing can see
    // them in between, so both passes are left out: the screen is the same.
    const bool shown = !w.sim.params.bodylines || w.controls.paused || w.controls.slowdown > 0;
    moveandsense(w, shown);
    throttle(w);
    // shown was fixed before the wait and must not be worked out again: if the pause ended in
    // throttle with no slowdown, a fresh test would skip this second XOR pass and leave the lines
    // on the screen.
    if (w.sim.params.bodylines && shown) drawallbodies(w);
    if (countcycle(w)) breedcolonies(w);
    pollinput(w);
}

int quorlmain(World& w, const StartOptions& start) {
    try {
        return run(w, start);
    } catch (const ProgramExit& e) {
        return exited(w, e);
    }
}

int quorlcontinue(World& w) {
    try {
        // The rest of the cycle the checkpoint was taken in.
        handlekey(w);
        return cyclesandexit(w);
    } catch (const ProgramExit& e) {
        return exited(w, e);
    }
}

}  // namespace quorl
