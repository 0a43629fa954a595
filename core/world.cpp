/*
 * Deletes each colony's ants before the colony that points to them.
 */
#include "core/world.h"

namespace quorl {

Simulation::~Simulation() {
    for (Colony* c : colonies) {
        if (!c) continue;
        for (Ant* a : c->ants) delete a;
        delete c;
    }
}

}  // namespace quorl
