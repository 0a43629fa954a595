// Pause mode and the mouse.
#pragma once

#include "core/world.h"

namespace quorl {

// An accepted press: 0 for none, else a MouseButton.
int mousebutton(World& w);
bool mousemotion(World& w);
void togglecursor(World& w);
void movecursor(World& w);
Ant* antundercursor(World& w);
void pausestep(World& w);

}  // namespace quorl
