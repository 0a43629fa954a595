#define SDL_MAIN_HANDLED
#include "platform/sdl/sdlplatform.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/speedtitle.h"
#include "quorlicon.h"  // made by tools/icon

namespace quorl {

namespace {

constexpr uint64_t BLINKMS = 500;  // half a period of the text cursor's blink, as desktop terminals blink
constexpr int16_t NOGRAPHICS = -2;
constexpr uint32_t PAUSEIDLEMS = 1000;
constexpr uint64_t AUDIOLINGERMS = 2000;

// INT or TERM that come before the event system takes them over (it turns
// them into a close request) are kept, and become a quit once it has.
volatile std::sig_atomic_t earlystop = 0;

extern "C" void onearlystop(int sig) { earlystop = sig; }

void catchearly() {
    struct sigaction sa {};
    sa.sa_handler = onearlystop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

uint64_t nowus() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs f with standard error going nowhere: libraries complain there about
// what the program says in its own words, or need not say (a machine with
// no sound device has silent tones).
template <class F>
void withquietstderr(F f) {
    const int savedstderr = dup(2);
    const int devnull = open("/dev/null", O_WRONLY);
    if (savedstderr >= 0 && devnull >= 0) dup2(devnull, 2);
    if (devnull >= 0) close(devnull);
    f();
    if (savedstderr >= 0) {
        dup2(savedstderr, 2);
        close(savedstderr);
    }
}

}  // namespace

struct SdlPlatform::Audio {
    bool usable = false;  // the sound system started and no device has failed to open
    SDL_AudioDeviceID device = 0;
    uint64_t closeatms = 0;  // when the silent device closes; 0: it sounds or is closed
    std::atomic<int> hz{0};
    double phase = 0;  // only the audio thread touches it while the device is open
    int rate = 48000;

    static void fill(void* userdata, Uint8* stream, int len) {
        Audio& a = *static_cast<Audio*>(userdata);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const int n = len / static_cast<int>(sizeof(int16_t));
        squarewave(out, n, a.hz.load(std::memory_order_relaxed), a.rate, a.phase);
    }
};

namespace {

// One picture for the window, copied from the screen on the cycle's thread.
struct Frame {
    bool text = false;
    bool cursoron = false;
    bool full = false;  // the window lost its picture (exposed, resized): all of it is drawn
    int w = 0, h = 0;
    uint32_t lut[16] = {};
    std::vector<uint8_t> pixels;  // w x h colour indices
    Console console;
};

// The renderer draws with OpenGL that runs on the processor (Mesa's
// llvmpipe, softpipe or swrast).
bool softwaregl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GLRENDERER = 0x1F01;
    // The renderer's context is current on this thread after its creation.
    auto getstring = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getstring ? getstring(GLRENDERER) : nullptr;
    if (!name) return false;
    const char* n = reinterpret_cast<const char*>(name);
    return std::strstr(n, "llvmpipe") || std::strstr(n, "softpipe") || std::strstr(n, "Software Rasterizer") ||
           std::strstr(n, "swrast");
}

// A graphics processor the program may use: a DRM render node or NVIDIA's
// device it can open. Without one, OpenGL can only run on the processor,
// and is not even loaded (Mesa's llvmpipe alone holds some 70 MB).
bool gpuavailable() {
    for (int i = 128; i < 136; ++i)
        if (access(("/dev/dri/renderD" + std::to_string(i)).c_str(), R_OK | W_OK) == 0) return true;
    return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

// An SDL renderer and its textures; every call on them comes from one thread.
struct Drawer {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* graphics = nullptr;  // the frame buffer's mode, ARGB
    SDL_Texture* text = nullptr;      // 640 x 400 console, ARGB
    int texturew = 0, textureh = 0;
    uint32_t rasterchanges = 0;  // the console the text texture holds
    bool rastered = false;
    std::vector<uint32_t> argb;
    // SDL's software renderer draws into the window's own image, which
    // keeps its picture from one present to the next: a text screen whose
    // cursor alone blinks then only draws the cursor's cell.
    bool keepspicture = false;
    struct Shown {
        bool text = false;
        uint32_t changes = 0;
        int outw = 0, outh = 0, row = 0, col = 0;
        bool cursoron = false;
    } shown;

    bool create(SDL_Window* window) {
        // OpenGL drawn by the processor does what SDL's own software renderer
        // does, but wakes a pool of threads for every frame: even a cursor
        // blink costs a share of every core. Unless a renderer was chosen.
        const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        if (chosen || gpuavailable()) renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer && !chosen && softwaregl(renderer)) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (!renderer) {
            // The window's own X image, not a texture of yet another renderer.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer) return false;
        SDL_RendererInfo info;
        keepspicture = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        text = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, TEXTW, TEXTH);
        if (text) SDL_SetTextureScaleMode(text, SDL_ScaleModeNearest);
        argb.assign(static_cast<size_t>(TEXTW) * TEXTH, 0);
        return true;
    }

    void destroy() {
        if (graphics) SDL_DestroyTexture(graphics);
        if (text) SDL_DestroyTexture(text);
        if (renderer) SDL_DestroyRenderer(renderer);
        graphics = text = nullptr;
        renderer = nullptr;
    }

    // False when nothing could be shown.
    // Draws the text cursor, or the cell's own pixels where it is off.
    void drawcursor(const Frame& f, const Box& b) {
        const Console& con = f.console;
        const Box c = cursorbox(b, con.row, con.col);
        if (c.w <= 0 || c.h <= 0) return;
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        if (!f.cursoron) {
            const SDL_Rect src{con.col * 8, con.row * 16 + 14, 8, 2};
            if (text) SDL_RenderCopy(renderer, text, &src, &r);
            return;
        }
        const Console::Cell& cell =
            con.cells[std::clamp(con.row, 0, Console::ROWS - 1)][std::clamp(con.col, 0, Console::COLS - 1)];
        const uint32_t rgb = textcolor(cell.color & 15);
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                               static_cast<Uint8>(rgb), 255);
        SDL_RenderFillRect(renderer, &r);
    }

