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
    // Where both ends of a segment must lie for it to be drawn from its
    // shape: in the playfield and in from the screen's edges by the line's
    // width. Empty when the playfield is too small for a step there never to
    // count as wrapped, and for a ring of one point (erased from itself).
    int shapeleft, shapetop;
    unsigned shapewidth, shapeheight;
    // The same with the screen's outermost rows and columns, where a thick
    // segment is drawn from its shape clipped at the edges.
    int clipleft, cliptop;
    unsigned clipwidth, clipheight;
};

// The box of TrailFrame's shape fields, by the screen's size, the edge, the
// playfield and the ring length.
inline void shapebox(TrailFrame& f) {
    // Ends near opposite edges mark a wrap (a margin of 16): a segment of up
    // to SEGREACH never has them in a playfield that spans this much.
    constexpr int margin = 16, span = 2 * (margin + SEGREACH) + 1;
    const bool wide = f.maxx >= span && f.maxy - f.top >= span && f.length > 1;
    const auto box = [&](int edge, int& left, int& top, unsigned& width, unsigned& height) {
        left = edge;
        top = f.top + 1 > edge ? f.top + 1 : edge;
        const int right = f.maxx < f.width - 1 - edge ? f.maxx : f.width - 1 - edge;
        const int bottom = f.maxy < f.height - 1 - edge ? f.maxy : f.height - 1 - edge;
        width = wide && right >= left ? static_cast<unsigned>(right - left + 1) : 0;
        height = wide && bottom >= top ? static_cast<unsigned>(bottom - top + 1) : 0;
    };
    box(f.edge, f.shapeleft, f.shapetop, f.shapewidth, f.shapeheight);
    box(0, f.clipleft, f.cliptop, f.clipwidth, f.clipheight);
}

