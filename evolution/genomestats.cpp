/*
 * Measures and compares genome tables, and turns them into text and back. A scope fixes the rows,
 * headings and footprints that count; the reachability walk and the comparison of entries both go
 * by it, and the similarity of two genomes joins them. The colony summary gets the same similarity
 * for each pair of ants from tables it encodes once per ant. The hash and the text forms leave the
 * scope aside and take the raw bytes of the first rows, so genomes that behave alike can still
 * differ there.
 */
#include "evolution/genomestats.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/decimal.h"
#include "evolution/genome.h"

namespace quorl {

unsigned sensablefootprints(int gametype, int colonycount) {
    unsigned all = (1u << FOOTPRINTS) - 1;
    if (gametype == FREEFORALL) return all & ~(1u << FPPREDATOR);
    if (gametype != EATCYCLE) return all;
    if (colonycount <= 1) return all & ~(1u << FPPREY) & ~(1u << FPPREDATOR);
    if (colonycount == 2) return all & ~(1u << FPPREDATOR);
    return all;
}

GenomeScope genomescope(const Simulation& sim, const Colony& c) {
    GenomeScope s;
    s.states = statecount(sim);
    // The count becomes a divisor in turneffect, so 0 has to be kept out.
    s.headings = c.directions > 0 ? c.directions : 1;
    s.footprints = sensablefootprints(sim.params.gametype, sim.params.colonycount);
    return s;
}

// Walks the state graph from state 0 with a stack of states whose rows are still to be read.
// Entries of seen at or beyond the number of states are left as they were.
int reachable(const Genes& g, const GenomeScope& scope, bool seen[MAXSTATES]) {
    const int states = scope.states < 1 ? 1 : scope.states > MAXSTATES ? MAXSTATES : scope.states;
    std::memset(seen, 0, static_cast<size_t>(states));
    int columns[FOOTPRINTS], ncolumns = 0;
    for (int f = 0; f < FOOTPRINTS; ++f)
        if (scope.footprints & (1u << f)) columns[ncolumns++] = f;
    uint8_t todo[MAXSTATES];
    int n = 0, count = 1;
    // A state is marked when it is pushed, so it enters the stack at most once and MAXSTATES
    // places are enough.
    todo[n++] = 0;
    seen[0] = true;
    while (n > 0) {
        const uint8_t* row = g.newstate[todo[--n]];
        for (int k = 0; k < ncolumns; ++k) {
            const int t = row[columns[k]];
            // A next state beyond the rows in use is not followed; the table may hold one after
            // text was read into it.
            if (t < states && !seen[t]) {
                seen[t] = true;
                todo[n++] = static_cast<uint8_t>(t);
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

// With 6 headings, turn 250 is exact and gives 250 % 6 = 4, while 251 could wrap and gives 256 +
// 251 = 507. The offset keeps such turns apart from each other and from the remainders.
int turneffect(int turn, int headings) { return exactturn(turn, headings) ? turn % headings : 256 + turn; }

}  // namespace

bool entriesagree(const Genes& a, const Genes& b, int state, int footprint, const GenomeScope& scope) {
    if (a.newstate[state][footprint] != b.newstate[state][footprint]) return false;
    if (turneffect(a.turn[state][footprint], scope.headings) != turneffect(b.turn[state][footprint], scope.headings))
        return false;
    return footprint != FPOWN || a.ownwrite[state] == b.ownwrite[state];
}

// Rows reached by just one of the two genomes count as well, so an unlike row lowers the share
// even if the other genome never enters it.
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
    // State 0 is reached in both genomes, so there are no entries only when the scope has no
    // footprints.
    return entries ? static_cast<double>(equal) / entries : 1.0;
}

// The byte order is part of the result: another order would give other hashes for the same genome.
// The number of states is not clamped here and must stay within the tables.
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
    std::string text;
    puthex16(text, hash);
    return text;
}

std::string genometext(const Genes& g, int states) {
    static const char digits[] = "0123456789abcdef";
    if (states <= 0) return std::string();
    // 30 digits a state, a space between states.
    std::string text(static_cast<size_t>(states) * 31 - 1, ' ');
    char* p = text.data();
    auto put = [&p](uint8_t b) {
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    };
    for (int s = 0; s < states; ++s) {
        if (s) ++p;
        for (int f = 0; f < FOOTPRINTS; ++f) put(g.turn[s][f]);
        for (int f = 0; f < FOOTPRINTS; ++f) put(g.newstate[s][f]);
        put(g.ownwrite[s]);
    }
    return text;
}

std::string genomechanges(const Genes& from, const Genes& to, int states) {
    // "s127f6>255t255 " is the longest entry; a state has 7 and its "s127w255 ".
    constexpr int MOSTPERSTATE = FOOTPRINTS * 15 + 9;
    char text[MAXSTATES * MOSTPERSTATE];
    char* p = text;
    // The clamp also guards the buffer, which has room for MAXSTATES states with every entry
    // changed.
    const unsigned n = static_cast<unsigned>(states < 0 ? 0 : states > MAXSTATES ? MAXSTATES : states);
    for (unsigned s = 0; s < n; ++s) {
        for (unsigned f = 0; f < FOOTPRINTS; ++f)
            if (from.turn[s][f] != to.turn[s][f] || from.newstate[s][f] != to.newstate[s][f]) {
                // The space goes before each item but the first, so the text neither starts nor
                // ends with one.
                if (p != text) *p++ = ' ';
                *p++ = 's';
                p = putsmall(p, s);
                *p++ = 'f';
                p = putsmall(p, f);
                *p++ = '>';
                // Just the values of the target are written, so applying the text gives the target
                // only when it starts from the genome it was compared with.
                p = putsmall(p, to.newstate[s][f]);
                *p++ = 't';
                p = putsmall(p, to.turn[s][f]);
            }
        if (from.ownwrite[s] != to.ownwrite[s]) {
            if (p != text) *p++ = ' ';
            *p++ = 's';
            p = putsmall(p, s);
            *p++ = 'w';
            p = putsmall(p, to.ownwrite[s]);
        }
    }
    return std::string(text, p);
}

int differententries(const Genes& a, const Genes& b, int states) {
    int n = 0;
    for (int s = 0; s < states; ++s) {
        // A turn and a next state that both differ count once, so a state adds at most 8.
        for (int f = 0; f < FOOTPRINTS; ++f) n += a.turn[s][f] != b.turn[s][f] || a.newstate[s][f] != b.newstate[s][f];
        n += a.ownwrite[s] != b.ownwrite[s];
    }
    return n;
}

namespace {

// Uppercase digits give -1 too, as genometext writes lowercase.
int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A decimal number of at most three digits at text[at], below limit.
bool number(const std::string& text, size_t& at, int limit, int& out) {
    size_t start = at;
    out = 0;
    // Up to four digits are taken so that a fourth is noticed and refused below, rather than left
    // over; the value stays under 10000 and cannot overflow.
    while (at < text.size() && at - start < 4 && text[at] >= '0' && text[at] <= '9')
        out = out * 10 + (text[at++] - '0');
    return at > start && at - start <= 3 && out < limit;
}

}  // namespace

int readgenometext(const std::string& text, GenomeTables& g) {
    // 30 digits a state and a space between states.
    if (text.empty() || (text.size() + 1) % 31 != 0) return 0;
    // 61 characters give 62 / 31 = 2 states.
    const size_t states = (text.size() + 1) / 31;
    if (states > MAXSTATES) return 0;
    for (size_t s = 0; s < states; ++s) {
        const size_t at = s * 31;
        if (s + 1 < states && text[at + 30] != ' ') return 0;
        uint8_t bytes[15];
        for (int k = 0; k < 15; ++k) {
            const int hi = hexdigit(text[at + 2 * static_cast<size_t>(k)]);
            const int lo = hexdigit(text[at + 2 * static_cast<size_t>(k) + 1]);
            // The row is stored after all its bytes have been decoded. A bad digit leaves this row
            // alone, but the rows before it are already in g.
            if (hi < 0 || lo < 0) return 0;
            bytes[k] = static_cast<uint8_t>(hi << 4 | lo);
        }
        for (int f = 0; f < FOOTPRINTS; ++f) {
            g.turn[s][f] = bytes[f];
            g.newstate[s][f] = bytes[FOOTPRINTS + f];
        }
        g.ownwrite[s] = bytes[14];
    }
    return static_cast<int>(states);
}

// Applies the items one by one, so those ahead of a faulty one stay in g when it returns false.
// Empty text changes nothing and succeeds.
bool applychanges(const std::string& changes, int states, GenomeTables& g, std::string& error) {
    size_t at = 0;
    while (at < changes.size()) {
        const size_t start = at;
        int s = 0, f = 0, next = 0, turn = 0, own = 0;
        // The checks run left to right and stop at the first failure, so a character is read only
        // after its position was found to be inside the text.
        bool ok = changes[at++] == 's' && number(changes, at, states, s) && at < changes.size();
        if (ok && changes[at] == 'w') {
            ++at;
            ok = number(changes, at, 256, own);
            if (ok) g.ownwrite[s] = static_cast<uint8_t>(own);
        } else if (ok && changes[at] == 'f') {
            ++at;
            // For "s3f1>5t2" this reads f = 1, next = 5 and turn = 2; nothing is stored until the
            // whole item is read. The next state may be any byte, even beyond the rows in use.
            ok = number(changes, at, FOOTPRINTS, f) && at < changes.size() && changes[at++] == '>' &&
                 number(changes, at, 256, next) && at < changes.size() && changes[at++] == 't' &&
                 number(changes, at, 256, turn);
            if (ok) g.newstate[s][f] = static_cast<uint8_t>(next), g.turn[s][f] = static_cast<uint8_t>(turn);
        } else {
            ok = false;
        }
        if (!ok || (at < changes.size() && changes[at] != ' ')) {
            // Without a further space, end is the largest size_t, and the limit of 40 and substr
            // cut the quote to what is there.
            size_t end = changes.find(' ', start);
            error = "\"" + changes.substr(start, std::min<size_t>(end - start, 40)) +
                    "\" is not a change of a genome of " + std::to_string(states) +
                    (states == 1 ? " state" : " states");
            return false;
        }
        if (at < changes.size()) ++at;
    }
    return true;
}

namespace {

// One ant's genome as the colony's statistics compare it: the states it
// reaches, and each entry as one number that is equal exactly when two
// entries agree. Columns of footprints that cannot be sensed, and the eighth
// that pads a row, hold 0 in every ant, so a row compares as one block.
struct Measured {
    bool seen[MAXSTATES];
    // The next state lies in bits 0 to 7, the turn's effect from bit 8 and ownwrite from bit 24.
    // An effect is at most 511, so it ends at bit 16 and the parts never overlap.
    alignas(32) uint32_t entry[MAXSTATES][8];
};

void measure(const Genes& g, const GenomeScope& scope, const uint16_t effect[256], Measured& m) {
    uint32_t keep[FOOTPRINTS];
    for (int f = 0; f < FOOTPRINTS; ++f) keep[f] = (scope.footprints >> f) & 1u ? ~0u : 0u;
    for (int s = 0; s < scope.states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f)
            m.entry[s][f] = (g.newstate[s][f] | static_cast<uint32_t>(effect[g.turn[s][f]]) << 8) & keep[f];
        // Only the own-colour column carries ownwrite, matching entriesagree.
        m.entry[s][FPOWN] |= (static_cast<uint32_t>(g.ownwrite[s]) << 24) & keep[FPOWN];
        m.entry[s][7] = 0;
    }
}

// Compares raw bytes, so turns of equal effect but different value make two genomes distinct
// although their similarity is 1.
bool samerows(const Ant& a, const Ant& b, int states) {
    const size_t n = static_cast<size_t>(states);
    return std::memcmp(a.turn, b.turn, n * FOOTPRINTS) == 0 &&
           std::memcmp(a.newstate, b.newstate, n * FOOTPRINTS) == 0 && std::memcmp(a.ownwrite, b.ownwrite, n) == 0;
}

}  // namespace

ColonyGenomes colonygenomes(const Simulation& sim, const Colony& c) {
    ColonyGenomes out;
    const GenomeScope scope = genomescope(sim, c);
    const int n = activeants(c);
    out.ants = n;
    // A turn's effect for each of its 256 values, worked out once.
    uint16_t effect[256];
    for (int t = 0; t < 256; ++t) effect[t] = static_cast<uint16_t>(turneffect(t, scope.headings));
    int ncolumns = 0;
    for (int f = 0; f < FOOTPRINTS; ++f) ncolumns += (scope.footprints >> f) & 1;
    Measured ants[MAXANTS];
    long reach = 0;
    for (int i = 0; i < n; ++i) {
        const Genes g = genesof(*c.ants[i]);
        const int r = reachable(g, scope, ants[i].seen);
        measure(g, scope, effect, ants[i]);
        reach += r;
        if (r > out.reachmax) out.reachmax = r;
        bool known = false;
        // An ant counts as distinct when no earlier one has the same rows: genomes A, B, A give 2.
        for (int j = 0; j < i && !known; ++j) known = samerows(*c.ants[i], *c.ants[j], scope.states);
        if (!known) ++out.distinct;
    }
    if (n > 0) out.reachmean = static_cast<double>(reach) / n;
    double sum = 0;
    int pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const Measured &a = ants[i], &b = ants[j];
            int rows = 0, equal = 0;
            for (int s = 0; s < scope.states; ++s) {
                if (!a.seen[s] && !b.seen[s]) continue;
                ++rows;
                for (int k = 0; k < 8; ++k) equal += a.entry[s][k] == b.entry[s][k];
            }
            // The padding and the columns left out agree in every row.
            const int entries = rows * ncolumns;
            // With 5 columns in scope and 10 rows, 80 comparisons are made; the 3 columns left out
            // always agree, so 30 come off and equal is out of 50.
            equal -= rows * (8 - ncolumns);
            sum += entries ? static_cast<double>(equal) / entries : 1.0;
            ++pairs;
        }
    // With fewer than two ants there is no pair, and similarity keeps its initial 1.
    if (pairs) out.similarity = sum / pairs;
    return out;
}

}  // namespace quorl
