#include "evolution/create.h"

#include "core/directions.h"
#include "core/packedgenome.h"
#include "core/random.h"
#include "evolution/genome.h"

namespace quorl {

void createants(World& w, Colony& colony) {
    if (w.controls.quitrequested) return;
    for (Ant* a : colony.ants) initant(w, colony, *a);
}

void initant(World& w, Colony& colony, Ant& ant) {
    ant.color = colony.color;
    ant.directions = colony.directions;
    for (int i = 0; i < HEADINGSLOTS; ++i) {
        ant.dx[i] = colony.dx[i];
        ant.dy[i] = colony.dy[i];
    }
    ant.writecode = 1;
    int32_t top = toplimit(w);
    ant.x = static_cast<int16_t>(int32_t{rand16(w.sim)} * w.screen.maxx / 65535);
    ant.y = static_cast<int16_t>(top + 1 + int32_t{rand16(w.sim)} * (w.screen.maxy - top - 1) / 65535);
    ant.energy = 0;
    ant.direction = static_cast<uint8_t>(rand16(w.sim) % headings(ant));
    ant.readcolor = 0;
    ant.footprint = 0;
    ant.state = 0;
    ant.trailpos = 0;
    ant.trailfull = 0;
    randomgenome(w.sim, ant);
}

void randomgenome(Simulation& sim, Ant& ant) {
    int states = statecount(sim);
    // A turn of 0 would keep the heading; a fresh genome always turns.
    int turns = headings(ant) > 1 ? headings(ant) - 1 : 1;
    // Thousands of draws: the generator stays out of the world meanwhile.
    RandDraws draws(sim);
    for (int s = 0; s < states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f) {
            ant.turn[s][f] = static_cast<uint8_t>(1 + draws.next() % turns);
            ant.newstate[s][f] = static_cast<uint8_t>(draws.next() % states);
        }
        ant.ownwrite[s] = static_cast<uint8_t>(draws.next() & 1);
    }
    draws.putback(sim);
    // Rows beyond the count are packed too: a halving can leave an ant there.
    packgenome(ant);
}

}  // namespace quorl
