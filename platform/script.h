// The input script: keys, waits and mouse items, as quorl-headless and the
// browser's test mode read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

struct ScriptItem {
    enum Kind : uint8_t { Key, Wait, Sleep, Move, Click };
    Kind kind;
    int a = 0;  // key code (0 for an extended key's first half), count, ms, dx, buttons
    int b = 0;  // dy
};

// The longest script file read: some hundred thousand items, far more than
// any run needs, and a bound on what a device or a huge file can cost.
constexpr size_t MAXSCRIPTFILE = 4 * 1024 * 1024;

// Reads a script file (a regular file, a pipe or a device) of at most
// MAXSCRIPTFILE bytes; false with a message naming it.
bool readscriptfile(const std::string& path, std::string& text, std::string& error);

// Parses a script; on an error returns false with a message in error.
bool parsescript(std::string_view text, std::vector<ScriptItem>& items, std::string& error);

}  // namespace quorl
