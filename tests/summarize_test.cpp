// quorl-sweep summarize on output folders made by hand: score logs whose
// colony count changes, logs that cannot be read, pictures that gnuplot
// leaves incomplete, runs without scores, many conditions, and a summary
// stopped by a signal. gnuplot is stood in by a script on the search path.
#include "sweep/summarize.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "filetest.h"
#include "sweep/commands.h"

namespace quorl::test {
namespace {

// Read while the program starts, before a fixture exists, from a path in the source tree. Tests
// cut it at fixed offsets, one of them at 3000 bytes, so a replacement picture has to be longer
// than that.
const std::string goodpng = readtext(QUORL_SOURCE_DIR "/docs/sweep-finals.png");

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the text is written out before the mode changes and before a caller runs the script.
void writefile(const std::string& name, const std::string& text, bool executable = false) {
    std::ofstream(name, std::ios::binary) << text;
    if (executable) ::chmod(name.c_str(), 0755);
}

// A score log of quorl-headless: per breeding the colonies' scores, colony 0
// first; the ranks follow from the scores.
std::string scorelog(const std::vector<std::vector<int>>& breedings) {
    // With no breedings the log is this header alone, which is a different case from a run that
    // has no log file.
    std::string log = "breeding,cycle,colony,score,zaprate,breedmethods,rank\n";
    for (size_t b = 0; b < breedings.size(); ++b) {
        const std::vector<int>& s = breedings[b];
        for (size_t c = 0; c < s.size(); ++c) {
            int place = 0;
            // Counts the colonies placed ahead of c: those with a higher score and, on a tie,
            // those with a lower number. Scores 4, 9, 1 give ranks 1, 0, 2, and 5, 5 give 0, 1.
            for (size_t o = 0; o < s.size(); ++o) place += s[o] > s[c] || (s[o] == s[c] && o < c);
            log += std::to_string(b + 1) + "," + std::to_string(512 * (b + 1)) + "," + std::to_string(c) + "," +
                   std::to_string(s[c]) + ",10,7," + std::to_string(place) + "\n";
        }
    }
    return log;
}

// One run to be laid out by makeoutdir: the condition's number doubles as its foodx0 value, and
// the seed is 1000 plus the replicate.
struct FakeRun {
    int condition;
    int replicate;
    std::string log;           // the score log; none when empty
    std::string records = "";  // colonystats.csv; none when empty
};

// A score log whose colony 0 breeds by methods alone.
std::string withmethods(std::string log, int methods) {
    // The pattern is the start of colony 0's row at breeding 1, so rows of later breedings keep
    // their 7. The leading newline ties the match to the start of a line.
    for (size_t at = log.find("\n1,512,0,"); at != std::string::npos; at = log.find("\n1,512,0,", at + 1)) {
        size_t field = at + 1;
        // Five commas lie before the breedmethods field: in "1,512,0,5,10,7,0" the position ends
        // on the 7. The replacement below takes out one character, which fits because scorelog
        // writes a single digit there.
        for (int k = 0; k < 5; ++k) field = log.find(',', field) + 1;
        log.replace(field, 1, std::to_string(methods));
    }
    return log;
}

// OUTDIR "out" as quorl-sweep run leaves it, with one grid axis whose value
// is the condition's number.
void makeoutdir(const std::vector<FakeRun>& runs, const std::string& out = "out") {
    ::mkdir(out.c_str(), 0755);
    ::mkdir((out + "/runs").c_str(), 0755);
    // The grid line names the axis, which becomes the foodx0 column of the tables the tests read
    // back.
    std::string plan = "# plan\nname\tfake\ngrid\tfoodx0\n";
    for (const FakeRun& r : runs) {
        std::string c = std::to_string(r.condition), id = "foodx0-" + c + "_r" + std::to_string(r.replicate);
        // The tab-separated fields are run id, condition, replicate, seed, label, axis value and
        // arguments. Condition 0, replicate 1 gives the id foodx0-0_r1, the seed 1001 and the
        // label foodx0=0; the id is also the name of the run's folder.
        plan += id + "\t" + c + "\t" + std::to_string(r.replicate) + "\t" + std::to_string(1000 + r.replicate) +
                "\tfoodx0=" + c + "\t" + c + "\t--keys 'ENTER wait:2000'\n";
        std::string dir = out + "/runs/" + id;
        ::mkdir(dir.c_str(), 0755);
        // These two values come back in each summary.csv row as "2000,0.250", also for a run whose
        // scores are missing.
        writefile(dir + "/run.json", "{\n  \"cycles\": 2000,\n  \"seconds\": 0.25,\n}\n");
        if (!r.log.empty()) writefile(dir + "/scores.csv", r.log);
        if (!r.records.empty()) writefile(dir + "/colonystats.csv", r.records);
    }
    writefile(out + "/plan.txt", plan);
}

// The command's exit status with all it told on stderr; the tests check both, since a summary can
// succeed and still warn.
struct Outcome {
    int status;
    std::string err;
};

// Runs the command inside the test process, so it sees the fixture's working folder and PATH. The
// signal test cannot use it, because a signal that ends the command would end the tests too.
Outcome summarize(const std::string& out = "out") {
    testing::internal::CaptureStderr();
    int status = sweep::summarizecommand({out});
    return {status, testing::internal::GetCapturedStderr()};
}

// The newline at the end of a text adds no empty line, so a table of a header and two runs counts
// as three.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Hidden names and temporaries in OUTDIR and OUTDIR/plots, but plots/.written.
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> out;
    for (const char* sub : {"", "/plots"}) {
        // A folder that does not exist is passed over, so a summary that made no plots folder
        // still passes.
        if (DIR* d = ::opendir((dir + sub).c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                // .written, the record of the scripts written, stays.
                if (n[0] == '.' && n != "." && n != ".." && n != ".written") out.push_back(dir + sub + "/" + n);
                // A hidden name with "tmp" in it is listed twice, which does no harm as the tests
                // ask for an empty list.
                if (n.find("tmp") != std::string::npos) out.push_back(dir + sub + "/" + n);
            }
            ::closedir(d);
        }
    }
    return out;
}

// gnuplot stood in by a script that writes, to the picture it is asked
// for, what `body` says: a shell fragment with $outfile set and $good a
// whole picture.
class SummarizeTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldpath_ = path ? path : "";
        ::mkdir("bin", 0755);
        ::setenv("PATH", (dir_.path() + "/bin:" + oldpath_).c_str(), 1);
        writefile("good.png", goodpng);
        gnuplot(drawswell);
    }
    // The environment belongs to the whole process, so without this the tests that follow would
    // search a folder of this one.
    void TearDown() override { ::setenv("PATH", oldpath_.c_str(), 1); }
    // Each call's script is noted in calls.txt.
    void gnuplot(const std::string& body) {
        // The second argument holds assignments parted by semicolons; each is put on a line of its
        // own and run by the shell, which sets $summaryout, the picture's path without its ending.
        // The third argument is the plot script, added to calls.txt. The body comes last, so it
        // can use these variables and its last command decides the exit status.
        writefile("bin/gnuplot",
                  "#!/bin/sh\ngood='" + dir_.path() + "/good.png'\n" +
                      "eval \"$(printf '%s\\n' \"$2\" | tr ';' '\\n')\"\n" + "echo \"$3\" >>'" + dir_.path() +
                      "/calls.txt'\n" + body,
                  true);
    }
    const std::string drawswell = "cp \"$good\" \"$summaryout.png\"\nprintf '<svg>\\n</svg>\\n' >\"$summaryout.svg\"\n";
    // Made before SetUp runs, which relies on it: the relative names there and in the tests lie in
    // this folder, as the use of dir_.path() for PATH shows.
    ScratchDir dir_;
    std::string oldpath_;
};

