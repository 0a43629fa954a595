/*
 * Installs the chosen direction set in the colonies, then brings the ants in line with it: they
 * are either created anew or given a copy of their colony's set, with headings rescaled on
 * request.
 */
#include "evolution/headings.h"

#include "core/directions.h"
#include "evolution/create.h"

namespace quorl {

void setdirections(World& w, int16_t mode) {
    int16_t dirset = w.sim.params.dirset;
    // A dirset outside 0..9 installs nothing; the steps below then work from what the colonies
    // already hold.
    if (dirset >= 0 && dirset <= 9)
        for (int i = 0; i < MAXCOLONIES; ++i) installdirections(colony(w, i), colonyset(dirset, i));
    if (mode == DIRNEWANTS) {
        for (int i = 0; i < MAXCOLONIES; ++i) createants(w, colony(w, i));
        return;
    }
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = colony(w, i);
        for (Ant* a : c.ants) copydirections(c, *a);
    }
    if (mode != DIRRESCALE) return;
    for (int i = 0; i < MAXCOLONIES; ++i) {
        Colony& c = colony(w, i);
        if (c.directions <= 0) continue;  // never installed: nothing to rescale to
        int scale = 768 / c.directions;
        for (Ant* a : c.ants)
            a->direction = static_cast<uint8_t>(static_cast<uint8_t>(a->direction * scale) % c.directions);
    }
}

}  // namespace quorl
