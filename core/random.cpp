#include "core/random.h"

namespace quorl {

uint16_t rand16(World& w, uint16_t a) {
    if (a != 0) {
        w.sim.randstate = a;
        w.sim.randcount = 1;
        return a;
    }
    RandDraws draws(w);
    const uint16_t r = draws.next();
    draws.putback(w);
    return r;
}

}  // namespace quorl
