// Helpers for the simulation tests: a started world on a blank screen whose
// key poll never quits, and one ant in a known place.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"
#include "platform/platform.h"

namespace quorl::test {

// The script keeps the key poll quiet for as long as any test runs.
constexpr const char* quietkeys = "wait:1000000000";

inline Started blankworld(HeadlessOptions options = {}) {
    Started s = startworld(quietkeys, options);
    cleardevice(s.platform->surface);
    return s;
}

inline Surface& screen(Started& s) { return s.platform->surface; }

// Ant 0 of colony 0 at (x, y), heading 0, state 0, footprint 0.
inline Ant& placeant(Started& s, int16_t x = 100, int16_t y = 100) {
    Ant& a = *s->sim.colonies[0]->ants[0];
    a.x = x;
    a.y = y;
    a.direction = 0;
    a.state = 0;
    a.footprint = FPEMPTY;
    a.readcolor = 0;
    a.energy = 0;
    a.trailpos = 0;
    a.trailfull = 0;
    return a;
}

// Gives the ant one of the fixed direction sets.
inline void usedirections(Ant& a, int set) {
    DirectionSet d = directionset(set);
    a.directions = d.count;
    for (int i = 0; i < HEADINGSLOTS; ++i) {
        a.dx[i] = i < d.count ? d.dx[i] : int16_t{0};
        a.dy[i] = i < d.count ? d.dy[i] : int16_t{0};
    }
}

// Every entry of the genome set to one value.
inline void fillgenome(Ant& a, uint8_t turn, uint8_t newstate, uint8_t ownwrite) {
    std::memset(a.turn, turn, sizeof a.turn);
    std::memset(a.newstate, newstate, sizeof a.newstate);
    std::memset(a.ownwrite, ownwrite, sizeof a.ownwrite);
}

inline bool samegenome(const Ant& a, const Ant& b) {
    return std::memcmp(a.turn, b.turn, sizeof a.turn) == 0 &&
           std::memcmp(a.newstate, b.newstate, sizeof a.newstate) == 0 &&
           std::memcmp(a.ownwrite, b.ownwrite, sizeof a.ownwrite) == 0;
}

// The first field of the two ants that differs, or "".
inline std::string antdifference(const Ant& a, const Ant& b) {
#define SAME(f) \
    if (a.f != b.f) return #f
#define SAMEARRAY(f) \
    if (std::memcmp(a.f, b.f, sizeof a.f) != 0) return #f
// The ring's spare slot holds only scratch.
#define SAMERING(f) \
    if (std::memcmp(a.f, b.f, sizeof a.f[0] * TRAILSLOTS) != 0) return #f
    SAME(color);
    SAME(directions);
    SAME(predator);
    SAME(prey);
    SAMEARRAY(dx);
    SAMEARRAY(dy);
    SAME(x);
    SAME(y);
    SAME(energy);
    SAME(direction);
    SAME(state);
    SAME(readcolor);
    SAME(footprint);
    SAME(writecode);
    SAMERING(trailx);
    SAMERING(traily);
    SAME(trailpos);
    SAME(trailfull);
    SAMEARRAY(turn);
    SAMEARRAY(newstate);
    SAMEARRAY(ownwrite);
#undef SAME
#undef SAMEARRAY
#undef SAMERING
    return "";
}

}  // namespace quorl::test
