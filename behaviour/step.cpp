#include "behaviour/step.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "behaviour/sense.h"
#include "core/directions.h"
#include "core/packedgenome.h"
#include "display/trailpaint.h"
#include "display/trails.h"
#include "platform/platform.h"

namespace quorl {

namespace {

// Each correction applied at most once, each to what the one before left.
inline int wrapped(int maxx, int maxy, int top, int16_t& x, int16_t& y) {
    int crossed = 0;
    if (x > maxx) [[unlikely]] {
        x = static_cast<int16_t>(x - (maxx + 1));
        crossed = 1;
    }
    if (x < 0) [[unlikely]] {
        x = static_cast<int16_t>(x + (maxx + 1));
        crossed = 1;
    }
    if (y > maxy) [[unlikely]] {
        y = static_cast<int16_t>(y - (maxy - top));
        crossed = 1;
    }
    if (y <= top) [[unlikely]] {
        y = static_cast<int16_t>(y + (maxy - top));
        crossed = 1;
    }
    return crossed;
}

// The genome's entry for the ant's state and footprint.
inline uint32_t genomeentry(const Ant& ant) {
    // A state beyond the table can only come from a file; keep the lookup
    // inside the genome. Sensing turns a blocked step into a wall reading
    // before the next step; should a footprint of 7 or more still arrive, it
    // is read as a wall.
    const int s = ant.state & (MAXSTATES - 1);
    const uint8_t fp = ant.footprint;
    return ant.packed[s][fp < 8 ? fp : 7];
}

// The write code of the entry g: the genome's own, or the colour read.
inline uint8_t writecodeof(const Ant& ant, uint32_t g) {
    return static_cast<uint8_t>((g >> 16) | (ant.readcolor & (g >> 24)));
}

// The heading after the entry g's turn: the sum wraps in 8 bits before it
// is reduced to the colony's headings.
inline uint8_t turnedheading(const Ant& ant, uint32_t g) { return ant.turned[static_cast<uint8_t>(ant.direction + g)]; }

// One step; the trail painter's mode is fixed for the pass.
template <TrailMode M>
inline void stepant(World& w, const TrailFrame& f, Ant& ant) {
    const int16_t x0 = ant.x;
    const int16_t y0 = ant.y;
    const int32_t from = ant.at;
    const uint32_t g = genomeentry(ant);
    ant.writecode = writecodeof(ant, g);
    ant.state = static_cast<uint8_t>(g >> 8);
    ant.direction = turnedheading(ant, g);

    const int dx = ant.dx[ant.direction], dy = ant.dy[ant.direction];
    int16_t nx = static_cast<int16_t>(x0 + dx);
    int16_t ny = static_cast<int16_t>(y0 + dy);
    int32_t to;
    bool refused;
    // A step from the screen that stays in a playfield that fits it lands on
    // the screen, a step's distance in bytes away: no bounds test.
    if (static_cast<unsigned>(nx) <= static_cast<unsigned>(f.maxx) &&
        static_cast<unsigned>(ny - f.firstrow) < static_cast<unsigned>(f.rows) && from != Surface::GUARD) [[likely]] {
        to = from + ant.stepat[ant.direction];
        refused = f.pixels[to] == COLORWALL;
    } else {
        // Rare enough to read the rest of the playfield from the world.
        const Surface& screen = w.platform.surface;
        const int crossed = wrapped(w.screen.maxx, w.screen.maxy, toplimit(w), nx, ny);
        to = trail::offset(screen.width, screen.height, nx, ny);
        refused = (crossed && !w.sim.params.screenwrap) || (to != Surface::GUARD && f.pixels[to] == COLORWALL);
    }
    if (refused) [[unlikely]] {
        ant.footprint = FPBLOCKED;
    } else {
        ant.x = nx;
        ant.y = ny;
        ant.at = to;
    }
    painttrail<M>(w, f, x0, y0, from, ant);
}

// What a line trail's step does once the heading is known, the step lands
// on the screen (at to) or is refused, and the segment is drawn from its
// shape: the ant's records, the ring slot, the segment erased from the
// shape the slot holds and the step's own. Near the screen's edges a thick
// segment may be clipped (shape SHAPESLOTS more, as the ring holds it).
template <TrailMode M, bool Thick, bool Near>
inline void paintline(World& w, const TrailFrame& f, Ant& ant, int x0, int y0, int32_t from, uint32_t g, uint8_t code,
                      int d, int32_t to, bool refused, int moveclip = 0, int stillclip = 0) {
    ant.writecode = code;
    ant.state = static_cast<uint8_t>(g >> 8);
    ant.direction = static_cast<uint8_t>(d);
    int k = Near ? d + moveclip : d;
    if (refused) [[unlikely]] {
        ant.footprint = FPBLOCKED;
        k = Near ? SHAPESTILL + stillclip : SHAPESTILL;
    } else {
        if constexpr (Near) {
            ant.x = static_cast<int16_t>(x0 + ant.dx[d]);
            ant.y = static_cast<int16_t>(y0 + ant.dy[d]);
        } else {
            // x and y as one word: both stay on the screen.
            static_assert(offsetof(Ant, y) == offsetof(Ant, x) + 2);
            unsigned char* const place = reinterpret_cast<unsigned char*>(&ant) + offsetof(Ant, x);
            uint32_t xy;
            std::memcpy(&xy, place, 4);
            xy += ant.stepxy[d];
            std::memcpy(place, &xy, 4);
        }
        ant.at = to;
    }
    const uint8_t paint = trail::paintcolor<M>(ant, code);
    if constexpr (M == TrailMode::LinesErased) {
        // The ring slot's segment is erased before this step fills the slot
        // and draws its own. A slot not filled replays the blank from the
        // guard byte; this step's segment sets the drawing colour after it.
        const int p = ant.trailpos;
        const int e = ant.ringshape[p];
        if (static_cast<unsigned>(e) < SHAPESLOTS) [[likely]] {
            trail::replay<Thick>(f.pixels + ant.ringat[p], ant.shapes[e], ant.ringcolor[p]);
        } else if (Thick && e >= 0) {
            // Only a thick frame makes clipped shapes.
            trail::replayclipped(f, trail::coordinate(ant.trailx[p]), ant.traily[p], ant.shapes[e - SHAPESLOTS],
                                 ant.ringcolor[p]);
        } else if (e < 0 && ant.trailfull) {
            const int q = p + 1 < f.length ? p + 1 : 0;
            trail::longsegment(w, f, trail::coordinate(ant.trailx[p]), ant.traily[p], trail::coordinate(ant.trailx[q]),
                               ant.traily[q], trail::erasecolor(ant.trailx[p]), ant.ringat[q]);
        }
        // Crap is marked in the ring and erased to food.
        ant.trailx[p] = static_cast<int16_t>(x0 | trail::ringmarks.flag[code]);
        ant.traily[p] = static_cast<int16_t>(y0);
        ant.ringat[p] = from;
        ant.ringcolor[p] = trail::ringmarks.erase[code];
        ant.ringshape[p] = static_cast<int16_t>(k);
        trail::advance(ant, p, f.length);
    }
    w.platform.surface.color = paint;
    if constexpr (Near) {
        if (k >= SHAPESLOTS) {
            trail::replayclipped(f, x0, y0, ant.shapes[k - SHAPESLOTS], paint & Surface::INDEXMASK);
            return;
        }
    }
    trail::replay<Thick>(f.pixels + from, ant.shapes[k], paint & Surface::INDEXMASK);
}

// A line trail's step from near the edge of the box of shape ends (and off
// the ant's reach box): one that ends in the box, or one that would leave a
// playfield that does not wrap, drawn from the point to itself, is drawn from
// its shape; any other goes stepant.
template <TrailMode M, bool Thick>
[[gnu::noinline]] void stepnear(World& w, const TrailFrame& f, Ant& ant) {
    const int x0 = ant.x;
    const int y0 = ant.y;
    // A thick segment from the screen's outermost rows or columns is
    // clipped.
    const bool inside = trail::inshapebox(f, x0, y0);
    if (!inside && !(Thick && trail::inclipbox(f, x0, y0))) {
        stepant<M>(w, f, ant);
        return;
    }
    const uint32_t g = genomeentry(ant);
    const uint8_t code = writecodeof(ant, g);
    const int d = turnedheading(ant, g);
    const int nx = x0 + ant.dx[d], ny = y0 + ant.dy[d];
    const int32_t to = ant.at + ant.stepat[d];
    bool refused;
    int moveclip = 0;
    if (ant.shapes[d].drawn && trail::inclipbox(f, nx, ny)) {
        refused = f.pixels[to] == COLORWALL;
        moveclip = inside && trail::inshapebox(f, nx, ny) ? 0 : SHAPESLOTS;
    } else if (!f.screenwrap && (nx < 0 || nx > f.maxx || ny <= f.top || ny > f.maxy)) {
        refused = true;
    } else {
        stepant<M>(w, f, ant);
        return;
    }
    paintline<M, Thick, true>(w, f, ant, x0, y0, ant.at, g, code, d, to, refused, moveclip, inside ? 0 : SHAPESLOTS);
}

// A line trail's step from where the ant's steps end in the frame's box of
// shape ends: it lands on the screen a step's distance in bytes away and is
// drawn from the heading's shape.
template <TrailMode M, bool Thick>
inline void stepline(World& w, const TrailFrame& f, Ant& ant) {
    const int x0 = ant.x;
    const int y0 = ant.y;
    if (static_cast<unsigned>(x0 - ant.reachleft) >= ant.reachwidth ||
        static_cast<unsigned>(y0 - ant.reachtop) >= ant.reachheight) [[unlikely]] {
        stepnear<M, Thick>(w, f, ant);
        return;
    }
    const int32_t from = ant.at;
    const uint32_t g = genomeentry(ant);
    const uint8_t code = writecodeof(ant, g);
    const int d = turnedheading(ant, g);
    const int32_t to = from + ant.stepat[d];
    paintline<M, Thick, false>(w, f, ant, x0, y0, from, g, code, d, to, f.pixels[to] == COLORWALL);
}

template <TrailMode M, bool Thick>
void steplines(World& w, const TrailFrame& f) {
    const ActiveAnt* const end = w.sim.active + w.sim.activecount;
    for (const ActiveAnt* a = w.sim.active; a != end; ++a) stepline<M, Thick>(w, f, *a->ant);
}

template <TrailMode M>
void stepants(World& w, const TrailFrame& f, Colony& colony, int n) {
    for (int i = 0; i < n; ++i) stepant<M>(w, f, *colony.ants[i]);
}

// The frame is a copy, which no byte store to the screen can be taken to
// change. The step is inlined into the loop, which GCC otherwise declines.
template <TrailMode M>
[[gnu::flatten]] void stepactive(World& w, const TrailFrame f, const ActiveAnt* active, int n) {
    for (int i = 0; i < n; ++i) stepant<M>(w, f, *active[i].ant);
}

}  // namespace

void moveant(World& w, Ant& ant) {
    // Called alone, the step may meet a genome, a place or a trail changed
    // since the tables were built from them.
    const int s = ant.state & (MAXSTATES - 1);
    for (int fp = 0; fp < 8; ++fp) ant.packed[s][fp] = packedentry(ant, s, fp);
    placehot(w, ant);
    const TrailFrame f = trailframe(w);
    withtrailmode(f.mode, [&](auto mode) { stepant<decltype(mode)::value>(w, f, ant); });
}

void movecolony(World& w, Colony& colony) {
    const TrailFrame f = trailframe(w);
    withtrailmode(f.mode, [&](auto mode) { stepants<decltype(mode)::value>(w, f, colony, activeants(colony)); });
}

namespace {

// All colonies in one function, so that the loop's set-up is paid once a
// pass. The frame is a copy, which no byte store to the screen can be taken
// to change.
template <TrailMode M>
void stepcolonies(World& w, const TrailFrame f) {
    // A ring of one point erases each segment from that point to itself,
    // which the general step does.
    if constexpr (M == TrailMode::LinesErased || M == TrailMode::LinesPermanent) {
        if (M == TrailMode::LinesPermanent || f.length > 1) {
            f.thick ? steplines<M, true>(w, f) : steplines<M, false>(w, f);
            return;
        }
    }
    for (int i = 0; i < w.sim.params.colonycount; ++i) {
        Colony& c = *w.sim.colonies[i];
        stepants<M>(w, f, c, activeants(c));
    }
}

}  // namespace

void movecolonies(World& w) {
    if (!w.sim.params.linetrails) [[likely]] {
        const TrailFrame f = pointframe(buildpointframe(w), w.sim.params.trailserased != 0);
        if (f.mode == TrailMode::PointsErased)
            stepactive<TrailMode::PointsErased>(w, f, w.sim.active, w.sim.activecount);
        else
            stepactive<TrailMode::PointsPermanent>(w, f, w.sim.active, w.sim.activecount);
        return;
    }
    // Line trails keep the loop per colony: in one loop over all ants GCC
    // lays the segments' code out a tenth slower.
    const TrailFrame f = trailframe(w);
    withtrailmode(f.mode, [&](auto mode) { stepcolonies<decltype(mode)::value>(w, f); });
}

namespace {

// The three phases over point trails in one function, so that their set-up
// is paid once a cycle. The frame kept by rebuildhot is copied to a local,
// which no byte store to the screen can be taken to change; the step is
// inlined into the loop.
template <TrailMode M, bool Scored>
[[gnu::flatten]] void pointphases(World& w) {
    const PointFrame kept = w.sim.pointframe;
    const TrailFrame f = pointframe(kept, M == TrailMode::PointsErased);
    const ActiveAnt* const active = w.sim.active;
    const int n = w.sim.activecount;
    for (int i = 0; i < n; ++i) stepant<M>(w, f, *active[i].ant);
    f.pixels[Surface::GUARD] = 0;
    for (int i = 0; i < n; ++i) sensehere<Scored>(f.pixels, *active[i].ant);
#pragma GCC unroll 2
    for (int i = 0; i < n; ++i) f.pixels[active[i].ant->at] = kept.head;
    f.pixels[Surface::GUARD] = 0;
}

}  // namespace

void moveandsense(World& w, bool shown) {
    // The pass was chosen by rebuildhot, and again with the sense tables
    // when the game changed since.
    holdsensetables(w);
    const CyclePass pass = w.sim.pointframe.pass;
    if (pass == CyclePass::ErasedScored) [[likely]] {
        pointphases<TrailMode::PointsErased, true>(w);
    } else if (pass == CyclePass::ErasedUnscored) {
        pointphases<TrailMode::PointsErased, false>(w);
    } else if (pass == CyclePass::PermanentScored) {
        pointphases<TrailMode::PointsPermanent, true>(w);
    } else if (pass == CyclePass::PermanentUnscored) {
        pointphases<TrailMode::PointsPermanent, false>(w);
    } else {
        movecolonies(w);
        sensecolonies(w);
        if (shown) drawallbodies(w);
    }
}

int wrapposition(const World& w, int16_t& x, int16_t& y) {
    return wrapped(w.screen.maxx, w.screen.maxy, toplimit(w), x, y);
}

void rebuildhot(World& w) {
    packgenomes(w.sim);
    buildsensetables(w);
    w.sim.activecount = 0;
    const int colonies = w.sim.params.colonycount < 0             ? 0
                         : w.sim.params.colonycount > MAXCOLONIES ? MAXCOLONIES
                                                                  : w.sim.params.colonycount;
    for (int i = 0; i < colonies; ++i) {
        Colony& c = *w.sim.colonies[i];
        for (int j = 0; j < activeants(c); ++j) w.sim.active[w.sim.activecount++] = ActiveAnt{c.ants[j]};
    }
    for (Colony* c : w.sim.colonies)
        if (c)
            for (Ant* a : c->ants)
                if (a) placehot(w, *a);
    w.sim.pointframe = buildpointframe(w);
    w.platform.surface.pixels[Surface::GUARD] = 0;
}

std::string unbuiltactive(const World& w) {
    int n = 0;
    for (int i = 0; i < w.sim.params.colonycount && i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        for (int j = 0; j < activeants(c); ++j, ++n)
            if (n >= w.sim.activecount || w.sim.active[n].ant != c.ants[j])
                return "active ant " + std::to_string(n) + " is not colony " + std::to_string(i) + " ant " +
                       std::to_string(j);
    }
    if (n != w.sim.activecount) return "active ants " + std::to_string(w.sim.activecount) + " of " + std::to_string(n);
    return {};
}

}  // namespace quorl
