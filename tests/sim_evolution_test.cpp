// Creation, breeding, colony ranking and state-count changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evolution/breed.h"
#include "evolution/colonies.h"
#include "evolution/create.h"
#include "sim_fixture.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

// Checks how ants get their genomes, how ants and colonies are ranked, and how breeding and
// state-count changes rewrite genomes. The tests start from a blank world, often fill fields with
// out-of-range markers, call one operation and check both what changed and what had to stay.
// Several also compare the generator's step counter, because a changed number of draws would shift
// everything drawn later. The difference is cast back to 16 bits, so it survives a wrap: from
// 65530 to 4 is 10 draws.
uint16_t drawssince(const World& w, uint16_t before) { return static_cast<uint16_t>(w.sim.randcount - before); }

// Seed 1 makes the draws known, so each field is tied to one position in the sequence: x is 32769
// * 639 / 65535 = 319, y is 31 + 112 = 143, the heading 57348 % 12 = 0, the first turn 3 and the
// first next state 4. Reordering the draws in initant fails here even if all ranges stay right.
TEST(Create, InitAntTakesItsDrawsInOrder) {
    Started s = blankworld();
    World& w = *s;
    Colony& c = colony(w, 0);
    Ant& a = *c.ants[2];
    a.energy = 50;
    a.trailpos = 9;
    a.trailfull = 1;
    a.state = 4;
    a.footprint = 6;
    a.readcolor = 3;
    a.writecode = 0;
    rand16(w.sim, 1);  // draws 32769, 16384, 57348, 36874, 63516, ...
    initant(w, c, a);
    EXPECT_EQ(a.x, 32769 * 639 / 65535);
    EXPECT_EQ(a.y, 31 + 16384 * 448 / 65535);
    EXPECT_EQ(a.direction, 57348 % 12);
    EXPECT_EQ(a.turn[0][0], 1 + 36874 % 11);
    EXPECT_EQ(a.newstate[0][0], 63516 % 8);
    // Seeding counts as one step, then come three draws for place and heading and fifteen for each
    // of eight state rows: 124.
    EXPECT_EQ(w.sim.randcount, 1 + 3 + 15 * 8);
    EXPECT_EQ(a.energy, 0);
    EXPECT_EQ(a.trailpos, 0);
    EXPECT_EQ(a.trailfull, 0);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.footprint, 0);
    EXPECT_EQ(a.readcolor, 0);
    EXPECT_EQ(a.writecode, 1);
    EXPECT_EQ(a.color, c.color);
    EXPECT_EQ(a.directions, c.directions);
}

// Placement is random, so it is repeated for 50 rounds on each driver. The vertical bounds are
// uneven: a y equal to the top limit is outside the playfield, while one equal to maxy is the last
// valid row.
TEST(Create, PlacesAntsInThePlayfield) {
    for (int16_t driver : {int16_t{VGA}, int16_t{EGA}, int16_t{CGA}}) {
        HeadlessOptions o;
        o.driver = driver;
        o.mode = driver == CGA ? 0 : driver == EGA ? 1 : 2;
        Started s = blankworld(o);
        World& w = *s;
        for (int k = 0; k < 50; ++k) {
            for (int i = 0; i < MAXCOLONIES; ++i) createants(w, colony(w, i));
            for (int i = 0; i < MAXCOLONIES; ++i)
                for (Ant* a : colony(w, i).ants) {
                    ASSERT_GE(a->x, 0);
                    ASSERT_LE(a->x, w.screen.maxx);
                    ASSERT_GT(a->y, toplimit(w));
                    ASSERT_LE(a->y, w.screen.maxy);
                    ASSERT_LT(a->direction, a->directions);
                }
        }
    }
}

