// Telling the two kinds of file apart by what they hold.
#pragma once

#include <string>

namespace quorl {

enum class FileKind { Parameters, World };

// Reads the file through and checks it as a load would, changing nothing. A
// world file is the one with colony lines; anything else is taken as a
// parameter file. False with the message (not found, or what is wrong).
bool checkloadable(const std::string& name, FileKind& kind, std::string& message);

}  // namespace quorl
