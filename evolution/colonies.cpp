// Placeholder until this module is built.
#include "evolution/colonies.h"

namespace quorl {

void rankcolonies(World&) {}
void doublestates(World&, Ant&) {}
void halvestates(World&, Ant&) {}

}  // namespace quorl
