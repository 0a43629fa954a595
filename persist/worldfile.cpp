// Placeholder until this module is built.
#include "persist/worldfile.h"

namespace quorl {

bool askworldname(World&) { return false; }
void saveworld(World&, const std::string&) {}
void loadworld(World&, const std::string&) {}

}  // namespace quorl
