#include "display/trails.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/directions.h"
#include "display/trailpaint.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

void drawtrail(World& w, int16_t oldx, int16_t oldy, Ant& ant) {
    // Called alone, it may meet a trail changed since its ring was built.
    placehot(w, ant);
    const TrailFrame f = trailframe(w);
    const int32_t from = trail::offset(f.width, f.height, oldx, oldy);
    withtrailmode(f.mode, [&](auto mode) { painttrail<decltype(mode)::value>(w, f, oldx, oldy, from, ant); });
    f.pixels[Surface::GUARD] = 0;
}

void drawsegment(World& w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    // Ends near opposite edges mean the step wrapped round the screen; such a
    // segment is not drawn across it.
    constexpr int margin = 16;
    const int top = toplimit(w);
    if ((x1 <= margin && w.screen.maxx - x2 <= margin) || (x2 <= margin && w.screen.maxx - x1 <= margin) ||
        (y1 - top <= margin && w.screen.maxy - y2 <= margin) || (y2 - top <= margin && w.screen.maxy - y1 <= margin))
        return;
    Surface& s = w.platform.surface;
    setcolor(s, color);
    // The pixel under the far end keeps its colour: the ant stands there, or
    // the next segment of the trail starts there.
    const uint8_t kept = s.getpixel(x2, y2);
    line(s, x1, y1, x2, y2);
    s.putpixel(x2, y2, kept);
}

namespace {

// Head pixels of one colony, the screen's place and size passed in (why:
// docs/PERFORMANCE.md, "Hot code").
void drawheads(uint8_t* pixels, unsigned width, unsigned height, uint8_t head, const Colony& colony) {
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) {
        const Ant& a = *colony.ants[i];
        const unsigned x = static_cast<unsigned>(a.x), y = static_cast<unsigned>(a.y);
        if (x < width && y < height) pixels[y * width + x] = head;
    }
}

}  // namespace

void drawbodies(World& w, Colony& colony) {
    if (w.sim.params.bodylines) {
        const int n = activeants(colony);
        for (int i = 0; i < n; ++i) drawbody(w, *colony.ants[i]);
    } else if (!w.sim.params.linetrails) {
        Surface& s = w.platform.surface;
        drawheads(s.pixels, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                  static_cast<uint8_t>(w.screen.maxcolor & Surface::INDEXMASK), colony);
    }
}

void drawallbodies(World& w) {
    if (w.sim.params.bodylines) {
        for (int i = 0; i < w.sim.params.colonycount; ++i) drawbodies(w, *w.sim.colonies[i]);
        return;
    }
    // Line trails show no heads.
    if (w.sim.params.linetrails) return;
    Surface& s = w.platform.surface;
    uint8_t* const pixels = s.pixels;
    const unsigned width = static_cast<unsigned>(s.width), height = static_cast<unsigned>(s.height);
    const uint8_t head = static_cast<uint8_t>(w.screen.maxcolor & Surface::INDEXMASK);
    for (int i = 0; i < w.sim.params.colonycount; ++i) drawheads(pixels, width, height, head, *w.sim.colonies[i]);
}

void drawbody(World& w, Ant& ant) {
    Surface& s = w.platform.surface;
    // The body colour shows the state; a display with fewer than three
    // colours has only mask 1 to show.
    const int shades = w.screen.maxcolor - 1;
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
        // Each square is two pairs of neighbouring bytes, one pair a time.
        const uint16_t m = static_cast<uint16_t>((mask & Surface::INDEXMASK) * 0x0101);
        uint8_t* p = s.pixels + py * s.width + px;
        const int stride = s.width;
        const int step = ddy * stride + ddx;
        for (int i = 0; i < 12; ++i, p += step) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v ^= m;
            std::memcpy(p, &v, 2);
            std::memcpy(&v, p + stride, 2);
            v ^= m;
            std::memcpy(p + stride, &v, 2);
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
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) {
            a->trailpos = a->trailfull = 0;
            placehot(w, *a);
        }
}

namespace {

int trailfilled(const World& w, const Ant& ant) {
    const int n = w.sim.params.traillength;
    const int length = n < 1 ? 1 : n > TRAILSLOTS ? TRAILSLOTS : n;
    return ant.trailfull ? length : ant.trailpos;
}

// What slot s of the ring holds: the point's pixel, or the guard where
// erasing it would write nothing on the screen.
int32_t ringslot(const Surface& screen, const Ant& ant, int s, int filled) {
    return s < filled ? trail::offset(screen.width, screen.height, trail::coordinate(ant.trailx[s]), ant.traily[s])
                      : Surface::GUARD;
}

}  // namespace