// A fresh turn lies in 1..directions - 1, so it is not 0; with 12 headings, 1 + draw % 11 gives 1
// to 11. The marker 200 lies outside the ranges of all three tables, so a skipped row or one
// wrongly touched shows up.
TEST(Create, RandomGenomeRanges) {
    struct Case {
        int set;
        int16_t states;
    };
    for (Case c : {Case{1, 1}, Case{1, 8}, Case{2, 128}, Case{9, 16}}) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.statesperant = c.states;
        Ant& a = placeant(s);
        usedirections(a, c.set);
        fillgenome(a, 200, 200, 200);
        uint16_t before = w.sim.randcount;
        randomgenome(w.sim, a);
        EXPECT_EQ(drawssince(w, before), 15 * c.states);
        bool sawlast = false;
        for (int r = 0; r < MAXSTATES; ++r) {
            for (int f = 0; f < FOOTPRINTS; ++f) {
                if (r >= c.states) {
                    EXPECT_EQ(a.turn[r][f], 200);  // rows beyond the count are kept
                    continue;
                }
                EXPECT_GE(a.turn[r][f], 1);
                EXPECT_LE(a.turn[r][f], a.directions - 1);
                EXPECT_LT(a.newstate[r][f], c.states);
                sawlast |= a.turn[r][f] == a.directions - 1;
            }
            if (r < c.states) {
                EXPECT_LE(a.ownwrite[r], 1);
            }
        }
        // The largest turn must occur at least once, which catches a range that is one too short.
        // A one-state genome has too few cells to rely on that.
        EXPECT_TRUE(sawlast || c.states == 1);
    }
}

// The active count does not matter: with antcount 2, seven ants are still made, at 7 * 123 = 861
// draws. Once a quit is requested, neither the ants nor the generator may change.
TEST(Create, CreateAntsMakesAllSevenUnlessQuitting) {
    Started s = blankworld();
    World& w = *s;
    Colony& c = colony(w, 0);
    c.antcount = 2;
    for (Ant* a : c.ants) a->energy = 9;
    uint16_t before = w.sim.randcount;
    createants(w, c);
    for (Ant* a : c.ants) EXPECT_EQ(a->energy, 0);
    EXPECT_EQ(drawssince(w, before), 7 * (3 + 15 * 8));

    for (Ant* a : c.ants) a->energy = 9;
    w.controls.quitrequested = 1;
    before = w.sim.randcount;
    uint16_t state = w.sim.randstate;
    createants(w, c);
    for (Ant* a : c.ants) EXPECT_EQ(a->energy, 9);
    EXPECT_EQ(w.sim.randcount, before);
    EXPECT_EQ(w.sim.randstate, state);
}

// createants makes every slot afresh, whatever the colony's antcount: the
// same ants as initant for slots 0..6 in order from the same draws.
TEST(Create, CreateAntsMakesAllSevenSlotsInOrder) {
    for (int16_t active : {int16_t{0}, int16_t{2}, int16_t{7}}) {
        Started made = blankworld(), byhand = blankworld();
        Colony& c = colony(*made, 3);
        Colony& h = colony(*byhand, 3);
        c.antcount = h.antcount = active;
        rand16(made->sim, 99);
        rand16(byhand->sim, 99);
        const uint16_t before = made->sim.randcount;
        createants(*made, c);
        for (Ant* a : h.ants) initant(*byhand, h, *a);
        for (int j = 0; j < MAXANTS; ++j) EXPECT_EQ(antdifference(*c.ants[j], *h.ants[j]), "") << active << " " << j;
        EXPECT_EQ(made->sim.randcount, byhand->sim.randcount);
        EXPECT_EQ(drawssince(*made, before), 7 * (3 + 15 * 8)) << active;
    }
}

struct Ranking {
    std::vector<int16_t> energies;
    std::vector<int16_t> rankbefore;
    std::vector<int16_t> rankafter;
    int16_t score;
};

