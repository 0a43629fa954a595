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
    // allowed while it is below this value. After the state count is halved,
    // or a world file with fewer states is read (a load keeps every ant's
    // state), an ant may still sit in a dropped row and run among those rows
    // for good; the caller that watched the old count passes it here. 0
    // means statesperant.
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
    // A world load installs the file's direction set and rescales no
    // heading: an ant it read, and one it left inactive, may hold a heading
    // beyond its colony's headings until its next move reduces it. Set
    // between a load and the next move, for every ant or per ant record.
    bool headingsunsettled = false;
    const bool* unsettled = nullptr;
};

// The first rule broken, described; empty when the world is sound.
std::string checkinvariants(const World& w, const InvariantLimits& limits = {});

// What a caller that checks after every cycle may let pass: per ant record,
// the highest state count in force since the ant's state was last below the
// count, so that a halving or a load can be told from a fault; where the ant
// stood; and whether a load may have left its heading unreduced.
//
// A lowered count (a halving, or a world load, which keeps every ant's
// state) keeps the genome rows above it, and those lead below the count
// they were made under. Several counts can come and go between two checks
// (keys typed in the panel), so a caller that can should also watch the
// world at every key read.
struct Allowance {
    int16_t states[ANTRECORDS] = {};
    int16_t x[ANTRECORDS] = {};
    int16_t y[ANTRECORDS] = {};
    bool unsettled[ANTRECORDS] = {};
    int16_t maxx = -1, maxy = -1, top = -1;
    bool known = false;
    // Call after every check.
    void update(const World& w);
    // Call between checks, where a command may have changed the state count
    // (before each key is carried out).
    void watch(const World& w);
    // Call when a world load may have happened: every heading may be
    // unreduced until its ant moves.
    void loaded();
    // Call after a cycle, before its check: every active ant has moved.
    void moved(const World& w);
    InvariantLimits limits() const {
        InvariantLimits l{states};
        l.unsettled = unsettled;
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