    // Only the cursor changed since the last present, and the window kept
    // that present's picture: the cursor's cell is all there is to draw.
    bool blinkonly(const Frame& f, int outw, int outh, const Box& b) const {
        return keepspicture && !f.full && f.text && shown.text && rastered && shown.changes == f.console.changes &&
               shown.outw == outw && shown.outh == outh && shown.row == f.console.row && shown.col == f.console.col &&
               b.w % TEXTW == 0;  // a whole scale: the cell's edges are exact
    }

    bool draw(const Frame& f) {
        if (!renderer) return false;
        int outw = 0, outh = 0;
        SDL_GetRendererOutputSize(renderer, &outw, &outh);
        if (f.text) {
            const Box b = screenbox(TEXTW, outw, outh);
            if (blinkonly(f, outw, outh, b)) {
                drawcursor(f, b);
                SDL_RenderPresent(renderer);
                shown.cursoron = f.cursoron;
                return true;
            }
        }
        SDL_Texture* texture = nullptr;
        int fbw = 0;
        if (f.text) {
            if (!rastered || rasterchanges != f.console.changes) {
                rasterconsole(f.console, argb.data());
                if (text) SDL_UpdateTexture(text, nullptr, argb.data(), TEXTW * 4);
                rastered = true;
                rasterchanges = f.console.changes;
            }
            texture = text;
            fbw = TEXTW;
        } else {
            const int w = f.w, h = f.h;
            if (!graphics || texturew != w || textureh != h) {
                if (graphics) SDL_DestroyTexture(graphics);
                graphics = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
                if (!graphics) return false;
                SDL_SetTextureScaleMode(graphics, SDL_ScaleModeNearest);
                texturew = w;
                textureh = h;
            }
            void* data = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(graphics, nullptr, &data, &pitch) != 0) return false;
            for (int y = 0; y < h; ++y) {
                auto* row =
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + static_cast<ptrdiff_t>(y) * pitch);
                const uint8_t* src = f.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                for (int x = 0; x < w; ++x) row[x] = f.lut[src[x] & 15];
            }
            SDL_UnlockTexture(graphics);
            texture = graphics;
            fbw = w;
        }
        const Box b = screenbox(fbw, outw, outh);
        const SDL_Rect dst{b.x, b.y, b.w, b.h};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (texture) SDL_RenderCopy(renderer, texture, nullptr, &dst);
        if (f.text && f.cursoron) drawcursor(f, b);
        SDL_RenderPresent(renderer);
        shown = {f.text, f.console.changes, outw, outh, f.console.row, f.console.col, f.cursoron};
        return true;
    }
};

}  // namespace

