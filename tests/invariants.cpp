/*
 * Tests a world against the rules the simulation relies on and reports the first one broken as
 * text, or an empty string if all hold. Plain ranges and counts come first, since the later loops
 * use them as bounds and indexes. The tables built from the world's state are then compared with
 * what that state gives now. Some findings are excused by limits the caller passes in, such as an
 * ant that has not moved since an earlier look. Allowance gathers data of that kind from one call
 * to the next, in flat arrays indexed by colony * MAXANTS + ant.
 */
#include "tests/invariants.h"

#include <cstdio>

#include "behaviour/sense.h"
#include "behaviour/step.h"
#include "display/trailpaint.h"
#include "display/trails.h"
#include "platform/platform.h"

namespace quorl::test {

namespace {

bool headingcount(int n) {
    switch (n) {
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
        case 32:
        case 64:
        case 128:
            return true;
        default:
            return false;
    }
}

// The first n entries name 0..n-1 each once; entry i beyond them is i.
bool permutation(const int16_t* table, int size, int n, std::string& why) {
    // Sized for the larger of the two limits because ant ranks and colony ranks both pass through
    // here. The caller must have checked n against its own limit first.
    bool seen[MAXANTS > MAXCOLONIES ? MAXANTS : MAXCOLONIES] = {};
    for (int i = 0; i < n; ++i) {
        int v = table[i];
        // The range test has to precede seen[v], or a bad value would index outside the array. No
        // search for missing values is needed: n entries in range without a repeat must cover
        // 0..n-1. With n = 3, the entries 0, 2, 2 fail at entry 2.
        if (v < 0 || v >= n || seen[v]) {
            why = "entry " + std::to_string(i) + " is " + std::to_string(v) + " among the first " + std::to_string(n);
            return false;
        }
        seen[v] = true;
    }
    for (int i = n; i < size; ++i)
        if (table[i] != i) {
            why = "entry " + std::to_string(i) + " beyond the active ones is " + std::to_string(table[i]);
            return false;
        }
    return true;
}

std::string ant(int c, int j) { return "colony " + std::to_string(c) + " ant " + std::to_string(j) + ": "; }

}  // namespace

std::string checkinvariants(const World& w, const InvariantLimits& limits) {
    const Params& p = w.sim.params;
    auto num = [](long v) { return std::to_string(v); };
    if (p.colonycount < 1 || p.colonycount > MAXCOLONIES) return "colonycount " + num(p.colonycount);
    if (p.antspercolony < 2 || p.antspercolony > MAXANTS) return "antspercolony " + num(p.antspercolony);
    if (p.traillength < 2 || p.traillength > TRAILSLOTS) return "traillength " + num(p.traillength);
    int states = p.statesperant;
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 6 & 5 is 4 and
    // fails.
    if (states < 1 || states > MAXSTATES || (states & (states - 1)) != 0) return "statesperant " + num(states);
    if (p.dirset < 0 || p.dirset > 9) return "dirset " + num(p.dirset);
    if (w.controls.slowdown < 0 || w.controls.slowdown > 64) return "slowdown " + num(w.controls.slowdown);
    // Covers the inactive colonies as well, because the packed genome loop further down
    // dereferences every slot.
    for (int c = 0; c < MAXCOLONIES; ++c)
        if (!w.sim.colonies[c]) return "colony " + num(c) + " is not allocated";
    std::string why;
    if (!permutation(w.sim.colonyrank, MAXCOLONIES, p.colonycount, why)) return "colonyrank: " + why;
    int top = toplimit(w);
    // A negative lastmaxx means no earlier screen is known, so nothing is excused on that ground.
    bool screenchanged = limits.lastmaxx >= 0 && (limits.lastmaxx != w.screen.maxx ||
                                                  limits.lastmaxy != w.screen.maxy || limits.lasttop != top);
    for (int c = 0; c < p.colonycount; ++c) {
        const Colony& col = *w.sim.colonies[c];
        std::string cn = "colony " + num(c) + ": ";
        // Ties antcount to the range already checked, which keeps the rank test and the ant loops
        // inside their arrays.
        if (col.antcount != p.antspercolony)
            return cn + "antcount " + num(col.antcount) + " but antspercolony " + num(p.antspercolony);
        if (!headingcount(col.directions)) return cn + "directions " + num(col.directions);
        if (col.zaprate < 0 || col.zaprate > 20) return cn + "zaprate " + num(col.zaprate);
        if (col.breedmethods < 0 || col.breedmethods > 7) return cn + "breedmethods " + num(col.breedmethods);
        if (!permutation(col.rank, MAXANTS, col.antcount, why)) return cn + "rank: " + why;
        for (int j = 0; j < col.antcount; ++j) {
            const Ant* a = col.ants[j];
            if (!a) return ant(c, j) + "not allocated";
            if (!headingcount(a->directions)) return ant(c, j) + "directions " + num(a->directions);
            const bool unsettled = limits.headingsunsettled || (limits.unsettled && limits.unsettled[c * MAXANTS + j]);
            if (a->direction >= a->directions && !unsettled)
                return ant(c, j) + "direction " + num(a->direction) + " of " + num(a->directions);
            // The limit can only widen the range. With 4 states, an allowance of 8 lets state 6
            // pass, while an allowance of 2 or none is raised to 4.
            int allowed = limits.statesallowed ? limits.statesallowed[c * MAXANTS + j] : 0;
            if (allowed < states) allowed = states;
            if (a->state >= allowed) return ant(c, j) + "state " + num(a->state) + " with statesperant " + num(states);
            if (a->energy < -MAXENERGY || a->energy > MAXENERGY) return ant(c, j) + "energy " + num(a->energy);
            if (a->trailpos < 0 || a->trailpos >= p.traillength)
                return ant(c, j) + "trailpos " + num(a->trailpos) + " with traillength " + num(p.traillength);
            if (a->trailfull != 0 && a->trailfull != 1) return ant(c, j) + "trailfull " + num(a->trailfull);
            if (a->footprint > FPBLOCKED) return ant(c, j) + "footprint " + num(a->footprint);
            // lasty is read whenever lastx is set, so the caller must supply both or neither.
            bool stood = limits.lastx && limits.lastx[c * MAXANTS + j] == a->x && limits.lasty[c * MAXANTS + j] == a->y;
            // The row at top is already outside: y runs from top + 1 to maxy, x from 0 to maxx. An
            // ant left outside passes while it stands still, or if the screen limits changed.
            if ((a->x < 0 || a->x > w.screen.maxx || a->y <= top || a->y > w.screen.maxy) && !stood && !screenchanged)
                return ant(c, j) + "position " + num(a->x) + "," + num(a->y) + " outside the playfield";
            // Only rows below the current state count are checked. Their targets must stay below
            // it too, so that no transition leads out of the active states.
            for (int s = 0; s < states; ++s) {
                for (int f = 0; f < FOOTPRINTS; ++f)
                    if (a->newstate[s][f] >= states)
                        return ant(c, j) + "newstate[" + num(s) + "][" + num(f) + "] is " + num(a->newstate[s][f]) +
                               " with statesperant " + num(states);
                if (a->ownwrite[s] > 1) return ant(c, j) + "ownwrite[" + num(s) + "] is " + num(a->ownwrite[s]);
            }
        }
    }
    // The frame first: a screen or trail changed without a rebuild shows in
    // the ants' tables too. Until the next pass holds the sense tables, the
    // kept pass may follow the game they were built for.
    PointFrame fresh = buildpointframe(w);
    // Taken from the sense values the world holds now, so it must be set before the comparison.
    fresh.pass = cyclepass(p, w.sim.sensevalues[5]);
    if (!(w.sim.pointframe == fresh)) return "the point frame differs from the screen and parameters";
    // The step reads the packed genome: it must say what the tables say, in
    // every record, since a raised count brings inactive ants in as they are.
    for (int c = 0; c < MAXCOLONIES; ++c)
        for (int j = 0; j < MAXANTS; ++j)
            if (const Ant* a = w.sim.colonies[c]->ants[j]; a && unpackedrow(*a) >= 0)
                return ant(c, j) + "packed genome row " + num(unpackedrow(*a)) + " differs from the genome";
    // So must the places and trail rings of the active ants it reads as
    // offsets (any change of counts rebuilds them all).
    for (int c = 0; c < p.colonycount; ++c)
        for (int j = 0; j < w.sim.colonies[c]->antcount; ++j)
            if (const Ant* a = w.sim.colonies[c]->ants[j]; a && unbuilthot(w, *a) >= 0) {
                // The result is a code: below TRAILSLOTS it is a ring slot, TRAILSLOTS itself is
                // the place, and the next two are heading tables. A negative result means
                // everything agrees.
                const int s = unbuilthot(w, *a);
                if (s == TRAILSLOTS + 1) return ant(c, j) + "headings after a turn or steps differ from its headings";
                if (s == TRAILSLOTS + 2) return ant(c, j) + "segment shapes or reach box differ from its headings";
                return ant(c, j) + (s == TRAILSLOTS ? "place" : "trail ring slot " + num(s)) +
                       " differs from its offset";
            }
    if (w.platform.surface.pixels[Surface::GUARD] != 0) return "the guard byte after the screen is not 0";
    if (std::string listed = unbuiltactive(w); !listed.empty()) return listed;
    if (std::string table = unbuiltsense(w); !table.empty()) return table;
    return {};
}

// Positions are kept for inactive ants as well, so one brought in by a raised count has an earlier
// place to compare with. If these values serve as the last ones in a check, call this after it;
// otherwise every ant would seem to have stood still.
void Allowance::update(const World& w) {
    watch(w);
    known = true;
    maxx = w.screen.maxx;
    maxy = w.screen.maxy;
    top = toplimit(w);
    for (int c = 0; c < MAXCOLONIES; ++c) {
        if (!w.sim.colonies[c]) continue;
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant* a = w.sim.colonies[c]->ants[j];
            if (!a) continue;
            x[c * MAXANTS + j] = a->x;
            y[c * MAXANTS + j] = a->y;
        }
    }
}

