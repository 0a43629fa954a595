// The output folder of a sweep: the plan that ties it to one experiment,
// each run's folder, which appears only when the run is complete, and the
// claims by which processes sharing the folder split the runs between them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sweep/experiment.h"

namespace quorl::sweep {

// The plan as stored in OUTDIR/plan.txt: every run with its condition,
// replicate, seed and the quorl-headless arguments that make it. The head
// is the lines before the runs, the line one run's (without its newline).
std::string plantext(const Experiment& e, const std::vector<PlannedRun>& runs);
std::string planhead(const Experiment& e);
std::string planline(const Experiment& e, const PlannedRun& run);

// Creates OUTDIR and OUTDIR/runs and stores the plan and a copy of the
// experiment (and its parameter file); refuses an OUTDIR that holds the
// plan of a different experiment. Of processes preparing a new OUTDIR at
// once exactly one stores its plan. False with a message.
bool prepareoutdir(const std::string& outdir, const Experiment& e, const std::string& plan, std::string& error);

// Whether OUTDIR was prepared for this very experiment, told without
// planning it: its copies of the experiment and the parameter file are
// the given files byte for byte and its plan has the head and the number
// of runs the experiment gives. Then lines holds the plan's run lines, in
// order, viewing into plan. False (and nothing said) when any of it is not
// so; prepareoutdir then decides.
bool preparedfor(const std::string& outdir, const Experiment& e, std::string& plan,
                 std::vector<std::string_view>& lines);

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

// The whole of a regular file, or false.
bool readwhole(const std::string& path, std::string& text);

// This machine's name, whole, as every name of a temporary or a claim holds it.
std::string hostname();
// The name of a temporary of STEM made by process pid of host:
// STEM.tmp-HOST-PID-SERIAL. Unique per process through the serial.
std::string tempname(const std::string& stem, const std::string& host, long pid, unsigned serial);
std::string tempname(const std::string& stem);
// Whether name is such a temporary of host; its process id in pid.
bool temporaryof(const std::string& name, const std::string& host, long& pid);

// A claim on a run (or on writing the summary): a small file made at once
// with its content by link(2), which fails when the file is there already,
// on a local or a network filesystem alike. Its content is "HOST\tPID\tTEMP\n",
// TEMP the name of the holder's temporary folder for the run. The holder
// refreshes its time now and then; see claimdead for when another process
// may take it over.
std::string claimpath(const std::string& outdir, const std::string& id);
std::string summaryclaimpath(const std::string& outdir);
std::string claimcontent(const std::string& temp);

enum class Claimed { Mine, Other, Failed };
// Mine: made with content. Other: there already, its content in holder
// (empty when it could not be read). Failed: error says why.
Claimed claim(const std::string& path, const std::string& content, std::string& holder, std::string& error);
// Moves the claim holding content (as it was seen) out of the way; false
// when it is no longer that claim. The caller claims again after it.
bool takeover(const std::string& path, const std::string& content);
// Removes the claim if it still holds content.
void release(const std::string& path, const std::string& content);
// A claim's holder is gone when it was made on this machine (host) by a
// process that no longer exists. Another machine's holder cannot be asked;
// its claim counts as dead once its time has not moved for STALECLAIM
// seconds, which run measures while it waits on it.
bool holdergone(const std::string& content, const std::string& host);
constexpr double STALECLAIM = 120;
constexpr double CLAIMBEAT = 10;  // how often a holder refreshes its claims
// The temporary folder a claim names, or "".
std::string claimtemp(const std::string& content);

// A path that would break a shell command line read line by line: one with
// a control character. The first such character's description, or "".
std::string controlcharacter(const std::string& path);

}  // namespace quorl::sweep
