#define SDL_MAIN_HANDLED
#include "platform/sdl/sdlplatform.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quorl {

namespace {

constexpr uint64_t BLINKMS = 500;  // half a period of the text cursor's blink, as desktop terminals blink
constexpr int16_t NOGRAPHICS = -2;
constexpr uint32_t PAUSEIDLEMS = 100;  // pause mode with the mouse at rest

uint64_t nowus() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

struct SdlPlatform::Audio {
    SDL_AudioDeviceID device = 0;
    std::atomic<int> hz{0};
    double phase = 0;  // only the audio thread touches it
    int rate = 48000;

    static void fill(void* userdata, Uint8* stream, int len) {
        Audio& a = *static_cast<Audio*>(userdata);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const int n = len / static_cast<int>(sizeof(int16_t));
        squarewave(out, n, a.hz.load(std::memory_order_relaxed), a.rate, a.phase);
    }
};

SdlPlatform::SdlPlatform() { SDL_SetMainReady(); }

SdlPlatform::~SdlPlatform() {
    closewindow();
    if (audio_ && audio_->device) SDL_CloseAudioDevice(audio_->device);
    audio_.reset();
    if (videoup_) SDL_Quit();
}

// --- start and end --------------------------------------------------------

void SdlPlatform::detectgraph(int16_t& driver, int16_t& mode) {
    if (!detected_) {
        detected_ = true;
        displayok_ = openwindow();
    }
    if (!displayok_) {
        driver = NOGRAPHICS;
        mode = 0;
        return;
    }
    driver = VGA;
    mode = VGAHI;
}

bool SdlPlatform::openwindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Full screen stays when another window takes focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    videoup_ = true;
    // Drivers that show nothing count as no display unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !SDL_getenv("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;

    int w = 640, h = 480;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) initialwindowsize(usable.w, usable.h, w, h);
    SDL_DisplayMode dm;
    const int refresh = SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.refresh_rate >= 30 ? dm.refresh_rate : 60;
    frameus_ = 1000000 / static_cast<uint64_t>(refresh);
    const char* stats = SDL_getenv("QUORL_STATS");
    stats_ = stats && *stats;

    window_ = SDL_CreateWindow(PLAINTITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    title_ = PLAINTITLE;
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        closewindow();
        return false;
    }
    // Shown only now: a renderer may have to make the window anew, and the
    // desktop would see it come, go and come back.
    SDL_ShowWindow(window_);
    text_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, TEXTW, TEXTH);
    if (text_) SDL_SetTextureScaleMode(text_, SDL_ScaleModeNearest);
    argb_.assign(static_cast<size_t>(TEXTW) * TEXTH, 0);
    SDL_StartTextInput();
    openaudio();
    dirty_ = true;
    return true;
}

void SdlPlatform::openaudio() {
    audio_ = std::make_unique<Audio>();
    // Sound libraries complain on standard error when a machine has no
    // sound device; tones are then silent, which needs no message.
    const int savedstderr = dup(2);
    const int devnull = open("/dev/null", O_WRONLY);
    if (savedstderr >= 0 && devnull >= 0) dup2(devnull, 2);
    if (devnull >= 0) close(devnull);
    openaudiodevice();
    if (savedstderr >= 0) {
        dup2(savedstderr, 2);
        close(savedstderr);
    }
}

void SdlPlatform::openaudiodevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no device: tones are silent
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Audio::fill;
    want.userdata = audio_.get();
    audio_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_->device) audio_->rate = have.freq > 0 ? have.freq : 48000;
}

