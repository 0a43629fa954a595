// The simulation's own 16-bit generator. Every random choice of the
// simulation comes from rand16, in a fixed order, so a stored seed gives the
// same ants again.
#pragma once

#include <cstdint>

#include "core/world.h"

namespace quorl {

// a != 0 seeds and returns a; a == 0 draws the next value.
uint16_t rand16(Simulation& sim, uint16_t a = 0);

// The generator taken out of the world for a run of draws (why:
// docs/PERFORMANCE.md, "Hot code"): each next() is the draw rand16 makes.
// The world's generator stands still until put back.
struct RandDraws {
    uint16_t state;
    uint16_t count;
    explicit RandDraws(const Simulation& sim) : state(sim.randstate), count(sim.randcount) {}
    uint16_t next() {
        // One step of rule 30 on a ring of 16 cells, mixed with a step counter.
        const uint16_t s = state;
        const auto rotl = static_cast<uint16_t>((s << 1) | (s >> 15));
        const auto rotr = static_cast<uint16_t>((s >> 1) | (s << 15));
        count = static_cast<uint16_t>(count + 1);
        state = static_cast<uint16_t>(((s | rotl) ^ rotr) ^ count);
        return state;
    }
    void putback(Simulation& sim) const {
        sim.randstate = state;
        sim.randcount = count;
    }
};

}  // namespace quorl
