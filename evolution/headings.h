// Giving the colonies their direction sets.
#pragma once

#include "core/world.h"

namespace quorl {

// What setdirections does to the ants once the sets are installed; any
// other mode copies as DIRCOPY does.
enum DirectionsMode : int16_t {
    DIRNEWANTS = 0,  // creates every ant anew
    DIRRESCALE = 1,  // copies the set into every ant and rescales its heading
    DIRCOPY = 2,     // copies the set into every ant
};
void setdirections(World& w, int16_t mode);

}  // namespace quorl
