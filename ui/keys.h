// The command keys.
#pragma once

#include "core/world.h"

namespace quorl {

// Reads and carries out at most one waiting key; never waits.
void handlekey(World& w);
// Carries out the command of one key code (256 + scan code for extended keys).
void docommand(World& w, int code);
void resetants(World& w);

}  // namespace quorl
