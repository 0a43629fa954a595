#include "persist/paramfile.h"

#include <array>
#include <cstdio>

#include "core/directions.h"
#include "core/random.h"
#include "evolution/headings.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace quorl {

namespace {

constexpr int STATESFIELD = 9;

std::array<int16_t*, PARAMFIELDS> fieldsof(World& w) {
    Params& p = w.params;
    return {&p.preyvalue,
            &p.predatorvalue,
            &p.foodvalue,
            &p.crapvalue,
            &p.wallvalue,
            &p.gametype,
            &p.traillength,
            &p.antspercolony,
            &p.colonycount,
            &p.statesperant,
            &p.breedcycles,
            &p.screenwrap,
            &p.dirset,
            &w.colonies[0]->breedmethods,
            &w.colonies[1]->breedmethods,
            &w.colonies[2]->breedmethods,
            &w.colonies[3]->breedmethods,
            &w.colonies[4]->breedmethods,
            &w.colonies[5]->breedmethods,
            &w.seed,
            &w.mazeon,
            &w.mazex,
            &w.mazey,
            &w.foodon,
            &w.foodcount,
            &w.foodx[0],
            &w.foody[0],
            &w.foodxradius[0],
            &w.foodyradius[0],
            &w.foodx[1],
            &w.foody[1],
            &w.foodxradius[1],
            &w.foodyradius[1],
            &w.foodx[2],
            &w.foody[2],
            &w.foodxradius[2],
            &w.foodyradius[2],
            &p.linetrails};
}

const char* const prompt[4] = {
    "Give the name of the parameter file you wish write or read.\n",
    "Specify the name as up to eight characters, followed by a period,\n",
    "followed by the three letters prm.  Like: shmoo.prm\n",
    "Press ENTER when you are done.\n",
};

}  // namespace

void writeparamfields(World& w, std::string& out) {
    for (int16_t* f : fieldsof(w)) appendf(out, "%d ", *f);
}

bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]) {
    for (int i = 0; i < PARAMFIELDS; ++i) {
        int32_t v = 0;
        if (!r.number(v, setting(i).what, setting(i).lo, setting(i).hi)) return false;
        if (i == STATESFIELD && (v & (v - 1)) != 0) {
            r.reject("not a power of two");
            return false;
        }
        values[i] = static_cast<int16_t>(v);
    }
    return true;
}

void storeparamfields(World& w, const int16_t values[PARAMFIELDS]) {
    auto f = fieldsof(w);
    for (int i = 0; i < PARAMFIELDS; ++i) *f[i] = values[i];
}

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
    int16_t oldcolonycount = w.params.colonycount;
    storeparamfields(w, values);
    rand16(w, static_cast<uint16_t>(w.seed));
    settlecounts(w, oldcolonycount);
    setdirections(w, 0);
    setrelations(w);
    w.cyclecount = 0;
}

ParamValues currentfields(World& w) {
    ParamValues v{};
    auto f = fieldsof(w);
    for (int i = 0; i < PARAMFIELDS; ++i) v[i] = *f[i];
    return v;
}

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
