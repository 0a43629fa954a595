// Sensing: what an ant stands on, and what it is worth.
#pragma once

#include "core/world.h"

namespace quorl {

// Sets footprint (and readcolor when a pixel is read); returns the change.
int16_t senseant(World& w, Ant& ant);
void scorecolony(World& w, Colony& colony);
// scorecolony for colonies 0..colonycount-1 in order: the sense phase.
void sensecolonies(World& w);

// sensecolonies, noting where every ant stands.
void sensecolonies(World& w, AntSpots& spots);

}  // namespace quorl
