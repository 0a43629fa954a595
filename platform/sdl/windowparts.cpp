/*
 * Turns key events, pointer motion, window sizes and tones into plain values, without calling SDL
 * itself. Two classes keep state between calls: the gatherer holds timed samples and a remainder
 * until they are read, and the tracker holds the last places of window and pointer, so both depend
 * on events arriving in order. The other functions work from their arguments alone, with
 * squarewave handing its phase back through one of them.
 */
#include "platform/sdl/windowparts.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fonts.h"

namespace quorl {

namespace {

struct ExtendedKey {
    SDL_Keycode key;
    int scan;
};

// PC scan codes of the keys that arrive as 0 then a scan code.
constexpr ExtendedKey extendedkeys[] = {
    {SDLK_UP, 72},     {SDLK_DOWN, 80},     {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},  {SDLK_HOME, 71}, {SDLK_END, 79},
    {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83}, {SDLK_F1, 59},   {SDLK_F2, 60},
    {SDLK_F3, 61},     {SDLK_F4, 62},       {SDLK_F5, 63},     {SDLK_F6, 64},     {SDLK_F7, 65},   {SDLK_F8, 66},
    {SDLK_F9, 67},     {SDLK_F10, 68},      {SDLK_F12, 134},
};

// The keypad's second meaning while Num Lock is off; with it on, the digits
// come as text input.
constexpr ExtendedKey keypadkeys[] = {
    {SDLK_KP_8, 72}, {SDLK_KP_2, 80}, {SDLK_KP_4, 75}, {SDLK_KP_6, 77}, {SDLK_KP_7, 71},
    {SDLK_KP_1, 79}, {SDLK_KP_9, 73}, {SDLK_KP_3, 81}, {SDLK_KP_0, 82}, {SDLK_KP_PERIOD, 83},
};

}  // namespace

KeyAction translatekey(SDL_Keycode key, uint16_t mod) {
    const bool alt = (mod & KMOD_ALT) != 0;
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return alt ? KeyAction{KeyAction::Fullscreen, 0} : KeyAction{KeyAction::Code, 13};
        case SDLK_F11:
            return {KeyAction::Fullscreen, 0};
        case SDLK_ESCAPE:
            return {KeyAction::Code, 27};
        case SDLK_BACKSPACE:
            return {KeyAction::Code, 8};
        case SDLK_TAB:
            return {KeyAction::Code, 9};
        default:
            break;
    }
    for (const ExtendedKey& e : extendedkeys)
        if (e.key == key) return {KeyAction::Extended, e.scan};
    // With Num Lock on, a keypad digit falls through to None here; giving it a code as well would
    // enter it twice, once as a key and once as text.
    if ((mod & KMOD_NUM) == 0)
        for (const ExtendedKey& e : keypadkeys)
            if (e.key == key) return {KeyAction::Extended, e.scan};
    return {};
}

void textcodes(const char* utf8, std::vector<int>& codes) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        // Control codes below 32 and delete (127) are dropped too; Enter, Tab, Backspace and
        // Escape get their codes from translatekey.
        if (*p >= 32 && *p < 127) codes.push_back(*p);
        // Bytes of a longer sequence all have the top bit set: skipped whole.
    }
}

void MotionGatherer::add(double mx, double my, uint64_t nowms) {
    // Motion within the same millisecond is merged, so a burst of events uses one of the limited
    // samples.
    if (!samples_.empty() && samples_.back().ms == nowms) {
        samples_.back().x += mx;
        samples_.back().y += my;
        return;
    }
    // The oldest samples go first, which keeps the list in time order; the sliding window in take
    // relies on that.
    while (!samples_.empty() && (samples_.size() >= MAXSAMPLES || samples_.front().ms + KEEPMS < nowms))
        samples_.erase(samples_.begin());
    samples_.push_back({nowms, mx, my});
}

void MotionGatherer::clear() {
    samples_.clear();
    carryx_ = carryy_ = 0;
}

void MotionGatherer::take(uint64_t nowms, int& cx, int& cy) {
    cx = cy = 0;
    // Too early for a new packet: the reading is zero, but the samples stay and count in a later
    // one.
    if (nowms < lastms_ + PACKETMS) return;
    const uint64_t span = nowms - lastms_;
    lastms_ = nowms;
    double sx = 0, sy = 0;
    if (span <= 2 * PACKETMS) {
        // Read about as often as packets come: everything, nothing lost.
        for (const Sample& s : samples_) {
            sx += s.x;
            sy += s.y;
        }
        sx += carryx_;
        sy += carryy_;
    } else {
        // Read seldom: the busiest stretch one packet long stands for the
        // whole, so slow motion over a long time stays weak.
        double best = -1;
        // Both ends of the window only move forward, so each sample is added once and subtracted
        // once. The window from begin holds at least that sample, since its own time is below its
        // time plus PACKETMS.
        size_t end = 0;
        double wx = 0, wy = 0;
        for (size_t begin = 0; begin < samples_.size(); ++begin) {
            while (end < samples_.size() && samples_[end].ms < samples_[begin].ms + PACKETMS) {
                wx += samples_[end].x;
                wy += samples_[end].y;
                ++end;
            }
            double strength = std::max(std::fabs(wx), std::fabs(wy));
            if (strength > best) {
                best = strength;
                sx = wx;
                sy = wy;
            }
            wx -= samples_[begin].x;
            wy -= samples_[begin].y;
        }
    }
    samples_.clear();
    // Whole pixels of four mickeys; the rest waits for the next reading.
    double px = std::trunc(sx / 4), py = std::trunc(sy / 4);
    // The limit keeps a reading within 32000 mickeys either way. After a short span, what was cut
    // off stays in the carry.
    px = std::clamp(px, -8000.0, 8000.0);
    py = std::clamp(py, -8000.0, 8000.0);
    // A sum of 10 mickeys gives 2 pixels, reports 8 and carries 2. After a long span the carry is
    // zeroed, because the reading is one chosen stretch and not a running total.
    carryx_ = span <= 2 * PACKETMS ? sx - px * 4 : 0;
    carryy_ = span <= 2 * PACKETMS ? sy - py * 4 : 0;
    cx = static_cast<int>(px) * 4;
    cy = static_cast<int>(py) * 4;
}

