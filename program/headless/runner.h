// quorl-headless: the program on the in-memory platform, driven by a script.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/headless/headless.h"

namespace quorl {

// Everything one headless run needs, as the command line gives it.
struct RunConfig {
    HeadlessOptions options;
    std::string keys;  // the script's text
    std::string scoresfile;
    bool quiet = false;
};

// Reads the command line into config. Returns -1 to go on and run, or the
// exit status to end with after the message has been printed.
int parseargs(int argc, char** argv, RunConfig& config);

// What a run left behind.
struct RunResult {
    bool ran = false;  // false: refused before anything ran (status 2, the reason in errors)
    int status = 0;    // the program's own exit status, or 2 for bad input
    uint64_t cycles = 0;
    double seconds = 0;
    bool stopped = false;  // ended early by stoprequest
    std::string errors;    // output failures, one a line; empty when all went well
};

// Runs the program once on its own in-memory platform. Nothing is printed:
// the program's standard output goes to stdoutcapture when given (else to the
// process's standard output) and failures are in the result. Several runs may
// go on at once on different threads.
RunResult runheadless(const RunConfig& config, volatile std::sig_atomic_t* stoprequest = nullptr,
                      std::string* stdoutcapture = nullptr, bool progressline = false);

int headlessmain(int argc, char** argv);

}  // namespace quorl
