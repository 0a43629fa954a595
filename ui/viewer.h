// The text viewer and the two files it shows.
#pragma once

#include "core/world.h"

namespace quorl {

void showtextfile(World& w, const char* name);
void showhelp(World& w);
void showinfo(World& w);

}  // namespace quorl
