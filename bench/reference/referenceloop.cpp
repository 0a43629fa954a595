#include "bench/reference/referenceloop.h"

#include <cstring>
#include <memory>

#include "core/directions.h"
#include "evolution/colonies.h"
#include "platform/platform.h"
#include "program/program.h"

namespace quorl::reference {

namespace {

// What stays fixed over a run.
struct Frame {
    uint8_t* px;
    int width, height;
    int maxx, maxy, top;
    int firstrow, rows;  // of the playfield
    int length;          // trail ring length
    bool wrap;
    bool thick;
    int gametype;
    uint8_t head;
    uint8_t bodyshades;
};

inline uint8_t& at(const Frame& f, int x, int y) { return f.px[y * f.width + x]; }

inline bool onscreen(const Frame& f, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(f.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(f.height);
}

inline void plotclipped(const Frame& f, int x, int y, uint8_t c) {
    if (onscreen(f, x, y)) at(f, x, y) = c;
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

// The same line over bytes, for ends that lie far enough inside the screen.
template <bool Thick>
void walkinside(const Frame& f, int x1, int y1, int x2, int y2, uint8_t c) {
    const int adx = x2 > x1 ? x2 - x1 : x1 - x2, ady = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool xmajor = adx >= ady;
    int a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1, b2 = xmajor ? y2 : x2;
    if ((xmajor ? x2 : y2) < a1) {
        a1 = xmajor ? x2 : y2;
        const int b = b1;
        b1 = b2;
        b2 = b;
    }
    const int da = xmajor ? adx : ady, db = xmajor ? ady : adx;
    const int along = xmajor ? 1 : f.width, across = xmajor ? f.width : 1;
    const int minor = b2 < b1 ? -across : across;
    uint8_t* p = xmajor ? f.px + b1 * f.width + a1 : f.px + a1 * f.width + b1;
    for (int i = 0, r = da; i <= da; ++i, p += along) {
        if (Thick) p[-across] = c;
        p[0] = c;
        if (Thick) p[across] = c;
        r += 2 * db;
        if (r >= 2 * da) p += minor, r -= 2 * da;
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
    const int e = Thick ? 1 : 0;
    const unsigned w = static_cast<unsigned>(f.width - 2 * e), h = static_cast<unsigned>(f.height - 2 * e);
    if (static_cast<unsigned>(x1 - e) < w && static_cast<unsigned>(x2 - e) < w && static_cast<unsigned>(y1 - e) < h &&
        static_cast<unsigned>(y2 - e) < h) {
        uint8_t& end = at(f, x2, y2);
        const uint8_t kept = end;
        walkinside<Thick>(f, x1, y1, x2, y2, c);
        end = kept;
        return;
    }
    const uint8_t kept = onscreen(f, x2, y2) ? at(f, x2, y2) : 0;
    walk<Thick, true>(f, x1, y1, x2, y2, c);
    plotclipped(f, x2, y2, kept);
}

inline int16_t plainx(int16_t tx) { return static_cast<int16_t>(tx & ~crapflag); }
inline uint8_t erasecolour(int16_t tx) { return (tx & crapflag) ? COLORFOOD : COLOREMPTY; }

enum class Mode { PointsErased, PointsPermanent, LinesErased, LinesPermanent };

// One step along a heading: in pixels, and as a distance in the screen's
// bytes.
struct Move {
    int16_t dx, dy;
    int32_t delta;
};

// What the cycle reads of one active ant besides its record, built from the
// record at the start of a run and its genome again after every breeding.
struct Hot {
    Ant* ant;
    uint8_t* pixel;  // the ant's pixel, or sink off the screen
    int headings;
    // By state and footprint (7 also for anything above): turn | new state
    // << 8 | write code << 16 | mask of the colour read back << 24.
    uint32_t genome[MAXSTATES][8];
    // By footprint-to-be, the screen colour: footprint | energy change << 16.
    int32_t sense[16];
    // By write code: paint colour | kept in the ring << 8 | (erase colour |
    // the ring's crap flag) << 16.
    uint32_t codes[256];
    Move moves[HEADINGSLOTS];
    // The point ring as pixels and erase colours; slots not filled since the
    // last reset hold sink, so that erasing needs no test.
    uint8_t* ringpixel[TRAILSLOTS + 1];
    uint8_t ringcolour[TRAILSLOTS + 1];
    uint8_t sink;
};

struct Hots {
    Hot ants[ANTRECORDS];
    int n = 0;
};

void packgenome(Hot& h, int rows) {
    const Ant& a = *h.ant;
    for (int s = 0; s < rows; ++s)
        for (int fp = 0; fp < 8; ++fp) {
            const int col = fp < FOOTPRINTS ? fp : FPWALL;
            uint32_t code = 0, mask = 0;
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
                    mask = 0xff;
                    break;
                default:
                    break;
            }
            h.genome[s][fp] = a.turn[s][col] | uint32_t{a.newstate[s][col]} << 8 | code << 16 | mask << 24;
        }
}

uint8_t paintof(Mode m, const Ant& a, int code) {
    const uint8_t own = static_cast<uint8_t>(a.color & 15);
    if (code == 0) return COLOREMPTY;
    if (code == 1) return own;
    if (code == COLORCRAP) return m == Mode::PointsErased || m == Mode::LinesErased ? COLORCRAP : COLORFOOD;
    return m == Mode::LinesPermanent ? own : static_cast<uint8_t>(code & 15);
}

void build(World& w, const Frame& f, Mode m, Hots& hots) {
    const Params& p = w.sim.params;
    hots.n = 0;
    for (int i = 0; i < p.colonycount; ++i) {
        Colony& c = *w.sim.colonies[i];
        const int k = activeants(c);
        for (int j = 0; j < k; ++j) {
            Hot& h = hots.ants[hots.n++];
            Ant& a = *c.ants[j];
            h.ant = &a;
            h.pixel = onscreen(f, a.x, a.y) ? &at(f, a.x, a.y) : &h.sink;
            h.headings = headings(a);
            packgenome(h, MAXSTATES);
            // The first category that matches decides: empty, own colour,
            // food, wall, crap, prey, predator.
            for (int k2 = 0; k2 < 16; ++k2) {
                int fp;
                int change = 0;
                if (k2 == COLOREMPTY)
                    fp = FPEMPTY;
                else if (k2 == a.color)
                    fp = FPOWN;
                else if (k2 == COLORFOOD)
                    fp = FPFOOD, change = p.foodvalue;
                else if (k2 == COLORWALL)
                    fp = FPWALL, change = p.wallvalue;
                else if (k2 == COLORCRAP)
                    fp = FPCRAP, change = p.crapvalue;
                else if (f.gametype == 0 || k2 == a.prey)
                    fp = FPPREY, change = p.preyvalue;
                else if (k2 == a.predator)
                    fp = FPPREDATOR, change = p.predatorvalue;
                else
                    fp = FPEMPTY;
                h.sense[k2] = static_cast<int32_t>(static_cast<uint32_t>(fp) | static_cast<uint32_t>(change) << 16);
            }
            for (int code = 0; code < 256; ++code) {
                const bool kept = code == 1 || code == COLORCRAP;
                const uint32_t erase = code == COLORCRAP ? COLORFOOD | crapflag : COLOREMPTY;
                h.codes[code] = paintof(m, a, code) | uint32_t{kept} << 8 | erase << 16;
            }
            for (int d = 0; d < HEADINGSLOTS; ++d) h.moves[d] = Move{a.dx[d], a.dy[d], a.dy[d] * f.width + a.dx[d]};
            const int filled = a.trailfull ? f.length : a.trailpos;
            for (int s = 0; s <= TRAILSLOTS; ++s) {
                const int x = plainx(a.trailx[s]), y = a.traily[s];
                const bool real = s < filled && onscreen(f, x, y);
                h.ringpixel[s] = real ? &at(f, x, y) : &h.sink;
                h.ringcolour[s] = erasecolour(a.trailx[s]);
            }
        }
    }
}

// sum mod n, for a heading and a turn each below n as a rule: one
// subtraction and a sign mask.
inline uint8_t reduced(uint8_t sum, int n) {
    if (sum >= 2 * n) [[unlikely]]
        return static_cast<uint8_t>(sum % n);
    const int d = sum - n;
    return static_cast<uint8_t>(d + (n & (d >> 31)));
}

inline void advance(Ant& a, int next, int length) {
    if (next >= length) {
        a.trailpos = 0;
        a.trailfull = 1;
    } else {
        a.trailpos = static_cast<int16_t>(next);
    }
}

template <Mode M, bool Thick>
inline void step(const Frame& f, Hot& h) {
    Ant& a = *h.ant;
    const int16_t x0 = a.x, y0 = a.y;
    uint8_t* const from = h.pixel;
    const int fp = a.footprint;
    const uint32_t g = h.genome[a.state & (MAXSTATES - 1)][fp < 8 ? fp : 7];
    const uint8_t code = static_cast<uint8_t>((g >> 16) | (a.readcolor & (g >> 24)));
    a.writecode = code;
    a.state = static_cast<uint8_t>(g >> 8);
    const uint8_t heading = reduced(static_cast<uint8_t>(a.direction + g), h.headings);
    a.direction = heading;
    const Move m = h.moves[heading];
    int nx = x0 + m.dx, ny = y0 + m.dy;
    uint8_t* to = from + m.delta;
    bool refused;
    if (static_cast<unsigned>(nx) <= static_cast<unsigned>(f.maxx) &&
        static_cast<unsigned>(ny - f.firstrow) < static_cast<unsigned>(f.rows) && from != &h.sink) [[likely]] {
        refused = *to == COLORWALL;
    } else {
        bool crossed = false;
        if (nx > f.maxx) nx -= f.maxx + 1, crossed = true;
        if (nx < 0) nx += f.maxx + 1, crossed = true;
        if (ny > f.maxy) ny -= f.maxy - f.top, crossed = true;
        if (ny <= f.top) ny += f.maxy - f.top, crossed = true;
        to = onscreen(f, nx, ny) ? &at(f, nx, ny) : &h.sink;
        refused = (crossed && !f.wrap) || (to != &h.sink && *to == COLORWALL);
    }
    if (refused) [[unlikely]] {
        a.footprint = FPBLOCKED;
    } else {
        a.x = static_cast<int16_t>(nx);
        a.y = static_cast<int16_t>(ny);
        h.pixel = to;
    }

    const uint32_t info = h.codes[code];
    const uint8_t paint = static_cast<uint8_t>(info);
    if constexpr (M == Mode::PointsPermanent) {
        *from = paint;
    } else if constexpr (M == Mode::PointsErased) {
        const int p = a.trailpos;
        *h.ringpixel[p] = h.ringcolour[p];
        *from = paint;
        // A point the ring does not keep goes to the spare slot after it.
        const int keep = static_cast<int>(info >> 8 & 1);
        const int q = keep ? p : TRAILSLOTS;
        h.ringpixel[q] = from;
        h.ringcolour[q] = static_cast<uint8_t>(info >> 16 & 0xff);
        a.trailx[q] = static_cast<int16_t>(x0 | (info >> 16 & crapflag));
        a.traily[q] = y0;
        advance(a, p + keep, f.length);
    } else {
        if constexpr (M == Mode::LinesErased) {
            const int p = a.trailpos;
            if (a.trailfull) {
                const int q = p + 1 < f.length ? p + 1 : 0;
                segment<Thick>(f, plainx(a.trailx[p]), a.traily[p], plainx(a.trailx[q]), a.traily[q],
                               erasecolour(a.trailx[p]));
            }
            a.trailx[p] = code == COLORCRAP ? static_cast<int16_t>(x0 | crapflag) : x0;
            a.traily[p] = y0;
            advance(a, p + 1, f.length);
        }
        segment<Thick>(f, x0, y0, a.x, a.y, paint);
    }
}

// The frame by value: a copy no byte store to the screen can change.
template <Mode M, bool Thick>
void moveall(const Frame f, Hot* ants, int n) {
    for (int i = 0; i < n; ++i) step<M, Thick>(f, ants[i]);
}

// Reads the colour under the ant (nothing after a refused step) and, when
// the game scores, sets its footprint and changes its energy.
template <bool Scored>
inline void sense(Hot& h) {
    Ant& a = *h.ant;
    int k;
    if (a.footprint == FPBLOCKED) {
        k = COLORWALL;
    } else {
        a.readcolor = *h.pixel;
        k = a.readcolor;
    }
    if constexpr (Scored) {
        const int32_t e = h.sense[k & 15];
        a.footprint = static_cast<uint8_t>(e);
        a.energy = changedenergy(a.energy, e >> 16);
    }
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

Frame frameof(World& w) {
    Surface& s = w.platform.surface;
    const Params& p = w.sim.params;
    Frame f;
    f.px = s.pixels;
    f.width = s.width;
    f.height = s.height;
    f.maxx = w.screen.maxx;
    f.maxy = w.screen.maxy;
    f.top = toplimit(w);
    f.firstrow = f.top + 1;
    f.rows = f.maxy - f.top;
    f.length = p.traillength < 1 ? 1 : p.traillength > TRAILSLOTS ? TRAILSLOTS : p.traillength;
    f.wrap = p.screenwrap != 0;
    f.thick = s.linewidth >= 2;
    f.gametype = p.gametype;
    f.head = static_cast<uint8_t>(w.screen.maxcolor & 15);
    f.bodyshades = static_cast<uint8_t>(w.screen.maxcolor - 1 > 0 ? w.screen.maxcolor - 1 : 0);
    return f;
}

using MoveAll = void (*)(Frame, Hot*, int);

MoveAll moverfor(Mode m, bool thick) {
    switch (m) {
        case Mode::PointsErased:
            return moveall<Mode::PointsErased, false>;
        case Mode::PointsPermanent:
            return moveall<Mode::PointsPermanent, false>;
        case Mode::LinesErased:
            return thick ? moveall<Mode::LinesErased, true> : moveall<Mode::LinesErased, false>;
        case Mode::LinesPermanent:
            break;
    }
    return thick ? moveall<Mode::LinesPermanent, true> : moveall<Mode::LinesPermanent, false>;
}

}  // namespace

void runcycles(World& w, uint64_t cycles) {
    // Nothing but breeding changes the world outside the ants while this
    // runs, and breeding only their genomes and energies. Every mode's
    // playfield lies within its screen, so a step that crosses no edge
    // lands on the screen.
    const Frame f = frameof(w);
    const Params& p = w.sim.params;
    const Mode mode = p.linetrails ? (p.trailserased ? Mode::LinesErased : Mode::LinesPermanent)
                                   : (p.trailserased ? Mode::PointsErased : Mode::PointsPermanent);
    auto hots = std::make_unique<Hots>();
    build(w, f, mode, *hots);
    const MoveAll move = moverfor(mode, f.thick);
    const bool scored = f.gametype == 0 || f.gametype == 1;
    // Line bodies drawn and taken off again with no wait between change
    // nothing, and are left out; a slowdown puts a wait between.
    const bool lines = p.bodylines != 0 && w.controls.slowdown > 0;
    const bool heads = !p.bodylines && !p.linetrails;
    Hot* const ants = hots->ants;
    // Breeding writes the rows in use.
    const int rows = p.statesperant < 1 ? 1 : p.statesperant > MAXSTATES ? MAXSTATES : p.statesperant;
    const int n = hots->n;
    for (uint64_t c = 0; c < cycles; ++c) {
        move(f, ants, n);
        if (scored)
            for (int i = 0; i < n; ++i) sense<true>(ants[i]);
        else
            for (int i = 0; i < n; ++i) sense<false>(ants[i]);
        if (lines) {
            for (int i = 0; i < n; ++i) body(f, *ants[i].ant);
            for (int i = 0; i < n; ++i) body(f, *ants[i].ant);
        } else if (heads) {
            for (int i = 0; i < n; ++i) *ants[i].pixel = f.head;
        }
        // Breeding and the score line are the program's own.
        if (countcycle(w)) [[unlikely]] {
            breedcolonies(w);
            for (int i = 0; i < n; ++i) packgenome(ants[i], rows);
        }
    }
}

}  // namespace quorl::reference
