// The trail painter as the ant step uses it: what stays fixed over a pass of
// steps is read once into a TrailFrame, and the mode is chosen once per
// pass, not at every step (docs/PERFORMANCE.md, "Hot code").
#pragma once

#include <type_traits>

#include "core/world.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

void drawsegment(World& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);

enum class TrailMode : uint8_t { PointsErased, PointsPermanent, LinesErased, LinesPermanent };

// Calls op with the mode as a compile-time constant (a std::integral_constant),
// so that the code for one mode is made without tests of the others.
template <class Op>
inline void withtrailmode(TrailMode mode, Op&& op) {
    switch (mode) {
        case TrailMode::PointsErased:
            op(std::integral_constant<TrailMode, TrailMode::PointsErased>{});
            break;
        case TrailMode::PointsPermanent:
            op(std::integral_constant<TrailMode, TrailMode::PointsPermanent>{});
            break;
        case TrailMode::LinesErased:
            op(std::integral_constant<TrailMode, TrailMode::LinesErased>{});
            break;
        case TrailMode::LinesPermanent:
            op(std::integral_constant<TrailMode, TrailMode::LinesPermanent>{});
            break;
    }
}

struct TrailFrame {
    uint8_t* pixels;
    int width, height;
    int length;  // the ring length in use, within the ring whatever a file holds
    TrailMode mode;
    // The playfield, for the step that comes with the trail; rows is 0 when
    // the playfield does not fit the screen.
    int maxx, maxy, top;
    int firstrow, rows;
    bool screenwrap;
    bool thick;  // lines 3 pixels wide
    bool fits;   // the playfield lies within the screen
    // Where a line's ends may lie to be drawn without clipping: edge pixels
    // in from each side (1 for thick lines), the width and height left.
    int edge;
    unsigned innerwidth, innerheight;
    // Where a segment may start to be drawn from its shape: a step of up to
    // SEGREACH pixels from there neither wraps nor leaves the screen (with
    // the line's width). An empty box when the playfield is too small.
    int shapeleft, shapetop;
    unsigned shapewidth, shapeheight;
};

// The box of TrailFrame's shape fields, by the screen's size, the edge and
// the playfield.
inline void shapebox(TrailFrame& f) {
    // Ends near opposite edges mark a wrap (a margin of 16): a step of up to
    // SEGREACH never has them in a playfield that spans this much, so only
    // the screen's edges are left to keep off.
    constexpr int margin = 16, span = 2 * (margin + SEGREACH) + 1;
    const bool wide = f.maxx >= span && f.maxy - f.top >= span;
    f.shapeleft = f.shapetop = SEGREACH + f.edge;
    const int right = f.width - 1 - f.edge - SEGREACH, bottom = f.height - 1 - f.edge - SEGREACH;
    f.shapewidth = wide && right >= f.shapeleft ? static_cast<unsigned>(right - f.shapeleft + 1) : 0;
    f.shapeheight = wide && bottom >= f.shapetop ? static_cast<unsigned>(bottom - f.shapetop + 1) : 0;
}

inline TrailFrame trailframe(World& w) {
    const Surface& s = w.platform.surface;
    const Params& p = w.sim.params;
    const int n = p.traillength;
    const bool erased = p.trailserased != 0;
    const int edge = s.linewidth >= 2 ? 1 : 0;
    const bool fits = w.screen.maxx < s.width && w.screen.maxy < s.height && toplimit(w) >= -1;
    TrailMode mode = p.linetrails ? (erased ? TrailMode::LinesErased : TrailMode::LinesPermanent)
                                  : (erased ? TrailMode::PointsErased : TrailMode::PointsPermanent);
    TrailFrame f{w.platform.surface.pixels,
                 s.width,
                 s.height,
                 n < 1            ? 1
                 : n > TRAILSLOTS ? TRAILSLOTS
                                  : n,
                 mode,
                 w.screen.maxx,
                 w.screen.maxy,
                 toplimit(w),
                 toplimit(w) + 1,
                 fits && w.screen.maxy > toplimit(w) ? w.screen.maxy - toplimit(w) : 0,
                 p.screenwrap != 0,
                 s.linewidth >= 2,
                 fits,
                 edge,
                 static_cast<unsigned>(s.width - 2 * edge),
                 static_cast<unsigned>(s.height - 2 * edge),
                 0,
                 0,
                 0,
                 0};
    shapebox(f);
    return f;
}

