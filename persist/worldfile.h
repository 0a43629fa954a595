// The world file.
#pragma once

#include <string>

#include "core/world.h"

namespace quorl {

// Prompts for a name into worldfilename; false when the user cancelled.
bool askworldname(World& w);
void saveworld(World& w, const std::string& name);
// The text saveworld writes.
std::string worldtext(World& w);
void loadworld(World& w, const std::string& name);

}  // namespace quorl
