// Breeding within a colony.
#pragma once

#include "core/world.h"

namespace quorl {

void rankants(World& w, Colony& colony);
void breed(World& w, Colony& colony);
void crossants(World& w, const Ant& first, const Ant& second, Ant& child);
void cloneant(World& w, const Ant& source, Ant& target);
void mutateant(World& w, Ant& ant, int16_t rate);

}  // namespace quorl
