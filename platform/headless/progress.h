// The progress line a long headless run draws on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorl {

// The progress line of a long run: cycles done of the total, speed and time
// left, redrawn in place at most a few times a second.
struct Progress {
    std::FILE* out = nullptr;  // null: no progress line
    uint64_t total = 0;
    uint64_t first = 0;  // the cycle the run went on from (a checkpoint's)
    double started = 0;  // seconds on the steady clock
    double lastshown = -1;
    size_t shownwidth = 0;

    void update(uint64_t done);
    // Removes the line so that later output starts on a clean line.
    void clear();
};

// Seconds on a steady clock.
double nowseconds();

// A time left as the progress lines show it: "12 s", "3 min 07 s", "1 h 05 min".
std::string durationtext(double seconds);

}  // namespace quorl
