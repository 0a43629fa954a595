// What the genome operations share.
#pragma once

#include "core/world.h"

namespace quorl {

// statesperant as the number of genome rows in use, held within the table
// whatever a file may have put there.
inline int statecount(const World& w) {
    int n = w.sim.params.statesperant;
    return n < 1 ? 1 : n > MAXSTATES ? MAXSTATES : n;
}

}  // namespace quorl
