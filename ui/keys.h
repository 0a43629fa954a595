// The command keys.
#pragma once

#include "core/world.h"

namespace quorl {

// The key of the parameter panel.
constexpr int PANELKEY = 'y';

// Reads and carries out at most one waiting key; never waits.
void handlekey(World& w);
// Reads one waiting key: its code (256 + scan code for an extended key), or
// -1 when none is waiting.
int readkey(World& w);
// Carries out the command of one key code (256 + scan code for extended keys).
void docommand(World& w, int code);
void resetants(World& w);

}  // namespace quorl
