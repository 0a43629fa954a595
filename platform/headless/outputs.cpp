/*
 * Refuses a run whose output files cannot be written, and clears old frames when asked.
 * checkoutputs takes the named outputs in turn and stops at the first failure; its frame check
 * goes through checkoutputfolder, which judges a missing directory by its nearest existing parent.
 * prepareframes is the step that changes the disk: it makes the directory, repeats the frame check
 * on what is really there, then removes old frames. isframename decides which files count as
 * frames, for the refusal and the removal alike.
 */
#include "platform/headless/outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"

namespace quorl {

namespace {

// The frame files in dir; false when it cannot be read.
bool framesin(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d))
        if (isframename(e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
    return true;
}

std::string parentof(const std::string& path) {
    // Trailing slashes go first: "out/frames/" must give "out", not "out/frames" again.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

}  // namespace

bool checkoutputfolder(const std::string& dir, const char* what, bool& present, std::string& error) {
    struct stat st {};
    present = ::stat(dir.c_str(), &st) == 0;
    if (!present) {
        // Missing: the nearest folder that is there must take the new one.
        std::string up = dir;
        int err = errno;
        // Climbs only while the path is missing: with just a there, a/b/c tries a/b, then a. Any
        // other error ends the climb, and so does a path that is its own parent, "/" or ".", which
        // would otherwise loop forever.
        while (err == ENOENT && up != parentof(up)) {
            up = parentof(up);
            err = ::stat(up.c_str(), &st) == 0 ? 0 : errno;
        }
        if (!err && !S_ISDIR(st.st_mode)) err = ENOTDIR;
        // Making an entry needs both write and search permission on the folder; AT_EACCESS asks
        // for the effective user, the one file creation goes by.
        if (!err && ::faccessat(AT_FDCWD, up.c_str(), W_OK | X_OK, AT_EACCESS) != 0) err = errno;
        if (!err) return true;
        error = std::string("cannot create the ") + what + " directory " + dir + " (" + std::strerror(err) + ")";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = std::string("cannot create the ") + what + " directory " + dir + " (" + std::strerror(ENOTDIR) + ")";
        return false;
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = std::string("cannot write into the ") + what + " directory " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

namespace {

bool checkframes(const std::string& dir, bool replace, std::string& error) {
    bool present = false;
    // A missing directory that could be made holds no frames, so it passes. That case and a
    // failure share this return and are told apart by error, which must therefore be empty on
    // entry.
    if (!checkoutputfolder(dir, "frame", present, error) || !present) return error.empty();
    std::vector<std::string> old;
    if (!framesin(dir, old)) {
        error = "cannot read the frame directory " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (!old.empty() && !replace) {
        // A film of this run must not end in frames of another.
        error = "the frame directory " + dir + " holds " + std::to_string(old.size()) +
                " frames of an earlier run; give --replace-frames to remove them, or another directory";
        return false;
    }
    return true;
}

}  // namespace

bool isframename(const std::string& name) {
    // frame, at least five digits, .png
    if (name.size() < 14 || name.compare(0, 5, "frame") != 0 || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    // The name has at least 14 characters here (5 + 5 + 4), so frame00012.png has its digits at 5
    // to 9, while frame123.png is already refused.
    for (size_t i = 5; i < name.size() - 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool checkoutputs(const HeadlessOptions& options, const std::string& scoresfile, bool replaceframes,
                  std::string& error) {
    std::string why;
    if (!options.textfile.empty() && !canwritestream(options.textfile, why)) {
        error = "cannot write " + options.textfile + " (" + why + ")";
        return false;
    }
    if (!scoresfile.empty() && !canwritestream(scoresfile, why)) {
        error = "cannot write " + scoresfile + " (" + why + ")";
        return false;
    }
    if (!options.screenfile.empty() && !canwritewhole(options.screenfile, why)) {
        error = "cannot write " + options.screenfile + " (" + why + ")";
        return false;
    }
    if (!options.framesdir.empty() && !checkframes(options.framesdir, replaceframes, error)) return false;
    return true;
}

bool prepareframes(const std::string& dir, bool replace, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "cannot create the frame directory " + dir + (ec ? " (" + ec.message() + ")" : std::string());
        return false;
    }
    if (!checkframes(dir, replace, error)) return false;
    if (!replace) return true;
    std::vector<std::string> old;
    // The names are gathered before the first unlink, so the directory is not changed while it is
    // being read.
    framesin(dir, old);
    for (const std::string& name : old) {
        std::string path = dir + "/" + name;
        if (::unlink(path.c_str()) != 0) {
            error = "cannot remove the old frame " + path + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace quorl
