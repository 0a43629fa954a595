// Between two services of the window nothing new can reach the program, so
// running cycles pass there without polling the mouse and the keys. The real
// window (on SDL's offscreen driver) runs the real cycle here: it must count
// every cycle, see each key in the cycle its service takes it in and read
// each motion in the next cycle, as a window polling every cycle does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdlplatform.h"
#include "platform/sdl/windowparts.h"
#include "program/program.h"

namespace quorl {
namespace {

bool keyqueued() { return SDL_HasEvents(SDL_KEYDOWN, SDL_TEXTINPUT) == SDL_TRUE; }
bool motionqueued() { return SDL_HasEvent(SDL_MOUSEMOTION) == SDL_TRUE; }

// The window, watched at every call the program makes into it.
class WatchedWindow : public SdlPlatform {
  public:
    World* world = nullptr;
    uint64_t hooked = 0;  // cycledone calls
    uint64_t grants = 0;  // key polls that left quiet cycles
    std::vector<std::string> faults;
    // Set when a key or a motion is put in the event queue; the cycle its
    // service takes it from there in.
    bool keypushed = false, motionpushed = false;
    int64_t keypumped = -1, motionpumped = -1;
    int64_t keyseen = -1;
    int motionreads = 0;  // readings of motion a service took

    void cycledone(World& w) override {
        SdlPlatform::cycledone(w);
        ++hooked;
        watch();
    }
    bool kbhit() override {
        const bool hit = SdlPlatform::kbhit();
        watch();
        if (hit && keypumped >= 0 && keyseen < 0) keyseen = now();
        if (quietleft() != 0) {
            ++grants;
            const World& w = *world;
            if (hit || keywaiting()) fault("quiet cycles with a key waiting");
            if (motionwaiting()) fault("quiet cycles with motion waiting");
            if (w.controls.paused) fault("quiet cycles in pause mode");
            if (inpause) fault("quiet cycles in pause mode's loop");
            if (textmode()) fault("quiet cycles on a text screen");
            if (w.controls.slowdown) fault("quiet cycles with a slowdown");
        }
        return hit;
    }
    void mousecall(MouseRegs& r) override {
        if (r.ax == MOUSEMOTION && motionpumped >= 0) {
            if (now() > motionpumped + 1) fault("motion read later than the cycle after its service");
            ++motionreads;
            motionpumped = -1;
        }
        SdlPlatform::mousecall(r);
        watch();
    }
    void delay(int ms) override {
        SdlPlatform::delay(ms);
        // A slowdown's delay comes before the cycle counts itself.
        watch(inpause ? 0 : 1);
    }
    void pauseloop(bool entering) override {
        inpause = entering;
        SdlPlatform::pauseloop(entering);
        watch();
    }

  private:
    bool inpause = false;
    int64_t now() const { return static_cast<int64_t>(world->sim.cyclesrun); }
    void fault(const std::string& what) { faults.push_back(what + " at cycle " + std::to_string(now())); }
    // Notes the cycle in which a pushed key or motion left SDL's queue.
    void watch(int ahead = 0) {
        if (keypushed && !keyqueued()) {
            keypushed = false;
            keypumped = now() + ahead;
        }
        if (motionpushed && !motionqueued()) {
            motionpushed = false;
            if (motionwaiting()) motionpumped = now() + ahead;
        }
    }
};

class WindowQuietCycles : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        window.world = &w;
        window.quietpass = GetParam();
        StartOptions start;
        start.skiptitle = true;
        try {
            startup(w, start);
        } catch (const ProgramExit&) {
            GTEST_SKIP() << "no offscreen window here";
        }
        if (window.textmode()) GTEST_SKIP() << "no offscreen window here";
    }

    // Runs cycles until done() holds; false when it never did.
    bool until(const std::function<bool()>& done, uint64_t most = 3000000) {
        for (uint64_t i = 0; i < most; ++i) {
            if (done()) return true;
            runcycle(w);
        }
        return done();
    }
    bool cycles(uint64_t n) {
        const uint64_t end = w.sim.cyclesrun + n;
        return until([&] { return w.sim.cyclesrun >= end; });
    }

