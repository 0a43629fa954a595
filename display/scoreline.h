// The score line at the top of the screen.
#pragma once

#include "core/world.h"

namespace quorl {

struct Surface;

// Draws the scores, or the pause mode's instructions when no value counts,
// of the colonies in sim on the surface, and keeps in line what it shows.
void drawscoreline(ScoreLine& line, Surface& s, const Screen& screen, const Simulation& sim);
void drawscoreline(World& w);

}  // namespace quorl
