// One ant as a world file holds it, apart from any world.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

struct AntRecord {
    int16_t x = 0, y = 0, energy = 0;
    uint8_t direction = 0, footprint = 0, readcolor = 0;
    uint8_t turn[MAXSTATES][FOOTPRINTS] = {};
    uint8_t newstate[MAXSTATES][FOOTPRINTS] = {};
    uint8_t ownwrite[MAXSTATES] = {};
};

}  // namespace quorl
