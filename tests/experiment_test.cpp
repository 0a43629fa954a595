// Experiment files: what a good one plans, and every error with its line.
#include "sweep/experiment.h"

#include <gtest/gtest.h>

#include "filetest.h"

namespace quorl::test {
namespace {

using sweep::Experiment;
using sweep::loadexperiment;
using sweep::planruns;

// The grid has one axis of two values and there are 4 replicates, so it plans 2 x 4 = 8 runs. Its
// seeds go from 1000 to 1003 within each condition. The comments inside the text are part of the
// test, as the loader has to read past them.
const char* const issueexample = R"(name = "trail"
cycles = 200000        # per run
replicates = 4         # replicate r runs with the setting seed = seed + r
seed = 1000
[settings]             # base settings (a top-level params = "FILE.prm" may name a base file)
colonycount = 4
[grid]                 # every combination is a condition
traillength = [100, 800]
)";

// Writes text to x.toml in the working directory and loads it from there, so a test holds a
// ScratchDir before it calls this. The relative name is also what the expected messages begin
// with, as in "x.toml:3: ".
bool load(const std::string& text, Experiment& e, std::vector<std::string>& errors) {
    writetext("x.toml", text);
    return loadexperiment("x.toml", e, errors);
}

// Turns the settings a run changes into text such as "traillength=800 seed=1001 ". The order is
// that of the changes list and a space follows each pair, the last one too, so an expected string
// must keep both the order and the trailing space.
std::string setof(const RunConfig& c) {
    std::string s;
    for (auto [index, value] : c.settings.changes)
        s += std::string(setting(index).name) + "=" + std::to_string(value) + " ";
    return s;
}

// Run 5 is looked at most closely because it is neither the first condition nor the first
// replicate: with 4 replicates, index 5 is 1 x 4 + 1, so condition 1 and replicate 1. A mix-up of
// the two counts would show at index 4 or 5.
TEST(Experiment, TheExampleGivesEightRunsInOrder) {
    ScratchDir dir;
    Experiment e;
    std::vector<std::string> errors;
    // The message after << is built just when the assertion fails, so errors[0] is not touched
    // after a good load, when the list may be empty.
    ASSERT_TRUE(load(issueexample, e, errors)) << errors[0];
    EXPECT_EQ(e.name, "trail");
    EXPECT_EQ(e.cycles, 200000u);
    std::vector<sweep::PlannedRun> runs = planruns(e);
    ASSERT_EQ(runs.size(), 8u);
    // An id is the condition's axis and value joined by a hyphen, then _r and the replicate
    // counted from 0. The replicates of a condition stand together, so the second trail length
    // begins at index 4.
    EXPECT_EQ(runs[0].id, "traillength-100_r0");
    EXPECT_EQ(runs[3].id, "traillength-100_r3");
    EXPECT_EQ(runs[4].id, "traillength-800_r0");
    // The seed follows the replicate and not the place in the list: 1000 + 1 = 1001, though this
    // is the sixth run. Replicate 1 of the first condition therefore has the same seed.
    EXPECT_EQ(runs[5].seed, 1001);
    EXPECT_EQ(runs[5].condition, 1);
    EXPECT_EQ(runs[5].replicate, 1);
    // colonycount 4 is the default, so only what differs is set.
    EXPECT_EQ(setof(runs[5].config), "traillength=800 seed=1001 ");
    // Ended by the cycle limit, which a raised cycles can move on.
    EXPECT_EQ(runs[5].config.keys, "ENTER wait:1000000000");
    EXPECT_EQ(runs[5].config.options.cycles, 200000u);
    // The text sets no checkpoint, so this is the default. It is larger than the 200000 cycles of
    // the run.
    EXPECT_EQ(e.checkpoint, 1000000u);
    // There is no [outputs] table either, so these are the default outputs: scores, final world
    // and final screen are written, while an empty framesdir means that no frames are.
    EXPECT_EQ(runs[5].config.scoresfile, "scores.csv");
    EXPECT_EQ(runs[5].config.worldfile, "final.wld");
    EXPECT_EQ(runs[5].config.options.screenfile, "final.png");
    EXPECT_TRUE(runs[5].config.options.framesdir.empty());
    // The label writes name=value and leaves the replicate out, unlike the id, so the replicates
    // of one condition share it.
    EXPECT_EQ(sweep::conditionlabel(e, runs[5].gridvalues), "traillength=800");
}

// There are 2 trail lengths, 3 colony counts and 12 replicates, so 2 x 3 x 12 = 72 runs. Both
// lists are deliberately unsorted: the values must come in the order written, 800 before 100 and
// 2, 6, 1, and not by size.
TEST(Experiment, GridAxesKeepTheFileOrderTheFirstChangingSlowest) {
    ScratchDir dir;
    Experiment e;
    std::vector<std::string> errors;
    ASSERT_TRUE(
        load("name = \"g\"\ncycles = 10\nreplicates = 12\n[grid]\ntraillength = [800, 100]\n"
             "colonycount = [2, 6, 1]\n[outputs]\nworld = false\nframes = 5\n",
             e, errors))
        << errors[0];
    std::vector<sweep::PlannedRun> runs = planruns(e);
    ASSERT_EQ(runs.size(), 72u);
    // With 12 replicates the last is r11, so the number is padded to two digits and the first is
    // r00. With 4 replicates in the test above a single digit was enough.
    EXPECT_EQ(runs[0].id, "traillength-800_colonycount-2_r00");
    // After 12 replicates the later axis moves on first: colonycount goes from 2 to 6 while
    // traillength stays at 800. The trail length changes at index 3 x 12 = 36.
    EXPECT_EQ(runs[12].id, "traillength-800_colonycount-6_r00");
    EXPECT_EQ(runs[71].id, "traillength-100_colonycount-1_r11");
    EXPECT_EQ(sweep::conditionlabel(e, runs[71].gridvalues), "traillength=100 colonycount=1");
    // The text gives no seed, so the first replicate has the default 1000 and replicate 11 has
    // 1000 + 11 = 1011.
    EXPECT_EQ(runs[71].seed, 1011);
    // Setting world = false empties the file name, and frames = 5 does two things: it names the
    // folder and sets the interval to 5.
    EXPECT_TRUE(runs[0].config.worldfile.empty());
    EXPECT_EQ(runs[0].config.options.framesdir, "frames");
    EXPECT_EQ(runs[0].config.options.every, 5u);
    // The ids can be had without planning the runs, and must then agree with planruns in text and
    // order. Index 13 is a second replicate, so the padding is compared as well.
    EXPECT_EQ(sweep::runids(e)[13], runs[13].id);
}

// Three layers meet here: the parameter file, then [settings], then the seed of the experiment.
// Later layers win, and what is left equal to the default drops out of the list of changes.
TEST(Experiment, AParameterFileIsTheBaseNamedFromTheExperimentsFolder) {
    ScratchDir dir;
    // The experiment and its parameter file both lie in sub while the test stays in the folder
    // above. "base.prm" looked up from the working directory would not be found.
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    // The numbers stand for the parameters by position. Counted from 0, number 6 is the trail
    // length 200 and number 19 the seed 4321; both are replaced further on, by traillength = 300
    // and seed = 9.
    writetext("sub/base.prm",
              "3 -1 4 -5 -1 1 200 7 6 16 1023 1 4 7 7 7 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 "
              "50 50 0 0 0 0 0 ");
    writetext("sub/x.toml",
              "name = \"p\"\ncycles = 10\nparams = \"base.prm\"\nseed = 9\n[settings]\ntraillength = 300\n");
    Experiment e;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadexperiment("sub/x.toml", e, errors)) << errors[0];
    ASSERT_TRUE(e.hasbase);
    std::vector<sweep::PlannedRun> runs = planruns(e);
    // Without a grid or named conditions there is one condition, and without replicates one
    // replicate, so a single run is planned. Its id has no condition part and is just r0.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "r0");
    // The file's fields that differ from the defaults, then the settings.
    EXPECT_EQ(setof(runs[0].config),
              "preyvalue=3 foodvalue=4 wallvalue=-1 antspercolony=7 colonycount=6 statesperant=16 breedcycles=1023 "
              "screenwrap=1 seed=9 foodon=1 foodcount=2 foodx0=200 foody0=250 foodxradius0=60 foodyradius0=40 "
              "foodx1=450 foody1=350 foodxradius1=50 foodyradius1=50 ");
}

