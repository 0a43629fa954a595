// Seeding the simulation's generator from the platform's clock.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

struct StdRand;

// Seeds from the time of day and stores the seed.
void timeseed(Platform& platform, Simulation& sim);
// The seed timeseed takes from this time of day; the generator is seeded
// from it on the way.
int16_t clockseed(StdRand& generator, int64_t timeofday);

}  // namespace quorl
