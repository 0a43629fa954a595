// quorl-sweep slurm without a cluster: the batch scripts, the arguments they
// hand on, bad options, and --submit against a stand-in sbatch.
#include "sweep/slurm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "filetest.h"
#include "program/headless/sidecar.h"

namespace quorl::test {
namespace {

using sweep::SlurmJob;

// The path is relative, so in the tests it lands in the scratch directory they work in. The stream
// is a temporary that closes at the end of its statement, so the text is complete on disk before
// the mode changes and before a shell runs the file.
void writefile(const std::string& name, const std::string& text, bool executable = false) {
    std::ofstream(name) << text;
    if (executable) ::chmod(name.c_str(), 0755);
}

// Three trail lengths times two replicates make 6 runs, the number behind the "6 in all" and the
// array ranges expected further down. Changing the grid or the replicates means changing those
// too.
const char* const experiment =
    "name = \"tiny\"\ncycles = 300\nreplicates = 2\nseed = 7\n[grid]\ntraillength = [20, 40, 60]\n";

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the command in this process with both streams captured. Both captures are ended before it
// returns, so the next call can start its own and a failed expectation prints as usual.
Outcome slurm(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = sweep::slurmcommand(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// The lines of a script that bash runs, apart from comments.
std::vector<std::string> commands(const std::string& script) {
    // Only a '#' in the first column counts as a comment, which covers the shebang and the #SBATCH
    // lines; an indented comment would be counted as a command.
    std::vector<std::string> out;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

// The last index is the number of runs divided by the runs per task, rounded up, less one: 8 runs
// by 3 need 3 tasks, so 0-2, and 9 by 3 divide evenly and give 0-2 as well. One run still makes an
// array, 0-0.
TEST(Slurm, ArraySizeFollowsRunsPerTask) {
    struct Case {
        size_t runs;
        uint64_t pertask;
        const char* array;
    } cases[] = {{6, 4, "0-1"}, {6, 1, "0-5"}, {1, 1, "0-0"}, {7, 7, "0-0"}, {8, 3, "0-2"}, {9, 3, "0-2"}};
    for (const Case& c : cases) {
        SlurmJob job{"/p/quorl-sweep", "/e/x.toml", "/o", "quorl-x", c.runs, c.pertask, {}};
        std::string s = sweep::arrayscript(job);
        // The line ends on both sides belong to the search: without the last one "0-1" would also
        // match "0-10".
        EXPECT_NE(s.find("\n#SBATCH --array=" + std::string(c.array) + "\n"), std::string::npos)
            << c.runs << " runs, " << c.pertask << " per task:\n"
            << s;
        // The program must cut the runs into the same portions as the array was sized for, so the
        // same number has to reach its command line.
        EXPECT_NE(s.find("--runs-per-task " + std::to_string(c.pertask) + " --no-summary"), std::string::npos);
    }
}

// sbatch stops looking for #SBATCH lines at the first command of a script, so an option written
// after "set -eu" would be ignored without a word.
TEST(Slurm, DirectivesComeBeforeTheFirstCommand) {
    SlurmJob job{"/p/quorl-sweep", "/e/x.toml", "/o/ut", "quorl-x", 5, 2, {"--time=10", "--exclusive"}};
    for (const std::string& s : {sweep::arrayscript(job), sweep::summaryscript(job)}) {
        // rfind from position 0 can match only at the very start, which makes this a test of the
        // prefix.
        EXPECT_EQ(s.rfind("#!/bin/bash\n", 0), 0u);
        size_t firstcommand = s.find("\nset -eu\n");
        ASSERT_NE(firstcommand, std::string::npos) << s;
        for (const char* d : {"#SBATCH --time=10\n", "#SBATCH --exclusive\n", "#SBATCH --output=/o/ut/slurm/",
                              "#SBATCH --job-name=quorl-x"}) {
            size_t at = s.find(d);
            // A directive that is missing fails here too: find then gives npos, the largest
            // size_t, which is not less than any position.
            EXPECT_LT(at, firstcommand) << d << " in\n" << s;
        }
    }
    // The array's own directives come before the options given, which win.
    std::string array = sweep::arrayscript(job);
    for (const char* d : {"#SBATCH --signal=B:USR1@120\n", "#SBATCH --requeue\n", "#SBATCH --open-mode=append\n"})
        EXPECT_LT(array.find(d), array.find("#SBATCH --time=10\n")) << d << " in\n" << array;
    std::string summary = sweep::summaryscript(job);
    // The exact count makes any command added to the summary script show up here; "set -eu" and
    // the exec line below are two of the three.
    EXPECT_EQ(commands(summary).size(), 3u) << summary;
    EXPECT_NE(summary.find("#SBATCH --kill-on-invalid-dep=yes\n"), std::string::npos);
    // With exec the program takes the place of the shell, so its exit status is the job's.
    EXPECT_NE(summary.find("\nexec /p/quorl-sweep summarize /o/ut\n"), std::string::npos) << summary;
}

// The array script run by bash as a task would run it, with a program that
// writes down the arguments it is given: the paths arrive whole, however
// they are spelt, and a line end in one does not end the comment it is
// named in (the "exit 9" would end the script).
TEST(Slurm, TaskGetsItsArgumentsWhole) {
    ScratchDir dir;
    std::string odd = dir.path() + "/it's a \"folder\" $HOME `x` \\ ;|&\nexit 9\nx";
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    std::string program = odd + "/quorl sweep";
    writefile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$(dirname \"$0\")/args\"\n",
              true);
    SlurmJob job{program, odd + "/exp.toml", "/o", "quorl-x", 6, 4, {}};
    writefile("task.sh", sweep::arrayscript(job));
    // The two variables are what Slurm would set for a task. They must come back as "--task 1" and
    // "--jobs 3" in the arguments read next.
    ASSERT_EQ(std::system("SLURM_ARRAY_TASK_ID=1 SLURM_CPUS_PER_TASK=3 bash task.sh"), 0);
    EXPECT_EQ(readtext(odd + "/args"), "run\n" + odd +
                                           "/exp.toml\n/o\n--jobs\n3\n--task\n1\n--runs-per-task\n4\n"
                                           "--no-summary\n--quiet\n");
    job.outdir = odd;  // the command gives only plain output folders; the script stays safe all the same
    writefile("summary.sh", sweep::summaryscript(job));
    ASSERT_EQ(std::system("bash summary.sh"), 0);
    EXPECT_EQ(readtext(odd + "/args"), "summarize\n" + odd + "\n");
}

// The task told of its time limit (USR1, as --signal=B:USR1 sends it): the
// program gets SIGTERM, is waited for to its end, and the task requeues
// itself; untold, the program's status is the task's.
TEST(Slurm, TaskToldOfItsTimeLimitStopsItsRunsAndRequeues) {
    ScratchDir dir;
    const std::string d = dir.path();
    // Stops slowly on SIGTERM, as runs writing their checkpoints would.
    writefile("prog",
              "#!/bin/bash\ntrap 'sleep 0.3; echo stopped >>\"" + d +
                  "/log\"; exit 143' TERM\n[ \"${FAIL:-}\" ] && exit 3\n"
                  "touch \"" +
                  d + "/started\"; for i in $(seq 100); do sleep 0.1; done; exit 0\n",
              true);
    ::mkdir("bin", 0755);
    // Found first on the search path set below, this takes the place of the real scontrol and
    // appends to the same log as the program, so the log also shows which came first.
    writefile("bin/scontrol", "#!/bin/sh\necho \"scontrol $*\" >>\"" + d + "/log\"\n", true);
    SlurmJob job{d + "/prog", "/e/x.toml", "/o", "quorl-x", 2, 1, {}};
    writefile("task.sh", sweep::arrayscript(job));
    // The job id differs from the array's on purpose: the requeue must name 77_2, the array job
    // and the task, and one built from SLURM_JOB_ID would show as 79.
    const std::string env = "PATH=" + d + "/bin:$PATH SLURM_JOB_ID=79 SLURM_ARRAY_JOB_ID=77 SLURM_ARRAY_TASK_ID=2 ";
    // The signal waits for "started", as one sent earlier could arrive before the traps are set.
    // It goes to the batch shell alone, and "wait $t" makes the task's status that of the whole
    // line.
    const std::string told = env +
                             "bash task.sh & t=$!; while [ ! -e started ]; do sleep 0.05; done; "
                             "kill -USR1 $t; wait $t";
    // The single quotes keep $!, $t and $PATH for the inner bash, so the text of told must not
    // hold a single quote itself.
    EXPECT_EQ(std::system(("bash -c '" + told + "'").c_str()), 0);
    // The order is the point: "stopped" comes 0.3 s after SIGTERM, so a task that did not wait
    // would log its requeue first.
    EXPECT_EQ(readtext("log"), "stopped\nscontrol requeue 77_2\n");
    // Removed so that a log found after the next run can only come from that run.
    std::remove("log");
    // std::system returns a wait status, from which the exit code has to be taken.
    EXPECT_EQ(WEXITSTATUS(std::system(("FAIL=1 " + env + "bash task.sh").c_str())), 3);
    EXPECT_FALSE(std::ifstream("log").good()) << "requeued unasked";
    // The summary, told the same, writes on to its end.
    writefile("sum", "#!/bin/bash\ntouch \"" + d + "/started2\"; sleep 0.5; echo done >>\"" + d + "/log\"\n", true);
    job.program = d + "/sum";
    writefile("summary.sh", sweep::summaryscript(job));
    EXPECT_EQ(std::system("bash -c 'bash summary.sh & t=$!; while [ ! -e started2 ]; do sleep 0.05; done; "
                          "kill -USR1 $t; wait $t'"),
              0);
    EXPECT_EQ(readtext("log"), "done\n");
}

TEST(Slurm, WritesBothScriptsWithAbsolutePaths) {
    ScratchDir dir;
    writefile("exp.toml", experiment);
    Outcome r = slurm({"exp.toml", "out", "--runs-per-task=4", "--time=5", "--exclusive", "--partition=a-1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string array = readtext("out/sweep.sbatch"), summary = readtext("out/summarize.sbatch");
    std::string out = dir.path() + "/out";
    EXPECT_NE(array.find("#SBATCH --array=0-1\n"), std::string::npos) << array;
    EXPECT_NE(array.find("#SBATCH --output=" + out + "/slurm/%A_%a.out\n"), std::string::npos) << array;
    EXPECT_NE(array.find(" run " + dir.path() + "/exp.toml " + out + " --jobs"), std::string::npos) << array;
    EXPECT_NE(array.find("#SBATCH --time=5\n"), std::string::npos);
    // The options stand in the order given and next to each other, in the summary as well as in
    // the array script.
    EXPECT_NE(summary.find("#SBATCH --time=5\n#SBATCH --exclusive\n#SBATCH --partition=a-1\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find(" summarize " + out + "\n"), std::string::npos) << summary;
    struct stat st;
    EXPECT_EQ(::stat("out/slurm", &st), 0) << "Slurm does not make the folder of its logs";
    // 6 runs by 4 round up to 2 tasks, the second with only 2 runs.
    EXPECT_NE(r.out.find("2 tasks of 4 runs (6 in all)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sbatch --dependency=afterok:$id " + out + "/summarize.sbatch"), std::string::npos);

    // Without --runs-per-task every run is a task of its own.
    Outcome again = slurm({"exp.toml", "out"});
    // The same experiment may go into the same folder again. The script is then written anew: the
    // array was 0-1 and becomes 0-5.
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(readtext("out/sweep.sbatch").find("#SBATCH --array=0-5\n"), std::string::npos);
}

TEST(Slurm, BadInputIsToldAndWritesNothing) {
    ScratchDir dir;
    writefile("exp.toml", experiment);
    writefile("bad.toml", "name = \"x\"\ncycles = 10\n[grid]\nnosuchsetting = [1]\n");
    // Each case pairs arguments with a part of the message they must bring. Shortened names such
    // as --arr and --pars are among them because long options may be abbreviated, so a check of
    // the full names alone would let them through to sbatch.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "slurm needs an experiment file and an output folder"},
        {{"exp.toml"}, "slurm needs an experiment file and an output folder"},
        {{"exp.toml", "out", "--array=0-3"}, "--array=0-3: quorl-sweep slurm sets it itself"},
        {{"exp.toml", "out", "--dependency=afterok:1"}, "sets it itself"},
        {{"exp.toml", "out", "--wrap=hostname"}, "sets it itself"},
        {{"exp.toml", "out", "--arr=0-3"}, "sets it itself"},
        {{"exp.toml", "out", "--a"}, "sets it itself"},
        {{"exp.toml", "out", "--parsable"}, "sets it itself"},
        {{"exp.toml", "out", "--pars"}, "sets it itself"},
        // Short options, alone or bundled as sbatch reads them: -H -a 0-0.
        {{"exp.toml", "out", "-a0-3"}, "-a0-3: short options are not taken: give it in its long form"},
        {{"exp.toml", "out", "-dafterok:1"}, "short options are not taken"},
        {{"exp.toml", "out", "-Ha0-0"}, "short options are not taken"},
        {{"exp.toml", "out", "-N2"}, "short options are not taken"},
        {{"exp.toml", "out", "-H"}, "short options are not taken"},
        {{"exp.toml", "out", "--"}, "not an option name"},
        {{"exp.toml", "out", "--=0-3"}, "not an option name"},
        {{"exp.toml", "out", "---array=0-3"}, "not an option name"},
        {{"exp.toml", "out", "--Array=0-3"}, "not an option name"},
        {{"exp.toml", "out", "--runs-per-task=x"}, "--runs-per-task needs a number of at least 1"},
        {{"exp.toml", "out", "--comment=two words"}, "cannot stand in an #SBATCH line"},
        {{"exp.toml", "out", "--comment=x\nrm -rf /"}, "cannot stand in an #SBATCH line"},
        {{"exp.toml", "out", "--partition", "debug"}, "unexpected debug"},
        {{"exp.toml", "out", "--runs-per-task", "0"}, "--runs-per-task needs a number of at least 1"},
        {{"exp.toml", "out", "--runs-per-task"}, "--runs-per-task needs a number of at least 1"},
        {{"exp.toml", "my out"}, "without white space"},
        {{"exp.toml", "out%j"}, "without white space"},
        {{"missing.toml", "out"}, "missing.toml"},
        {{"bad.toml", "out"}, "nosuchsetting"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        Outcome r = slurm(c.args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "told: " << r.err;
        EXPECT_EQ(r.out, "") << shown;
        // The whole listing is compared, so an output folder made before the error was noticed
        // fails the case as well.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.toml", "exp.toml"})) << shown;
    }

    // A changed experiment into the same folder keeps the scripts there.
    ASSERT_EQ(slurm({"exp.toml", "out"}).status, 0);
    std::string before = readtext("out/sweep.sbatch");
    // Asking for 3 runs a task would give the array 0-1 in place of 0-5, so a script written over
    // would differ from the one kept.
    writefile("exp.toml", std::string(experiment) + "[settings]\ncolonycount = 2\n");
    Outcome changed = slurm({"exp.toml", "out", "--runs-per-task", "3"});
    EXPECT_EQ(changed.status, 2);
    EXPECT_FALSE(changed.err.empty());
    EXPECT_EQ(readtext("out/sweep.sbatch"), before);
}

// sbatch stood in by a script on the search path that logs its arguments,
// one call a line, and answers with a job id as --parsable does.
class StandInSbatch : public testing::Test {
  protected:
    // dir_ is a member and so exists before this runs, which puts "bin" in the scratch directory.
    // The old PATH is copied at once, since setenv may invalidate what getenv returned.
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldpath_ = path ? path : "";
        ::mkdir("bin", 0755);
        ::setenv("PATH", (dir_.path() + "/bin:" + oldpath_).c_str(), 1);
        writefile("exp.toml", experiment);
    }
    void TearDown() override { ::setenv("PATH", oldpath_.c_str(), 1); }
    // May be called again within a test to change the answer. The log line comes before the body,
    // so refused calls are logged too, and "calls" is only ever appended to.
    void answer(const std::string& body) {
        writefile("bin/sbatch", "#!/bin/sh\necho \"$*\" >>\"" + dir_.path() + "/calls\"\n" + body, true);
    }
    ScratchDir dir_;
    std::string oldpath_;
};

TEST_F(StandInSbatch, SubmitsTheArrayThenTheSummaryAfterIt) {
    // The two calls are told apart by "afterok", found only in the summary's. With --parsable
    // sbatch may print the cluster after a semicolon, and the id must be cut there: "42;cluster"
    // is reported as job 42.
    answer("case \"$*\" in *afterok*) echo '42;cluster' ;; *) echo 41 ;; esac\n");
    Outcome r = slurm({"exp.toml", "out", "--submit", "--runs-per-task", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out = dir_.path() + "/out";
    EXPECT_EQ(readtext("calls"),
              "--parsable " + out + "/sweep.sbatch\n--parsable --dependency=afterok:41 " + out + "/summarize.sbatch\n");
    EXPECT_EQ(r.out, "array job 41: 3 tasks of 2 runs (6 in all)\nsummary job 42, after the array\n");
}

TEST_F(StandInSbatch, RefusedSubmissionsAreTold) {
    answer("echo 'sbatch: error: invalid partition' >&2\nexit 1\n");
    Outcome r = slurm({"exp.toml", "out", "--submit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sbatch refused " + dir_.path() + "/out/sweep.sbatch"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // The array went in but the summary did not.
    answer("case \"$*\" in *afterok*) exit 1 ;; *) echo 7 ;; esac\n");
    // The array job is already queued by the time the summary is refused, so its line is still
    // printed although the status is 1.
    r = slurm({"exp.toml", "out", "--submit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "array job 7: 6 tasks of 1 run (6 in all)\n");
    EXPECT_NE(r.err.find("runs without its summary: run quorl-sweep summarize"), std::string::npos) << r.err;

    // This sbatch succeeds but answers in words; a status of 0 alone does not count as a
    // submission.
    answer("echo 'Submitted batch job 9'\n");
    r = slurm({"exp.toml", "out", "--submit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("printed no job id"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quorl::test
