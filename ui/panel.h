// The parameter panel.
#pragma once

#include "core/world.h"

namespace quorl {

// Shows the panel and carries out the keys typed in it until it is closed.
// The panel key typed in it opens a panel inside it, and closing that one
// closes them all, each as the panel command closes it.
void showpanel(World& w);
// The panel command's way in (into text mode, unless a panel is already
// open) and its way out (back to graphics).
void openpanel(World& w);
void closepanel(World& w);

}  // namespace quorl
