// How often a backend looks at the clock at the end of a cycle: about every
// quarter millisecond, however fast cycles run, so that the clock is not
// read every cycle.
#pragma once

#include <cstdint>

namespace quorl {

struct ClockCadence {
    uint32_t countdown = 1;
    uint32_t every = 1;

    // Counts a cycle; true when the clock is to be read now.
    bool due() { return --countdown == 0; }
    // After a reading made elapsedms after the last one: readings that come
    // too close grow rarer, readings too far apart more frequent.
    void read(double elapsedms) {
        if (elapsedms < 0.1 && every < 4096)
            every *= 2;
        else if (elapsedms > 1.0 && every > 1)
            every /= 2;
        countdown = every;
    }
};

}  // namespace quorl
