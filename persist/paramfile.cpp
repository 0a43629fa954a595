#include "persist/paramfile.h"

#include <array>
#include <cstdio>

#include "core/directions.h"
#include "core/random.h"
#include "evolution/headings.h"
#include "platform/platform.h"

namespace quorl {

namespace {

struct Field {
    const char* what;
    int32_t lo, hi;
};

constexpr int32_t ANY16LO = -32768, ANY16HI = 32767;

constexpr Field fields[PARAMFIELDS] = {
    {"preyvalue", ANY16LO, ANY16HI},
    {"predatorvalue", ANY16LO, ANY16HI},
    {"foodvalue", ANY16LO, ANY16HI},
    {"crapvalue", ANY16LO, ANY16HI},
    {"wallvalue", ANY16LO, ANY16HI},
    {"gametype", 0, 1},
    {"traillength", 2, 800},
    {"antspercolony", 2, 7},
    {"colonycount", 1, 6},
    {"statesperant", 1, MAXSTATES},
    {"breedcycles", ANY16LO, ANY16HI},
    {"screenwrap", 0, 1},
    {"dirset", 0, 9},
    {"breedmethods of colony 1", 0, 7},
    {"breedmethods of colony 2", 0, 7},
    {"breedmethods of colony 3", 0, 7},
    {"breedmethods of colony 4", 0, 7},
    {"breedmethods of colony 5", 0, 7},
    {"breedmethods of colony 6", 0, 7},
    {"seed", ANY16LO, ANY16HI},
    {"mazeon", 0, 1},
    {"mazex", ANY16LO, ANY16HI},
    {"mazey", ANY16LO, ANY16HI},
    {"foodon", 0, 1},
    {"foodcount", 0, 2},
    {"foodx of slot 0", ANY16LO, ANY16HI},
    {"foody of slot 0", ANY16LO, ANY16HI},
    {"foodxradius of slot 0", ANY16LO, ANY16HI},
    {"foodyradius of slot 0", ANY16LO, ANY16HI},
    {"foodx of slot 1", ANY16LO, ANY16HI},
    {"foody of slot 1", ANY16LO, ANY16HI},
    {"foodxradius of slot 1", ANY16LO, ANY16HI},
    {"foodyradius of slot 1", ANY16LO, ANY16HI},
    {"foodx of slot 2", ANY16LO, ANY16HI},
    {"foody of slot 2", ANY16LO, ANY16HI},
    {"foodxradius of slot 2", ANY16LO, ANY16HI},
    {"foodyradius of slot 2", ANY16LO, ANY16HI},
    {"linetrails", 0, 1},
};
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
        if (!r.number(v, fields[i].what, fields[i].lo, fields[i].hi)) return false;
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
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) {
        tellnotfound(w, name);
        return;
    }
    LayoutReader r(f, name);
    int16_t values[PARAMFIELDS];
    bool ok = readparamfields(r, values);
    std::fclose(f);
    if (!ok) {
        telldamaged(w, r);
        return;
    }
    int16_t oldcolonycount = w.params.colonycount;
    storeparamfields(w, values);
    rand16(w, static_cast<uint16_t>(w.seed));
    settlecounts(w, oldcolonycount);
    setdirections(w, 0);
    setrelations(w);
    w.cyclecount = 0;
}

}  // namespace quorl
