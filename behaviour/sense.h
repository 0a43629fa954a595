// Sensing: what an ant stands on, and what it is worth.
#pragma once

#include "core/world.h"

namespace quorl {

// Sets footprint (and readcolor when a pixel is read); returns the change.
int16_t senseant(World& w, Ant& ant);
void scorecolony(World& w, Colony& colony);
// scorecolony for colonies 0..colonycount-1 in order: the sense phase.
void scorecolonies(World& w);

// Where the ants of a sense phase stand, in its order: each one's pixel
// offset on the screen, or -1 off it. The head pass after it draws there
// without working each place out again.
struct AntSpots {
    int32_t at[MAXCOLONIES * MAXANTS];
    int n = 0;
};
// scorecolonies, noting where every ant stands.
void scorecolonies(World& w, AntSpots& spots);

}  // namespace quorl