TEST(Experiment, EveryErrorNamesItsLineAndWhatIsAllowed) {
    struct Case {
        const char* text;
        // Looked for anywhere in the collected errors, so it may be just the start or a piece of a
        // message. A case that leaves out "x.toml:N: " does not check the line.
        const char* message;
    };
    const Case cases[] = {
        {"name = \"a\"\ncycles = \n", "x.toml:2: "},
        {"name = \"a\"\ncycles = 10\ncycle = 5\n", "x.toml:3: unknown key \"cycle\"; the keys are name, cycles"},
        {"name = \"a\"\ncycles = 0\n", "x.toml:2: cycles must be a whole number from 1 to 1000000000"},
        {"name = \"a\"\ncycles = 1.5\n", "x.toml:2: cycles must be a whole number"},
        {"name = \"a\"\ncycles = \"10\"\n", "x.toml:2: cycles must be a whole number"},
        {"cycles = 10\n", "x.toml:1: the experiment needs a name"},
        {"name = \"a\"\n", "x.toml:1: the experiment needs cycles"},
        {"name = 5\ncycles = 10\n", "x.toml:1: name must be a string"},
        {"name = \"a\"\ncycles = 10\nreplicates = 0\n", "x.toml:3: replicates must be a whole number from 1"},
        {"name = \"a\"\ncycles = 10\ncheckpoint = -1\n",
         "x.toml:3: checkpoint (cycles between checkpoints, 0 for none) must be a whole number from 0 to 1000000000"},
        {"name = \"a\"\ncycles = 10\nreplicates = 3\nseed = 32766\n",
         "x.toml:4: the replicates' seeds run from seed to seed + replicates - 1 = 32768"},
        {"name = \"a\"\ncycles = 10\nreplicates = 3\nseed = -1\n", "must not pass 0"},
        {"name = \"a\"\ncycles = 10\nseed = 0\n", "must not pass 0"},
        {"name = \"a\"\ncycles = 10\nseeds = [1, 0]\n", "x.toml:3: a seed of 0 cannot be set"},
        {"name = \"a\"\ncycles = 10\nseeds = [4, 4]\n", "x.toml:3: seeds lists 4 twice"},
        {"name = \"a\"\ncycles = 10\nseeds = []\n", "x.toml:3: seeds must be a list of one seed per replicate"},
        {"name = \"a\"\ncycles = 10\nseed = 3\nseeds = [4]\n", "x.toml:4: give seed (the first of consecutive"},
        {"name = \"a\"\ncycles = 10\nreplicates = 3\nseeds = [4, 5]\n",
         "x.toml:3: replicates is 3 but seeds lists 2; one seed per replicate"},
        {"name = \"a\"\ncycles = 10\nadapter = \"hercules\"\n",
         "x.toml:3: adapter must be \"vga\", \"ega\" or \"cga\""},
        // Every run of it would stop at once, failing with status 1 alone.
        {"name = \"a\"\ncycles = 10\nadapter = \"none\"\n",
         "x.toml:3: adapter \"none\" cannot run: with no graphics adapter the program stops at once (\"No graphics "
         "hardware detected.\", exit status 1); adapter must be \"vga\", \"ega\" or \"cga\""},
        {"name = \"a\"\ncycles = 10\nparams = \"none.prm\"\n", "x.toml:3: params: cannot read the parameter file"},
        {"name = \"a\"\ncycles = 10\n[settings]\n\ntrailength = 100\n",
         "x.toml:5: unknown setting \"trailength\" in [settings]; the settings are: preyvalue"},
        {"name = \"a\"\ncycles = 10\n[settings]\ntraillength = 900\n",
         "x.toml:4: traillength cannot be 900: traillength is 2 to 800 in [settings]"},
        {"name = \"a\"\ncycles = 10\n[settings]\nstatesperant = \"8\"\n",
         "x.toml:4: statesperant in [settings] must be a whole number: statesperant is a power of two"},
        {"name = \"a\"\ncycles = 10\n[settings]\nseed = 5\n", "x.toml:4: seed cannot stand in [settings]"},
        // The ranges are those of --set: breeding needs a mask 2^k-1.
        {"name = \"a\"\ncycles = 10\n[settings]\nbreedcycles = 1000\n", "x.toml:4: breedcycles cannot be 1000"},
        {"name = \"a\"\ncycles = 10\n[grid]\nbreedcycles = [1023, 1000]\n", "x.toml:4: breedcycles cannot be 1000"},
        {"name = \"a\"\ncycles = 10\n[grid]\n", "x.toml:3: [grid] is empty"},
        {"name = \"a\"\ncycles = 10\n[grid]\ntraillength = []\n", "x.toml:4: traillength in [grid] must be a list"},
        {"name = \"a\"\ncycles = 10\n[grid]\ntraillength = 100\n", "x.toml:4: traillength in [grid] must be a list"},
        {"name = \"a\"\ncycles = 10\n[grid]\ntraillength = [100,\n  900]\n",
         "x.toml:5: traillength cannot be 900: traillength is 2 to 800 in [grid]"},
        {"name = \"a\"\ncycles = 10\n[grid]\nbreedcycles = [1023, 1000]\n",
         "x.toml:4: breedcycles cannot be 1000: breedcycles is a mask 2^k-1 from 255 to 32767, or -1 for 65535 in "
         "[grid]"},
        {"name = \"a\"\ncycles = 10\n[grid]\ntraillength = [100, 100]\n",
         "x.toml:4: traillength in [grid] lists 100 twice"},
        {"name = \"a\"\ncycles = 10\n[grid]\nseed = [1, 2]\n", "x.toml:4: seed cannot stand in [grid]"},
        {"name = \"a\"\ncycles = 10\n[settings]\ndirset = 1\n[grid]\ndirset = [2, 3]\n",
         "x.toml:6: dirset stands in both [settings] and [grid]"},
        {"name = \"a\"\ncycles = 10\n[outputs]\nfilm = true\n",
         "x.toml:4: unknown key \"film\" in [outputs]; its keys are"},
        {"name = \"a\"\ncycles = 10\n[outputs]\nworld = 1\n", "x.toml:4: outputs.world must be true or false"},
        {"name = \"a\"\ncycles = 10\nmetric = \"top-last5\"\n",
         "x.toml:3: metric must be \"top-last10\", \"top-final\", \"top-mean\", \"top-max\", \"mean-last10\" or "
         "\"mean-final\""},
        {"name = \"a\"\ncycles = 10\nmetric = 3\n", "x.toml:3: metric must be \"top-last10\""},
        {"name = \"a\"\ncycles = 10\n[outputs]\nframes = -1\n", "x.toml:4: outputs.frames must be a whole number"},
        {"name = \"a\"\ncycles = 10\nreplicates = 30000\nseed = 1\n[grid]\ndirset = [0,1,2,3,4,5,6,7,8,9,]\n"
         "colonycount = [1,2,3,4]\n",
         "x.toml:1: the experiment has 1200000 runs (40 conditions of 30000 replicates); at most 100000 are allowed"},
        {"name = \"a\\u0007\"\ncycles = 10\n", "x.toml:1: name must be a string of 1 to 200 characters, none of"},
        {"name = \"a\\u0085\"\ncycles = 10\n", "x.toml:1: name must be a string of 1 to 200 characters, none of"},
        // A key as long as the file is not quoted whole.
        {"name = \"a\"\ncycles = 10\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxx = 1\n",
         "x.toml:3: unknown key \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"; the keys are"},
    };
    for (const Case& c : cases) {
        // Folder, experiment and error list are all new for each case, so that a message left from
        // the case before cannot satisfy this one.
        ScratchDir dir;
        Experiment e;
        std::vector<std::string> errors;
        EXPECT_FALSE(load(c.text, e, errors)) << c.text;
        // The errors are joined into one string so that the expected message may be any of them; a
        // file may have further errors without failing the case.
        std::string all;
        for (const std::string& m : errors) all += m + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.text << "\n got: " << all;
    }
}

// The length of the list sets the number of replicates, so no replicates key is needed. The seeds
// need not follow one another or be positive, and are used in the order given.
TEST(Experiment, AListOfSeedsGivesOneReplicateEach) {
    ScratchDir dir;
    Experiment e;
    std::vector<std::string> errors;
    ASSERT_TRUE(load("name = \"s\"\ncycles = 10\nseeds = [17, -3, 4242]\n", e, errors)) << errors[0];
    std::vector<sweep::PlannedRun> runs = planruns(e);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].seed, -3);
    EXPECT_EQ(runs[2].seed, 4242);
    // The seed of the list also reaches the run's settings, and is the one change there, as the
    // file has no other settings.
    EXPECT_EQ(setof(runs[1].config), "seed=-3 ");
}