// Worked through for the first case, 4, 9, 1 and then 6, 2: two colonies at the end, with finals 6
// and 2. The means are (4 + 6) / 2 = 5.00, (9 + 2) / 2 = 5.50 and 1.00, colony 2 having been there
// once. Colony 0 is best with 6, and the metric is (9 + 6) / 2 = 7.5.
TEST_F(SummarizeTest, ColonyCountChangingDuringARun) {
    // A colony absent at a breeding counts for nothing there: not in the
    // final score, the mean of the last 10 breedings or the top score.
    std::vector<std::vector<int>> late = {{1, 1, 8}};
    // Eleven breedings in all, so the first drops out of the last ten: its 8 still shows in the
    // tops, but colony 2 gets no mean and the metric is 3.
    for (int i = 0; i < 10; ++i) late.push_back({2, 3});
    struct Case {
        std::vector<std::vector<int>> breedings;
        std::string row;     // summary.csv from colonies to bestfinal
        std::string tops;    // the top score of each breeding, in scores.dat
        std::string metric;  // the top score's mean over the last 10 breedings
    } cases[] = {
        {{{4, 9, 1}, {6, 2}}, "2,6,2,,,,,5.00,5.50,1.00,,,,0,6", "9 6", "7.5"},
        {{{6, 2}, {4, 9, 1}}, "3,4,9,1,,,,5.00,5.50,1.00,,,,1,9", "6 9", "7.5"},
        {{{-5, -3, -9}, {-4}, {-6, -8, -1}}, "3,-6,-8,-1,,,,-5.00,-5.50,-5.00,,,,2,-1", "-3 -4 -1", "-2.66667"},
        {{{3}, {1, 2, 5, 4, 7, 6}, {2, 1}}, "2,2,1,,,,,2.00,1.50,5.00,4.00,7.00,6.00,0,2", "3 7 2", "4"},
        {late, "2,2,3,,,,,2.00,3.00,,,,,1,3", "8 3 3 3 3 3 3 3 3 3 3", "3"},
    };
    for (const Case& c : cases) {
        // Whatever an earlier case wrote must go first, or its tables, pictures and record of
        // scripts would mix with this case's.
        ASSERT_EQ(std::system("rm -rf out"), 0);
        // A second run of six colonies sets the table's width.
        makeoutdir({{0, 0, scorelog(c.breedings)}, {1, 0, scorelog({{1, 1, 1, 1, 1, 1}})}});
        Outcome r = summarize();
        std::string shown = scorelog(c.breedings);
        ASSERT_EQ(r.status, 0) << shown << r.err;
        std::vector<std::string> summary = lines(readtext("out/summary.csv"));
        ASSERT_EQ(summary.size(), 3u) << shown;
        EXPECT_EQ(summary[0],
                  "run,condition,foodx0,replicate,seed,colonies,final0,final1,final2,final3,final4,final5,"
                  "last10mean0,last10mean1,last10mean2,last10mean3,last10mean4,last10mean5,bestcolony,bestfinal,"
                  "cycles,seconds,metric");
        EXPECT_EQ(summary[1], "foodx0-0_r0,foodx0=0,0,0,1000," + c.row + ",2000,0.250," + c.metric) << shown;
        std::string tops;
        // Condition 0 is written first, so its rows are those before the heading of condition 1;
        // the other headings and blank lines are skipped.
        for (const std::string& l : lines(readtext("out/plots/scores.dat"))) {
            if (l.rfind("# foodx0=1", 0) == 0) break;
            if (l.empty() || l[0] == '#') continue;
            std::istringstream in(l);
            long cycle = 0;
            double mean = 0;
            in >> cycle >> mean;
            // Each condition has a single run here, so the mean is that run's top score, a whole
            // number, and the cast loses nothing.
            tops += (tops.empty() ? "" : " ") + std::to_string(static_cast<int>(mean));
        }
        EXPECT_EQ(tops, c.tops) << shown;
    }
}

