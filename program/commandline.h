// What the two programs' command lines share: the help layout, --version,
// option errors and the file to open at start.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/version.h"
#include "persist/settings.h"
#include "program/options.h"
#include "program/program.h"

namespace quorl {

// A parser for one command line (a Taker) with its usage (the synopsis
// lines), the summary that --help prints after it and the notes that end
// the help. Options are added to it by name from the table of options;
// FILE is there already for the programs, --start, --help and --version
// come last, and an argument it does not know is refused.
struct CommandLine {
    CommandLine(std::string program, unsigned taker, std::string usage, std::string summary, std::string notes);

    // Parses; -1 to go on, or the status to end with: 0 after --help or
    // --version (printed), 2 after an error (message and usage printed).
    int parse(int argc, char** argv);
    // The arguments after a command's name, for quorl-sweep's commands.
    int parse(const std::vector<std::string>& args);
    // Prints "program: message" and the usage on standard error; returns 2.
    int fail(const std::string& message) const;
    // The option, when it was given.
    bool given(const std::string& name) const { return app.count(name) > 0; }
    // What the option needs, as told when its value is missing, empty or
    // wrong ("--text needs a file name").
    std::string needsvalue(const std::string& name) const;

    // The option of that name, as its row in the table describes it. A
    // repeated option's last value counts, except for a list, which takes
    // one value each time it is given; a number is held to its row's range.
    CLI::Option* add(const std::string& name, bool& flag);
    CLI::Option* add(const std::string& name, std::string& text);
    CLI::Option* add(const std::string& name, std::vector<std::string>& texts);
    CLI::Option* add(const std::string& name, uint64_t& number);
    CLI::Option* add(const std::string& name, int64_t& number);
    // A CountText option's two values (--snapshot-every K DIR).
    CLI::Option* add(const std::string& name, uint64_t& number, std::string& text);

    std::string program;
    unsigned taker;
    std::string usage;
    CLI::App app;
    StartOptions start;
    // Of a command without FILE: the arguments that are no option, in order.
    std::vector<std::string> operands;
    // Options not in the table go into operands too, for the command to
    // judge (quorl-sweep slurm hands them to sbatch).
    bool passon = false;
    std::FILE* out = stdout;
    std::FILE* err = stderr;

  private:
    bool help_ = false;
    bool version_ = false;
    // Numbers are taken as text and read once parsed.
    std::deque<std::string> numbertexts_;
    std::deque<std::vector<std::string>> pairs_;
    std::vector<std::pair<std::string, std::function<bool()>>> numbers_;
};

// "usage: program [OPTION]... [FILE]" and "program --help | --version".
std::string synopsis(const std::string& program);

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
