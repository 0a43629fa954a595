#include "sweep/experiment.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "persist/paramfile.h"
#include "platform/files.h"

namespace quorl::sweep {

namespace {

constexpr uint64_t MAXCYCLES = 1000000000;  // the longest wait a script holds
constexpr int64_t MAXREPLICATES = 100000;
constexpr size_t MAXRUNS = 100000;  // the plan of each is held in memory

const char* const topkeys =
    "name, cycles, replicates, seed, seeds, clock, adapter, params, [settings], [grid], [outputs]";
const char* const outputkeys =
    "scores, world, screen, colonystats, lineage (true or false), frames (cycles between frames, 0 for none), "
    "antstats, snapshots (breedings between records, 0 for none)";

struct Checker {
    std::string file;
    std::vector<std::string>& errors;

    void at(const toml::source_region& where, const std::string& message) {
        errors.push_back(file + ":" + std::to_string(where.begin.line) + ": " + message);
    }
    void at(const toml::node& n, const std::string& message) { at(n.source(), message); }

    // A whole number in lo..hi, or a message.
    bool integer(const toml::node& n, const std::string& what, int64_t lo, int64_t hi, int64_t& out) {
        auto v = n.value_exact<int64_t>();
        if (!v || *v < lo || *v > hi) {
            at(n, what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        out = *v;
        return true;
    }

    // A setting's value: a whole number in its range.
    bool settingvalue(const toml::node& n, int index, const std::string& where, int16_t& out) {
        auto v = n.value_exact<int64_t>();
        if (!v) {
            at(n, std::string(setting(index).name) + where + " must be a whole number: " + settingrange(index));
            return false;
        }
        std::string error;
        if (!checksetting(index, *v, error)) {
            at(n, error + where);
            return false;
        }
        out = static_cast<int16_t>(*v);
        return true;
    }

    // A setting's name that may stand in [settings] or [grid].
    int settingname(const toml::key& k, const char* table) {
        int index = findsetting(k.str());
        if (index < 0) {
            at(k.source(), "unknown setting \"" + std::string(k.str()) + "\" in [" + table +
                               "]; the settings are: " + settingnames());
            return -1;
        }
        if (k.str() == "seed") {
            at(k.source(), std::string("seed cannot stand in [") + table +
                               "]: each replicate's seed is the top-level seed plus the replicate number");
            return -1;
        }
        return index;
    }
};

// Tables keep their keys sorted; the file order is the order of their lines.
std::vector<std::pair<const toml::key*, const toml::node*>> infileorder(const toml::table& t) {
    std::vector<std::pair<const toml::key*, const toml::node*>> members;
    for (auto&& [k, v] : t) members.emplace_back(&k, &v);
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        auto pa = a.first->source().begin, pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return members;
}

std::string fmtvalue(int16_t v) { return std::to_string(v); }

// The line of the first character outside ASCII that stands outside a
// comment, or 0. The reader's own tests of such characters are unsound for
// some of them (in keys, values and strings alike), so they are refused
// before it sees them; every name and value of an experiment is ASCII.
int strayunicode(const std::string& text) {
    int line = 1;
    size_t i = 0;
    auto starts = [&](const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line, ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (starts("\"\"\"") || starts("'''")) {
            const std::string close = text.substr(i, 3);
            i += 3;
            while (i < text.size() && !starts(close.c_str())) {
                if (static_cast<unsigned char>(text[i]) >= 0x80) return line;
                if (text[i] == '\\' && close[0] == '"') ++i;
                if (i < text.size() && text[i] == '\n') ++line;
                ++i;
            }
            i += 3;
        } else if (c == '"' || c == '\'') {
            ++i;
            while (i < text.size() && text[i] != static_cast<char>(c) && text[i] != '\n') {
                if (static_cast<unsigned char>(text[i]) >= 0x80) return line;
                if (text[i] == '\\' && c == '"') ++i;
                ++i;
            }
            if (i < text.size() && text[i] != '\n') ++i;
        } else if (c >= 0x80) {
            return line;
        } else {
            ++i;
        }
    }
    return 0;
}

}  // namespace

bool loadexperiment(const std::string& path, Experiment& e, std::vector<std::string>& errors) {
    e = Experiment{};
    e.path = path;
    // An experiment file is a page or two; a larger one is no experiment.
    constexpr size_t MAXEXPERIMENTFILE = 1024 * 1024;
    std::string text, why;
    if (!readbounded(path, MAXEXPERIMENTFILE, text, why)) {
        errors.push_back(path + ": cannot read the experiment file (" + why + ")");
        return false;
    }
    if (int line = strayunicode(text)) {
        errors.push_back(path + ":" + std::to_string(line) +
                         ": a character outside ASCII is allowed in a comment only");
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& err) {
        errors.push_back(path + ":" + std::to_string(err.source().begin.line) + ": " + std::string(err.description()));
        return false;
    }
    Checker c{path, errors};
    size_t before = errors.size();
    bool sawname = false, sawcycles = false;
    const toml::table* settingstable = nullptr;
    const toml::table* gridtable = nullptr;
    for (auto [kp, vp] : infileorder(root)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        std::string key(k.str());
        int64_t n = 0;
        if (key == "name") {
            sawname = true;
            auto s = v.value_exact<std::string>();
            if (!s || s->empty() || s->size() > 200)
                c.at(v, "name must be a string of 1 to 200 characters");
            else
                e.name = *s;
        } else if (key == "cycles") {
            sawcycles = true;
            if (c.integer(v, "cycles", 1, static_cast<int64_t>(MAXCYCLES), n)) e.cycles = static_cast<uint64_t>(n);
        } else if (key == "replicates") {
            if (c.integer(v, "replicates", 1, MAXREPLICATES, n)) e.replicates = static_cast<int>(n);
        } else if (key == "seed") {
            c.integer(v, "seed", -32768, 32767, e.seed);
        } else if (key == "seeds") {
            const toml::array* list = v.as_array();
            if (!list || list->empty()) {
                c.at(v, "seeds must be a list of one seed per replicate, like [17, 4242, -3]");
                continue;
            }
            for (const toml::node& item : *list) {
                int64_t s = 0;
                if (!c.integer(item, "each of seeds", -32768, 32767, s)) continue;
                if (s == 0)
                    c.at(item, "a seed of 0 cannot be set (it draws instead); seeds are -32768 to 32767 but 0");
                else if (std::find(e.seeds.begin(), e.seeds.end(), s) != e.seeds.end())
                    c.at(item, "seeds lists " + std::to_string(s) + " twice");
                e.seeds.push_back(static_cast<int16_t>(s));
            }
        } else if (key == "clock") {
            c.integer(v, "clock", 0, int64_t{1} << 40, e.clock);
        } else if (key == "adapter") {
            auto s = v.value_exact<std::string>();
            if (!s || (*s != "vga" && *s != "ega" && *s != "cga" && *s != "none"))
                c.at(v, "adapter must be \"vga\", \"ega\", \"cga\" or \"none\"");
            else
                e.adapter = *s;
        } else if (key == "params") {
            auto s = v.value_exact<std::string>();
            if (!s || s->empty()) {
                c.at(v, "params must name a parameter file, as a string");
                continue;
            }
            // A relative name is taken from the experiment file's folder.
            std::filesystem::path p(*s);
            if (p.is_relative()) p = std::filesystem::path(path).parent_path() / p;
            e.paramsfile = p.lexically_normal().string();
            std::string error;
            if (readparamfile(e.paramsfile, e.base, error))
                e.hasbase = true;
            else
                c.at(v, "params: " + error);
        } else if (key == "settings") {
            settingstable = v.as_table();
            if (!settingstable) c.at(v, "settings must be a table, [settings] with name = value lines");
        } else if (key == "grid") {
            gridtable = v.as_table();
            if (!gridtable) c.at(v, "grid must be a table, [grid] with name = [values] lines");
        } else if (key == "outputs") {
            const toml::table* t = v.as_table();
            if (!t) {
                c.at(v, std::string("outputs must be a table; its keys are ") + outputkeys);
                continue;
            }
            for (auto [okp, ovp] : infileorder(*t)) {
                std::string ok(okp->str());
                bool* flag = ok == "scores"   ? &e.outputs.scores
                             : ok == "world"  ? &e.outputs.world
                             : ok == "screen" ? &e.outputs.screen
                             : ok == "colonystats" ? &e.outputs.colonystats
                             : ok == "lineage"     ? &e.outputs.lineage
                                                   : nullptr;
                if (flag) {
                    auto b = ovp->value_exact<bool>();
                    if (!b)
                        c.at(*ovp, "outputs." + ok + " must be true or false");
                    else
                        *flag = *b;
                } else if (ok == "frames") {
                    if (c.integer(*ovp, "outputs.frames", 0, static_cast<int64_t>(MAXCYCLES), n))
                        e.outputs.frames = static_cast<uint64_t>(n);
                } else if (ok == "antstats" || ok == "snapshots") {
                    if (c.integer(*ovp, "outputs." + ok, 0, static_cast<int64_t>(MAXCYCLES), n))
                        (ok == "antstats" ? e.outputs.antstats : e.outputs.snapshots) = static_cast<uint64_t>(n);
                } else {
                    c.at(okp->source(), "unknown key \"" + ok + "\" in [outputs]; its keys are " + outputkeys);
                }
            }
        } else {
            c.at(k.source(), "unknown key \"" + key + "\"; the keys are " + topkeys);
        }
    }
    if (!sawname) errors.push_back(path + ":1: the experiment needs a name, like name = \"trail\"");
    if (!sawcycles)
        errors.push_back(path + ":1: the experiment needs cycles, the cycles of each run, like cycles = 200000");

    if (settingstable) {
        for (auto [kp, vp] : infileorder(*settingstable)) {
            int index = c.settingname(*kp, "settings");
            int16_t value = 0;
            if (index >= 0 && c.settingvalue(*vp, index, " in [settings]", value))
                e.settings.emplace_back(index, value);
        }
    }
    if (gridtable) {
        if (gridtable->empty()) c.at(*gridtable, "[grid] is empty: give at least one setting with a list of values");
        for (auto [kp, vp] : infileorder(*gridtable)) {
            int index = c.settingname(*kp, "grid");
            if (index < 0) continue;
            const toml::array* list = vp->as_array();
            if (!list || list->empty()) {
                c.at(*vp, std::string(setting(index).name) + " in [grid] must be a list of one or more values, like [" +
                              "100, 800]: " + settingrange(index));
                continue;
            }
            for (auto [other, value] : e.settings)
                if (other == index)
                    c.at(kp->source(), std::string(setting(index).name) +
                                           " stands in both [settings] and [grid]; give it in one of them");
            GridAxis axis;
            axis.setting = index;
            for (const toml::node& item : *list) {
                int16_t value = 0;
                if (!c.settingvalue(item, index, " in [grid]", value)) continue;
                if (std::find(axis.values.begin(), axis.values.end(), value) != axis.values.end())
                    c.at(item, std::string(setting(index).name) + " in [grid] lists " + fmtvalue(value) + " twice");
                axis.values.push_back(value);
            }
            e.grid.push_back(axis);
        }
    }
    if (const toml::node* list = root.get("seeds")) {
        const toml::node* reps = root.get("replicates");
        if (root.get("seed"))
            c.at(*list, "give seed (the first of consecutive seeds) or seeds (a list), not both");
        else if (reps && reps->value_exact<int64_t>() && *reps->value_exact<int64_t>() != int64_t(e.seeds.size()))
            c.at(*reps, "replicates is " + std::to_string(*reps->value_exact<int64_t>()) + " but seeds lists " +
                            std::to_string(e.seeds.size()) + "; one seed per replicate");
        e.replicates = static_cast<int>(e.seeds.size());
    }
    // Every replicate's seed must be one the generator can be started from.
    if (errors.size() == before && e.seeds.empty()) {
        int64_t last = e.seed + e.replicates - 1;
        if (last > 32767 || (e.seed <= 0 && last >= 0)) {
            auto where = root.get("seed") ? root.get("seed")->source() : root.source();
            c.at(where, "the replicates' seeds run from seed to seed + replicates - 1 = " + std::to_string(last) +
                            ", which must stay within -32768..32767 and must not pass 0 (a seed of 0 draws instead)");
        }
    }
    if (errors.size() == before) {
        size_t runs = static_cast<size_t>(e.replicates);
        for (const GridAxis& a : e.grid) runs *= a.values.size();
        if (runs > MAXRUNS)
            errors.push_back(path + ":1: the experiment has " + std::to_string(runs) + " runs; at most " +
                             std::to_string(MAXRUNS) + " are allowed");
    }
    return errors.size() == before;
}

std::string conditionlabel(const Experiment& e, const std::vector<int16_t>& gridvalues) {
    if (e.grid.empty()) return "base";
    std::string label;
    for (size_t i = 0; i < e.grid.size(); ++i) {
        if (i) label += ' ';
        label += std::string(setting(e.grid[i].setting).name) + "=" + fmtvalue(gridvalues[i]);
    }
    return label;
}

std::vector<PlannedRun> planruns(const Experiment& e) {
    size_t conditions = 1;
    for (const GridAxis& a : e.grid) conditions *= a.values.size();
    int width = static_cast<int>(std::to_string(std::max(e.replicates - 1, 0)).size());

    std::vector<PlannedRun> runs;
    runs.reserve(conditions * static_cast<size_t>(e.replicates));
    for (size_t c = 0; c < conditions; ++c) {
        // The first axis changes slowest.
        std::vector<int16_t> values(e.grid.size());
        size_t rest = c;
        for (size_t i = e.grid.size(); i-- > 0;) {
            values[i] = e.grid[i].values[rest % e.grid[i].values.size()];
            rest /= e.grid[i].values.size();
        }
        std::string prefix;
        for (size_t i = 0; i < e.grid.size(); ++i)
            prefix += std::string(setting(e.grid[i].setting).name) + "-" + fmtvalue(values[i]) + "_";
        for (int r = 0; r < e.replicates; ++r) {
            PlannedRun run;
            std::string rep = std::to_string(r);
            run.id = prefix + "r" + std::string(static_cast<size_t>(width) - rep.size(), '0') + rep;
            run.condition = static_cast<int>(c);
            run.replicate = r;
            run.seed = e.seeds.empty() ? static_cast<int16_t>(e.seed + r) : e.seeds[static_cast<size_t>(r)];
            run.gridvalues = values;

            RunConfig& cfg = run.config;
            cfg.options.clock = e.clock;
            cfg.options.clockgiven = true;
            const char* adapters[4] = {"vga", "ega", "cga", "none"};
            const int16_t drivers[4] = {9, 3, 1, -2}, modes[4] = {2, 1, 4, 0};
            for (int k = 0; k < 4; ++k)
                if (e.adapter == adapters[k]) cfg.options.driver = drivers[k], cfg.options.mode = modes[k];
            cfg.keys = "ENTER wait:" + std::to_string(e.cycles);
            cfg.quiet = true;
            // As changes to the defaults, so that the same run is one
            // quorl-headless command line of --set options.
            ParamValues v = e.hasbase ? e.base : defaultfields(0);
            for (auto [index, value] : e.settings) v[index] = value;
            for (size_t i = 0; i < e.grid.size(); ++i) v[e.grid[i].setting] = values[i];
            v[findsetting("seed")] = run.seed;
            const ParamValues defaults = defaultfields(0);
            cfg.settings.given = true;
            for (int i = 0; i < PARAMFIELDS; ++i)
                if (v[i] != defaults[i] || i == findsetting("seed")) cfg.settings.changes.emplace_back(i, v[i]);
            if (e.outputs.scores) cfg.scoresfile = "scores.csv";
            if (e.outputs.world) cfg.worldfile = "final.wld";
            if (e.outputs.screen) cfg.options.screenfile = "final.png";
            if (e.outputs.frames) {
                cfg.options.framesdir = "frames";
                cfg.options.every = e.outputs.frames;
            }
            if (e.outputs.colonystats) cfg.records.colonystats = "colonystats.csv";
            if (e.outputs.antstats) cfg.records.antstats = "antstats.csv", cfg.records.antevery = e.outputs.antstats;
            if (e.outputs.lineage) cfg.records.lineage = "lineage.csv";
            if (e.outputs.snapshots)
                cfg.records.snapshotdir = "snapshots", cfg.records.snapshotevery = e.outputs.snapshots;
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

std::vector<std::string> runids(const Experiment& e) {
    std::vector<std::string> ids;
    for (PlannedRun& r : planruns(e)) ids.push_back(std::move(r.id));
    return ids;
}

std::vector<size_t> taskslice(size_t runs, uint64_t task, uint64_t perTask) {
    std::vector<size_t> slice;
    if (perTask == 0 || task > runs / perTask) return slice;
    for (uint64_t i = task * perTask; i < (task + 1) * perTask && i < runs; ++i)
        slice.push_back(static_cast<size_t>(i));
    return slice;
}

}  // namespace quorl::sweep
