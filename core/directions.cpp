// Placeholder until this module is built.
#include "core/directions.h"

namespace quorl {

DirectionSet directionset(int) { return {0, nullptr, nullptr}; }
void setdirections(World& w, int16_t mode) {
    for (Colony* c : w.colonies) {
        c->directions = 4;
        for (Ant* a : c->ants) a->directions = 4;
    }
    (void)mode;
}
void setrelations(World&) {}
void foldcolors(World&) {}
void unfoldcolors(World&) {}

}  // namespace quorl
