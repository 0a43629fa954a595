// quorl-sweep inspect: the colonies of a world file, their genomes and one
// ant's state machine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quorl::sweep {

// The arguments after "inspect". Returns the exit status: 0, 1 when a file
// cannot be read or written, 2 for bad options.
int inspectcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int inspectcommand(const std::vector<std::string>& args);

}  // namespace quorl::sweep
