// The text viewer and the two files it shows.
#pragma once

#include <cstdio>

#include "core/world.h"

namespace quorl {

void showtextfile(World& w, const char* name);
// Pages through a file already open (and left open) on a cleared screen;
// name stands for it in messages.
void showtextfrom(World& w, std::FILE* f, const char* name);
void showhelp(World& w);
void showinfo(World& w);

}  // namespace quorl