void SdlPlatform::closewindow() {
    if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
    captured_ = false;
    if (graphics_) SDL_DestroyTexture(graphics_);
    if (text_) SDL_DestroyTexture(text_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    graphics_ = text_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlPlatform::beforeclose() {
    // The exit screen goes to the terminal; the window goes with graphics.
    closewindow();
}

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

// --- events ---------------------------------------------------------------

void SdlPlatform::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void SdlPlatform::sleepforevent(uint32_t ms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle(e);
    pump();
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
            if (!window_ || textmode() || e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (skipmotion_ && !captured_) {
                skipmotion_ = false;
                break;
            }
            skipmotion_ = false;
            int outw = 0, outh = 0, winw = 0, winh = 0;
            SDL_GetRendererOutputSize(renderer_, &outw, &outh);
            SDL_GetWindowSize(window_, &winw, &winh);
            Box b = screenbox(surface.width, outw, outh);
            if (b.w <= 0 || b.h <= 0 || winw <= 0 || winh <= 0) break;
            // Window units to frame-buffer pixels, four mickeys each.
            const double sx = 4.0 * surface.width / b.w * outw / winw;
            const double sy = 4.0 * surface.height / b.h * outh / winh;
            motion_.add(e.motion.xrel * sx, e.motion.yrel * sy, SDL_GetTicks64());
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
                    skipmotion_ = true;
                    break;
                default:
                    break;
            }
            if (window_) minimised_ = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            dirty_ = true;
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
    const bool capture = focused_ && !quitting_ && !textmode() && (paused_ || inpauseloop_);
    if (capture != captured_) {
        SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
        captured_ = capture;
        skipmotion_ = true;
    }
    const bool hide = !textmode();
    if (hide != cursorhidden_) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        cursorhidden_ = hide;
    }
}

// --- presenting -------------------------------------------------------------

void SdlPlatform::service() {
    if (!window_) return;
    const uint64_t us = nowus();
    if (us >= nextpump_) {
        pump();
        nextpump_ = us + 1000;
    }
    if (us >= nextframe_) {
        present();
        nextframe_ += frameus_;
        if (nextframe_ <= us) nextframe_ = us + frameus_;
    }
    const uint64_t ms = SDL_GetTicks64();
    if (textmode() || paused_ || inpauseloop_) {
        settitle(textmode() ? PLAINTITLE : PAUSETITLE);
        // The speed counts only time the simulation runs.
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames_;
        presentus_ = 0;
    } else if (title_ == PAUSETITLE) {
        settitle(PLAINTITLE);  // running again; the speed follows in a second
    } else if (ms >= titlems_ + 1000) {
        const double cps = static_cast<double>(cycles_ - titlecycles_) * 1000.0 / static_cast<double>(ms - titlems_);
        settitle(speedtitle(cps));
        if (stats_) {
            const double fps =
                static_cast<double>(frames_ - titleframes_) * 1000.0 / static_cast<double>(ms - titlems_);
            std::fprintf(stderr, "quorl: %.0f cycles/s, %.1f frames/s, %.0f ms presenting\n", cps, fps,
                         static_cast<double>(presentus_) / 1000.0);
        }
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames_;
        presentus_ = 0;
    }
}

void SdlPlatform::settitle(const std::string& title) {
    if (title == title_ || !window_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
}

uint32_t SdlPlatform::textwaitms() const {
    const uint64_t since = SDL_GetTicks64() - blinkstart_;
    return static_cast<uint32_t>(BLINKMS - since % BLINKMS);
}

void SdlPlatform::present() {
    if (!window_ || !renderer_ || minimised_) return;
    const uint64_t startus = stats_ ? nowus() : 0;
    SDL_Texture* texture = nullptr;
    int fbw = 0;
    bool cursoron = false;
    if (textmode()) {
        cursoron = ((SDL_GetTicks64() - blinkstart_) / BLINKMS) % 2 == 0;
        const bool changed = !showntext_ || shownchanges_ != console.changes;
        if (!dirty_ && !changed && showncursor_ == cursoron) return;
        if (changed) {
            rasterconsole(console, argb_.data());
            if (text_) SDL_UpdateTexture(text_, nullptr, argb_.data(), TEXTW * 4);
        }
        showntext_ = true;
        shownchanges_ = console.changes;
        showncursor_ = cursoron;
        texture = text_;
        fbw = TEXTW;
    } else {
        const int w = surface.width, h = surface.height;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        uint32_t lut[16];
        palettelut(surface, lut);
        if (!dirty_ && !showntext_ && shownw_ == w && shownh_ == h && std::memcmp(lut, shownlut_, sizeof lut) == 0 &&
            std::memcmp(shownpixels_.data(), surface.pixels, n) == 0)
            return;
        if (!graphics_ || texturew_ != w || textureh_ != h) {
            if (graphics_) SDL_DestroyTexture(graphics_);
            graphics_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            if (!graphics_) return;
            SDL_SetTextureScaleMode(graphics_, SDL_ScaleModeNearest);
            texturew_ = w;
            textureh_ = h;
        }
        void* data = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(graphics_, nullptr, &data, &pitch) != 0) return;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(y) * pitch);
            const uint8_t* src = surface.pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) row[x] = lut[src[x] & 15];
        }
        SDL_UnlockTexture(graphics_);
        shownpixels_.assign(surface.pixels, surface.pixels + n);
        std::memcpy(shownlut_, lut, sizeof lut);
        shownw_ = w;
        shownh_ = h;
        showntext_ = false;
        texture = graphics_;
        fbw = w;
    }
    int outw = 0, outh = 0;
    SDL_GetRendererOutputSize(renderer_, &outw, &outh);
    const Box b = screenbox(fbw, outw, outh);
    const SDL_Rect dst{b.x, b.y, b.w, b.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture) SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    if (cursoron) {
        const Box c = cursorbox(b, console.row, console.col);
        const Console::Cell& cell =
            console.cells[std::clamp(console.row, 0, Console::ROWS - 1)][std::clamp(console.col, 0, Console::COLS - 1)];
        const uint32_t argb = textcolor(cell.color & 15);
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                               static_cast<Uint8>(argb), 255);
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        if (c.w > 0 && c.h > 0) SDL_RenderFillRect(renderer_, &r);
    }
    SDL_RenderPresent(renderer_);
    ++frames_;
    if (stats_) presentus_ += nowus() - startus;
    dirty_ = false;
}

