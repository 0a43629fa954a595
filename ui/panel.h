// The parameter panel.
#pragma once

#include "core/world.h"

namespace quorl {

void showpanel(World& w);

}  // namespace quorl
