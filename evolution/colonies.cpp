/*
 * Orders the colonies by score while nudging their mutation rates, and refits an ant's genome
 * tables to a changed number of states. Both refits read the new count through statecount and pack
 * the tables again at the end.
 */
#include "evolution/colonies.h"

#include "core/packedgenome.h"
#include "evolution/genome.h"

namespace quorl {

void rankcolonies(Simulation& sim) {
    int n = sim.params.colonycount;
    if (n > MAXCOLONIES) n = MAXCOLONIES;
    if (n < 1) return;
    int16_t* rank = sim.colonyrank;
    auto score = [&sim, rank](int i) { return sim.colonies[rank[i]]->score; };
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (score(i) < score(j)) {
                int16_t t = rank[i];
                rank[i] = rank[j];
                rank[j] = t;
            }
    // The best colony's clones mutate less, the worst one's more.
    Colony& best = *sim.colonies[rank[0]];
    if (best.zaprate - 1 >= 0) best.zaprate = static_cast<int16_t>(best.zaprate - 1);
    Colony& worst = *sim.colonies[rank[n - 1]];
    // With one colony best and worst are the same: a rate of 5 goes to 4 and back, while 0 ends at
    // 1.
    if (worst.zaprate + 1 <= 20) worst.zaprate = static_cast<int16_t>(worst.zaprate + 1);
}

void doublestates(Simulation& sim, Ant& ant) {
    const int states = statecount(sim);
    const int h = states / 2;
    // The upper half copies the lower half and stays among itself.
    for (int s = h; s < states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f) {
            ant.turn[s][f] = ant.turn[s - h][f];
            // Going from 4 to 8 states, row 5 copies row 1, and its next state 2 becomes 6.
            ant.newstate[s][f] = static_cast<uint8_t>(ant.newstate[s - h][f] + h);
        }
        ant.ownwrite[s] = ant.ownwrite[s - h];
    }
    packgenome(ant, states);
}

void halvestates(Simulation& sim, Ant& ant) {
    const int states = statecount(sim);
    // At 4 states a next state of 6 wraps to 2, within the rows in use.
    for (int s = 0; s < states; ++s)
        for (int f = 0; f < FOOTPRINTS; ++f) ant.newstate[s][f] = static_cast<uint8_t>(ant.newstate[s][f] % states);
    packgenome(ant, states);
}

}  // namespace quorl
