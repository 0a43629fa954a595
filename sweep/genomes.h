// What an ant's genome does, read from a world file: the states it can
// reach, how alike two genomes behave, and its state machine as a diagram.
#pragma once

#include <string>
#include <vector>

#include "persist/worldfile.h"

namespace quorl {

// How the genomes of one colony are to be read.
struct GenomeView {
    int states = 1;           // statesperant: rows in use
    int headings = 1;         // the colony's number of headings
    unsigned footprints = 0;  // bit f set: footprint f can be sensed
};

// The footprints that sensing can give in a world of this game type and
// colony count: no predator in FREE FOR ALL or with fewer than three
// colonies (the other colony is prey first), neither prey nor predator
// with one colony (its colour is its own).
unsigned possiblefootprints(int gametype, int colonycount);

// The view of colony i of a world as read.
GenomeView genomeview(const WorldRecord& world, int i);

// States reachable from state 0 through the footprints of the view, in
// increasing order.
std::vector<int> reachablestates(const AntRecord& ant, const GenomeView& view);

// Two entries agree when they lead to the same state with a turn of the
// same effect (the same remainder by the number of headings, or the same
// value for a turn so near 256 that its effect depends on the heading) and,
// for the own-colour footprint, the same ownwrite bit.
bool sameentry(const AntRecord& a, const AntRecord& b, int state, int footprint, const GenomeView& view);

// Share of agreeing entries over the states either ant can reach and the
// footprints of the view: 1 for genomes that behave alike.
double genomesimilarity(const AntRecord& a, const AntRecord& b, const GenomeView& view);

// Mean similarity over all pairs of ants; 1 with fewer than two ants.
double colonysimilarity(const std::vector<const AntRecord*>& ants, const GenomeView& view);

// How a turn reads on an edge, in headings: "+1", "-2", "0"; "250/256"
// for a turn whose effect depends on the heading.
std::string turntext(int turn, int headings);

// What the step paints where the ant was, for this footprint.
std::string trailtext(const AntRecord& ant, int state, int footprint);

extern const char* const footprintnames[FOOTPRINTS];

// The ant's state machine as a Graphviz digraph: one node per reachable
// state (state 0 drawn double), one edge per pair of states, labelled with a
// line "footprint: turn, trail" for each footprint that takes it.
std::string statemachinedot(const AntRecord& ant, const GenomeView& view, const std::string& title);

// The number of edges that diagram has: pairs of a reachable state and a
// state it goes to, however many footprints take each.
int statemachineedges(const AntRecord& ant, const GenomeView& view);

}  // namespace quorl
