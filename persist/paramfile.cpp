// Placeholder until this module is built.
#include "persist/paramfile.h"

namespace quorl {

bool askparamname(World&) { return false; }
void saveparams(World&, const std::string&) {}
void loadparams(World&, const std::string&) {}

}  // namespace quorl
