// The headless runner's named settings: --set, --params and --show-params,
// what a run started with, the sidecar beside the score log, and the
// command line that gives the same run again.
#pragma once

#include <string>
#include <vector>

#include "persist/settings.h"
#include "platform/headless/runner.h"

namespace quorl {

// Takes "--set NAME=VALUE" or "--params FILE" into start; false with a
// message naming the setting and its range, or the file's fault.
bool addstartsetting(StartSettings& start, const std::string& option, const std::string& value, std::string& error);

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
