// Placeholder until this module is built.
#include "ui/panel.h"

namespace quorl {

void showpanel(World& w) { w.panelopen = 0; }

}  // namespace quorl