// Loading goes on after an error. The three are independent: cycles = 0 is below 1, bogus is no
// key, and a trail length of 1 is below 2. The exact count also catches an error reported twice.
TEST(Experiment, AllErrorsAreToldAtOnce) {
    ScratchDir dir;
    Experiment e;
    std::vector<std::string> errors;
    EXPECT_FALSE(load("name = \"a\"\ncycles = 0\nbogus = 1\n[grid]\ntraillength = [1]\n", e, errors));
    EXPECT_EQ(errors.size(), 3u);
}

// "[0, 1, ..., n-1]"
std::string valuelist(size_t n) {
    // The n values are all different, since a list with a repeated value is refused for that
    // alone. The longest list used here has 10000 values, up to 9999, which still fits in 16 bits.
    std::string list = "[";
    for (size_t v = 0; v < n; ++v) list += (v ? ", " : "") + std::to_string(v);
    return list + "]";
}

// Joins n copies of s with between standing just between them: repeated("a", 3, ".") is "a.a.a",
// which as a dotted key has 3 levels. So n is the number of levels and not of dots.
std::string repeated(const std::string& s, size_t n, const std::string& between = "") {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? between : "") + s;
    return out;
}

// The number of runs is the product of the list lengths and the replicates. A plain 64-bit product
// can wrap round to a small number that passes the limit of 100000, so the check has to notice the
// overflow itself and not just compare the result.
TEST(Experiment, TheRunCountIsCheckedWhereItWouldWrap) {
    struct Case {
        // The i-th length belongs to the i-th name in axes, so a case can have 8 lists at most.
        std::vector<size_t> lists;  // the values of each grid axis
        int replicates;
        const char* message;  // "" when it loads
    };
    // Settings that take any 16-bit value, one per axis.
    const char* const axes[] = {"preyvalue", "predatorvalue", "foodvalue", "crapvalue",
                                "wallvalue", "mazex",         "mazey",     "foodx0"};
    // The last three cases sit at the limit: 11 x 9091 = 100001 is one too many, while 10 x 10000
    // and 4 x 5 x 5000 are exactly 100000 and load. The fourth reaches it with conditions alone,
    // the fifth with the help of the replicates.
    const Case cases[] = {
        // 2^64 runs: none, in 64 bits.
        {{256, 256, 256, 256, 256, 256, 256, 256},
         1,
         "x.toml:1: the experiment has more runs than can be counted (the grid's lists of 256 x 256 x 256 x 256 x "
         "256 x 256 x 256 x 256 values, 1 replicate each); at most 100000 runs are allowed"},
        // 2^64 + 6464 runs: 6464, in 64 bits.
        {{180, 167, 167, 761, 859, 859},
         6544,
         "x.toml:1: the experiment has more runs than can be counted (the grid's lists of 180 x 167 x 167 x 761 x "
         "859 x 859 values, 6544 replicates each)"},
        {{11, 9091}, 1, "x.toml:1: the experiment has 100001 runs (100001 conditions of 1 replicate); at most 100000"},
        {{10, 10000}, 1, ""},
        {{4, 5}, 5000, ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string text = "name = \"n\"\ncycles = 10\nreplicates = " + std::to_string(c.replicates) + "\n[grid]\n";
        for (size_t i = 0; i < c.lists.size(); ++i) text += std::string(axes[i]) + " = " + valuelist(c.lists[i]) + "\n";
        Experiment e;
        std::vector<std::string> errors;
        bool loaded = load(text, e, errors);
        std::string all;
        for (const std::string& m : errors) all += m + "\n";
        // A case with no message must load and the others must not, so one comparison covers both
        // kinds.
        EXPECT_EQ(loaded, *c.message == 0) << all;
        // For a case that loads this holds by itself, because searching for an empty string finds
        // it at position 0 and not npos.
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
}

// The text is scanned before the TOML reader sees it, for nesting, for characters outside ASCII
// and for broken UTF-8. The scan has to agree with the reader on where strings and comments begin
// and end, which is why so many cases turn on quotes in odd places.
TEST(Experiment, TextTheReaderWouldMishandleIsRefusedBeforeIt) {
    const std::string head = "name = \"a\"\ncycles = 10\n";
    const std::string toodeep = "keys, tables and lists nest more than 32 deep here; an experiment needs 3 at most";
    const std::string outside = "a character outside ASCII may stand only in a string or a comment";
    struct Case {
        // Whole strings, not pointers as in the other tables, since the texts are put together at
        // run time and some are hundreds of thousands of characters long.
        std::string text, message;
    };
    const Case cases[] = {
        // Each level is one of the reader's calls within another.
        {head + repeated("a", 160000, ".") + " = 1\n", "x.toml:3: " + toodeep},
        {head + "[" + repeated("a", 100000, ".") + "]\n", "x.toml:3: " + toodeep},
        {head + "[[" + repeated("'a'", 33, ".") + "]]\n", "x.toml:3: " + toodeep},
        {head + "x = " + repeated("[", 300) + repeated("]", 300) + "\n", "x.toml:3: " + toodeep},
        {head + "x = [1,\n" + repeated("[", 40) + "\n" + repeated("]", 41) + "\n", "x.toml:4: " + toodeep},
        {head + "x = " + repeated("{a = ", 300) + "1" + repeated("}", 300) + "\n", "x.toml:3: " + toodeep},
        // The levels add up: 10 of the header, 10 of the key, 5 of the
        // table's key and 8 lists.
        {head + "[a.b.c.d.e.f.g.h.i.j]\nk.l.m.n.o.p.q.r.s.t = {u.v.w.x.y = [[[[[[[[1]]]]]]]]}\n",
         "x.toml:4: " + toodeep},
        {head + repeated("a", 33, ".") + " = 1\n", "x.toml:3: " + toodeep},
        // 32 deep is left to the reader.
        {head + repeated("a", 32, ".") + " = 1\n", "x.toml:3: unknown key \"a\""},
        // Dots in strings, numbers and comments are no levels.
        {head + "# " + repeated("a", 40, ".") + "\n\"" + repeated("a", 40, ".") + "\" = 1.5\n",
         "x.toml:4: unknown key \"a.a.a.a.a.a.a.a"},
        // TOML has no place for it outside strings and comments, and there
        // the reader's test for white space goes wrong for some.
        {head + "n\xd0\x83 = 1\n", "x.toml:3: " + outside},
        {head + "x = 1\xe3\x80\x80\n", "x.toml:3: " + outside},
        {head + "[grid]\ntraillength = [100,\n\xc2\xa0 800]\n", "x.toml:5: " + outside},
        // A quote where no key or value begins starts no string: the reader
        // takes what follows as a bare word.
        {head + "x = 5='\xef\xbb\xb6'\n", "x.toml:3: " + outside},
        {head + "x = 2co'\xef\xba\xbf\n", "x.toml:3: " + outside},
        {head + "x = 05[['\xef\xb8\xbb'", "x.toml:3: " + outside},
        {head + "x = \"a\"'\xc3\xa4'\n", "x.toml:3: " + outside},
        {head + "a'\xc3\xa4' = 1\n", "x.toml:3: " + outside},
        {head + "[a'\xc3\xa4']\n", "x.toml:3: " + outside},
        // Up to two quotes more belong to a """ string; what follows is not.
        {head + "x = \"\"\"a\"\"\"\"\" \xc3\xa4\n", "x.toml:3: " + outside},
        // The white space a backslash takes out of a """ string.
        {head + "x = \"\"\"a \\  \n\n  \xc3\xa4\"\"\"\n",
         "x.toml:5: a character outside ASCII cannot follow a line-ending backslash in a \"\"\" string"},
        {head + "x = \"\"\"a\\\xc3\xa4\"\"\"\n",
         "x.toml:3: a character outside ASCII cannot follow a backslash in a \"\"\" string"},
        // Not UTF-8, in strings and comments alike.
        {head + "x = \"a\xff\"\n", "x.toml:3: the file is not UTF-8 text"},
        {head + "# \xc0\xaf is an overlong /\n", "x.toml:3: the file is not UTF-8 text"},
        {head + "x = '\xed\xa0\x80'  # a surrogate\n", "x.toml:3: the file is not UTF-8 text"},
        {head + "x = \"\"\"\n\n\xf4\x90\x80\x80\"\"\"  # past U+10FFFF\n", "x.toml:5: the file is not UTF-8 text"},
        {head + "# cut short \xe2\x82", "x.toml:3: the file is not UTF-8 text"},
        // Characters, not bytes.
        {"name = \"" + repeated("\xc3\xa4", 201) + "\"\ncycles = 10\n",
         "x.toml:1: name must be a string of 1 to 200 characters"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Experiment e;
        std::vector<std::string> errors;
        // Only the first 200 characters are printed on a failure, as the longest texts would bury
        // the message.
        EXPECT_FALSE(load(c.text, e, errors)) << c.text.substr(0, 200);
        std::string all;
        for (const std::string& m : errors) all += m + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.text.substr(0, 200) << "\n got: " << all;
    }
}

// The other side of the scan: what it must let through. Names have to arrive with their bytes
// unchanged, and a byte order mark must not become part of the first key.
TEST(Experiment, UnicodeStandsInStringsAndCommentsAndAByteOrderMarkIsSkipped) {
    struct Case {
        std::string text, name;
    };
    // The name with a line-ending backslash loses the newline and the three spaces after it but
    // keeps the space before the backslash, leaving one space before the x. The last case has 200
    // characters in 400 bytes and is just within the limit that 201 characters pass.
    const Case cases[] = {
        {"name = \"Versuch \xc3\xa4\"\ncycles = 10\n", "Versuch \xc3\xa4"},
        {"\xef\xbb\xbfname = 'B\xc3\xb6m'  # \xf0\x9f\x90\x9c\ncycles = 10\n", "B\xc3\xb6m"},
        {"# \xe2\x88\x9e\n[grid]  # \xc3\xa4\ntraillength = [100, # \xc3\xa4\n 800]\n[outputs]\nworld = false\n"
         "[\"\xc3\xa4\"]\n",
         ""},
        {"name = \"\"\"\xe2\x88\x9e \\\n   x\"\"\"\ncycles = 10\n", "\xe2\x88\x9e x"},
        {"name = \"" + repeated("\xc3\xa4", 200) + "\"\ncycles = 10\n", repeated("\xc3\xa4", 200)},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Experiment e;
        std::vector<std::string> errors;
        bool loaded = load(c.text, e, errors);
        std::string all;
        for (const std::string& m : errors) all += m + "\n";
        // An empty name marks the text that passes the scan but is not a full experiment: it has
        // no name and no cycles, and a key that is unknown. The whole error text is compared, so
        // an extra complaint from the scan about the same character would fail the case.
        if (c.name.empty()) {
            // Past the scan, the reader's own check of the keys.
            EXPECT_EQ(all,
                      "x.toml:7: unknown key \"\xc3\xa4\"; the keys are name, cycles, checkpoint, replicates, seed, "
                      "seeds, clock, adapter, params, metric, [settings], [grid], [[conditions]], [[events]], "
                      "[outputs]\nx.toml:1: the experiment needs a name, like name = \"trail\"\nx.toml:1: the "
                      "experiment needs cycles, the cycles of each run, like cycles = 200000\n");
            // The load has rightly failed here, so the checks below, which want a loaded name, do
            // not apply.
            continue;
        }
        ASSERT_TRUE(loaded) << all;
        EXPECT_EQ(e.name, c.name);
    }
}

// --- named conditions and events ---------------------------------------------

const char* const eventsexample = R"(name = "ev"
cycles = 6000
[grid]
traillength = [100, 300]

[[conditions]]
name = "sex-only"
settings = { breedmethods1 = 4, breedmethods2 = 4, breedcycles = 1023 }

[[conditions]]
name = "slow"
settings = { breedcycles = 2047 }

[[events]]
cycle = 4000
set = { foodon = 1, foodcount = 1 }

[[events]]
breeding = 2
keys = "s T"
)";

// Writes the events in the order the run holds them, each followed by a space. The order is part
// of what is tested, so nothing is sorted here.
std::string eventsof(const RunConfig& c) {
    std::string s;
    for (const RunEvent& ev : c.events) s += eventtext(ev) + " ";
    return s;
}

// Two named conditions and two trail lengths give 4 runs with one replicate each. The names change
// slowest, so the grid runs through fully under "sex-only" before "slow" begins.
TEST(Experiment, NamedConditionsAreCrossedWithTheGridAndSlowest) {
    ScratchDir dir;
    Experiment e;
    std::vector<std::string> errors;
    ASSERT_TRUE(load(eventsexample, e, errors)) << errors[0];
    std::vector<sweep::PlannedRun> runs = planruns(e);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].id, "sex-only_traillength-100_r0");
    EXPECT_EQ(runs[1].id, "sex-only_traillength-300_r0");
    EXPECT_EQ(runs[2].id, "slow_traillength-100_r0");
    // The condition number counts the crossed pairs, not the names: second name and second trail
    // length is 1 x 2 + 1 = 3.
    EXPECT_EQ(runs[3].condition, 3);
    EXPECT_EQ(runs[3].conditionname, "slow");
    EXPECT_EQ(sweep::conditionlabel(e, runs[1]), "sex-only traillength=300");
    // Linked settings are one factor: both colonies change together.
    EXPECT_EQ(setof(runs[0].config), "traillength=100 breedcycles=1023 breedmethods1=4 breedmethods2=4 seed=1000 ");
    // A trail length of 300 and breedcycles of 2047 are the defaults, so of this run's settings
    // just the seed remains as a change.
    EXPECT_EQ(setof(runs[3].config), "seed=1000 ");
    // Each run converts the breeding with its own breedcycles, and its
    // events are in order of their cycles.
    EXPECT_EQ(eventsof(runs[0].config), "2048:s T 4000:set:foodon=1,foodcount=1 ");
    // A breeding comes every breedcycles + 1 cycles. With 1023 the second falls at 2 x 1024 =
    // 2048, before the event at 4000; with 2047 it falls at 2 x 2048 = 4096, after it. The same
    // two events thus change places between conditions, and must be sorted after the conversion.
    EXPECT_EQ(eventsof(runs[2].config), "4000:set:foodon=1,foodcount=1 4096:s T ");

    // Without a grid the label is the name.
    ASSERT_TRUE(
        load("name = \"c\"\ncycles = 10\n[[conditions]]\nname = \"a\"\n[[conditions]]\nname = \"b.2\"\n"
             "settings = { dirset = 2 }\n",
             e, errors));
    // The same Experiment was loaded a second time. Two runs instead of more show that the grid
    // and the conditions of the first file are gone.
    runs = planruns(e);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].id, "b.2_r0");
    EXPECT_EQ(sweep::conditionlabel(e, runs[1]), "b.2");
    EXPECT_EQ(setof(runs[1].config), "dirset=2 seed=1000 ");
}

