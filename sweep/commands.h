// The subcommands of quorl-sweep, one file each. Each takes the arguments
// after its own name and returns the exit status: 0 done, 1 a run or an
// output failed, 2 bad input (nothing was run).
#pragma once

#include <string>
#include <vector>

namespace quorl::sweep {

using Args = std::vector<std::string>;

int runcommand(const Args& args);
int summarizecommand(const Args& args);
int listcommand(const Args& args);

// Writes summary.csv, conditions.csv and the two plots of OUTDIR; false
// when something could not be written (told on standard error).
bool summarize(const std::string& outdir, bool quiet);

// Prints "quorl-sweep: message" on standard error.
void tell(const std::string& message);
// The path of the running quorl-sweep, for commands that call it again.
std::string selfpath();

}  // namespace quorl::sweep
