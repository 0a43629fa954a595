// Placeholder until this module is built.
#include "ui/viewer.h"

namespace quorl {

void showtextfile(World&, const char*) {}
void showhelp(World&) {}
void showinfo(World&) {}

}  // namespace quorl
