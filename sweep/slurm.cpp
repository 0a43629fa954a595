// quorl-sweep slurm: writes OUTDIR/sweep.sbatch (a job array whose tasks
// each run their share of the runs) and OUTDIR/summarize.sbatch, and with
// --submit hands both to sbatch, the summary to start after the array.
#include "sweep/slurm.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "program/commandline.h"
#include "program/headless/sidecar.h"
#include "sweep/commands.h"
#include "sweep/experiment.h"
#include "sweep/outdir.h"

extern char** environ;

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: quorl-sweep slurm EXPERIMENT.toml OUTDIR [OPTION]... [SBATCH-OPTION]...\n"
    "  sbatch options, in their long form --name=value or --flag, go into both scripts;\n"
    "  short options are refused, as are --array, --dependency, --wrap and --parsable\n";

// Slurm's default MaxArraySize allows the indices 0..1000.
constexpr uint64_t MAXTASKS = 1000;

int bad(const std::string& message) {
    tell(message);
    std::fputs(usage, stderr);
    return 2;
}

// Why an sbatch option cannot be handed on, or empty. Only long options
// are taken: sbatch reads "-Ha0-0" as -H and -a 0-0, so a short option can
// hide one this command sets itself in a bundle.
std::string refusedoption(const std::string& option) {
    if (option[1] != '-') return "short options are not taken: give it in its long form, --name=value or --flag";
    std::string name = option.substr(2, option.find('=') - 2);
    if (name.empty() || !std::islower(static_cast<unsigned char>(name[0])) ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
        return "not an option name: sbatch options are written --name=value or --flag";
    // sbatch takes any unambiguous beginning of a long option.
    for (std::string own : {"array", "dependency", "wrap", "parsable"})
        if (own.compare(0, name.size(), name) == 0) return "quorl-sweep slurm sets it itself";
    return {};
}

std::string jobname(const std::string& experiment) {
    std::string n = "quorl-";
    for (char c : experiment)
        n += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return n;
}

// A path as it may stand in a comment: a line end in it would end the
// comment and make the rest a command.
std::string commentsafe(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (c < ' ' || c == 127) ? '?' : static_cast<char>(c);
    return out;
}

// The directives are comments to bash: whatever they hold stays in them.
void header(std::string& s, const SlurmJob& job, const std::string& name, const std::string& output) {
    s += "#SBATCH --job-name=" + commentsafe(name) + "\n";
    s += "#SBATCH --output=" + commentsafe(job.outdir + "/slurm/" + output) + "\n";
    s += "#SBATCH --ntasks=1\n";
    for (const std::string& o : job.options) s += "#SBATCH " + commentsafe(o) + "\n";
}

// Runs sbatch with the arguments as they are; the job id it prints, or
// empty (its own message is on standard error).
std::string sbatch(const std::vector<std::string>& args) {
    std::vector<std::string> all{"sbatch", "--parsable"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) {
        tell(std::string("cannot run sbatch: ") + std::strerror(errno));
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sbatch", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[256];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (rc != 0) {
        tell(std::string("cannot run sbatch (") + std::strerror(rc) + "): is Slurm's client installed?");
        return {};
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        tell("sbatch refused " + all.back());
        return {};
    }
    // "ID" or "ID;CLUSTER".
    std::string id = text.substr(0, text.find_first_of(";\n"));
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
        tell("sbatch printed no job id for " + all.back() + ": " + text);
        return {};
    }
    return id;
}

}  // namespace

bool sbatchplain(const std::string& text) {
    for (unsigned char c : text)
        if (c <= ' ' || c == 127 || c == '"' || c == '\'' || c == '\\' || c == '%') return false;
    return !text.empty();
}

uint64_t slurmtasks(const SlurmJob& job) { return (job.runs + job.pertask - 1) / job.pertask; }

std::string arrayscript(const SlurmJob& job) {
    std::string s = "#!/bin/bash\n";
    s += "# The runs of " + commentsafe(job.experiment) + " as a job array: task T runs the runs\n";
    s += "# T*" + std::to_string(job.pertask) + " to T*" + std::to_string(job.pertask) + "+" +
         std::to_string(job.pertask - 1) + " of " + std::to_string(job.runs) +
         ". Submit it with summarize.sbatch after it:\n";
    s += "#   quorl-sweep slurm EXPERIMENT.toml OUTDIR --submit\n";
    s += "# or by hand:\n";
    s += "#   id=$(sbatch --parsable " + shellquote(job.outdir + "/sweep.sbatch") +
         ") && sbatch --dependency=afterok:$id " + shellquote(job.outdir + "/summarize.sbatch") + "\n";
    s += "#SBATCH --array=0-" + std::to_string(slurmtasks(job) - 1) + "\n";
    // Told a while before its time limit, a task stops its runs, each with a
    // checkpoint, and goes back into the queue to go on from them; its log
    // grows across the rounds. Options given to the command come later and
    // win.
    s += "#SBATCH --signal=B:USR1@" + std::to_string(SLURMWARNING) + "\n";
    s += "#SBATCH --requeue\n";
    s += "#SBATCH --open-mode=append\n";
    header(s, job, job.name, "%A_%a.out");
    s += "set -eu\n";
    s += "requeue=0 pid=\n";
    s += "trap 'requeue=1; kill -TERM \"$pid\" 2>/dev/null || true' USR1\n";
    s += shellquote(job.program) + " run " + shellquote(job.experiment) + " " + shellquote(job.outdir) +
         " --jobs \"${SLURM_CPUS_PER_TASK:-1}\" --task \"$SLURM_ARRAY_TASK_ID\" --runs-per-task " +
         std::to_string(job.pertask) + " --no-summary --quiet &\n";
    s += "pid=$!\n";
    s += "status=0\n";
    s += "wait \"$pid\" || status=$?\n";
    // The trap ended that wait: the program is waited for again, to its end.
    s += "if [ \"$requeue\" = 1 ]; then\n";
    s += "  wait \"$pid\" || true\n";
    // This task alone: the array's own id would requeue every task.
    s += "  scontrol requeue \"${SLURM_ARRAY_JOB_ID}_$SLURM_ARRAY_TASK_ID\" && exit 0\n";
    s += "fi\n";
    s += "exit \"$status\"\n";
    return s;
}

