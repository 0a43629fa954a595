// The presenter: the window, its renderer and textures, and the frames and
// title shown in it. All of it runs on the thread that made the window.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl/backend.h"
#include "platform/speedtitle.h"
#include "quorlicon.h"  // made by tools/icon

namespace quorl {

namespace {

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

}  // namespace

bool SdlPlatform::Presenter::create(SDL_Window* w) {
    window = w;
    argb.assign(static_cast<size_t>(TEXTW) * TEXTH, 0);
    // A present never waits for the display's refresh: it is made on the
    // cycle's thread, which paces frames by the clock instead.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // OpenGL drawn by the processor does what SDL's own software renderer
    // does, but wakes a pool of threads for every frame: even a cursor
    // blink costs a share of every core. Unless a renderer was chosen.
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (chosen || gpuavailable()) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !chosen && softwaregl(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    // The window's own X image, not a texture of yet another renderer.
    if (!renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!renderer && !chosen) {
        // Drawn by the processor anyway: straight into the window's image,
        // which spares a renderer's clear and copy of the whole window each
        // frame, and sends the X server only the parts that changed.
        SDL_Surface* out = SDL_GetWindowSurface(window);
        const uint32_t f = out ? out->format->format : 0;
        if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888)
            textimage = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), TEXTW, TEXTH, 32, TEXTW * 4, f);
        if (textimage) {
            SDL_SetSurfaceBlendMode(textimage, SDL_BLENDMODE_NONE);
            keepspicture = true;
            return true;
        }
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    SDL_RendererInfo info;
    keepspicture = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    text = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, TEXTW, TEXTH);
    if (text) {
        SDL_SetTextureScaleMode(text, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(text, SDL_BLENDMODE_NONE);
    }
    return true;
}

void SdlPlatform::Presenter::destroy() {
    if (graphics) SDL_DestroyTexture(graphics);
    if (text) SDL_DestroyTexture(text);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (textimage) SDL_FreeSurface(textimage);
    if (picture) SDL_FreeSurface(picture);
    graphics = text = nullptr;
    renderer = nullptr;
    textimage = picture = nullptr;
}

