// Placeholder until this module is built.
#include "evolution/create.h"

namespace quorl {

void createants(World&, Colony&) {}
void initant(World&, Colony&, Ant&) {}
void randomgenome(World&, Ant&) {}

}  // namespace quorl
