// quorl-headless: the program on the in-memory platform, driven by a script.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persist/settings.h"
#include "platform/headless/headless.h"
#include "program/headless/events.h"
#include "program/headless/records.h"
#include "program/options.h"
#include "program/program.h"

namespace quorl {

// The adapters detection can be made to report, by --adapter and by an
// experiment's adapter key: the class and mode it then gives. "none" is no
// graphics hardware, on which the program stops at once.
struct Adapter {
    const char* name;
    int16_t driver, mode;
};
inline constexpr Adapter ADAPTERS[] = {{"vga", 9, 2}, {"ega", 3, 1}, {"cga", 1, 4}, {"none", -2, 0}};
// The adapter of that name, or null.
const Adapter* findadapter(std::string_view name);
// The name of the adapter the options report.
const char* adaptername(const HeadlessOptions& options);

// Everything one headless run needs, as the command line gives it.
struct RunConfig {
    HeadlessOptions options;
    std::string keys;            // the script's text
    std::string scoresfile;      // also writes scoresfile + ".json", the sidecar
    std::string worldfile;       // the world file of the final world
    bool replaceframes = false;  // old frames in the frame directory go
    bool quiet = false;
    StartSettings settings;  // --set and --params
    bool showparams = false;
    std::atomic<uint64_t>* cyclecounter = nullptr;  // see HeadlessPlatform
    StartOptions start;                             // the file to open at start, and --start
    std::vector<RunEvent> events;                   // --at, in order of their cycles
    RecordsOptions records;                         // the evolution records
    // Checkpoints (program/headless/checkpoint.h): the file, written every
    // checkpointevery cycles (0: only at the end) and at the last boundary
    // of a run that its cycle limit or a stop request ends.
    std::string checkpointfile;
    uint64_t checkpointevery = 0;
    // Go on from this checkpoint; the output options given beside it (their
    // names here) must name what the checkpoint names.
    std::string resumefile;
    std::vector<std::string> resumegiven;
    // The outputs of this config replace the checkpoint's, each on or off
    // as there: the folder they are in has moved (quorl-sweep's runs).
    bool resumemoved = false;
};

// An output of a run: its row in the table of options, where config keeps
// its file name and, for one with a count (--frames, --snapshot-every),
// where that goes.
struct OutputField {
    const OptionRow* row;
    std::string* file;
    uint64_t* count;
};
// In the order of the table, which is the order command lines name them.
std::vector<OutputField> outputfields(RunConfig& config);

// Reads the command line into config. Returns -1 to go on and run, or the
// exit status to end with after the message has been printed.
int parseargs(int argc, char** argv, RunConfig& config);

// What a run left behind.
struct RunResult {
    bool ran = false;  // false: refused before anything ran (status 2, the reason in errors)
    int status = 0;    // the program's own exit status, or 2 for bad input
    uint64_t cycles = 0;
    double seconds = 0;
    bool stopped = false;    // ended early by stoprequest
    std::string errors;      // output failures, one a line; empty when all went well
    bool started = false;    // the program reached the title page's key
    ParamValues settings{};  // the settings there, once any given were applied
    int16_t clockseed = 0;   // the seed the clock gave before that
    int64_t clock = 0;       // the time of day the program saw at start
    uint64_t resumedat = 0;  // the cycle a continued run went on from
};

// Runs the program once on its own in-memory platform. Nothing is printed:
// the program's standard output goes to stdoutcapture when given (else to the
// process's standard output) and failures are in the result. Several runs may
// go on at once on different threads. stoprequest also ends a wait for an
// output's reader that takes nothing. From the first run on, SIGPIPE is
// ignored in the whole process (unless it has a handler), so that a reader
// that leaves fails its output only.
RunResult runheadless(const RunConfig& config, const std::atomic<int>* stoprequest = nullptr,
                      std::string* stdoutcapture = nullptr, bool progressline = false);

// The exit status of a run that ended: bad input 2, an output that could not
// be written whole 3, else the program's own.
constexpr int OUTPUTFAILED = 3;
int exitstatus(const RunResult& r);

int headlessmain(int argc, char** argv);

}  // namespace quorl
