// quorl-sweep run: every run of an experiment not yet complete, on worker
// threads of this process, each on its own in-memory platform.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "core/version.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "program/commandline.h"
#include "program/headless/json.h"
#include "program/headless/sidecar.h"
#include "sweep/commands.h"
#include "sweep/experiment.h"
#include "sweep/outdir.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

const char* const usage = "usage: quorl-sweep run EXPERIMENT.toml OUTDIR [OPTION]...\n";

int bad(const std::string& message) {
    tell(message);
    std::fputs(usage, stderr);
    return 2;
}

// A lock-free atomic: the handler sets it, every worker reads it.
std::atomic<int> stopsignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void onsweepsignal(int sig) { stopsignal.store(sig, std::memory_order_relaxed); }

// Elsewhere: another process sharing the folder completed it meanwhile.
// Waiting: another process holds its claim; try again later.
enum class Outcome { Done, AlreadyDone, Elsewhere, Failed, Stopped, Waiting };

struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    size_t finished = 0;  // runs that ended one way or another
    size_t done = 0;      // computed here
    size_t elsewhere = 0;
    uint64_t cycles = 0;
    std::vector<std::string> failures;
    std::set<std::string> claims;  // held now, refreshed by the main thread
};

// A chosen run and what was seen of another holder's claim on it.
struct Pending {
    size_t index = 0;
    double notbefore = 0;
    std::string holder;
    struct timespec mtime {};
    double since = 0;  // when holder and mtime were first seen so
};

// SIGINT and SIGTERM set stopsignal from the start of the command, before
// anything is written, and are given back their old handling on the way out.
class CatchSignals {
  public:
    CatchSignals() {
        struct sigaction action {};
        action.sa_handler = onsweepsignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldint_);
        sigaction(SIGTERM, &action, &oldterm_);
    }
    ~CatchSignals() { restore(); }
    void restore() {
        if (restored_) return;
        restored_ = true;
        sigaction(SIGINT, &oldint_, nullptr);
        sigaction(SIGTERM, &oldterm_, nullptr);
    }
    CatchSignals(const CatchSignals&) = delete;
    CatchSignals& operator=(const CatchSignals&) = delete;

  private:
    struct sigaction oldint_ {
    }, oldterm_{};
    bool restored_ = false;
};

// Ends the command as the signal would have, once what was done is told.
int stopped(int sig) {
    tell("stopped by a signal; complete runs are kept, and the same command goes on from there");
    std::fflush(nullptr);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return 1;
}

bool sametime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string holdertext(const std::string& holder) {
    std::string h = holder.substr(0, holder.find('\n'));
    size_t tab = h.find('\t');
    if (tab == std::string::npos) return "another process";
    size_t tab2 = h.find('\t', tab + 1);
    return "process " + h.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1) + " on " +
           h.substr(0, tab);
}

// Takes over the claim at path seen holding holder, with the temporary
// folder it names.
void takeclaim(const std::string& outdir, const std::string& path, const std::string& holder) {
    if (!takeover(path, holder)) return;
    std::error_code ec;
    if (std::string temp = claimtemp(holder); !temp.empty()) fs::remove_all(fs::path(runsdir(outdir)) / temp, ec);
}

