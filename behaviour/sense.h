// Sensing: what an ant stands on, and what it is worth.
#pragma once

#include <string>

#include "core/world.h"

namespace quorl {

// Sets footprint (and readcolor when a pixel is read); returns the change.
int16_t senseant(World& w, Ant& ant);
void scorecolony(World& w, Colony& colony);
// scorecolony for colonies 0..colonycount-1 in order: the sense phase.
void sensecolonies(World& w);

// Every ant's sense table, for its colours and the game and values in
// force (rebuildhot calls it; a pass does when the game or values changed).
void buildsensetables(World& w);
// What of the active ants' tables differs from a fresh build, or empty.
std::string unbuiltsense(const World& w);

// sensecolonies, noting where every ant stands.
void sensecolonies(World& w, AntSpots& spots);

}  // namespace quorl
