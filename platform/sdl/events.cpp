// The events: keyboard, mouse and window events from SDL as the program's
// keys, mouse driver and picture state.
#include <algorithm>
#include <vector>

#include "platform/sdl/backend.h"

namespace quorl {

namespace {
constexpr uint32_t PAUSEIDLEMS = 1000;
}  // namespace

void SdlPlatform::requestquit() {
    if (quitting_) return;
    quitting_ = true;
    // Every later key request gets ESC; only the second half of an extended
    // key already half read stays.
    if (halfpending_ && !keys_.empty()) {
        int scan = keys_.front();
        keys_.clear();
        keys_.push_back(scan);
    } else {
        keys_.clear();
    }
    if (window_) SDL_HideWindow(window_);
    updatepointer();
}

void SdlPlatform::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void SdlPlatform::sleepforevent(uint32_t ms) {
    // A silent sound device closes on time, even in a long wait.
    if (audio_ && audio_->closeatms) {
        const uint64_t now = SDL_GetTicks64();
        closeidleaudio(now);
        if (audio_->closeatms) ms = static_cast<uint32_t>(std::min<uint64_t>(ms, audio_->closeatms - now));
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(e);
    while (SDL_PollEvent(&e)) handle(e);
}

void SdlPlatform::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            requestquit();
            break;
        case SDL_KEYDOWN: {
            if (quitting_) break;
            KeyAction a = translatekey(e.key.keysym.sym, e.key.keysym.mod);
            switch (a.kind) {
                case KeyAction::Code:
                    pushkey(a.value);
                    break;
                case KeyAction::Extended:
                    pushkey(0);
                    pushkey(a.value);
                    break;
                case KeyAction::Fullscreen:
                    if (!e.key.repeat) togglefullscreen();
                    break;
                case KeyAction::None:
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (quitting_) break;
            std::vector<int> codes;
            textcodes(e.text.text, codes);
            for (int c : codes) pushkey(c);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (!window_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
            // The pointer's movement on the desktop is the mouse's motion.
            // After the window changes SDL repeats the pointer's last place
            // in it, which may be stale, with no movement: not a place.
            if (e.motion.xrel == 0 && e.motion.yrel == 0) break;
            int dx = 0, dy = 0;
            if (!pointer_.at(e.motion.x, e.motion.y, dx, dy) || textmode()) break;
            int outw = 0, outh = 0, winw = 0, winh = 0;
            SDL_GetWindowSizeInPixels(window_, &outw, &outh);
            SDL_GetWindowSize(window_, &winw, &winh);
            Box b = screenbox(surface.width, outw, outh);
            if (b.w <= 0 || b.h <= 0 || winw <= 0 || winh <= 0) break;
            // Window units to frame-buffer pixels, four mickeys each.
            const double sx = 4.0 * surface.width / b.w * outw / winw;
            const double sy = 4.0 * surface.height / b.h * outh / winh;
            motion_.add(dx * sx, dy * sy, SDL_GetTicks64());
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint16_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                buttons_ = static_cast<uint16_t>(buttons_ | bit);
            else
                buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    buttons_ = 0;
                    updatepointer();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    // A modifier released while the focus was away must not stay held.
                    SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() & (KMOD_NUM | KMOD_CAPS)));
                    updatepointer();
                    break;
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE:
                    pointer_.lost();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    pointer_.windowat(e.window.data1, e.window.data2);
                    break;

                default:
                    break;
            }
            if (window_) minimised_ = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            // Only what spoils or resizes the picture draws it again: the
            // pointer passing over the window or the focus changing does not.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    dirty_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            dirty_ = true;
            break;
        default:
            break;
    }
}

void SdlPlatform::togglefullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void SdlPlatform::updatepointer() {
    if (!window_) return;
    // The pointer is never captured, in pause mode neither: the square
    // follows its movement over the window, and it leaves the window freely.
    // Over the graphics screen the square stands for it.
    const bool hide = !textmode();
    if (hide != cursorhidden_) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        cursorhidden_ = hide;
    }
}

// --- keyboard and mouse -----------------------------------------------------

bool SdlPlatform::kbhit() {
    const bool cyclepoll = keypollquiet_;
    catchup();
    if (quitting_ || !window_ || !keys_.empty()) return true;
    if (textmode()) {
        // Waiting on a text screen: sleep until something happens or the
        // cursor blinks.
        service();
        present();  // what was printed since shows before the wait
        if (keys_.empty() && !quitting_) {
            sleepforevent(textwaitms());
            service();
        }
    } else if (inpauseloop_) {
        // Pause mode polls the mouse; while the mouse rests nothing can
        // change, so sleep until an event. A held button repeats its press
        // and gathered motion waits for its packet: those need the polls.
        service();
        if (keys_.empty() && !quitting_) sleepforevent(buttons_ || motion_.pending() ? 1 : PAUSEIDLEMS);
    } else {
        // The cycle services the window in cycledone; this only keeps a
        // loop that waits in graphics mode alive.
        if (++kbcalls_ % 1024 == 0)
            service();
        else if (cyclepoll)
            grantquiet();
    }
    return quitting_ || !keys_.empty();
}

void SdlPlatform::grantquiet() {
    // Keys and motion reach the program only through a service, which this
    // cycle did not make: until the cadence's next reading every cycle
    // would poll in vain, as the mouse reads at the clock of the last
    // service. This cycle's reading was the first at that clock. (Text
    // screens and pause mode's loop poll elsewhere.) Motion still waiting,
    // or the pause it made, is for the next cycle.
    if (paused_ || motion_.pending()) return;
    quietfor(quietspan(cadence_.countdown, kbcalls_));
}

void SdlPlatform::countquiet(uint32_t passed) {
    cycles_ += passed;
    kbcalls_ += passed;
    cadence_.countdown -= passed;
}

int SdlPlatform::getch() {
    catchup();
    for (;;) {
        if (!keys_.empty()) {
            int k = keys_.front();
            keys_.pop_front();
            halfpending_ = !halfpending_ && k == 0;
            blinkstart_ = SDL_GetTicks64();  // the cursor shows while typing
            return k;
        }
        halfpending_ = false;
        if (quitting_ || !window_) return 27;
        service();
        if (textmode()) present();
        if (keys_.empty() && !quitting_) sleepforevent(textmode() ? textwaitms() : 5);
    }
}

void SdlPlatform::mousecall(MouseRegs& r) {
    catchup();
    switch (r.ax) {
        case MOUSERESET:
            r.ax = MOUSEPRESENT;
            r.bx = 2;
            motion_.clear();
            break;
        case MOUSEBUTTONS:
            r.bx = buttons_;
            r.cx = r.dx = 0;
            break;
        case MOUSEMOTION: {
            int cx = 0, cy = 0;
            // While the colonies run, the clock as the window's service last
            // read it (about every quarter millisecond, never more than a
            // millisecond or so ago): reading it here would cost each cycle
            // more than a tenth of its time. Waiting loops read it afresh.
            const bool running = !textmode() && !inpauseloop_ && clockms_ != 0;
            motion_.take(running ? clockms_ : SDL_GetTicks64(), cx, cy);
            r.cx = static_cast<uint16_t>(static_cast<int16_t>(cx));
            r.dx = static_cast<uint16_t>(static_cast<int16_t>(cy));
            break;
        }
        default:
            break;
    }
}

}  // namespace quorl
