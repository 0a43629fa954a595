#include "display/trails.h"

#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

namespace {

// The ring length in use, held within the ring whatever a file may hold.
int ringlength(const World& w) {
    int n = w.params.traillength;
    return n < 1 ? 1 : n > TRAILSLOTS ? TRAILSLOTS : n;
}

int ringslot(const Ant& ant) {
    return static_cast<unsigned>(ant.trailpos) < static_cast<unsigned>(TRAILSLOTS) ? ant.trailpos : 0;
}

void advance(Ant& ant, int length) {
    ant.trailpos = static_cast<int16_t>(ant.trailpos + 1);
    if (ant.trailpos >= length) {
        ant.trailpos = 0;
        ant.trailfull = 1;
    }
}

int16_t coordinate(int16_t trailx) { return static_cast<int16_t>(trailx & ~crapflag); }
// Crap that drops off the end of a trail turns into food.
uint8_t erasecolor(int16_t trailx) { return (trailx & crapflag) ? COLORFOOD : COLOREMPTY; }

uint8_t paintcolor(const World& w, const Ant& ant, uint8_t code) {
    const bool erased = w.params.trailserased != 0;
    switch (code) {
    case 0: return COLOREMPTY;
    case 1: return static_cast<uint8_t>(ant.color);
    case COLORCRAP: return erased ? COLORCRAP : COLORFOOD;
    default: return (w.params.linetrails && !erased) ? static_cast<uint8_t>(ant.color) : code;
    }
}

}  // namespace

void drawtrail(World& w, int16_t oldx, int16_t oldy, Ant& ant) {
    Surface& s = w.platform.surface;
    const uint8_t code = ant.writecode;
    const uint8_t paint = paintcolor(w, ant, code);
    const bool erased = w.params.trailserased != 0;

    if (!w.params.linetrails) {
        if (!erased) {
            s.putpixel(oldx, oldy, paint);
            return;
        }
        const int length = ringlength(w);
        const int p = ringslot(ant);
        if (ant.trailfull) s.putpixel(coordinate(ant.trailx[p]), ant.traily[p], erasecolor(ant.trailx[p]));
        s.putpixel(oldx, oldy, paint);
        if (code == 1 || code == COLORCRAP) {
            ant.trailx[p] = code == 1 ? oldx : static_cast<int16_t>(oldx | crapflag);
            ant.traily[p] = oldy;
            ant.trailpos = static_cast<int16_t>(p);
            advance(ant, length);
        }
        return;
    }

    if (!erased) {
        drawsegment(w, oldx, oldy, ant.x, ant.y, paint);
        return;
    }
    const int length = ringlength(w);
    const int p = ringslot(ant);
    if (ant.trailfull) {
        const int q = (p + 1) % length;
        drawsegment(w, coordinate(ant.trailx[p]), ant.traily[p], coordinate(ant.trailx[q]), ant.traily[q],
                    erasecolor(ant.trailx[p]));
    }
    ant.trailx[p] = code == COLORCRAP ? static_cast<int16_t>(oldx | crapflag) : oldx;
    ant.traily[p] = oldy;
    ant.trailpos = static_cast<int16_t>(p);
    advance(ant, length);
    drawsegment(w, oldx, oldy, ant.x, ant.y, paint);
}

void drawsegment(World& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    // Ends near opposite edges mean the step wrapped round the screen; such a
    // segment is not drawn across it.
    constexpr int margin = 16;
    const int top = toplimit(w);
    if ((x1 <= margin && w.maxx - x2 <= margin) || (x2 <= margin && w.maxx - x1 <= margin) ||
        (y1 - top <= margin && w.maxy - y2 <= margin) || (y2 - top <= margin && w.maxy - y1 <= margin))
        return;
    Surface& s = w.platform.surface;
    setcolor(s, color);
    // The pixel under the far end keeps its colour: the ant stands there, or
    // the next segment of the trail starts there.
    const uint8_t kept = s.getpixel(x2, y2);
    line(s, x1, y1, x2, y2);
    s.putpixel(x2, y2, kept);
}

void drawbodies(World& w, Colony& colony) {
    const int n = activeants(colony);
    if (w.params.bodylines) {
        for (int i = 0; i < n; ++i) drawbody(w, *colony.ants[i]);
    } else if (!w.params.linetrails) {
        Surface& s = w.platform.surface;
        const uint8_t head = static_cast<uint8_t>(w.maxcolor);
        for (int i = 0; i < n; ++i) s.putpixel(colony.ants[i]->x, colony.ants[i]->y, head);
    }
}

void drawbody(World& w, Ant& ant) {
    Surface& s = w.platform.surface;
    // The body colour shows the state; a display with fewer than three
    // colours has only mask 1 to show.
    const int shades = w.maxcolor - 1;
    const uint8_t mask = static_cast<uint8_t>(shades > 0 ? ant.state % shades + 1 : 1);
    const int ddx = ant.dx[ant.direction];
    const int ddy = ant.dy[ant.direction];
    int px = ant.x;
    int py = ant.y;
    // Read and rewrite each pixel, so a second pass restores the screen even
    // where squares overlap.
    const int endx = px + 11 * ddx, endy = py + 11 * ddy;
    const int left = px < endx ? px : endx, right = (px > endx ? px : endx) + 1;
    const int top = py < endy ? py : endy, bottom = (py > endy ? py : endy) + 1;
    if (left >= 0 && top >= 0 && right < s.width && bottom < s.height) {
        // All on screen: no bounds test per pixel.
        const uint8_t m = static_cast<uint8_t>(mask & Surface::INDEXMASK);
        uint8_t* p = s.pixels + py * s.width + px;
        const int stride = s.width;
        const int step = ddy * stride + ddx;
        for (int i = 0; i < 12; ++i, p += step) {
            p[0] ^= m;
            p[1] ^= m;
            p[stride] ^= m;
            p[stride + 1] ^= m;
        }
        return;
    }
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 4; ++j) {
            const int x = px + (j & 1);
            const int y = py + (j >> 1);
            s.putpixel(x, y, static_cast<uint8_t>(s.getpixel(x, y) ^ mask));
        }
        px += ddx;
        py += ddy;
    }
}

void resettrails(World& w) {
    for (Colony* c : w.colonies)
        for (Ant* a : c->ants) a->trailpos = a->trailfull = 0;
}

}  // namespace quorl
