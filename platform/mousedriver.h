// The mouse driver as the program calls it.
#pragma once

#include "core/world.h"

namespace quorl {

// Calls driver function ax; the answer is in w.mouse.regs.
void mousecall(World& w, uint16_t ax);
// Resets the driver (warning once when there is none) and centres the
// pause cursor with no motion counted.
void mousereset(World& w);

}  // namespace quorl
