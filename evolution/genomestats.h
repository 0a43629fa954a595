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
GenomeScope genomescope(const Simulation& sim, const Colony& c);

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

// The rows in use as text: per state, 30 hex digits (the 15 bytes the hash
// takes, in its order), states separated by a space.
std::string genometext(const Genes& g, int states);

// The entries of to that differ from from, in the rows in use, as items
// separated by a space: "s3f1>5t2" (state 3, footprint 1 now goes to state
// 5 with turn 2; both given when either differs) and "s3w0" (state 3's
// ownwrite is now 0). Empty when the rows are equal.
std::string genomechanges(const Genes& from, const Genes& to, int states);
// How many entries (turn and next state of a state and footprint, or a
// state's ownwrite) differ.
int differententries(const Genes& a, const Genes& b, int states);

// A genome that text can be read into.
struct GenomeTables {
    uint8_t turn[MAXSTATES][FOOTPRINTS] = {};
    uint8_t newstate[MAXSTATES][FOOTPRINTS] = {};
    uint8_t ownwrite[MAXSTATES] = {};
    Genes genes() const { return {turn, newstate, ownwrite}; }
};
// Reads genometext into g; returns the number of states, 0 when the text is
// not one.
int readgenometext(const std::string& text, GenomeTables& g);
// Applies genomechanges text to g; false with a message when an item is not
// one or names a state at or beyond states.
bool applychanges(const std::string& changes, int states, GenomeTables& g, std::string& error);

// A colony's genomes at a glance.
struct ColonyGenomes {
    int ants = 0;           // active ants measured
    double reachmean = 0;   // states reachable from state 0, mean over the ants
    int reachmax = 0;       // and the most
    double similarity = 1;  // mean over pairs of ants; 1 with fewer than two
    int distinct = 0;       // genomes that differ in some row in use
};
ColonyGenomes colonygenomes(const Simulation& sim, const Colony& c);

}  // namespace quorl
