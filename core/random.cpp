/*
 * Seeds or steps the generator; seeding restarts the counter too, so equal seeds repeat equal
 * draws.
 */
#include "core/random.h"

namespace quorl {

uint16_t rand16(Simulation& sim, uint16_t a) {
    if (a != 0) {
        sim.randstate = a;
        sim.randcount = 1;
        return a;
    }
    RandDraws draws(sim);
    const uint16_t r = draws.next();
    draws.putback(sim);
    return r;
}

}  // namespace quorl
