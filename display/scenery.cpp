// Placeholder until this module is built.
#include "display/scenery.h"

namespace quorl {

void drawmaze(World&, int) {}
void drawfood(World&, int) {}

}  // namespace quorl
