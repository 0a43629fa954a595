// The text viewer: wrapping, paging, its prompts, and where the two help
// files are found.
#include "ui/viewer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "filetest.h"
#include "harness.h"
#include "platform/paths.h"

namespace quorl::test {
namespace {

const std::string fixtures = QUORL_SOURCE_DIR "/tests/fixtures/viewer/";
const std::string pageprompt =
    "-----------------------------------------\n"
    " Press ENTER for more.  Press Q to quit reading.\n";
const std::string endprompt =
    "----------------------------------------\n"
    "       Press ENTER to continue.\n";

// The screen without its blank rows at the bottom.
std::string trimmed(std::string screen) {
    while (screen.size() >= 2 && screen[screen.size() - 1] == '\n' && screen[screen.size() - 2] == '\n')
        screen.pop_back();
    return screen;
}

Recorded view(const std::string& file, const std::string& keys) {
    Recorded w = startrecorded(keys);
    showtextfile(*w, (fixtures + file).c_str());
    return w;
}

TEST(Viewer, WrapsAtTheFirstSpaceFromColumn66) {
    Recorded w = view("wrap.txt", "ENTER");
    ASSERT_EQ(w.screens().size(), 1u);
    const std::string x65(65, 'x');
    EXPECT_EQ(trimmed(w.screens()[0]), x65 + "\n" +                             // two spaces: the second is dropped
                                           "two\n" + x65 + "\n" + " three\n" +  // three: one is left
                                           std::string(60, 'a') + " " + std::string(10, 'b') + "\n" + "after\n" + x65 +
                                           "\n" + std::string(64, 'y') + "\n" +  // the dropped space counted
                                           "end\n" + std::string(70, 'z') + "\n\n" + endprompt);
}

TEST(Viewer, TwentyTwoLinesFillOnePage) {
    Recorded w = view("22lines.txt", "ENTER ENTER");
    ASSERT_EQ(w.screens().size(), 2u);
    std::string page;
    for (int i = 1; i <= 22; ++i) page += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(w.screens()[0], page + "\n" + pageprompt);
    // The end prompt follows on an empty page.
    EXPECT_EQ(trimmed(w.screens()[1]), "\n" + endprompt);
}

TEST(Viewer, BrokenLinesCountTowardsThePage) {
    Recorded w = view("wrappage.txt", "ENTER ENTER");
    ASSERT_EQ(w.screens().size(), 2u);
    std::string page = std::string(65, 'x') + "\ntail\n";
    for (int i = 2; i <= 21; ++i) page += "row " + std::to_string(i) + "\n";
    EXPECT_EQ(w.screens()[0], page + "\n" + pageprompt);
}

TEST(Viewer, QuitKeysAtThePagingPromptEndAtOnce) {
    for (const char* key : {"q", "Q", "ESC"}) {
        Recorded w = view("22lines.txt", std::string(key) + " x");
        EXPECT_EQ(w.screens().size(), 1u) << key;
        EXPECT_EQ(w.platform->getch(), 'x') << key << ": no key more is read";
    }
    // Any other key goes on; an extended key is read whole.
    Recorded w = view("22lines.txt", "UP x y");
    EXPECT_EQ(w.screens().size(), 2u);
    EXPECT_EQ(w.platform->getch(), 'y');
}

TEST(Viewer, EndPromptAndMissingFileTakeAnyKey) {
    {
        Recorded w = view("empty.txt", "q y");
        ASSERT_EQ(w.screens().size(), 1u);
        EXPECT_EQ(trimmed(w.screens()[0]), "\n" + endprompt);
        EXPECT_EQ(w.platform->getch(), 'y');
    }
    {
        Recorded w = startrecorded("q y");
        w->platform.print("left over");
        showtextfile(*w, "nothere.txt");
        ASSERT_EQ(w.screens().size(), 1u);
        EXPECT_EQ(trimmed(w.screens()[0]), "Can't find file nothere.txt.  Press ENTER to continue.\n");
        EXPECT_EQ(w.platform->getch(), 'y');
    }
}

TEST(Viewer, CrLfLineEndsReadAsOne) {
    Recorded w = view("crlf.txt", "ENTER");
    EXPECT_EQ(trimmed(w.screens()[0]), "one\ntwo\n\n" + endprompt);
}

// Runs of plain characters longer than the viewer gathers at a time, beside
// a CR LF, a wrap and a lone CR (which the console takes as a return to the
// line's start), read as one character at a time would.
TEST(Viewer, LongRunsOfPlainCharactersReadWhole) {
    ScratchDir dir;
    const std::string word(600, 'w');
    {
        std::ofstream out("long.txt", std::ios::binary);
        out << word << "\r\n" << std::string(70, 'v') << "  after\rXY\n";
    }
    Recorded w = startrecorded("ENTER");
    showtextfile(*w, "long.txt");
    ASSERT_EQ(w.screens().size(), 1u);
    // The console wraps at 80 columns on its own; only a space lets the
    // viewer break a line.
    std::string expected;
    for (size_t i = 0; i < word.size(); i += 80) expected += word.substr(i, 80) + "\n";
    expected += std::string(70, 'v') + "\n" + "XYter\n";
    EXPECT_EQ(trimmed(w.screens()[0]), expected + "\n" + endprompt);
}

TEST(Viewer, HelpFilesAreLookedForHereFirstThenBesideTheProgram) {
    std::string here = executabledir();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(::access((here + "/quorl-tests").c_str(), X_OK), 0) << here;

    ScratchDir dir;
    ASSERT_EQ(::mkdir("a", 0755), 0);
    ASSERT_EQ(::mkdir("b", 0755), 0);
    writetext("b/quorl.hlp", "b\n");
    EXPECT_EQ(findfile("quorl.hlp", {"", "a", "b/"}), "b/quorl.hlp");
    writetext("a/quorl.hlp", "a\n");
    EXPECT_EQ(findfile("quorl.hlp", {"", "a", "b"}), "a/quorl.hlp");
    writetext("quorl.hlp", "here\n");
    EXPECT_EQ(findfile("quorl.hlp", {"", "a", "b"}), "quorl.hlp");
    EXPECT_EQ(findfile("quorl.inf", {"", "a", "b"}), "quorl.inf");

    Recorded w = startrecorded("ENTER");
    showhelp(*w);
    EXPECT_EQ(trimmed(w.screens()[0]), "here\n\n" + endprompt);
}

TEST(Viewer, HelpFilesFitTheViewerLines) {
    for (const char* name : {"quorl.hlp", "quorl.inf"}) {
        std::ifstream in(std::string(QUORL_SOURCE_DIR "/data/") + name);
        ASSERT_TRUE(in) << name;
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            EXPECT_LE(line.size(), 65u) << name << " line " << n << " would be broken: " << line;
            EXPECT_EQ(line.find('\t'), std::string::npos) << name << " line " << n;
        }
        EXPECT_GT(n, 20) << name;
    }
}

}  // namespace
}  // namespace quorl::test
