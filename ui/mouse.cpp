/*
 * Lets the mouse judge ants while the simulation is paused. Each pausestep gathers motion, moves
 * the cursor square and then acts on a confirmed press: left rewards the ant under the square,
 * right punishes it, and both buttons end the pause. The square is inverted onto the picture, so
 * cursorshown must agree with the screen and the square must be taken off at the position where it
 * was drawn.
 */
#include "ui/mouse.h"

#include <cstdlib>

#include "platform/mousedriver.h"
#include "platform/platform.h"

namespace quorl {

namespace {

constexpr int HALF = 20;          // cursor half-size
constexpr int TOPROW = 30;        // rows 0..30 are never touched
constexpr int JUDGEMENT = 1000;   // reward and punishment
constexpr double PRESSGAP = 0.3;  // seconds between accepted presses
constexpr double TICKSPERSECOND = 18.2;

// Quarters the motion but keeps small movements alive: 3 gives 1, -4 gives -1 and 10 gives 2.
int16_t scaled(int16_t v) {
    if (v == 0) return 0;
    if (std::abs(v) <= 4) return v > 0 ? 1 : -1;
    return static_cast<int16_t>(v / 4);
}

void beep(World& w) {
    w.platform.sound(200);
    w.platform.delay(50);
    w.platform.nosound();
}

void chirp(World& w, int firsthz, int secondhz) {
    w.platform.sound(firsthz);
    w.platform.delay(100);
    w.platform.sound(secondhz);
    w.platform.delay(200);
    w.platform.nosound();
}

void flip(Surface& s, int x, int y, uint8_t mask) { s.putpixel(x, y, static_cast<uint8_t>(s.getpixel(x, y) ^ mask)); }

}  // namespace

bool mousemotion(World& w) {
    mousecall(w.platform, w.mouse, MOUSEMOTION);
    const int16_t mx = scaled(static_cast<int16_t>(w.mouse.regs.cx));
    const int16_t my = scaled(static_cast<int16_t>(w.mouse.regs.dx));
    w.mouse.motionx = static_cast<int16_t>(w.mouse.motionx + mx);
    w.mouse.motiony = static_cast<int16_t>(w.mouse.motiony + my);
    // True for a clear movement only: a raw motion of 24 scales to 6 and counts, while 23 scales
    // to 5 and does not.
    return std::abs(mx) > 5 || std::abs(my) > 5;
}

int mousebutton(World& w) {
    mousecall(w.platform, w.mouse, MOUSEBUTTONS);
    int b = w.mouse.regs.bx & BUTTONBOTH;
    if (b == 0) return 0;
    // Confirm the press; a second button pressed meanwhile makes it both.
    w.platform.delay(100);
    mousecall(w.platform, w.mouse, MOUSEBUTTONS);
    b = w.mouse.regs.bx & BUTTONBOTH;
    if (b == 0) return 0;
    const uint32_t now = w.platform.ticks();
    // The unsigned difference stays right when the tick counter wraps. Five ticks are about 0.27
    // seconds and too soon; six are about 0.33 and accepted. A refused press leaves lastpress
    // alone, so it does not lengthen the wait.
    if (static_cast<double>(now - w.mouse.lastpress) / TICKSPERSECOND < PRESSGAP) return 0;
    w.mouse.lastpress = now;
    return b;
}

// Each side covers 40 pixels and leaves its end corner to the next side. Pixels in rows 0 to 30
// are skipped by the same tests on every call, so drawing and removing touch the same pixels.
void togglecursor(World& w) {
    Surface& s = w.platform.surface;
    const uint8_t mask = static_cast<uint8_t>(w.screen.maxcolor);
    const int cx = w.mouse.cursorx;
    const int cy = w.mouse.cursory;
    // Each outline pixel exactly once, so a second toggle restores the screen.
    if (cy - HALF > TOPROW)
        for (int x = cx - HALF; x <= cx + HALF - 1; ++x) flip(s, x, cy - HALF, mask);
    for (int y = cy - HALF; y <= cy + HALF - 1; ++y)
        if (y > TOPROW) flip(s, cx + HALF, y, mask);
    if (cy + HALF > TOPROW)
        for (int x = cx + HALF; x >= cx - HALF + 1; --x) flip(s, x, cy + HALF, mask);
    for (int y = cy + HALF; y >= cy - HALF + 1; --y)
        if (y > TOPROW) flip(s, cx - HALF, y, mask);
    w.mouse.cursorshown = w.mouse.cursorshown ? 0 : 1;
}

void movecursor(World& w) {
    if (w.mouse.motionx == 0 && w.mouse.motiony == 0) return;
    // The old square must go before the coordinates change, or it would stay on the picture.
    if (w.mouse.cursorshown) togglecursor(w);
    const int nx = w.mouse.cursorx + w.mouse.motionx;
    // The axes are judged apart: one that would leave its range keeps its old value and beeps,
    // while the other may still move.
    if (nx >= 0 && nx <= w.screen.maxx)
        w.mouse.cursorx = static_cast<int16_t>(nx);
    else
        beep(w);
    const int ny = w.mouse.cursory + w.mouse.motiony;
    if (ny > TOPROW && ny <= w.screen.maxy)
        w.mouse.cursory = static_cast<int16_t>(ny);
    else
        beep(w);
    // The square is off at this point in either case, so this toggle always shows it.
    togglecursor(w);
    w.mouse.motionx = w.mouse.motiony = 0;
}

Ant* antundercursor(World& w) {
    Ant* found = nullptr;
    for (int i = 0; i < w.sim.params.colonycount; ++i) {
        Colony& c = colony(w, i);
        for (int j = 0; j < activeants(c); ++j) {
            Ant* a = c.ants[j];
            // The bounds are strict: with cursorx at 100, an ant counts from x 81 to 119, inside
            // the outline.
            if (a->x > w.mouse.cursorx - HALF && a->x < w.mouse.cursorx + HALF && a->y > w.mouse.cursory - HALF &&
                a->y < w.mouse.cursory + HALF) {
                // Two ants under the square: the click is not meant for either.
                if (found) return nullptr;
                found = a;
            }
        }
    }
    return found;
}

void pausestep(World& w) {
    // Motion is read and used up before the button is looked at, so a press is judged at the
    // cursor's new place.
    mousemotion(w);
    movecursor(w);
    const int b = mousebutton(w);
    if (b == BUTTONLEFT) {
        // With no ant or more than one under the square, the press changes nothing and makes no
        // sound.
        if (Ant* a = antundercursor(w)) {
            a->energy = changedenergy(a->energy, JUDGEMENT);
            chirp(w, 300, 700);
        }
    } else if (b == BUTTONRIGHT) {
        if (Ant* a = antundercursor(w)) {
            a->energy = changedenergy(a->energy, -JUDGEMENT);
            chirp(w, 600, 200);
        }
    } else if (b == BUTTONBOTH) {
        w.controls.paused = 0;
        // The square is taken off before the simulation runs on and draws over its pixels.
        if (w.mouse.cursorshown) togglecursor(w);
        w.platform.delay(100);
    }
}

}  // namespace quorl
