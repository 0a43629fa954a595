/*
 * Writes a world as text and reads such text back into a WorldRecord. Both directions follow one
 * order: cycle count, parameter fields, then each colony's line and its ants with their state
 * tables, so a change to worldtext needs its match in readrecord and readant. The counts among the
 * parameter fields decide how much is read after them. readworld hands the record to its caller,
 * while checkworld only wants to know that it reads.
 */
#include "persist/worldfile.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/alloc.h"
#include "persist/fileio.h"
#include "persist/paramfile.h"

namespace quorl {

namespace {

constexpr int16_t MAXPOSITION = 4095;

// The ant and colony numbers in the heading are read and dropped; an ant's place in the file
// decides which one it is.
bool readant(LayoutReader& r, AntRecord& a, int i, int j, int states) {
    r.place(i, j);
    int32_t v = 0;
    if (!r.text(" Ant") || !r.number(v, "ant number") || !r.text(" of Colony") || !r.number(v, "colony number") ||
        !r.text(": x"))
        return false;
    if (!r.number(v, "x", 0, MAXPOSITION)) return false;
    a.x = static_cast<int16_t>(v);
    if (!r.text(" y") || !r.number(v, "y", 0, MAXPOSITION)) return false;
    a.y = static_cast<int16_t>(v);
    if (!r.text(" direction") || !r.number(v, "direction", 0, 255)) return false;
    a.direction = static_cast<uint8_t>(v);
    // The word readcolor stands before the footprint, and footprint before
    // the colour read.
    if (!r.text(" readcolor") || !r.number(v, "footprint, after the word readcolor", 0, FPCRAP)) return false;
    a.footprint = static_cast<uint8_t>(v);
    if (!r.text(" footprint") || !r.number(v, "readcolor, after the word footprint", 0, 255)) return false;
    a.readcolor = static_cast<uint8_t>(v);
    if (!r.text(" energy") || !r.number(v, "energy", -MAXENERGY, MAXENERGY)) return false;
    a.energy = static_cast<int16_t>(v);
    if (!r.text(" OldState ReadColor NewState Turn Writecolor")) return false;
    for (int s = 0; s < states; ++s) {
        for (int f = 0; f < FOOTPRINTS; ++f) {
            r.place(i, j, s, f);
            if (!r.number(v, "old state")) return false;
            // The first two columns only repeat the loop counters: the row for state 2, footprint
            // 1 must begin with 2 1. Anything else means the rows have slipped.
            if (v != s) {
                r.reject("where " + std::to_string(s) + " belongs");
                return false;
            }
            if (!r.number(v, "footprint")) return false;
            if (v != f) {
                r.reject("where " + std::to_string(f) + " belongs");
                return false;
            }
            // Bounded by the file's own state count, so with 8 states a genome can only lead to
            // states 0 to 7.
            if (!r.number(v, "newstate", 0, states - 1)) return false;
            a.newstate[s][f] = static_cast<uint8_t>(v);
            if (!r.number(v, "turn", 0, 255)) return false;
            a.turn[s][f] = static_cast<uint8_t>(v);
            // Only the FPOWN row carries a fifth number, just as worldtext writes it.
            if (f == FPOWN) {
                if (!r.number(v, "ownwrite", 0, 1)) return false;
                a.ownwrite[s] = static_cast<uint8_t>(v);
            }
        }
    }
    return true;
}

bool readrecord(LayoutReader& r, WorldRecord& rec) {
    int32_t v = 0;
    if (!r.number(v, "cyclecount")) return false;
    rec.cyclecount = static_cast<int16_t>(v);
    if (!readparamfields(r, rec.params)) return false;
    // These counts have passed their range checks, so the product below is at least 2 and at most
    // MAXCOLONIES times MAXANTS.
    int ants = rec.params[FIELDANTS], colonies = rec.params[FIELDCOLONIES], states = rec.params[FIELDSTATES];
    // Room for every ant, but each one made only when the file comes to it.
    rec.ants.clear();
    const int records = colonies * ants;
    bool room = !allocfails(AllocKind::AntRecords, records);
    if (room) {
        try {
            // Reserving the full number here keeps emplace_back below from growing the vector,
            // which could throw outside this try.
            rec.ants.reserve(static_cast<size_t>(records));
        } catch (const std::bad_alloc&) {
            room = false;
        }
    }
    if (!room) {
        r.nomemory();
        return false;
    }
    for (int i = 0; i < colonies; ++i) {
        r.place(i);
        if (!r.text(" Colony") || !r.number(v, "colony line")) return false;
        for (int j = 0; j < ants; ++j)
            if (!readant(r, rec.ants.emplace_back(), i, j, states)) return false;
    }
    return true;
}

}  // namespace

// On failure rec keeps whatever was read before the fault, so only a true result makes it usable.
bool readworld(std::FILE* file, const std::string& name, WorldRecord& rec, std::string& error) {
    LayoutReader r(file, name, MAXWORLDFILE);
    if (readrecord(r, rec)) return true;
    error = r.error();
    return false;
}

bool checkworld(LayoutReader& r) {
    std::unique_ptr<WorldRecord> rec(allocate<WorldRecord>(AllocKind::WorldRecord, 0));
    if (!rec) {
        r.nomemory();
        return false;
    }
    return readrecord(r, *rec);
}

std::string worldtext(World& w) {
    const Params& p = w.sim.params;
    std::string text;
    appendf(text, "%d ", w.sim.cyclecount);
    writeparamfields(w, text);
    for (int i = 0; i < p.colonycount; ++i) {
        Colony& c = colony(w, i);
        appendf(text, "\n Colony %d \n", i);
        for (int j = 0; j < p.antspercolony; ++j) {
            // Ants are written in rank order, so the number in the file is a rank and not a slot:
            // if rank[0] is 7, ants[7] becomes Ant 0.
            const Ant& a = *c.ants[c.rank[j]];
            // The footprint is printed after the word readcolor and the colour after footprint,
            // the order readant expects. Changing one side alone would exchange the two values on
            // loading.
            appendf(text, "\n Ant %d of Colony %d:  x %d y %d direction %d readcolor %d footprint %d energy %d\n", j, i,
                    a.x, a.y, a.direction, a.footprint, a.readcolor, a.energy);
            text += "OldState  ReadColor   NewState  Turn  Writecolor\n";
            for (int s = 0; s < p.statesperant; ++s) {
                for (int f = 0; f < FOOTPRINTS; ++f) {
                    appendf(text, "%d %d %d %d ", s, f, a.newstate[s][f], a.turn[s][f]);
                    if (f == FPOWN) appendf(text, "%d ", a.ownwrite[s]);
                    text += "\n";
                }
            }
        }
    }
    return text;
}

}  // namespace quorl
