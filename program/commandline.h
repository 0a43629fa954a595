// What the two programs' command lines share: the help layout, --version,
// option errors and the file to open at start.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

#include "core/version.h"
#include "persist/settings.h"

#include "program/program.h"

namespace quorl {

// A parser for program with its usage (the synopsis lines), the summary that
// --help prints after it and the notes that end the help. Options are then
// added to it; FILE is there already, --start, --help and --version come
// last, and an argument it does not know is refused.
struct CommandLine {
    CommandLine(std::string program, std::string usage, std::string summary, std::string notes);

    // Parses; -1 to go on, or the status to end with: 0 after --help or
    // --version (printed), 2 after an error (message and usage printed).
    int parse(int argc, char** argv);
    // Prints "program: message" and the usage on standard error; returns 2.
    int fail(const std::string& message) const;
    // The option, when it was given.
    bool given(const std::string& name) const { return app.count(name) > 0; }
    // What the option needs, as told when its value is missing or empty.
    std::string needsvalue(const std::string& name) const;

    std::string program;
    std::string usage;
    CLI::App app;
    StartOptions start;
    // What an option needs when its value is missing ("--text needs a file
    // name"); "needs a value" when not given here.
    std::map<std::string, std::string> needs;

  private:
    bool help_ = false;
    bool version_ = false;
};

// Checks the start file, if any, before anything opens, and tells its kind;
// false with the message set (the program then ends with status 1).
bool checkstartfile(StartOptions& start, std::string& message);

// Adds --params, --set and --show-params, which every program takes; they
// fill settings once parsed (see takesettings).
struct SettingsOptions {
    std::vector<std::string> params;  // more than one is refused
    std::vector<std::string> sets;
    bool show = false;
    void add(CommandLine& cl);
    // Into settings; false with the message (a wrong setting or file).
    bool take(StartSettings& settings, std::string& error) const;
};

// The window program's command line; -1 to go on, or the status to end with.
int windowargs(int argc, char** argv, StartOptions& start, StartSettings& settings);

}  // namespace quorl