namespace {

uint32_t stepword(int dx, int dy) { return static_cast<uint32_t>(dx) + (static_cast<uint32_t>(dy) << 16); }

// Every offset of a step within the reach fits the shape's 16 bits.
static_assert(SEGREACH * (Surface::MAXWIDTH + 1) <= INT16_MAX);

void buildshape(int width, int dx, int dy, SegmentShape& shape) {
    shape = SegmentShape{};
    shape.dx = static_cast<int16_t>(dx);
    shape.dy = static_cast<int16_t>(dy);
    if (dx < -SEGREACH || dx > SEGREACH || dy < -SEGREACH || dy > SEGREACH) return;
    shape.drawn = 1;
    // The pixels are those the line drawing itself puts on a board of its
    // own, so the shape cannot drift from it. The far end keeps its colour;
    // a thick line's side pixels are a centre's and never the far end.
    uint8_t board[SEGSPAN * SEGSPAN] = {};
    insideline<false>(board, SEGSPAN, SEGREACH, SEGREACH, SEGREACH + dx, SEGREACH + dy, 1);
    const bool xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    for (int y = dy < 0 ? dy : 0; y <= (dy < 0 ? 0 : dy); ++y)
        for (int x = dx < 0 ? dx : 0; x <= (dx < 0 ? 0 : dx); ++x)
            if (board[(x + SEGREACH) + (y + SEGREACH) * SEGSPAN] && (x != dx || y != dy)) {
                shape.minor[shape.count] = static_cast<int8_t>(xmajor ? y : x);
                shape.at[shape.count++] = static_cast<int16_t>(y * width + x);
            }
    shape.end = static_cast<int16_t>(dy * width + dx);
    shape.minorend = static_cast<int8_t>(xmajor ? dy : dx);
    shape.xmajor = xmajor;
    shape.across = static_cast<int16_t>(xmajor ? width : 1);
}

}  // namespace

void buildshapes(int width, const Ant& ant, uint16_t (&segmentof)[SEGSPAN * SEGSPAN],
                 SegmentShape (&shapes)[SHAPESLOTS]) {
    std::memset(segmentof, 0, sizeof segmentof);
    // Nothing at all, from the guard byte.
    shapes[SHAPEBLANK] = SegmentShape{};
    shapes[SHAPEBLANK].drawn = 1;
    // A refused step draws from the point to itself.
    buildshape(width, 0, 0, shapes[SHAPESTILL]);
    segmentof[SEGREACH + SEGREACH * SEGSPAN] = SHAPESTILL + 1;
    for (int d = 0; d < headings(ant) && d < HEADINGSLOTS; ++d) {
        const int dx = ant.dx[d], dy = ant.dy[d];
        if (dx < -SEGREACH || dx > SEGREACH || dy < -SEGREACH || dy > SEGREACH) {
            buildshape(width, dx, dy, shapes[d]);
            continue;
        }
        uint16_t& k = segmentof[(dx + SEGREACH) + (dy + SEGREACH) * SEGSPAN];
        if (k != 0) {
            shapes[d] = shapes[k - 1];
            continue;
        }
        buildshape(width, dx, dy, shapes[d]);
        k = static_cast<uint16_t>(d + 1);
    }
}

namespace {

// The shape slot s of the ring is erased with: its segment ends where the
// next point of the ring lies when it is erased, and the newest point's next
// one is where the ant stands now.
int ringshapeof(const TrailFrame& f, const Ant& ant, int s, int filled) {
    if (s >= filled) return SHAPEBLANK;
    const int newest = (ant.trailpos > 0 ? ant.trailpos : f.length) - 1;
    const int q = s + 1 < f.length ? s + 1 : 0;
    const int x2 = s == newest ? ant.x : trail::coordinate(ant.trailx[q]);
    const int y2 = s == newest ? ant.y : ant.traily[q];
    return trail::shapeof(f, ant, trail::coordinate(ant.trailx[s]), ant.traily[s], x2, y2);
}

// The ant's reach box: the frame's box of shape ends in by its longest step,
// empty when a step is beyond the reach.
void reachbox(const TrailFrame& f, const Ant& ant, int16_t& left, int16_t& top, uint16_t& width, uint16_t& height) {
    int reach = 0;
    for (int d = 0; d < headings(ant) && d < HEADINGSLOTS; ++d) {
        const int dx = ant.dx[d] < 0 ? -ant.dx[d] : ant.dx[d], dy = ant.dy[d] < 0 ? -ant.dy[d] : ant.dy[d];
        reach = std::max({reach, dx, dy});
    }
    const int w = static_cast<int>(f.shapewidth) - 2 * reach, h = static_cast<int>(f.shapeheight) - 2 * reach;
    const bool within = reach <= SEGREACH && w > 0 && h > 0;
    left = static_cast<int16_t>(f.shapeleft + reach);
    top = static_cast<int16_t>(f.shapetop + reach);
    width = static_cast<uint16_t>(within ? w : 0);
    height = static_cast<uint16_t>(within ? h : 0);
}

}  // namespace

