// Placeholder until this module is built.
#include "display/trails.h"

namespace quorl {

void drawtrail(World&, int16_t, int16_t, Ant&) {}
void drawsegment(World&, int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void drawbodies(World&, Colony&) {}
void drawbody(World&, Ant&) {}
void resettrails(World& w) {
    for (Colony* c : w.colonies)
        for (Ant* a : c->ants) a->trailpos = a->trailfull = 0;
}

}  // namespace quorl
