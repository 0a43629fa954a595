// Giving the colonies their direction sets.
#pragma once

#include "core/world.h"

namespace quorl {

// mode 0: install and re-create all ants; 1: install, copy to all ants and
// rescale headings; any other: install and copy only.
void setdirections(World& w, int16_t mode);

}  // namespace quorl
