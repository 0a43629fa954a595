// The harness's own checks, built without coverage feedback: their
// comparisons are no code under test and steer nothing.
#include "fuzz/fuzzworld.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace quorl::fuzz {

namespace {

// Whether two blocks hold the same bytes, eight at a time in a loop the
// compiler makes wide. The sanitizer's memcmp checks both blocks' shadow
// on every call, and a byte loop is slower still: for the genomes of
// every ant either cost more than the load refused.
__attribute__((no_sanitize("address", "undefined"))) bool samebytes(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t u, v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        diff |= u ^ v;
    }
    for (; i < n; ++i) diff |= static_cast<uint64_t>(x[i] ^ y[i]);
    return diff == 0;
}

// The genome's three tables follow each other without a gap.
constexpr size_t GENOMEBYTES = sizeof(Ant::turn) + sizeof(Ant::newstate) + sizeof(Ant::ownwrite);
static_assert(offsetof(Ant, newstate) == offsetof(Ant, turn) + sizeof(Ant::turn));
static_assert(offsetof(Ant, ownwrite) == offsetof(Ant, newstate) + sizeof(Ant::newstate));

}  // namespace

bool unchanged(const World& w, const World& before) {
    if (std::memcmp(&w.sim.params, &before.sim.params, sizeof w.sim.params) != 0) return false;
    if (w.sim.cyclecount != before.sim.cyclecount || w.sim.seed != before.sim.seed ||
        w.sim.randstate != before.sim.randstate || w.sim.randcount != before.sim.randcount ||
        w.sim.mazeon != before.sim.mazeon || w.sim.foodon != before.sim.foodon)
        return false;
    for (int i = 0; i < MAXCOLONIES; ++i) {
        const Colony &c = *w.sim.colonies[i], &b = *before.sim.colonies[i];
        if (c.antcount != b.antcount || c.directions != b.directions || c.breedmethods != b.breedmethods ||
            !std::equal(std::begin(c.rank), std::end(c.rank), std::begin(b.rank)))
            return false;
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant &a = *c.ants[j], &o = *b.ants[j];
            if (a.x != o.x || a.y != o.y || a.energy != o.energy || a.direction != o.direction ||
                a.footprint != o.footprint || a.readcolor != o.readcolor || !samebytes(a.turn, o.turn, GENOMEBYTES))
                return false;
        }
    }
    return true;
}

}  // namespace quorl::fuzz
