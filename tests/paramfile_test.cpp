// The parameter file: its layout, the prompt, safe saves and checked loads.
#include "persist/paramfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "filetest.h"
#include "harness.h"
#include "ui/applyfile.h"
#include "ui/filedialogs.h"

namespace quorl::test {
namespace {

// Every field set away from its default, in file order.
void setallfields(World& w) {
    Params& p = w.sim.params;
    p.preyvalue = -7;
    p.predatorvalue = 32767;
    p.foodvalue = -32768;
    p.crapvalue = 11;
    p.wallvalue = -2;
    p.gametype = 0;
    p.traillength = 752;
    p.antspercolony = 3;
    p.colonycount = 6;
    p.statesperant = 128;
    // 65535 does not fit in int16_t and becomes -1, which is how the eleventh number stands in
    // allfieldstext.
    p.breedcycles = static_cast<int16_t>(65535);
    p.screenwrap = 1;
    p.dirset = 9;
    // The six colonies get 1 to 6, all different, so a swapped or repeated colony would show in
    // the text.
    for (int i = 0; i < MAXCOLONIES; ++i) w.sim.colonies[i]->breedmethods = static_cast<int16_t>(i + 1);
    w.sim.seed = -4321;
    w.sim.mazeon = 1;
    w.sim.mazex = 320;
    w.sim.mazey = -5;
    w.sim.foodon = 1;
    w.sim.foodcount = 2;
    // The file keeps each food place together as x, y, x radius, y radius: place 0 is 100 200 30
    // -40, place 1 is 101 201 31 -41. Writing all the x values first would fail the comparison.
    for (int k = 0; k < 3; ++k) {
        w.sim.foodx[k] = static_cast<int16_t>(100 + k);
        w.sim.foody[k] = static_cast<int16_t>(200 + k);
        w.sim.foodxradius[k] = static_cast<int16_t>(30 + k);
        w.sim.foodyradius[k] = static_cast<int16_t>(-40 - k);
    }
    p.linetrails = 1;
}

// The numbers are 13 parameters, 6 breeding methods, the seed, 3 for the maze, 2 for the food, 12
// for the food places and linetrails, 38 in all. The last one has a space after it too, and no
// newline follows.
const char* const allfieldstext =
    "-7 32767 -32768 11 -2 0 752 3 6 128 -1 1 9 1 2 3 4 5 6 -4321 1 320 -5 1 2 "
    "100 200 30 -40 101 201 31 -41 102 202 32 -42 1 ";

TEST(ParamFile, DefaultsAreWrittenAsThirtyEightNumbersEachWithOneSpace) {
    ScratchDir dir;
    // The 777 given here comes back as number 20, the seed.
    Recorded w = startrecorded("", {}, 777);
    saveparams(*w, "shmoo.prm");
    EXPECT_EQ(readtext("shmoo.prm"),
              "2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 777 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
    EXPECT_TRUE(w.screens().empty());  // no message, no wait
    // The directory holds just the saved file, so nothing used while saving is left beside it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"shmoo.prm"});
}

TEST(ParamFile, RoundTripRestoresEveryFieldAndRestarts) {
    // The directory must exist before the first file is written, because the relative names used
    // below land in it.
    ScratchDir dir;
    Recorded w = startrecorded();
    setallfields(*w);
    saveparams(*w, "all.prm");
    ASSERT_EQ(readtext("all.prm"), allfieldstext);
    std::string written;
    // The same fields are taken as text straight from the world, so the two worlds can be compared
    // without going through a file again.
    writeparamfields(*w, written);

    Recorded v = startrecorded();
    // These values differ from what a restart would give, so the checks below can tell what
    // loading reset from what it kept. Ranks 0 and 3 are swapped, which leaves each colony in the
    // ranking once.
    v->sim.cyclecount = 99;
    v->sim.colonyrank[0] = 3;
    v->sim.colonyrank[3] = 0;
    loadparams(*v, "all.prm");
    std::string read;
    writeparamfields(*v, read);
    EXPECT_EQ(read, written);
    // The field holds -1, and reading it as unsigned gives 65535 again.
    EXPECT_EQ(static_cast<uint16_t>(v->sim.params.breedcycles), 65535);
    EXPECT_EQ(v->sim.cyclecount, 0);
    // The generator starts again from the stored seed: another world that
    // reads the file gets the same first generation.
    Recorded u = startrecorded("", {}, 999);
    // This world began with seed 999 and the other with its own, so equal generator states can
    // only come from the seed in the file, -4321.
    loadparams(*u, "all.prm");
    EXPECT_EQ(u->sim.randstate, v->sim.randstate);
    // The loops run to MAXCOLONIES and MAXANTS, not to the counts in the file, so the ants beyond
    // the 3 in use must match as well.
    for (int i = 0; i < MAXCOLONIES; ++i)
        for (int k = 0; k < MAXANTS; ++k) {
            const Ant& a = *u->sim.colonies[i]->ants[k];
            const Ant& b = *v->sim.colonies[i]->ants[k];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(std::memcmp(a.newstate, b.newstate, sizeof a.newstate), 0);
            EXPECT_EQ(std::memcmp(a.turn, b.turn, sizeof a.turn), 0);
        }
    for (int i = 0; i < MAXCOLONIES; ++i) {
        // The file's antspercolony of 3 has to reach the antcount of every colony, not only the
        // parameter.
        EXPECT_EQ(v->sim.colonies[i]->antcount, 3);
        for (int j = 0; j < MAXANTS; ++j) EXPECT_EQ(v->sim.colonies[i]->rank[j], j) << "fewer ants: ranks start again";
    }
    // More colonies than before: the colony ranking stays.
    EXPECT_EQ(v->sim.colonyrank[0], 3);
    EXPECT_TRUE(v.screens().empty());
}

TEST(ParamFile, FewerColoniesResetTheColonyRanking) {
    ScratchDir dir;
    writetext("two.prm", "2 -1 3 -5 0 1 300 5 2 8 2047 0 4 7 7 7 7 7 7 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
    Recorded w = startrecorded();
    // The file lowers the colony count from 4 to 2. Both rankings are swapped out of order first,
    // so the test can see that one is reset and the other left alone.
    w->sim.colonyrank[0] = 2;
    w->sim.colonyrank[2] = 0;
    w->sim.colonies[1]->rank[0] = 4;
    w->sim.colonies[1]->rank[4] = 0;
    loadparams(*w, "two.prm");
    EXPECT_EQ(w->sim.params.colonycount, 2);
    // All the places are put back in order, including those past the two colonies now in use.
    for (int i = 0; i < MAXCOLONIES; ++i) EXPECT_EQ(w->sim.colonyrank[i], i);
    // Five ants as before: the ant ranks are kept.
    EXPECT_EQ(w->sim.colonies[1]->rank[0], 4);
}

TEST(ParamFile, AnyWhiteSpaceSeparatesTheNumbers) {
    const std::string numbers[] = {"2", "-1", "3", "-5", "0", "1", "300", "5", "4",  "8",  "2047", "0", "4",
                                   "7", "7",  "7", "7",  "7", "7", "99",  "1", "10", "20", "0",    "1", "1",
                                   "2", "3",  "4", "5",  "6", "7", "8",   "9", "10", "11", "12",   "1"};
    for (const char* gap : {"\n", "\r\n", "\t", "   ", " \n\n\t \f\v"}) {
        ScratchDir dir;
        // White space before the first number has to be skipped as well.
        std::string text = std::string("\n  ");
        for (const std::string& n : numbers) text += n + gap;
        // Only one character goes. With a gap of "\n" the text then reads "1trailing", so the last
        // number must end at its final digit; with "\r\n" a "\r" still stands between them.
        text.pop_back();  // the last number without its separator
        text += "trailing words after the 38th number are not read";
        writetext("ws.prm", text);
        Recorded w = startrecorded();
        loadparams(*w, "ws.prm");
        std::string read;
        writeparamfields(*w, read);
        EXPECT_EQ(read, "2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 99 1 10 20 0 1 1 2 3 4 5 6 7 8 9 10 11 12 1 ")
            << "separator " << testing::PrintToString(std::string(gap));
        EXPECT_TRUE(w.screens().empty());
    }
}

// The default file with field n (1-based) replaced by text.
std::string withfield(int n, const std::string& text) {
    std::string fields[PARAMFIELDS] = {"2", "-1", "3", "-5", "0", "1", "300", "5", "4", "8", "2047", "0", "4",
                                       "7", "7",  "7", "7",  "7", "7", "5",   "0", "0", "0", "0",    "0", "0",
                                       "0", "0",  "0", "0",  "0", "0", "0",   "0", "0", "0", "0",    "0"};
    // The caller must keep n within 1 to PARAMFIELDS, as nothing checks it here. The text is put
    // in as it stands, so it may be no number at all: withfield(3, "abc") damages foodvalue.
    fields[n - 1] = text;
    std::string out;
    for (const std::string& f : fields) out += f + " ";
    return out;
}

std::string firstfields(int count) {
    // Replacing number 1 by its own default gives the default file unchanged.
    std::string all = withfield(1, "2");
    size_t pos = 0;
    // Each pass moves just past the next space, so the cut keeps the separator of the last number:
    // firstfields(2) is "2 -1 ". The count may not exceed 38, or find would run out of spaces and
    // pos would wrap to 0.
    for (int i = 0; i < count; ++i) pos = all.find(' ', pos) + 1;
    return all.substr(0, pos);
}

TEST(ParamFile, DamagedFilesChangeNothingAndSayWhatIsWrong) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Some messages depend on how the text is split. In "3.5" the 3 is a valid number 7, so the
    // complaint is about ".5" as number 8. The 30 digits given for number 11 are shown cut to 20.
    // For statesperant the range comes before the power of two: 256 is refused as outside 1..128,
    // while 12 lies inside it and gets the other message.
    const Case cases[] = {
        {"", "bad.prm: the file ends before number 1 (preyvalue)."},
        {"   \n\t ", "bad.prm: the file ends before number 1 (preyvalue)."},
        {firstfields(10), "bad.prm: the file ends before number 11 (breedcycles)."},
        {firstfields(37), "bad.prm: the file ends before number 38 (linetrails)."},
        {withfield(3, "abc"), "bad.prm: number 3 (foodvalue) is \"abc\", not a number."},
        {withfield(20, "-"), "bad.prm: number 20 (seed) is \"-\", not a number."},
        {withfield(7, "3.5"), "bad.prm: number 8 (antspercolony) is \".5\", not a number."},
        {withfield(1, "32768"), "bad.prm: number 1 (preyvalue) is 32768, outside -32768..32767."},
        {withfield(2, "-32769"), "bad.prm: number 2 (predatorvalue) is -32769, outside -32768..32767."},
        {withfield(11, "123456789012345678901234567890"),
         "bad.prm: number 11 (breedcycles) is 12345678901234567890, outside -32768..32767."},
        {withfield(6, "2"), "bad.prm: number 6 (gametype) is 2, outside 0..1."},
        {withfield(7, "1"), "bad.prm: number 7 (traillength) is 1, outside 2..800."},
        {withfield(7, "801"), "bad.prm: number 7 (traillength) is 801, outside 2..800."},
        {withfield(8, "1"), "bad.prm: number 8 (antspercolony) is 1, outside 2..7."},
        {withfield(8, "8"), "bad.prm: number 8 (antspercolony) is 8, outside 2..7."},
        {withfield(9, "0"), "bad.prm: number 9 (colonycount) is 0, outside 1..6."},
        {withfield(9, "7"), "bad.prm: number 9 (colonycount) is 7, outside 1..6."},
        {withfield(10, "0"), "bad.prm: number 10 (statesperant) is 0, outside 1..128."},
        {withfield(10, "256"), "bad.prm: number 10 (statesperant) is 256, outside 1..128."},
        {withfield(10, "12"), "bad.prm: number 10 (statesperant) is 12, not a power of two."},
        {withfield(12, "-1"), "bad.prm: number 12 (screenwrap) is -1, outside 0..1."},
        {withfield(13, "10"), "bad.prm: number 13 (dirset) is 10, outside 0..9."},
        {withfield(16, "8"), "bad.prm: number 16 (breedmethods of colony 3) is 8, outside 0..7."},
        {withfield(21, "2"), "bad.prm: number 21 (mazeon) is 2, outside 0..1."},
        {withfield(24, "2"), "bad.prm: number 24 (foodon) is 2, outside 0..1."},
        {withfield(25, "3"), "bad.prm: number 25 (foodcount) is 3, outside 0..2."},
        {withfield(25, "-1"), "bad.prm: number 25 (foodcount) is -1, outside 0..2."},
        {withfield(38, "2"), "bad.prm: number 38 (linetrails) is 2, outside 0..1."},
    };
    for (const Case& c : cases) {
        // Each case has its own directory and world, so one bad load cannot affect the next.
        ScratchDir dir;
        writetext("bad.prm", c.text);
        Recorded w = startrecorded();
        // A load that succeeds sets cyclecount back to 0, so a starting value of 55 lets a restart
        // be told from no change.
        w->sim.cyclecount = 55;
        std::string before = worldpicture(*w);
        loadparams(*w, "bad.prm");
        // The whole picture is compared because the fault may sit at number 38: the 37 good
        // numbers before it must not have been applied.
        EXPECT_EQ(worldpicture(*w), before) << c.message;
        ASSERT_EQ(w.screens().size(), 1u) << c.message;
        const std::string m = c.message + " Press ENTER to continue. ";
        EXPECT_EQ(head(screenline(w.screens()[0]), m), m);
    }
}

TEST(ParamFile, ValuesTheKeysNeverGiveButTheRecordsCarryAreTaken) {
    ScratchDir dir;
    // breedcycles 100 and a seed of 0 are not key values, yet harmless.
    writetext("odd.prm", withfield(11, "100").replace(0, 1, "-32768"));
    Recorded w = startrecorded();
    // The file holds 100 as number 11, and -32768 as number 1, because the replace swaps the
    // single character "2" at the start of the text.
    loadparams(*w, "odd.prm");
    EXPECT_TRUE(w.screens().empty());
    EXPECT_EQ(w->sim.params.breedcycles, 100);
    EXPECT_EQ(w->sim.params.preyvalue, -32768);
}

TEST(ParamFile, MissingFileKeepsItsMessage) {
    ScratchDir dir;
    // A long name too: the message is printed as it stands, never re-broken.
    for (std::string name : {std::string("nothere.prm"), std::string(60, 'x') + ".prm"}) {
        Recorded w = startrecorded();
        std::string before = worldpicture(*w);
        loadparams(*w, name);
        EXPECT_EQ(worldpicture(*w), before);
        ASSERT_EQ(w.screens().size(), 1u);
        const std::string m = "Can't find file " + name + ".  Press ENTER to continue.";
        // The second name is 64 characters, which makes the message 107 long. Column 80 then falls
        // exactly at the end of the name, and the next line starts with the full stop.
        std::string shown = w.screens()[0];
        // The console itself breaks a line at 80 columns.
        std::string expected = m.size() > 80 ? m.substr(0, 80) + "\n" + m.substr(80) + "\n" : m + "\n";
        EXPECT_EQ(shown.substr(0, expected.size()), expected);
    }
}

TEST(ParamFile, PromptTakesOneWordAndEscCancels) {
    const std::string prompt =
        "Give the name of the parameter file you wish write or read.\n"
        "Specify the name as up to eight characters, followed by a period,\n"
        "followed by the three letters prm.  Like: shmoo.prm\n"
        "Press ENTER when you are done.\n";
    {
        // ENTER and SPACE before the first letter are passed over. The word ends at the next
        // SPACE, so "rest" is typed but does not become part of the name.
        Recorded w = startrecorded("ENTER SPACE ENTER m y . p r m SPACE r e s t ENTER");
        // An earlier name is set so that the test can tell a name that was taken from one that was
        // kept.
        w->prompts.paramfilename = "old.prm";
        EXPECT_TRUE(askparamname(*w));
        EXPECT_EQ(w->prompts.paramfilename, "my.prm");
        ASSERT_FALSE(w.screens().empty());
        EXPECT_EQ(head(w.screens()[0], prompt), prompt);
        // The prompt leaves the program in text mode when it returns, so going back to graphics is
        // up to its caller.
        EXPECT_EQ(w->screen.intextmode, 1);
    }
    {
        Recorded w = startrecorded("h a l f ESC");
        w->prompts.paramfilename = "old.prm";
        EXPECT_FALSE(askparamname(*w));
        // ESC drops the letters already typed and keeps the earlier name whole.
        EXPECT_EQ(w->prompts.paramfilename, "old.prm");
    }
}

TEST(ParamFile, ANameErasedBackWithinTheLimitIsTaken) {
    // Past the limit characters are refused unseen; erasing makes room again,
    // and what stands on the screen is the name taken.
    std::string keys;
    // These 1030 letters are 6 past the limit of 1024. The 10 erasures count from the 1024 that
    // were accepted, leaving 1014; had the refused letters been counted too, 1020 would remain.
    for (int i = 0; i < 1030; ++i) keys += "n ";
    for (int i = 0; i < 10; ++i) keys += "BACKSPACE ";
    keys += "ENTER";
    Recorded w = startrecorded(keys);
    EXPECT_TRUE(askparamname(*w));
    EXPECT_EQ(w->prompts.paramfilename, std::string(1014, 'n'));
}

TEST(ParamFile, HugeNameIsRefusedWithAMessage) {
    ScratchDir dir;
    // Unlike the test above, nothing is erased before ENTER, so the name is refused as a whole and
    // not cut to 1024 characters.
    Recorded w = startrecorded("type:" + std::string(5000, 'n') + " ENTER");
    EXPECT_FALSE(askparamname(*w));
    ASSERT_EQ(w.screens().size(), 2u);  // the prompt, then the message
    EXPECT_NE(screenline(w.screens()[1]).find("A name can have at most 1024 characters; nothing was read or written."),
              std::string::npos);
    EXPECT_TRUE(dir.entries().empty());
}

// Saving fails at the given step, counted from the first write.
int failstep = -1;
// Steps count from 0, so the initial -1 of failstep matches none and no write fails until a test
// sets it.
bool failat(int step) { return step == failstep; }

TEST(ParamFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    // Each step gets its own save, so the old file has to survive a failure at any of these three
    // points.
    for (int step : {0, 1, 2}) {
        ScratchDir dir;
        writetext("keep.prm", "old contents");
        Recorded w = startrecorded();
        failstep = step;
        {
            // The fault lasts only for this block. The old file is written before it and read
            // after it, so the test's own file access is not made to fail.
            ScopedWriteFault fault(failat);
            saveparams(*w, "keep.prm");
        }
        EXPECT_EQ(readtext("keep.prm"), "old contents") << "step " << step;
        // A leftover temporary file would appear here as a second entry.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.prm"}) << "step " << step;
        ASSERT_EQ(w.screens().size(), 1u);
        EXPECT_EQ(head(w.screens()[0], failmessage), failmessage);
    }
}

TEST(ParamFile, SaveIntoAMissingDirectoryFails) {
    ScratchDir dir;
    Recorded w = startrecorded();
    saveparams(*w, "nodir/a.prm");
    ASSERT_EQ(w.screens().size(), 1u);
    EXPECT_EQ(head(w.screens()[0], failmessage), failmessage);
    // The missing directory is not created on the way to the failure.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ParamFile, SaveKeepsModeAndWritesThroughLinks) {
    ScratchDir dir;
    writetext("real.prm", "old");
    // The mode is set explicitly because the one a new file gets depends on the umask. 0640 must
    // still be there after the save.
    ASSERT_EQ(::chmod("real.prm", 0640), 0);
    ASSERT_EQ(::symlink("real.prm", "link.prm"), 0);
    // The target later.prm does not exist yet. Saving through this link must create it, not
    // replace the link with a file.
    ASSERT_EQ(::symlink("later.prm", "dangling.prm"), 0);
    Recorded w = startrecorded("", {}, 42);
    saveparams(*w, "link.prm");
    saveparams(*w, "dangling.prm");
    EXPECT_TRUE(w.screens().empty());
    std::string expected = "2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 42 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ";
    EXPECT_EQ(readtext("real.prm"), expected);
    EXPECT_EQ(readtext("later.prm"), expected);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report on real.prm.
    ASSERT_EQ(::lstat("link.prm", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("real.prm", &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dangling.prm", "later.prm", "link.prm", "real.prm"}));
}

TEST(ParamFile, DevicesAreWrittenInPlace) {
    struct stat st {};
    // The checks run only where the device exists, so a system without it passes them by.
    if (::stat("/dev/null", &st) == 0) {
        Recorded w = startrecorded();
        saveparams(*w, "/dev/null");
        EXPECT_TRUE(w.screens().empty());
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        // A save that put a new file in place of the old one would leave a regular file under this
        // name. Still being a character device shows that it was written to directly.
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    if (::stat("/dev/full", &st) == 0) {
        Recorded w = startrecorded();
        saveparams(*w, "/dev/full");  // every write fails there: disk full
        ASSERT_EQ(w.screens().size(), 1u);
        EXPECT_EQ(head(w.screens()[0], failmessage), failmessage);
        ASSERT_EQ(::stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

TEST(ParamFile, KeysWriteAndCancelFromTheSimulation) {
    ScratchDir dir;
    // One prompt is answered and two are cancelled, one opened with W and one with r. The waits
    // let the simulation run between them, which shows that it carries on after each prompt.
    ProgramRun saved = runprogram("ENTER w type:keys.prm wait:2 W ESC wait:2 r ESC wait:2 q");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keys.prm"}) << "ESC at a prompt writes nothing";
    std::string text = readtext("keys.prm");
    // The first 44 characters are 19 numbers, up to the last colony's breeding method. The
    // comparison stops before number 20, the seed, since this run was not given one.
    EXPECT_EQ(text.substr(0, 44), "2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7");
    // The prompts switch to text mode, so this checks that the program came back to graphics after
    // the last of them.
    EXPECT_EQ(saved.world->screen.intextmode, 0);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// A maze loaded on the 4-colour screen: its food and walls are read back as
// food and wall, not as the colours the mode shows for them.
TEST(ParamFile, MazeLoadedOnTheFourColourScreenKeepsFoodAndWalls) {
    ScratchDir dir;
    // Number 21 turns the maze on, and the next two place it at 160, 100. Food stays off, so the
    // food found below comes from the maze and not from the food places.
    writetext("cga.prm", "2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 18 1 160 100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
    HeadlessOptions o;
    o.driver = CGA;
    o.mode = 0;
    ProgramRun r = runprogram("r type:cga.prm wait:1 ESC", o);
    EXPECT_EQ(r.status, 0);
    // The run must still be on the CGA driver at the end, or the pixel checks would say nothing
    // about a 4-colour screen.
    ASSERT_EQ(r.world->screen.graphdriver, CGA);
    const Surface& s = r.platform->surface;
    // The pixel at the maze's own position is food, and the one 30 rows above it is wall. Both are
    // read from the surface, which has to keep these values whatever colours the mode displays.
    EXPECT_EQ(s.getpixel(160, 100), COLORFOOD);
    EXPECT_EQ(s.getpixel(160, 70), COLORWALL);
}

}  // namespace
}  // namespace quorl::test
