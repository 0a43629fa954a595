/*
 * Returns the build information macros as strings and joins them into the version text, whose
 * three lines each end in a newline.
 */
#include "core/version.h"

#include "core/buildinfo.h"

namespace quorl {

const char* version() { return QUORL_BUILDINFO_VERSION; }
const char* sourcecommit() { return QUORL_BUILDINFO_COMMIT; }
const char* buildtype() { return QUORL_BUILDINFO_BUILDTYPE; }

std::string versiontext(const std::string& program) {
    return program + " " + version() + "\ncommit " + sourcecommit() + ", build " + buildtype() +
           "\nQUORL is free software under the MIT licence.\n";
}

}  // namespace quorl
