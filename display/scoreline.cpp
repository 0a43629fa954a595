// Placeholder until this module is built.
#include "display/scoreline.h"

namespace quorl {

void drawscoreline(World&) {}

}  // namespace quorl
