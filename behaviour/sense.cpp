#include "behaviour/sense.h"

#include "platform/platform.h"

namespace quorl {

int16_t senseant(World& w, Ant& ant) {
    int k;
    if (ant.footprint == FPBLOCKED) {
        // A refused step reads nothing: it counts as a wall.
        k = COLORWALL;
    } else {
        ant.readcolor = w.platform.surface.getpixel(ant.x, ant.y);
        k = ant.readcolor;
    }
    const Params& p = w.params;
    if (p.gametype != 0 && p.gametype != 1) return 0;

    // The order settles colours that could match more than one category.
    uint8_t footprint;
    int16_t change;
    if (k == COLOREMPTY) {
        footprint = FPEMPTY;
        change = 0;
    } else if (k == ant.color) {
        footprint = FPOWN;
        change = 0;
    } else if (k == COLORFOOD) {
        footprint = FPFOOD;
        change = p.foodvalue;
    } else if (k == COLORWALL) {
        footprint = FPWALL;
        change = p.wallvalue;
    } else if (k == COLORCRAP) {
        footprint = FPCRAP;
        change = p.crapvalue;
    } else if (p.gametype == 0 || k == ant.prey) {
        footprint = FPPREY;
        change = p.preyvalue;
    } else if (k == ant.predator) {
        footprint = FPPREDATOR;
        change = p.predatorvalue;
    } else {
        footprint = FPEMPTY;
        change = 0;
    }
    ant.footprint = footprint;
    return change;
}

void scorecolony(World& w, Colony& colony) {
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) {
        Ant& a = *colony.ants[i];
        a.energy = changedenergy(a.energy, senseant(w, a));
    }
}

}  // namespace quorl
