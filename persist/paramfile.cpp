#include "persist/paramfile.h"

#include <cstdio>

#include "platform/files.h"

namespace quorl {

void writeparamfields(World& w, std::string& out) {
    for (int i = 0; i < PARAMFIELDS; ++i) appendf(out, "%d ", setting(i).at(w));
}

bool readparamfields(LayoutReader& r, int16_t values[PARAMFIELDS]) {
    for (int i = 0; i < PARAMFIELDS; ++i) {
        const Setting& s = setting(i);
        int32_t v = 0;
        if (!r.number(v, s.what, s.range.lo, s.range.hi)) return false;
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

ParamValues currentfields(World& w) {
    ParamValues v{};
    for (int i = 0; i < PARAMFIELDS; ++i) v[i] = setting(i).at(w);
    return v;
}

bool readparamsfrom(std::FILE* f, const std::string& name, ParamValues& values, std::string& error) {
    LayoutReader r(f, name, MAXPARAMFILE);
    if (readparamfields(r, values.data())) return true;
    error = r.error();
    return false;
}

bool readparamfile(const std::string& name, ParamValues& values, std::string& error) {
    OpenProblem problem;
    std::FILE* f = openinput(name, problem);
    if (!f) {
        error = "cannot read the parameter file " + name +
                (problem == OpenProblem::NotAFile ? ": it is not a plain file" : "");
        return false;
    }
    bool ok = readparamsfrom(f, name, values, error);
    std::fclose(f);
    return ok;
}

}  // namespace quorl
