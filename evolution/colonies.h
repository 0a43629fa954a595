// Colony ranking and changes of the number of states.
#pragma once

#include "core/world.h"

namespace quorl {

void rankcolonies(World& w);
// Call after statesperant was doubled / halved.
void doublestates(World& w, Ant& ant);
void halvestates(World& w, Ant& ant);

}  // namespace quorl
