#include "bench/reference/referenceloop.h"

#include <cstring>

#include "evolution/colonies.h"
#include "platform/platform.h"
#include "program/program.h"

namespace quorl::reference {

namespace {

// What stays fixed over one cycle.
struct Frame {
    uint8_t* px;
    int width, height;
    int maxx, maxy, top;
    int length;  // trail ring length
    bool wrap;
    int gametype;
    int16_t prey, predator, food, wall, crap;
    uint8_t head;
    uint8_t bodyshades;
};

inline uint8_t& at(const Frame& f, int x, int y) { return f.px[y * f.width + x]; }

inline void plotclipped(const Frame& f, int x, int y, uint8_t c) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(f.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(f.height))
        at(f, x, y) = c;
}

inline bool onscreen(const Frame& f, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(f.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(f.height);
}

template <bool Clip>
inline void put(const Frame& f, int x, int y, uint8_t c) {
    if (Clip)
        plotclipped(f, x, y, c);
    else
        at(f, x, y) = c;
}

// The line from the lower end of its major axis, minor offsets rounded half
// up, three pixels across it when thick.
template <bool Thick, bool Clip>
void walk(const Frame& f, int x1, int y1, int x2, int y2, uint8_t c) {
    int ax = x2 - x1, ay = y2 - y1;
    const int adx = ax < 0 ? -ax : ax, ady = ay < 0 ? -ay : ay;
    if (adx >= ady) {
        int xa = x1, ya = y1, yb = y2;
        if (x2 < x1) xa = x2, ya = y2, yb = y1;
        const int sb = yb < ya ? -1 : 1;
        const int da = adx, db = ady;
        int y = ya, r = da;
        for (int i = 0; i <= da; ++i) {
            const int x = xa + i;
            if (Thick) put<Clip>(f, x, y - 1, c);
            put<Clip>(f, x, y, c);
            if (Thick) put<Clip>(f, x, y + 1, c);
            r += 2 * db;
            if (r >= 2 * da) y += sb, r -= 2 * da;
        }
    } else {
        int ya = y1, xa = x1, xb = x2;
        if (y2 < y1) ya = y2, xa = x2, xb = x1;
        const int sb = xb < xa ? -1 : 1;
        const int da = ady, db = adx;
        int x = xa, r = da;
        for (int i = 0; i <= da; ++i) {
            const int y = ya + i;
            if (Thick) put<Clip>(f, x - 1, y, c);
            put<Clip>(f, x, y, c);
            if (Thick) put<Clip>(f, x + 1, y, c);
            r += 2 * db;
            if (r >= 2 * da) x += sb, r -= 2 * da;
        }
    }
}

// A trail segment: nothing for a step that wrapped, else the line with the
// far end keeping its colour. Ends from the ring may lie off a screen that
// changed its size since they were stored; off-screen pixels stay untouched.
template <bool Thick>
void segment(const Frame& f, int x1, int y1, int x2, int y2, uint8_t c) {
    if ((x1 <= 16 && f.maxx - x2 <= 16) || (x2 <= 16 && f.maxx - x1 <= 16) || (y1 - f.top <= 16 && f.maxy - y2 <= 16) ||
        (y2 - f.top <= 16 && f.maxy - y1 <= 16))
        return;
    if (!Thick && onscreen(f, x1, y1) && onscreen(f, x2, y2)) {
        const uint8_t kept = at(f, x2, y2);
        walk<false, false>(f, x1, y1, x2, y2, c);
        at(f, x2, y2) = kept;
        return;
    }
    const uint8_t kept = onscreen(f, x2, y2) ? at(f, x2, y2) : 0;
    walk<Thick, true>(f, x1, y1, x2, y2, c);
    plotclipped(f, x2, y2, kept);
}

inline int16_t plainx(int16_t tx) { return static_cast<int16_t>(tx & ~crapflag); }
inline uint8_t erasecolour(int16_t tx) { return (tx & crapflag) ? COLORFOOD : COLOREMPTY; }

inline void advance(Ant& a, int length) {
    a.trailpos = static_cast<int16_t>(a.trailpos + 1);
    if (a.trailpos >= length) {
        a.trailpos = 0;
        a.trailfull = 1;
    }
}

template <bool Lines, bool Erased, bool Thick>
inline void step(const Frame& f, Ant& a) {
    const int16_t x0 = a.x, y0 = a.y;
    const int s = a.state & (MAXSTATES - 1);
    const uint8_t fp = a.footprint;
    uint8_t code;
    switch (fp) {
        case FPEMPTY:
            code = 1;
            break;
        case FPOWN:
            code = a.ownwrite[s];
            break;
        case FPFOOD:
        case FPCRAP:
            code = COLORCRAP;
            break;
        case FPWALL:
            code = a.readcolor;
            break;
        default:
            code = 0;
            break;
    }
    a.writecode = code;
    const int col = fp < FOOTPRINTS ? int{fp} : int{FPWALL};
    const uint8_t turn = a.turn[s][col];
    a.state = a.newstate[s][col];
    a.direction = static_cast<uint8_t>(static_cast<uint8_t>(a.direction + turn) % a.directions);

    int nx = x0 + a.dx[a.direction], ny = y0 + a.dy[a.direction];
    bool crossed = false;
    if (nx > f.maxx) nx -= f.maxx + 1, crossed = true;
    if (nx < 0) nx += f.maxx + 1, crossed = true;
    if (ny > f.maxy) ny -= f.maxy - f.top, crossed = true;
    if (ny <= f.top) ny += f.maxy - f.top, crossed = true;
    if ((crossed && !f.wrap) || at(f, nx, ny) == COLORWALL) {
        a.footprint = FPBLOCKED;
    } else {
        a.x = static_cast<int16_t>(nx);
        a.y = static_cast<int16_t>(ny);
    }

    const uint8_t own = static_cast<uint8_t>(a.color & 15);
    uint8_t paint;
    if (code == 0)
        paint = COLOREMPTY;
    else if (code == 1)
        paint = own;
    else if (code == COLORCRAP)
        paint = Erased ? COLORCRAP : COLORFOOD;
    else
        paint = (Lines && !Erased) ? own : static_cast<uint8_t>(code & 15);

    if (!Lines) {
        if (Erased) {
            const int p = a.trailpos;
            if (a.trailfull) plotclipped(f, plainx(a.trailx[p]), a.traily[p], erasecolour(a.trailx[p]));
            at(f, x0, y0) = paint;
            if (code == 1 || code == COLORCRAP) {
                a.trailx[p] = code == 1 ? x0 : static_cast<int16_t>(x0 | crapflag);
                a.traily[p] = y0;
                advance(a, f.length);
            }
        } else {
            at(f, x0, y0) = paint;
        }
        return;
    }
    if (Erased) {
        const int p = a.trailpos;
        if (a.trailfull) {
            const int q = p + 1 < f.length ? p + 1 : 0;
            segment<Thick>(f, plainx(a.trailx[p]), a.traily[p], plainx(a.trailx[q]), a.traily[q],
                           erasecolour(a.trailx[p]));
        }
        a.trailx[p] = code == COLORCRAP ? static_cast<int16_t>(x0 | crapflag) : x0;
        a.traily[p] = y0;
        advance(a, f.length);
    }
    segment<Thick>(f, x0, y0, a.x, a.y, paint);
}

template <bool Lines, bool Erased, bool Thick>
void moveall(World& w, const Frame& f) {
    for (int i = 0; i < w.params.colonycount; ++i) {
        Colony& c = *w.colonies[i];
        const int n = activeants(c);
        for (int j = 0; j < n; ++j) step<Lines, Erased, Thick>(f, *c.ants[j]);
    }
}

inline void sense(const Frame& f, Ant& a) {
    int k;
    if (a.footprint == FPBLOCKED) {
        k = COLORWALL;
    } else {
        a.readcolor = at(f, a.x, a.y);
        k = a.readcolor;
    }
    if (f.gametype != 0 && f.gametype != 1) return;
    uint8_t fp;
    int16_t change;
    if (k == COLOREMPTY)
        fp = FPEMPTY, change = 0;
    else if (k == a.color)
        fp = FPOWN, change = 0;
    else if (k == COLORFOOD)
        fp = FPFOOD, change = f.food;
    else if (k == COLORWALL)
        fp = FPWALL, change = f.wall;
    else if (k == COLORCRAP)
        fp = FPCRAP, change = f.crap;
    else if (f.gametype == 0 || k == a.prey)
        fp = FPPREY, change = f.prey;
    else if (k == a.predator)
        fp = FPPREDATOR, change = f.predator;
    else
        fp = FPEMPTY, change = 0;
    a.footprint = fp;
    a.energy = changedenergy(a.energy, change);
}

// Twelve 2x2 squares XORed along the heading; a pair of bytes at a time
// where the whole body is on the screen.
void body(const Frame& f, const Ant& a) {
    const uint8_t mask = static_cast<uint8_t>(f.bodyshades > 0 ? a.state % f.bodyshades + 1 : 1);
    const int ddx = a.dx[a.direction], ddy = a.dy[a.direction];
    const int endx = a.x + 11 * ddx, endy = a.y + 11 * ddy;
    const int left = a.x < endx ? a.x : endx, right = (a.x > endx ? a.x : endx) + 1;
    const int top = a.y < endy ? a.y : endy, bottom = (a.y > endy ? a.y : endy) + 1;
    if (left >= 0 && top >= 0 && right < f.width && bottom < f.height) {
        const uint16_t m2 = static_cast<uint16_t>(mask * 0x0101);
        uint8_t* p = &at(f, a.x, a.y);
        const int step = ddy * f.width + ddx;
        for (int i = 0; i < 12; ++i, p += step) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v ^= m2;
            std::memcpy(p, &v, 2);
            std::memcpy(&v, p + f.width, 2);
            v ^= m2;
            std::memcpy(p + f.width, &v, 2);
        }
        return;
    }
    int px = a.x, py = a.y;
    for (int i = 0; i < 12; ++i, px += ddx, py += ddy)
        for (int j = 0; j < 4; ++j) {
            const int x = px + (j & 1), y = py + (j >> 1);
            if (static_cast<unsigned>(x) < static_cast<unsigned>(f.width) &&
                static_cast<unsigned>(y) < static_cast<unsigned>(f.height))
                at(f, x, y) ^= mask;
        }
}

void bodies(World& w, const Frame& f) {
    for (int i = 0; i < w.params.colonycount; ++i) {
        Colony& c = *w.colonies[i];
        const int n = activeants(c);
        for (int j = 0; j < n; ++j) body(f, *c.ants[j]);
    }
}

Frame frameof(World& w) {
    Surface& s = w.platform.surface;
    const Params& p = w.params;
    Frame f;
    f.px = s.pixels;
    f.width = s.width;
    f.height = s.height;
    f.maxx = w.maxx;
    f.maxy = w.maxy;
    f.top = toplimit(w);
    f.length = p.traillength < 1 ? 1 : p.traillength > TRAILSLOTS ? TRAILSLOTS : p.traillength;
    f.wrap = p.screenwrap != 0;
    f.gametype = p.gametype;
    f.prey = p.preyvalue;
    f.predator = p.predatorvalue;
    f.food = p.foodvalue;
    f.wall = p.wallvalue;
    f.crap = p.crapvalue;
    f.head = static_cast<uint8_t>(w.maxcolor & 15);
    f.bodyshades = static_cast<uint8_t>(w.maxcolor - 1 > 0 ? w.maxcolor - 1 : 0);
    return f;
}

using MoveAll = void (*)(World&, const Frame&);

MoveAll moverfor(const Params& p, bool thick) {
    const bool lines = p.linetrails != 0, erased = p.trailserased != 0;
    if (!lines) return erased ? moveall<false, true, false> : moveall<false, false, false>;
    if (thick) return erased ? moveall<true, true, true> : moveall<true, false, true>;
    return erased ? moveall<true, true, false> : moveall<true, false, false>;
}

}  // namespace

void runcycles(World& w, uint64_t cycles) {
    // Nothing but breeding changes the parameters while this runs.
    const Frame f = frameof(w);
    const MoveAll move = moverfor(w.params, w.platform.surface.linewidth >= 2);
    // Line bodies drawn and taken off again with no wait between change
    // nothing, and are left out; a slowdown puts a wait between.
    const bool lines = w.params.bodylines != 0 && w.slowdown > 0;
    const bool heads = !w.params.bodylines && !w.params.linetrails;
    for (uint64_t n = 0; n < cycles; ++n) {
        move(w, f);
        for (int i = 0; i < w.params.colonycount; ++i) {
            Colony& c = *w.colonies[i];
            const int k = activeants(c);
            for (int j = 0; j < k; ++j) sense(f, *c.ants[j]);
        }
        if (lines) {
            bodies(w, f);
            bodies(w, f);
        } else if (heads) {
            for (int i = 0; i < w.params.colonycount; ++i) {
                Colony& c = *w.colonies[i];
                const int k = activeants(c);
                for (int j = 0; j < k; ++j) at(f, c.ants[j]->x, c.ants[j]->y) = f.head;
            }
        }
        // Breeding and the score line are the program's own.
        countcycle(w);
    }
}

}  // namespace quorl::reference
