/*
 * Runs the program once from command-line options and reports on stderr. headlessmain checks the
 * options first, then builds the platform, opens the score log, hooks the signals and runs
 * quorlmain on a World. Faults found before the run end through fail with status 2 and the usage
 * text; afterwards the collected output errors are printed and the program's own status is
 * returned. A signal travels through stopsignal, which the handler sets and the platform gets a
 * pointer to.
 */
#include "platform/headless/runner.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/program.h"
#include "platform/headless/headless.h"

namespace quorl {

namespace {

const char* usage =
    "usage: quorl-headless [--adapter vga|ega|cga|none] [--clock SECONDS] [--keys SCRIPT|@FILE]\n"
    "                      [--cycles N] [--text FILE] [--screen FILE.png] [--no-mouse]\n"
    "                      [--scores FILE.csv] [--frames DIR --every N] [--quiet]\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorl-headless: %s\n%s", message.c_str(), usage);
    return 2;
}

template <typename T>
bool parsenumber(const char* s, T& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    // from_chars stops at the first character it cannot use, so 12x would pass as 12 without the
    // test that it reached the end. A value too large for T comes back as an error in ec.
    return *s && r.ec == std::errc() && r.ptr == end;
}

// INT or TERM asks the program to quit as if ESC was pressed, so that a
// stopped run still closes its files and reports; the process then ends by
// that signal. The quit comes within a cycle, so a repeated signal (some
// tools send one to the process and one to its group) changes nothing.
volatile std::sig_atomic_t stopsignal = 0;

// Storing a sig_atomic_t is about all a handler may do; closing files and printing wait for the
// main flow.
extern "C" void onstopsignal(int sig) { stopsignal = sig; }

// Makes sure frames can be written into dir, creating it when missing.
bool preparedir(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "cannot create the frame directory " + dir;
        return false;
    }
    if (access(dir.c_str(), W_OK) != 0) {
        error = "cannot write into the frame directory " + dir;
        return false;
    }
    return true;
}

}  // namespace

int headlessmain(int argc, char** argv) {
    HeadlessOptions options;
    std::string keys;
    std::string scoresfile;
    bool quiet = false;
    bool everygiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, whatever it looks like: --keys --quiet
        // makes --quiet the script.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--no-mouse") {
            options.mouse = false;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--adapter") {
            if (!value(v)) return fail("--adapter needs a value");
            std::string a = v;
            if (a == "vga")
                options.driver = 9, options.mode = 2;
            else if (a == "ega")
                options.driver = 3, options.mode = 1;
            else if (a == "cga")
                options.driver = 1, options.mode = 4;
            else if (a == "none")
                options.driver = -2, options.mode = 0;
            else
                return fail("--adapter takes vga, ega, cga or none");
        } else if (arg == "--clock") {
            if (!value(v) || !parsenumber(v, options.clock)) return fail("--clock needs whole seconds");
            options.clockgiven = true;
        } else if (arg == "--keys") {
            if (!value(v)) return fail("--keys needs a script");
            if (v[0] == '@') {
                std::ifstream in(v + 1, std::ios::binary);
                if (!in) return fail(std::string("cannot read the script file ") + (v + 1));
                keys.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } else {
                keys = v;
            }
        } else if (arg == "--cycles") {
            // Zero is refused because a cycles of 0 means no limit further down.
            if (!value(v) || !parsenumber(v, options.cycles) || options.cycles == 0)
                return fail("--cycles needs a whole number of at least 1");
        } else if (arg == "--text") {
            if (!value(v) || !*v) return fail("--text needs a file name");
            options.textfile = v;
        } else if (arg == "--screen") {
            if (!value(v) || !*v) return fail("--screen needs a file name");
            options.screenfile = v;
        } else if (arg == "--scores") {
            if (!value(v) || !*v) return fail("--scores needs a file name");
            scoresfile = v;
        } else if (arg == "--frames") {
            if (!value(v) || !*v) return fail("--frames needs a directory");
            options.framesdir = v;
        } else if (arg == "--every") {
            if (!value(v) || !parsenumber(v, options.every) || options.every == 0)
                return fail("--every needs a whole number of cycles, at least 1");
            everygiven = true;
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (!options.framesdir.empty() && !everygiven) return fail("--frames needs --every N");
    if (options.framesdir.empty() && everygiven) return fail("--every goes with --frames DIR");
    std::vector<ScriptItem> script;
    std::string error;
    if (!parsescript(keys, script, error)) return fail(error);
    // Comes after the script has parsed, so that a faulty script leaves no new directory behind.
    if (!options.framesdir.empty() && !preparedir(options.framesdir, error)) return fail(error);

    HeadlessPlatform platform(options, std::move(script));
    if (!platform.outputerror().empty()) {
        std::string e = platform.outputerror();
        // The messages are lines that each end in a newline; fail adds its own.
        e.pop_back();
        return fail(e);
    }
    ScoreLog scores;
    if (!scoresfile.empty() && !scores.open(scoresfile)) return fail(scores.error);
    // Without a limit there is no total to measure against, and redrawing in place needs a
    // terminal. Otherwise out stays null and no line is drawn.
    if (options.cycles && !quiet && isatty(fileno(stderr))) {
        platform.progress.out = stderr;
        platform.progress.total = options.cycles;
    }
    platform.stoprequest = &stopsignal;
    // Hooked only now, with stoprequest already set; during option parsing a signal keeps its
    // usual effect.
    std::signal(SIGINT, onstopsignal);
    std::signal(SIGTERM, onstopsignal);

    double started = nowseconds();
    platform.progress.started = started;
    int status;
    uint64_t cycles;
    {
        // The block destroys the world before the time is taken, the log closed and the errors
        // read, so whatever its end does is included. status and cycles live outside because they
        // are needed after it.
        World world(platform);
        if (scores.file) scores.attach(world);
        status = quorlmain(world);
        cycles = world.cyclesrun;
    }
    double seconds = nowseconds() - started;
    platform.progress.clear();
    scores.close();

    std::string errors = platform.outputerror();
    // The loop below prints only what a newline ends, so this error needs one too.
    if (!scores.error.empty()) errors += scores.error + "\n";
    for (size_t at = 0, end; (end = errors.find('\n', at)) != std::string::npos; at = end + 1)
        std::fprintf(stderr, "quorl-headless: %s\n", errors.substr(at, end - at).c_str());
    std::fprintf(stderr, "quorl-headless: %" PRIu64 " cycles in %.3f s, %.0f cycles/s%s\n", cycles, seconds,
                 seconds > 0 ? static_cast<double>(cycles) / seconds : 0.0,
                 platform.stopped() ? ", stopped by a signal" : "");
    // Dying by a signal does not flush stdio, so that is done first. Restoring the default action
    // before raising lets the parent see a death by signal, not an exit status. If the platform
    // did not stop for the signal, the program's status is returned as usual.
    if (platform.stopped() && stopsignal) {
        std::fflush(nullptr);
        std::signal(static_cast<int>(stopsignal), SIG_DFL);
        std::raise(static_cast<int>(stopsignal));
    }
    return status;
}

}  // namespace quorl
