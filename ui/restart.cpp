/*
 * Brings the colonies into line with settings already stored in w.sim.params, so those must be in
 * place before a call. Both ways in seed the generator, settle the ant counts, then set directions
 * and relations and rebuild the cycle's tables last. One has the ants created anew; the other
 * first copies them from records.
 */
#include "ui/restart.h"

#include "behaviour/step.h"
#include "core/directions.h"
#include "core/random.h"
#include "display/screen.h"
#include "evolution/colonies.h"
#include "evolution/headings.h"

namespace quorl {

namespace {

void storeant(const World& w, Ant& ant, const AntRecord& a, int states) {
    ant.x = a.x;
    ant.y = a.y;
    foldposition(w, ant.x, ant.y);
    ant.direction = a.direction;
    ant.footprint = a.footprint;
    ant.readcolor = a.readcolor;
    ant.energy = a.energy;
    // Only the first states rows are written; rows above them keep what the ant held before.
    for (int s = 0; s < states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f) {
            ant.newstate[s][f] = a.newstate[s][f];
            ant.turn[s][f] = a.turn[s][f];
        }
        ant.ownwrite[s] = a.ownwrite[s];
    }
    // Runs last because it works from the ant, whose moves must be filled in by then.
    packgenome(ant, states);
}

}  // namespace

void settlecounts(World& w, int16_t oldcolonycount) {
    bool lowered = false;
    for (Colony* c : w.sim.colonies) {
        // Compared before the next line overwrites antcount, or a drop would go unseen. One
        // lowered colony resets the ranks of all.
        if (c->antcount > w.sim.params.antspercolony) lowered = true;
        c->antcount = w.sim.params.antspercolony;
    }
    if (lowered)
        for (Colony* c : w.sim.colonies) resetranks(*c);
    if (w.sim.params.colonycount < oldcolonycount) resetcolonyranks(w.sim);
}

void newants(World& w) {
    setdirections(w, DIRNEWANTS);
    setrelations(w);
    rebuildhot(w);
}

void restartcolonies(World& w, int16_t oldcolonycount) {
    rand16(w.sim, static_cast<uint16_t>(w.sim.seed));
    settlecounts(w, oldcolonycount);
    newants(w);
    w.sim.cyclecount = 0;
}

void restorecolonies(World& w, const std::vector<AntRecord>& ants, int16_t oldcolonycount) {
    const Params& p = w.sim.params;
    for (int i = 0; i < p.colonycount; ++i) {
        Colony& c = colony(w, i);
        for (int j = 0; j < p.antspercolony; ++j) {
            c.rank[j] = static_cast<int16_t>(j);
            // The records lie colony after colony: with 3 ants per colony, i = 2 and j = 1 read
            // record 7. The vector must hold at least colonycount * antspercolony records, as no
            // bound is checked here.
            storeant(w, *c.ants[j], ants[static_cast<size_t>(i * p.antspercolony + j)], p.statesperant);
        }
    }
    // The ants the file does not hold keep their genomes; bring their moves
    // within the new state count as halving does, so none is woken later
    // into a state that no longer exists.
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (int j = 0; j < MAXANTS; ++j)
            if (i >= p.colonycount || j >= p.antspercolony) halvestates(w.sim, *colony(w, i).ants[j]);
    rand16(w.sim, static_cast<uint16_t>(w.sim.seed));
    settlecounts(w, oldcolonycount);
    setdirections(w, DIRCOPY);
    setrelations(w);
    rebuildhot(w);
}

}  // namespace quorl
