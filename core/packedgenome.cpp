/*
 * Folds turn, new state and write code into one word per state and footprint, which the step can
 * read at once. Repacking and checking both go through packedentry, so they agree on the layout.
 */
#include "core/packedgenome.h"

namespace quorl {

uint32_t packedentry(const Ant& ant, int state, int footprint) {
    // Footprint 7 has no genome column of its own: it turns and changes state as at a wall, but
    // writes code 0.
    const int column = footprint < FOOTPRINTS ? footprint : FPWALL;
    uint32_t code = 0, mask = 0;
    switch (footprint) {
        case FPEMPTY:
            code = 1;
            break;
        case FPOWN:
            code = ant.ownwrite[state];
            break;
        case FPFOOD:
        case FPCRAP:
            code = COLORCRAP;
            break;
        case FPWALL:
            mask = 0xff;  // the colour read back
            break;
        default:  // prey, predator, blocked: nothing
            break;
    }
    // On FPOWN, turn 2, new state 5 and own write code 3 give 0x030502.
    return ant.turn[state][column] | uint32_t{ant.newstate[state][column]} << 8 | code << 16 | mask << 24;
}

void packgenome(Ant& ant, int rows) {
    for (int s = 0; s < rows; ++s)
        for (int fp = 0; fp < 8; ++fp) ant.packed[s][fp] = packedentry(ant, s, fp);
}

void packgenome(Ant& ant) { packgenome(ant, MAXSTATES); }

void packgenomes(Simulation& sim) {
    for (Colony* c : sim.colonies)
        if (c)
            for (Ant* a : c->ants)
                if (a) packgenome(*a);
}

int unpackedrow(const Ant& ant) {
    for (int s = 0; s < MAXSTATES; ++s)
        for (int fp = 0; fp < 8; ++fp)
            if (ant.packed[s][fp] != packedentry(ant, s, fp)) return s;
    return -1;
}

}  // namespace quorl
