// The ant step: genome lookup, turn, move, trail.
#pragma once

#include <string>

#include "core/packedgenome.h"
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

// Every table the cycle derives from the records: the packed genomes, and
// each ant's place and trail ring as offsets into the screen. For all 42
// ants, wherever the records or the screen change outside the step (the
// call sites are listed in docs/PERFORMANCE.md). Holds the guard byte at 0.
void rebuildhot(World& w);
// What of the list of active ants differs from the counts, or empty.
std::string unbuiltactive(const World& w);
}  // namespace quorl
