// Colony ranking and changes of the number of states.
#pragma once

#include "core/world.h"

namespace quorl {

void rankcolonies(World& w);
// Call after statesperant was doubled / halved.
void doublestates(World& w, Ant& ant);
void halvestates(World& w, Ant& ant);
// Keys V and v: unless at 128 (1) states, double (halve) statesperant and
// adjust the genome of every ant of all six colonies.
void doubleallstates(World& w);
void halveallstates(World& w);

}  // namespace quorl
