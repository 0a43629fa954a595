/*
 * Finds the running program's own directory through /proc, and the first readable copy of a file
 * in a list of directories.
 */
#include "platform/paths.h"

#include <unistd.h>

namespace quorl {

std::string executabledir() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string findfile(const std::string& name, const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        std::string path = dir.empty() ? name : (dir.back() == '/' ? dir : dir + "/") + name;
        if (::access(path.c_str(), R_OK) == 0) return path;
    }
    // Nothing found gives the bare name, not an error.
    return name;
}

}  // namespace quorl
