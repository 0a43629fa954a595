// Sensing: what an ant stands on, and what it is worth.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/world.h"

namespace quorl {

// Sets footprint (and readcolor when a pixel is read); returns the change.
int16_t senseant(World& w, Ant& ant);
void scorecolony(World& w, Colony& colony);
// scorecolony for colonies 0..colonycount-1 in order: the sense phase.
void sensecolonies(World& w);

// Every ant's sense table, for its colours and the game and values in
// force (rebuildhot calls it; a pass does when the game or values changed).
void buildsensetables(World& w);
// What of the active ants' tables differs from a fresh build, or empty.
std::string unbuiltsense(const World& w);

// Held within -MAXENERGY..MAXENERGY; beyond it is rare, so one guessed test
// of both bounds (docs/PERFORMANCE.md, "Hot code").
inline int16_t heldenergy(int e) {
    if (static_cast<unsigned>(e + MAXENERGY) > 2u * MAXENERGY) [[unlikely]]
        e = e > MAXENERGY ? MAXENERGY : -MAXENERGY;
    return static_cast<int16_t>(e);
}

// Builds the tables again when the game or values differ from theirs, and
// with them the kept pass, which follows the game.
inline void holdsensetables(World& w) {
    // The twelve bytes (prey to crap, then wall and game) as two words,
    // compared in one test.
    uint64_t built, now;
    uint32_t builtrest, nowrest;
    std::memcpy(&built, w.sim.sensevalues, sizeof built);
    std::memcpy(&now, &w.sim.params.preyvalue, sizeof now);
    std::memcpy(&builtrest, &w.sim.sensevalues[4], sizeof builtrest);
    std::memcpy(&nowrest, &w.sim.params.wallvalue, sizeof nowrest);
    if (((built ^ now) | (builtrest ^ nowrest)) != 0) [[unlikely]]
        buildsensetables(w);
}

// One ant's sensing in the sense phase: what it stands on is at its offset,
// kept by the step (the guard byte, which reads 0, off the screen), worth
// what its table says; Scored is false in a game that scores nothing.
template <bool Scored>
inline void sensehere(const uint8_t* pixels, Ant& ant) {
    int32_t e;
    if (ant.footprint == FPBLOCKED) [[unlikely]] {
        // A refused step reads nothing: it counts as a wall.
        e = ant.sense.entry[COLORWALL];
    } else {
        ant.readcolor = pixels[ant.at];
        e = ant.sense.entry[ant.readcolor & 15];
    }
    int change = 0;
    if constexpr (Scored) {
        ant.footprint = static_cast<uint8_t>(e);
        change = e >> 8;
    }
    ant.energy = heldenergy(ant.energy + change);
}

}  // namespace quorl
