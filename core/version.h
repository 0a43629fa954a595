// Which program this is: its version, the commit it was built from and the
// build type, for --version and the files that record where a run came from.
#pragma once

#include <string>

namespace quorl {

// The release, "0.1".
const char* version();
// git describe --always --dirty of the sources, or "unknown" when they
// were built outside a repository or without git.
const char* sourcecommit();
// The build type, "RelWithDebInfo", "Release", ..., or "sanitize" for a
// sanitizer build.
const char* buildtype();

// What --version prints: "program 0.1", the commit and build type, the
// licence, one a line.
std::string versiontext(const std::string& program);

}  // namespace quorl
