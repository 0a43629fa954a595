// The program: start-up, the cycle loop and the exit.
#pragma once

#include "core/exit.h"
#include "core/world.h"

namespace quorl {

// Runs the whole program on the world's platform; returns the exit status.
int quorlmain(World& w);
// Allocates all six colonies with their seven ants each and sets
// colonyrank; a failure ends the program (ProgramExit).
void makecolonies(World& w);
// One cycle of the main loop, all eight phases.
void runcycle(World& w);
// The pacing phase; runs pause mode while paused.
void throttle(World& w);

}  // namespace quorl