// What the point modes' step reads of the frame, from the screen and the
// trail length as they stand (rebuildhot keeps it in Simulation::pointframe).
inline PointFrame buildpointframe(const World& w) {
    const Surface& s = w.platform.surface;
    const int n = w.sim.params.traillength;
    const int top = toplimit(w), maxx = w.screen.maxx, maxy = w.screen.maxy;
    PointFrame f;
    f.pixels = w.platform.surface.pixels;
    f.length = n < 1 ? 1 : n > TRAILSLOTS ? TRAILSLOTS : n;
    f.maxx = maxx;
    f.firstrow = top + 1;
    f.rows = maxx < s.width && maxy < s.height && maxy > top ? maxy - top : 0;
    f.head = static_cast<uint8_t>(w.screen.maxcolor & Surface::INDEXMASK);
    f.pass = cyclepass(w.sim.params, w.sim.params.gametype);
    return f;
}

// A trail frame of the point modes from p; the other fields stay 0.
inline TrailFrame pointframe(const PointFrame& p, bool erased) {
    TrailFrame f{};
    f.pixels = p.pixels;
    f.length = p.length;
    f.mode = erased ? TrailMode::PointsErased : TrailMode::PointsPermanent;
    f.maxx = p.maxx;
    f.firstrow = p.firstrow;
    f.rows = p.rows;
    return f;
}

namespace trail {

// The offset of (x, y) in the screen's pixels, the guard byte off it.
inline int32_t offset(int width, int height, int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
                   static_cast<unsigned>(y) < static_cast<unsigned>(height)
               ? y * width + x
               : Surface::GUARD;
}

// Only advance and the resets write trailpos, so it is always a slot of the
// ring in use (the world checker holds it to that after every cycle).
inline int slot(const Ant& ant) { return ant.trailpos; }

inline void advance(Ant& ant, int p, int length) {
    if (p + 1 >= length) {
        ant.trailpos = 0;
        ant.trailfull = 1;
    } else {
        ant.trailpos = static_cast<int16_t>(p + 1);
    }
}

inline int16_t coordinate(int16_t trailx) { return static_cast<int16_t>(trailx & ~crapflag); }
// Crap that drops off the end of a trail turns into food.
inline uint8_t erasecolor(int16_t trailx) { return (trailx & crapflag) ? COLORFOOD : COLOREMPTY; }
inline uint8_t erasecolorof(uint8_t code) { return code == COLORCRAP ? COLORFOOD : COLOREMPTY; }

template <TrailMode M>
inline uint8_t paintcolor(const Ant& ant, uint8_t code) {
    constexpr bool erased = M == TrailMode::PointsErased || M == TrailMode::LinesErased;
    const uint8_t own = static_cast<uint8_t>(ant.color);
    if constexpr (erased) {
        // Crap stays crap and erase stays erase: only the own colour is
        // looked up.
        return code == 1 ? own : code;
    }
    uint8_t c = M == TrailMode::LinesPermanent ? own : code;
    c = code == COLORCRAP ? COLORFOOD : c;
    c = code == 1 ? own : c;
    return code == 0 ? COLOREMPTY : c;
}

// By the code a step writes, what the ring of erased point trails makes of
// the point: it keeps the own colour and crap (keep is all ones) and marks
// crap with the crap flag.
struct RingMarks {
    int16_t keep[256] = {};
    int16_t spare[256] = {};  // the spare slot's index where keep is 0, else 0
    int16_t flag[256] = {};
    uint8_t erase[256] = {};
    constexpr RingMarks() {
        keep[1] = keep[COLORCRAP] = -1;
        for (int16_t& s : spare) s = TRAILSLOTS;
        spare[1] = spare[COLORCRAP] = 0;
        flag[COLORCRAP] = crapflag;
        erase[COLORCRAP] = COLORFOOD;
    }
};
inline constexpr RingMarks ringmarks;

// drawsegment over the frame: a segment whose ends lie inside the screen
// with the line's width is drawn here at once; any other goes the long way.
// endat is the far end's offset as the ant or its ring holds it, startat the
// near end's. A segment of one of the ant's steps that starts well inside the
// screen is drawn from the step's shape.
inline void segment(World& w, const TrailFrame& f, const Ant& ant, int x1, int y1, int x2, int y2, uint8_t c,
                    int32_t startat, int32_t endat) {
    const unsigned vx = static_cast<unsigned>(x2 - x1 + SEGREACH), vy = static_cast<unsigned>(y2 - y1 + SEGREACH);
    if (static_cast<unsigned>(x1 - f.shapeleft) < f.shapewidth &&
        static_cast<unsigned>(y1 - f.shapetop) < f.shapeheight && vx < SEGSPAN && vy < SEGSPAN) [[likely]] {
        if (const int k = ant.segmentof[vx + vy * SEGSPAN]; k != 0) [[likely]] {
            const SegmentShape& shape = ant.shapes[k - 1];
            w.platform.surface.color = c;
            uint8_t* const end = f.pixels + endat;
            const uint8_t kept = *end;
            c &= Surface::INDEXMASK;
            uint8_t* const start = f.pixels + startat;
            const int n = shape.count;
            if (f.thick) {
                const int32_t across = shape.across;
                for (int i = 0; i < n; ++i) {
                    uint8_t* const p = start + shape.at[i];
                    p[-across] = c;
                    p[0] = c;
                    p[across] = c;
                }
            } else {
                for (int i = 0; i < n; ++i) start[shape.at[i]] = c;
            }
            *end = kept;
            return;
        }
    }
    // Both tests, of ends near opposite edges and of ends inside the screen,
    // hold for the ends when they hold for the box between them.
    constexpr int margin = 16;
    const int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    if ((left <= margin && f.maxx - right <= margin) || (top - f.top <= margin && f.maxy - bottom <= margin)) return;
    // The line lies within the box of its ends.
    const int e = f.edge;
    const unsigned w2 = f.innerwidth, h2 = f.innerheight;
    if (static_cast<unsigned>(left - e) >= w2 || static_cast<unsigned>(right - e) >= w2 ||
        static_cast<unsigned>(top - e) >= h2 || static_cast<unsigned>(bottom - e) >= h2) {
        drawsegment(w, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                    static_cast<int16_t>(y2), c);
        return;
    }
    w.platform.surface.color = c;
    uint8_t* const end = f.pixels + endat;
    const uint8_t kept = *end;
    c &= Surface::INDEXMASK;
    if (f.thick)
        insideline<true>(f.pixels, f.width, x1, y1, x2, y2, c);
    else
        insideline<false>(f.pixels, f.width, x1, y1, x2, y2, c);
    *end = kept;
}

}  // namespace trail

