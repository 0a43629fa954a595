// The in-memory platform: a frame buffer and console in memory, a scripted
// keyboard and mouse, a virtual clock and a silent speaker.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/progress.h"
#include "platform/headless/statebytes.h"
#include "platform/platform.h"
#include "platform/scriptplay.h"

namespace quorl {

struct HeadlessOptions {
    int16_t driver = 9;  // VGA; negative for no graphics hardware
    int16_t mode = 2;
    bool clockgiven = false;
    int64_t clock = 0;
    bool mouse = true;
    uint64_t cycles = 0;  // 0: no limit
    std::string textfile;
    std::string screenfile;
    std::string framesdir;  // empty: no frames
    uint64_t every = 0;     // a frame every so many cycles
    // Cycles with nothing due (no key, mouse item, frame, limit or look at
    // the clock) pass without the mouse poll, cycledone and the key poll. A
    // platform that overrides cycledone to watch every cycle leaves it off.
    bool quietpass = false;
    // Going on from a checkpoint: the text file is not made afresh but
    // opened again by resumetext once the platform state is restored.
    bool resuming = false;
};

// An event at a cycle: in the key phase of the cycle that ends its first
// CYCLE cycles, its keys are typed before any key of the script due then (as
// a script of their own that began with wait:CYCLE after the title key),
// or the platform's event hook carries out its action.
struct TimedEvent {
    uint64_t cycle = 0;
    std::vector<ScriptItem> keys;  // keys, waits and sleeps only
    int action = -1;               // 0 and up: the hook is called with it instead
};

class HeadlessPlatform : public Platform {
  public:
    HeadlessPlatform(const HeadlessOptions& options, std::vector<ScriptItem> script);
    ~HeadlessPlatform() override;

    void detectgraph(int16_t& driver, int16_t& mode) override;
    bool kbhit() override;
    int getch() override;
    void textwait() override;
    void mousecall(MouseRegs& regs) override;
    void sound(int) override {}
    void nosound() override {}
    void delay(int ms) override { virtualms_ += static_cast<uint64_t>(ms > 0 ? ms : 0); }
    uint32_t ticks() override { return static_cast<uint32_t>(virtualms_ * 182 / 10000); }
    int64_t timeofday() override { return clockstart_ + static_cast<int64_t>(virtualms_ / 1000); }
    void cycledone(World& w) override;
    void pauseloop(bool entering) override;
    void beforeclose() override;

    // Replaces what is left of the script: its keys come as if it had been
    // given at the start (the fuzz targets reuse one platform).
    void setscript(std::vector<ScriptItem> script);
    // The events of the run, in order of their cycles, each at 1 or later.
    // Their keys do not move the script's own: its waits count from its
    // own keys. The keys of an event due while an earlier one's are still
    // being typed follow those.
    void setevents(std::vector<TimedEvent> events);
    // Carries out an event's action, at the end of its cycle before the key.
    void (*onevent)(World&, int action, void* context) = nullptr;
    void* oneventcontext = nullptr;
    // Closes the text file; its failure joins outputerror.
    void closeoutputs();
    // Failures of the output files (the runner reports them), one a line.
    const std::string& outputerror() const { return outputerror_; }
    uint64_t cycle() const { return cycle_ + quietpassed(); }
    uint64_t virtualms() const { return virtualms_; }
    // The time of day the program saw at start.
    int64_t clockstart() const { return clockstart_; }
    // Where the standard output of the program goes; tests capture it.
    std::string* capture = nullptr;
    // The progress line; the runner sets it up.
    Progress progress;
    // Set from outside (a signal): the program quits at the next cycle as if
    // ESC was pressed. Polled every so many cycles.
    const std::atomic<int>* stoprequest = nullptr;
    // When set, the cycles run so far are stored here every so many cycles,
    // for a progress line of many runs at once.
    std::atomic<uint64_t>* cyclecounter = nullptr;
    bool stopped() const { return stopped_; }
    uint64_t frameswritten() const { return frame_; }

    // --- checkpoints (headlessstate.cpp) ---------------------------------
    // Called at a cycle boundary (in cycledone, before the cycle's key poll)
    // every checkpointevery cycles (0: never) and at the last boundary of a
    // run ended from outside: its cycle limit or a stop request.
    void (*oncheckpoint)(World&, void* context) = nullptr;
    void* checkpointcontext = nullptr;
    uint64_t checkpointevery = 0;
    // Everything of this platform and its base a run needs to go on from
    // the boundary: screen, console, modes, clock, cycle, frames, script.
    void savestate(ByteWriter& out) const;
    // Restores it into a platform made with the same options and events
    // (resuming); false with a message. Opens no file.
    bool restorestate(ByteReader& in, std::string& error);
    // Where the text file stands now: -2 none open, -1 a stream, else its
    // length. resumetext opens it again there (OutStream::reopen); false with
    // a message.
    int64_t textplace() const;
    bool resumetext(int64_t place, std::string& error);

  protected:
    void writestdout(std::string_view text) override;

  private:
    // Settles sleep and wait items at the head; true when a key is at the
    // head and due now.
    bool keyready();
    // A text screen is waiting for its key.
    bool textscreen() const { return textmode() || play_.screenwaiting; }
    // After a key poll found nothing due: the cycles that may pass quietly.
    void grantquiet();
    void answermouse(MouseRegs& regs);
    // Counts the quiet cycles passed so far and ends the rest.
    void catchup() { cycle_ += endquiet(); }
    void writeframe();
    void adderror(const std::string& e);

    // Starts the events of the cycle just counted.
    void startevents(World& w);

    HeadlessOptions options_;
    ScriptPlay play_;
    std::vector<TimedEvent> events_;
    size_t nextevent_ = 0;
    ScriptPlay eventplay_;    // the keys of the events begun, typed before the script's
    bool fromevent_ = false;  // the key keyready found is eventplay_'s
    uint64_t cycle_ = 0;
    bool motionzero_ = false;  // the last mouse call was a motion reading of none
    bool forcedquit_ = false;
    uint64_t virtualms_ = 0;
    int64_t clockstart_ = 0;
    OutStream text_;
    std::string outputerror_;
    uint64_t nextframe_ = 0;
    uint64_t frame_ = 0;
    bool framesfailed_ = false;
    bool stopped_ = false;
    bool stdoutfailed_ = false;
};

// Writes the surface as an 8-bit indexed PNG with the colours now shown;
// false with a message on failure.
// Level is the zlib compression level (frames use a fast one).
bool writepng(const Surface& s, const std::string& path, std::string& error, int level = -1);

}  // namespace quorl
