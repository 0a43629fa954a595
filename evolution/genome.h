// What the genome operations share.
#pragma once

#include "core/world.h"

namespace quorl {

// statesperant as the number of genome rows in use, held within the table
// whatever a file may have put there.
inline int statecount(const Simulation& sim) {
    int n = sim.params.statesperant;
    return n < 1 ? 1 : n > MAXSTATES ? MAXSTATES : n;
}

}  // namespace quorl
