// The parameter file.
#pragma once

#include <cstdio>
#include <string>

#include "core/world.h"
#include "persist/fileio.h"
#include "persist/settings.h"

namespace quorl {

// Prompts for a name into paramfilename; false when the user cancelled.
bool askparamname(World& w);
void saveparams(World& w, const std::string& name);
void loadparams(World& w, const std::string& name);
// Loads from a file already open (and left open), name standing for it in
// messages.
void loadparamsfrom(World& w, std::FILE* f, const std::string& name);

void writeparamfields(World& w, std::string& out);
// Reads and checks the fields; false with the reader's message set.
bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]);
void storeparamfields(World& w, const int16_t values[PARAMFIELDS]);
// After a read: every colony's antcount follows antspercolony, and the
// rankings start again where the counts went down.
void settlecounts(World& w, int16_t oldcolonycount);
// What a read does with the fields it read: they are stored, the generator
// starts from their seed and every ant is created anew.
void applyparamfields(World& w, const int16_t values[PARAMFIELDS]);
inline void applyparamfields(World& w, const ParamValues& values) { applyparamfields(w, values.data()); }
ParamValues currentfields(World& w);
// Reads and checks a parameter file without touching a world; false with
// the message.
bool readparamfile(const std::string& name, ParamValues& values, std::string& error);

}  // namespace quorl
