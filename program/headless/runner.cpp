#include "program/headless/runner.h"

#include <sys/stat.h>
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

#include "persist/fileio.h"
#include "persist/paramfile.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/outputs.h"
#include "program/commandline.h"
#include "program/headless/checkpoint.h"
#include "program/headless/scorelog.h"
#include "program/headless/sidecar.h"
#include "program/program.h"
#include "ui/applyfile.h"
#include "ui/keys.h"

namespace quorl {

namespace {

// The generic synopsis, with the other way in: going on from a checkpoint.
const std::string usage = [] {
    std::string s = synopsis("quorl-headless");
    return s.insert(s.find('\n') + 1, "       quorl-headless --resume FILE [OPTION]...\n");
}();

const char* summary =
    "QUORL on an in-memory platform: the same program, driven by a script of keys\n"
    "and mouse moves, on a virtual clock, at full speed.";

const char* notes =
    "The script: keys (a printable character, ENTER ESC SPACE TAB BACKSPACE, UP DOWN\n"
    "LEFT RIGHT HOME END PGUP PGDN INS DEL F1..F12), type:WORD, wait:N, sleep:MS,\n"
    "move:DX,DY and click:left|right|both, separated by white space; see\n"
    "docs/HEADLESS.md.\n"
    "Exit status: the program's own (0 after a quit, 1 after a fatal failure or a\n"
    "file that cannot be loaded), 2 after a wrong option or script, or an output\n"
    "that cannot be created, 3 after an output that could not be written whole.\n"
    "SIGINT or SIGTERM stops the run, which then ends by that signal.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorl-headless: %s\n%s", message.c_str(), usage.c_str());
    return 2;
}

// A reader of an output that goes away is that output's failure, told as a
// broken pipe, not the end of the process and of every other output. For
// the whole process, as the signal is: both programs that run runs want it.
// A handler someone else set stays.
void ignorebrokenpipes() {
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
}

// INT or TERM asks the program to quit as if ESC was pressed, so that a
// stopped run still closes its files and reports; the process then ends by
// that signal. The quit comes within 1,024 cycles (the runner looks at the
// request when it looks at the clock), and a repeated signal (some tools
// send one to the process and one to its group) changes nothing.
// A lock-free atomic, so that the handler may set it and threads read it.
// Before the run has made anything there is nothing to close: the signal
// then ends the process at once, also in a wait for a script from a pipe.
std::atomic<int> stopsignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> runstarted{0};

