/*
 * Draws and erases a one-line progress display that ends in no newline, so the next carriage
 * return overwrites it. update limits how often it draws and remembers the width shown, which both
 * the next update and clear use to blank old characters.
 */
#include "platform/headless/progress.h"

#include <chrono>
#include <cinttypes>

namespace quorl {

double nowseconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string durationtext(double seconds) {
    // Rounds to the nearest second before choosing the form, so 59.6 shows as 1 min 00 s.
    long s = static_cast<long>(seconds + 0.5);
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

void Progress::update(uint64_t done) {
    double now = nowseconds();
    // The first line waits a little, so that its speed means something.
    if (now - (lastshown >= 0 ? lastshown : started) < 0.25) return;
    lastshown = now;
    double elapsed = now - started;
    // Only cycles since first count: going on from 1000 and now at 1500 after 5 s gives 100
    // cycles/s.
    double rate = elapsed > 0 && done > first ? static_cast<double>(done - first) / elapsed : 0;
    char line[128];
    int n;
    if (rate > 0 && total > done) {
        double left = static_cast<double>(total - done) / rate;
        n = std::snprintf(line, sizeof line, "\rcycle %" PRIu64 " of %" PRIu64 ", %.0f cycles/s, %s left", done, total,
                          rate, durationtext(left).c_str());
    } else {
        n = std::snprintf(line, sizeof line, "\rcycle %" PRIu64 " of %" PRIu64, done, total);
    }
    if (n < 0) return;
    // snprintf returns the length it wanted, which may exceed what fitted.
    std::string text(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    // The leading carriage return takes no column.
    size_t width = text.size() - 1;
    // Blanks over what is left of a longer previous line.
    if (width < shownwidth) text.append(shownwidth - width, ' ');
    shownwidth = width;
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

void Progress::clear() {
    if (!out || !shownwidth) return;
    std::string blank = "\r" + std::string(shownwidth, ' ') + "\r";
    std::fputs(blank.c_str(), out);
    std::fflush(out);
    shownwidth = 0;
}

}  // namespace quorl
