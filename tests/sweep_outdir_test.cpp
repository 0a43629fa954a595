// A sweep's output folder: the plan that one experiment alone can store,
// the cheap check of a prepared folder, runs planned one at a time, claims
// and the names of temporaries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "filetest.h"
#include "sweep/outdir.h"

namespace quorl::test {
namespace {

using sweep::Experiment;

// Writes the text under a relative name, so a ScratchDir must already be in place, and then parses
// it. The file stays behind: a later call with the same name overwrites it, and tests read it back
// to compare. A parse failure is reported but doesn't stop the caller, which then goes on with
// whatever was loaded.
Experiment loaded(const std::string& name, const std::string& text) {
    writetext(name, text);
    Experiment e;
    std::vector<std::string> errors;
    EXPECT_TRUE(sweep::loadexperiment(name, e, errors)) << (errors.empty() ? "" : errors[0]);
    return e;
}

std::string planof(const Experiment& e) { return sweep::plantext(e, sweep::planruns(e)); }

TEST(SweepPlan, RunKAloneIsRunKOfTheWholePlan) {
    ScratchDir dir;
    // Has to exist before the loop, because the last case names it in its params line.
    writetext("base.prm",
              "3 -1 4 -5 -1 1 200 7 6 16 511 1 4 7 5 3 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 50 50 0 0 0 0 0 ");
    const char* cases[] = {
        "name = \"one\"\ncycles = 10\n",
        "name = \"reps\"\ncycles = 10\nreplicates = 12\nseed = -20\n",
        "name = \"two axes\"\ncycles = 10\nreplicates = 3\n[grid]\ntraillength = [5, 100, 800]\ncolonycount = [1, 6]\n",
        "name = \"seeds\"\ncycles = 10\nseeds = [17, 4242, -3]\nadapter = \"cga\"\nparams = \"base.prm\"\n"
        "[settings]\nbreedcycles = 511\n[grid]\nstatesperant = [4, 16]\n[outputs]\nframes = 5\n",
    };
    for (const char* text : cases) {
        Experiment e = loaded("x.toml", text);
        std::vector<sweep::PlannedRun> all = sweep::planruns(e);
        // An assertion that stops the test, since the loop below indexes the list by run number.
        ASSERT_EQ(sweep::runcount(e), all.size()) << text;
        for (size_t k = 0; k < all.size(); ++k)
            EXPECT_EQ(sweep::planline(e, sweep::planrun(e, k)), sweep::planline(e, all[k])) << text << " run " << k;
    }
}

TEST(SweepPlan, OfTwoExperimentsStartedAtOnceOneIsStored) {
    ScratchDir dir;
    Experiment a = loaded("a.toml", "name = \"a\"\ncycles = 10\nreplicates = 3\n");
    Experiment b = loaded("b.toml", "name = \"b\"\ncycles = 10\nreplicates = 3\n");
    const std::string plana = planof(a), planb = planof(b);
    // Which thread wins depends on timing, so the race is repeated. Every trial gets a new folder,
    // since a stored plan would settle the next race beforehand.
    for (int trial = 0; trial < 40; ++trial) {
        const std::string out = "out" + std::to_string(trial);
        bool oka = false, okb = false;
        std::string errora, errorb;
        // The threads share the output folder and read-only data; each writes its own flag and
        // error string, which are read after the joins.
        std::thread ta([&] { oka = sweep::prepareoutdir(out, a, plana, errora); });
        std::thread tb([&] { okb = sweep::prepareoutdir(out, b, planb, errorb); });
        // Both joins come before the first assertion that can return, because destroying a thread
        // that is still joinable ends the program.
        ta.join();
        tb.join();
        // Fails when both succeed as well as when neither does.
        ASSERT_NE(oka, okb) << "trial " << trial << ": " << errora << errorb;
        const std::string& lost = oka ? errorb : errora;
        EXPECT_NE(lost.find("holds the runs of a different experiment"), std::string::npos) << lost;
        // The plan and the experiment's copy must come from the same winner; a's plan beside b's
        // experiment would fail one of these two checks.
        EXPECT_EQ(readtext(out + "/plan.txt"), oka ? plana : planb);
        EXPECT_EQ(readtext(out + "/experiment.toml"), readtext(oka ? "a.toml" : "b.toml"));
    }
}

TEST(SweepPlan, APlanThatIsNoFileIsTold) {
    ScratchDir dir;
    Experiment e = loaded("e.toml", "name = \"e\"\ncycles = 10\n");
    ASSERT_EQ(::mkdir("out", 0755), 0);
    // A folder takes the plan's name, so the name exists but can't be read as a plan.
    ASSERT_EQ(::mkdir("out/plan.txt", 0755), 0);
    std::string error;
    EXPECT_FALSE(sweep::prepareoutdir("out", e, planof(e), error));
    EXPECT_NE(error.find("out/plan.txt is not a file"), std::string::npos) << error;
    sweep::Plan plan;
    EXPECT_FALSE(sweep::readplan("out", plan, error));
}

// The quick check says yes only for the very experiment the folder was
// prepared for; every no leaves the decision to the whole plan.
TEST(SweepPlan, APreparedFolderIsKnownWithoutPlanning) {
    const char* const text = "name = \"q\"\ncycles = 10\nreplicates = 4\n[grid]\ntraillength = [5, 9]\n";
    struct Case {
        const char* what;
        std::string experiment;  // what the command is given
        // A plain function pointer, so the lambdas capture nothing and spell out the folder's path
        // themselves.
        void (*spoil)();         // done to the folder
        bool known;
    };
    const Case cases[] = {
        {"the same", text, [] {}, true},
        {"a comment more", std::string(text) + "# more\n", [] {}, false},
        {"no copy", text, [] { ::unlink("out/experiment.toml"); }, false},
        {"a run line lost", text,
         [] {
             std::string p = readtext("out/plan.txt");
             // The search starts before the final newline and so finds the one that ends the line
             // before the last. With "a\nb\n" it starts at 2, finds 1 and keeps two characters,
             // "a\n".
             writetext("out/plan.txt", p.substr(0, p.rfind('\n', p.size() - 2) + 1));
         },
         false},
        {"a plan that is a folder", text,
         [] {
             ::unlink("out/plan.txt");
             ::mkdir("out/plan.txt", 0755);
         },
         false},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that one case's damage doesn't reach the next.
        ScratchDir dir;
        Experiment e = loaded("e.toml", text);
        std::string error;
        ASSERT_TRUE(sweep::prepareoutdir("out", e, planof(e), error)) << error;
        c.spoil();
        // Overwrites e.toml. With the added comment the runs are unchanged and the text alone
        // differs, which is enough for a no.
        Experiment given = loaded("e.toml", c.experiment);
        std::string plan;
        // Views own no text, so plan is declared beside them and lives as long as they are read.
        std::vector<std::string_view> lines;
        EXPECT_EQ(sweep::preparedfor("out", given, plan, lines), c.known) << c.what;
        if (c.known) {
            ASSERT_EQ(lines.size(), 8u);
            EXPECT_EQ(lines[5], sweep::planline(e, sweep::planrun(e, 5)));
        }
    }
}

TEST(SweepClaims, OneHolderAtATimeAndTheDeadAreTakenOver) {
    ScratchDir dir;
    const std::string host = sweep::hostname();
    const std::string path = "run.claim", mine = sweep::claimcontent(".r0.tmp-x");
    std::string holder, error;
    ASSERT_EQ(sweep::claim(path, mine, holder, error), sweep::Claimed::Mine) << error;
    EXPECT_EQ(readtext(path), mine);
    // The same process is refused too: a claim that exists is not granted again, and holder
    // receives the content found there.
    EXPECT_EQ(sweep::claim(path, sweep::claimcontent(""), holder, error), sweep::Claimed::Other);
    EXPECT_EQ(holder, mine);
    EXPECT_FALSE(sweep::holdergone(holder, host));
    EXPECT_EQ(sweep::claimtemp(holder), ".r0.tmp-x");
    // Only the holder lets go.
    sweep::release(path, sweep::claimcontent("other"));
    EXPECT_EQ(readtext(path), mine);
    sweep::release(path, mine);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);

