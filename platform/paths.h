// Where the program's own files may lie.
#pragma once

#include <string>
#include <vector>

namespace quorl {

// The directory of the running executable, without a trailing slash; empty
// when it cannot be told.
std::string executabledir();

// The first of dirs (empty for the current directory) that holds a readable
// file of that name, joined with it; the name itself when none does.
std::string findfile(const std::string& name, const std::vector<std::string>& dirs);

}  // namespace quorl
