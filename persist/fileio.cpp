#include "persist/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "display/screen.h"
#include "platform/platform.h"
#include "platform/waitkey.h"

namespace quorl {

void appendf(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.pop_back();
    out += big;
}

std::string wrapwords(const std::string& text, size_t width) {
    std::string out;
    size_t linestart = 0;  // in out
    size_t lastspace = std::string::npos;
    for (char c : text) {
        out += c;
        if (c == '\n') {
            linestart = out.size();
            lastspace = std::string::npos;
            continue;
        }
        if (c == ' ') lastspace = out.size() - 1;
        if (out.size() - linestart > width && lastspace != std::string::npos) {
            out[lastspace] = '\n';
            linestart = lastspace + 1;
            lastspace = std::string::npos;
        }
    }
    return out;
}

void tellandwait(World& w, const std::string& message) {
    w.platform.print(message);
    waitkey(w);
}

void savetext(World& w, const std::string& name, const std::string& text) {
    if (!savefile(w, name, text)) tellandwait(w, FILEERROR);
}

void tellnotfound(World& w, const std::string& name) {
    std::string m;
    appendf(m, "Can't find file %s.  Press ENTER to continue.\n", name.c_str());
    tellandwait(w, m);
}

void telldamaged(World& w, const LayoutReader& reader) {
    // Diagnoses are longer than the fixed messages: they are broken to fit.
    tellandwait(w, wrapwords(reader.error(), 79) + "\nPress ENTER to continue.\n");
}

bool askname(World& w, const char* const lines[4], std::string& name) {
    entertextmode(w);
    for (int i = 0; i < 4; ++i) w.platform.print(lines[i]);
    std::string word;
    WordResult r = w.platform.readword(word, MAXFILENAME);
    if (r == WordResult::Cancelled) return false;
    if (r == WordResult::TooLong) {
        std::string m;
        appendf(m, "A name can have at most %zu characters; nothing was read or written.  Press ENTER to continue.\n",
                MAXFILENAME);
        tellandwait(w, wrapwords(m, 79));
        return false;
    }
    name = word;
    return true;
}

namespace {

// Steps a test can make fail.
enum { WRITESTEP = 0, CLOSESTEP = 1, RENAMESTEP = 2 };

bool injected(World& w, int step) {
    if (w.savefails && w.savefails(step)) {
        errno = ENOSPC;
        return true;
    }
    return false;
}

bool writeall(World& w, int fd, const std::string& text) {
    constexpr size_t CHUNK = 4096;
    size_t done = 0;
    while (done < text.size()) {
        if (injected(w, WRITESTEP)) return false;
        size_t n = text.size() - done < CHUNK ? text.size() - done : CHUNK;
        ssize_t put = ::write(fd, text.data() + done, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool writeinplace(World& w, const std::string& name, const std::string& text) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    bool ok = writeall(w, fd, text);
    if (injected(w, CLOSESTEP)) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

bool savefile(World& w, const std::string& name, const std::string& text) {
    struct stat st {};
    std::string target = name;
    bool exists = false;
    if (::stat(name.c_str(), &st) == 0) {
        // Devices and FIFOs are written as they are; nothing is renamed over them.
        if (!S_ISREG(st.st_mode)) return writeinplace(w, name, text);
        exists = true;
        // Through a symbolic link the file it names is the one replaced.
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            target = real;
            std::free(real);
        } else {
            struct stat lst {};
            if (::lstat(name.c_str(), &lst) != 0 || S_ISLNK(lst.st_mode)) return writeinplace(w, name, text);
        }
    } else {
        struct stat lst {};
        // A link to nothing yet: writing through it creates the file it names.
        if (::lstat(name.c_str(), &lst) == 0) return writeinplace(w, name, text);
    }

    size_t slash = target.rfind('/');
    std::string temp = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    temp += ".quorl.XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);  // a file system without modes keeps its own
    bool ok = writeall(w, fd, text);
    if (ok && (injected(w, CLOSESTEP) || ::fsync(fd) != 0)) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && (injected(w, RENAMESTEP) || ::rename(temp.c_str(), target.c_str()) != 0)) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// --- reading -------------------------------------------------------------

int LayoutReader::get() { return std::getc(file_); }

void LayoutReader::unget(int c) {
    if (c != EOF) std::ungetc(c, file_);
}

void LayoutReader::skipspace() {
    int c;
    do {
        c = get();
    } while (c != EOF && std::isspace(c));
    unget(c);
}

std::string LayoutReader::word(std::string prefix) {
    constexpr size_t SHOWN = 20;
    std::string out = std::move(prefix);
    if (out.empty()) skipspace();
    int c;
    while ((c = get()) != EOF && !std::isspace(c)) {
        if (out.size() >= SHOWN) {
            out += "...";
            break;
        }
        out += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    return out;
}

void LayoutReader::fail(const std::string& message) {
    if (error_.empty()) error_ = name_ + ": " + message;
}

bool LayoutReader::ended(const std::string& what) {
    if (std::ferror(file_)) {
        fail(std::string("cannot be read (") + std::strerror(errno) + ").");
    } else {
        std::string m;
        appendf(m, "the file ends before number %ld (%s).", count_ + 1, what.c_str());
        fail(m);
    }
    return false;
}

bool LayoutReader::text(const char* pattern) {
    if (failed()) return false;
    for (const char* p = pattern; *p;) {
        if (*p == ' ') {
            skipspace();
            ++p;
            continue;
        }
        // One word of the layout.
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string expected(p, end);
        std::string matched;
        for (; p < end; ++p) {
            int c = get();
            if (c == *p) {
                matched += static_cast<char>(c);
                continue;
            }
            std::string after;
            if (count_ > 0) appendf(after, "number %ld (%s)", count_, lastwhat_.c_str());
            std::string m;
            if (c == EOF && matched.empty()) {
                if (std::ferror(file_)) return ended(expected);
                m = "the file ends after " + after + ", where \"" + expected + "\" should follow.";
            } else {
                unget(c);
                m = "\"" + expected + "\" should follow " + (after.empty() ? std::string("at the start") : after) +
                    ", not \"" + word(matched) + "\".";
            }
            fail(m);
            return false;
        }
    }
    return true;
}

bool LayoutReader::number(int32_t& value, const std::string& what, int32_t lo, int32_t hi) {
    if (failed()) return false;
    skipspace();
    int c = get();
    if (c == EOF) return ended(what);
    ++count_;
    lastwhat_ = what;
    std::string token;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        token += static_cast<char>(c);
        c = get();
    }
    if (c == EOF || !std::isdigit(c)) {
        unget(c);
        std::string m;
        appendf(m, "number %ld (%s) is \"%s\", not a number.", count_, what.c_str(), word(token).c_str());
        fail(m);
        return false;
    }
    int64_t v = 0;
    bool huge = false;
    for (; c != EOF && std::isdigit(c); c = get()) {
        if (token.size() < 20) token += static_cast<char>(c);
        v = v * 10 + (c - '0');
        if (v > 1000000) {
            v = 1000000;
            huge = true;
        }
    }
    unget(c);
    if (negative) v = -v;
    lastvalue_ = token;
    if (huge || v < lo || v > hi) {
        std::string m;
        appendf(m, "number %ld (%s) is %s, outside %d..%d.", count_, what.c_str(), token.c_str(), lo, hi);
        fail(m);
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

void LayoutReader::reject(const std::string& why) {
    std::string m;
    appendf(m, "number %ld (%s) is %s, %s.", count_, lastwhat_.c_str(), lastvalue_.c_str(), why.c_str());
    fail(m);
}

}  // namespace quorl