// The expected orders are those of in-place swaps, not of a stable sort. In the first case slots 0
// and 2 both have energy 2, but swapping slot 3 to the front sends slot 0 to the last position,
// and the order ends as 3, 2, 0, 1. Ties keep their order when no swap moves them.
TEST(Breed, RankAntsOrdersBestFirstAndKeepsTies) {
    // The score is the mean energy cut toward zero: 3 and -10 sum to -7, and -7 / 2 gives -3.
    // Seven energies of 16000 sum to 112000, so the sum needs more than 16 bits.
    const Ranking cases[] = {
        {{2, 1, 2, 3}, {0, 1, 2, 3}, {3, 2, 0, 1}, 2},
        {{5, 5, 5}, {2, 0, 1}, {2, 0, 1}, 5},
        {{16000, 16000, 16000, 16000, 16000, 16000, 16000}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, 16000},
        {{10000, 10000, 10000, 10000, 10000}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, 10000},
        {{3, -10}, {0, 1}, {0, 1}, -3},
        {{-10, 3}, {0, 1}, {1, 0}, -3},
        {{-16000, -16000, -16000, -15999}, {0, 1, 2, 3}, {3, 1, 2, 0}, -15999},
    };
    for (const Ranking& r : cases) {
        Started s = blankworld();
        World& w = *s;
        Colony& c = colony(w, 0);
        int n = static_cast<int>(r.energies.size());
        c.antcount = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            c.ants[i]->energy = r.energies[i];
            c.rank[i] = r.rankbefore[i];
        }
        if (n < 7) c.ants[n]->energy = 999;
        rankants(w.sim, c);
        EXPECT_EQ(std::vector<int16_t>(c.rank, c.rank + n), r.rankafter) << r.score;
        EXPECT_EQ(c.score, r.score);
        // Ranking clears the energies it used, so a second call without new energies would score
        // the colony 0.
        for (int i = 0; i < n; ++i) EXPECT_EQ(c.ants[i]->energy, 0);
        if (n < 7) {  // inactive: not counted, not reset
            EXPECT_EQ(c.ants[n]->energy, 999);
        }
    }
}

// What breeding did to the ant at each ranking position: '-' untouched,
// 'S' a crossover of ranks 0 and 1, 'C' a mutated clone of rank 0, 'Z' a
// fresh random genome.
std::string breedoutcome(int16_t antcount, int16_t methods) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.statesperant = 128;
    Colony& c = colony(w, 0);
    c.antcount = antcount;
    c.breedmethods = methods;
    // Ranking positions in reverse slot order, so slots and ranks differ.
    for (int r = 0; r < antcount; ++r) c.rank[r] = static_cast<int16_t>(antcount - 1 - r);
    auto byrank = [&c](int r) -> Ant& { return *c.ants[c.rank[r]]; };
    // Markers outside every range a genome operation produces.
    for (int r = 0; r < antcount; ++r)
        fillgenome(byrank(r), static_cast<uint8_t>(200 + r), static_cast<uint8_t>(200 + r), 0);
    breed(w.sim, c);
    std::string out;
    for (int r = 0; r < antcount; ++r) {
        Ant& a = byrank(r);
        // Rank r started as 200 + r, so own finds untouched ants. Cells of 200 and 201 came from
        // ranks 0 and 1, and 1..directions - 1 is what a fresh genome holds. For rank 0, own and
        // best count the same cells.
        int own = 0, best = 0, second = 0, fresh = 0;
        for (int row = 0; row < 128; ++row)
            for (int f = 0; f < FOOTPRINTS; ++f) {
                uint8_t t = a.turn[row][f];
                if (t == 200 + r) ++own;
                if (t == 200)
                    ++best;
                else if (t == 201)
                    ++second;
                else if (t >= 1 && t < a.directions)
                    ++fresh;
            }
        // A clone keeps nearly all of its 200s. At a rate of 10, mutation changes at most 128 * 10
        // * 7 / 100 + 1 = 90 cells, and fewer when it hits a cell twice, so the last test below is
        // a lower bound.
        const int cells = 128 * FOOTPRINTS;
        char kind = '?';
        if (own == cells)
            kind = '-';
        else if (best + second == cells && best > 0 && second > 0)
            kind = 'S';
        else if (fresh == cells)
            kind = 'Z';
        else if (best >= cells - 128 * 10 * 7 / 100 - 1 && best < cells)
            kind = 'C';
        out += kind;
    }
    return out;
}

