#include "behaviour/sense.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/platform.h"

namespace quorl {

namespace {

// What one sensing needs of the world, read once per pass: the screen and
// the values of prey, predator, food, crap and wall as they stand in Params
// (why in one copy: docs/PERFORMANCE.md, "Hot code").
struct SenseFrame {
    const uint8_t* pixels;
    int width, height;
    int gametype;
    int16_t values[5];
};
static_assert(offsetof(Params, predatorvalue) == offsetof(Params, preyvalue) + 2 &&
              offsetof(Params, wallvalue) == offsetof(Params, preyvalue) + 8);

SenseFrame senseframe(World& w) {
    const Surface& s = w.platform.surface;
    SenseFrame f{s.pixels, s.width, s.height, w.sim.params.gametype, {}};
    std::memcpy(f.values, &w.sim.params.preyvalue, sizeof f.values);
    return f;
}

// The footprint of every colour the screen can hold (it holds indices
// 0..15) comes from a table for one ant's colour, prey and predator. Ants of
// a colony share them, so one table serves a colony from cycle to cycle. The
// key is colour, prey and predator with the game in place of the headings
// between them (how it is read: docs/PERFORMANCE.md, "Hot code").
static_assert(offsetof(Ant, directions) == offsetof(Ant, color) + 2 &&
              offsetof(Ant, predator) == offsetof(Ant, color) + 4 && offsetof(Ant, prey) == offsetof(Ant, color) + 6);
template <int G>
inline uint64_t sensekey(const Ant& a) {
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&a) + offsetof(Ant, color), sizeof word);
    return (word & ~(uint64_t{0xffff} << 16)) | uint64_t{G + 1} << 16;
}

inline void mark(uint8_t (&footprint)[16], int colour, uint8_t fp) {
    if (colour >= 0 && colour < 16) footprint[colour] = fp;
}

// The first category that matches decides: empty, own colour, food, wall,
// crap, prey, predator. Written from the last to the first, each later
// write overriding.
template <int G>
void buildtable(const SenseFrame& f, SenseTable& t, const Ant& a) {
    t.key = sensekey<G>(a);
    uint8_t footprint[16];
    std::memset(footprint, G == FREEFORALL ? FPPREY : FPEMPTY, sizeof footprint);
    if (G != FREEFORALL) {
        mark(footprint, a.predator, FPPREDATOR);
        mark(footprint, a.prey, FPPREY);
    }
    footprint[COLORCRAP] = FPCRAP;
    footprint[COLORWALL] = FPWALL;
    footprint[COLORFOOD] = FPFOOD;
    mark(footprint, a.color, FPOWN);
    footprint[COLOREMPTY] = FPEMPTY;
    int change[8] = {};
    change[FPPREY] = f.values[0];
    change[FPPREDATOR] = f.values[1];
    change[FPFOOD] = f.values[2];
    change[FPCRAP] = f.values[3];
    change[FPWALL] = f.values[4];
    for (int k = 0; k < 16; ++k)
        t.entry[k] = static_cast<int32_t>(static_cast<uint32_t>(change[footprint[k]]) << 8 | footprint[k]);
}

// Held within -MAXENERGY..MAXENERGY (by selects: docs/PERFORMANCE.md, "Hot code").
inline int16_t heldenergy(int e) {
    e = e > MAXENERGY ? MAXENERGY : e;
    return static_cast<int16_t>(e < -MAXENERGY ? -MAXENERGY : e);
}

// A gametype that is no GameType: it scores nothing.
constexpr int OTHERGAME = -1;

