// Placeholder until this module is built.
#include "evolution/breed.h"

namespace quorl {

void rankants(World&, Colony&) {}
void breed(World&, Colony&) {}
void crossants(World&, const Ant&, const Ant&, Ant&) {}
void cloneant(World&, const Ant&, Ant&) {}
void mutateant(World&, Ant&, int16_t) {}

}  // namespace quorl
