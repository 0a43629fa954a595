// The browser's test mode: a fixed clock and a scripted start, so that a run
// in a page can be compared with quorl-headless. Keys, waits and mouse items
// are handed out by cycle exactly as the in-memory platform hands them out;
// once the script is used up the page's own keyboard and mouse take over
// (where quorl-headless hands out ESC, which quits).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/scriptplay.h"

namespace quorl {

class ScriptPlayer {
  public:
    explicit ScriptPlayer(const std::vector<ScriptItem>& script) : play_(script) {}

    // Nothing is left to play: the user's input counts from now on.
    bool done() const { return play_.items.empty() && play_.waitcycles == 0; }

    // The platform's calls while the script plays; textscreen says whether
    // a text screen is up (text mode, or a text wait over graphics).
    bool kbhit(bool textscreen, uint64_t cycle, uint64_t& virtualms);
    int getch(bool textscreen, uint64_t cycle, uint64_t& virtualms);
    void textwait() { play_.screenwaiting = true; }
    void mousecall(MouseRegs& regs) { play_.mousecall(regs); }
    void pauseloop(bool entering) { play_.inpauseloop = entering; }

  private:
    bool keyready(bool textscreen, uint64_t cycle, uint64_t& virtualms);

    ScriptPlay play_;
};

}  // namespace quorl
