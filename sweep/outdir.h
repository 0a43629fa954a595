// The output folder of a sweep: the plan that ties it to one experiment,
// and each run's folder, which appears only when the run is complete.
#pragma once

#include <string>
#include <vector>

#include "sweep/experiment.h"

namespace quorl::sweep {

// The plan as stored in OUTDIR/plan.txt: every run with its condition,
// replicate, seed and the quorl-headless arguments that make it.
std::string plantext(const Experiment& e, const std::vector<PlannedRun>& runs);

// Creates OUTDIR and OUTDIR/runs and stores the plan and a copy of the
// experiment (and its parameter file); refuses an OUTDIR that holds the
// plan of a different experiment. False with a message.
bool prepareoutdir(const std::string& outdir, const Experiment& e, const std::string& plan, std::string& error);

struct PlanRow {
    std::string id;
    int condition = 0;
    int replicate = 0;
    int seed = 0;
    std::string label;
    std::vector<std::string> gridvalues;
};

struct Plan {
    std::string name;
    std::vector<std::string> gridnames;
    std::vector<PlanRow> rows;
};

// Reads OUTDIR/plan.txt; false with a message.
bool readplan(const std::string& outdir, Plan& plan, std::string& error);

std::string runsdir(const std::string& outdir);
std::string rundir(const std::string& outdir, const std::string& id);
bool runcomplete(const std::string& outdir, const std::string& id);

// Writes text under path through a temporary sibling and a rename, so that
// path holds either its old content or all of the new. False on failure.
bool writeatomic(const std::string& path, const std::string& text);
// The whole file, or false.
bool readwhole(const std::string& path, std::string& text);

}  // namespace quorl::sweep