// Replacements fill the ranking from the bottom: crossover takes the last rank, the clone the one
// above, the fresh genome the next. Rank 0 is kept, so two ants leave room for the crossover
// alone.
TEST(Breed, SlotTableWithAllMethods) {
    EXPECT_EQ(breedoutcome(2, 7), "-S");
    EXPECT_EQ(breedoutcome(3, 7), "-CS");
    EXPECT_EQ(breedoutcome(4, 7), "-ZCS");
    EXPECT_EQ(breedoutcome(5, 7), "--ZCS");
    EXPECT_EQ(breedoutcome(6, 7), "---ZCS");
    EXPECT_EQ(breedoutcome(7, 7), "----ZCS");
}

// A method that is off leaves no gap; the others move down. The priority stays crossover, clone,
// fresh genome, so two ants with cloning and zapping on get just the clone.
TEST(Breed, SlotTableWithMethodsSwitchedOff) {
    EXPECT_EQ(breedoutcome(5, 0), "-----");
    EXPECT_EQ(breedoutcome(5, CLONING | ZAPPING), "---ZC");
    EXPECT_EQ(breedoutcome(5, SEX), "----S");
    EXPECT_EQ(breedoutcome(5, CLONING), "----C");
    EXPECT_EQ(breedoutcome(5, ZAPPING), "----Z");
    EXPECT_EQ(breedoutcome(4, SEX | ZAPPING), "--ZS");
    EXPECT_EQ(breedoutcome(2, CLONING | ZAPPING), "-C");
    EXPECT_EQ(breedoutcome(3, CLONING | ZAPPING), "-ZC");
}

// An odd draw takes the row from the first parent, an even one from the second: 32769 gives row 0
// to the first, and 16384, 57348 and 36874 give rows 1 to 3 to the second. A row's turns, next
// states and own write travel together.
TEST(Breed, CrossoverTakesWholeRowsWithOneDrawEach) {
    Started s = blankworld();
    World& w = *s;
    Colony& c = colony(w, 0);
    Ant &first = *c.ants[0], &second = *c.ants[1], &child = *c.ants[2];
    fillgenome(first, 1, 1, 1);
    fillgenome(second, 2, 2, 0);
    fillgenome(child, 3, 3, 0);
    rand16(w.sim, 1);  // draws 32769 (odd), 16384, 57348, 36874 (even), 63516, 33844, ...
    crossants(w.sim, first, second, child);
    EXPECT_EQ(w.sim.randcount, 1 + 8);
    const uint8_t expected[4] = {1, 2, 2, 2};
    for (int row = 0; row < 4; ++row) {
        for (int f = 0; f < FOOTPRINTS; ++f) {
            EXPECT_EQ(child.turn[row][f], expected[row]);
            EXPECT_EQ(child.newstate[row][f], expected[row]);
        }
        EXPECT_EQ(child.ownwrite[row], expected[row] == 1 ? 1 : 0);
    }
    EXPECT_EQ(child.turn[8][0], 3);  // rows beyond the count are kept
}

// The source is the first ant and the target the second. Cloning makes no draws, and target rows
// past the state count keep their content, so row 8 still holds 9.
TEST(Breed, CloneCopiesRowsInUse) {
    Started s = blankworld();
    World& w = *s;
    Ant &a = *colony(w, 0).ants[0], &b = *colony(w, 0).ants[1];
    fillgenome(b, 9, 9, 0);
    uint16_t before = w.sim.randcount;
    cloneant(w.sim, a, b);
    EXPECT_EQ(w.sim.randcount, before);
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(std::memcmp(a.turn[row], b.turn[row], FOOTPRINTS), 0);
        EXPECT_EQ(std::memcmp(a.newstate[row], b.newstate[row], FOOTPRINTS), 0);
        EXPECT_EQ(a.ownwrite[row], b.ownwrite[row]);
    }
    EXPECT_EQ(b.turn[8][0], 9);
}

