/*
 * Places and paints the food disc with its wall spiral, and the food patches. With redraw 0 each
 * function takes random values, stores the place in the simulation and paints it. Otherwise it
 * paints what is stored and leaves the generator alone, so a repaint does not shift later random
 * choices.
 */
#include "display/scenery.h"

#include "core/random.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

namespace {

// The next random value, taken as unsigned.
int draw(World& w) { return static_cast<int>(rand16(w.sim)); }

}  // namespace

void drawmaze(World& w, int redraw) {
    Surface& s = w.platform.surface;
    setcolor(s, COLORFOOD);
    int cx = w.sim.mazex;
    int cy = w.sim.mazey;
    if (!redraw) {
        const int r1 = draw(w);
        const int r2 = draw(w);
        // With maxx 639 this is 127 plus 0..382, so the centre falls in 127..509.
        cx = w.screen.maxx / 5 + r1 % (3 * w.screen.maxx / 5);
        cy = w.screen.maxy / 5 + r2 % (3 * w.screen.maxy / 5);
        w.sim.mazex = static_cast<int16_t>(cx);
        w.sim.mazey = static_cast<int16_t>(cy);
    }
    circle(s, cx, cy, 10);
    setfillstyle(s, COLORFOOD);
    floodfill(s, cx, cy, COLORFOOD);

    setcolor(s, COLORWALL);
    setlinestyle(s, 3);
    // A rectangular spiral widening by 50 each turn; it ends before the first
    // side whose end would leave the playfield.
    int x = cx + 30;
    int y = cy - 30;
    int len = 60;
    for (;;) {
        int nx = x - len;
        if (nx < 0) break;
        line(s, x, y, nx, y);
        x = nx;
        int ny = y + len;
        if (ny > w.screen.maxy) break;
        line(s, x, y, x, ny);
        y = ny;
        // Sides come in pairs of one length: 60 left to cx - 30 and 60 down to cy + 30, then 110
        // right to cx + 80 and 110 up to cy - 80.
        len += 50;
        nx = x + len;
        if (nx > w.screen.maxx) break;
        line(s, x, y, nx, y);
        x = nx;
        ny = y - len;
        // The top bound is the score line's last row, not the screen's edge, hence <= here.
        if (ny <= toplimit(w)) break;
        line(s, x, y, x, ny);
        y = ny;
        len += 50;
    }
    if (!w.sim.params.thicklines) setlinestyle(s, 1);
}

void drawfood(World& w, int redraw) {
    Surface& s = w.platform.surface;
    setcolor(s, COLORFOOD);
    setfillstyle(s, COLORFOOD);
    // foodcount can come from a file; only the three slots are ever used.
    const int count = w.sim.foodcount < 0 ? 0 : w.sim.foodcount > 3 ? 3 : w.sim.foodcount;
    if (redraw) {
        for (int i = 0; i < count; ++i)
            fillellipse(s, w.sim.foodx[i], w.sim.foody[i], w.sim.foodxradius[i], w.sim.foodyradius[i]);
    } else {
        const int k = count < 3 ? count : 0;
        // One draw per statement fixes their order, which a stored seed needs to give the same
        // patch again.
        const int r1 = draw(w);
        const int r2 = draw(w);
        const int r3 = draw(w);
        const int r4 = draw(w);
        w.sim.foodx[k] = static_cast<int16_t>(2 * w.screen.maxx / 5 + r1 % (w.screen.maxx / 5));
        w.sim.foody[k] = static_cast<int16_t>(2 * w.screen.maxy / 5 + r2 % (w.screen.maxy / 5));
        // Both radii are bounded by the height: with maxy 479 they fall in 1..189, never 0.
        w.sim.foodxradius[k] = static_cast<int16_t>(1 + r3 % (2 * w.screen.maxy / 5 - 2));
        w.sim.foodyradius[k] = static_cast<int16_t>(1 + r4 % (2 * w.screen.maxy / 5 - 2));
        fillellipse(s, w.sim.foodx[k], w.sim.foody[k], w.sim.foodxradius[k], w.sim.foodyradius[k]);
        w.sim.foodcount = static_cast<int16_t>(k + 1 == 3 ? 0 : k + 1);
    }
    setlinestyle(s, w.sim.params.thicklines ? 3 : 1);
}

}  // namespace quorl
