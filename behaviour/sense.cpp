#include "behaviour/sense.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/platform.h"

namespace quorl {

namespace {

// What one sensing needs of the world, read once per pass: the screen and
// the values of prey, predator, food, crap and wall as they stand in Params,
// with the game after them (why in one copy: docs/PERFORMANCE.md, "Hot code").
struct SenseFrame {
    const uint8_t* pixels;
    int width, height;
    int gametype;
    int16_t values[5];
};
static_assert(offsetof(Params, predatorvalue) == offsetof(Params, preyvalue) + 2 &&
              offsetof(Params, wallvalue) == offsetof(Params, preyvalue) + 8 &&
              offsetof(Params, gametype) == offsetof(Params, preyvalue) + 10);
static_assert(sizeof Simulation::sensevalues == 6 * sizeof(int16_t));

SenseFrame senseframe(const World& w) {
    const Surface& s = w.platform.surface;
    SenseFrame f{s.pixels, s.width, s.height, w.sim.params.gametype, {}};
    std::memcpy(f.values, &w.sim.params.preyvalue, sizeof f.values);
    return f;
}

inline void mark(uint8_t (&footprint)[16], int colour, uint8_t fp) {
    if (colour >= 0 && colour < 16) footprint[colour] = fp;
}

// The footprint of every colour the screen can hold (it holds indices
// 0..15), for one ant's colour, prey and predator. The first category that
// matches decides: empty, own colour, food, wall, crap, prey, predator.
// Written from the last to the first, each later write overriding.
template <int G>
void buildtable(const int16_t (&values)[5], SenseTable& t, const Ant& a) {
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
    change[FPPREY] = values[0];
    change[FPPREDATOR] = values[1];
    change[FPFOOD] = values[2];
    change[FPCRAP] = values[3];
    change[FPWALL] = values[4];
    for (int k = 0; k < 16; ++k)
        t.entry[k] = static_cast<int32_t>(static_cast<uint32_t>(change[footprint[k]]) << 8 | footprint[k]);
}

// A gametype that is no GameType: it scores nothing.
constexpr int OTHERGAME = -1;

// G is the GameType, or OTHERGAME.
template <int G>
inline int sense(const SenseFrame& f, const SenseTable& t, Ant& ant) {
    const int32_t at = static_cast<unsigned>(ant.x) < static_cast<unsigned>(f.width) &&
                               static_cast<unsigned>(ant.y) < static_cast<unsigned>(f.height)
                           ? ant.y * f.width + ant.x
                           : Surface::GUARD;
    int k;
    if (ant.footprint == FPBLOCKED) {
        // A refused step reads nothing: it counts as a wall.
        k = COLORWALL;
    } else {
        ant.readcolor = at != Surface::GUARD ? f.pixels[at] : 0;
        k = ant.readcolor;
    }
    if constexpr (G == OTHERGAME) {
        return 0;
    } else {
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

// Alone, an ant gets a table of its own: the one rebuildhot built may
// hold other colours or values.
template <int G>
inline int senseonce(const SenseFrame& f, Ant& ant) {
    SenseTable t;
    if constexpr (G != OTHERGAME) buildtable<G>(f.values, t, ant);
    return sense<G>(f, t, ant);
}

}  // namespace

int16_t senseant(World& w, Ant& ant) {
    const SenseFrame f = senseframe(w);
    int16_t change = 0;
    withgame(f.gametype, [&](auto game) { change = static_cast<int16_t>(senseonce<decltype(game)::value>(f, ant)); });
    return change;
}

void scorecolony(World& w, Colony& colony) {
    const SenseFrame f = senseframe(w);
    withgame(f.gametype, [&](auto game) {
        for (int i = 0; i < activeants(colony); ++i) {
            Ant& a = *colony.ants[i];
            a.energy = heldenergy(a.energy + senseonce<decltype(game)::value>(f, a));
        }
    });
}

void buildsensetables(World& w) {
    std::memcpy(w.sim.sensevalues, &w.sim.params.preyvalue, sizeof w.sim.sensevalues);
    w.sim.pointframe.pass = cyclepass(w.sim.params, w.sim.params.gametype);
    const SenseFrame f = senseframe(w);
    for (Colony* c : w.sim.colonies)
        if (c)
            for (Ant* a : c->ants)
                if (a)
                    withgame(f.gametype, [&](auto game) {
                        constexpr int G = decltype(game)::value;
                        if constexpr (G != OTHERGAME)
                            buildtable<G>(f.values, a->sense, *a);
                        else
                            a->sense = SenseTable{};
                    });
}

std::string unbuiltsense(const World& w) {
    // Until the next pass builds them again, tables may hold a game or
    // values set since.
    if (std::memcmp(w.sim.sensevalues, &w.sim.params.preyvalue, sizeof w.sim.sensevalues) != 0) return {};
    const SenseFrame f = senseframe(w);
    for (int i = 0; i < w.sim.activecount; ++i) {
        const Ant& a = *w.sim.active[i].ant;
        SenseTable t;
        withgame(f.gametype, [&](auto game) {
            if constexpr (decltype(game)::value != OTHERGAME) buildtable<decltype(game)::value>(f.values, t, a);
        });
        if (std::memcmp(&t, &a.sense, sizeof t) != 0)
            return "active ant " + std::to_string(i) + ": sense table differs";
    }
    return {};
}

void sensecolonies(World& w) {
    uint8_t* const pixels = w.platform.surface.pixels;
    pixels[Surface::GUARD] = 0;
    holdsensetables(w);
    if (scoringgame(w.sim.params.gametype))
        for (int i = 0; i < w.sim.activecount; ++i) sensehere<true>(pixels, *w.sim.active[i].ant);
    else
        for (int i = 0; i < w.sim.activecount; ++i) sensehere<false>(pixels, *w.sim.active[i].ant);
}

}  // namespace quorl
