// Colony ranking and changes of the number of states.
#pragma once

#include "core/world.h"

namespace quorl {

void rankcolonies(Simulation& sim);
// Call after statesperant was doubled / halved.
void doublestates(Simulation& sim, Ant& ant);
void halvestates(Simulation& sim, Ant& ant);

}  // namespace quorl
