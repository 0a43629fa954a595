// The simulation's own 16-bit generator. Every random choice of the
// simulation comes from rand16, in a fixed order, so a stored seed gives the
// same ants again.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

// a != 0 seeds and returns a; a == 0 draws the next value.
uint16_t rand16(World& w, uint16_t a = 0);

}  // namespace quorl
