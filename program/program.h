// The program: start-up, the cycle loop and the exit.
#pragma once

#include <string>

#include "core/exit.h"
#include "core/world.h"
#include "persist/filekind.h"

namespace quorl {

// What the command line asks of the start.
struct StartOptions {
    // A parameter or world file, loaded once the colonies exist as r or R at
    // the title page would load it; checked beforehand by checkloadable.
    std::string file;
    FileKind kind = FileKind::Parameters;
    // Straight to the colonies, without the title page.
    bool skiptitle = false;
};

// Runs the whole program on the world's platform; returns the exit status.
int quorlmain(World& w, const StartOptions& start = {});
// Goes on from a checkpoint: the world and its platform restored as they
// were at a cycle boundary, just before that cycle's key poll.
int quorlcontinue(World& w);
// The start-up: seed, graphics, title page and its key, colonies and ants,
// up to the graphics screen where the first cycle begins.
void startup(World& w, const StartOptions& start = {});
// Allocates all six colonies with their seven ants each and sets
// colonyrank; a failure ends the program (ProgramExit).
void makecolonies(World& w);
// Counts the cycle; every breedcycles+1 cycles ranks and breeds each
// colony, ranks the colonies and redraws the score line.
void countcycle(World& w);
// One cycle of the main loop, all eight phases.
void runcycle(World& w);
// The pacing phase; runs pause mode while paused.
void throttle(World& w);

}  // namespace quorl
