// The browser: the program's screen on a <canvas>, its keyboard and mouse
// from the page's events, its speaker on Web Audio, and its waits handed
// back to the browser (the program runs under Asyncify): once per display
// frame while the colonies run, and until the next event while it waits for
// a key, so that an idle page costs next to nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "platform/clockcadence.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/web/scriptplayer.h"

namespace quorl {

struct TestMode {
    int64_t clock = 0;
    std::vector<ScriptItem> script;
    // An allocation to fail (allocfail=colony:N or ant:N), for seeing a
    // fatal exit on the page; newant:N fails ant N as a failed new would,
    // by throwing.
    bool allocfail = false;
    bool allocthrows = false;
    AllocKind allockind = AllocKind::Ant;
    int allocnumber = 0;
};

class WebPlatform : public Platform {
  public:
    // With a test mode the clock is virtual and the script plays first.
    explicit WebPlatform(std::unique_ptr<TestMode> test = nullptr);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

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

    // What the program printed after closing graphics: the exit screen.
    const std::string& printed() const { return printed_; }
    // The cycles run so far, quiet ones included.
    uint64_t cycles() const { return cycles_ + quietpassed(); }

    // From the page's event handlers.
    void key(int code);
    void pointerat(double x, double y);  // over the picture, in CSS pixels
    void pointerlost() { pointerknown_ = false; }
    void button(int bit, bool down);
    void focuslost();
    // The screen shown takes any key (a text screen, or keys not yet read
    // that may open one), not only the command keys.
    bool takesanykey() const { return textmode() || textwaiting_ || !keys_.empty(); }

    // For the page's touch: what a tap means on the screen shown.
    enum class Touch { Text, Running, Pause };
    Touch touchmode() const;
    // In pause mode the square goes under the finger, at x, y of the frame
    // buffer, as if the mouse had moved it there.
    void touchat(double x, double y);
    void setbuttons(int bits);

  protected:
    void writestdout(std::string_view text) override;
    void screenchanged() override;

  private:
    bool scripted() const { return player_ && !player_->done(); }
    // Counts the quiet cycles passed so far and ends the rest; every call
    // from the program comes through here first.
    void catchup();
    // After a running cycle's key poll found nothing: the cycles until the
    // next reading of the clock pass without polling.
    void grantquiet();
    void endscript();
    double now() const;
    // Ends the running slice if its time is up: the frame is drawn and the
    // browser has its turn until the next display frame.
    void maybeyield();
    void yieldframe();
    // Sleeps until an event or ms milliseconds pass, the picture shown first.
    void waitevent(double ms);
    void present();
    void updatetitle();
    void setstatus(int kind, const std::string& text);
    bool fileprompt() const;
    void settitle(const std::string& title);
    void updatepointer();
    void motion(double dx, double dy);  // in CSS pixels

    std::unique_ptr<ScriptPlayer> player_;
    bool virtualclock_ = false;
    int64_t clockstart_ = 0;
    uint64_t virtualms_ = 0;
    bool scriptended_ = false;  // the test's script is used up
    double realbase_ = 0;       // since then: the virtual clock's 0 in real time
    double virtualnow() const;
    double started_ = 0;

    std::deque<int> keys_;
    bool textwaiting_ = false;  // a text screen waits for its key

    // Slices of running between display frames.
    double slicestart_ = 0;
    double sliceend_ = 0;
    ClockCadence cadence_;
    double lastcheck_ = 0;
    uint32_t kbcalls_ = 0;
    bool keypollquiet_ = false;  // this cycle's key poll may grant quiet cycles
    double lastpresent_ = 0;

    // Picture.
    std::vector<uint32_t> rgba_;
    ShownPicture shown_;
    bool dirty_ = true;
    int cursorrow_ = -1, cursorcol_ = -1;  // as the page shows it
    uint32_t cursorcolour_ = 0;

    // Title.
    std::string title_;
    uint64_t cycles_ = 0, titlecycles_ = 0;
    double titlems_ = 0;
    bool paused_ = false;
    bool inpauseloop_ = false;
    // The world of the last cycle: its slowdown for the page's status line
    // and its square for touch.
    const World* world_ = nullptr;
    int slowdown_ = 0;
    int statuskind_ = -1, statusslowdown_ = -1;
    std::string status_;
    bool promptshown_ = false;

    // Mouse: motion in mickeys not yet read, and the buttons held.
    double mickeysx_ = 0, mickeysy_ = 0;
    uint16_t buttons_ = 0;
    double pointerx_ = 0, pointery_ = 0;  // the pointer's last place over the picture
    bool pointerknown_ = false;
    bool pointerhidden_ = false;

    std::string printed_;
};

}  // namespace quorl
