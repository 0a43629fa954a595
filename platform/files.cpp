#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace quorl {

namespace {

// How long a write to a FIFO or device may wait for room before it fails.
constexpr int WRITEWAITMS = 2000;
// A temporary file of a run that ended is only removed once it is this old,
// so that another machine's save into a shared folder is never touched.
constexpr time_t STALESECONDS = 600;
constexpr const char* TEMPPREFIX = ".quorl-";

struct Failure {
    int err = 0;
    bool set(int e = errno) {
        if (!err) err = e ? e : EIO;
        return false;
    }
};

// Per thread: a sweep's workers write while a test on another thread fails
// its own writes.
thread_local WriteFault writefault = nullptr;

bool faulted(WriteFault fault, int step) { return fault && fault(step); }

std::string dirof(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool waitwritable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, WRITEWAITMS);
    } while (r < 0 && errno == EINTR);
    if (r == 0) errno = ETIMEDOUT;
    return r > 0;
}

bool writeall(int fd, std::string_view data, WriteFault fault, Failure& f) {
    // Pieces small enough that a test can fail the second of a small file.
    constexpr size_t CHUNK = 4096;
    size_t done = 0;
    while (done < data.size()) {
        if (faulted(fault, WRITESTEP)) return f.set(ENOSPC);
        size_t n = data.size() - done < CHUNK ? data.size() - done : CHUNK;
        ssize_t put = ::write(fd, data.data() + done, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitwritable(fd)) continue;
            return f.set();
        }
        if (put == 0) return f.set(EIO);
        done += static_cast<size_t>(put);
    }
    return true;
}

// Writes the file as it stands: truncated when regular, never created
// unless asked, never waited on to open.
bool writeinplace(const std::string& name, std::string_view data, WriteFault fault, bool create, Failure& f) {
    int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return f.set();
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 || f.set();
    bool regular = ok && S_ISREG(st.st_mode);
    if (ok && S_ISDIR(st.st_mode)) ok = f.set(EISDIR);
    if (ok && regular && ::ftruncate(fd, 0) != 0) ok = f.set();
    ok = ok && writeall(fd, data, fault, f);
    if (ok && faulted(fault, CLOSESTEP)) ok = f.set(ENOSPC);
    if (ok && regular && ::fsync(fd) != 0) ok = f.set();
    if (::close(fd) != 0 && ok) ok = f.set();
    return ok;
}

std::string tempname(const std::string& dir) {
    static std::atomic<unsigned> counter{0};
    unsigned long long n =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(counter.fetch_add(1)) << 40);
    std::string name = dir + "/" + TEMPPREFIX + std::to_string(::getpid()) + "-";
    const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 8; ++i, n /= 36) name += digits[n % 36];
    return name;
}

// Removes temporary files beside a target that a run which no longer goes
// on left behind (killed in the middle of a save): only our own, named by a
// process that has ended, and old.
void removestale(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const time_t now = std::time(nullptr);
    const size_t prefix = std::strlen(TEMPPREFIX);
    while (dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, TEMPPREFIX, prefix) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(e->d_name + prefix, &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime < STALESECONDS) continue;
        ::unlink(path.c_str());
    }
    ::closedir(d);
}