// G is the GameType, or OTHERGAME; fixed for a pass, so it is tested once
// per colony.
// In a pass (Hot), the ant's place is its offset, kept by the step; the
// guard byte there reads 0 off the screen.
template <int G, bool Hot>
inline int sense(const SenseFrame& f, SenseTable& t, Ant& ant, int32_t& spot) {
    const int32_t at = Hot ? ant.at
                       : static_cast<unsigned>(ant.x) < static_cast<unsigned>(f.width) &&
                               static_cast<unsigned>(ant.y) < static_cast<unsigned>(f.height)
                           ? ant.y * f.width + ant.x
                           : Surface::GUARD;
    spot = at;
    int k;
    if (ant.footprint == FPBLOCKED) {
        // A refused step reads nothing: it counts as a wall.
        k = COLORWALL;
    } else {
        ant.readcolor = Hot || at != Surface::GUARD ? f.pixels[at] : 0;
        k = ant.readcolor;
    }
    if constexpr (G == OTHERGAME) {
        return 0;
    } else {
        if (sensekey<G>(ant) != t.key) [[unlikely]]
            buildtable<G>(f, t, ant);
        const int32_t e = t.entry[k & 15];
        ant.footprint = static_cast<uint8_t>(e);
        return e >> 8;
    }
}

// Calls op with the game type as a compile-time constant: a GameType, or
// OTHERGAME for any other value, which scores nothing.
template <class Op>
void withgame(int gametype, Op&& op) {
    if (gametype == FREEFORALL)
        op(std::integral_constant<int, FREEFORALL>{});
    else if (gametype == EATCYCLE)
        op(std::integral_constant<int, EATCYCLE>{});
    else
        op(std::integral_constant<int, OTHERGAME>{});
}

// With Mark, each ant's spot is noted in spots, which moves on past it.
template <int G, bool Mark, bool Hot>
void scoregame(const SenseFrame& f, SenseTable& t, Colony& colony, int32_t*& spots) {
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) {
        Ant& a = *colony.ants[i];
        int32_t spot;
        a.energy = heldenergy(a.energy + sense<G, Hot>(f, t, a, spot));
        if constexpr (Mark) *spots++ = spot;
    }
}

// Sensing changes nothing the frame holds; all active ants in one loop, so
// that its set-up is paid once a pass and the game tested once. Returns the
// end of the spots noted.
template <bool Mark>
int32_t* scoreall(World& w, int32_t* spots) {
    const SenseFrame f = senseframe(w);
    w.platform.surface.pixels[Surface::GUARD] = 0;
    // Tables kept from before must hold the values in force.
    if (std::memcmp(w.sim.sensevalues, &w.sim.params.preyvalue, sizeof f.values) != 0) [[unlikely]] {
        std::memcpy(w.sim.sensevalues, f.values, sizeof f.values);
        for (Colony* c : w.sim.colonies)
            if (c) c->sensetable.key = ~uint64_t{0};
    }
    const ActiveAnt* const active = w.sim.active;
    const int n = w.sim.activecount;
    withgame(f.gametype, [&](auto game) {
        for (int i = 0; i < n; ++i) {
            Ant& a = *active[i].ant;
            int32_t spot;
            a.energy = heldenergy(a.energy + sense<decltype(game)::value, true>(f, *active[i].table, a, spot));
            if constexpr (Mark) *spots++ = spot;
        }
    });
    return spots;
}

}  // namespace

int16_t senseant(World& w, Ant& ant) {
    const SenseFrame f = senseframe(w);
    SenseTable t;
    int16_t change = 0;
    int32_t spot;
    withgame(f.gametype,
             [&](auto game) { change = static_cast<int16_t>(sense<decltype(game)::value, false>(f, t, ant, spot)); });
    return change;
}

void scorecolony(World& w, Colony& colony) {
    // Alone, with a table of its own: the colony's may hold other values.
    const SenseFrame f = senseframe(w);
    SenseTable t;
    int32_t* none = nullptr;
    withgame(f.gametype, [&](auto game) { scoregame<decltype(game)::value, false, false>(f, t, colony, none); });
}

void sensecolonies(World& w) { scoreall<false>(w, nullptr); }

void sensecolonies(World& w, AntSpots& spots) { spots.n = static_cast<int>(scoreall<true>(w, spots.at) - spots.at); }

}  // namespace quorl
