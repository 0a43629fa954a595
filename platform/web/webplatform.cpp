#include "platform/web/webplatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/fonts.h"
#include "platform/speedtitle.h"
#include "platform/web/webkeys.h"

// clang-format off
// The page's side (web/page.js) does what needs the document; these are the
// only ways in.
// Only the part x, y, cw, ch of the w x h picture changed.
EM_JS(void, quorl_draw, (const uint32_t* rgba, int w, int h, int x, int y, int cw, int ch), {
    quorlPage.draw(HEAPU8, rgba, w, h, x, y, cw, ch);
});
// The text cursor at row, col (none when row < 0) in the colour 0xBBGGRR.
EM_JS(void, quorl_cursor, (int row, int col, int bgr), { quorlPage.cursor(row, col, bgr); });
EM_JS(void, quorl_settitle, (const char* title), { document.title = UTF8ToString(title); });
// kind: 0 a text screen, 1 running, 2 paused.
EM_JS(void, quorl_status, (int kind, const char* text), { quorlPage.status(kind, UTF8ToString(text)); });
// A file prompt shows (1) or has gone (0): the page offers a keyboard.
EM_JS(void, quorl_prompt, (int shown), { quorlPage.prompt(!!shown); });
EM_JS(void, quorl_tone, (int hz), { quorlPage.tone(hz); });
// Over the graphics screen the square stands for the pointer, which hides.
EM_JS(void, quorl_pointer, (int hide), { quorlPage.pointer(!!hide); });
EM_JS(void, quorl_fullscreen, (), { quorlPage.toggleFullscreen(); });
EM_JS(double, quorl_canvaswidth, (), { return quorlPage.canvasSize().width; });
EM_JS(double, quorl_canvasheight, (), { return quorlPage.canvasSize().height; });
EM_JS(void, quorl_scriptended, (), { quorlPage.scriptEnded(); });
EM_JS(void, quorl_wake, (), {
    if (Module.quorlWake) Module.quorlWake();
});
// The browser's turn between two slices of running: a message to the page
// itself, answered once the browser has handled what waits (input, and a
// display frame when one is due). Waiting for the frame itself would leave
// the main thread idle for the rest of each frame. A frame's callback notes
// that the picture may be drawn again; out of sight none comes, so nothing
// is drawn there.
EM_JS(int, quorl_framedue, (), {
    var due = Module.quorlFrameDue;
    Module.quorlFrameDue = false;
    return due ? 1 : 0;
});
EM_ASYNC_JS(void, quorl_nextframe, (), {
    if (!Module.quorlFrameAsked) {
        Module.quorlFrameAsked = true;
        requestAnimationFrame(function() {
            Module.quorlFrameAsked = false;
            Module.quorlFrameDue = true;
        });
    }
    var channel = Module.quorlChannel || (Module.quorlChannel = new MessageChannel());
    await new Promise(function(resume) {
        channel.port1.onmessage = function() { resume(); };
        channel.port2.postMessage(0);
    });
});
// Sleeps until an event wakes the program or ms pass.
EM_ASYNC_JS(void, quorl_sleep, (double ms), {
    await new Promise(function(resume) {
        var timer = setTimeout(
            function() {
                Module.quorlWake = null;
                resume();
            },
            ms);
        Module.quorlWake = function() {
            Module.quorlWake = null;
            clearTimeout(timer);
            resume();
        };
    });
});
// clang-format on

