// The program: start-up, the cycle loop and the exit.
#pragma once

#include "core/world.h"

namespace quorl {

// Runs the whole program on the world's platform; returns the exit status.
int quorlmain(World& w);
// The start-up: seed, graphics, title page and its key, colonies and ants,
// up to the graphics screen where the first cycle begins.
void startup(World& w);
// Allocates all six colonies with their seven ants each and sets
// colonyrank; a failure ends the program (ProgramExit).
void makecolonies(World& w);
// One cycle of the main loop, all eight phases.
void runcycle(World& w);
// The pacing phase; runs pause mode while paused.
void throttle(World& w);
// Waits on a text screen until a key is there, leaving it unread.
void awaitkey(World& w);
// Waits for a key in text mode and reads it; an extended key reads as
// 256 + its scan code.
int waitkey(World& w);
// Ends the program at once with this status (a fatal failure).
struct ProgramExit {
    int status;
};

}  // namespace quorl