std::string summaryscript(const SlurmJob& job) {
    std::string s = "#!/bin/bash\n";
    s += "# The summary of " + commentsafe(job.experiment) + ", once every task of sweep.sbatch has\n";
    s += "# succeeded; a failed task cancels it.\n";
    s += "#SBATCH --kill-on-invalid-dep=yes\n";
    header(s, job, job.name + "-summary", "summary_%j.out");
    s += "set -eu\n";
    // A warning of the time limit, asked for the tasks' sake (--signal
    // applies to both scripts), would end the summary half written.
    s += "trap '' USR1\n";
    s += "exec " + shellquote(job.program) + " summarize " + shellquote(job.outdir) + "\n";
    return s;
}

int slurmcommand(const std::vector<std::string>& args) {
    std::vector<std::string> positional, options;
    uint64_t pertask = 0;
    bool submit = false;
    CommandLine cl("quorl-sweep", SWEEPSLURM, usage,
                   "Writes OUTDIR/sweep.sbatch, a job array whose tasks each run their share of\n"
                   "the runs, and summarize.sbatch to run after it.",
                   "");
    cl.passon = true;
    cl.add("--submit", submit);
    cl.add("--runs-per-task", pertask);
    if (int status = cl.parse(args); status >= 0) return status;
    // What the table does not know is sbatch's, in the order given.
    for (const std::string& a : cl.operands) {
        if (a.size() > 1 && a[0] == '-') {
            if (!sbatchplain(a))
                return bad("sbatch option " + a +
                           ": white space, quotes, backslashes, % and control characters cannot stand in an "
                           "#SBATCH line");
            if (std::string why = refusedoption(a); !why.empty()) return bad("sbatch option " + a + ": " + why);
            options.push_back(a);
        } else if (positional.size() < 2) {
            positional.push_back(a);
        } else {
            return bad("unexpected " + a + " (sbatch options with a value are written --name=value)");
        }
    }
    if (positional.size() != 2) return bad("slurm needs an experiment file and an output folder");

    Experiment e;
    std::vector<std::string> errors;
    if (!loadexperiment(positional[0], e, errors)) {
        for (const std::string& m : errors) std::fprintf(stderr, "%s\n", m.c_str());
        return 2;
    }
    SlurmJob job;
    std::error_code ec;
    job.experiment = fs::canonical(positional[0], ec).string();
    if (ec) return bad("cannot find " + positional[0] + ": " + ec.message());
    job.outdir = fs::absolute(positional[1], ec).lexically_normal().string();
    while (job.outdir.size() > 1 && job.outdir.back() == '/') job.outdir.pop_back();
    if (ec || !sbatchplain(job.outdir))
        return bad("the output folder " + job.outdir +
                   " goes into #SBATCH lines: give one without white space, quotes, backslashes, % or control "
                   "characters");
    job.program = selfpath();
    job.name = jobname(e.name);
    job.runs = runids(e).size();
    job.pertask = pertask ? pertask : (job.runs + MAXTASKS - 1) / MAXTASKS;
    if (job.pertask == 0) job.pertask = 1;
    job.options = options;

    std::string error;
    uint64_t raised = 0;
    if (!prepareoutdir(job.outdir, e, plantext(e, planruns(e)), error, &raised)) {
        tell(error);
        return 2;
    }
    if (raised) tell(raisedtext(raised, e.cycles));
    // Slurm does not make the folder of its output files.
    fs::create_directories(job.outdir + "/slurm", ec);
    std::string arrayfile = job.outdir + "/sweep.sbatch", summaryfile = job.outdir + "/summarize.sbatch";
    std::string why;
    if (ec || !writewhole(arrayfile, arrayscript(job), why) || !writewhole(summaryfile, summaryscript(job), why)) {
        tell("cannot write the batch scripts into " + job.outdir);
        return 1;
    }
    uint64_t tasks = slurmtasks(job);
    std::string share = std::to_string(tasks) + (tasks == 1 ? " task" : " tasks") + " of " +
                        std::to_string(job.pertask) + (job.pertask == 1 ? " run" : " runs") + " (" +
                        std::to_string(job.runs) + " in all)";
    if (!submit) {
        std::printf(
            "wrote %s: %s, and %s\nsubmit them with\n  id=$(sbatch --parsable %s) && sbatch "
            "--dependency=afterok:$id %s\n",
            arrayfile.c_str(), share.c_str(), summaryfile.c_str(), shellquote(arrayfile).c_str(),
            shellquote(summaryfile).c_str());
        return 0;
    }
    std::string arrayid = sbatch({arrayfile});
    if (arrayid.empty()) return 1;
    std::printf("array job %s: %s\n", arrayid.c_str(), share.c_str());
    std::fflush(stdout);
    std::string summaryid = sbatch({"--dependency=afterok:" + arrayid, summaryfile});
    if (summaryid.empty()) {
        tell("the array job " + arrayid + " runs without its summary: run quorl-sweep summarize " +
             shellquote(job.outdir) + " after it");
        return 1;
    }
    std::printf("summary job %s, after the array\n", summaryid.c_str());
    return 0;
}

}  // namespace quorl::sweep
