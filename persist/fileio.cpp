#include "persist/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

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
    // A break only turns a space into a newline: the text is changed in place.
    std::string out = text;
    size_t linestart = 0;
    size_t lastspace = std::string::npos;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') {
            linestart = i + 1;
            lastspace = std::string::npos;
            continue;
        }
        if (c == ' ') lastspace = i;
        if (i + 1 - linestart > width && lastspace != std::string::npos) {
            out[lastspace] = '\n';
            linestart = lastspace + 1;
            lastspace = std::string::npos;
        }
    }
    return out;
}

// --- reading -------------------------------------------------------------

LayoutReader::LayoutReader(std::FILE* file, std::string name, size_t limit) : name_(std::move(name)), limit_(limit) {
    struct stat st {};
    if (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        toolarge_ = true;
        fail("");
        return;
    }
    // In memory, so that reading a character costs no call; a device gives
    // no more than one byte past the limit. A plain file is taken at once;
    // what is not one (or a file that grew meanwhile) comes in pieces,
    // appended as they come, so that a short one costs only its own size.
    bool done = false;
    auto stopshort = [&] {
        if (std::ferror(file)) readerror_ = errno ? errno : EIO;
        done = true;
    };
    if (S_ISREG(st.st_mode)) {
        const size_t size = static_cast<size_t>(st.st_size) + 1;
        const size_t want = size < limit_ + 1 ? size : limit_ + 1;
        data_.resize(want);
        const size_t n = std::fread(data_.data(), 1, want, file);
        data_.resize(n);
        // fread stops short only at the end or at an error.
        if (n < want) stopshort();
    }
    char piece[4096];
    while (!done && data_.size() <= limit_) {
        const size_t left = limit_ + 1 - data_.size();
        const size_t want = left < sizeof piece ? left : sizeof piece;
        const size_t n = std::fread(piece, 1, want, file);
        data_.append(piece, n);
        if (n < want) stopshort();
    }
    end_ = data_.size() < limit_ ? data_.size() : limit_;
    // What lies past the limit only tells that there is more; without it
    // the string's own terminator ends every scan, which then needs no
    // bound of its own.
    more_ = data_.size() > limit_;
    data_.resize(end_);
}

int LayoutReader::atend() {
    if (pos_ >= limit_ && more_) toolarge_ = true;
    return EOF;
}

void LayoutReader::place(int colony, int ant, int state, int footprint) {
    place_.colony = colony;
    place_.ant = ant;
    place_.state = state;
    place_.footprint = footprint;
}

std::string LayoutReader::named(const Place& at, const char* what) const {
    std::string n;
    if (at.ant >= 0) {
        appendf(n, "ant %d of colony %d, ", at.ant, at.colony);
        if (at.state >= 0) appendf(n, "row of state %d footprint %d, ", at.state, at.footprint);
    } else if (at.colony >= 0) {
        appendf(n, "colony %d, ", at.colony);
    }
    return n + what;
}

namespace {

// The C locale's white space. Compared, not looked up: a lookup costs the
// comparison of what it finds all the same, and a sanitizer build checks
// the arithmetic of its index besides.
inline bool isspacechar(unsigned c) { return c == ' ' || c - '\t' < 5u; }

// The end of the run of spaces from p on; the string's terminator stops it.
inline const unsigned char* skipspaces(const unsigned char* p) {
    while (isspacechar(*p)) ++p;
    return p;
}

}  // namespace

void LayoutReader::skipspace() {
    const auto* s = reinterpret_cast<const unsigned char*>(data_.c_str());
    pos_ = static_cast<size_t>(skipspaces(s + pos_) - s);
    if (pos_ == end_) atend();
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
    if (!error_.empty()) return;
    // Whatever the reader made of the cut end, the size is the reason.
    if (toolarge_)
        error_ = name_ + ": the file is larger than " + sizetext(limit_) + ", more than any such file holds.";
    else
        error_ = name_ + ": " + message;
}

bool LayoutReader::ended(const std::string& what) {
    if (readerror_) {
        fail(std::string("cannot be read (") + std::strerror(readerror_) + ").");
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
        // One word of the layout, matched in place: the string's terminator
        // matches no letter of it.
        const char* start = p;
        const char* q = data_.c_str() + pos_;
        const char* const from = q;
        while (*p != ' ' && *p && *q == *p) {
            ++p;
            ++q;
        }
        pos_ += static_cast<size_t>(q - from);
        if (*p != ' ' && *p) return unmatched(start, p);
    }
    return true;
}

