// The parameter file.
#pragma once

#include <cstdio>
#include <string>

#include "core/world.h"
#include "persist/fileio.h"
#include "persist/settings.h"

namespace quorl {

// The file's text: the fields of the world in file order.
void writeparamfields(World& w, std::string& out);
// Reads and checks the fields; false with the reader's message set.
bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]);
// Puts the fields where the settings table says they live, and nothing more.
void storeparamfields(World& w, const int16_t values[PARAMFIELDS]);
ParamValues currentfields(World& w);
// Reads and checks a parameter file from a file already open (and left
// open), name standing for it in messages; false with the message.
bool readparamsfrom(std::FILE* f, const std::string& name, ParamValues& values, std::string& error);
// Reads and checks a parameter file without touching a world; false with
// the message.
bool readparamfile(const std::string& name, ParamValues& values, std::string& error);

}  // namespace quorl