// Conditions and events are checked against the rest of the file too: a setting may stand in one
// place alone, and an event must fall before the end of the runs and not on the cycle of another
// event.
TEST(Experiment, ConditionAndEventErrorsNameTheirLines) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::string head = "name = \"a\"\ncycles = 5000\n";
    // Breedings are converted with the breedcycles of each condition, and one bad result is
    // enough: with 255 breeding 2 comes at 2 x 256 = 512, which is fine, but with 4095 at 2 x 4096
    // = 8192, past the end at 5000. Cycle 5000 itself is refused too. With the default 2047,
    // breeding 1 comes at 2048 and so clashes with an event given for that cycle.
    const Case cases[] = {
        {"conditions = 3\n", "x.toml:3: conditions must be [[conditions]] tables"},
        {"[[conditions]]\nsettings = { dirset = 1 }\n", "x.toml:3: a condition needs a name"},
        {"[[conditions]]\nname = \"a_b\"\n", "x.toml:4: a condition's name must be 1 to 60 letters, digits"},
        {"[[conditions]]\nname = \".a\"\n", "x.toml:4: a condition's name must be"},
        {"[[conditions]]\nname = \"a\"\n[[conditions]]\nname = \"a\"\n", "x.toml:6: two conditions are named \"a\""},
        {"[[conditions]]\nname = \"a\"\ncolour = 1\n", "x.toml:5: unknown key \"colour\" in [[conditions]]"},
        {"[[conditions]]\nname = \"a\"\nsettings = 4\n", "x.toml:5: a condition's settings must be a table"},
        {"[[conditions]]\nname = \"a\"\nsettings = { trail = 4 }\n",
         "x.toml:5: unknown setting \"trail\" in a condition's settings"},
        {"[[conditions]]\nname = \"a\"\nsettings = { dirset = 12 }\n",
         "x.toml:5: dirset cannot be 12: dirset is 0 to 9 in a condition's settings"},
        {"[[conditions]]\nname = \"a\"\nsettings = { seed = 4 }\n", "x.toml:5: seed cannot stand in a condition's"},
        {"[grid]\ndirset = [1, 2]\n[[conditions]]\nname = \"a\"\nsettings = { dirset = 3 }\n",
         "x.toml:7: dirset stands in both [grid] and a condition's settings"},
        {"[settings]\ndirset = 1\n[[conditions]]\nname = \"a\"\nsettings = { dirset = 3 }\n",
         "x.toml:7: dirset stands in both [settings] and a condition's settings"},
        {"events = { cycle = 3 }\n", "x.toml:3: events must be [[events]] tables"},
        {"[[events]]\nkeys = \"g\"\n", "x.toml:3: an event needs cycle = N or breeding = N"},
        {"[[events]]\ncycle = 10\n", "x.toml:3: an event needs keys = \"...\" or set"},
        {"[[events]]\ncycle = 10\nbreeding = 1\nkeys = \"g\"\n",
         "x.toml:5: an event comes at a cycle or at a breeding, not both"},
        {"[[events]]\ncycle = 10\nkeys = \"g\"\nset = { dirset = 1 }\n",
         "x.toml:6: an event types keys or reads settings, not both"},
        {"[[events]]\ncycle = 0\nkeys = \"g\"\n", "x.toml:4: cycle must be a whole number from 1 to 1000000000"},
        {"[[events]]\ncycle = 10\nkeys = \"g\"\nwhen = 3\n", "x.toml:6: unknown key \"when\" in [[events]]"},
        {"[[events]]\ncycle = 10\nkeys = \"gg\"\n", "x.toml:5: keys: script item 1 \"gg\": unknown item"},
        {"[[events]]\ncycle = 10\nkeys = \"wait:5\"\n", "x.toml:5: keys must type at least one key"},
        {"[[events]]\ncycle = 10\nkeys = \"move:1,1 g\"\n", "x.toml:5: an event types keys; mouse items"},
        {"[[events]]\ncycle = 10\nkeys = \"g\\tT\"\n", "x.toml:5: keys must be items separated by spaces"},
        {"[[events]]\ncycle = 10\nset = {}\n", "x.toml:5: an event's set must be a table of one or more settings"},
        {"[[events]]\ncycle = 10\nset = { seed = 3 }\n", "x.toml:5: seed cannot stand in an event's set"},
        {"[[events]]\ncycle = 10\nset = { traillength = 1 }\n",
         "x.toml:5: traillength cannot be 1: traillength is 2 to 800 in an event's set"},
        {"[[events]]\ncycle = 5000\nkeys = \"g\"\n",
         "x.toml:3: the event's cycle 5000 is not before the end of the runs at cycle 5000 (cycles)"},
        {"[[events]]\ncycle = 2048\nkeys = \"g\"\n[[events]]\nbreeding = 1\nkeys = \"s\"\n",
         "x.toml:6: the event's breeding 1 comes at cycle 2048 (with breedcycles = 2047, a breeding every 2048 "
         "cycles) is that of the event on line 3; give both in one event"},
        // Converted with every breedcycles the runs start from.
        {"[grid]\nbreedcycles = [255, 4095]\n[[events]]\nbreeding = 2\nkeys = \"g\"\n",
         "x.toml:5: the event's breeding 2 comes at cycle 8192 (with breedcycles = 4095, a breeding every 4096 "
         "cycles) is not before the end"},
        {"[[conditions]]\nname = \"a\"\n[[conditions]]\nname = \"b\"\nsettings = { breedcycles = -1 }\n"
         "[[events]]\nbreeding = 1\nkeys = \"g\"\n",
         "x.toml:8: the event's breeding 1 comes at cycle 65536 (with breedcycles = -1, a breeding every 65536"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Experiment e;
        std::vector<std::string> errors;
        EXPECT_FALSE(load(head + c.text, e, errors)) << c.text;
        std::string all;
        for (const std::string& m : errors) all += m + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.text << "\n got: " << all;
    }
}

// Task t takes the runs from t x per up to, but not including, (t + 1) x per, cut off at the
// number of runs. Tasks can thus be started apart from each other and still cover each run once.
TEST(Experiment, ATaskTakesItsShareOfTheFixedOrder) {
    struct Case {
        size_t runs;
        uint64_t task, per;
        std::vector<size_t> want;
    };
    // With 10 runs by threes, task 3 begins at 9 and has one run left, and task 4 would begin at
    // 12 and gets none. In the last case 2^62 x 4 is 2^64, which wraps to 0 in 64 bits; a plain
    // product would hand that task the first four runs again.
    const Case cases[] = {
        {10, 0, 3, {0, 1, 2}},
        {10, 3, 3, {9}},
        {10, 4, 3, {}},
        {10, 7, 1, {7}},
        {10, 0, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {9, 3, 3, {}},
        {0, 0, 1, {}},
        {10, uint64_t{1} << 62, 4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweep::taskslice(c.runs, c.task, c.per), c.want) << c.runs << " " << c.task << " " << c.per;
}

}  // namespace
}  // namespace quorl::test
