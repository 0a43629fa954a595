// The ant step: genome lookup, turn, move, trail.
#pragma once

#include "core/world.h"

namespace quorl {

void moveant(World& w, Ant& ant);
void movecolony(World& w, Colony& colony);
// movecolony for colonies 0..colonycount-1 in order: the move phase.
void movecolonies(World& w);
// Brings a tentative position back into the playfield; 1 if a border was
// crossed.
int wrapposition(const World& w, int16_t& x, int16_t& y);

}  // namespace quorl