void Allowance::watch(const World& w) {
    int16_t count = w.sim.params.statesperant;
    for (int c = 0; c < MAXCOLONIES; ++c) {
        if (!w.sim.colonies[c]) continue;
        for (int j = 0; j < MAXANTS; ++j) {
            const Ant* a = w.sim.colonies[c]->ants[j];
            if (!a) continue;
            int16_t& al = states[c * MAXANTS + j];
            // The allowance follows the count up at once but comes down only when the ant's state
            // fits. If the count drops from 8 to 4 while an ant is in state 6, its allowance stays
            // 8 until a call finds it below 4.
            if (a->state < count || al < count) al = count;
        }
    }
}

void Allowance::loaded() {
    for (bool& u : unsettled) u = true;
}

// Clears the mark for active ants only; the others keep it until a call finds them active. The
// counts are capped here because this can run on a world that has not been checked.
void Allowance::moved(const World& w) {
    const int colonies = w.sim.params.colonycount < MAXCOLONIES ? w.sim.params.colonycount : MAXCOLONIES;
    for (int c = 0; c < colonies; ++c) {
        if (!w.sim.colonies[c]) continue;
        const int ants = w.sim.colonies[c]->antcount < MAXANTS ? w.sim.colonies[c]->antcount : MAXANTS;
        for (int j = 0; j < ants; ++j) unsettled[c * MAXANTS + j] = false;
    }
}

}  // namespace quorl::test