std::string runjson(const Experiment& e, const PlannedRun& run, const RunResult& r) {
    JsonObject condition;
    if (!run.conditionname.empty()) condition.text("conditionname", run.conditionname);
    for (size_t i = 0; i < e.grid.size(); ++i)
        condition.number(setting(e.grid[i].setting).name, int64_t{run.gridvalues[i]});
    JsonObject settings;
    for (int i = 0; i < PARAMFIELDS; ++i) settings.number(setting(i).name, int64_t{r.settings[i]});
    std::vector<std::string> command = commandline(run.config, true);
    command.insert(command.begin(), "quorl-headless");
    JsonObject o;
    o.text("program", "quorl-sweep")
        .text("version", version())
        .text("commit", sourcecommit())
        .text("buildtype", buildtype())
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

// Whether the run is complete for this experiment: its run.json there, and
// of all the cycles asked for (fewer: the cycles were raised since).
bool finished(const std::string& outdir, const Experiment& e, const std::string& id) {
    if (!runcomplete(outdir, id)) return false;
    const int64_t had = runcycles(outdir, id);
    return had < 0 || static_cast<uint64_t>(had) >= e.cycles;
}

// One run in its folder, which the caller's claim keeps to this process. It
// goes on from the folder's checkpoint where there is one (a run stopped or
// killed, or complete with fewer cycles); run.json, written last, marks it
// complete.
Outcome runone(const std::string& outdir, const Experiment& e, const PlannedRun& run, std::string& failure,
               uint64_t& cycles, std::atomic<uint64_t>* counter) {
    const fs::path dir = rundir(outdir, run.id);
    const std::string ck = checkpointpath(outdir, run.id);
    std::error_code ec;
    RunConfig config = run.config;
    config.cyclecounter = counter;
    for (const OutputField& f : outputfields(config))
        if (!f.file->empty()) *f.file = (dir / *f.file).string();
    if (e.checkpoint) {
        config.checkpointfile = ck;
        config.checkpointevery = e.checkpoint;
    }
    // A complete run taken further: it is complete again only at its end.
    fs::remove(dir / "run.json", ec);
    std::string stdoutcapture;
    RunResult r;
    if (e.checkpoint && fs::is_regular_file(ck, ec)) {
        // The outputs are this folder's, wherever the checkpoint saw it.
        RunConfig go = config;
        go.resumefile = ck;
        go.resumemoved = true;
        r = runheadless(go, &stopsignal, &stdoutcapture);
        if (!r.ran) {
            // A checkpoint that cannot be continued (damaged, or of another
            // version): the run starts again from its beginning.
            std::string why = r.errors.substr(0, r.errors.find('\n'));
            tell("run " + run.id + " starts again: " + why);
        }
    }
    if (!r.ran) {
        fs::remove_all(dir, ec);
        if (!fs::create_directories(dir, ec)) {
            failure = "cannot create " + dir.string();
            return Outcome::Failed;
        }
        stdoutcapture.clear();
        r = runheadless(config, &stopsignal, &stdoutcapture);
    }
    cycles = r.cycles - r.resumedat;
    if (r.stopped) return Outcome::Stopped;  // its checkpoint holds it
    Outcome outcome = Outcome::Done;
    if (!r.ran || r.status != 0 || !r.errors.empty()) {
        failure = r.errors.empty() ? "exit status " + std::to_string(r.status) : r.errors;
        while (!failure.empty() && failure.back() == '\n') failure.pop_back();
        outcome = Outcome::Failed;
    } else if (std::string why; !writewhole((dir / "run.json").string(), runjson(e, run, r), why)) {
        failure = "cannot write " + (dir / "run.json").string() + " (" + why + ")";
        outcome = Outcome::Failed;
    }
    // A failed run with a checkpoint goes on from it next time; one without
    // leaves nothing.
    if (outcome == Outcome::Failed && !fs::is_regular_file(ck, ec)) fs::remove_all(dir, ec);
    return outcome;
}

// One try at a chosen run: claim it, or see that another process has it.
Outcome attempt(const std::string& outdir, const Experiment& e, const PlannedRun& run, Pending& p, Progress& progress,
                std::string& failure, uint64_t& cycles, std::atomic<uint64_t>* counter) {
    static const std::string host = hostname();
    const bool waited = !p.holder.empty();
    if (finished(outdir, e, run.id)) return waited ? Outcome::Elsewhere : Outcome::AlreadyDone;
    const std::string path = claimpath(outdir, run.id);
    // The run is made in its own folder: the claim names no temporary.
    const std::string mine = claimcontent("");
    for (int tries = 0; tries < 3; ++tries) {
        std::string holder;
        Claimed c = claim(path, mine, holder, failure);
        if (c == Claimed::Failed) return Outcome::Failed;
        if (c == Claimed::Mine) {
            {
                std::lock_guard<std::mutex> hold(progress.lock);
                progress.claims.insert(path);
            }
            // The last holder may have completed it before letting go.
            Outcome o =
                finished(outdir, e, run.id) ? Outcome::Elsewhere : runone(outdir, e, run, failure, cycles, counter);
            {
                std::lock_guard<std::mutex> hold(progress.lock);
                progress.claims.erase(path);
            }
            release(path, mine);
            return o;
        }
        if (holder.empty()) continue;  // let go of just now
        if (holdergone(holder, host)) {
            takeclaim(outdir, path, holder);
            continue;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        const double now = nowseconds();
        if (holder == p.holder && sametime(st.st_mtim, p.mtime)) {
            if (now - p.since >= STALECLAIM) {
                takeclaim(outdir, path, holder);
                continue;
            }
        } else {
            p.holder = holder;
            p.mtime = st.st_mtim;
            p.since = now;
        }
        p.notbefore = now + 0.25;
        return Outcome::Waiting;
    }
    p.notbefore = nowseconds() + 0.2;
    if (p.holder.empty()) p.holder = "?";
    return Outcome::Waiting;
}

// Removes what runs of this machine left behind when their process was
// killed: temporaries and claims whose process no longer exists. Those of
// other machines sharing the folder are theirs to look after.
void removeleftovers(const std::string& outdir) {
    std::error_code ec;
    const std::string host = hostname();
    for (const fs::directory_entry& entry : fs::directory_iterator(runsdir(outdir), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] != '.') continue;
        long pid = 0;
        std::string holder;
        if (temporaryof(name, host, pid)) {
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
        } else if (name.size() > 6 && name.compare(name.size() - 6, 6, ".claim") == 0 &&
                   readwhole(entry.path().string(), holder) && holdergone(holder, host)) {
            takeclaim(outdir, entry.path().string(), holder);
        }
    }
}

// The run id of a plan line.
std::string_view lineid(std::string_view line) { return line.substr(0, line.find('\t')); }

}  // namespace

