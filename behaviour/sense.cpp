// Placeholder until this module is built.
#include "behaviour/sense.h"

namespace quorl {

int16_t senseant(World&, Ant&) { return 0; }
void scorecolony(World&, Colony&) {}

}  // namespace quorl
