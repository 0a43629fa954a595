// The ant step: genome lookup, turn, move, trail.
#pragma once

#include <string>

#include "core/world.h"

namespace quorl {

void moveant(World& w, Ant& ant);
void movecolony(World& w, Colony& colony);
// movecolony for colonies 0..colonycount-1 in order: the move phase.
void movecolonies(World& w);
// The move phase, the sense phase and, when shown, the bodies (heads,
// or line bodies drawn by XOR).
void moveandsense(World& w, bool shown);
// Brings a tentative position back into the playfield; 1 if a border was
// crossed.
int wrapposition(const World& w, int16_t& x, int16_t& y);

// The packed genome: per state and footprint, turn | new state << 8 | write
// code << 16 | mask << 24, the mask taking the colour read back after a wall
// into the code. Rebuilt from the genome tables wherever they change (a
// command, a breeding, a start, a restore).
uint32_t packedentry(const Ant& ant, int state, int footprint);
void packgenome(Ant& ant);
// packgenome for all 42 ants.
void packgenomes(World& w);
// What breeding changes: the rows in use of the active ants.
void packgenome(Ant& ant, int rows);
void packbred(World& w);
// The first state whose packed row differs from the genome, or -1.
int unpackedrow(const Ant& ant);

// Every table the cycle derives from the records: the packed genomes, and
// each ant's place and trail ring as offsets into the screen. For all 42
// ants, wherever the records or the screen change outside the step (the
// call sites are listed in docs/PERFORMANCE.md). Holds the guard byte at 0.
void rebuildhot(World& w);
// What of the list of active ants differs from the counts, or empty.
std::string unbuiltactive(const World& w);
}  // namespace quorl
