// Breeding within a colony.
#pragma once

#include "core/world.h"

namespace quorl {

// Ranks a colony's ants and breeds over the lowest ranked; rankants goes first, since breed picks
// by rank.
void rankants(Simulation& sim, Colony& colony);
void breed(Simulation& sim, Colony& colony);
void crossants(Simulation& sim, const Ant& first, const Ant& second, Ant& child);
void cloneant(Simulation& sim, const Ant& source, Ant& target);
void mutateant(Simulation& sim, Ant& ant, int16_t rate);

}  // namespace quorl
