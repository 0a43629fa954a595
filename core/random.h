// The simulation's own 16-bit generator. Every random choice of the
// simulation comes from rand16, in a fixed order, so a stored seed gives the
// same ants again.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

// a != 0 seeds and returns a; a == 0 draws the next value.
uint16_t rand16(World& w, uint16_t a = 0);
// Seeds from the time of day and stores the seed.
void timeseed(World& w);
struct StdRand;
// The seed timeseed takes from this time of day; the generator is seeded
// from it on the way.
int16_t clockseed(StdRand& generator, int64_t timeofday);

}  // namespace quorl