// An unreadable log costs that run its scores but not the summary its success. Replicate 0 stays
// good in every case, so its row shows that the damage does not spread.
TEST_F(SummarizeTest, ScoreLogsThatCannotBeReadAreLeftOut) {
    const std::string log = "out/runs/foodx0-0_r1/scores.csv";
    struct Case {
        const char* what;
        // Run after makeoutdir has written a good log. The pipe has no writer, so a reader that
        // simply opened it would wait forever. The last two cases append to good rows, and those
        // rows must be dropped along with the bad one; colony 6 is refused because colonies go
        // from 0 to 5.
        std::string make;  // shell commands that spoil the log
        std::string told;
    } cases[] = {
        {"a folder", "rm " + log + " && mkdir " + log, "it is a folder"},
        {"a named pipe", "rm " + log + " && mkfifo " + log, "it is not a plain file"},
        {"another header", "echo 'breeding,cycle,colony,score' >" + log, "not a score log of quorl-headless"},
        {"a bad line", "echo '1,512,0,x,10,7,0' >>" + log, "not a score log of quorl-headless"},
        {"a seventh colony", "echo '1,512,6,3,10,7,0' >>" + log, "not a score log of quorl-headless"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -rf out"), 0);
        makeoutdir({{0, 0, scorelog({{5, 6}})}, {0, 1, scorelog({{7, 8}})}});
        ASSERT_EQ(std::system(c.make.c_str()), 0) << c.what;
        Outcome r = summarize();
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("cannot read the score log " + log + " (" + c.told + "); its scores are left out"),
                  std::string::npos)
            << c.what << ": " << r.err;
        std::vector<std::string> summary = lines(readtext("out/summary.csv"));
        ASSERT_EQ(summary.size(), 3u) << c.what;
        // There are two columns of finals and two of means here, not six, as the widest log that
        // could be read has two colonies.
        EXPECT_EQ(summary[1], "foodx0-0_r0,foodx0=0,0,0,1000,2,5,6,5.00,6.00,1,6,2000,0.250,6") << c.what;
        // What the plan and run.json tell is kept; the colony count, all scores and the metric are
        // empty instead of 0, which would pass for a score.
        EXPECT_EQ(summary[2], "foodx0-0_r1,foodx0=0,0,1,1001,,,,,,,,2000,0.250,") << c.what;
        // n is 1, not 2: the run without scores is not counted. With one value the sd and both
        // ends of the interval stay empty.
        EXPECT_EQ(lines(readtext("out/conditions.csv"))[1], "foodx0=0,0,top-last10,1,6.000,,6.000,6.000,6.000,,")
            << c.what;
        // Nor are its records in the table of them all.
        EXPECT_EQ(lines(readtext("out/timeseries.csv")).size(), 3u) << c.what;
    }
}

