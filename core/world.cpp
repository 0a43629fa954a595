#include "core/world.h"

namespace quorl {

World::~World() {
    for (Colony* c : colonies) {
        if (!c) continue;
        for (Ant* a : c->ants) delete a;
        delete c;
    }
}

}  // namespace quorl