// Owns the renderer on a thread of its own and shows the latest frame handed
// to it. The cycle never waits for it: a frame handed over while the previous
// one is still being drawn replaces any frame not yet taken.
struct SdlPlatform::Presenter {
    explicit Presenter(std::recursive_mutex& v) : video(v) {}
    ~Presenter() { finish(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    std::recursive_mutex& video;
    Drawer drawer;
    bool threaded = false;  // false: the main thread draws with drawer
    Frame staging;          // filled on the main thread, then swapped in

    std::thread thread;
    std::mutex m;
    std::condition_variable work;  // a frame or the stop for the thread
    std::condition_variable done;  // the thread started or finished a frame
    Frame pending, current;
    bool haspending = false, busy = false, stop = false;
    int started = 0;  // 1: the thread has its renderer; -1: it has none
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> drawus{0};  // time the thread spent drawing

    // Starts the thread; false when it could not make a renderer.
    bool start(SDL_Window* window) {
        thread = std::thread([this, window] { run(window); });
        {
            std::unique_lock<std::mutex> lk(m);
            done.wait(lk, [this] { return started != 0; });
            threaded = started > 0;
        }
        if (!threaded) thread.join();
        return threaded;
    }

    void run(SDL_Window* window) {
        bool ok = false;
        {
            std::lock_guard<std::recursive_mutex> v(video);
            ok = drawer.create(window);
        }
        {
            std::lock_guard<std::mutex> lk(m);
            started = ok ? 1 : -1;
        }
        done.notify_all();
        if (!ok) return;
        for (;;) {
            {
                std::unique_lock<std::mutex> lk(m);
                work.wait(lk, [this] { return haspending || stop; });
                if (stop) break;
                std::swap(pending, current);
                haspending = false;
                busy = true;
            }
            const uint64_t t0 = nowus();
            bool shown = false;
            {
                std::lock_guard<std::recursive_mutex> v(video);
                shown = drawer.draw(current);
            }
            if (shown) frames.fetch_add(1, std::memory_order_relaxed);
            drawus.fetch_add(nowus() - t0, std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> lk(m);
                busy = false;
            }
            done.notify_all();
        }
        std::lock_guard<std::recursive_mutex> v(video);
        drawer.destroy();
    }

    // Shows staging, on the thread or here; staging gets an old frame back.
    void show() {
        if (!threaded) {
            std::lock_guard<std::recursive_mutex> v(video);
            if (drawer.draw(staging)) frames.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        {
            std::lock_guard<std::mutex> lk(m);
            // A frame replaced before it was drawn passes on its need to be drawn whole.
            if (haspending) staging.full = staging.full || pending.full;
            std::swap(staging, pending);
            haspending = true;
        }
        work.notify_one();
    }

    // Until the thread has shown every frame handed to it.
    void waitidle() {
        if (!threaded) return;
        std::unique_lock<std::mutex> lk(m);
        done.wait(lk, [this] { return (!haspending && !busy) || started <= 0; });
    }

    // Stops the thread, which lets go of its renderer; the window stays.
    void finish() {
        if (threaded) {
            {
                std::lock_guard<std::mutex> lk(m);
                stop = true;
            }
            work.notify_one();
            if (thread.joinable()) thread.join();
            threaded = false;
        } else {
            std::lock_guard<std::recursive_mutex> v(video);
            drawer.destroy();
        }
    }
};

SdlPlatform::SdlPlatform() {
    // Before anything is opened: a signal from now on ends the program
    // through its exit screen.
    catchearly();
    SDL_SetMainReady();
}

SdlPlatform::~SdlPlatform() {
    closewindow();
    if (audio_ && audio_->device) SDL_CloseAudioDevice(audio_->device);
    audio_.reset();
    if (videoup_) SDL_Quit();
}

// --- start and end --------------------------------------------------------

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

bool SdlPlatform::openwindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Full screen stays when another window takes focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string nodisplay =
        "no display: " + nodisplayreason(asked, SDL_getenv("DISPLAY"), SDL_getenv("WAYLAND_DISPLAY"));
    // The event system installs its handlers only over the default ones; a
    // signal meanwhile waits, and reaches them.
    sigset_t stops, old;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    int started = -1;
    withquietstderr([&] { started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS); });
    if (started != 0) catchearly();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started != 0) {
        nowindow_ = nodisplay;
        return false;
    }
    videoup_ = true;
    // Drivers that show nothing count as no display unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !asked && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        nowindow_ = nodisplay;
        return false;
    }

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
    if (!window_) {
        nowindow_ = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    title_ = PLAINTITLE;
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(quorlicon), QUORLICONSIZE, QUORLICONSIZE, 32,
                                               QUORLICONSIZE * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    // The presenter makes its renderer while this thread waits, so nothing
    // else touches the window meanwhile. Where it cannot, this thread draws.
    presenter_ = std::make_unique<Presenter>(videolock_);
    if (!presenter_->start(window_) && !presenter_->drawer.create(window_)) {
        nowindow_ = std::string("cannot draw in the window: ") + SDL_GetError();
        closewindow();
        return false;
    }
    std::lock_guard<std::recursive_mutex> video(videolock_);
    // Shown only now: a renderer may have to make the window anew, and the
    // desktop would see it come, go and come back.
    SDL_ShowWindow(window_);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    pointer_.windowat(x, y);
    SDL_StartTextInput();
    openaudio();
    dirty_ = true;
    if (earlystop) requestquit();
    return true;
}

