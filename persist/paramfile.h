// The parameter file.
#pragma once

#include "core/world.h"

namespace quorl {

// Prompts for a name into paramfilename; false when the user cancelled.
bool askparamname(World& w);
void saveparams(World& w, const std::string& name);
void loadparams(World& w, const std::string& name);

}  // namespace quorl