// The expected number of mutations is states * 7 * rate / 100 in whole numbers, plus one: 8 * 7 *
// 10 / 100 is 5, which gives 6. A rate of 0 therefore still makes one mutation.
TEST(Breed, MutationCounts) {
    struct Case {
        int16_t states, rate;
        int count;
    };
    const Case cases[] = {{8, 10, 6},     {8, 0, 1},    {1, 0, 1},  {128, 0, 1},
                          {128, 20, 180}, {16, 20, 23}, {2, 10, 2}, {4, 3, 1}};
    for (const Case& c : cases) {
        Started s = blankworld();
        World& w = *s;
        w.sim.params.statesperant = c.states;
        Ant& a = placeant(s);
        fillgenome(a, 200, 200, 0);
        uint16_t before = w.sim.randcount;
        mutateant(w.sim, a, c.rate);
        int draws = drawssince(w, before);
        int changed = 0, changedcolumn1 = 0, changedtogether = 0;
        for (int row = 0; row < MAXSTATES; ++row)
            for (int f = 0; f < FOOTPRINTS; ++f) {
                // 200 is out of range for both tables, so a rewritten entry always shows. One
                // mutation rewrites the turn and next state of the same cell, and two may land on
                // one cell.
                bool t = a.turn[row][f] != 200, n = a.newstate[row][f] != 200;
                if (t || n) ++changed;
                if (t && n) ++changedtogether;
                if (t && f == 1) ++changedcolumn1;
                if (t) {
                    EXPECT_LT(a.turn[row][f], a.directions);
                    EXPECT_LT(a.newstate[row][f], c.states);
                    EXPECT_LT(row, c.states);
                }
            }
        EXPECT_EQ(changed, changedtogether);
        EXPECT_GE(changed, 1);
        EXPECT_LE(changed, c.count) << c.states << " " << c.rate;
        // Four draws a mutation, a fifth in footprint column 1.
        EXPECT_GE(draws, 4 * c.count + (changedcolumn1 ? 1 : 0)) << c.states << " " << c.rate;
        EXPECT_LE(draws, 5 * c.count) << c.states << " " << c.rate;
        // A single mutation cannot be hidden by a later one on the same cell, so here the draw
        // count is exact.
        if (c.count == 1) {
            EXPECT_EQ(draws, changedcolumn1 ? 5 : 4);
        }
    }
}

TEST(Breed, MutationCanKeepTheHeading) {
    // Unlike a fresh genome, a mutated turn may be 0.
    Started s = blankworld();
    World& w = *s;
    w.sim.params.statesperant = 1;
    Ant& a = placeant(s);
    usedirections(a, 1);
    bool zero = false;
    for (int i = 0; i < 200 && !zero; ++i) {
        fillgenome(a, 200, 200, 0);
        mutateant(w.sim, a, 0);
        for (int f = 0; f < FOOTPRINTS; ++f) zero |= a.turn[0][f] == 0;
    }
    EXPECT_TRUE(zero);
}

// Doubling copies the rows in use to rows 8..15 and adds 8 to the copied next states, so the copy
// stays within its own half and behaves like the original. Halving folds the targets back, after
// which the lower eight rows must match byte for byte.
TEST(States, DoubleThenHalveRestoresTheGenome) {
    Started s = blankworld();
    World& w = *s;
    std::vector<Ant> saved;
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (Ant* a : colony(w, i).ants) saved.push_back(*a);
    docommand(w, 'V');
    EXPECT_EQ(w.sim.params.statesperant, 16);
    size_t k = 0;
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (Ant* a : colony(w, i).ants) {
            for (int row = 0; row < 8; ++row) {
                for (int f = 0; f < FOOTPRINTS; ++f) {
                    EXPECT_EQ(a->turn[8 + row][f], a->turn[row][f]);
                    EXPECT_EQ(a->newstate[8 + row][f], a->newstate[row][f] + 8);
                }
                EXPECT_EQ(a->ownwrite[8 + row], a->ownwrite[row]);
            }
            EXPECT_EQ(a->state, saved[k++].state);
        }
    docommand(w, 'v');
    EXPECT_EQ(w.sim.params.statesperant, 8);
    k = 0;
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (Ant* a : colony(w, i).ants) {
            const Ant& b = saved[k++];
            EXPECT_EQ(std::memcmp(a->turn, b.turn, 8 * FOOTPRINTS), 0);
            EXPECT_EQ(std::memcmp(a->newstate, b.newstate, 8 * FOOTPRINTS), 0);
            EXPECT_EQ(std::memcmp(a->ownwrite, b.ownwrite, 8), 0);
        }
}

