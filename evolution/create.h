// Ant creation and random genomes.
#pragma once

#include "core/world.h"

namespace quorl {

void createants(World& w, Colony& colony);
void initant(World& w, Colony& colony, Ant& ant);
void randomgenome(Simulation& sim, Ant& ant);

}  // namespace quorl
