#include "behaviour/step.h"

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

// One step; the trail painter's mode is fixed for the pass.
template <TrailMode M>
inline void stepant(World& w, const TrailFrame& f, Ant& ant) {
    const int16_t x0 = ant.x;
    const int16_t y0 = ant.y;
    const int32_t from = ant.at;
    // A state beyond the table can only come from a file; keep the lookup
    // inside the genome.
    const int s = ant.state & (MAXSTATES - 1);
    const uint8_t fp = ant.footprint;

    // Sensing turns a blocked step into a wall reading before the next step;
    // should a footprint of 7 or more still arrive, it is read as a wall.
    const uint32_t g = ant.packed[s][fp < 8 ? fp : 7];
    ant.writecode = static_cast<uint8_t>((g >> 16) | (ant.readcolor & (g >> 24)));
    ant.state = static_cast<uint8_t>(g >> 8);
    // The sum wraps in 8 bits before it is reduced to the colony's headings.
    ant.direction = ant.turned[static_cast<uint8_t>(ant.direction + g)];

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
