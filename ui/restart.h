// What the colonies become once new settings, or the ants of a world file,
// are put into a world.
#pragma once

#include <cstdint>
#include <vector>

#include "core/world.h"
#include "evolution/antrecord.h"

namespace quorl {

// Every ant created anew under its colony's headings, the colonies'
// relations set, and the cycle's tables built for them.
void newants(World& w);
// After new settings are stored: every colony's antcount follows
// antspercolony, and the rankings start again where the counts went down.
void settlecounts(World& w, int16_t oldcolonycount);
// What stored settings lead to (oldcolonycount: the count before them): the
// generator starts from their seed, the counts settle, every ant is created
// anew and the cycle count starts again.
void restartcolonies(World& w, int16_t oldcolonycount);
// Puts ants, colony by colony as a world file holds them, into a world whose
// settings are stored already; the ants the file does not hold keep their
// genomes within the new state count.
void restorecolonies(World& w, const std::vector<AntRecord>& ants, int16_t oldcolonycount);

}  // namespace quorl