    struct Case {
        std::string content;
        bool gone;
    };
    // The content is host, process number and temporary's name, separated by tabs. Text that can't
    // be read this way doesn't count as a dead holder's, so its claim stands.
    const Case cases[] = {
        {host + "\t999999999\t.r0.tmp-y\n", true},                   // this machine, no such process
        {host + "\t" + std::to_string(::getpid()) + "\t\n", false},  // this machine, alive
        {"elsewhere.example\t999999999\t.r0.tmp-y\n", false},        // another machine: not asked
        {"", false},
        {"garbage", false},
    };
    for (const Case& c : cases) {
        writetext(path, c.content);
        EXPECT_EQ(sweep::holdergone(c.content, host), c.gone) << c.content;
    }
    // A takeover moves the claim it saw, and only that one.
    const std::string dead = host + "\t999999999\t.r0.tmp-y\n";
    writetext(path, dead);
    // The content differs from what the file holds, so nothing moves.
    EXPECT_FALSE(sweep::takeover(path, host + "\t1\t\n"));
    EXPECT_EQ(readtext(path), dead);
    EXPECT_TRUE(sweep::takeover(path, dead));
    EXPECT_EQ(sweep::claim(path, mine, holder, error), sweep::Claimed::Mine);
    // The takeover leaves no file of its own behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.claim"});
}

// The names of temporaries are read back with the same host name they were
// made with, however long it is.
TEST(SweepTemporaries, NamesTellTheirHostAndProcess) {
    // Hosts that a loose match would confuse: one cut to 63 of its 64 characters, and one with
    // dashes whose tail, "cluster-a", looks like a host itself.
    const std::string longest(64, 'h'), dashed = "node-7.cluster-a";
    struct Case {
        std::string name, host;
        bool mine;
        long pid;
    };
    const Case cases[] = {
        {sweep::tempname(".r0", longest, 4321, 7), longest, true, 4321},
        {sweep::tempname(".r0", longest, 4321, 7), longest.substr(0, 63), false, 0},
        {sweep::tempname(".traillength-5_r1", dashed, 12, 0), dashed, true, 12},
        {sweep::tempname(".traillength-5_r1", dashed, 12, 0), "cluster-a", false, 0},
        {sweep::tempname(".r0.claim", "vm", 99, 3), "vm", true, 99},
        {".r0.tmp-vm-12", "vm", false, 0},
        {".r0.tmp-vm--3", "vm", false, 0},
        {"r0", "vm", false, 0},
    };
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(sweep::temporaryof(c.name, c.host, pid), c.mine) << c.name << " of " << c.host;
        if (c.mine) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
    // The machine's own name whole, as the kernel holds it.
    std::ifstream kernel("/proc/sys/kernel/hostname");
    std::string name;
    // Where this file can't be read, the comparison is skipped.
    if (std::getline(kernel, name)) {
        EXPECT_EQ(sweep::hostname(), name);
    }
}

TEST(SweepPaths, ControlCharactersAreFound) {
    // An empty answer means none was found. Spaces, quotes and bytes from 0x80 up pass, while 0x7f
    // counts as a control character.
    const std::pair<std::string, std::string> cases[] = {
        {"/shared/out", ""},
        {"/shared/para dir/o'ut", ""},
        {"/shared/a\nb", "a newline"},
        {"/shared/a\tb", "a tab"},
        {"/shared/a\rb", "the control character 0x0d"},
        {"/shared/a\x7f", "the control character 0x7f"},
        {"/shared/caf\xc3\xa9", ""},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(sweep::controlcharacter(path), want) << path;
}

}  // namespace
}  // namespace quorl::test
