// quorl-sweep run: every run of an experiment not yet complete, on worker
// threads of this process, each on its own in-memory platform.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/json.h"
#include "platform/headless/headless.h"
#include "program/headless/startsettings.h"
#include "sweep/commands.h"
#include "sweep/experiment.h"
#include "sweep/outdir.h"

#ifndef QUORL_VERSION
#define QUORL_VERSION "unknown"
#endif

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: quorl-sweep run EXPERIMENT.toml OUTDIR [--jobs N] [--only RUNID]... [--task T --runs-per-task K]\n"
    "                       [--no-summary] [--quiet]\n";

int bad(const std::string& message) {
    tell(message);
    std::fputs(usage, stderr);
    return 2;
}

// A lock-free atomic: the handler sets it, every worker reads it.
std::atomic<int> stopsignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void onsweepsignal(int sig) { stopsignal.store(sig, std::memory_order_relaxed); }

bool wholenumber(const std::string& s, uint64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    out = v;
    return true;
}

enum class Outcome { Done, AlreadyDone, Failed, Stopped };

struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    size_t finished = 0;  // runs that ended one way or another
    size_t done = 0;
    uint64_t cycles = 0;
    std::vector<std::string> failures;
};

std::string runjson(const Experiment& e, const PlannedRun& run, const RunResult& r) {
    JsonObject condition;
    for (size_t i = 0; i < e.grid.size(); ++i)
        condition.number(setting(e.grid[i].setting).name, int64_t{run.gridvalues[i]});
    JsonObject settings;
    for (int i = 0; i < PARAMFIELDS; ++i) settings.number(setting(i).name, int64_t{r.settings[i]});
    std::vector<std::string> command = commandline(run.config, true);
    command.insert(command.begin(), "quorl-headless");
    JsonObject o;
    o.text("program", "quorl-sweep")
        .text("version", QUORL_VERSION)
        .text("experiment", e.name)
        .text("run", run.id)
        .number("condition", int64_t{run.condition})
        .raw("conditionvalues", condition.str(1))
        .number("replicate", int64_t{run.replicate})
        .number("seed", int64_t{run.seed})
        .number("clock", int64_t{r.clock})
        .number("cycles", static_cast<int64_t>(r.cycles))
        .number("seconds", r.seconds)
        .raw("settings", settings.str(1))
        .strings("command", command)
        .text("commandline", "cd runs/" + run.id + " && " + shellline(command));
    return o.str() + "\n";
}

// One run into a temporary sibling of its folder, renamed into place once
// everything is written.
Outcome runone(const std::string& outdir, const Experiment& e, const PlannedRun& run, std::string& failure,
               uint64_t& cycles, std::atomic<uint64_t>* counter) {
    if (runcomplete(outdir, run.id)) return Outcome::AlreadyDone;
    static std::atomic<unsigned> serial{0};
    char host[64] = "host";
    ::gethostname(host, sizeof host - 1);
    fs::path temp = fs::path(runsdir(outdir)) /
                    ("." + run.id + ".tmp-" + host + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::error_code ec;
    fs::remove_all(temp, ec);
    if (!fs::create_directory(temp, ec)) {
        failure = "cannot create " + temp.string();
        return Outcome::Failed;
    }
    RunConfig config = run.config;
    config.cyclecounter = counter;
    auto inside = [&](std::string& name) {
        if (!name.empty()) name = (temp / name).string();
    };
    inside(config.scoresfile);
    inside(config.worldfile);
    inside(config.options.screenfile);
    inside(config.options.framesdir);
    for (std::string* f : {&config.records.colonystats, &config.records.antstats, &config.records.lineage,
                           &config.records.snapshotdir})
        inside(*f);
    std::string stdoutcapture;
    RunResult r = runheadless(config, &stopsignal, &stdoutcapture);
    cycles = r.cycles;
    Outcome outcome = Outcome::Done;
    if (r.stopped) {
        outcome = Outcome::Stopped;
    } else if (!r.ran || r.status != 0 || !r.errors.empty()) {
        failure = r.errors.empty() ? "exit status " + std::to_string(r.status) : r.errors;
        while (!failure.empty() && failure.back() == '\n') failure.pop_back();
        outcome = Outcome::Failed;
    } else if (!writeatomic((temp / "run.json").string(), runjson(e, run, r))) {
        failure = "cannot write " + (temp / "run.json").string();
        outcome = Outcome::Failed;
    } else {
        fs::rename(temp, rundir(outdir, run.id), ec);
        // Another process sharing the folder may have finished it first.
        if (ec && !runcomplete(outdir, run.id)) {
            failure = "cannot rename " + temp.string() + " to " + rundir(outdir, run.id) + ": " + ec.message();
            outcome = Outcome::Failed;
        }
        if (!ec) return outcome;
    }
    fs::remove_all(temp, ec);
    return outcome;
}

std::string hostname() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "host";
    return host;
}

