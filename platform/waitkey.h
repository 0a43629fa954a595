// Waiting for a key on a text screen.
#pragma once

#include "core/world.h"

namespace quorl {

// Waits on a text screen until a key is there, leaving it unread.
void awaitkey(Platform& platform);
// Waits for a key in text mode and reads it; an extended key reads as
// 256 + its scan code.
int waitkey(Platform& platform);

}  // namespace quorl