bool LayoutReader::unmatched(const char* start, const char* p) {
    const char* end = p;
    while (*end && *end != ' ') ++end;
    int c = get();
    const std::string expected(start, end), matched(start, p);
    std::string after;
    if (count_ > 0) appendf(after, "number %ld (%s)", count_, named(lastplace_, lastwhat_).c_str());
    std::string m;
    if (c == EOF && matched.empty()) {
        if (readerror_) return ended(expected);
        m = "the file ends after " + after + ", where \"" + expected + "\" should follow.";
    } else {
        unget(c);
        m = "\"" + expected + "\" should follow " + (after.empty() ? std::string("at the start") : after) + ", not \"" +
            word(matched) + "\".";
    }
    fail(m);
    return false;
}

bool LayoutReader::number(int32_t& value, const char* what, int32_t lo, int32_t hi) {
    if (failed()) return false;
    // One pass over the characters, each looked at once; the string's
    // terminator ends the scans. What a sanitizer and fuzzing build trace
    // is every comparison, so there are few.
    const auto* s = reinterpret_cast<const unsigned char*>(data_.c_str());
    const unsigned char* start = skipspaces(s + pos_);
    const unsigned char* p = start;
    // A sign is looked for only where no digit stands.
    bool negative = false, sign = false;
    if (*p - unsigned{'0'} >= 10u) {
        negative = *p == '-';
        sign = negative || *p == '+';
        if (sign) ++p;
    }
    const unsigned char* const first = p;
    // Past 2^40 the value only tells that it is far too large; the bits
    // above keep that whatever more digits come.
    uint64_t v = 0, above = 0;
    for (unsigned d; (d = *p - unsigned{'0'}) < 10u; ++p) {
        v = v * 10 + d;
        above |= v >> 40;
    }
    if (p == first) return notanumber(what, start, sign);
    pos_ = static_cast<size_t>(p - s);
    if (pos_ == end_) atend();
    ++count_;
    lastwhat_ = what;
    // Field by field: a sanitizer build makes a copy of the whole a call.
    lastplace_.colony = place_.colony;
    lastplace_.ant = place_.ant;
    lastplace_.state = place_.state;
    lastplace_.footprint = place_.footprint;
    // The number as written stands in data_ from start; only a message
    // copies it, so reading one costs no string.
    lastvaluestart_ = static_cast<size_t>(start - s);
    lastvalueend_ = pos_;
    // Above a million (or 2^40) is out of every range.
    if ((v | above << 20) > 1000000) return outside(what, lo, hi);
    const int64_t n = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    if (n < lo || n > hi) return outside(what, lo, hi);
    value = static_cast<int32_t>(n);
    return true;
}

// The messages are made apart from number, which then keeps nothing of its
// own in memory: a sanitizer build pays for every such thing at every call.
bool LayoutReader::notanumber(const char* what, const unsigned char* start, bool sign) {
    const auto* s = reinterpret_cast<const unsigned char*>(data_.c_str());
    // The file ends where the number should start: it is not counted.
    pos_ = static_cast<size_t>(start - s);
    if (pos_ == end_) {
        atend();
        return endsbefore(what);
    }
    ++count_;
    lastwhat_ = what;
    lastplace_ = place_;
    // A sign is taken, and shown before the rest of its word.
    const char taken = sign ? static_cast<char>(*start) : '\0';
    pos_ += sign;
    std::string m;
    appendf(m, "number %ld (%s) is \"%s\", not a number.", count_, named(place_, what).c_str(),
            word(taken ? std::string(1, taken) : std::string()).c_str());
    fail(m);
    return false;
}

bool LayoutReader::endsbefore(const char* what) { return ended(named(place_, what)); }

bool LayoutReader::outside(const char* what, int32_t lo, int32_t hi) {
    std::string m;
    appendf(m, "number %ld (%s) is %s, outside %d..%d.", count_, named(place_, what).c_str(), lastvalue().c_str(), lo,
            hi);
    fail(m);
    return false;
}

void LayoutReader::reject(const std::string& why) {
    std::string m;
    appendf(m, "number %ld (%s) is %s, %s.", count_, named(lastplace_, lastwhat_).c_str(), lastvalue().c_str(),
            why.c_str());
    fail(m);
}

void LayoutReader::nomemory() { fail(NOMEMORY); }

}  // namespace quorl
