// Seeding the simulation's generator from the platform's clock.
#pragma once

#include "core/world.h"

namespace quorl {

// Seeds from the time of day and stores the seed.
void timeseed(World& w);

}  // namespace quorl