inline TrailFrame trailframe(const World& w) {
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
                 0,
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

// Whether (x, y) lies in the frame's box of shape ends.
inline bool inshapebox(const TrailFrame& f, int x, int y) {
    return static_cast<unsigned>(x - f.shapeleft) < f.shapewidth &&
           static_cast<unsigned>(y - f.shapetop) < f.shapeheight;
}

inline bool inclipbox(const TrailFrame& f, int x, int y) {
    return static_cast<unsigned>(x - f.clipleft) < f.clipwidth && static_cast<unsigned>(y - f.cliptop) < f.clipheight;
}

// The shape a segment is drawn with, or SHAPELONG: ends in the box and a step
// of one of the ant's headings (or none) between them; SHAPESLOTS more for a
// thick one clipped at the screen's edges.
inline int shapeof(const TrailFrame& f, const Ant& ant, int x1, int y1, int x2, int y2) {
    const unsigned vx = static_cast<unsigned>(x2 - x1 + SEGREACH), vy = static_cast<unsigned>(y2 - y1 + SEGREACH);
    if (vx >= SEGSPAN || vy >= SEGSPAN) return SHAPELONG;
    const int k = ant.segmentof[vx + vy * SEGSPAN] - 1;
    if (k < 0) return SHAPELONG;
    if (inshapebox(f, x1, y1) && inshapebox(f, x2, y2)) return k;
    if (f.thick && inclipbox(f, x1, y1) && inclipbox(f, x2, y2)) return k + SHAPESLOTS;
    return SHAPELONG;
}

// A segment's pixels from its shape, start the near end's pixel: the far end
// keeps its colour.
template <bool Thick>
inline void replay(uint8_t* start, const SegmentShape& shape, uint8_t c) {
    const int n = shape.count;
    if constexpr (Thick) {
        uint8_t* const before = start - shape.across;
        uint8_t* const after = start + shape.across;
        for (int i = 0; i < n; ++i) {
            const int at = shape.at[i];
            before[at] = c;
            start[at] = c;
            after[at] = c;
        }
        const int end = shape.end;
        before[end] = c;
        after[end] = c;
    } else {
        for (int i = 0; i < n; ++i) start[shape.at[i]] = c;
    }
}

// The thick segment from (x, y) with the side pixels off the screen left out.
inline void replayclipped(const TrailFrame& f, int x, int y, const SegmentShape& shape, uint8_t c) {
    uint8_t* const start = f.pixels + y * f.width + x;
    const int across = shape.across, b0 = shape.xmajor ? y : x, limit = shape.xmajor ? f.height : f.width;
    const auto sides = [&](uint8_t* p, int b) {
        if (b > 0) p[-across] = c;
        if (b + 1 < limit) p[across] = c;
    };
    const int n = shape.count;
    for (int i = 0; i < n; ++i) {
        uint8_t* const p = start + shape.at[i];
        *p = c;
        sides(p, b0 + shape.minor[i]);
    }
    sides(start + shape.end, b0 + shape.minorend);
}

// The segment of shapeof's k (not SHAPELONG) from (x, y), whose pixel is at
// start.
inline void replay(const TrailFrame& f, const Ant& ant, int k, int x, int y, uint8_t* start, uint8_t c) {
    if (k >= SHAPESLOTS)
        replayclipped(f, x, y, ant.shapes[k - SHAPESLOTS], c);
    else if (f.thick)
        replay<true>(start, ant.shapes[k], c);
    else
        replay<false>(start, ant.shapes[k], c);
}

// The thick line of insideline for ends on the screen, the side pixels off
// it left out.
inline void edgeline(uint8_t* pixels, int width, int height, int x1, int y1, int x2, int y2, uint8_t c) {
    const LineWalk l = linewalk(width, x1, y1, x2, y2);
    const int limit = l.xmajor ? height : width;
    const int sign = l.b2 < l.b1 ? -1 : 1;
    uint8_t* p = walkstart(pixels, width, l);
    for (int i = 0, r = l.da, b = l.b1; i <= l.da; ++i, p += l.along) {
        if (b > 0) p[-l.across] = c;
        p[0] = c;
        if (b + 1 < limit) p[l.across] = c;
        r += 2 * l.db;
        if (r >= 2 * l.da) {
            p += sign * l.across;
            b += sign;
            r -= 2 * l.da;
        }
    }
}

// drawsegment over the frame, the long way: a segment whose ends lie inside
// the screen with the line's width is drawn here at once; any other goes
// drawsegment. endat is the far end's offset as the ant or its ring holds it.
inline void longsegment(World& w, const TrailFrame& f, int x1, int y1, int x2, int y2, uint8_t c, int32_t endat) {
    // Both tests, of ends near opposite edges and of ends inside the screen,
    // hold for the ends when they hold for the box between them.
    constexpr int margin = 16;
    const int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    if ((left <= margin && f.maxx - right <= margin) || (top - f.top <= margin && f.maxy - bottom <= margin)) return;
    // The line lies within the box of its ends.
    const int e = f.edge;
    const unsigned w2 = f.innerwidth, h2 = f.innerheight;
    const bool inside = static_cast<unsigned>(left - e) < w2 && static_cast<unsigned>(right - e) < w2 &&
                        static_cast<unsigned>(top - e) < h2 && static_cast<unsigned>(bottom - e) < h2;
    // A thick line with its ends on the screen's edge leaves out only side
    // pixels off the screen.
    const bool onedge = !inside && f.thick && left >= 0 && top >= 0 && right < f.width && bottom < f.height;
    if (!inside && !onedge) {
        drawsegment(w, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                    static_cast<int16_t>(y2), c);
        return;
    }
    w.platform.surface.color = c;
    uint8_t* const end = f.pixels + endat;
    const uint8_t kept = *end;
    c &= Surface::INDEXMASK;
    if (onedge)
        edgeline(f.pixels, f.width, f.height, x1, y1, x2, y2, c);
    else if (f.thick)
        insideline<true>(f.pixels, f.width, x1, y1, x2, y2, c);
    else
        insideline<false>(f.pixels, f.width, x1, y1, x2, y2, c);
    *end = kept;
}

// drawsegment over the frame: from the ant's shape where it has one, else the
// long way. startat and endat are the ends' offsets as the ant or its ring
// holds them.
inline void segment(World& w, const TrailFrame& f, const Ant& ant, int x1, int y1, int x2, int y2, uint8_t c,
                    int32_t startat, int32_t endat) {
    if (const int k = shapeof(f, ant, x1, y1, x2, y2); k >= 0) [[likely]] {
        w.platform.surface.color = c;
        replay(f, ant, k, x1, y1, f.pixels + startat, c & Surface::INDEXMASK);
        return;
    }
    longsegment(w, f, x1, y1, x2, y2, c, endat);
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
            const uint8_t erase = erasecolor(ant.trailx[p]);
            if (const int k = ant.ringshape[p]; k >= 0) {
                w.platform.surface.color = erase;
                replay(f, ant, k, coordinate(ant.trailx[p]), ant.traily[p], f.pixels + ant.ringat[p],
                       erase & Surface::INDEXMASK);
            } else {
                const int q = p + 1 < f.length ? p + 1 : 0;  // p is a slot of the ring
                longsegment(w, f, coordinate(ant.trailx[p]), ant.traily[p], coordinate(ant.trailx[q]), ant.traily[q],
                            erase, ant.ringat[q]);
            }
        }
        ant.trailx[p] = code == COLORCRAP ? static_cast<int16_t>(oldx | crapflag) : oldx;
        ant.traily[p] = oldy;
        ant.ringat[p] = from;
        ant.ringcolor[p] = erasecolorof(code);
        // The next point of the ring is where the ant now stands.
        const int k = shapeof(f, ant, oldx, oldy, ant.x, ant.y);
        ant.ringshape[p] = static_cast<int16_t>(k);
        advance(ant, p, f.length);
        if (k >= 0) {
            w.platform.surface.color = paint;
            replay(f, ant, k, oldx, oldy, f.pixels + from, paint & Surface::INDEXMASK);
        } else {
            longsegment(w, f, oldx, oldy, ant.x, ant.y, paint, ant.at);
        }
    }
}

}  // namespace quorl
