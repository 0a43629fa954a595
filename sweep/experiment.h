// An experiment: base settings, a grid of settings whose cross product is
// the set of conditions, replicates of each, and the outputs each run keeps.
// Its runs come in one fixed order, the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/settings.h"
#include "program/headless/runner.h"

namespace quorl::sweep {

struct Outputs {
    bool scores = true;   // scores.csv (and its sidecar scores.csv.json)
    bool world = true;    // final.wld
    bool screen = true;   // final.png
    uint64_t frames = 0;  // every so many cycles into frames/; 0: none
    bool colonystats = true;  // colonystats.csv
    uint64_t antstats = 0;    // antstats.csv every so many breedings; 0: none
    bool lineage = true;      // lineage.csv and genomes.csv
    uint64_t snapshots = 0;   // a world file into snapshots/ every so many breedings; 0: none
};

struct GridAxis {
    int setting = 0;
    std::vector<int16_t> values;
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
    Outputs outputs;
};

// Reads and checks an experiment file. Every problem found is one line
// "FILE:LINE: what is wrong; what is allowed" in errors; false when any.
bool loadexperiment(const std::string& path, Experiment& e, std::vector<std::string>& errors);

struct PlannedRun {
    std::string id;  // the run's folder name under OUTDIR/runs
    int condition = 0;
    int replicate = 0;
    int16_t seed = 0;
    std::vector<int16_t> gridvalues;  // one per grid axis
    // The run with its outputs named as in its folder (scores.csv,
    // final.wld, final.png, frames/).
    RunConfig config;
};

// Every run in the fixed order: conditions in the cross product of the
// grid (the first axis slowest), and within each its replicates.
std::vector<PlannedRun> planruns(const Experiment& e);
// The number of runs, and run k of that order alone: what a command that
// does a few runs of a large experiment plans.
size_t runcount(const Experiment& e);
PlannedRun planrun(const Experiment& e, size_t k);
// The ids alone, in the same order.
std::vector<std::string> runids(const Experiment& e);
// "traillength=100 colonycount=4", or "base" without a grid.
std::string conditionlabel(const Experiment& e, const std::vector<int16_t>& gridvalues);

// The runs a task of a job array takes: those with index task*perTask up to
// task*perTask+perTask-1 (fewer at the end, none past it).
std::vector<size_t> taskslice(size_t runs, uint64_t task, uint64_t perTask);

}  // namespace quorl::sweep