TEST(PngComplete, TellsWhatIsMissing) {
    // Guards the offsets below, which would otherwise reach outside a missing or tiny picture.
    ASSERT_GT(goodpng.size(), 100u);
    std::string badcrc = goodpng;
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4),
    // so the second chunk starts at 33 and byte 40 is the last of its type. The checksum covers
    // the type but not the length, so the chunk can still be walked and just its checksum is
    // wrong. The same sizes explain substr(33), which leaves IHDR out, and the 12 bytes taken off
    // the end, a whole IEND chunk.
    badcrc[40] = static_cast<char>(badcrc[40] ^ 1);
    struct Case {
        const char* what;
        std::string bytes;
        std::string why;  // empty when complete
    } cases[] = {
        {"whole", goodpng, ""},
        {"empty", "", "empty"},
        {"not a PNG", "GIF89a" + goodpng, "not a PNG"},
        {"the signature alone", goodpng.substr(0, 8), "no IHDR"},
        {"cut in the first chunk", goodpng.substr(0, 20), "cut off"},
        {"cut in the middle", goodpng.substr(0, goodpng.size() / 2), "cut off"},
        {"without IEND", goodpng.substr(0, goodpng.size() - 12), "no IEND"},
        {"one byte short", goodpng.substr(0, goodpng.size() - 1), "cut off"},
        {"a changed byte", badcrc, "checksum"},
        {"more after IEND", goodpng + "x", "after IEND"},
        {"IDAT first", goodpng.substr(0, 8) + goodpng.substr(33), "no IHDR"},
    };
    for (const Case& c : cases) {
        std::string why;
        // The result and the reason have to agree: true for the whole picture, and false with a
        // telling reason for each of the others.
        EXPECT_EQ(sweep::pngcomplete(c.bytes, why), c.why.empty()) << c.what << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(SummarizeTest, AnIncompletePictureLeavesTheOldOne) {
    // gnuplot ends well after writing a picture that is not whole, as it
    // does on a full disk.
    struct Case {
        const char* what;
        // Each body ends with a command that succeeds, so the exit status gives no hint and the
        // picture itself has to be examined. An SVG counts as whole by its closing tag: "<svg>"
        // alone is told as cut off.
        std::string body;
        std::string png, svg;  // what is told of each
    } cases[] = {
        {"empty", ": >\"$summaryout.png\"\n: >\"$summaryout.svg\"\n", "empty", "empty"},
        {"cut off", "head -c 3000 \"$good\" >\"$summaryout.png\"\nprintf '<svg>\\n<g>' >\"$summaryout.svg\"\n",
         "cut off", "cut off"},
        {"without IEND", "head -c -12 \"$good\" >\"$summaryout.png\"\nprintf '<svg>\\n' >\"$summaryout.svg\"\n",
         "no IEND", "cut off"},
        {"no picture", "true\n", "no picture", "no picture"},
    };
    for (const Case& c : cases) {
        // Each body is tried over old pictures and without them, since a failed drawing must
        // neither replace an old picture nor leave a broken new one.
        for (bool old : {true, false}) {
            ASSERT_EQ(std::system("rm -rf out"), 0);
            makeoutdir({{0, 0, scorelog({{5, 6}})}, {1, 0, scorelog({{7, 8}})}});
            if (old)
                for (const char* name : {"scores.png", "scores.svg", "finals.png", "finals.svg"})
                    writefile(std::string("out/") + name, std::string("old ") + name);
            gnuplot(c.body);
            Outcome r = summarize();
            std::string shown = std::string(c.what) + (old ? ", over old pictures" : ", no old pictures");
            // The status is 1 although the tables were written, so a caller learns that pictures
            // are missing.
            EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
            for (const char* name : {"scores.png", "scores.svg", "finals.png", "finals.svg"}) {
                std::string picture = std::string("out/") + name;
                // Left open after the reason, since the message may go on inside the parentheses.
                std::string told = "gnuplot wrote no whole picture for " + picture + " (" +
                                   (picture.find("png") != std::string::npos ? c.png : c.svg);
                EXPECT_NE(r.err.find(told), std::string::npos) << shown << ": " << r.err;
                if (old) {
                    EXPECT_EQ(readtext(picture), std::string("old ") + name) << shown;
                    EXPECT_NE(r.err.find("the old " + picture + " is kept"), std::string::npos) << shown;
                } else {
                    EXPECT_NE(::access(picture.c_str(), F_OK), 0) << shown;
                }
            }
            // The closing message lists the files written with commas between them, so ".png,"
            // would mean that a picture was claimed.
            EXPECT_EQ(r.err.find(".png,"), std::string::npos) << shown << ": " << r.err;
            // The newline right after timeseries.csv proves that nothing follows it in the list.
            EXPECT_NE(r.err.find("summary of 2 runs in out: summary.csv, conditions.csv, tests.csv, timeseries.csv\n"),
                      std::string::npos)
                << shown << ": " << r.err;
            EXPECT_EQ(leftovers("out"), std::vector<std::string>{}) << shown;
        }
    }
}

// Having nothing to plot is a success with a remark, while a missing gnuplot is a failure, though
// the tables are written either way.
TEST_F(SummarizeTest, TheMessageNamesWhatWasWritten) {
    const std::string tables = "summary.csv, conditions.csv, tests.csv, timeseries.csv";
    struct Case {
        const char* what;
        std::vector<FakeRun> runs;
        bool nognuplot;
        int status;
        std::string told;
        // Ends with a newline in each case, so the list must match to its end and one picture too
        // many fails.
        std::string written;
    } cases[] = {
        {"no score logs ([outputs] scores = false)",
         {{0, 0, ""}, {1, 0, ""}},
         false,
         0,
         "no run has a score log (scores.csv), so there is nothing to plot",
         tables + "\n"},
        {"logs without a breeding",
         {{0, 0, scorelog({})}, {1, 0, scorelog({})}},
         false,
         0,
         "no run has a score yet, so there is nothing to plot",
         tables + "\n"},
        {"scores",
         {{0, 0, scorelog({{5}})}, {1, 0, scorelog({{6}})}},
         false,
         0,
         "",
         tables + ", scores.png, scores.svg, finals.png, finals.svg\n"},
        // Per colony when there are several, per breeding method when they
        // differ, and diversity when colonystats.csv records it.
        {"two colonies",
         {{0, 0, scorelog({{5, 3}})}, {1, 0, scorelog({{6, 1}})}},
         false,
         0,
         "",
         tables + ", scores.png, scores.svg, finals.png, finals.svg, colonies.png, colonies.svg\n"},
        {"two breeding methods",
         {{0, 0, withmethods(scorelog({{5, 3}}), 1)}, {1, 0, scorelog({{6, 1}})}},
         false,
         0,
         "",
         tables + ", scores.png, scores.svg, finals.png, finals.svg, colonies.png, colonies.svg, methods.png, "
                  "methods.svg\n"},
        {"diversity",
         {{0, 0, scorelog({{5}}), "breeding,cycle,colony,similarity\n1,512,0,0.5\n"}, {1, 0, scorelog({{6}})}},
         false,
         0,
         "",
         tables + ", scores.png, scores.svg, finals.png, finals.svg, diversity.png, diversity.svg\n"},
        {"no gnuplot",
         {{0, 0, scorelog({{5}})}, {1, 0, scorelog({{6}})}},
         true,
         1,
         "gnuplot is missing (Debian: gnuplot-nox); the plot scripts are in out/plots",
         tables + "\n"},
    };
    for (const Case& c : cases) {
        // The shell finds rm through PATH, which is set further down in the loop and stays so into
        // the next round. The case without gnuplot leaves PATH at an empty folder, so it has to
        // remain the last one.
        ASSERT_EQ(std::system("rm -rf out"), 0);
        makeoutdir(c.runs);
        ::mkdir("nothing", 0755);
        ::setenv("PATH", c.nognuplot ? (dir_.path() + "/nothing").c_str() : (dir_.path() + "/bin:" + oldpath_).c_str(),
                 1);
        Outcome r = summarize();
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("summary of 2 runs in out: " + c.written), std::string::npos) << c.what << ": " << r.err;
        // A picture that the message does not name must not exist either.
        if (c.written.find("scores.png") == std::string::npos) {
            EXPECT_NE(::access("out/scores.png", F_OK), 0) << c.what;
            EXPECT_NE(::access("out/finals.png", F_OK), 0) << c.what;
        }
        EXPECT_EQ(leftovers("out"), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(SummarizeTest, ManyConditionsShowTheBestAndTheWorst) {
    // Condition k's best colony ends on k, so the best are the last ones.
    std::vector<FakeRun> runs;
    // The top scores are 1 and then k, so the metric is (1 + k) / 2: it rises with k from 0.5 to
    // 12.5, with no ties that could upset the order.
    for (int k = 0; k < 25; ++k) runs.push_back({k, 0, scorelog({{0, 1}, {k, 0}})});
    makeoutdir(runs);
    Outcome r = summarize();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the plots show the 10 best and the 10 worst of 25 conditions by their mean top-last10; "
                         "conditions.csv has them all"),
              std::string::npos)
        << r.err;
    // The ten best come first, from the best down, then the ten worst in the same direction;
    // conditions 10 to 14 are left out.
    std::string script = readtext("out/plots/shown.gp");
    EXPECT_NE(script.find("array shown[20] = [24, 23, 22, 21, 20, 19, 18, 17, 16, 15, "
                          "9, 8, 7, 6, 5, 4, 3, 2, 1, 0]"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("'foodx0=24', 'foodx0=23'"), std::string::npos) << script;
    std::string dat = readtext("out/plots/scores.dat");
    // One heading for each of the 25 conditions and one line more; the choice of 20 limits what is
    // drawn, not what is stored.
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '#'), 26) << "every condition's data is kept";

    // Up to 20 every condition is drawn in its order, and nothing is said.
    ASSERT_EQ(std::system("rm -rf out"), 0);
    // Conditions 0 to 19 remain, exactly the largest number still drawn in full, so this checks
    // the limit itself.
    runs.resize(20);
    makeoutdir(runs);
    r = summarize();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("show the"), std::string::npos) << r.err;
    EXPECT_NE(readtext("out/plots/shown.gp").find("array shown[20] = [0, 1, 2, 3, 4,"), std::string::npos);
}

