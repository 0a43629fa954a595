// Placeholder until this module is built.
#include "behaviour/step.h"

namespace quorl {

void moveant(World&, Ant&) {}
void movecolony(World&, Colony&) {}
int wrapposition(const World&, int16_t&, int16_t&) { return 0; }

}  // namespace quorl
