// The genome as the step reads it: one word per state and footprint, kept in
// step with the three genome tables by whoever writes them.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

// Per state and footprint: turn | new state << 8 | write code << 16 |
// mask << 24, the mask taking the colour read back after a wall into the
// code. Rebuilt from the genome tables wherever they change (a command, a
// breeding, a start, a restore).
uint32_t packedentry(const Ant& ant, int state, int footprint);
// The rows 0..rows-1; breeding repacks only the rows in use.
void packgenome(Ant& ant, int rows);
void packgenome(Ant& ant);
// packgenome for all 42 ants.
void packgenomes(Simulation& sim);
// The first state whose packed row differs from the genome, or -1.
int unpackedrow(const Ant& ant);

}  // namespace quorl
