/*
 * Ranks a colony's ants by energy, then replaces genomes at the bottom of the ranking by crossing,
 * by cloning with mutation or by fresh random tables. rankants has to run before breed: breed goes
 * by colony.rank and reads no energy, which rankants has by then set back to 0. The operations
 * change the genome tables in place and finish by packing them, so the packed form follows the
 * tables.
 */
#include "evolution/breed.h"

#include "core/directions.h"
#include "core/packedgenome.h"
#include "core/random.h"
#include "evolution/create.h"
#include "evolution/genome.h"

namespace quorl {

namespace {

void copyrow(const Ant& source, Ant& target, int s) {
    for (int f = 0; f < FOOTPRINTS; ++f) {
        target.turn[s][f] = source.turn[s][f];
        target.newstate[s][f] = source.newstate[s][f];
    }
    target.ownwrite[s] = source.ownwrite[s];
}

}  // namespace

void rankants(Simulation&, Colony& colony) {
    const int n = activeants(colony);
    auto energy = [&colony](int i) { return colony.ants[colony.rank[i]]->energy; };
    // One exchange pass from the previous order; equal energies never swap,
    // which settles how ties come out.
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (energy(i) < energy(j)) {
                int16_t t = colony.rank[i];
                colony.rank[i] = colony.rank[j];
                colony.rank[j] = t;
            }
    // The sum takes 32 bits; the mean of 16-bit energies fits the score again.
    int32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += colony.ants[i]->energy;
    if (n > 0) colony.score = static_cast<int16_t>(sum / n);
    for (int i = 0; i < n; ++i) colony.ants[i]->energy = 0;
}

void breed(Simulation& sim, Colony& colony) {
    const int n = activeants(colony);
    const int16_t m = colony.breedmethods;
    auto ant = [&colony](int r) -> Ant& { return *colony.ants[colony.rank[r]]; };
    // Each method takes the worst slot not yet taken.
    int k = 1;
    // With 5 ants and all three methods, rank 4 gets the cross, rank 3 the clone and rank 2 the
    // random genome. n - k > 0 keeps rank 0 from being overwritten.
    if (n - k > 0 && (m & SEX)) {
        crossants(sim, ant(0), ant(1), ant(n - k));
        ++k;
    }
    if (n - k > 0 && (m & CLONING)) {
        cloneant(sim, ant(0), ant(n - k));
        mutateant(sim, ant(n - k), colony.zaprate);
        ++k;
    }
    if (n - k > 0 && (m & ZAPPING)) {
        randomgenome(sim, ant(n - k));
        ++k;
    }
}

void crossants(Simulation& sim, const Ant& first, const Ant& second, Ant& child) {
    const int states = statecount(sim);
    for (int s = 0; s < states; ++s) {
        const Ant& source = (rand16(sim) & 1) ? first : second;
        // With two ants the second parent is also the child, and its own rows simply stay.
        if (&source != &child) copyrow(source, child, s);
    }
    packgenome(child, states);
}

void cloneant(Simulation& sim, const Ant& source, Ant& target) {
    if (&source == &target) return;
    const int states = statecount(sim);
    for (int s = 0; s < states; ++s) copyrow(source, target, s);
    packgenome(target, states);
}

void mutateant(Simulation& sim, Ant& ant, int16_t rate) {
    const int states = statecount(sim);
    // At 32 states and rate 5 this is 1120 / 100 + 1 = 12 entries; rate 0 still changes one.
    const int32_t count = int32_t{states} * rate * 7 / 100 + 1;
    for (int32_t i = 0; i < count; ++i) {
        const int f = rand16(sim) % FOOTPRINTS;
        const int s = rand16(sim) % states;
        ant.turn[s][f] = static_cast<uint8_t>((rand16(sim) & 255) % headings(ant));
        ant.newstate[s][f] = static_cast<uint8_t>((rand16(sim) & 127) % states);
        if (f == 1) ant.ownwrite[s] = static_cast<uint8_t>(ant.ownwrite[s] ^ (rand16(sim) & 1));
    }
    packgenome(ant, states);
}

}  // namespace quorl
