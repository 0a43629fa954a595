// The score line at the top of the screen.
#pragma once

#include "core/world.h"

namespace quorl {

void drawscoreline(World& w);

}  // namespace quorl
