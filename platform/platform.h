// The platform seam: what the program needs of the display, the text
// console, the keyboard, the mouse driver, the speaker and the clocks.
// Backends (an SDL2 window, an in-memory one) derive from Platform. The
// graphics surface and the console are shared data that the program reads
// and writes directly; only the rare operations (mode switches, input,
// sound, time) go through virtual calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/world.h"
#include "platform/console.h"
#include "platform/surface.h"

namespace quorl {

// The standard library's generator as the program knows it: seeded with
// 16 bits, 15-bit draws. The same sequence on every backend.
struct StdRand {
    uint32_t next = 1;
    void seed(uint16_t s) { next = s; }
    int draw() {
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next / 65536u) % 32768u);
    }
};

enum class WordResult { Ok, Cancelled, TooLong };

class Platform {
  public:
    virtual ~Platform() = default;

    Surface surface;
    Console console;
    StdRand stdrand;

    // --- graphics system -------------------------------------------------
    // The adapter class (negative: none) and its highest mode.
    virtual void detectgraph(int16_t& driver, int16_t& mode) = 0;
    // Enters graphics mode (also to change class or mode); clears the screen.
    void initgraph(int driver, int mode);
    // After text mode: graphics again, cleared, default palette and settings.
    void setgraphmode(int mode);
    // Shows the text console; harmless in text mode.
    void restorecrtmode();
    // Text mode for good: from now on the console is standard output.
    void closegraph();
    bool textmode() const { return textmode_; }
    // Between the first initgraph and closegraph the console is on screen;
    // before and after, console output goes to standard output.
    bool graphicsup() const { return up_; }

    // --- console ---------------------------------------------------------
    void clrscr();
    void print(std::string_view text);                  // printf
    void cprint(uint8_t color, std::string_view text);  // textcolor + cprintf
    // Reads one word with echo, ended by ENTER; leading white space and empty
    // lines are skipped. At most maxlen characters are taken.
    WordResult readword(std::string& word, size_t maxlen);

    // --- keyboard --------------------------------------------------------
    virtual bool kbhit() = 0;
    // 1..255 for an ordinary key; 0 then the scan code for an extended key.
    virtual int getch() = 0;
    // The program is about to wait for a key in text mode.
    virtual void textwait() {}

    // --- mouse, sound, time ----------------------------------------------
    // Function AX with BX = CX = DX = 0; with no driver the registers come
    // back unchanged.
    virtual void mousecall(MouseRegs& regs) = 0;
    virtual void sound(int hz) = 0;
    virtual void nosound() = 0;
    virtual void delay(int ms) = 0;
    // Ticks since start, 18.2 per second.
    virtual uint32_t ticks() = 0;
    // Seconds since 1970.
    virtual int64_t timeofday() = 0;

    // Once per cycle, before the key poll.
    virtual void cycledone(World&) {}
    // --- the cycle's poll ------------------------------------------------
    // Whether this cycle polls the mouse, calls cycledone and polls the keys.
    // A backend that knows the next cycles have nothing for it (no motion,
    // no key, nothing of its own) sets a countdown with quietfor; each cycle
    // then takes one from it instead of polling.
    bool polldue() {
        // Running, most cycles pass within a countdown.
        if (quiet_ == 0) [[unlikely]]
            return true;
        --quiet_;
        return false;
    }
    // Cycles of the countdown still to pass.
    uint32_t quietleft() const { return quiet_; }
    // Pause mode's loop begins (true) or ends (false) within a cycle.
    virtual void pauseloop(bool) {}
    // The program is about to close graphics for good.
    virtual void beforeclose() {}
    // The error of the first write to standard output that failed, or 0.
    int stdouterror() const { return stdouterror_; }

    // The console's modes as a checkpoint keeps them.
    struct Modes {
        bool textmode = true, up = false, printedingraphics = false;
        int stdouterror = 0;
    };
    Modes modes() const { return {textmode_, up_, printedingraphics_, stdouterror_}; }
    void setmodes(const Modes& m) {
        textmode_ = m.textmode, up_ = m.up, printedingraphics_ = m.printedingraphics, stdouterror_ = m.stdouterror;
    }

  protected:
    // The next n cycles pass without their poll.
    void quietfor(uint32_t n) { granted_ = quiet_ = n; }
    // The cycles passed without their poll since quietfor.
    uint32_t quietpassed() const { return granted_ - quiet_; }
    // Ends the countdown and returns quietpassed: a backend calls it first
    // in every call from the program, and counts the cycles that passed as
    // if each had polled it.
    uint32_t endquiet() {
        const uint32_t passed = granted_ - quiet_;
        granted_ = quiet_ = 0;
        return passed;
    }
    // Where the console goes once graphics is closed.
    virtual void writestdout(std::string_view text);
    // The screen changed between text and graphics, or a new mode was set.
    virtual void screenchanged() {}

  private:
    uint32_t quiet_ = 0;    // the countdown
    uint32_t granted_ = 0;  // where it began
    int stdouterror_ = 0;
    bool textmode_ = true;
    bool up_ = false;
    // Something was printed while the graphics screen was up; it stays for
    // the next text screen instead of being cleared by the switch.
    bool printedingraphics_ = false;
};

}  // namespace quorl
