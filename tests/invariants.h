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
};

// The first rule broken, described; empty when the world is sound.
std::string checkinvariants(const World& w, const InvariantLimits& limits = {});

// Keeps, per ant record, the highest state count under which the ant's
// current state was reached, so that a halving can be told from a fault.
struct StateAllowance {
    int16_t allowed[ANTRECORDS] = {};
    // Call after every check; the allowance follows statesperant whenever
    // the ant is back within it.
    void update(const World& w);
    InvariantLimits limits() const { return {allowed}; }
};

}  // namespace quorl::test