// Next states are reduced modulo the new count: row 3, column 2 holds 5 and becomes 1. Row 6 lies
// past the new count and keeps its (6 + 3) % 8 = 1, and the ant's current state stays 6 although
// four states are in use.
TEST(States, HalvingFoldsTransitionsAndKeepsUpperRows) {
    Started s = blankworld();
    World& w = *s;
    Ant& a = placeant(s);
    for (int row = 0; row < 8; ++row)
        for (int f = 0; f < FOOTPRINTS; ++f) a.newstate[row][f] = static_cast<uint8_t>((row + f) % 8);
    a.state = 6;
    docommand(w, 'v');
    EXPECT_EQ(w.sim.params.statesperant, 4);
    for (int row = 0; row < 4; ++row)
        for (int f = 0; f < FOOTPRINTS; ++f) EXPECT_EQ(a.newstate[row][f], (row + f) % 4);
    EXPECT_EQ(a.newstate[6][3], 1);
    EXPECT_EQ(a.state, 6);
}

// 128 and 1 are the ends of the range, so doubling at one and halving at the other must be
// ignored.
TEST(States, LimitsChangeNothing) {
    Started s = blankworld();
    World& w = *s;
    Ant& a = placeant(s);
    w.sim.params.statesperant = 128;
    Ant before = a;
    docommand(w, 'V');
    EXPECT_EQ(w.sim.params.statesperant, 128);
    EXPECT_TRUE(samegenome(a, before));
    w.sim.params.statesperant = 1;
    docommand(w, 'v');
    EXPECT_EQ(w.sim.params.statesperant, 1);
    EXPECT_TRUE(samegenome(a, before));
}

// The leader's zap rate drops by one and the last colony's rises by one, held within 0..20. A lone
// colony is both, which fixes the order: 0 stays 0 and then rises to 1, and 20 drops to 19 and
// returns to 20. Raising first would give 0 and 19.
TEST(Colonies, RankColoniesAndZapRates) {
    struct Case {
        std::vector<int16_t> scores, rankbefore, zapbefore, rankafter, zapafter;
    };
    const Case cases[] = {
        {{5, 9, 9}, {0, 1, 2}, {10, 10, 10}, {1, 2, 0}, {11, 9, 10}},
        {{5, 9, 9}, {0, 1, 2}, {20, 0, 10}, {1, 2, 0}, {20, 0, 10}},
        {{3}, {0}, {0}, {0}, {1}},
        {{3}, {0}, {20}, {0}, {20}},
        {{3}, {0}, {7}, {0}, {7}},
        {{-1, -2, -3, -4}, {3, 2, 1, 0}, {10, 10, 10, 10}, {0, 1, 2, 3}, {9, 10, 10, 11}},
        {{4, 4, 4, 4}, {2, 0, 3, 1}, {10, 10, 10, 10}, {2, 0, 3, 1}, {10, 11, 9, 10}},
    };
    for (const Case& c : cases) {
        Started s = blankworld();
        World& w = *s;
        int n = static_cast<int>(c.scores.size());
        w.sim.params.colonycount = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            colony(w, i).score = c.scores[i];
            colony(w, i).zaprate = c.zapbefore[i];
            w.sim.colonyrank[i] = c.rankbefore[i];
        }
        colony(w, 5).score = 30000;  // inactive
        rankcolonies(w.sim);
        EXPECT_EQ(std::vector<int16_t>(w.sim.colonyrank, w.sim.colonyrank + n), c.rankafter) << n;
        for (int i = 0; i < n; ++i) EXPECT_EQ(colony(w, i).zaprate, c.zapafter[i]) << n << " " << i;
        if (n < 6) {
            EXPECT_EQ(colony(w, 5).zaprate, 10);
        }
    }
}

}  // namespace
}  // namespace quorl::test
