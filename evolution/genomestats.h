// What a genome does, measured on the tables themselves: the states it can
// reach from state 0, how alike two genomes behave, a stable hash of the
// rows in use, and a colony's diversity. Works on live ants and on ants read
// from a file alike, through a view of their tables.
#pragma once

#include <cstdint>
#include <string>

#include "core/world.h"

namespace quorl {

// The three tables of one genome.
struct Genes {
    const uint8_t (*turn)[FOOTPRINTS] = nullptr;
    const uint8_t (*newstate)[FOOTPRINTS] = nullptr;
    const uint8_t* ownwrite = nullptr;
};

inline Genes genesof(const Ant& a) { return {a.turn, a.newstate, a.ownwrite}; }

// How the genomes of one colony are to be read.
struct GenomeScope {
    int states = 1;           // rows in use, 1..MAXSTATES
    int headings = 1;         // the colony's number of headings
    unsigned footprints = 0;  // bit f set: footprint f can be sensed
};

// The footprints that sensing can give in a world of this game type and
// colony count: no predator in FREE FOR ALL or with fewer than three
// colonies (the other colony is prey first), neither prey nor predator with
// one colony (its colour is its own). Other game types leave the footprint
// as it was, so anything may stay.
unsigned sensablefootprints(int gametype, int colonycount);

// The scope of a live colony in its world.
GenomeScope genomescope(const World& w, const Colony& c);

// Marks in seen[0..states-1] the states reachable from state 0 through the
// scope's footprints; returns how many.
int reachable(const Genes& g, const GenomeScope& scope, bool seen[MAXSTATES]);

// Two entries agree when they lead to the same state with a turn of the
// same effect (the same remainder by the number of headings, or the same
// value for a turn so near 256 that its effect depends on the heading) and,
// for the own-colour footprint, the same ownwrite bit.
bool entriesagree(const Genes& a, const Genes& b, int state, int footprint, const GenomeScope& scope);

// Share of agreeing entries over the states either genome can reach and the
// scope's footprints: 1 for genomes that behave alike.
double similarity(const Genes& a, const Genes& b, const GenomeScope& scope);

// FNV-1a over the rows in use, row by row: turn[s][0..6], newstate[s][0..6],
// ownwrite[s]. Equal for equal rows whatever the rows beyond hold.
uint64_t genomehash(const Genes& g, int states);
// As 16 lowercase hex digits.
std::string hashtext(uint64_t hash);

// A colony's genomes at a glance.
struct ColonyGenomes {
    int ants = 0;           // active ants measured
    double reachmean = 0;   // states reachable from state 0, mean over the ants
    int reachmax = 0;       // and the most
    double similarity = 1;  // mean over pairs of ants; 1 with fewer than two
    int distinct = 0;       // genomes that differ in some row in use
};
ColonyGenomes colonygenomes(const World& w, const Colony& c);

}  // namespace quorl
