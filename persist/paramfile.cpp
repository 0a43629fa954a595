/*
 * Moves the parameter fields between a world and text by walking the settings table, so that
 * writing, reading and storing share one order. A load fills a local array first and touches the
 * world only when every field has passed. Applying then stores the fields and runs the steps that
 * depend on them.
 */
#include "persist/paramfile.h"

#include <cstdio>

#include "core/directions.h"
#include "core/random.h"
#include "evolution/headings.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace quorl {

namespace {

const char* const prompt[4] = {
    "Give the name of the parameter file you wish write or read.\n",
    "Specify the name as up to eight characters, followed by a period,\n",
    "followed by the three letters prm.  Like: shmoo.prm\n",
    "Press ENTER when you are done.\n",
};

}  // namespace

void writeparamfields(World& w, std::string& out) {
    for (int i = 0; i < PARAMFIELDS; ++i) appendf(out, "%d ", setting(i).at(w));
}

bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]) {
    for (int i = 0; i < PARAMFIELDS; ++i) {
        const Setting& s = setting(i);
        int32_t v = 0;
        if (!r.number(v, s.what, s.range.lo, s.range.hi)) return false;
        // The range has passed by now, and this adds the rule a file is held to. A statesperant of
        // 6 can lie in range and still be refused, since 6 & 5 is 4.
        if (const char* fault = filefault(s, v)) {
            r.reject(fault);
            return false;
        }
        values[i] = static_cast<int16_t>(v);
    }
    return true;
}

void storeparamfields(World& w, const int16_t values[PARAMFIELDS]) {
    for (int i = 0; i < PARAMFIELDS; ++i) setting(i).at(w) = values[i];
}

// A rank order made for 50 ants can name ant 41 among its first 20, so lowering the count in one
// colony resets the ranks of all of them. Raising it leaves the ranks alone.
void settlecounts(World& w, int16_t oldcolonycount) {
    bool lowered = false;
    for (Colony* c : w.colonies) {
        if (c->antcount > w.params.antspercolony) lowered = true;
        c->antcount = w.params.antspercolony;
    }
    if (lowered)
        for (Colony* c : w.colonies) resetranks(*c);
    if (w.params.colonycount < oldcolonycount) resetcolonyranks(w);
}

bool askparamname(World& w) { return askname(w, prompt, w.paramfilename); }

void saveparams(World& w, const std::string& name) {
    std::string text;
    writeparamfields(w, text);
    savetext(w, name, text);
}

void loadparams(World& w, const std::string& name) {
    OpenProblem problem;
    std::FILE* f = openinput(name, problem);
    if (!f) {
        if (problem == OpenProblem::NotAFile)
            tellnotafile(w, name);
        else
            tellnotfound(w, name);
        return;
    }
    // loadparamsfrom leaves the file open whether it succeeds or not, so closing it falls to this
    // function.
    loadparamsfrom(w, f, name);
    std::fclose(f);
}

void loadparamsfrom(World& w, std::FILE* f, const std::string& name) {
    LayoutReader r(f, name, MAXPARAMFILE);
    int16_t values[PARAMFIELDS];
    if (!readparamfields(r, values)) {
        telldamaged(w, r);
        return;
    }
    applyparamfields(w, values);
}

void applyparamfields(World& w, const int16_t values[PARAMFIELDS]) {
    // Taken before the store, because settlecounts compares it with the count just stored.
    int16_t oldcolonycount = w.params.colonycount;
    storeparamfields(w, values);
    // Must follow the store, as the seed is itself one of the fields.
    rand16(w, static_cast<uint16_t>(w.seed));
    settlecounts(w, oldcolonycount);
    setdirections(w, DIRNEWANTS);
    setrelations(w);
    w.cyclecount = 0;
}

ParamValues currentfields(World& w) {
    ParamValues v{};
    for (int i = 0; i < PARAMFIELDS; ++i) v[i] = setting(i).at(w);
    return v;
}

// The fields go straight into values, so after a failure it may hold those read before the bad one
// and must not be used.
bool readparamfile(const std::string& name, ParamValues& values, std::string& error) {
    OpenProblem problem;
    std::FILE* f = openinput(name, problem);
    if (!f) {
        error = "cannot read the parameter file " + name +
                (problem == OpenProblem::NotAFile ? ": it is not a plain file" : "");
        return false;
    }
    LayoutReader r(f, name, MAXPARAMFILE);
    bool ok = readparamfields(r, values.data());
    std::fclose(f);
    if (!ok) error = r.error();
    return ok;
}

}  // namespace quorl
