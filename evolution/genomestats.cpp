#include "evolution/genomestats.h"

#include <cinttypes>
#include <cstdio>

#include "evolution/genome.h"

namespace quorl {

unsigned sensablefootprints(int gametype, int colonycount) {
    unsigned all = (1u << FOOTPRINTS) - 1;
    if (gametype == 0) return all & ~(1u << FPPREDATOR);
    if (gametype != 1) return all;
    if (colonycount <= 1) return all & ~(1u << FPPREY) & ~(1u << FPPREDATOR);
    if (colonycount == 2) return all & ~(1u << FPPREDATOR);
    return all;
}

GenomeScope genomescope(const World& w, const Colony& c) {
    GenomeScope s;
    s.states = statecount(w);
    s.headings = c.directions > 0 ? c.directions : 1;
    s.footprints = sensablefootprints(w.params.gametype, w.params.colonycount);
    return s;
}

int reachable(const Genes& g, const GenomeScope& scope, bool seen[MAXSTATES]) {
    const int states = scope.states < 1 ? 1 : scope.states > MAXSTATES ? MAXSTATES : scope.states;
    for (int s = 0; s < states; ++s) seen[s] = false;
    int todo[MAXSTATES];
    int n = 0, count = 1;
    todo[n++] = 0;
    seen[0] = true;
    while (n > 0) {
        const int s = todo[--n];
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(scope.footprints & (1u << f))) continue;
            const int t = g.newstate[s][f];
            if (t < states && !seen[t]) {
                seen[t] = true;
                todo[n++] = t;
                ++count;
            }
        }
    }
    return count;
}

namespace {

// A heading is below the number of headings, so the 8-bit sum wraps only for
// turns near 256; unless the count divides 256 such a turn's effect depends
// on the heading.
bool exactturn(int turn, int headings) { return 256 % headings == 0 || turn <= 256 - headings; }

int turneffect(int turn, int headings) { return exactturn(turn, headings) ? turn % headings : 256 + turn; }

}  // namespace

bool entriesagree(const Genes& a, const Genes& b, int state, int footprint, const GenomeScope& scope) {
    if (a.newstate[state][footprint] != b.newstate[state][footprint]) return false;
    if (turneffect(a.turn[state][footprint], scope.headings) != turneffect(b.turn[state][footprint], scope.headings))
        return false;
    return footprint != FPOWN || a.ownwrite[state] == b.ownwrite[state];
}

double similarity(const Genes& a, const Genes& b, const GenomeScope& scope) {
    bool ra[MAXSTATES], rb[MAXSTATES];
    reachable(a, scope, ra);
    reachable(b, scope, rb);
    const int states = scope.states < 1 ? 1 : scope.states > MAXSTATES ? MAXSTATES : scope.states;
    int entries = 0, equal = 0;
    for (int s = 0; s < states; ++s) {
        if (!ra[s] && !rb[s]) continue;
        for (int f = 0; f < FOOTPRINTS; ++f) {
            if (!(scope.footprints & (1u << f))) continue;
            ++entries;
            if (entriesagree(a, b, s, f, scope)) ++equal;
        }
    }
    return entries ? static_cast<double>(equal) / entries : 1.0;
}

uint64_t genomehash(const Genes& g, int states) {
    uint64_t h = 14695981039346656037ull;
    auto take = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (int s = 0; s < states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f) take(g.turn[s][f]);
        for (int f = 0; f < FOOTPRINTS; ++f) take(g.newstate[s][f]);
        take(g.ownwrite[s]);
    }
    return h;
}

std::string hashtext(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

ColonyGenomes colonygenomes(const World& w, const Colony& c) {
    ColonyGenomes out;
    const GenomeScope scope = genomescope(w, c);
    const int n = activeants(c);
    out.ants = n;
    uint64_t hashes[MAXANTS];
    long reach = 0;
    for (int i = 0; i < n; ++i) {
        const Genes g = genesof(*c.ants[i]);
        bool seen[MAXSTATES];
        const int r = reachable(g, scope, seen);
        reach += r;
        if (r > out.reachmax) out.reachmax = r;
        hashes[i] = genomehash(g, scope.states);
        bool known = false;
        for (int j = 0; j < i; ++j) known = known || hashes[j] == hashes[i];
        if (!known) ++out.distinct;
    }
    if (n > 0) out.reachmean = static_cast<double>(reach) / n;
    double sum = 0;
    int pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            sum += similarity(genesof(*c.ants[i]), genesof(*c.ants[j]), scope);
            ++pairs;
        }
    if (pairs) out.similarity = sum / pairs;
    return out;
}

}  // namespace quorl
