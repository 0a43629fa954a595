// What both files share: their limits, the text helpers, and a reader that
// checks every number of a file before anything in the world is changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorl {

// Longest name taken at a file prompt.
constexpr size_t MAXFILENAME = 1024;

// Breaks lines longer than width at their last space that fits.
std::string wrapwords(const std::string& text, size_t width);

// The largest files read, well above what the program writes (a world of
// six colonies of seven ants with 128 states is under 1 MiB), so that a
// device or a huge file is refused in bounded time and memory.
constexpr size_t MAXPARAMFILE = 64 * 1024;
constexpr size_t MAXWORLDFILE = 4 * 1024 * 1024;

// Appends printf-style text.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads a file by a layout in the manner of a formatted read: a space in a
// pattern takes any white space (also none), "%d" a decimal number, any
// other character must stand as written. The first problem is kept as one
// message naming the file, the number and what it is.
class LayoutReader {
  public:
    // Takes at most limit bytes of file into memory and reads from there; a
    // longer file fails as too large.
    LayoutReader(std::FILE* file, std::string name, size_t limit);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Matches literal text and white space (no "%d").
    bool text(const char* pattern);
    // Where the next numbers stand: a message names them as "ant 2 of colony
    // 1, row of state 3 footprint 4, turn" (parts below 0 are left out;
    // a colony alone is "colony 1, ..."). Put into words only for a message.
    void place(int colony, int ant = -1, int state = -1, int footprint = -1);
    // Reads one number; what names it in a message. The value must lie in
    // lo..hi, which default to the 16-bit range.
    bool number(int32_t& value, const char* what, int32_t lo = -32768, int32_t hi = 32767);
    // Sets the message for a value read that is wrong for another reason.
    void reject(const std::string& why);
    // Sets the message for a file that cannot be read whole for want of
    // memory.
    void nomemory();
    static constexpr const char* NOMEMORY = "there is not enough memory to read the file.";

  private:
    struct Place {
        int colony = -1, ant = -1, state = -1, footprint = -1;
    };
    int get() { return pos_ < end_ ? static_cast<unsigned char>(data_[pos_++]) : atend(); }
    int atend();
    void unget(int c) {
        if (c != EOF) --pos_;
    }
    void skipspace();
    // The rest of the word at the read position, for a message.
    std::string word(std::string prefix);
    std::string named(const Place& at, const char* what) const;
    void fail(const std::string& message);
    // What number tells of a word that is no number, and of one out of range.
    [[gnu::noinline]] bool notanumber(const char* what, const unsigned char* start, bool sign);
    [[gnu::noinline]] bool outside(const char* what, int32_t lo, int32_t hi);
    [[gnu::noinline]] bool endsbefore(const char* what);
    // What text tells of a word of its pattern from start that the file
    // matches only up to p.
    [[gnu::noinline]] bool unmatched(const char* start, const char* p);
    bool ended(const std::string& what);

    std::string name_;
    std::string error_;
    std::string data_;  // the file, up to limit + 1 bytes
    size_t pos_ = 0;
    size_t end_ = 0;  // where reading stops: the end of the file or the limit
    size_t limit_;
    int readerror_ = 0;      // errno of a read that failed
    bool toolarge_ = false;  // the reading came to the limit with more there
    bool more_ = false;      // the file holds more than limit bytes
    long count_ = 0;         // numbers read so far
    Place place_;
    Place lastplace_;            // where the last number read stands
    const char* lastwhat_ = "";  // and what it stands for
    size_t lastvaluestart_ = 0;  // and where it is written in data_
    size_t lastvalueend_ = 0;    // and where it ends
    static constexpr size_t MAXSHOWNDIGITS = 20;
    std::string lastvalue() const {
        size_t n = lastvalueend_ - lastvaluestart_;
        return data_.substr(lastvaluestart_, n < MAXSHOWNDIGITS ? n : MAXSHOWNDIGITS);
    }
};

}  // namespace quorl
