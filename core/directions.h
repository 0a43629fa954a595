// The nine direction sets, how a colony and its ants take one, the EAT CYCLE
// relations between colonies and the colour folding of the 4-colour mode.
#pragma once

#include "core/world.h"

namespace quorl {

struct DirectionSet {
    int16_t count;
    const int16_t* dx;
    const int16_t* dy;
};
// Set 1..9; any other number gives a set of count 0.
DirectionSet directionset(int number);

// Gives the colony set number (none when out of 1..9) and clears the rest
// of its table.
void installdirections(Colony& c, int number);
// Copies the colony's headings to one of its ants.
void copydirections(const Colony& c, Ant& a);
void setrelations(World& w);
void foldcolors(World& w);
void unfoldcolors(World& w);

// The ant's number of headings as a divisor: an ant whose tables were never
// installed counts as having one heading, so nothing divides by zero.
inline int headings(const Ant& ant) { return ant.directions > 0 ? ant.directions : 1; }

}  // namespace quorl
