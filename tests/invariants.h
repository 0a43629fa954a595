// A checker of the world's standing rules, for tests, the soak and the
// fuzz targets: counts and parameters in range, every active ant inside the
// playfield with a valid heading, state, energy and trail slot, genomes that
// lead only to states in use, and both rankings permutations of the active
// indices.
#pragma once

#include <string>

#include "core/world.h"

namespace quorl::test {

struct InvariantLimits {
    // Per ant record (colony * 7 + slot): a state at or above statesperant is
    // allowed while it is below this value. After the state count is halved
    // an ant may still sit in a dropped row; the caller that watched the
    // halving passes the old count here. 0 means statesperant.
    const int16_t* statesallowed = nullptr;
    // Per ant record, where the ant stood at the last check. Some mode
    // changes move the playfield under the ants without moving them (a
    // return from the 4-colour mode widens the score band; a step of the
    // 4-colour mode from 640 to 320 columns narrows the screen), and there
    // they stay until a wrap takes them back. So an ant outside the
    // playfield passes if it stands exactly where it stood; none may step
    // or be put outside.
    const int16_t* lastx = nullptr;
    const int16_t* lasty = nullptr;
    // The screen at the last check. When it has changed since (a step of
    // the 4-colour mode on return from a text screen can follow the keys
    // that placed ants afresh), ants placed for the old screen may stand
    // outside the new one; from then on the rule above holds for them.
    int16_t lastmaxx = -1, lastmaxy = -1, lasttop = -1;
    // Set between a file load and the next move: a heading read from a
    // file may lie beyond the ant's headings until its move reduces it.
    bool headingsunsettled = false;
};

// The first rule broken, described; empty when the world is sound.
std::string checkinvariants(const World& w, const InvariantLimits& limits = {});

// What a caller that checks after every cycle may let pass: per ant record,
// the highest state count under which the ant's current state was reached,
// so that a halving can be told from a fault, and where the ant stood.
struct Allowance {
    int16_t states[ANTRECORDS] = {};
    int16_t x[ANTRECORDS] = {};
    int16_t y[ANTRECORDS] = {};
    int16_t maxx = -1, maxy = -1, top = -1;
    bool known = false;
    // Call after every check.
    void update(const World& w);
    InvariantLimits limits() const {
        InvariantLimits l{states};
        if (known) {
            l.lastx = x;
            l.lasty = y;
            l.lastmaxx = maxx;
            l.lastmaxy = maxy;
            l.lasttop = top;
        }
        return l;
    }
};

}  // namespace quorl::test
