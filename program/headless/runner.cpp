#include "program/headless/runner.h"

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

#include "platform/headless/headless.h"
#include "program/program.h"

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
    return *s && r.ec == std::errc() && r.ptr == end;
}

// INT or TERM asks the program to quit as if ESC was pressed, so that a
// stopped run still closes its files and reports; the process then ends by
// that signal. The quit comes within a cycle, so a repeated signal (some
// tools send one to the process and one to its group) changes nothing.
volatile std::sig_atomic_t stopsignal = 0;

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

int parseargs(int argc, char** argv, RunConfig& config) {
    HeadlessOptions& options = config.options;
    std::string& keys = config.keys;
    bool everygiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--no-mouse") {
            options.mouse = false;
        } else if (arg == "--quiet") {
            config.quiet = true;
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
            config.scoresfile = v;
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
    return -1;
}

RunResult runheadless(const RunConfig& config, volatile std::sig_atomic_t* stoprequest, std::string* stdoutcapture,
                      bool progressline) {
    RunResult result;
    auto bad = [&](std::string message) {
        while (!message.empty() && message.back() == '\n') message.pop_back();
        result.status = 2;
        result.errors = message + "\n";
        return result;
    };
    const HeadlessOptions& options = config.options;
    std::vector<ScriptItem> script;
    std::string error;
    if (!parsescript(config.keys, script, error)) return bad(error);
    if (!options.framesdir.empty() && !preparedir(options.framesdir, error)) return bad(error);

    HeadlessPlatform platform(options, std::move(script));
    platform.capture = stdoutcapture;
    if (!platform.outputerror().empty()) return bad(platform.outputerror());
    ScoreLog scores;
    if (!config.scoresfile.empty() && !scores.open(config.scoresfile)) return bad(scores.error);
    if (progressline && options.cycles && !config.quiet && isatty(fileno(stderr))) {
        platform.progress.out = stderr;
        platform.progress.total = options.cycles;
    }
    platform.stoprequest = stoprequest;

    double started = nowseconds();
    platform.progress.started = started;
    result.ran = true;
    {
        World world(platform);
        if (scores.file) scores.attach(world);
        result.status = quorlmain(world);
        result.cycles = world.cyclesrun;
    }
    result.seconds = nowseconds() - started;
    platform.progress.clear();
    scores.close();

    result.errors = platform.outputerror();
    if (!scores.error.empty()) result.errors += scores.error + "\n";
    result.stopped = platform.stopped();
    return result;
}

int headlessmain(int argc, char** argv) {
    RunConfig config;
    if (int status = parseargs(argc, argv, config); status >= 0) return status;
    std::signal(SIGINT, onstopsignal);
    std::signal(SIGTERM, onstopsignal);
    RunResult r = runheadless(config, &stopsignal, nullptr, true);
    if (!r.ran) {
        std::string e = r.errors;
        e.pop_back();
        return fail(e);
    }
    for (size_t at = 0, end; (end = r.errors.find('\n', at)) != std::string::npos; at = end + 1)
        std::fprintf(stderr, "quorl-headless: %s\n", r.errors.substr(at, end - at).c_str());
    std::fprintf(stderr, "quorl-headless: %" PRIu64 " cycles in %.3f s, %.0f cycles/s%s\n", r.cycles, r.seconds,
                 r.seconds > 0 ? static_cast<double>(r.cycles) / r.seconds : 0.0,
                 r.stopped ? ", stopped by a signal" : "");
    if (r.stopped && stopsignal) {
        std::fflush(nullptr);
        std::signal(static_cast<int>(stopsignal), SIG_DFL);
        std::raise(static_cast<int>(stopsignal));
    }
    return r.status;
}

}  // namespace quorl
