// The sidecar beside the score log (version, settings, seed, clock, script)
// and what goes into it: the settings a run starts from, as --show-params
// prints them, and the command line that gives the same run again.
#pragma once

#include <string>
#include <vector>

#include "persist/settings.h"
#include "persist/settingsargs.h"
#include "program/headless/runner.h"

namespace quorl {

// What --show-params prints: the settings the run would start from.
std::string showsettings(const RunConfig& config);

// The arguments of quorl-headless that make this run again (without the
// program's name); with outputs, the output options as well.
std::vector<std::string> commandline(const RunConfig& config, bool outputs);
// The arguments as one line for a POSIX shell, each quoted where needed.
std::string shellline(const std::vector<std::string>& args);
// One argument quoted for a POSIX shell where it needs to be.
std::string shellquote(const std::string& arg);

// The record beside a score log: version, settings, seed, clock, script.
std::string sidecartext(const RunConfig& config, const RunResult& result);

}  // namespace quorl
