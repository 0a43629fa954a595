// Files named by the user, written and read so that no name can cost data
// or hang the program: whole-file writes that keep the old file when they
// fail, streams opened without blocking, and reads held to a size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quorl {

// Steps of a whole-file write a test can make fail, as a full disk would:
// one write of a piece, the flush and close, the rename over the old file.
enum : int { WRITESTEP = 0, CLOSESTEP = 1, RENAMESTEP = 2 };
using WriteFault = bool (*)(int step);

// Writes data as the whole content of name. A name not yet taken, or a
// regular file, gets a new file beside it that replaces it only once
// complete, with the old file's mode and (where permitted) owner; a file
// with other hard links, or one whose directory cannot take a new file, is
// written in place; a device or FIFO is written as it is, never waited on
// for long. Every write and the close are checked. Nothing the call did not
// create is removed. On failure false, and why holds the reason.
bool writewhole(const std::string& name, std::string_view data, std::string& why, WriteFault fault = nullptr);

// Whether writewhole could write name (true), or why not; creates nothing.
bool canwritewhole(const std::string& name, std::string& why);

// Whether a stream could be opened on name; creates nothing.
bool canwritestream(const std::string& name, std::string& why);

// Opens name for writing as a stream (truncated, or created), without
// waiting for a FIFO's reader; null with why on failure.
std::FILE* openstream(const std::string& name, std::string& why);

// Going on with a stream after a checkpoint. streamlength is where a stream
// stands now (flushed), or -1 when it is not a regular file. checkreopen
// tells whether name still holds at least length bytes (any length will do
// for -1) and creates nothing; reopenstream then opens it cut to length and
// positioned at its end (with -1 as openstream would). Null with why.
int64_t streamlength(std::FILE* f);
bool checkreopen(const std::string& name, int64_t length, std::string& why);
std::FILE* reopenstream(const std::string& name, int64_t length, std::string& why);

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