// Opens a temporary file for dir: nameless where the file system allows,
// so that nothing is left if the program dies before it is complete.
int opentemp(const std::string& dir, mode_t mode, bool& nameless, std::string& name) {
    // The name is given through /proc; without it the file would stay nameless.
    if (::access("/proc/self/fd", X_OK) == 0) {
        int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            nameless = true;
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    int fd = -1;
    nameless = false;
    removestale(dir);
    for (int tries = 0; tries < 100; ++tries) {
        name = tempname(dir);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives a nameless file the name, which must not be taken.
bool linkname(int fd, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Writes a new file beside target and puts it in target's place. dirfull:
// the directory could not take the new file.
bool replacefile(const std::string& target, const struct stat* old, std::string_view data, WriteFault fault, Failure& f,
                 bool& dirfull) {
    const std::string dir = dirof(target);
    const mode_t mode = old ? (old->st_mode & 0777) : 0666;
    bool nameless = false;
    std::string temp;
    int fd = opentemp(dir, mode, nameless, temp);
    if (fd < 0) {
        dirfull = errno == EACCES || errno == EPERM;
        return f.set();
    }
    if (old) {
        // The owner first: a change of owner clears the set-id bits.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && (now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not permitted: the file becomes the saver's, as a new one would.
        }
        ::fchmod(fd, old->st_mode & 07777);  // a file system without modes keeps its own
    }
    bool ok = writeall(fd, data, fault, f);
    if (ok && faulted(fault, CLOSESTEP)) ok = f.set(ENOSPC);
    // On disk before it takes an old file's place, so that a crash leaves
    // the old file or the new one; a new name has nothing to lose (frames
    // come often and are spared the wait).
    if (ok && old && ::fsync(fd) != 0) ok = f.set();
    if (nameless) {
        if (ok && faulted(fault, RENAMESTEP)) ok = f.set(ENOSPC);
        // A new name is taken at once; an old file is replaced by way of a
        // name of our own, which exists only between the link and the rename.
        bool placed = false;
        if (ok && !old) {
            placed = linkname(fd, target);
            if (!placed && errno != EEXIST) ok = f.set();
        }
        if (ok && !placed) {
            removestale(dir);
            bool linked = false;
            for (int tries = 0; tries < 100 && !linked; ++tries) {
                temp = tempname(dir);
                linked = linkname(fd, temp);
                if (!linked && errno != EEXIST) break;
            }
            if (!linked) {
                ok = f.set();
            } else if (::rename(temp.c_str(), target.c_str()) != 0) {
                ok = f.set();
                ::unlink(temp.c_str());
            }
        }
        if (::close(fd) != 0 && ok) ok = f.set();
        return ok;
    }
    if (::close(fd) != 0 && ok) ok = f.set();
    if (ok && faulted(fault, RENAMESTEP)) ok = f.set(ENOSPC);
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = f.set();
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool writable(const std::string& path, int how) { return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0; }

// What stands in the way of a new file of that name, or 0.
int cannotcreate(const std::string& name) {
    std::string dir = dirof(name);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (!writable(dir, W_OK | X_OK)) return errno;
    return 0;
}

}  // namespace

WriteFault setwritefault(WriteFault fault) {
    WriteFault old = writefault;
    writefault = fault;
    return old;
}

bool writewhole(const std::string& name, std::string_view data, std::string& why) {
    const WriteFault fault = writefault;
    Failure f;
    bool ok;
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ok = f.set(EISDIR);
        } else if (!S_ISREG(st.st_mode)) {
            // Devices and FIFOs are written as they are; nothing is renamed over them.
            ok = writeinplace(name, data, fault, false, f);
        } else {
            // Through a symbolic link the file it names is the one replaced.
            std::string target = name;
            if (char* real = ::realpath(name.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
            bool dirfull = false;
            if (st.st_nlink > 1) {
                // A new file would part the links: the content changes in place.
                ok = writeinplace(target, data, fault, false, f);
            } else {
                ok = replacefile(target, &st, data, fault, f, dirfull);
                if (!ok && dirfull && writable(target, W_OK)) {
                    f = Failure{};
                    ok = writeinplace(target, data, fault, false, f);
                }
            }
        }
    } else {
        struct stat lst {};
        if (::lstat(name.c_str(), &lst) == 0) {
            // A link to nothing yet: writing through it creates the file it names.
            ok = writeinplace(name, data, fault, true, f);
        } else {
            bool dirfull = false;
            ok = replacefile(name, nullptr, data, fault, f, dirfull);
        }
    }
    if (!ok) why = std::strerror(f.err);
    return ok;
}

namespace {

// The error that writing name would meet, 0 for none. whole: the file is
// written as a whole, which a regular file allows when it can be replaced
// beside or changed in place.
int writeproblem(const std::string& name, bool whole) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? cannotcreate(name) : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (whole && S_ISREG(st.st_mode)) return cannotcreate(name) && !writable(name, W_OK) ? errno : 0;
    return writable(name, W_OK) ? 0 : errno;
}

bool canwrite(const std::string& name, bool whole, std::string& why) {
    int err = writeproblem(name, whole);
    if (err) why = std::strerror(err);
    return err == 0;
}

}  // namespace

bool canwritewhole(const std::string& name, std::string& why) { return canwrite(name, true, why); }

bool canwritestream(const std::string& name, std::string& why) { return canwrite(name, false, why); }

namespace {

// How often a write that waits for its reader looks at the stop request,
// and how long, once a stop is asked for, the reader may take nothing
// before the write gives up.
constexpr int STOPLOOKMS = 100;
constexpr int STOPGRACEMS = 500;

bool stopasked(const std::atomic<int>* stop) { return stop && stop->load(std::memory_order_relaxed); }

}  // namespace

bool writestream(int fd, std::string_view data, const std::atomic<int>* stop, std::string& why) {
    // At most PIPE_BUF a write, so that a pipe that polled writable takes
    // the piece without blocking even when fd itself blocks.
    constexpr size_t PIECE = PIPE_BUF;
    size_t done = 0;
    int idlems = 0;
    while (done < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, STOPLOOKMS);
        if (r < 0 && errno != EINTR) {
            why = std::strerror(errno);
            return false;
        }
        if (r <= 0) {
            // No room: the reader is slow, or has stopped reading.
            if (stopasked(stop) && (idlems += STOPLOOKMS) >= STOPGRACEMS) {
                why = "no one read it when the run was stopped";
                return false;
            }
            continue;
        }
        size_t n = data.size() - done < PIECE ? data.size() - done : PIECE;
        ssize_t put = ::write(fd, data.data() + done, n);
        if (put < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            why = std::strerror(errno);
            return false;
        }
        if (put == 0) {
            why = std::strerror(EIO);
            return false;
        }
        done += static_cast<size_t>(put);
        idlems = 0;
    }
    return true;
}

OutStream::~OutStream() {
    std::string why;
    close(why);
}

bool OutStream::open(const std::string& name, std::string& why) {
    std::string ignored;
    close(ignored);
    // A FIFO with no reader fails here instead of waiting for one; the
    // stream stays unblocked so that no write can hang the run.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    length_ = 0;
    return true;
}

bool OutStream::write(std::string_view data, std::string& why) {
    if (fd_ < 0) {
        why = std::strerror(EBADF);
        return false;
    }
    if (writestream(fd_, data, stop, why)) {
        length_ += static_cast<int64_t>(data.size());
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    return false;
}

bool OutStream::close(std::string& why) {
    if (fd_ < 0) return true;
    int r = ::close(fd_);
    fd_ = -1;
    if (r != 0 && errno != EINTR) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool checkreopen(const std::string& name, int64_t length, std::string& why) {
    if (length < 0) return canwritestream(name, why);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "no longer a regular file";
        return false;
    }
    if (st.st_size < length) {
        why = "shorter than at the checkpoint: " + std::to_string(st.st_size) + " bytes, not " + std::to_string(length);
        return false;
    }
    if (::access(name.c_str(), W_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool OutStream::reopen(const std::string& name, int64_t length, std::string& why) {
    if (length < 0) return open(name, why);
    std::string ignored;
    close(ignored);
    fd_ = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    int err = fd_ < 0 ? errno : ::fstat(fd_, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (!err && st.st_size < length) err = EINVAL;
    if (!err && (::ftruncate(fd_, static_cast<off_t>(length)) != 0 || ::lseek(fd_, 0, SEEK_END) < 0)) err = errno;
    if (err) {
        why = std::strerror(err);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    regular_ = true;
    length_ = length;
    return true;
}

std::FILE* openinput(const std::string& name, OpenProblem& problem) {
    problem = OpenProblem::None;
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = OpenProblem::Missing;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        problem = OpenProblem::NotAFile;
        return nullptr;
    }
    // A device stays unblocked: a terminal with nothing typed ends the read.
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        problem = OpenProblem::Missing;
    }
    return f;
}

bool readbounded(const std::string& name, size_t limit, std::string& out, std::string& why) {
    out.clear();
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "it is a directory";
    } else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        why = "it is not a file";
    } else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        why = "it is larger than " + sizetext(limit);
    }
    if (why.empty() && S_ISFIFO(st.st_mode)) {
        // Unblocked, a pipe whose writer has not come yet reads as empty: it
        // is opened again, waiting for the writer as the user asked.
        int waited = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat again {};
        if (waited < 0) {
            why = std::strerror(errno);
        } else if (::fstat(waited, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
            why = "it was replaced while being opened";
            ::close(waited);
        } else {
            ::close(fd);
            fd = waited;
        }
    }
    if (!why.empty()) {
        ::close(fd);
        return false;
    }
    // A pipe or terminal is waited on as the user asked; the open was not.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        size_t take = static_cast<size_t>(n);
        if (out.size() + take > limit) {
            why = "it is larger than " + sizetext(limit);
            break;
        }
        out.append(buffer, take);
    }
    ::close(fd);
    if (!why.empty()) out.clear();
    return why.empty();
}

std::string sizetext(size_t bytes) {
    constexpr size_t KIB = 1024, MIB = KIB * KIB;
    if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
    if (bytes >= KIB && bytes % KIB == 0) return std::to_string(bytes / KIB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace quorl
