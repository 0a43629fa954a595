/*
 * Seeds one generator from the clock's low 16 bits, draws one number, and scales that into the
 * seed handed to the simulation's own generator.
 */
#include "platform/seed.h"

#include "core/random.h"
#include "platform/platform.h"

namespace quorl {

int16_t clockseed(StdRand& generator, int64_t timeofday) {
    generator.seed(static_cast<uint16_t>(timeofday & 0xFFFF));
    int32_t r = generator.draw();
    return static_cast<int16_t>(r * 32767 / 32768);
}

void timeseed(Platform& platform, Simulation& sim) {
    sim.seed = clockseed(platform.stdrand, platform.timeofday());
    rand16(sim, static_cast<uint16_t>(sim.seed));
}

}  // namespace quorl
