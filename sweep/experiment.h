// An experiment: base settings, a grid of settings whose cross product is
// the set of conditions, replicates of each, and the outputs each run keeps.
// Its runs come in one fixed order, the same on every machine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "persist/settings.h"
#include "program/headless/runner.h"

namespace quorl::sweep {

// The outputs each run keeps, by their [outputs] key (the rows of the
// table of options that have one): 1 or 0, or for a key that is a count
// (frames, antstats, snapshots) the count, 0 for none.
struct Outputs {
    Outputs();  // each at its row's default
    std::map<std::string, uint64_t> value;
};

struct GridAxis {
    int setting = 0;
    std::vector<int16_t> values;
};

// An event every run gets (as --at): keys typed, or settings read as a
// parameter file holding them would be, at a cycle or at the end of the
// cycle of a breeding, which each run converts with the breedcycles it
// starts from.
struct ExperimentEvent {
    int line = 0;           // of its [[events]] header
    uint64_t cycle = 0;     // or, when 0,
    uint64_t breeding = 0;  // at cycle breeding * (breedcycles + 1)
    std::string keys;       // or, when empty,
    std::vector<std::pair<int, int16_t>> set;
};

// One of the named conditions of [[conditions]]: settings that go
// together, crossed with the grid.
struct NamedCondition {
    std::string name;
    std::vector<std::pair<int, int16_t>> settings;
};

struct Experiment {
    std::string path;  // the file as named
    std::string name;
    uint64_t cycles = 0;
    int replicates = 1;
    int64_t seed = 1000;          // replicate r runs with the setting seed = seed + r
    std::vector<int16_t> seeds;   // or, when given, with seeds[r]
    int64_t clock = 0;            // the time of day every run sees
    std::string adapter = "vga";  // the adapter detection reports: vga, ega, cga or none
    std::string paramsfile;
    bool hasbase = false;
    ParamValues base{};
    std::vector<std::pair<int, int16_t>> settings;  // [settings], file order
    std::vector<GridAxis> grid;                     // [grid], file order
    std::vector<NamedCondition> conditions;         // [[conditions]], file order
    std::vector<ExperimentEvent> events;            // [[events]], file order
    std::string metric = "top-last10";              // what the summary compares runs by
    Outputs outputs;
};

// Reads and checks an experiment file. Every problem found is one line
// "FILE:LINE: what is wrong; what is allowed" in errors; false when any.
bool loadexperiment(const std::string& path, Experiment& e, std::vector<std::string>& errors);

struct PlannedRun {
    std::string id;  // the run's folder name under OUTDIR/runs
    int condition = 0;
    std::string conditionname;  // of [[conditions]], or empty
    int replicate = 0;
    int16_t seed = 0;
    std::vector<int16_t> gridvalues;  // one per grid axis
    // The run with its outputs named as in its folder (scores.csv,
    // final.wld, final.png, frames/).
    RunConfig config;
};

// Every run in the fixed order: the named conditions, slowest, each crossed
// with the grid (the first axis slowest next), and within each condition
// its replicates.
std::vector<PlannedRun> planruns(const Experiment& e);
// The number of runs, and run k of that order alone: what a command that
// does a few runs of a large experiment plans.
size_t runcount(const Experiment& e);
PlannedRun planrun(const Experiment& e, size_t k);
// The ids alone, in the same order.
std::vector<std::string> runids(const Experiment& e);
// "traillength=100 colonycount=4", or "base" without a grid.
std::string conditionlabel(const Experiment& e, const std::vector<int16_t>& gridvalues);
// The same with the run's named condition first: "sex-only traillength=100".
std::string conditionlabel(const Experiment& e, const PlannedRun& run);

// The runs a task of a job array takes: those with index task*perTask up to
// task*perTask+perTask-1 (fewer at the end, none past it).
std::vector<size_t> taskslice(size_t runs, uint64_t task, uint64_t perTask);

}  // namespace quorl::sweep
