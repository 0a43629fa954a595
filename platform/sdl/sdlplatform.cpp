// The window backend's start and end, time and the cycle's hook; the
// drawer, presenter, speaker and events have files of their own.
#define SDL_MAIN_HANDLED
#include "platform/sdl/sdlplatform.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/sdl/backend.h"

namespace quorl {

namespace {
constexpr int16_t NOGRAPHICS = -2;
extern "C" void onearlystop(int sig) { earlystop = sig; }
}  // namespace

volatile std::sig_atomic_t earlystop = 0;

void catchearly() {
    struct sigaction sa {};
    sa.sa_handler = onearlystop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

SdlPlatform::SdlPlatform() {
    // Before anything is opened: a signal from now on ends the program
    // through its exit screen.
    catchearly();
    SDL_SetMainReady();
}

SdlPlatform::~SdlPlatform() {
    closewindow();
    closeaudio();
    if (videoup_) SDL_Quit();
}

void SdlPlatform::detectgraph(int16_t& driver, int16_t& mode) {
    catchup();
    if (!detected_) {
        detected_ = true;
        displayok_ = openwindow();
    }
    if (!displayok_) {
        // Why there is no display goes to standard error; the program says
        // the rest.
        std::fprintf(stderr, "quorl: %s\n", nowindow_.c_str());
        driver = NOGRAPHICS;
        mode = 0;
        return;
    }
    driver = VGA;
    mode = VGAHI;
}

void SdlPlatform::beforeclose() {
    catchup();
    // The exit screen goes to the terminal; the window goes with graphics.
    closewindow();
}

// --- time and the cycle ---------------------------------------------------------

void SdlPlatform::delay(int ms) {
    catchup();
    if (ms <= 0) return;
    const uint64_t end = nowus() + static_cast<uint64_t>(ms) * 1000;
    for (;;) {
        service();
        const uint64_t us = nowus();
        if (us >= end) return;
        const uint64_t leftms = (end - us + 999) / 1000;
        SDL_Delay(static_cast<Uint32>(std::min<uint64_t>(leftms, 2)));
    }
}

uint32_t SdlPlatform::ticks() {
    catchup();
    return static_cast<uint32_t>(SDL_GetTicks64() * 182 / 10000);
}

int64_t SdlPlatform::timeofday() {
    catchup();
    return static_cast<int64_t>(std::time(nullptr));
}

void SdlPlatform::cycledone(World& w) {
    catchup();
    ++cycles_;
    const bool p = w.controls.paused != 0;
    if (p != paused_) {
        paused_ = p;
        updatepointer();
    }
    fullspeed_ = w.controls.slowdown == 0;
    if (!cadence_.due()) {
        // With a slowdown each cycle's delay serves the window anyway.
        keypollquiet_ = quietpass && w.controls.slowdown == 0;
        return;
    }
    const uint64_t us = nowus();
    cadence_.read(static_cast<double>(us - lastcheckus_) / 1000.0);
    lastcheckus_ = us;
    service();
}

void SdlPlatform::pauseloop(bool entering) {
    catchup();
    inpauseloop_ = entering;
    if (entering) paused_ = true;
    updatepointer();
    if (entering) {
        // The picture stops with the title's word "paused", not a frame later:
        // the last frame is on screen before the title changes.
        present();
        nextframe_ = nowus() + frameus_;
        service();
    }
}

}  // namespace quorl
