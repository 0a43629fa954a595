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
// One cycle of the main loop: move, sense, draw the bodies, pace (or
// pause), take line bodies off again, count the cycle and breed when due,
// poll the mouse and the keys.
void runcycle(World& w);
// The phases runcycle runs, in its order.
// Pace or pause: pausemode while paused, else pace.
void throttle(World& w);
// Pause mode's loop: pausestep until a key is waiting or the pause ends.
void pausemode(World& w);
// The slowdown's wait: 20 ms slowdown times.
void pace(World& w);
// Counts the cycle; true when it is the one breeding follows (every
// breedcycles+1 cycles).
bool countcycle(World& w);
// Ranks and breeds each active colony, ranks the colonies, redraws the
// score line and starts the count again; the breeding hooks around it.
void breedcolonies(World& w);
// The mouse (a strong movement pauses), the backend's end of the cycle and
// the key poll; left out while the platform's quiet countdown runs.
void pollinput(World& w);

}  // namespace quorl