int runcommand(const Args& args) {
    // Before anything is written, so that a signal leaves nothing half made.
    CatchSignals catching;
    std::vector<std::string> only;
    uint64_t jobs = std::thread::hardware_concurrency(), task = 0, pertask = 0;
    bool nosummary = false, quiet = false;
    CommandLine cl("quorl-sweep", SWEEPRUN, usage,
                   "Runs every run of the experiment not yet complete, N at a time, and then\n"
                   "writes the summary once all are.",
                   "Exit status: 0 done, 1 a run or an output failed, 2 bad input (nothing ran).\n");
    cl.add("--jobs", jobs);
    cl.add("--only", only);
    cl.add("--task", task);
    cl.add("--runs-per-task", pertask);
    cl.add("--no-summary", nosummary);
    cl.add("--quiet", quiet);
    if (int status = cl.parse(args); status >= 0) return status;
    const bool hastask = cl.given("--task"), haspertask = cl.given("--runs-per-task");
    // The same run named twice is done once.
    for (size_t i = only.size(); i-- > 0;)
        if (std::find(only.begin(), only.begin() + static_cast<std::ptrdiff_t>(i), only[i]) !=
            only.begin() + static_cast<std::ptrdiff_t>(i))
            only.erase(only.begin() + static_cast<std::ptrdiff_t>(i));
    const std::vector<std::string>& positional = cl.operands;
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
    const size_t total = runcount(e);
    if (hastask) {
        const uint64_t tasks = (total + pertask - 1) / pertask;
        if (task >= tasks)
            return bad("there is no task " + std::to_string(task) + ": the experiment's " + std::to_string(total) +
                       " runs make " + std::to_string(tasks) + " tasks of " + std::to_string(pertask) +
                       " runs, numbered 0 to " + std::to_string(tasks - 1));
    }

    // The plan's lines, one per run, and the chosen runs. A command of a few
    // runs in a folder already prepared for this experiment plans those
    // alone; anything else plans all and prepares the folder.
    std::string plan;
    std::vector<std::string_view> lines;
    std::vector<PlannedRun> chosen;
    auto choose = [&](auto&& idof, size_t count) -> std::string {
        std::vector<size_t> picked;
        if (hastask) {
            picked = taskslice(count, task, pertask);
        } else if (!only.empty()) {
            for (const std::string& id : only) {
                size_t k = 0;
                while (k < count && idof(k) != id) ++k;
                if (k == count) return "the experiment has no run " + id + " (quorl-sweep list shows the runs)";
                picked.push_back(k);
            }
        } else {
            for (size_t k = 0; k < count; ++k) picked.push_back(k);
        }
        chosen.clear();
        for (size_t k : picked) chosen.push_back(planrun(e, k));
        return "";
    };
    bool quick = (hastask || !only.empty()) && preparedfor(outdir, e, plan, lines);
    if (quick) {
        if (std::string why = choose([&](size_t k) { return lineid(lines[k]); }, lines.size()); !why.empty())
            return bad(why);
        for (const PlannedRun& r : chosen) {
            size_t k =
                static_cast<size_t>(r.condition) * static_cast<size_t>(e.replicates) + static_cast<size_t>(r.replicate);
            if (lines[k] != planline(e, r)) quick = false;
        }
    }
    if (!quick) {
        std::vector<PlannedRun> runs = planruns(e);
        if (std::string why = choose([&](size_t k) { return std::string_view(runs[k].id); }, runs.size()); !why.empty())
            return bad(why);
        plan = plantext(e, runs);
        runs.clear();
        std::string error;
        uint64_t raised = 0;
        if (!prepareoutdir(outdir, e, plan, error, &raised)) {
            tell(error);
            return 2;
        }
        if (raised && !quiet) tell(raisedtext(raised, e.cycles));
        lines.clear();
        std::string_view rest(plan);
        rest.remove_prefix(planhead(e).size());
        for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
            lines.push_back(rest.substr(0, end));
        // Only a whole sweep looks through all of runs/; a few runs clean up
        // after their own dead holders as they claim them.
        removeleftovers(outdir);
    }
    if (int sig = stopsignal.load(); sig) return stopped(sig);

    std::deque<Pending> queue;
    for (size_t k = 0; k < chosen.size(); ++k)
        if (!finished(outdir, e, chosen[k].id)) {
            Pending p;
            p.index = k;
            queue.push_back(p);
        }
    const size_t todo = queue.size();
    const size_t skipped = chosen.size() - todo;
    std::mutex queuelock;

    Progress progress;
    size_t threads = std::min<size_t>(jobs, todo);
    // The cycles of the run each worker is on, for the progress line.
    std::vector<std::atomic<uint64_t>> current(threads);
    auto work = [&](size_t worker) {
        for (;;) {
            Pending p;
            {
                std::unique_lock<std::mutex> hold(queuelock);
                for (;;) {
                    if (stopsignal || queue.empty()) return;
                    p = queue.front();
                    queue.pop_front();
                    const double wait = p.notbefore - nowseconds();
                    if (wait <= 0) break;
                    // Every run left is another process's for now.
                    queue.push_back(p);
                    hold.unlock();
                    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.25)));
                    hold.lock();
                }
            }
            const PlannedRun& run = chosen[p.index];
            std::string failure;
            uint64_t cycles = 0;
            Outcome o = attempt(outdir, e, run, p, progress, failure, cycles, &current[worker]);
            if (o == Outcome::Waiting) {
                std::lock_guard<std::mutex> hold(queuelock);
                queue.push_back(p);
                continue;
            }
            std::lock_guard<std::mutex> hold(progress.lock);
            current[worker].store(0, std::memory_order_relaxed);
            ++progress.finished;
            if (o == Outcome::Done) ++progress.done, progress.cycles += cycles;
            if (o == Outcome::AlreadyDone || o == Outcome::Elsewhere) ++progress.elsewhere;
            if (o == Outcome::Failed) progress.failures.push_back(run.id + ": " + failure);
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
        double beat = nowseconds();
        while (progress.finished < todo) {
            progress.changed.wait_for(hold, std::chrono::milliseconds(250));
            if (stopsignal) break;
            // The claims held show they are alive to processes on other machines.
            if (nowseconds() - beat >= CLAIMBEAT) {
                beat = nowseconds();
                for (const std::string& c : progress.claims) ::utimensat(AT_FDCWD, c.c_str(), nullptr, 0);
            }
            if (!line) continue;
            double elapsed = nowseconds() - started;
            uint64_t cycles = progress.cycles;
            for (const std::atomic<uint64_t>& c : current) cycles += c.load(std::memory_order_relaxed);
            const uint64_t left = static_cast<uint64_t>(todo - progress.finished) * e.cycles;
            char text[160];
            int n = std::snprintf(text, sizeof text, "\rruns %zu of %zu done",
                                  progress.done + progress.elsewhere + skipped, chosen.size());
            std::string s(text, static_cast<size_t>(n));
            if (elapsed > 0 && cycles) {
                double rate = static_cast<double>(cycles) / elapsed;
                std::snprintf(text, sizeof text, ", %.3gM cycles/s", rate / 1e6);
                s += text;
                if (left) s += ", " + durationtext(static_cast<double>(left) / rate) + " left";
            }
            size_t width = s.size() - 1;
            if (width < shown) s.append(shown - width, ' ');
            shown = width;
            std::fputs(s.c_str(), stderr);
        }
    }
    for (std::thread& t : workers) t.join();
    if (shown) std::fprintf(stderr, "\r%s\r", std::string(shown, ' ').c_str());
    catching.restore();

    double seconds = nowseconds() - started;
    // Counting the whole experiment's runs costs a look at each; only when told.
    size_t complete = 0;
    if (!quiet || !nosummary)
        for (std::string_view l : lines) complete += finished(outdir, e, std::string(lineid(l)));
    if (!quiet) {
        std::string meanwhile =
            progress.elsewhere ? ", " + std::to_string(progress.elsewhere) + " done by another process meanwhile" : "";
        std::fprintf(stderr,
                     "quorl-sweep: %zu runs done in %.1f s (%.3gM cycles/s), %zu already complete%s, %zu failed; "
                     "%zu of %zu runs of the experiment complete\n",
                     progress.done, seconds, seconds > 0 ? static_cast<double>(progress.cycles) / seconds / 1e6 : 0.0,
                     skipped, meanwhile.c_str(), progress.failures.size(), complete, total);
    }
    for (const std::string& f : progress.failures) tell("run " + f);
    if (int sig = stopsignal.load(); sig) return stopped(sig);
    int status = progress.failures.empty() ? 0 : 1;
    if (!nosummary) {
        if (complete == total) {
            // Processes that end together write the summary one at a time.
            const std::string path = summaryclaimpath(outdir), mine = claimcontent("");
            for (int tries = 0; tries < 3; ++tries) {
                std::string holder, error;
                Claimed c = claim(path, mine, holder, error);
                if (c == Claimed::Mine) {
                    if (!summarize(outdir, quiet)) status = 1;
                    release(path, mine);
                } else if (c == Claimed::Failed) {
                    tell(error);
                    status = 1;
                } else if (holdergone(holder, hostname())) {
                    takeover(path, holder);
                    continue;
                } else if (!holder.empty() && !quiet) {
                    tell("the summary is being written by " + holdertext(holder) +
                         " at the same time (if that process is gone, remove " + path + ")");
                } else if (holder.empty()) {
                    continue;
                }
                break;
            }
        } else if (!quiet) {
            tell("no summary yet: " + std::to_string(total - complete) + " runs are not complete");
        }
    }
    return status;
}

}  // namespace quorl::sweep