TEST_F(SummarizeTest, TimeseriesHoldsEveryRecordOfEveryRun) {
    // colonystats.csv adds its columns by name, in the order first seen; a
    // run without one, or with one that cannot be read, leaves them empty.
    const std::string records =
        "breeding,cycle,colony,score,rank,zaprate,breedmethods,similarity,distinct\n"
        "1,512,0,5,1,10,7,0.25,3\n1,512,1,6,0,10,7,0.5,2\n";
    // The four runs are the four cases: records with two new columns, records with another new
    // column and no cycle, no records, and records whose row is shorter than its header. The last
    // keeps its scores and loses just its records.
    makeoutdir({{0, 0, scorelog({{5, 6}}), records},
                {0, 1, scorelog({{7}}), "breeding,colony,replacedsex\n1,0,4\n"},
                {1, 0, scorelog({{1, 2}})},
                {1, 1, scorelog({{3}}), "breeding,colony\n1\n"}});
    Outcome r = summarize();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cannot read out/runs/foodx0-1_r1/colonystats.csv (not a table of breeding, cycle, colony "
                         "and what was recorded); its records are left out"),
              std::string::npos)
        << r.err;
    // Rows are joined by breeding and colony. The records of the first run hold rank before
    // zaprate, while the table keeps the score log's order, so columns are matched by name and
    // those known already are not added twice.
    EXPECT_EQ(readtext("out/timeseries.csv"),
              "run,condition,foodx0,replicate,seed,breeding,cycle,colony,score,zaprate,breedmethods,rank,"
              "similarity,distinct,replacedsex\n"
              "foodx0-0_r0,foodx0=0,0,0,1000,1,512,0,5,10,7,1,0.25,3,\n"
              "foodx0-0_r0,foodx0=0,0,0,1000,1,512,1,6,10,7,0,0.5,2,\n"
              "foodx0-0_r1,foodx0=0,0,1,1001,1,512,0,7,10,7,0,,,4\n"
              "foodx0-1_r0,foodx0=1,1,0,1000,1,512,0,1,10,7,1,,,\n"
              "foodx0-1_r0,foodx0=1,1,0,1000,1,512,1,2,10,7,0,,,\n"
              "foodx0-1_r1,foodx0=1,1,1,1001,1,512,0,3,10,7,0,,,\n");
    // Diversity over time, from the columns that tell it.
    EXPECT_NE(readtext("out/plots/shown.gp").find("array diversitytitles[2] = ['similarity', 'distinct']"),
              std::string::npos);
    // The mean over the colonies of the one run that recorded it: (0.25 + 0.5) / 2 = 0.375.
    // Replicate 1 of the same condition has no similarity and must not count as 0.
    EXPECT_NE(readtext("out/plots/diversity.dat").find("# similarity, foodx0=0\n512 0.375\n"), std::string::npos)
        << readtext("out/plots/diversity.dat");

    // Past the size given the table is compressed, and the plain one of
    // before goes; below it again, the other way round.
    const std::string plain = readtext("out/timeseries.csv");
    // Captured to keep the test's output quiet; what was told is dropped and the result is checked
    // instead.
    testing::internal::CaptureStderr();
    // The table is longer than 100 bytes, so it must be compressed; the limit of 1000000 further
    // down is far above its size.
    EXPECT_TRUE(sweep::summarize("out", true, 100));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(::access("out/timeseries.csv", F_OK), 0);
    ASSERT_EQ(std::system("gzip -dc out/timeseries.csv.gz >unzipped.csv"), 0);
    // Compared after unpacking, as the compressed bytes themselves are not what matters.
    EXPECT_EQ(readtext("unzipped.csv"), plain);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(sweep::summarize("out", true, 1000000));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(::access("out/timeseries.csv.gz", F_OK), 0);
    EXPECT_EQ(readtext("out/timeseries.csv"), plain);
}