void placehot(World& w, Ant& ant) {
    const Surface& screen = w.platform.surface;
    if (const int n = headings(ant); ant.turnedfor != n) {
        for (int s = 0, k = 0; s < 256; ++s, k = k + 1 == n ? 0 : k + 1) ant.turned[s] = static_cast<uint8_t>(k);
        ant.turnedfor = static_cast<int16_t>(n);
    }
    // A step turns first, so only the headings in use are read.
    for (int d = 0; d < headings(ant) && d < HEADINGSLOTS; ++d) {
        ant.stepat[d] = ant.dy[d] * screen.width + ant.dx[d];
        ant.stepxy[d] = stepword(ant.dx[d], ant.dy[d]);
    }
    buildshapes(screen.width, ant, ant.segmentof, ant.shapes);
    ant.at = trail::offset(screen.width, screen.height, ant.x, ant.y);
    const int filled = trailfilled(w, ant);
    const TrailFrame f = trailframe(w);
    for (int s = 0; s <= TRAILSLOTS; ++s) {
        const int32_t at = ringslot(screen, ant, s, filled);
        ant.ringat[s] = at;
        ant.ringcolor[s] = at == Surface::GUARD ? COLOREMPTY : trail::erasecolor(ant.trailx[s]);
        ant.ringshape[s] = static_cast<int16_t>(ringshapeof(f, ant, s, filled));
    }
    reachbox(f, ant, ant.reachleft, ant.reachtop, ant.reachwidth, ant.reachheight);
}

namespace {

bool sameshape(const SegmentShape& a, const SegmentShape& b) {
    return a.dx == b.dx && a.dy == b.dy && a.drawn == b.drawn && a.count == b.count && a.end == b.end &&
           a.across == b.across && a.minorend == b.minorend && a.xmajor == b.xmajor &&
           std::equal(a.at, a.at + a.count, b.at) && std::equal(a.minor, a.minor + a.count, b.minor);
}

// A ring slot's shape as the step left it against the one its records give:
// two headings of the same step erase alike.
bool sameerase(const Ant& ant, int held, int built) {
    if (held == built) return true;
    if (held < 0 || built < 0 || held >= 2 * SHAPESLOTS || (held >= SHAPESLOTS) != (built >= SHAPESLOTS)) return false;
    return sameshape(ant.shapes[held % SHAPESLOTS], ant.shapes[built % SHAPESLOTS]);
}

}  // namespace

int unbuilthot(const World& w, const Ant& ant) {
    const Surface& screen = w.platform.surface;
    for (int s = 0; s < 256; ++s)
        if (ant.turned[s] != s % headings(ant)) return TRAILSLOTS + 1;
    for (int d = 0; d < headings(ant) && d < HEADINGSLOTS; ++d)
        if (ant.stepat[d] != ant.dy[d] * screen.width + ant.dx[d] || ant.stepxy[d] != stepword(ant.dx[d], ant.dy[d]))
            return TRAILSLOTS + 1;
    const TrailFrame f = trailframe(w);
    {
        struct Shapes {
            uint16_t segmentof[SEGSPAN * SEGSPAN];
            SegmentShape shapes[SHAPESLOTS];
        };
        const auto built = std::make_unique<Shapes>();
        buildshapes(screen.width, ant, built->segmentof, built->shapes);
        if (!std::equal(ant.segmentof, ant.segmentof + SEGSPAN * SEGSPAN, built->segmentof)) return TRAILSLOTS + 2;
        for (int k = 0; k < SHAPESLOTS; ++k)
            if ((k < headings(ant) || k >= HEADINGSLOTS) && !sameshape(ant.shapes[k], built->shapes[k]))
                return TRAILSLOTS + 2;
    }
    {
        int16_t left, top;
        uint16_t width, height;
        reachbox(f, ant, left, top, width, height);
        if (ant.reachleft != left || ant.reachtop != top || ant.reachwidth != width || ant.reachheight != height)
            return TRAILSLOTS + 2;
    }
    if (ant.at != trail::offset(screen.width, screen.height, ant.x, ant.y)) return TRAILSLOTS;
    const int filled = trailfilled(w, ant);
    // The spare slot after the ring holds whatever the last point not kept
    // left there.
    // Only erased line trails keep the ring's shapes as they go.
    const bool shaped = f.mode == TrailMode::LinesErased;
    for (int s = 0; s < TRAILSLOTS; ++s) {
        const int32_t at = ringslot(screen, ant, s, filled);
        if (ant.ringat[s] != at || (at != Surface::GUARD && ant.ringcolor[s] != trail::erasecolor(ant.trailx[s])))
            return s;
        if (shaped && !sameerase(ant, ant.ringshape[s], ringshapeof(f, ant, s, filled))) return s;
    }
    return -1;
}

}  // namespace quorl
