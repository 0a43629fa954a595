// quorl-sweep inspect: the colonies of a world file, their genomes and one
// ant's state machine.
#pragma once

#include <cstdio>

namespace quorl {

// argv[0] names the command in messages; the options follow. Returns the
// exit status: 0, 1 when a file cannot be read or written, 2 for bad options.
int inspectmain(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace quorl
