// The window: the program's screen, keyboard, mouse and speaker on SDL2.
// Everything here runs on the program's one thread, which made the window
// (the sound device's callback aside).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clockcadence.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/sdl/windowparts.h"

struct SDL_Window;
union SDL_Event;

namespace quorl {

class SdlPlatform : public Platform {
  public:
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void detectgraph(int16_t& driver, int16_t& mode) override;
    bool kbhit() override;
    int getch() override;
    void textwait() override;
    void mousecall(MouseRegs& regs) override;
    void sound(int hz) override;
    void nosound() override;
    void delay(int ms) override;
    uint32_t ticks() override;
    int64_t timeofday() override;
    void cycledone(World& w) override;
    void pauseloop(bool entering) override;
    void beforeclose() override;

    // Off, every running cycle polls the mouse and the keys (for comparing
    // runs with and without quiet cycles).
    bool quietpass = true;
    // The cycles the title counts, quiet ones included.
    uint64_t cyclescounted() const { return cycles_ + quietpassed(); }
    // A key or mouse motion has come and waits to be read.
    bool keywaiting() const { return !keys_.empty(); }
    bool motionwaiting() const { return motion_.pending(); }

  protected:
    void screenchanged() override;

  private:
    // Counts the quiet cycles passed so far and ends the rest; every call
    // from the program comes through here first.
    void catchup() {
        keypollquiet_ = false;
        if (const uint32_t passed = endquiet()) countquiet(passed);
    }
    // What each quiet cycle would have counted in cycledone and kbhit.
    void countquiet(uint32_t passed);
    // After a running cycle's key poll found nothing: the cycles until the
    // next service pass quietly.
    void grantquiet();
    bool openwindow();
    void closewindow();
    // Starts the sound system; the device itself opens with the first tone.
    void openaudio();
    bool openaudiodevice();
    // Closes the sound device once it has been silent long enough.
    void closeidleaudio(uint64_t nowms);
    void closeaudio();
    // Handles every pending event.
    void pump();
    void handle(const SDL_Event& e);
    // Pumps, presents a due frame and updates the title.
    void service();
    // Sleeps until an event comes or at most ms milliseconds.
    void sleepforevent(uint32_t ms);
    // Milliseconds until the text cursor next blinks (or a frame is due).
    uint32_t textwaitms() const;
    // Shows what changed on the screen since the last frame.
    void present();
    void settitle(const std::string& title);
    void updatepointer();
    void togglefullscreen();
    void requestquit();
    void pushkey(int code) { keys_.push_back(code); }

    SDL_Window* window_ = nullptr;
    struct Presenter;
    std::unique_ptr<Presenter> presenter_;
    bool videoup_ = false;
    bool detected_ = false;
    bool displayok_ = false;
    std::string nowindow_;  // why there is none, in plain words

    std::deque<int> keys_;
    bool halfpending_ = false;  // the scan code of an extended key is next
    bool quitting_ = false;

    // Presenting.
    uint64_t frameus_ = 16667;
    uint64_t nextframe_ = 0;
    uint64_t nextpump_ = 0;
    uint64_t framecostus_ = 0;  // what a frame has cost of late
    bool fullspeed_ = false;    // the last cycle ran at slowdown 0
    bool dirty_ = true;         // the window needs drawing whatever the frame holds
    bool minimised_ = false;
    ShownPicture shown_;
    bool showncursor_ = false;
    uint64_t blinkstart_ = 0;

    ClockCadence cadence_;
    uint64_t lastcheckus_ = 0;
    uint64_t clockms_ = 0;  // SDL_GetTicks64() at the last service
    uint32_t kbcalls_ = 0;
    // The next key poll is a running cycle's whose cycledone did not serve
    // the window: it may grant quiet cycles.
    bool keypollquiet_ = false;

    // Title.
    std::string title_;
    uint64_t cycles_ = 0;
    uint64_t titlecycles_ = 0;
    uint64_t titlems_ = 0;
    // QUORL_STATS set: each speed update also goes to standard error with
    // the frames presented meanwhile, for measuring from outside.
    bool stats_ = false;
    uint64_t frames_ = 0;
    uint64_t drawus_ = 0;  // time spent in the renderer
    uint64_t titleframes_ = 0;
    uint64_t titledrawus_ = 0;
    uint64_t presentus_ = 0;  // time the cycle spent presenting since the last report
    bool paused_ = false;
    bool inpauseloop_ = false;

    // Mouse.
    MotionGatherer motion_;
    uint16_t buttons_ = 0;
    bool focused_ = true;
    PointerTracker pointer_;
    bool cursorhidden_ = false;

    // Sound.
    struct Audio;
    std::unique_ptr<Audio> audio_;
};

}  // namespace quorl
