// The command keys.
#pragma once

#include "core/world.h"
#include "persist/settings.h"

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
// What r does with a parameter file that holds these fields, once it has
// been read: the fields are applied as the read applies them, then the
// screen comes back as after any file prompt.
void readfields(World& w, const ParamValues& values);

}  // namespace quorl
