// What the window backend's files share: the drawer (colour indices to
// pixels), the presenter (renderer and textures), the speaker, and small
// helpers. Not for the program: it sees only sdlplatform.h.
#pragma once

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/sdl/sdlplatform.h"
#include "platform/sdl/windowparts.h"

namespace quorl {

constexpr uint64_t BLINKMS = 500;  // half a period of the text cursor's blink, as desktop terminals blink

// INT or TERM that come before the event system takes them over (it turns
// them into a close request) are kept, and become a quit once it has.
extern volatile std::sig_atomic_t earlystop;
void catchearly();

inline uint64_t nowus() {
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

// --- drawer ------------------------------------------------------------------
// Draws rows of the w-wide picture src (rows stride pixels apart; 0: w) as
// lut's ARGB8888, each pixel sx x sy pixels, into out: out's first row is
// the first copy of rows.first, pitch bytes apart.
void drawindexed(const uint8_t* src, int w, RowSpan rows, const uint32_t lut[16], int sx, int sy, uint8_t* out,
                 int pitch, int stride = 0);
// The TILE x TILE tiles of rows of the w-wide pictures was and now in which
// they differ, as rectangles in their pixels: each run of changed tiles side
// by side one rectangle, the last ones in a row or column cut to the picture.
constexpr int TILE = 16;
void changedtiles(const uint8_t* was, const uint8_t* now, int w, RowSpan rows, std::vector<SDL_Rect>& out);
// The whole scale of a w x h picture in a box, per axis; 1 x 1 unless both
// are whole (the renderer then stretches the picture itself).
void wholescale(int w, int h, const Box& b, int& sx, int& sy);

// --- presenter -----------------------------------------------------------------
// What the window shows, drawn by a renderer where a graphics processor
// draws, else straight into the window's own image (its surface), of which
// a present then sends the X server only the rectangles that changed. Every
// call on them comes from the thread that made the window, as SDL requires.
struct SdlPlatform::Presenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null: the window's surface
    SDL_Texture* graphics = nullptr;   // the frame buffer at its whole scale, ARGB
    SDL_Texture* text = nullptr;       // 640 x 400 console, ARGB
    int texturew = 0, textureh = 0;
    // The window's surface: the console, and the frame buffer where the
    // window holds no whole multiple of it, as the window's pixels.
    SDL_Surface* textimage = nullptr;
    SDL_Surface* picture = nullptr;
    std::vector<uint8_t> last;  // the frame buffer as the window's surface shows it; empty: not known
    uint32_t lastlut[16] = {};  // and its colours
    std::vector<SDL_Rect> rects;
    uint32_t rasterchanges = 0;  // the console the text texture or image holds
    bool rastered = false;
    std::vector<uint32_t> argb;
    // The window's surface and SDL's software renderer (which draws into
    // it) keep their picture from one present to the next: a text screen
    // whose cursor alone blinks then only draws the cursor's cell.
    bool keepspicture = false;
    struct Shown {
        bool text = false;
        uint32_t changes = 0;
        int outw = 0, outh = 0, row = 0, col = 0;
        bool cursoron = false;
    } shown;

    Presenter() = default;
    ~Presenter() { destroy(); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // False when nothing can draw in the window.
    bool create(SDL_Window* window);
    void destroy();
    // Shows the console; full: the window lost its picture. False when
    // nothing could be shown.
    bool showtext(const Console& con, bool cursoron, bool full);
    // Shows the w x h picture of colour indices, of which only rows changed
    // since the last one shown (all of them after a text screen or a
    // change of size or scale); full: the window lost its picture. False
    // when nothing could be shown.
    bool showgraphics(const uint8_t* pixels, int w, int h, const uint32_t lut[16], RowSpan rows, bool full);

  private:
    void drawcursor(const Console& con, bool cursoron, const Box& b);
    bool blinkonly(const Console& con, bool full, int outw, int outh, const Box& b) const;
    void finish(SDL_Texture* texture, const Box& b);
    // The same on the window's surface.
    bool surfacetext(const Console& con, bool cursoron, bool full);
    bool surfacegraphics(const uint8_t* pixels, int w, int h, const uint32_t lut[16], RowSpan rows, bool full);
    void surfacecursor(SDL_Surface* out, const Console& con, bool cursoron, const Box& b);
};

// --- speaker -------------------------------------------------------------------
struct SdlPlatform::Audio {
    bool usable = false;  // the sound system started and no device has failed to open
    SDL_AudioDeviceID device = 0;
    uint64_t closeatms = 0;  // when the silent device closes; 0: it sounds or is closed
    std::atomic<int> hz{0};
    double phase = 0;  // only the audio thread touches it while the device is open
    int rate = 48000;

    static void fill(void* userdata, Uint8* stream, int len);
};

}  // namespace quorl