void SdlPlatform::openaudio() {
    audio_ = std::make_unique<Audio>();
    // No device yet: it opens with the first tone.
    withquietstderr([this] { audio_->usable = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
}

bool SdlPlatform::openaudiodevice() {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Audio::fill;
    want.userdata = audio_.get();
    audio_->phase = 0;
    withquietstderr(
        [&] { audio_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (!audio_->device) {
        audio_->usable = false;  // tones stay silent; no retry for each one
        return false;
    }
    audio_->rate = have.freq > 0 ? have.freq : 48000;
    return true;
}

void SdlPlatform::closeidleaudio(uint64_t nowms) {
    if (!audio_ || !audio_->device || !audio_->closeatms || nowms < audio_->closeatms) return;
    SDL_CloseAudioDevice(audio_->device);
    audio_->device = 0;
    audio_->closeatms = 0;
}

void SdlPlatform::closewindow() {
    // The renderer goes first, with the thread that draws with it.
    presenter_.reset();
    std::lock_guard<std::recursive_mutex> video(videolock_);
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void SdlPlatform::beforeclose() {
    catchup();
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
    std::lock_guard<std::recursive_mutex> video(videolock_);
    if (window_) SDL_HideWindow(window_);
    updatepointer();
}

// --- events ---------------------------------------------------------------

void SdlPlatform::pump() {
    // While the presenter draws, the events wait for the next pump.
    std::unique_lock<std::recursive_mutex> video(videolock_, std::try_to_lock);
    if (!video.owns_lock()) return;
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
    // The last frame is on screen before the wait, which keeps the lock.
    if (presenter_) presenter_->waitidle();
    std::lock_guard<std::recursive_mutex> video(videolock_);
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
    std::lock_guard<std::recursive_mutex> video(videolock_);
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

void SdlPlatform::updatepointer() {
    if (!window_) return;
    std::lock_guard<std::recursive_mutex> video(videolock_);
    // The pointer is never captured, in pause mode neither: the square
    // follows its movement over the window, and it leaves the window freely.
    // Over the graphics screen the square stands for it.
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
    if (titlepending_) applytitle();
    const uint64_t ms = SDL_GetTicks64();
    clockms_ = ms;
    closeidleaudio(ms);
    const uint64_t frames = presenter_ ? presenter_->frames.load(std::memory_order_relaxed) : 0;
    const uint64_t drawus = presenter_ ? presenter_->drawus.load(std::memory_order_relaxed) : 0;
    if (textmode() || paused_ || inpauseloop_) {
        settitle(textmode() ? PLAINTITLE : PAUSETITLE);
        // The speed counts only time the simulation runs.
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames;
        titledrawus_ = drawus;
        presentus_ = 0;
    } else if (title_ == PAUSETITLE) {
        settitle(PLAINTITLE);  // running again; the speed follows in a second
    } else if (ms >= titlems_ + 1000) {
        const double cps = static_cast<double>(cycles_ - titlecycles_) * 1000.0 / static_cast<double>(ms - titlems_);
        settitle(speedtitle(cps));
        if (stats_) {
            const double fps = static_cast<double>(frames - titleframes_) * 1000.0 / static_cast<double>(ms - titlems_);
            std::fprintf(stderr, "quorl: %.0f cycles/s, %.1f frames/s, %.0f ms presenting, %.0f ms drawing\n", cps, fps,
                         static_cast<double>(presentus_) / 1000.0, static_cast<double>(drawus - titledrawus_) / 1000.0);
        }
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames;
        titledrawus_ = drawus;
        presentus_ = 0;
    }
}

void SdlPlatform::settitle(const std::string& title) {
    if (title == title_ || !window_) return;
    title_ = title;
    titlepending_ = true;
    applytitle();
}

void SdlPlatform::applytitle() {
    std::unique_lock<std::recursive_mutex> video(videolock_, std::try_to_lock);
    if (!video.owns_lock() || !window_) return;  // the next service tries again
    SDL_SetWindowTitle(window_, title_.c_str());
    titlepending_ = false;
}

uint32_t SdlPlatform::textwaitms() const {
    const uint64_t since = SDL_GetTicks64() - blinkstart_;
    return static_cast<uint32_t>(BLINKMS - since % BLINKMS);
}

void SdlPlatform::present() {
    if (!window_ || !presenter_ || minimised_) return;
    const uint64_t startus = stats_ ? nowus() : 0;
    Frame& f = presenter_->staging;
    if (textmode()) {
        const bool cursoron = ((SDL_GetTicks64() - blinkstart_) / BLINKMS) % 2 == 0;
        const bool changed = !showntext_ || shownchanges_ != console.changes;
        if (!dirty_ && !changed && showncursor_ == cursoron) return;
        f.text = true;
        f.full = dirty_;
        f.cursoron = cursoron;
        f.console = console;
        showntext_ = true;
        shownchanges_ = console.changes;
        showncursor_ = cursoron;
    } else {
        const int w = surface.width, h = surface.height;
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        uint32_t lut[16];
        palettelut(surface, lut);
        if (!dirty_ && !showntext_ && shownw_ == w && shownh_ == h && std::memcmp(lut, shownlut_, sizeof lut) == 0 &&
            std::memcmp(shownpixels_.data(), surface.pixels, n) == 0)
            return;
        f.text = false;
        f.full = true;
        f.cursoron = false;
        f.w = w;
        f.h = h;
        std::memcpy(f.lut, lut, sizeof lut);
        f.pixels.assign(surface.pixels, surface.pixels + n);
        shownpixels_.assign(surface.pixels, surface.pixels + n);
        std::memcpy(shownlut_, lut, sizeof lut);
        shownw_ = w;
        shownh_ = h;
        showntext_ = false;
    }
    presenter_->show();
    if (stats_) presentus_ += nowus() - startus;
    dirty_ = false;
}

void SdlPlatform::screenchanged() {
    catchup();
    dirty_ = true;
    nextframe_ = 0;  // show the new screen at once
    updatepointer();
}

// --- keyboard ---------------------------------------------------------------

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

void SdlPlatform::textwait() {
    catchup();
    blinkstart_ = SDL_GetTicks64();
    dirty_ = true;
    present();
    nextframe_ = nowus() + frameus_;
}

// --- mouse, sound, time -------------------------------------------------------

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

void SdlPlatform::sound(int hz) {
    catchup();
    if (!audio_ || !audio_->usable) return;
    if (!audio_->device && !openaudiodevice()) return;
    audio_->closeatms = 0;
    audio_->hz.store(hz, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 0);
}

void SdlPlatform::nosound() {
    catchup();
    if (!audio_ || !audio_->device) return;
    audio_->hz.store(0, std::memory_order_relaxed);
    SDL_PauseAudioDevice(audio_->device, 1);
    if (!audio_->closeatms) audio_->closeatms = SDL_GetTicks64() + AUDIOLINGERMS;
}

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
    const bool p = w.paused != 0;
    if (p != paused_) {
        paused_ = p;
        updatepointer();
    }
    if (!cadence_.due()) {
        // With a slowdown each cycle's delay serves the window anyway.
        keypollquiet_ = quietpass && w.slowdown == 0;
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
        if (presenter_) presenter_->waitidle();
        service();
    }
}

}  // namespace quorl
