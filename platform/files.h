// Files named by the user, written and read so that no name can cost data
// or hang the program: whole-file writes that keep the old file when they
// fail, streams opened without blocking, and reads held to a size.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorl {

// Steps of a whole-file write a test can make fail, as a full disk would:
// one write of a piece, the flush and close, the rename over the old file.
enum : int { WRITESTEP = 0, CLOSESTEP = 1, RENAMESTEP = 2 };
using WriteFault = bool (*)(int step);

// The failure injection point of whole-file writes: while set, every
// writewhole of this thread asks it at each step and fails that step when
// it returns true. Returns the fault it replaces (null: none).
WriteFault setwritefault(WriteFault fault);

// Sets a write fault for a scope.
class ScopedWriteFault {
  public:
    explicit ScopedWriteFault(WriteFault fault) : old_(setwritefault(fault)) {}
    ~ScopedWriteFault() { setwritefault(old_); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

  private:
    WriteFault old_;
};

// Writes data as the whole content of name. A name not yet taken, or a
// regular file, gets a new file beside it that replaces it only once
// complete, with the old file's mode and (where permitted) owner; a file
// with other hard links, or one whose directory cannot take a new file, is
// written in place; a device or FIFO is written as it is, never waited on
// for long. Every write and the close are checked. Nothing the call did not
// create is removed. On failure false, and why holds the reason. The write
// fault of the thread, when set, can fail its steps.
bool writewhole(const std::string& name, std::string_view data, std::string& why);

// Whether writewhole could write name (true), or why not; creates nothing.
bool canwritewhole(const std::string& name, std::string& why);

// Whether a stream could be opened on name; creates nothing.
bool canwritestream(const std::string& name, std::string& why);

// Writes all of data to fd, a file, device, FIFO or pipe. A reader that is
// slow is waited for as long as it takes, but a stop request (set from a
// signal) ends a wait in which the reader takes nothing for a moment, and a
// reader that has gone is a broken pipe (SIGPIPE must be ignored). fd may
// block: a signal without SA_RESTART then ends a stalled write. False with
// the reason in why.
bool writestream(int fd, std::string_view data, const std::atomic<int>* stop, std::string& why);

// A stream output named by the user: written piece by piece as a run goes
// on, never blocking (see writestream), and closed with a check.
class OutStream {
  public:
    OutStream() = default;
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;
    ~OutStream();

    // Opens name truncated, or creates it, without waiting for a FIFO's
    // reader (none is a failure); false with why.
    bool open(const std::string& name, std::string& why);
    // Writes data whole; a failure closes the stream. False with why.
    bool write(std::string_view data, std::string& why);
    // False with why when the close reports an error.
    bool close(std::string& why);
    bool isopen() const { return fd_ >= 0; }
    // Goes on with name after a checkpoint: a regular file cut to length and
    // written on at its end; length -1 (it was no regular file) opens it as
    // open does. False with why.
    bool reopen(const std::string& name, int64_t length, std::string& why);
    // What reopen takes: the bytes in a regular file (those it held when
    // reopened and all written since), -1 for another kind, -2 closed.
    int64_t length() const { return fd_ < 0 ? -2 : regular_ ? length_ : -1; }

    // Read at every wait for the reader: set, the wait ends soon.
    const std::atomic<int>* stop = nullptr;

  private:
    int fd_ = -1;
    bool regular_ = false;
    int64_t length_ = 0;
};

// Whether OutStream::reopen could go on with name: it still holds at least
// length bytes (any length will do for -1). Creates nothing.
bool checkreopen(const std::string& name, int64_t length, std::string& why);

enum class OpenProblem { None, Missing, NotAFile };

// Opens name for reading: a regular file or a readable character device.
// The open never waits (a FIFO is refused, not waited on) and neither do
// reads of a device that has nothing to give: they fail instead.
std::FILE* openinput(const std::string& name, OpenProblem& problem);

// Reads all of name, a regular file, a character device or a pipe, holding
// at most limit bytes: a longer one is refused after limit+1 bytes read.
bool readbounded(const std::string& name, size_t limit, std::string& out, std::string& why);

// "1 MB" and the like, for messages about a size limit.
std::string sizetext(size_t bytes);

}  // namespace quorl