void SdlPlatform::screenchanged() {
    dirty_ = true;
    nextframe_ = 0;  // show the new screen at once
    updatepointer();
}

// --- keyboard ---------------------------------------------------------------

bool SdlPlatform::kbhit() {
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
        if (++kbcalls_ % 1024 == 0) service();
    }
    return quitting_ || !keys_.empty();
}

int SdlPlatform::getch() {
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

void SdlPlatform::textwait() {
    blinkstart_ = SDL_GetTicks64();
    dirty_ = true;
    present();
    nextframe_ = nowus() + frameus_;
}

// --- mouse, sound, time -------------------------------------------------------

void SdlPlatform::mousecall(MouseRegs& r) {
    switch (r.ax) {
        case 0:
            r.ax = 0xFFFF;
            r.bx = 2;
            motion_.clear();
            break;
        case 3:
            r.bx = buttons_;
            r.cx = r.dx = 0;
            break;
        case 11: {
            int cx = 0, cy = 0;
            motion_.take(SDL_GetTicks64(), cx, cy);
            r.cx = static_cast<uint16_t>(static_cast<int16_t>(cx));
            r.dx = static_cast<uint16_t>(static_cast<int16_t>(cy));
            break;
        }
        default:
            break;
    }
}

void SdlPlatform::sound(int hz) {
    if (!audio_ || !audio_->device) return;
    audio_->hz.store(hz, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 0);
}

void SdlPlatform::nosound() {
    if (!audio_ || !audio_->device) return;
    audio_->hz.store(0, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 1);
}

void SdlPlatform::delay(int ms) {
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

uint32_t SdlPlatform::ticks() { return static_cast<uint32_t>(SDL_GetTicks64() * 182 / 10000); }

int64_t SdlPlatform::timeofday() { return static_cast<int64_t>(std::time(nullptr)); }

void SdlPlatform::cycledone(World& w) {
    ++cycles_;
    const bool p = w.paused != 0;
    if (p != paused_) {
        paused_ = p;
        updatepointer();
    }
    if (--countdown_ > 0) return;
    // Read the clock about every quarter millisecond, however fast cycles run.
    const uint64_t us = nowus();
    const uint64_t elapsed = us - lastcheckus_;
    lastcheckus_ = us;
    if (elapsed < 100 && checkevery_ < 4096)
        checkevery_ *= 2;
    else if (elapsed > 1000 && checkevery_ > 1)
        checkevery_ /= 2;
    countdown_ = checkevery_;
    service();
}

void SdlPlatform::pauseloop(bool entering) {
    inpauseloop_ = entering;
    if (entering) paused_ = true;
    updatepointer();
    if (entering) {
        // The picture stops with the title's word "paused", not a frame later.
        nextframe_ = 0;
        service();
    }
}

}  // namespace quorl