extern "C" void onstopsignal(int sig) {
    if (!runstarted.load(std::memory_order_relaxed)) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    stopsignal.store(sig, std::memory_order_relaxed);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Removes a file the run made before it was refused (never anything else).
void removecreated(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

// At the title page: the starting settings are applied as a parameter file
// read there would be, and what the run starts from is noted.
struct StartHook {
    const StartSettings* start;
    RunResult* result;
};

void onstart(World& w, void* context) {
    auto* hook = static_cast<StartHook*>(context);
    hook->result->clockseed = w.sim.seed;
    applystartsettings(w, *hook->start);
    hook->result->settings = currentfields(w);
    hook->result->started = true;
}

// A set event: the settings are read at that moment as a parameter file
// holding the current fields with these changes would be read by r.
void onevent(World& w, int action, void* context) {
    const RunEvent& e = (*static_cast<const std::vector<RunEvent>*>(context))[static_cast<size_t>(action)];
    ParamValues values = currentfields(w);
    for (auto [index, value] : e.set) values[static_cast<size_t>(index)] = value;
    readfields(w, values);
}

// Where each output of a run keeps its file name; the rest of what an
// output is (its option, its file in a sweep run) is its row in the table.
struct OutputBinding {
    const char* name;
    std::string& (*file)(RunConfig&);
    uint64_t* (*count)(RunConfig&);
};
const OutputBinding outputbindings[] = {
    {"--scores", [](RunConfig& c) -> std::string& { return c.scoresfile; }, nullptr},
    {"--world", [](RunConfig& c) -> std::string& { return c.worldfile; }, nullptr},
    {"--screen", [](RunConfig& c) -> std::string& { return c.options.screenfile; }, nullptr},
    {"--text", [](RunConfig& c) -> std::string& { return c.options.textfile; }, nullptr},
    {"--colony-stats", [](RunConfig& c) -> std::string& { return c.records.colonystats; },
     [](RunConfig& c) { return &c.records.colonyevery; }},
    {"--ant-stats", [](RunConfig& c) -> std::string& { return c.records.antstats; },
     [](RunConfig& c) { return &c.records.antevery; }},
    {"--lineage", [](RunConfig& c) -> std::string& { return c.records.lineage; }, nullptr},
    {"--genomes", [](RunConfig& c) -> std::string& { return c.records.genomes; }, nullptr},
    {"--snapshot-every", [](RunConfig& c) -> std::string& { return c.records.snapshotdir; },
     [](RunConfig& c) { return &c.records.snapshotevery; }},
    {"--frames", [](RunConfig& c) -> std::string& { return c.options.framesdir; },
     [](RunConfig& c) { return &c.options.every; }},
};

}  // namespace

std::vector<OutputField> outputfields(RunConfig& config) {
    std::vector<OutputField> out;
    for (const OptionRow& row : optionrows())
        if (row.takers & HEADLESS)
            for (const OutputBinding& b : outputbindings)
                if (row.name == std::string_view(b.name))
                    out.push_back({&row, &b.file(config), b.count ? b.count(config) : nullptr});
    return out;
}

int parseargs(int argc, char** argv, RunConfig& config) {
    HeadlessOptions& options = config.options;
    CommandLine cl("quorl-headless", HEADLESS, usage, summary, notes);
    std::string adapter, keys;
    bool nomouse = false;
    int64_t clock = 0;
    cl.add("--adapter", adapter);
    cl.add("--clock", clock);
    cl.add("--keys", keys);
    cl.add("--cycles", options.cycles);
    std::vector<std::string> at;
    cl.add("--at", at);
    cl.add("--no-mouse", nomouse);
    // Each output, then the option that says how often it is written.
    for (const OutputField& o : outputfields(config)) {
        if (o.row->kind == Kind::CountText) {
            cl.add(o.row->name, *o.count, *o.file);
            continue;
        }
        cl.add(o.row->name, *o.file);
        if (o.row->count) cl.add(o.row->count, *o.count);
    }
    cl.add("--replace-frames", config.replaceframes);
    cl.add("--quiet", config.quiet);
    SettingsOptions named;
    named.add(cl);
    cl.add("--checkpoint", config.checkpointfile);
    cl.add("--checkpoint-every", config.checkpointevery);
    cl.add("--resume", config.resumefile);
    if (int status = cl.parse(argc, argv); status >= 0) return status;

    if (cl.given("--adapter")) {
        const Adapter* a = findadapter(adapter);
        if (!a) return fail("--adapter takes vga, ega, cga or none");
        options.driver = a->driver, options.mode = a->mode;
    }
    if (cl.given("--clock")) options.clock = clock, options.clockgiven = true;
    if (nomouse) options.mouse = false;
    if (cl.given("--keys")) {
        if (keys[0] == '@') {
            std::string error;
            if (!readscriptfile(keys.substr(1), config.keys, error)) return fail(error);
        } else {
            config.keys = keys;
        }
    }
    if (!options.framesdir.empty() && !cl.given("--every")) return fail("--frames needs --every N");
    for (const OutputField& o : outputfields(config))
        if (o.row->count && o.file->empty() && cl.given(o.row->count))
            return fail(std::string(o.row->count) + " goes with " + o.row->name + " " + o.row->value);
    if (!config.records.genomes.empty() && config.records.lineage.empty())
        return fail("--genomes goes with --lineage FILE.csv");
    if (options.framesdir.empty() && config.replaceframes) return fail("--replace-frames goes with --frames DIR");
    std::string error;
    for (const std::string& event : at) {
        config.events.emplace_back();
        if (!parseevent(event, config.events.back(), error)) return fail(error);
    }
    if (!checkevents(config.events, options.cycles, error)) return fail(error);
    if (!named.take(config.settings, error)) return fail(error);
    config.showparams = named.show;
    config.start = cl.start;

    // Checkpoints, and going on from one.
    if (config.checkpointevery && config.checkpointfile.empty() && config.resumefile.empty())
        return fail("--checkpoint-every goes with --checkpoint FILE");
    if (!config.resumefile.empty()) {
        // The run goes on as the checkpoint holds it: nothing that would
        // change it may be given, and the outputs must be its own.
        for (const char* o : {"--adapter", "--clock", "--keys", "--at", "--no-mouse", "--replace-frames", "--params",
                              "--set", "--show-params", "--start", "FILE"})
            if (cl.given(o))
                return fail(std::string(std::strcmp(o, "FILE") ? o : "a file to load") +
                            " cannot be given with --resume: the run goes on as the checkpoint holds it");
        for (const OutputField& o : outputfields(config))
            for (const char* name : {o.row->name, o.row->count})
                if (name && cl.given(name)) config.resumegiven.emplace_back(name);
    }
    return -1;
}

RunResult runheadless(const RunConfig& asked, const std::atomic<int>* stoprequest, std::string* stdoutcapture,
                      bool progressline) {
    ignorebrokenpipes();
    RunResult result;
    auto bad = [&](std::string message) {
        while (!message.empty() && message.back() == '\n') message.pop_back();
        result.status = 2;
        result.errors = message + "\n";
        return result;
    };
    std::string error;
    // Going on from a checkpoint: the run as it holds it.
    Resume resume;
    const bool resuming = !asked.resumefile.empty();
    if (resuming && !loadresume(asked, resume, error)) return bad(error);
    const RunConfig& config = resuming ? resume.config : asked;
    const HeadlessOptions& options = config.options;
    std::vector<ScriptItem> script;
    if (!parsescript(config.keys, script, error)) return bad(error);
    std::vector<RunEvent> events = config.events;
    // A continued run may end before events that its start allowed.
    if (!checkevents(events, resuming ? 0 : options.cycles, error)) return bad(error);
    std::vector<TimedEvent> timed;
    for (size_t i = 0; i < events.size(); ++i) {
        timed.push_back({events[i].cycle, {}, events[i].set.empty() ? -1 : static_cast<int>(i)});
        if (events[i].set.empty() && !eventscript(events[i], timed.back().keys, error)) return bad(error);
    }
    StartOptions start = config.start;
    if (!resuming && !checkstartfile(start, error)) {
        bad(error);
        result.status = 1;
        return result;
    }
    // Every output is looked at before any is made; should one still fail
    // to be made, the files this run created go again.
    if (resuming ? !checkresumeoutputs(resume, error)
                 : !checkoutputs(options, config.scoresfile, config.replaceframes, error))
        return bad(error);
    if (!resuming && !checkrecords(config.records, error)) return bad(error);
    for (const std::string& out : {options.textfile, options.screenfile, config.scoresfile, config.worldfile,
                                   config.scoresfile.empty() ? "" : config.scoresfile + ".json",
                                   config.records.colonystats, config.records.antstats, config.records.lineage})
        if (!config.checkpointfile.empty() && out == config.checkpointfile)
            return bad("the checkpoint " + out + " cannot also be an output of the run");
    for (const std::string& file :
         {config.worldfile, config.scoresfile.empty() ? "" : config.scoresfile + ".json", config.checkpointfile})
        if (!file.empty() && !canwritewhole(file, error)) return bad("cannot write " + file + " (" + error + ")");
    const bool newtext = !resuming && !options.textfile.empty() && !exists(options.textfile);
    const bool newscores = !resuming && !config.scoresfile.empty() && !exists(config.scoresfile);

    HeadlessOptions quick = options;
    quick.quietpass = true;
    quick.resuming = resuming;
    HeadlessPlatform platform(quick, resuming ? std::vector<ScriptItem>{} : std::move(script));
    platform.capture = stdoutcapture;
    // Before a checkpoint's place among them is restored.
    platform.setevents(std::move(timed));
    platform.onevent = onevent;
    platform.oneventcontext = &events;
    ScoreLog scores;
    scores.file.stop = stoprequest;
    Records records;
    for (CsvFile* f : {&records.colonystats, &records.antstats, &records.lineage, &records.genomes})
        f->file.stop = stoprequest;
    Checkpointer checkpoints;
    checkpoints.config = &config;
    checkpoints.result = &result;
    checkpoints.platform = &platform;
    checkpoints.scores = &scores;
    checkpoints.parts.push_back({"records", [&records](ByteWriter& out) { records.save(out); },
                                 [&records](ByteReader& in, std::string& why) { return records.restore(in, why); }});
    World world(platform);
    if (resuming) {
        // All restored before a file is touched; then the outputs are taken
        // up where the checkpoint left them.
        result = resume.result;
        records.use(config.records);
        if (!restorerun(resume, platform, world, checkpoints.parts, error)) return bad(error);
        if (!records.checkresume(error)) return bad(error);
        if (!options.framesdir.empty() && !resumeframes(options.framesdir, platform.frameswritten(), error))
            return bad(error);
        if (resume.scoresplace >= -1 && !scores.reopen(config.scoresfile, resume.scoresplace)) return bad(scores.error);
        if (!platform.resumetext(resume.textplace, error)) return bad(error);
        if (!records.resume(world.sim.breedingsrun, error)) return bad(error);
        // A log that had failed before stays failed, and told.
        if (resume.scoresplace < -1) scores.error = resume.scoreserror;
    } else {
        if (platform.outputerror().empty() && !config.scoresfile.empty()) scores.open(config.scoresfile);
        error = platform.outputerror() + scores.error;
        if (error.empty() && !options.framesdir.empty()) prepareframes(options.framesdir, config.replaceframes, error);
        if (error.empty()) records.open(config.records, error);
        if (!error.empty()) {
            platform.closeoutputs();
            scores.close();
            records.discard();
            if (newtext) removecreated(options.textfile);
            if (newscores) removecreated(config.scoresfile);
            return bad(error);
        }
    }
    if (progressline && options.cycles && !config.quiet && isatty(fileno(stderr))) {
        platform.progress.out = stderr;
        platform.progress.total = options.cycles;
        platform.progress.first = result.resumedat;
    }
    platform.stoprequest = stoprequest;
    platform.cyclecounter = config.cyclecounter;
    if (!config.checkpointfile.empty()) checkpoints.attach(platform);

    double started = nowseconds();
    platform.progress.started = started;
    result.ran = true;
    result.clock = platform.clockstart();
    std::string outerrors;
    {
        records.attach(world, &scores);
        StartHook hook{&config.settings, &result};
        world.hooks.onstart = onstart;
        world.hooks.onstartcontext = &hook;
        result.status = resuming ? quorlcontinue(world) : quorlmain(world, start);
        result.cycles = world.sim.cyclesrun;
        // The final world, when the program got as far as making one.
        std::string why;
        if (!config.worldfile.empty() && result.started && !writewhole(config.worldfile, worldtext(world), why))
            outerrors += "cannot write " + config.worldfile + "\n";
        if (!config.scoresfile.empty() && !writewhole(config.scoresfile + ".json", sidecartext(config, result), why))
            outerrors += "cannot write " + config.scoresfile + ".json\n";
        if (!checkpoints.error.empty()) outerrors += checkpoints.error + "\n";
    }
    result.seconds = nowseconds() - started;
    platform.progress.clear();
    scores.close();
    std::string recorderrors = records.close();
    platform.closeoutputs();

    result.errors = platform.outputerror();
    if (!scores.error.empty()) result.errors += scores.error + "\n";
    result.errors += recorderrors;
    result.errors += outerrors;
    result.stopped = platform.stopped();
    return result;
}

int exitstatus(const RunResult& r) {
    if (!r.ran) return 2;
    return r.errors.empty() ? r.status : OUTPUTFAILED;
}

int headlessmain(int argc, char** argv) {
    // First of all, so that a signal at any moment still ends the run with
    // its files closed complete. Without SA_RESTART, so that the signal also
    // ends a write that a stalled reader holds up.
    struct sigaction stop {};
    stop.sa_handler = onstopsignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    RunConfig config;
    if (int status = parseargs(argc, argv, config); status >= 0) return status;
    if (config.showparams) {
        std::fputs(showsettings(config).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : OUTPUTFAILED;
    }
    runstarted.store(1);
    RunResult r = runheadless(config, &stopsignal, nullptr, true);
    // Everything is closed: a signal from now on, also in a report that a
    // stalled standard error holds up, ends the process at once.
    runstarted.store(0);
    if (!r.ran) {
        std::string e = r.errors;
        e.pop_back();
        if (r.status != 2) {
            std::fprintf(stderr, "quorl-headless: %s\n", e.c_str());
            return r.status;
        }
        return fail(e);
    }
    for (size_t at = 0, end; (end = r.errors.find('\n', at)) != std::string::npos; at = end + 1)
        std::fprintf(stderr, "quorl-headless: %s\n", r.errors.substr(at, end - at).c_str());
    // A continued run tells the cycles it ran itself.
    const uint64_t ran = r.cycles - r.resumedat;
    std::fprintf(stderr, "quorl-headless: %" PRIu64 " cycles in %.3f s, %.0f cycles/s%s\n", ran, r.seconds,
                 r.seconds > 0 ? static_cast<double>(ran) / r.seconds : 0.0, r.stopped ? ", stopped by a signal" : "");
    if (int sig = stopsignal.load(); r.stopped && sig) {
        std::fflush(nullptr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return exitstatus(r);
}

}  // namespace quorl
