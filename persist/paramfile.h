// The parameter file.
#pragma once

#include <string>

#include "core/world.h"
#include "persist/fileio.h"

namespace quorl {

// Prompts for a name into paramfilename; false when the user cancelled.
bool askparamname(World& w);
void saveparams(World& w, const std::string& name);
void loadparams(World& w, const std::string& name);

// The 38 fields of the parameter file, which also follow the cycle count in
// the world file.
constexpr int PARAMFIELDS = 38;
void writeparamfields(World& w, std::string& out);
// Reads and checks the fields; false with the reader's message set.
bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]);
void storeparamfields(World& w, const int16_t values[PARAMFIELDS]);
// After a read: every colony's antcount follows antspercolony, and the
// rankings start again where the counts went down.
void settlecounts(World& w, int16_t oldcolonycount);

}  // namespace quorl
