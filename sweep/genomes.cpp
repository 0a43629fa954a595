#include "sweep/genomes.h"

#include <map>

#include "core/directions.h"
#include "persist/fileio.h"

namespace quorl {

const char* const footprintnames[FOOTPRINTS] = {"empty", "own", "prey", "predator", "food", "wall", "crap"};

unsigned possiblefootprints(int gametype, int colonycount) {
    unsigned all = (1u << FOOTPRINTS) - 1;
    // Other game types leave the footprint as it was: anything may stay.
    if (gametype == 0) return all & ~(1u << FPPREDATOR);
    if (gametype != 1) return all;
    if (colonycount <= 1) return all & ~(1u << FPPREY) & ~(1u << FPPREDATOR);
    if (colonycount == 2) return all & ~(1u << FPPREDATOR);
    return all;
}

GenomeView genomeview(const WorldRecord& world, int i) {
    GenomeView v;
    v.states = world.params[FIELDSTATES];
    int count = directionset(colonyset(world.params[FIELDDIRSET], i)).count;
    v.headings = count > 0 ? count : 1;
    v.footprints = possiblefootprints(world.params[FIELDGAMETYPE], world.params[FIELDCOLONIES]);
    return v;
}

std::vector<int> reachablestates(const AntRecord& ant, const GenomeView& view) {
    std::vector<bool> seen(static_cast<size_t>(view.states), false);
    std::vector<int> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
        int s = todo.back();
        todo.pop_back();
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(view.footprints & (1u << f))) continue;
            int t = ant.newstate[s][f];
            if (t < view.states && !seen[static_cast<size_t>(t)]) {
                seen[static_cast<size_t>(t)] = true;
                todo.push_back(t);
            }
        }
    }
    std::vector<int> states;
    for (int s = 0; s < view.states; ++s)
        if (seen[static_cast<size_t>(s)]) states.push_back(s);
    return states;
}

namespace {

// A heading is below the number of headings, so the 8-bit sum wraps only for
// turns near 256; unless the count divides 256 such a turn's effect depends
// on the heading.
bool exactturn(int turn, int headings) { return 256 % headings == 0 || turn <= 256 - headings; }

int turneffect(int turn, int headings) { return exactturn(turn, headings) ? turn % headings : 256 + turn; }

}  // namespace

bool sameentry(const AntRecord& a, const AntRecord& b, int state, int footprint, const GenomeView& view) {
    if (a.newstate[state][footprint] != b.newstate[state][footprint]) return false;
    if (turneffect(a.turn[state][footprint], view.headings) != turneffect(b.turn[state][footprint], view.headings))
        return false;
    return footprint != FPOWN || a.ownwrite[state] == b.ownwrite[state];
}

double genomesimilarity(const AntRecord& a, const AntRecord& b, const GenomeView& view) {
    std::vector<int> ra = reachablestates(a, view), rb = reachablestates(b, view);
    std::vector<bool> either(static_cast<size_t>(view.states), false);
    for (int s : ra) either[static_cast<size_t>(s)] = true;
    for (int s : rb) either[static_cast<size_t>(s)] = true;
    int entries = 0, equal = 0;
    for (int s = 0; s < view.states; ++s) {
        if (!either[static_cast<size_t>(s)]) continue;
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(view.footprints & (1u << f))) continue;
            ++entries;
            if (sameentry(a, b, s, f, view)) ++equal;
        }
    }
    return entries ? static_cast<double>(equal) / entries : 1.0;
}

double colonysimilarity(const std::vector<const AntRecord*>& ants, const GenomeView& view) {
    double sum = 0;
    int pairs = 0;
    for (size_t i = 0; i < ants.size(); ++i)
        for (size_t j = i + 1; j < ants.size(); ++j) {
            sum += genomesimilarity(*ants[i], *ants[j], view);
            ++pairs;
        }
    return pairs ? sum / pairs : 1.0;
}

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
        std::map<int, std::string> labels;  // by target state, footprints in order
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(view.footprints & (1u << f))) continue;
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
