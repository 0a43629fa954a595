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

// Parses a script; on an error returns false with a message in error.
bool parsescript(std::string_view text, std::vector<ScriptItem>& items, std::string& error);

}  // namespace quorl
