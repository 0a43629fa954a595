#include "behaviour/step.h"

#include "core/directions.h"
#include "display/trails.h"
#include "platform/platform.h"

namespace quorl {

void moveant(World& w, Ant& ant) {
    const int16_t x0 = ant.x;
    const int16_t y0 = ant.y;
    // A state beyond the table can only come from a file; keep the lookup
    // inside the genome.
    const int s = ant.state & (MAXSTATES - 1);
    const uint8_t f = ant.footprint;

    uint8_t code;
    switch (f) {
    case FPEMPTY: code = 1; break;
    case FPOWN: code = ant.ownwrite[s]; break;
    case FPFOOD:
    case FPCRAP: code = COLORCRAP; break;
    case FPWALL: code = ant.readcolor; break;
    default: code = 0; break;  // prey, predator, blocked
    }
    ant.writecode = code;

    // Sensing turns a blocked step into a wall reading before the next step;
    // should a footprint of 7 or more still arrive here, it is looked up as one.
    const int column = f < FOOTPRINTS ? int{f} : int{FPWALL};
    const uint8_t turn = ant.turn[s][column];
    ant.state = ant.newstate[s][column];
    // The sum wraps in 8 bits before it is reduced to the colony's headings.
    ant.direction = static_cast<uint8_t>(static_cast<uint8_t>(ant.direction + turn) % headings(ant));

    int16_t nx = static_cast<int16_t>(x0 + ant.dx[ant.direction]);
    int16_t ny = static_cast<int16_t>(y0 + ant.dy[ant.direction]);
    const int crossed = wrapposition(w, nx, ny);
    bool refused;
    if (crossed && !w.params.screenwrap)
        refused = true;
    else
        refused = w.platform.surface.getpixel(nx, ny) == COLORWALL;
    if (refused) {
        ant.footprint = FPBLOCKED;
    } else {
        ant.x = nx;
        ant.y = ny;
    }
    drawtrail(w, x0, y0, ant);
}

void movecolony(World& w, Colony& colony) {
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) colony.moveant(w, *colony.ants[i]);
}

int wrapposition(const World& w, int16_t& x, int16_t& y) {
    const int16_t top = toplimit(w);
    int crossed = 0;
    if (x > w.maxx) {
        x = static_cast<int16_t>(x - (w.maxx + 1));
        crossed = 1;
    }
    if (x < 0) {
        x = static_cast<int16_t>(x + (w.maxx + 1));
        crossed = 1;
    }
    if (y > w.maxy) {
        y = static_cast<int16_t>(y - (w.maxy - top));
        crossed = 1;
    }
    if (y <= top) {
        y = static_cast<int16_t>(y + (w.maxy - top));
        crossed = 1;
    }
    return crossed;
}

}  // namespace quorl