// Draws the text cursor, or the cell's own pixels where it is off.
void SdlPlatform::Presenter::drawcursor(const Console& con, bool cursoron, const Box& b) {
    const Box c = cursorbox(b, con.row, con.col);
    if (c.w <= 0 || c.h <= 0) return;
    const SDL_Rect r{c.x, c.y, c.w, c.h};
    if (!cursoron) {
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
bool SdlPlatform::Presenter::blinkonly(const Console& con, bool full, int outw, int outh, const Box& b) const {
    return keepspicture && !full && shown.text && rastered && shown.changes == con.changes && shown.outw == outw &&
           shown.outh == outh && shown.row == con.row && shown.col == con.col &&
           b.w % TEXTW == 0;  // a whole scale: the cell's edges are exact
}

// The texture in its box on black, then the present.
void SdlPlatform::Presenter::finish(SDL_Texture* texture, const Box& b) {
    const SDL_Rect dst{b.x, b.y, b.w, b.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (texture) SDL_RenderCopy(renderer, texture, nullptr, &dst);
}

bool SdlPlatform::Presenter::showtext(const Console& con, bool cursoron, bool full) {
    if (!renderer) return textimage && surfacetext(con, cursoron, full);
    int outw = 0, outh = 0;
    SDL_GetRendererOutputSize(renderer, &outw, &outh);
    const Box b = screenbox(TEXTW, outw, outh);
    if (blinkonly(con, full, outw, outh, b)) {
        drawcursor(con, cursoron, b);
        SDL_RenderPresent(renderer);
        shown.cursoron = cursoron;
        return true;
    }
    if (!rastered || rasterchanges != con.changes) {
        rasterconsole(con, argb.data());
        if (text) SDL_UpdateTexture(text, nullptr, argb.data(), TEXTW * 4);
        rastered = true;
        rasterchanges = con.changes;
    }
    finish(text, b);
    if (cursoron) drawcursor(con, cursoron, b);
    SDL_RenderPresent(renderer);
    shown = {true, con.changes, outw, outh, con.row, con.col, cursoron};
    return true;
}

bool SdlPlatform::Presenter::showgraphics(const uint8_t* pixels, int w, int h, const uint32_t lut[16], RowSpan rows,
                                          bool full) {
    if (!renderer) return textimage && surfacegraphics(pixels, w, h, lut, rows, full);
    int outw = 0, outh = 0;
    SDL_GetRendererOutputSize(renderer, &outw, &outh);
    const Box b = screenbox(w, outw, outh);
    // The drawer scales the picture by whole pixels itself, so the renderer
    // only copies it: far cheaper than its own stretch of every frame.
    int sx = 1, sy = 1;
    wholescale(w, h, b, sx, sy);
    const int tw = w * sx, th = h * sy;
    if (!graphics || texturew != tw || textureh != th) {
        if (graphics) SDL_DestroyTexture(graphics);
        graphics = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
        if (!graphics) return false;
        SDL_SetTextureScaleMode(graphics, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(graphics, SDL_BLENDMODE_NONE);
        texturew = tw;
        textureh = th;
        rows = {0, h};
    }
    if (!rows.empty()) {
        const SDL_Rect band{0, rows.first * sy, tw, (rows.last - rows.first) * sy};
        void* data = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(graphics, &band, &data, &pitch) != 0) return false;
        drawindexed(pixels, w, rows, lut, sx, sy, static_cast<uint8_t*>(data), pitch);
        SDL_UnlockTexture(graphics);
    }
    finish(graphics, b);
    SDL_RenderPresent(renderer);
    shown.text = false;
    return true;
}

// --- on the window's surface ------------------------------------------------------

void SdlPlatform::Presenter::surfacecursor(SDL_Surface* out, const Console& con, bool cursoron, const Box& b) {
    const Box c = cursorbox(b, con.row, con.col);
    if (c.w <= 0 || c.h <= 0) return;
    SDL_Rect r{c.x, c.y, c.w, c.h};
    if (!cursoron) {
        SDL_Rect src{con.col * 8, con.row * 16 + 14, 8, 2};
        SDL_BlitScaled(textimage, &src, out, &r);
        return;
    }
    const Console::Cell& cell =
        con.cells[std::clamp(con.row, 0, Console::ROWS - 1)][std::clamp(con.col, 0, Console::COLS - 1)];
    const uint32_t rgb = textcolor(cell.color & 15);
    SDL_FillRect(
        out, &r,
        SDL_MapRGB(out->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb)));
}

bool SdlPlatform::Presenter::surfacetext(const Console& con, bool cursoron, bool full) {
    // Made anew after the window's size changes.
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (!out) return false;
    const Box b = screenbox(TEXTW, out->w, out->h);
    if (blinkonly(con, full, out->w, out->h, b)) {
        surfacecursor(out, con, cursoron, b);
        const Box c = cursorbox(b, con.row, con.col);
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        if (SDL_UpdateWindowSurfaceRects(window, &r, 1) != 0) return false;
        shown.cursoron = cursoron;
        return true;
    }
    if (!rastered || rasterchanges != con.changes) {
        rasterconsole(con, argb.data());  // textimage's pixels
        rastered = true;
        rasterchanges = con.changes;
    }
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    SDL_Rect dst{b.x, b.y, b.w, b.h};
    SDL_BlitScaled(textimage, nullptr, out, &dst);
    if (cursoron) surfacecursor(out, con, cursoron, b);
    if (SDL_UpdateWindowSurface(window) != 0) return false;
    shown = {true, con.changes, out->w, out->h, con.row, con.col, cursoron};
    return true;
}

bool SdlPlatform::Presenter::surfacegraphics(const uint8_t* pixels, int w, int h, const uint32_t lut[16], RowSpan rows,
                                             bool full) {
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (!out || w <= 0 || h <= 0) return false;
    const Box b = screenbox(w, out->w, out->h);
    int sx = 1, sy = 1;
    wholescale(w, h, b, sx, sy);
    const bool whole = w * sx == b.w && h * sy == b.h;
    // The margins around the picture are drawn only when the window's
    // whole picture is.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    full = full || shown.text || shown.outw != out->w || shown.outh != out->h || last.size() != n ||
           std::memcmp(lastlut, lut, sizeof lastlut) != 0;
    std::memcpy(lastlut, lut, sizeof lastlut);
    if (full) {
        rows = {0, h};
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    }
    // What the X server is sent: the tiles that changed, at a whole scale
    // (the ants change a quarter of them a frame or so), else the band of
    // changed rows.
    rects.clear();
    if (whole && !full) changedtiles(last.data(), pixels, w, rows, rects);
    if (whole) {
        if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return false;
        auto* origin = static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(b.y) * out->pitch +
                       static_cast<ptrdiff_t>(b.x) * 4;
        if (rects.empty()) {
            drawindexed(pixels, w, rows, lut, sx, sy, origin + static_cast<ptrdiff_t>(rows.first * sy) * out->pitch,
                        out->pitch);
            rects.push_back({0, rows.first, w, rows.last - rows.first});
        } else {
            for (const SDL_Rect& r : rects)
                drawindexed(
                    pixels + r.x, r.w, {r.y, r.y + r.h}, lut, sx, sy,
                    origin + static_cast<ptrdiff_t>(r.y * sy) * out->pitch + static_cast<ptrdiff_t>(r.x * sx) * 4,
                    out->pitch, w);
        }
        if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
        for (SDL_Rect& r : rects) r = {b.x + r.x * sx, b.y + r.y * sy, r.w * sx, r.h * sy};
    } else {
        // A window of no whole multiple: the picture at its own size,
        // stretched into its box.
        if (!picture || picture->w != w || picture->h != h || picture->format->format != out->format->format) {
            if (picture) SDL_FreeSurface(picture);
            picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, out->format->format);
            if (!picture) return false;
            SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
            rows = {0, h};
        }
        drawindexed(pixels, w, rows, lut, 1, 1,
                    static_cast<uint8_t*>(picture->pixels) + static_cast<ptrdiff_t>(rows.first) * picture->pitch,
                    picture->pitch);
        SDL_Rect dst{b.x, b.y, b.w, b.h};
        SDL_BlitScaled(picture, nullptr, out, &dst);
        rects.push_back({b.x, b.y, b.w, b.h});
    }
    if (full) rects.assign(1, SDL_Rect{0, 0, out->w, out->h});
    last.resize(n);
    std::memcpy(last.data() + static_cast<size_t>(rows.first) * static_cast<size_t>(w),
                pixels + static_cast<size_t>(rows.first) * static_cast<size_t>(w),
                static_cast<size_t>(rows.last - rows.first) * static_cast<size_t>(w));
    if (SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0) {
        last.clear();
        return false;
    }
    shown.text = false;
    shown.outw = out->w;
    shown.outh = out->h;
    return true;
}

// Presenting keeps to about one part in PRESENTSHARE of the time while the
// colonies run at full speed, else half of it; frames come at least every
// MAXFRAMEGAPUS.
constexpr uint64_t PRESENTSHARE = 10;
constexpr uint64_t MAXFRAMEGAPUS = 100000;

// --- the window -----------------------------------------------------------------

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
    presenter_ = std::make_unique<Presenter>();
    if (!presenter_->create(window_)) {
        nowindow_ = std::string("cannot draw in the window: ") + SDL_GetError();
        closewindow();
        return false;
    }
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

void SdlPlatform::closewindow() {
    // The renderer goes first.
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// --- frames and title -----------------------------------------------------------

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
        // Where a frame costs much (a large window drawn by the processor,
        // a busy display), presenting keeps to about a share of the cycle's
        // time, by the frames' recent cost: one slow frame barely counts.
        // Slowed down, the cycle has time to spare.
        const uint64_t end = nowus();
        framecostus_ = (3 * framecostus_ + (end - us)) / 4;
        const bool busy = fullspeed_ && !textmode() && !paused_ && !inpauseloop_;
        const uint64_t share = busy ? PRESENTSHARE : 2;
        nextframe_ = std::max(nextframe_, end + std::min((share - 1) * framecostus_, MAXFRAMEGAPUS));
    }
    const uint64_t ms = SDL_GetTicks64();
    clockms_ = ms;
    closeidleaudio(ms);
    if (textmode() || paused_ || inpauseloop_) {
        settitle(textmode() ? PLAINTITLE : PAUSETITLE);
        // The speed counts only time the simulation runs.
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames_;
        titledrawus_ = drawus_;
        presentus_ = 0;
    } else if (title_ == PAUSETITLE) {
        settitle(PLAINTITLE);  // running again; the speed follows in a second
    } else if (ms >= titlems_ + 1000) {
        const double cps = static_cast<double>(cycles_ - titlecycles_) * 1000.0 / static_cast<double>(ms - titlems_);
        settitle(speedtitle(cps));
        if (stats_) {
            const double fps =
                static_cast<double>(frames_ - titleframes_) * 1000.0 / static_cast<double>(ms - titlems_);
            std::fprintf(stderr, "quorl: %.0f cycles/s, %.1f frames/s, %.0f ms presenting, %.0f ms drawing\n", cps, fps,
                         static_cast<double>(presentus_) / 1000.0,
                         static_cast<double>(drawus_ - titledrawus_) / 1000.0);
        }
        titlems_ = ms;
        titlecycles_ = cycles_;
        titleframes_ = frames_;
        titledrawus_ = drawus_;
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
    if (!window_ || !presenter_ || minimised_) return;
    const uint64_t startus = nowus();
    bool shown = false;
    if (textmode()) {
        const bool cursoron = ((SDL_GetTicks64() - blinkstart_) / BLINKMS) % 2 == 0;
        if (dirty_) shown_.forget();
        if (!shown_.text(console) && showncursor_ == cursoron) return;
        const uint64_t t = nowus();
        shown = presenter_->showtext(console, cursoron, dirty_);
        drawus_ += nowus() - t;
        showncursor_ = cursoron;
    } else {
        uint32_t lut[16];
        palettelut(surface, lut);
        if (dirty_) shown_.forget();
        const RowSpan rows = shown_.graphics(surface, lut);
        if (rows.empty()) return;
        const uint64_t t = nowus();
        shown = presenter_->showgraphics(surface.pixels, surface.width, surface.height, lut, rows, dirty_);
        drawus_ += nowus() - t;
    }
    if (shown) ++frames_;
    presentus_ += nowus() - startus;
    // What could not be shown is drawn whole the next time.
    dirty_ = !shown;
}

void SdlPlatform::screenchanged() {
    catchup();
    dirty_ = true;
    nextframe_ = 0;  // show the new screen at once
    updatepointer();
}

void SdlPlatform::textwait() {
    catchup();
    blinkstart_ = SDL_GetTicks64();
    dirty_ = true;
    present();
    nextframe_ = nowus() + frameus_;
}

}  // namespace quorl