// Paints the trail of a step from (oldx, oldy), whose pixel is at from (the
// guard off the screen), after the ant's new position is stored.
template <TrailMode M>
inline void painttrail(World& w, const TrailFrame& f, int16_t oldx, int16_t oldy, int32_t from, Ant& ant) {
    using namespace trail;
    const uint8_t code = ant.writecode;
    const uint8_t paint = paintcolor<M>(ant, code);
    if constexpr (M == TrailMode::PointsPermanent) {
        f.pixels[from] = paint & Surface::INDEXMASK;
    } else if constexpr (M == TrailMode::PointsErased) {
        const int p = slot(ant);
        f.pixels[ant.ringat[p]] = ant.ringcolor[p];
        f.pixels[from] = paint & Surface::INDEXMASK;
        // A point not kept in the ring goes to the spare slot, through a
        // mask looked up by its code (docs/PERFORMANCE.md, "Hot code").
        const int keep = ringmarks.keep[code];
        const int q = (p & keep) | ringmarks.spare[code];
        ant.trailx[q] = static_cast<int16_t>(oldx | ringmarks.flag[code]);
        ant.traily[q] = oldy;
        ant.ringat[q] = from;
        ant.ringcolor[q] = ringmarks.erase[code];
        const int next = p - keep;
        if (next >= f.length) {
            ant.trailpos = 0;
            ant.trailfull = 1;
        } else {
            ant.trailpos = static_cast<int16_t>(next);
        }
    } else if constexpr (M == TrailMode::LinesPermanent) {
        segment(w, f, ant, oldx, oldy, ant.x, ant.y, paint, from, ant.at);
    } else {
        const int p = slot(ant);
        if (ant.trailfull) {
            const int q = p + 1 < f.length ? p + 1 : 0;  // p is a slot of the ring
            segment(w, f, ant, coordinate(ant.trailx[p]), ant.traily[p], coordinate(ant.trailx[q]), ant.traily[q],
                    erasecolor(ant.trailx[p]), ant.ringat[p], ant.ringat[q]);
        }
        ant.trailx[p] = code == COLORCRAP ? static_cast<int16_t>(oldx | crapflag) : oldx;
        ant.traily[p] = oldy;
        ant.ringat[p] = from;
        ant.ringcolor[p] = erasecolorof(code);
        advance(ant, p, f.length);
        segment(w, f, ant, oldx, oldy, ant.x, ant.y, paint, from, ant.at);
    }
}

}  // namespace quorl
