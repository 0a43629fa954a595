// The mouse driver as the program calls it.
#pragma once

#include "core/world.h"

namespace quorl {

// Calls driver function ax; the answer is in mouse.regs.
void mousecall(Platform& platform, Mouse& mouse, uint16_t ax);
// Resets the driver (warning once when there is none) and centres the
// pause cursor with no motion counted.
void mousereset(Platform& platform, Mouse& mouse, const Screen& screen);

}  // namespace quorl