namespace quorl {

namespace {

// The one platform of the page, for the page's tests to ask.
WebPlatform* current = nullptr;

constexpr double TEXTIDLEMS = 60000;  // a text screen sleeps until an event
// So does pause mode: a key, the mouse and a finger each wake it.
constexpr double PAUSEIDLEMS = 60000;
// Running goes on in slices this long between the browser's turns: short
// enough that a frame due is drawn within a few milliseconds of its time.
constexpr double SLICEMS = 6;
constexpr double FRAMEMS = 16.7;  // how often a slow run's picture is drawn
constexpr const char* PLAINTITLE = "QUORL";
constexpr const char* PAUSETITLE = "QUORL - paused: ENTER or both mouse buttons to go on";

// The cycles that may pass without polling after a running cycle's key
// poll found nothing: until the cadence's next reading (countdown cycles
// from now reads the clock) and before the key poll that may yield (every
// 1024th; kbcalls polls so far). Both of those cycles still poll.
uint32_t quietspan(uint32_t countdown, uint32_t kbcalls) {
    const uint32_t tocadence = countdown > 0 ? countdown - 1 : 0;
    return std::min(tocadence, 1023 - kbcalls % 1024);
}

// Colour indices (their low four bits) to the words of their colours in
// lut, as ImageData takes them: sixteen pixels at a time, each of a word's
// four bytes looked up by one swizzle, then interleaved. Every frame while
// the colonies run converts most of the picture.
void topixels(const uint8_t* from, size_t n, const uint32_t lut[16], uint32_t* to) {
    alignas(16) uint8_t bytes[4][16];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) bytes[k][i] = static_cast<uint8_t>(lut[i] >> (8 * k));
    const v128_t b0 = wasm_v128_load(bytes[0]), b1 = wasm_v128_load(bytes[1]);
    const v128_t b2 = wasm_v128_load(bytes[2]), b3 = wasm_v128_load(bytes[3]);
    const v128_t low = wasm_i8x16_splat(15);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const v128_t index = wasm_v128_and(wasm_v128_load(from + i), low);
        const v128_t c0 = wasm_i8x16_swizzle(b0, index), c1 = wasm_i8x16_swizzle(b1, index);
        const v128_t c2 = wasm_i8x16_swizzle(b2, index), c3 = wasm_i8x16_swizzle(b3, index);
        const v128_t c01lo = wasm_i8x16_shuffle(c0, c1, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t c01hi = wasm_i8x16_shuffle(c0, c1, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const v128_t c23lo = wasm_i8x16_shuffle(c2, c3, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t c23hi = wasm_i8x16_shuffle(c2, c3, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        wasm_v128_store(to + i, wasm_i16x8_shuffle(c01lo, c23lo, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(to + i + 4, wasm_i16x8_shuffle(c01lo, c23lo, 4, 12, 5, 13, 6, 14, 7, 15));
        wasm_v128_store(to + i + 8, wasm_i16x8_shuffle(c01hi, c23hi, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(to + i + 12, wasm_i16x8_shuffle(c01hi, c23hi, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    for (; i < n; ++i) to[i] = lut[from[i] & 15];
}

// A text colour in ImageData's byte order.
uint32_t textcolor(int index) { return pixelword(textrgb(index), PixelOrder::Rgba); }

EM_BOOL onkeydown(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto& p = *static_cast<WebPlatform*>(self);
    quorl_tone(-1);  // sound may start only after a key
    const WebKey k = translatewebkey({e->key, e->ctrlKey != 0, e->altKey != 0, e->metaKey != 0}, p.takesanykey());
    switch (k.kind) {
        case WebKey::Browser:
            return EM_FALSE;
        case WebKey::Code:
            p.key(k.value);
            return EM_TRUE;
        case WebKey::Extended:
            p.key(0);
            p.key(k.value);
            return EM_TRUE;
        case WebKey::Fullscreen:
            if (!e->repeat) quorl_fullscreen();
            return EM_TRUE;
    }
    return EM_FALSE;
}

// Only the pointer's movement over the picture is the mouse's motion: from
// its last place there, in the page's coordinates, so that a picture that
// moves or resizes under a still pointer is no movement, and neither is the
// jump of a pointer that left the picture and comes back elsewhere.
EM_BOOL onmousemove(int, const EmscriptenMouseEvent* e, void* self) {
    static_cast<WebPlatform*>(self)->pointerat(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    return EM_FALSE;
}

EM_BOOL onmousecross(int, const EmscriptenMouseEvent*, void* self) {
    static_cast<WebPlatform*>(self)->pointerlost();
    return EM_FALSE;
}

EM_BOOL onmousebutton(int type, const EmscriptenMouseEvent* e, void* self) {
    const int bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
    if (bit) static_cast<WebPlatform*>(self)->button(bit, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    return EM_FALSE;
}

EM_BOOL onblur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebPlatform*>(self)->focuslost();
    return EM_FALSE;
}

}  // namespace

WebPlatform::WebPlatform(std::unique_ptr<TestMode> test) {
    // The runtime starts with every permission masked, which would save
    // files nobody may read; a shell's usual mask instead.
    ::umask(022);
    started_ = emscripten_get_now();
    if (test) {
        virtualclock_ = true;
        clockstart_ = test->clock;
        player_ = std::make_unique<ScriptPlayer>(std::move(test->script));
    } else {
        clockstart_ = static_cast<int64_t>(std::time(nullptr));
    }
    rgba_.assign(static_cast<size_t>(Surface::MAXWIDTH) * Surface::MAXHEIGHT, 0);
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    // Keys are the program's only while the picture has the focus.
    emscripten_set_keydown_callback("#screen", this, EM_FALSE, onkeydown);
    emscripten_set_mousemove_callback("#screen", this, EM_FALSE, onmousemove);
    emscripten_set_mouseenter_callback("#screen", this, EM_FALSE, onmousecross);
    emscripten_set_mouseleave_callback("#screen", this, EM_FALSE, onmousecross);
    emscripten_set_mousedown_callback("#screen", this, EM_FALSE, onmousebutton);
    emscripten_set_mouseup_callback(doc, this, EM_FALSE, onmousebutton);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onblur);
    title_ = PLAINTITLE;
    current = this;
    slicestart_ = now();
    sliceend_ = slicestart_ + SLICEMS;
}

WebPlatform::~WebPlatform() {
    current = nullptr;
    emscripten_html5_remove_all_event_listeners();
    quorl_tone(0);
}

double WebPlatform::now() const { return emscripten_get_now(); }

void WebPlatform::detectgraph(int16_t& driver, int16_t& mode) {
    driver = VGA;
    mode = VGAHI;
}

// --- events -------------------------------------------------------------------

void WebPlatform::key(int code) {
    if (scripted()) return;  // a test's keys come from its script alone
    keys_.push_back(code);
    quorl_wake();
}

void WebPlatform::pointerat(double x, double y) {
    const bool known = pointerknown_;
    const double dx = x - pointerx_, dy = y - pointery_;
    pointerx_ = x;
    pointery_ = y;
    pointerknown_ = true;
    if (known && (dx != 0 || dy != 0)) motion(dx, dy);
}

void WebPlatform::motion(double dx, double dy) {
    if (textmode()) return;
    const double cssw = quorl_canvaswidth(), cssh = quorl_canvasheight();
    if (cssw <= 0 || cssh <= 0) return;
    // CSS pixels to frame-buffer pixels, four mickeys each.
    mickeysx_ = std::clamp(mickeysx_ + dx * 4.0 * surface.width / cssw, -32000.0, 32000.0);
    mickeysy_ = std::clamp(mickeysy_ + dy * 4.0 * surface.height / cssh, -32000.0, 32000.0);
    if (inpauseloop_) quorl_wake();
}

void WebPlatform::button(int bit, bool down) {
    buttons_ = static_cast<uint16_t>(down ? buttons_ | bit : buttons_ & ~bit);
    if (inpauseloop_) quorl_wake();
}

void WebPlatform::focuslost() { buttons_ = 0; }

// --- pacing ---------------------------------------------------------------------

void WebPlatform::yieldframe() {
    if (quorl_framedue()) present();
    updatetitle();
    quorl_nextframe();
    slicestart_ = now();
    sliceend_ = slicestart_ + SLICEMS;
}

void WebPlatform::maybeyield() {
    if (now() >= sliceend_) yieldframe();
}

void WebPlatform::waitevent(double ms) {
    present();
    updatetitle();
    quorl_sleep(ms);
    slicestart_ = now();
    sliceend_ = slicestart_ + SLICEMS;
}

void WebPlatform::catchup() {
    keypollquiet_ = false;
    if (const uint32_t passed = endquiet()) {
        // What each quiet cycle would have counted in cycledone and kbhit.
        cycles_ += passed;
        kbcalls_ += passed;
        cadence_.countdown -= passed;
    }
}

void WebPlatform::grantquiet() {
    // Keys and the mouse reach the program only in the browser's turns,
    // which come at a reading of the clock: until the cadence's next one
    // every cycle would poll in vain. Not while a script plays (its keys
    // are due at cycles of their own), nor with a slowdown (each cycle
    // waits, and events come meanwhile), nor paused; motion not yet read
    // is for the next cycle.
    if (scripted() || paused_ || slowdown_ != 0 || std::abs(mickeysx_) >= 4 || std::abs(mickeysy_) >= 4) return;
    quietfor(quietspan(cadence_.countdown, kbcalls_));
}

void WebPlatform::cycledone(World& w) {
    catchup();
    ++cycles_;
    world_ = &w;
    slowdown_ = w.controls.slowdown;
    const bool p = w.controls.paused != 0;
    if (p != paused_) {
        paused_ = p;
        updatepointer();
    }
    if (!cadence_.due()) {
        keypollquiet_ = true;
        return;
    }
    const double t = now();
    cadence_.read(t - lastcheck_);
    lastcheck_ = t;
    if (t >= sliceend_) yieldframe();
}

void WebPlatform::pauseloop(bool entering) {
    catchup();
    inpauseloop_ = entering;
    if (entering) paused_ = true;
    if (player_) player_->pauseloop(entering);
    updatepointer();
    if (entering) {
        dirty_ = true;
        present();
        updatetitle();
    }
}

// --- keyboard -------------------------------------------------------------------

void WebPlatform::endscript() {
    // Where quorl-headless would get ESC and quit, the page's own keyboard
    // and mouse take over, and says so; the clock goes on in real time from
    // where the virtual one stands.
    scriptended_ = true;
    realbase_ = now() - static_cast<double>(virtualms_);
    quorl_scriptended();
}

bool WebPlatform::kbhit() {
    const bool cyclepoll = keypollquiet_;
    catchup();
    if (scripted()) {
        if (player_->kbhit(textmode(), cycles_, virtualms_)) return true;
        // A script that waits on a screen where nothing runs must still let
        // the page draw.
        if (++kbcalls_ % 256 == 0) maybeyield();
        if (scripted()) return false;
    }
    if (player_ && !scriptended_) endscript();
    if (!keys_.empty()) return true;
    if (textmode() || textwaiting_) {
        // A text screen (also one over graphics) waits for its key.
        waitevent(TEXTIDLEMS);
    } else if (inpauseloop_) {
        // While the mouse rests nothing can change; a held button repeats its
        // press and motion waits to be read, so those keep polling.
        if (buttons_ || mickeysx_ != 0 || mickeysy_ != 0) {
            if (++kbcalls_ % 64 == 0) maybeyield();
        } else {
            waitevent(PAUSEIDLEMS);
        }
    } else if (++kbcalls_ % 1024 == 0) {
        // A loop that waits in graphics mode without cycling.
        maybeyield();
    } else if (cyclepoll && keys_.empty()) {
        grantquiet();
    }
    return !keys_.empty();
}

int WebPlatform::getch() {
    catchup();
    if (scripted()) {
        const int k = player_->getch(textmode(), cycles_, virtualms_);
        if (k >= 0) {
            textwaiting_ = false;
            return k;
        }
    }
    if (player_ && !scriptended_) endscript();
    for (;;) {
        if (!keys_.empty()) {
            const int k = keys_.front();
            keys_.pop_front();
            textwaiting_ = false;
            if (textmode()) quorl_cursor(cursorrow_, cursorcol_, -1);  // it shows while typing
            return k;
        }
        waitevent(textmode() ? TEXTIDLEMS : 16);
    }
}

void WebPlatform::textwait() {
    catchup();
    if (player_) player_->textwait();
    textwaiting_ = true;
    dirty_ = true;
    present();
}

// --- picture --------------------------------------------------------------------

void WebPlatform::present() {
    lastpresent_ = now();
    if (textmode()) {
        if (dirty_) shown_.forget();
        if (shown_.text(console)) {
            rasterconsole(console, PixelOrder::Rgba, rgba_.data());
            quorl_draw(rgba_.data(), TEXTW, TEXTH, 0, 0, TEXTW, TEXTH);
        }
        if (fileprompt() != promptshown_) {
            promptshown_ = !promptshown_;
            quorl_prompt(promptshown_ ? 1 : 0);
        }
        // The page blinks the cursor by itself, so a waiting text screen
        // needs no wake-ups.
        const bool on =
            console.row >= 0 && console.row < Console::ROWS && console.col >= 0 && console.col < Console::COLS;
        const int row = on ? console.row : -1, col = on ? console.col : -1;
        const uint32_t colour = on ? textcolor(console.cells[row][col].color & 15) & 0xFFFFFF : 0;
        if (row != cursorrow_ || col != cursorcol_ || colour != cursorcolour_) {
            cursorrow_ = row;
            cursorcol_ = col;
            cursorcolour_ = colour;
            quorl_cursor(row, col, static_cast<int>(colour));
        }
    } else {
        const int w = surface.width, h = surface.height;
        uint32_t lut[16];
        surfacelut(surface, PixelOrder::Rgba, lut);
        if (dirty_) shown_.forget();
        const RowSpan rows = shown_.graphics(surface, lut);
        if (rows.empty()) return;
        // Only the rows that changed are converted and handed to the page.
        const size_t from = static_cast<size_t>(rows.first) * static_cast<size_t>(w);
        const size_t to = static_cast<size_t>(rows.last) * static_cast<size_t>(w);
        topixels(surface.pixels + from, to - from, lut, rgba_.data() + from);
        quorl_draw(rgba_.data(), w, h, 0, rows.first, w, rows.last - rows.first);
        if (cursorrow_ >= 0) quorl_cursor(cursorrow_ = cursorcol_ = -1, -1, 0);
        if (promptshown_) {
            promptshown_ = false;
            quorl_prompt(0);
        }
    }
    dirty_ = false;
}

void WebPlatform::screenchanged() {
    catchup();
    dirty_ = true;
    present();
    updatepointer();
}

void WebPlatform::settitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    quorl_settitle(title_.c_str());
}

void WebPlatform::updatetitle() {
    const double ms = now();
    const std::string slow = "Running, slowdown " + std::to_string(slowdown_);
    if (textmode() || paused_ || inpauseloop_) {
        settitle(textmode() ? PLAINTITLE : PAUSETITLE);
        setstatus(textmode() ? 0 : 2, textmode() ? "" : "Paused: ENTER or both mouse buttons to go on");
        // The speed counts only time the simulation runs.
        titlems_ = ms;
        titlecycles_ = cycles_;
    } else if (title_ == PAUSETITLE || statuskind_ != 1 || statusslowdown_ != slowdown_) {
        // Running again, or at a new slowdown: the speed follows in a second.
        if (title_ == PAUSETITLE) settitle(PLAINTITLE);
        setstatus(1, slow);
        statusslowdown_ = slowdown_;
        titlems_ = ms;
        titlecycles_ = cycles_;
    } else if (ms >= titlems_ + 1000) {
        const std::string speed = speedtitle(static_cast<double>(cycles_ - titlecycles_) * 1000.0 / (ms - titlems_));
        settitle(speed);
        // "QUORL - 1.23M cycles/s": the part after the name.
        const size_t dash = speed.find(" - ");
        setstatus(1, slow + ": " + (dash == std::string::npos ? speed : speed.substr(dash + 3)));
        titlems_ = ms;
        titlecycles_ = cycles_;
    }
}

void WebPlatform::setstatus(int kind, const std::string& text) {
    if (kind == statuskind_ && text == status_) return;
    statuskind_ = kind;
    status_ = text;
    quorl_status(kind, status_.c_str());
}

bool WebPlatform::fileprompt() const {
    // The two file prompts end so; no other screen has this line.
    static constexpr std::string_view LAST = "Press ENTER when you are done.";
    for (const auto& row : console.cells) {
        std::string line;
        for (const Console::Cell& cell : row) line.push_back(cell.ch);
        if (line.compare(0, LAST.size(), LAST) == 0) return true;
    }
    return false;
}

WebPlatform::Touch WebPlatform::touchmode() const {
    if (inpauseloop_ && !textmode() && !textwaiting_) return Touch::Pause;
    if (textmode() || textwaiting_) return Touch::Text;
    return Touch::Running;
}

void WebPlatform::touchat(double x, double y) {
    if (!inpauseloop_ || !world_ || scripted()) return;
    // Within what the square may reach: below the score rows, inside the
    // screen, so that no move beeps at an edge.
    const double tx = std::clamp(std::round(x), 0.0, static_cast<double>(world_->screen.maxx));
    const double ty = std::clamp(std::round(y), 31.0, static_cast<double>(std::max<int>(31, world_->screen.maxy)));
    // Four mickeys a pixel; motion not yet read is superseded by the place.
    mickeysx_ = (tx - world_->mouse.cursorx) * 4;
    mickeysy_ = (ty - world_->mouse.cursory) * 4;
    quorl_wake();
}

void WebPlatform::setbuttons(int bits) {
    if (scripted()) return;
    buttons_ = static_cast<uint16_t>(bits & 3);
    if (inpauseloop_) quorl_wake();
}

void WebPlatform::updatepointer() {
    // The pointer is never locked or captured, in pause mode neither: the
    // square follows its movement over the picture, and it leaves the
    // picture freely.
    const bool hide = !textmode();
    if (hide == pointerhidden_) return;
    pointerhidden_ = hide;
    quorl_pointer(hide ? 1 : 0);
}

void WebPlatform::writestdout(std::string_view text) { printed_.append(text); }

// --- mouse, sound, time ---------------------------------------------------------

void WebPlatform::mousecall(MouseRegs& r) {
    catchup();
    if (r.ax == MOUSERESET) {
        r.ax = MOUSEPRESENT;
        r.bx = 2;
        mickeysx_ = mickeysy_ = 0;
        return;
    }
    if (scripted()) {
        player_->mousecall(r);
        return;
    }
    switch (r.ax) {
        case MOUSEBUTTONS:
            r.bx = buttons_;
            r.cx = r.dx = 0;
            break;
        case MOUSEMOTION: {
            // Whole pixels of four mickeys; the rest waits for the next reading.
            const double px = std::trunc(mickeysx_ / 4), py = std::trunc(mickeysy_ / 4);
            mickeysx_ -= px * 4;
            mickeysy_ -= py * 4;
            r.cx = static_cast<uint16_t>(static_cast<int16_t>(px * 4));
            r.dx = static_cast<uint16_t>(static_cast<int16_t>(py * 4));
            break;
        }
        default:
            break;
    }
}

void WebPlatform::sound(int hz) { quorl_tone(hz > 0 ? hz : 0); }

void WebPlatform::nosound() { quorl_tone(0); }

void WebPlatform::delay(int ms) {
    catchup();
    if (ms <= 0) return;
    if (virtualclock_ && !scriptended_) {
        virtualms_ += static_cast<uint64_t>(ms);
        maybeyield();
        return;
    }
    const double end = now() + ms;
    for (;;) {
        const double t = now();
        if (t >= end) break;
        if (t - lastpresent_ >= FRAMEMS) present();
        emscripten_sleep(static_cast<unsigned>(std::ceil(std::min(end - t, 50.0))));
    }
    updatetitle();
    slicestart_ = now();
    sliceend_ = slicestart_ + SLICEMS;
}

double WebPlatform::virtualnow() const { return scriptended_ ? now() - realbase_ : static_cast<double>(virtualms_); }

uint32_t WebPlatform::ticks() {
    const double ms = virtualclock_ ? virtualnow() : now() - started_;
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) * 182 / 10000);
}

int64_t WebPlatform::timeofday() {
    if (virtualclock_) return clockstart_ + static_cast<int64_t>(virtualnow() / 1000);
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace quorl

extern "C" {
// For the page's tests: the console font, to read text back from the canvas,
// the frame buffer's hash and the cycles run so far.
EMSCRIPTEN_KEEPALIVE const uint8_t* quorl_consoleglyph(int c) {
    return quorl::consoleglyph8x16(static_cast<unsigned char>(c));
}
// The frame buffer in its colours, converted whole, as a hash (FNV-1a of
// its bytes R, G, B, A): the canvas, drawn from each frame's changed rows,
// must hash the same once the picture rests.
EMSCRIPTEN_KEEPALIVE uint32_t quorl_framehash() {
    if (!quorl::current) return 0;
    const quorl::Surface& s = quorl::current->surface;
    uint32_t lut[16];
    quorl::surfacelut(s, quorl::PixelOrder::Rgba, lut);
    uint32_t h = 2166136261u;
    const size_t n = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    for (size_t i = 0; i < n; ++i)
        for (uint32_t word = lut[s.pixels[i] & 15], k = 0; k < 4; ++k, word >>= 8) h = (h ^ (word & 255)) * 16777619u;
    return h;
}
EMSCRIPTEN_KEEPALIVE double quorl_cycles() {
    return quorl::current ? static_cast<double>(quorl::current->cycles()) : 0;
}
// For the page's touch and its key bar.
EMSCRIPTEN_KEEPALIVE void quorl_key(int code) {
    if (!quorl::current) return;
    if (code >= 256) quorl::current->key(0);
    quorl::current->key(code >= 256 ? code - 256 : code);
}
EMSCRIPTEN_KEEPALIVE int quorl_touchmode() {
    return quorl::current ? static_cast<int>(quorl::current->touchmode()) : 0;
}
EMSCRIPTEN_KEEPALIVE void quorl_touchat(double x, double y) {
    if (quorl::current) quorl::current->touchat(x, y);
}
EMSCRIPTEN_KEEPALIVE void quorl_buttons(int bits) {
    if (quorl::current) quorl::current->setbuttons(bits);
}
}