// With countdown 5 and 1020 polls so far, the limits are 4 and 3, so 3 cycles pass quietly. At
// 1023 polls the result is 0, as the next poll is the 1024th.
uint32_t quietspan(uint32_t countdown, uint32_t kbcalls) {
    const uint32_t tocadence = countdown > 0 ? countdown - 1 : 0;
    return std::min(tocadence, 1023 - kbcalls % 1024);
}

void PointerTracker::windowat(int x, int y) {
    winx_ = x;
    winy_ = y;
}

// Places are compared on the desktop: if the window moves 10 right while the pointer's place
// inside it drops by 10, dx is 0. After lost(), dx and dy are still written but mean nothing; that
// call only sets the new starting place.
bool PointerTracker::at(int x, int y, int& dx, int& dy) {
    const int gx = winx_ + x, gy = winy_ + y;
    dx = gx - lastx_;
    dy = gy - lasty_;
    const bool known = known_;
    lastx_ = gx;
    lasty_ = gy;
    known_ = true;
    return known;
}

Box screenbox(int fbw, int outw, int outh) {
    const int basew = fbw, baseh = fbw * 3 / 4;
    Box b;
    if (basew <= 0 || outw <= 0 || outh <= 0) return b;
    // For a 640 wide mode in 1920 x 1080, k is the smaller of 3 and 2, giving 1280 x 960 at (320,
    // 60).
    int k = std::min(outw / basew, outh / baseh);
    if (k >= 1) {
        b.w = basew * k;
        b.h = baseh * k;
    } else if (outw * 3 <= outh * 4) {
        // The output is no wider than 4:3, so its width decides: 500 x 400 gives 500 x 375.
        b.w = outw;
        b.h = outw * 3 / 4;
    } else {
        b.h = outh;
        b.w = outh * 4 / 3;
    }
    b.x = (outw - b.w) / 2;
    b.y = (outh - b.h) / 2;
    return b;
}

void initialwindowsize(int deskw, int deskh, int& w, int& h) {
    // Room for the window's frame and the desktop's panels.
    int k = std::min((deskw - 32) / 640, (deskh - 48) / 480);
    k = std::max(k, 1);
    w = 640 * k;
    h = 480 * k;
}

Box cursorbox(const Box& screen, int row, int col) {
    if (row < 0 || row >= Console::ROWS || col < 0 || col >= Console::COLS) return {};
    // Edges are scaled one by one so neighbouring cells meet without gaps.
    auto sx = [&](int px) { return screen.x + px * screen.w / TEXTW; };
    auto sy = [&](int px) { return screen.y + px * screen.h / TEXTH; };
    Box b;
    b.x = sx(col * 8);
    // The width is the distance between two scaled edges, not a scaled 8, so rounding cannot open
    // a gap before the next cell.
    b.w = sx(col * 8 + 8) - b.x;
    b.y = sy(row * 16 + 14);
    b.h = sy(row * 16 + 16) - b.y;
    return b;
}

std::string nodisplayreason(const char* driver, const char* display, const char* wayland) {
    auto set = [](const char* v) { return v && *v; };
    auto named = [&](const char* name) { return set(driver) && strcasecmp(driver, name) == 0; };
    const std::string x = set(display) ? "the X display " + std::string(display) + " cannot be opened" : "";
    const std::string w = set(wayland) ? "the Wayland display " + std::string(wayland) + " cannot be opened" : "";
    // A driver asked for by name is judged by its own variable alone, whatever the other holds. An
    // empty variable counts as unset.
    if (named("x11")) return set(display) ? x : "DISPLAY is not set";
    if (named("wayland")) return set(wayland) ? w : "WAYLAND_DISPLAY is not set";
    if (set(driver)) return "the video driver " + std::string(driver) + " named by SDL_VIDEODRIVER is not available";
    if (set(display) && set(wayland))
        return "neither the X display " + std::string(display) + " nor the Wayland display " + wayland +
               " can be opened";
    if (set(display)) return x;
    if (set(wayland)) return w;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

void squarewave(int16_t* out, int n, int hz, int rate, double& phase) {
    constexpr int16_t AMPLITUDE = 3000;  // a tenth of full scale: a speaker, not an alarm
    if (hz <= 0 || rate <= 0) {
        std::fill(out, out + n, int16_t{0});
        return;
    }
    const double step = static_cast<double>(hz) / rate;
    for (int i = 0; i < n; ++i) {
        out[i] = phase < 0.5 ? AMPLITUDE : static_cast<int16_t>(-AMPLITUDE);
        // At 1000 Hz and 48000 samples a second the step is 1/48, about 24 samples high and 24
        // low. Keeping the phase across calls avoids a jump where two buffers meet.
        phase += step;
        if (phase >= 1) phase -= 1;
    }
}

}  // namespace quorl
