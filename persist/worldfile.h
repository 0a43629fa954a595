// The world file.
#pragma once

#include "core/world.h"
#include "persist/fileio.h"

namespace quorl {

// Prompts for a name into worldfilename; false when the user cancelled.
bool askworldname(World& w);
void saveworld(World& w, const std::string& name);
void loadworld(World& w, const std::string& name);
// Reads a whole world file and changes nothing; false with the reader's
// message set.
bool checkworld(LayoutReader& r);

}  // namespace quorl
