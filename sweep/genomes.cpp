/*
 * Describes what a genome does by following its tables from state 0, without running a world. A
 * GenomeView, which genomeview fills from a world's parameters, tells the other functions how many
 * states, headings and footprints count. Reachability and similarity are worked out by the shared
 * genome statistics, reached through genesof and scopeof, while the wording of turns and trails
 * and the diagram are built here. statemachinedot and statemachineedges walk the same states and
 * footprints, so the number from one matches the edges the other draws.
 */
#include "sweep/genomes.h"

#include <map>

#include "core/directions.h"
#include "evolution/genomestats.h"
#include "persist/fileio.h"

namespace quorl {

const char* const footprintnames[FOOTPRINTS] = {"empty", "own", "prey", "predator", "food", "wall", "crap"};

unsigned possiblefootprints(int gametype, int colonycount) { return sensablefootprints(gametype, colonycount); }

GenomeView genomeview(const WorldRecord& world, int i) {
    GenomeView v;
    v.states = world.params[FIELDSTATES];
    int count = directionset(colonyset(world.params[FIELDDIRSET], i)).count;
    // At least one heading, because turntext and exactturn take remainders by this number.
    v.headings = count > 0 ? count : 1;
    v.footprints = possiblefootprints(world.params[FIELDGAMETYPE], world.params[FIELDCOLONIES]);
    return v;
}

namespace {

Genes genesof(const AntRecord& a) { return {a.turn, a.newstate, a.ownwrite}; }
GenomeScope scopeof(const GenomeView& v) { return {v.states, v.headings, v.footprints}; }

// A heading is below the number of headings, so the 8-bit sum wraps only for
// turns near 256; unless the count divides 256 such a turn's effect depends
// on the heading.
bool exactturn(int turn, int headings) { return 256 % headings == 0 || turn <= 256 - headings; }

}  // namespace

std::vector<int> reachablestates(const AntRecord& ant, const GenomeView& view) {
    bool seen[MAXSTATES];
    reachable(genesof(ant), scopeof(view), seen);
    std::vector<int> states;
    // The second bound keeps the loop inside seen, whatever number of states the view gives.
    for (int s = 0; s < view.states && s < MAXSTATES; ++s)
        if (seen[s]) states.push_back(s);
    return states;
}

bool sameentry(const AntRecord& a, const AntRecord& b, int state, int footprint, const GenomeView& view) {
    return entriesagree(genesof(a), genesof(b), state, footprint, scopeof(view));
}

double genomesimilarity(const AntRecord& a, const AntRecord& b, const GenomeView& view) {
    return similarity(genesof(a), genesof(b), scopeof(view));
}

double colonysimilarity(const std::vector<const AntRecord*>& ants, const GenomeView& view) {
    double sum = 0;
    int pairs = 0;
    // Starting j after i takes each pair once and no ant with itself: 4 ants give 6 pairs.
    for (size_t i = 0; i < ants.size(); ++i)
        for (size_t j = i + 1; j < ants.size(); ++j) {
            sum += genomesimilarity(*ants[i], *ants[j], view);
            ++pairs;
        }
    return pairs ? sum / pairs : 1.0;
}

// With 8 headings a turn of 255 is exact, as 8 divides 256: 255 % 8 is 7, above 4, so it reads
// "-1", while a half turn of 4 stays "+4". With 6 headings the last exact turn is 250, which reads
// "-2", and 251 reads "251/256".
std::string turntext(int turn, int headings) {
    if (!exactturn(turn, headings)) return std::to_string(turn) + "/256";
    int t = turn % headings;
    if (t > headings / 2) t -= headings;
    return t > 0 ? "+" + std::to_string(t) : std::to_string(t);
}

std::string trailtext(const AntRecord& ant, int state, int footprint) {
    switch (footprint) {
        case FPEMPTY:
            return "own colour";
        case FPOWN:
            return ant.ownwrite[state] ? "own colour" : "erase";
        case FPFOOD:
        case FPCRAP:
            return "crap";
        case FPWALL:
            return "colour read";
        default:
            return "erase";
    }
}

namespace {

// A DOT string: quotes and backslashes escaped, newlines as \n.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        // Handled apart from the backslash rule above, so the backslash of this escape is not
        // itself doubled.
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + "\"";
}

}  // namespace

std::string statemachinedot(const AntRecord& ant, const GenomeView& view, const std::string& title) {
    std::string dot;
    appendf(dot, "digraph statemachine {\n  label=%s;\n  labelloc=t;\n", quoted(title).c_str());
    dot += "  node [shape=circle, fontname=\"Helvetica\"];\n  edge [fontname=\"Helvetica\", fontsize=10];\n";
    std::vector<int> states = reachablestates(ant, view);
    for (int s : states) appendf(dot, "  s%d [label=\"%d\"%s];\n", s, s, s == 0 ? ", shape=doublecircle" : "");
    for (int s : states) {
        // Grouping by target gives one edge for each target of s, with its footprints gathered in
        // one label.
        std::map<int, std::string> labels;  // by target state, footprints in order
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(view.footprints & (1u << f))) continue;
            // The map makes an empty label the first time a target is met, so the line break below
            // falls only between footprints.
            std::string& l = labels[ant.newstate[s][f]];
            if (!l.empty()) l += "\n";
            l += std::string(footprintnames[f]) + ": turn " + turntext(ant.turn[s][f], view.headings) + ", " +
                 trailtext(ant, s, f);
        }
        for (const auto& [t, l] : labels) appendf(dot, "  s%d -> s%d [label=%s];\n", s, t, quoted(l).c_str());
    }
    dot += "}\n";
    return dot;
}

int statemachineedges(const AntRecord& ant, const GenomeView& view) {
    int edges = 0;
    for (int s : reachablestates(ant, view)) {
        // Cleared for each state, because the same target counts again from another state:
        // footprints leading to 3, 3 and 5 add two edges.
        bool to[256] = {};
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(view.footprints & (1u << f))) continue;
            int t = ant.newstate[s][f];
            if (!to[t]) {
                to[t] = true;
                ++edges;
            }
        }
    }
    return edges;
}

}  // namespace quorl
