// Graphics set-up, the return from text mode, and palette scrambling.
#pragma once

#include "core/world.h"

namespace quorl {

void setupgraphics(World& w);
void resumegraphics(World& w);
// 0: new random palette; 1: apply it again; 2: forget it.
void scramblepalette(World& w, int16_t how);
// Switches to text mode for a text screen.
void entertextmode(World& w);

}  // namespace quorl
