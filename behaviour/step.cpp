#include "behaviour/step.h"

#include "core/directions.h"
#include "display/trailpaint.h"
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

// sum mod n. A heading and a turn are each at most n as a rule (a file, or
// fewer headings than a genome was made for, can leave larger ones), so one
// subtraction does: a few instructions where a table would put one more load
// on the step's longest chain.
inline uint8_t reduced(uint8_t sum, int n) {
    if (sum >= 2 * n) [[unlikely]]
        return static_cast<uint8_t>(sum % n);
    // Without a jump: whether the sum reaches n is as hard to guess as the
    // turn. n is added back where the difference is negative.
    const int d = sum - n;
    return static_cast<uint8_t>(d + (n & (d >> 31)));
}

// By footprint, the code a step writes (empty: the own colour; food and
// crap: crap; prey, predator, blocked and anything beyond: nothing; own and
// wall are filled in by the step).
struct FootprintCodes {
    uint8_t code[256] = {};
    constexpr FootprintCodes() {
        code[FPEMPTY] = 1;
        code[FPFOOD] = COLORCRAP;
        code[FPCRAP] = COLORCRAP;
    }
};
constexpr FootprintCodes footprintcodes;

// One step; the trail painter's mode is fixed for the pass.
template <TrailMode M>
inline void stepant(World& w, const TrailFrame& f, Ant& ant) {
    const int16_t x0 = ant.x;
    const int16_t y0 = ant.y;
    // A state beyond the table can only come from a file; keep the lookup
    // inside the genome.
    const int s = ant.state & (MAXSTATES - 1);
    const uint8_t fp = ant.footprint;

    // Without branches: footprints follow each other too unevenly for a
    // jump to be guessed. What a footprint writes is looked up; the own
    // colour's code and the colour read back after a wall are put in by
    // masks.
    const uint8_t base = footprintcodes.code[fp];
    const int own = -static_cast<int>(fp == FPOWN), wall = -static_cast<int>(fp == FPWALL);
    uint8_t code = static_cast<uint8_t>(base ^ ((base ^ ant.ownwrite[s]) & own));
    code = static_cast<uint8_t>(code ^ ((code ^ ant.readcolor) & wall));
    ant.writecode = code;
    // Sensing turns a blocked step into a wall reading before the next step;
    // should a footprint of 7 or more still arrive, it is read as a wall.
    const int column = fp < FOOTPRINTS ? int{fp} : int{FPWALL};
    const uint8_t turn = ant.turn[s][column];
    ant.state = ant.newstate[s][column];
    // The sum wraps in 8 bits before it is reduced to the colony's headings.
    ant.direction = reduced(static_cast<uint8_t>(ant.direction + turn), headings(ant));

    int16_t nx = static_cast<int16_t>(x0 + ant.dx[ant.direction]);
    int16_t ny = static_cast<int16_t>(y0 + ant.dy[ant.direction]);
    const int crossed = wrapped(f.maxx, f.maxy, f.top, nx, ny);
    bool refused;
    // A step that crossed no edge ends in the playfield, so on the screen
    // whenever the playfield fits it: no bounds test.
    if (!crossed && f.fits)
        refused = f.pixels[ny * f.width + nx] == COLORWALL;
    else if (crossed && !f.screenwrap)
        refused = true;
    else
        refused = static_cast<unsigned>(nx) < static_cast<unsigned>(f.width) &&
                  static_cast<unsigned>(ny) < static_cast<unsigned>(f.height) &&
                  f.pixels[ny * f.width + nx] == COLORWALL;
    if (refused) [[unlikely]] {
        ant.footprint = FPBLOCKED;
    } else {
        ant.x = nx;
        ant.y = ny;
    }
    painttrail<M>(w, f, x0, y0, ant);
}

template <TrailMode M>
void stepants(World& w, const TrailFrame& f, Colony& colony, int n) {
    for (int i = 0; i < n; ++i) stepant<M>(w, f, *colony.ants[i]);
}

}  // namespace

void moveant(World& w, Ant& ant) {
    const TrailFrame f = trailframe(w);
    withtrailmode(f.mode, [&](auto mode) { stepant<decltype(mode)::value>(w, f, ant); });
}

void movecolony(World& w, Colony& colony) {
    // The standard step is taken here directly, so it is inlined into the
    // loop; a replaced operation is called as it is.
    if (colony.moveant == moveant) {
        const TrailFrame f = trailframe(w);
        withtrailmode(f.mode, [&](auto mode) { stepants<decltype(mode)::value>(w, f, colony, activeants(colony)); });
        return;
    }
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) colony.moveant(w, *colony.ants[i]);
}

namespace {

// Colonies from the first in order while their operation is the standard
// one, all in one function so that the loop's set-up is paid once a pass;
// returns the first colony it did not move.
template <TrailMode M>
int stepcolonies(World& w, const TrailFrame& f, int first) {
    int i = first;
    for (; i < w.params.colonycount; ++i) {
        Colony& c = *w.colonies[i];
        if (c.moveant != moveant) break;
        stepants<M>(w, f, c, activeants(c));
    }
    return i;
}

int stepcolonies(World& w, const TrailFrame& f, int first) {
    int next = first;
    withtrailmode(f.mode, [&](auto mode) { next = stepcolonies<decltype(mode)::value>(w, f, first); });
    return next;
}

}  // namespace

void movecolonies(World& w) {
    // Nothing the standard step does changes the frame, so it is read once;
    // after a replaced operation, which might, it is read again.
    int i = 0;
    while (i < w.params.colonycount) {
        i = stepcolonies(w, trailframe(w), i);
        if (i < w.params.colonycount) movecolony(w, *w.colonies[i++]);
    }
}

int wrapposition(const World& w, int16_t& x, int16_t& y) { return wrapped(w.maxx, w.maxy, toplimit(w), x, y); }

}  // namespace quorl
