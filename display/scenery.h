// The maze spiral around a food disc, and the food patches.
#pragma once

#include "core/world.h"

namespace quorl {

void drawmaze(World& w, int redraw);
void drawfood(World& w, int redraw);

}  // namespace quorl