TEST_F(SummarizeTest, TheExperimentsMetricIsWhatIsCompared) {
    // Each run: the top colony's scores 2, 9, 4 and the colonies' means 1.5,
    // 5, 4 over its breedings, plus its replicate (so the conditions tie
    // nowhere).
    auto runs = [](int conditions, int replicates) {
        // With s = 10 * c + r the top scores are 2 + s, 9 + s and 4 + s. Three replicates of
        // condition 0 have s from 0 to 2 and those of condition 1 from 10 to 12, so the conditions
        // lie wholly apart. The means of the colonies move by s / 2, which still keeps them apart.
        std::vector<FakeRun> list;
        for (int c = 0; c < conditions; ++c)
            for (int r = 0; r < replicates; ++r)
                list.push_back({c, r, scorelog({{1, 2 + 10 * c + r}, {1, 9 + 10 * c + r}, {4 + 10 * c + r, 4}})});
        return list;
    };
    struct Case {
        std::string metric;  // the line in experiment.toml; none when empty
        // For s = 0: top-last10 is (2 + 9 + 4) / 3 = 5, as is top-mean with just three breedings;
        // top-final is 4, top-max 9, and mean-last10 is (1.5 + 5 + 4) / 3 = 3.5.
        std::string first;   // the metric of the first run
    } cases[] = {
        {"", "5"},
        {"metric = \"top-last10\"", "5"},
        {"metric = \"top-final\"", "4"},
        {"metric = \"top-mean\"", "5"},
        {"metric = \"top-max\"", "9"},
        {"metric = \"mean-last10\"", "3.5"},
        {"metric = \"mean-final\"", "4"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -rf out"), 0);
        makeoutdir(runs(3, 3));
        if (!c.metric.empty()) writefile("out/experiment.toml", "name = \"fake\"\ncycles = 2000\n" + c.metric + "\n");
        Outcome r = summarize();
        ASSERT_EQ(r.status, 0) << c.metric << ": " << r.err;
        std::vector<std::string> summary = lines(readtext("out/summary.csv"));
        EXPECT_EQ(summary[1].substr(summary[1].rfind(',') + 1), c.first) << c.metric;
        // The text before the name, up to and with the opening quote, is 10 characters long, and
        // the closing quote is one more: 18 - 11 leaves the 7 of top-max. Without a line in the
        // file the default is top-last10.
        std::string name = c.metric.empty() ? "top-last10" : c.metric.substr(10, c.metric.size() - 11);
        std::vector<std::string> conditions = lines(readtext("out/conditions.csv"));
        EXPECT_EQ(conditions[0], "condition,foodx0,metric,n,mean,sd,median,q1,q3,ci95low,ci95high");
        // "foodx0=0,0," has 11 characters and ",3", the number of replicates, has 2, so this
        // compares the row up to n.
        EXPECT_EQ(conditions[1].substr(0, 11 + name.size() + 2), "foodx0=0,0," + name + ",3") << c.metric;
        // Three conditions: the test of all and the three pairs, by name.
        std::vector<std::string> tests = lines(readtext("out/tests.csv"));
        // The header, one test of all conditions and the pairs 0-1, 0-2 and 1-2.
        ASSERT_EQ(tests.size(), 5u) << c.metric;
        EXPECT_EQ(tests[0], "test,metric,a,b,n_a,n_b,statistic,df,p,p_holm,a12,method");
        // Wholly apart, H is 7.2 and p, for 2 degrees of freedom, exp(-3.6).
        EXPECT_EQ(tests[1].rfind("kruskal-wallis," + name + ",all,,9,,7.2,2,0.02732372244729", 0), 0u) << tests[1];
        EXPECT_EQ(tests[2].rfind("mann-whitney," + name + ",foodx0=0,foodx0=1,3,3,0,,0.1,", 0), 0u) << tests[2];
    }
    // The pairs in full: each condition's three runs lie wholly below the
    // next one's, so U is 0, A12 0, exact p 0.1 and Holm's 0.3 for all.
    std::vector<std::string> tests = lines(readtext("out/tests.csv"));
    // These are the tables of the last case, hence mean-final. The exact p is 2 of the 20 ways to
    // split six runs, 0.1, and Holm's first factor is 3; the other two pairs are raised to the
    // same 0.3.
    EXPECT_EQ(tests[3], "mann-whitney,mean-final,foodx0=0,foodx0=2,3,3,0,,0.1,0.3,0,exact");

    // Past 50 conditions, each is compared with the best alone.
    ASSERT_EQ(std::system("rm -rf out"), 0);
    makeoutdir(runs(52, 2));
    ASSERT_EQ(summarize().status, 0);
    tests = lines(readtext("out/tests.csv"));
    // The header, the test of all and 51 pairs; comparing all pairs of 52 conditions would take
    // 1326.
    ASSERT_EQ(tests.size(), 2u + 51u);
    // The best condition stands first in its pairs, so U is the full 2 * 2 = 4 where the pairs
    // above gave 0.
    EXPECT_EQ(tests[2].rfind("mann-whitney,top-last10,foodx0=51,foodx0=0,2,2,4,,", 0), 0u) << tests[2];

    // A metric the copy of the experiment does not know: nothing written.
    ASSERT_EQ(std::system("rm -rf out"), 0);
    makeoutdir(runs(2, 2));
    writefile("out/experiment.toml", "name = \"fake\"\ncycles = 2000\n\nmetric = \"best\"\n");
    Outcome r = summarize();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out/experiment.toml:4: metric must be \"top-last10\", \"top-final\""), std::string::npos)
        << r.err;
    // The metric is checked before the tables are written, so a bad one leaves no half-made
    // summary.
    EXPECT_NE(::access("out/summary.csv", F_OK), 0);
}

