// The window backend's decisions that need no window: key translation,
// mouse motion gathered over real time, scaling and letterbox, colours and
// the title text. Kept apart so they can be tested without a display.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/picture.h"
#include "platform/surface.h"

namespace quorl {

// --- keys ----------------------------------------------------------------
struct KeyAction {
    enum Kind : uint8_t {
        None,        // nothing for the program (characters come as text input)
        Code,        // an ordinary key code 1..255
        Extended,    // 0 then this scan code
        Fullscreen,  // the window's own key: toggle full screen
    };
    Kind kind = None;
    int value = 0;
};
// What a key press means; mod holds the SDL modifier bits.
KeyAction translatekey(SDL_Keycode key, uint16_t mod);
// The key codes of typed text (UTF-8): printable ASCII only; characters
// outside it have no code and are dropped whole.
void textcodes(const char* utf8, std::vector<int>& codes);

// --- mouse motion ----------------------------------------------------------
// Gathers pointer motion (in mickeys) with the time it happened and hands it
// out the way a mouse driver's counters fill: in packets, at most every
// PACKETMS. A reading long after the previous one reports the busiest
// PACKETMS-long stretch since then, so how strong a movement reads depends
// on the hand's speed, never on how often the program asks.
class MotionGatherer {
  public:
    static constexpr uint64_t PACKETMS = 20;
    static constexpr size_t MAXSAMPLES = 512;
    static constexpr uint64_t KEEPMS = 1000;

    void add(double mx, double my, uint64_t nowms);
    // Mickeys since the previous reading, in whole frame-buffer pixels of
    // four mickeys each; the rest is carried to the next reading.
    void take(uint64_t nowms, int& cx, int& cy);
    void clear();
    // Motion is waiting for a reading.
    bool pending() const { return !samples_.empty(); }

  private:
    struct Sample {
        uint64_t ms;
        double x, y;
    };
    std::vector<Sample> samples_;
    uint64_t lastms_ = 0;
    double carryx_ = 0, carryy_ = 0;
};

// The desktop pointer's movement while it is over the window, from its
// places in the window and the window's place on the desktop, taken in the
// order the events come: a window that moves or resizes under a still
// pointer is no movement, and neither is the jump of a pointer that left the
// window and comes back elsewhere.
class PointerTracker {
  public:
    void windowat(int x, int y);
    // The pointer left the window or came into it.
    void lost() { known_ = false; }
    // The pointer is at (x, y) in the window; false when its movement is not
    // known, else the movement since its last place.
    bool at(int x, int y, int& dx, int& dy);

  private:
    int winx_ = 0, winy_ = 0;
    int lastx_ = 0, lasty_ = 0;  // on the desktop
    bool known_ = false;
};

// --- quiet cycles --------------------------------------------------------
// The cycles that may pass without polling after a running cycle's key poll
// found nothing: until the cadence's next reading (countdown cycles from now
// reads the clock) and before the key poll that serves the window (every
// 1024th; kbcalls polls so far). Both of those cycles still poll.
uint32_t quietspan(uint32_t countdown, uint32_t kbcalls);

// --- picture -------------------------------------------------------------
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
// Where a mode fbw pixels wide is drawn in an output of outw x outh pixels:
// always 4:3 (the 4:3 box of a mode is fbw x fbw*3/4), the largest whole
// multiple of that box that fits, centred; smaller outputs get the largest
// 4:3 box that fits.
Box screenbox(int fbw, int outw, int outh);
// The window's first size: the largest whole multiple of 640 x 480 that fits
// in the usable desktop with a margin, at least 1.
void initialwindowsize(int deskw, int deskh, int& w, int& h);

// ARGB8888 of the 16 colour indices as the surface shows them now.
inline void palettelut(const Surface& s, uint32_t lut[16]) { surfacelut(s, PixelOrder::Argb, lut); }
// ARGB8888 of the 16 text-mode colours.
inline uint32_t textcolor(int index) { return pixelword(textrgb(index), PixelOrder::Argb); }
// The console as 640 x 400 ARGB8888 pixels.
inline void rasterconsole(const Console& c, uint32_t* out) { quorl::rasterconsole(c, PixelOrder::Argb, out); }
// Where the text cursor (an underline over the cell's two lowest rows) lies
// when the console is drawn in screen; empty when the cursor is off the
// console.
Box cursorbox(const Box& screen, int row, int col);

// --- no display ------------------------------------------------------------
// Why no display could be reached, in plain words, from the video driver
// asked for (SDL_VIDEODRIVER) and the DISPLAY and WAYLAND_DISPLAY variables,
// each null when unset: "DISPLAY is not set", "the X display :5 cannot be
// opened", ...
std::string nodisplayreason(const char* driver, const char* display, const char* wayland);

// --- sound ---------------------------------------------------------------
// Fills out with a square wave of hz at rate samples a second, going on from
// phase (0..1, kept for the next call); hz 0 or less is silence.
void squarewave(int16_t* out, int n, int hz, int rate, double& phase);

// --- title ---------------------------------------------------------------
inline constexpr const char* PLAINTITLE = "QUORL";
inline constexpr const char* PAUSETITLE =
    "QUORL - paused: the mouse moves the square; ENTER or both mouse buttons go on";

}  // namespace quorl
