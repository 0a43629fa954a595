// The browser's test mode: a fixed clock and a scripted start, so that a run
// in a page can be compared with quorl-headless. Keys, waits and mouse items
// are handed out by cycle exactly as the in-memory platform hands them out;
// once the script is used up the page's own keyboard and mouse take over.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/script.h"

namespace quorl {

class ScriptPlayer {
  public:
    explicit ScriptPlayer(std::vector<ScriptItem> script) : script_(script.begin(), script.end()) {}

    // Nothing is left to play: the user's input counts from now on.
    bool done() const { return script_.empty() && waitcycles_ == 0; }

    // The platform's calls while the script plays; textscreen says whether
    // a text screen is up (text mode, or a text wait over graphics).
    bool kbhit(bool textscreen, uint64_t cycle, uint64_t& virtualms);
    int getch(bool textscreen, uint64_t cycle, uint64_t& virtualms);
    void textwait() { screenwaiting_ = true; }
    void mousecall(MouseRegs& regs);
    void pauseloop(bool entering) { inpauseloop_ = entering; }

  private:
    bool keyready(bool textscreen, uint64_t cycle, uint64_t& virtualms);

    std::deque<ScriptItem> script_;
    uint64_t lastkeycycle_ = 0;
    uint64_t waitcycles_ = 0;
    bool inpauseloop_ = false;
    bool screenwaiting_ = false;
    int clickreadings_ = 0;
};

}  // namespace quorl