// The first summary writes the scripts and the second finds one of them changed. With one colony
// per run just scores and finals are drawn, which is why two calls are expected.
TEST_F(SummarizeTest, AnEditedPlotScriptIsKeptAndDraws) {
    makeoutdir({{0, 0, scorelog({{5}})}, {1, 0, scorelog({{6}})}});
    ASSERT_EQ(summarize().status, 0);
    const std::string ours = readtext("out/plots/finals.gp");
    std::string edited = readtext("out/plots/scores.gp") + "# my colours\n";
    writefile("out/plots/scores.gp", edited);
    // This file holds what is to be drawn, not how, so a change to it is overwritten, unlike one
    // to a plot script.
    writefile("out/plots/shown.gp", "stale");
    // Emptied so that it holds the calls of the second summary alone.
    writefile("calls.txt", "");
    Outcome r = summarize();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("out/plots/scores.gp was edited since summarize wrote it; it is kept, and draws scores.png"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("finals.gp was edited"), std::string::npos) << r.err;
    EXPECT_EQ(readtext("out/plots/scores.gp"), edited);
    EXPECT_EQ(readtext("out/plots/finals.gp"), ours);
    EXPECT_NE(readtext("out/plots/shown.gp"), "stale") << "what is drawn is written anew";
    std::vector<std::string> calls = lines(readtext("calls.txt"));
    ASSERT_EQ(calls.size(), 2u);
    // The edited script is run from where the user keeps it; the untouched one is run from the
    // summary's temporary folder.
    EXPECT_EQ(calls[0], "plots/scores.gp");
    EXPECT_NE(calls[1].find(".summarize-"), std::string::npos) << calls[1];
    // Still edited at the next summary; once removed, written again.
    EXPECT_NE(summarize().err.find("scores.gp was edited"), std::string::npos);
    ::unlink("out/plots/scores.gp");
    r = summarize();
    EXPECT_EQ(r.err.find("was edited"), std::string::npos) << r.err;
    // The rewritten script lacks the added line, and the summary after it must not call that
    // script edited, so the record of what was written has been renewed too.
    EXPECT_NE(readtext("out/plots/scores.gp"), edited);
    EXPECT_EQ(summarize().err.find("was edited"), std::string::npos);
}

