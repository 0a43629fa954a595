// quorl-sweep slurm: a sweep as a Slurm job array with a summary job after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::sweep {

// The arguments after "slurm"; returns the exit status.
int slurmcommand(const std::vector<std::string>& args);

// What the two batch scripts are made of. Paths are absolute.
struct SlurmJob {
    std::string program;     // quorl-sweep
    std::string experiment;  // EXPERIMENT.toml
    std::string outdir;
    std::string name;  // the job name
    size_t runs = 0;
    uint64_t pertask = 1;
    std::vector<std::string> options;  // sbatch options, one #SBATCH line each
};

// Seconds before its time limit that a task is told to stop and requeue.
constexpr int SLURMWARNING = 120;

uint64_t slurmtasks(const SlurmJob& job);
// The job array: task T runs its share of the runs.
std::string arrayscript(const SlurmJob& job);
// The summary, submitted to start once every task has succeeded.
std::string summaryscript(const SlurmJob& job);

// Whether text can stand in an #SBATCH line as it is: no white space, quote,
// backslash, control character or '%' (which Slurm expands in file names).
bool sbatchplain(const std::string& text);

}  // namespace quorl::sweep
