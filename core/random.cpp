#include "core/random.h"

namespace quorl {

uint16_t rand16(World& w, uint16_t a) {
    if (a != 0) {
        w.randstate = a;
        w.randcount = 1;
        return a;
    }
    // One step of rule 30 on a ring of 16 cells, mixed with a step counter.
    uint16_t s = w.randstate;
    uint16_t rotl = static_cast<uint16_t>((s << 1) | (s >> 15));
    uint16_t rotr = static_cast<uint16_t>((s >> 1) | (s << 15));
    uint16_t r = static_cast<uint16_t>((s | rotl) ^ rotr);
    w.randcount = static_cast<uint16_t>(w.randcount + 1);
    r = static_cast<uint16_t>(r ^ w.randcount);
    w.randstate = r;
    return r;
}

}  // namespace quorl