// quorl-sweep as a program of its own, for what signals do to it.
pid_t startsweep(const std::vector<std::string>& args) {
    // The program is expected in the same folder as QUORL_HEADLESS: its path is kept up to and
    // with the last slash. Worked out once, on the first call.
    static const std::string program = [] {
        std::string h = QUORL_HEADLESS;
        return h.substr(0, h.rfind('/') + 1) + "quorl-sweep";
    }();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The pointers refer to strings that outlive the exec call, and execv needs the null
        // pointer at the end to know where the arguments stop.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child's messages go to a file for the test to read afterwards. Should the exec fail,
        // the child leaves by _exit with 127, so it neither goes on running tests nor flushes
        // output buffers copied from the parent.
        int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string thishost() {
    // Zeroed, and filled to one byte less than its size, so the name ends in a null even if it was
    // cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

TEST_F(SummarizeTest, ASignalLeavesNoTemporaryFiles) {
    for (int sig : {SIGINT, SIGTERM}) {
        // The old pid file must go as well, or the second round would take the first round's
        // process for its own and send the signal too early.
        ASSERT_EQ(std::system("rm -rf out gnuplot.pid"), 0);
        makeoutdir({{0, 0, scorelog({{5, 6}})}, {1, 0, scorelog({{7, 8}})}});
        writefile("out/scores.png", "old scores");
        // A gnuplot that takes its time.
        gnuplot("echo $$ >'" + dir_.path() + "/gnuplot.pid'\nexec sleep 30\n");
        pid_t pid = startsweep({"summarize", "out"});
        ASSERT_GT(pid, 0);
        // Waits up to 1000 * 10 ms = 10 s. The signal must come while a picture is being drawn,
        // when the temporary folder exists and a child is running.
        for (int i = 0; i < 1000 && readtext("gnuplot.pid").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(readtext("gnuplot.pid").empty()) << "gnuplot never started";
        pid_t gnuplotpid = std::atoi(readtext("gnuplot.pid").c_str());
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The program has to die of the signal itself and not exit with a code of its own, so that
        // a calling shell sees the interruption.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_NE(readtext("stderr.txt").find("stopped by a signal"), std::string::npos) << readtext("stderr.txt");
        EXPECT_EQ(leftovers("out"), std::vector<std::string>{}) << sig;
        EXPECT_EQ(readtext("out/scores.png"), "old scores") << sig;
        // Signal 0 sends nothing and just asks whether the process exists. One that has ended but
        // was not waited for would still count as existing.
        EXPECT_TRUE(::kill(gnuplotpid, 0) != 0 && errno == ESRCH) << "gnuplot was left running";
    }

    // A summary killed outright leaves its folder; the next one on the same
    // machine removes it once its process is gone.
    gnuplot(drawswell);
    // The folder's name carries host, pid and a random part. The pid here is far above the largest
    // that Linux hands out, so no such process can be running; the next one is the test's own pid
    // and surely alive.
    std::string dead = "out/.summarize-" + thishost() + "-999999999-aBc123";
    std::string alive = "out/.summarize-" + thishost() + "-" + std::to_string(::getpid()) + "-aBc123";
    std::string elsewhere = "out/.summarize-someotherhost-999999999-aBc123";
    for (const std::string& d : {dead, alive, elsewhere}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0) << d;
        // A file inside makes sure that removal copes with a folder that is not empty.
        writefile(d + "/scores.png", "half");
    }
    Outcome r = summarize();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(::access(dead.c_str(), F_OK), 0) << "the dead process's folder stayed";
    EXPECT_EQ(::access(alive.c_str(), F_OK), 0) << "a live process's folder was removed";
    // A pid from another host says nothing about processes here, so such a folder has to stay even
    // though its pid is not running on this one.
    EXPECT_EQ(::access(elsewhere.c_str(), F_OK), 0) << "another machine's folder was removed";
}

}  // namespace
}  // namespace quorl::test
