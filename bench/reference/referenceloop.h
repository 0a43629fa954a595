// The yardstick for the speed of the cycle: the work of the ant step, the
// trails, sensing and the bodies written out as a bare loop over the screen's
// bytes, with no replaceable operations, no platform and no key or mouse
// polls. Breeding and the score line are the program's own. Running it on a
// world gives the same world as the program's cycles do.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl::reference {

// Runs that many cycles with no pacing, no pause, no mouse and no keys.
void runcycles(World& w, uint64_t cycles);

}  // namespace quorl::reference