    static void pushtext(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static void pushkey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // Two places of the pointer step pixels apart on a line; the first
    // place ever only tells where the pointer is.
    void pushmotion(int step = 1) {
        for (int i = 0; i < 2; ++i) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = pointerx;
            e.motion.y = 100;
            e.motion.xrel = step;
            SDL_PushEvent(&e);
            pointerx += step;
        }
        window.motionpushed = true;
        window.motionpumped = -1;
    }
    // ENTER from elsewhere while pause mode's loop waits.
    bool resumed() {
        std::thread later([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pushkey(SDLK_RETURN);
        });
        window.keypushed = true;
        const bool done = until([&] { return w.controls.paused == 0; });
        later.join();
        return done;
    }
    // Puts a key in the queue and runs until the program has it.
    bool typed(const std::function<void()>& push, const std::function<bool()>& done) {
        window.keypushed = true;
        window.keypumped = window.keyseen = -1;
        push();
        if (!until(done)) return false;
        EXPECT_GE(window.keypumped, 0);
        EXPECT_EQ(window.keyseen, window.keypumped) << "a key seen cycles after the service that took it";
        return true;
    }

    WatchedWindow window;
    World w{window};
    int pointerx = 100;
};

TEST_P(WindowQuietCycles, CountsSeesAndReadsAsAWindowPollingEveryCycle) {
    // Running long enough for the cadence to settle.
    ASSERT_TRUE(cycles(60000));
    // A key the cycle reads while running.
    const int16_t prey = w.sim.params.preyvalue;
    ASSERT_TRUE(typed([] { pushtext("A"); }, [&] { return w.sim.params.preyvalue != prey; }));
    // Small motions, one window pixel a step, read while running.
    for (int i = 0; i < 3; ++i) {
        pushmotion();
        ASSERT_TRUE(until([&] { return !window.motionpushed && window.motionpumped < 0; }));
        ASSERT_TRUE(cycles(2000));
    }
    EXPECT_EQ(window.motionreads, 3);
    EXPECT_EQ(w.controls.paused, 0);
    // Pause mode from a key and from a motion that pauses.
    ASSERT_TRUE(typed([] { pushtext(" "); }, [&] { return w.controls.paused != 0; }));
    ASSERT_TRUE(resumed());
    ASSERT_TRUE(cycles(2000));
    pushmotion(60);
    ASSERT_TRUE(until([&] { return w.controls.paused != 0; }));
    ASSERT_TRUE(resumed());
    // A text screen over the running cycle, and back.
    ASSERT_TRUE(typed(
        [] {
            pushtext("h");
            pushkey(SDLK_ESCAPE);
        },
        [&] { return !window.keywaiting() && !window.textmode() && window.keyseen >= 0; }));
    // A slowdown: each cycle's delay serves the window.
    ASSERT_TRUE(typed([] { pushtext(","); }, [&] { return w.controls.slowdown != 0; }));
    ASSERT_TRUE(cycles(5));
    ASSERT_TRUE(typed([] { pushtext("."); }, [&] { return w.controls.slowdown == 0; }));
    ASSERT_TRUE(cycles(60000));

    EXPECT_TRUE(window.faults.empty()) << window.faults.front();
    EXPECT_EQ(window.cyclescounted(), w.sim.cyclesrun);
    if (window.quietpass) {
        EXPECT_GT(window.grants, 0u);
        EXPECT_LT(window.hooked, w.sim.cyclesrun);
    } else {
        EXPECT_EQ(window.grants, 0u);
        EXPECT_EQ(window.hooked, w.sim.cyclesrun);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutQuietCycles, WindowQuietCycles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "quiet" : "polling"; });

// The cycles a running cycle's key poll may let pass: the cycle in which the
// cadence reads the clock and the key poll that serves the window (every
// 1024th) are never among them.
TEST(WindowQuietCycles, SpanEndsBeforeTheNextReadingAndTheServingKeyPoll) {
    struct Case {
        uint32_t countdown, kbcalls, span;
    } const cases[] = {
        {1, 1, 0},              // the next cycle reads the clock
        {2, 1, 1},              //
        {100, 5, 99},           // the cadence comes first
        {5000, 1, 1022},        // the 1024th key poll comes first
        {5000, 1022, 1},        // the next but one serves
        {5000, 1023, 0},        // the next one serves
        {5000, 1025, 1022},     // past a serving poll
        {300, 4294967295u, 0},  // the counter wraps to a serving poll
        {0, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(quietspan(c.countdown, c.kbcalls), c.span) << c.countdown << " " << c.kbcalls;
}

}  // namespace
}  // namespace quorl