// Removes what runs of this machine left behind when their process was
// killed: temporary folders whose process no longer exists. Those of other
// machines sharing the folder are theirs to look after.
void removeleftovers(const std::string& outdir) {
    std::error_code ec;
    const std::string mine = "-" + hostname() + "-";
    for (const fs::directory_entry& entry : fs::directory_iterator(runsdir(outdir), ec)) {
        std::string name = entry.path().filename().string();
        size_t tmp = name.rfind(".tmp-");
        if (name[0] != '.' || tmp == std::string::npos) continue;
        std::string rest = name.substr(tmp + 4);  // -HOST-PID-SERIAL
        size_t last = rest.rfind('-');
        if (last == std::string::npos || last == 0) continue;
        size_t before = rest.rfind('-', last - 1);
        if (before == std::string::npos || rest.substr(0, before + 1) != mine) continue;
        long pid = std::atol(rest.substr(before + 1, last - before - 1).c_str());
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}

}  // namespace

int runcommand(const Args& args) {
    std::vector<std::string> positional, only;
    uint64_t jobs = std::thread::hardware_concurrency(), task = 0, pertask = 0;
    bool hastask = false, haspertask = false, nosummary = false, quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--jobs") {
            if (!value(v) || !wholenumber(v, jobs) || jobs == 0 || jobs > 4096)
                return bad("--jobs needs a number of threads from 1 to 4096");
        } else if (a == "--only") {
            if (!value(v) || v.empty()) return bad("--only needs a run id");
            only.push_back(v);
        } else if (a == "--task") {
            if (!value(v) || !wholenumber(v, task)) return bad("--task needs a task number, counting from 0");
            hastask = true;
        } else if (a == "--runs-per-task") {
            if (!value(v) || !wholenumber(v, pertask) || pertask == 0)
                return bad("--runs-per-task needs a number of at least 1");
            haspertask = true;
        } else if (a == "--no-summary") {
            nosummary = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return bad("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return bad("run needs an experiment file and an output folder");
    if (jobs == 0) jobs = 1;
    if (hastask && !only.empty()) return bad("--task and --only do not go together");
    if (haspertask && !hastask) return bad("--runs-per-task goes with --task T");
    if (hastask && !haspertask) pertask = 1;

    Experiment e;
    std::vector<std::string> errors;
    if (!loadexperiment(positional[0], e, errors)) {
        for (const std::string& m : errors) std::fprintf(stderr, "%s\n", m.c_str());
        tell("nothing was run");
        return 2;
    }
    const std::string outdir = positional[1];
    std::vector<PlannedRun> runs = planruns(e);
    std::vector<size_t> chosen;
    if (hastask) {
        chosen = taskslice(runs.size(), task, pertask);
    } else if (!only.empty()) {
        for (const std::string& id : only) {
            size_t k = 0;
            while (k < runs.size() && runs[k].id != id) ++k;
            if (k == runs.size()) return bad("the experiment has no run " + id + " (quorl-sweep list shows the runs)");
            chosen.push_back(k);
        }
    } else {
        for (size_t k = 0; k < runs.size(); ++k) chosen.push_back(k);
    }
    std::string error;
    if (!prepareoutdir(outdir, e, plantext(e, runs), error)) {
        tell(error);
        return 2;
    }

    removeleftovers(outdir);
    std::vector<size_t> todo;
    for (size_t k : chosen)
        if (!runcomplete(outdir, runs[k].id)) todo.push_back(k);
    size_t skipped = chosen.size() - todo.size();

    struct sigaction action {};
    action.sa_handler = onsweepsignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldint = {}, oldterm = {};
    sigaction(SIGINT, &action, &oldint);
    sigaction(SIGTERM, &action, &oldterm);

    Progress progress;
    std::atomic<size_t> next{0};
    size_t threads = std::min<size_t>(jobs, todo.size());
    // The cycles of the run each worker is on, for the progress line.
    std::vector<std::atomic<uint64_t>> current(threads);
    auto work = [&](size_t worker) {
        for (;;) {
            size_t k = next++;
            if (k >= todo.size() || stopsignal) return;
            std::string failure;
            uint64_t cycles = 0;
            Outcome o = runone(outdir, e, runs[todo[k]], failure, cycles, &current[worker]);
            std::lock_guard<std::mutex> hold(progress.lock);
            current[worker].store(0, std::memory_order_relaxed);
            ++progress.finished;
            if (o == Outcome::Done || o == Outcome::AlreadyDone) ++progress.done;
            if (o == Outcome::Done) progress.cycles += cycles;
            if (o == Outcome::Failed) progress.failures.push_back(runs[todo[k]].id + ": " + failure);
            progress.changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    double started = nowseconds();
    // Fewer threads than asked for (a process limit) still make progress.
    try {
        for (size_t t = 0; t < threads; ++t) workers.emplace_back(work, t);
    } catch (const std::system_error&) {
        if (workers.empty()) {
            tell("cannot start a worker thread");
            return 1;
        }
        tell("started only " + std::to_string(workers.size()) + " of " + std::to_string(threads) + " workers");
        threads = workers.size();
    }

    bool line = !quiet && isatty(fileno(stderr));
    size_t shown = 0;
    {
        std::unique_lock<std::mutex> hold(progress.lock);
        while (progress.finished < todo.size()) {
            progress.changed.wait_for(hold, std::chrono::milliseconds(250));
            if (stopsignal) break;
            if (!line) continue;
            double elapsed = nowseconds() - started;
            uint64_t cycles = progress.cycles;
            for (const std::atomic<uint64_t>& c : current) cycles += c.load(std::memory_order_relaxed);
            const uint64_t total = static_cast<uint64_t>(todo.size()) * e.cycles;
            char text[160];
            int n = std::snprintf(text, sizeof text, "\rruns %zu of %zu done", progress.done + skipped, chosen.size());
            std::string s(text, static_cast<size_t>(n));
            if (elapsed > 0 && cycles) {
                double rate = static_cast<double>(cycles) / elapsed;
                std::snprintf(text, sizeof text, ", %.3gM cycles/s", rate / 1e6);
                s += text;
                if (total > cycles) s += ", " + durationtext(static_cast<double>(total - cycles) / rate) + " left";
            }
            size_t width = s.size() - 1;
            if (width < shown) s.append(shown - width, ' ');
            shown = width;
            std::fputs(s.c_str(), stderr);
        }
    }
    for (std::thread& t : workers) t.join();
    if (shown) std::fprintf(stderr, "\r%s\r", std::string(shown, ' ').c_str());
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGTERM, &oldterm, nullptr);

    double seconds = nowseconds() - started;
    size_t complete = 0;
    for (const PlannedRun& r : runs) complete += runcomplete(outdir, r.id);
    if (!quiet)
        std::fprintf(stderr,
                     "quorl-sweep: %zu runs done in %.1f s (%.3gM cycles/s), %zu already complete, %zu failed; "
                     "%zu of %zu runs of the experiment complete\n",
                     progress.done, seconds, seconds > 0 ? static_cast<double>(progress.cycles) / seconds / 1e6 : 0.0,
                     skipped, progress.failures.size(), complete, runs.size());
    for (const std::string& f : progress.failures) tell("run " + f);
    if (int sig = stopsignal.load(); sig) {
        tell("stopped by a signal; complete runs are kept, and the same command goes on from there");
        std::fflush(nullptr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return 1;
    }
    int status = progress.failures.empty() ? 0 : 1;
    if (!nosummary) {
        if (complete == runs.size()) {
            if (!summarize(outdir, quiet)) status = 1;
        } else if (!quiet) {
            tell("no summary yet: " + std::to_string(runs.size() - complete) + " runs are not complete");
        }
    }
    return status;
}

}  // namespace quorl::sweep
