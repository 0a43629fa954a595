// Checkpoints whose checksum is right but whose content is not one the
// program writes: each is refused before anything runs, or runs without
// harm, and never reaches past the records.
#include "program/headless/checkpoint.h"

#include <gtest/gtest.h>

#include <random>

#include "filetest.h"
#include "program/headless/runner.h"

namespace quorl::test {
namespace {

// A checkpoint of a short run with every output but frames, in dir.
Sections goodsections() {
    RunConfig c;
    c.options.clockgiven = true;
    c.options.clock = 3;
    c.options.cycles = 1500;
    c.keys = "ENTER wait:700 y ENTER wait:5000";
    c.scoresfile = "s.csv";
    c.options.textfile = "t.txt";
    c.checkpointfile = "good.ck";
    std::string out;
    RunResult r = runheadless(c, nullptr, &out);
    EXPECT_EQ(exitstatus(r), 0) << r.errors;
    Sections sections;
    std::string error;
    EXPECT_TRUE(readcheckpoint("good.ck", sections, error)) << error;
    return sections;
}

RunResult resumefrom(const Sections& sections, uint64_t cycles = 1600) {
    writetext("bad.ck", checkpointtext(sections, 1500));
    RunConfig c;
    c.resumefile = "bad.ck";
    c.options.cycles = cycles;
    std::string out;
    return runheadless(c, nullptr, &out);
}

std::string& section(Sections& s, const std::string& name) {
    for (auto& [n, data] : s)
        if (n == name) return data;
    throw std::runtime_error("no section " + name);
}

void put16(std::string& data, size_t at, int16_t v) {
    data[at] = static_cast<char>(v & 0xFF);
    data[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

TEST(Checkpoint, ContentOutOfBoundsIsRefused) {
    ScratchDir dir;
    const Sections good = goodsections();
    ASSERT_EQ(resumefrom(good).status, 0);
    struct Case {
        const char* name;
        void (*change)(Sections&);
        const char* message;
    };
    const Case cases[] = {
        // The parameters come first in the world, colonycount ninth.
        {"seven colonies", [](Sections& s) { put16(section(s, "world"), 16, 7); }, "bounds of the records"},
        {"no states", [](Sections& s) { put16(section(s, "world"), 18, 0); }, "bounds of the records"},
        {"a longer trail ring", [](Sections& s) { put16(section(s, "world"), 12, 801); }, "bounds of the records"},
        // The screen's width, after its adapter and mode.
        {"a wider screen", [](Sections& s) { section(s, "platform")[5] = 9; }, "its screen is not one"},
        {"a world cut short", [](Sections& s) { section(s, "world").pop_back(); }, "its world: does not read"},
        {"a world too long", [](Sections& s) { section(s, "world").push_back('x'); }, "its world: does not read"},
        {"a platform cut short", [](Sections& s) { section(s, "platform").resize(1000); }, "its platform"},
        {"a run cut short", [](Sections& s) { section(s, "run").resize(20); }, "its run does not read"},
        {"no world", [](Sections& s) { s.erase(s.begin() + 2); }, "has no section world"},
        {"a section twice", [](Sections& s) { s.push_back(s[1]); }, "holds the section platform twice"},
        {"an unknown section", [](Sections& s) { s.emplace_back("lineage", "x"); },
         "a section this run does not know: lineage"},
    };
    for (const Case& c : cases) {
        Sections s = good;
        c.change(s);
        RunResult r = resumefrom(s);
        EXPECT_FALSE(r.ran) << c.name;
        EXPECT_EQ(exitstatus(r), 2) << c.name;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
    }
}

// Any byte of the state changed: refused, or the run goes on; never a
// reach past the records (the sanitizer build tells).
TEST(Checkpoint, AnyByteChangedIsSafe) {
    ScratchDir dir;
    const Sections good = goodsections();
    const std::string textbefore = readtext("t.txt");
    std::mt19937 pick(12345);
    for (int i = 0; i < 120; ++i) {
        Sections s = good;
        std::string& data = s[1 + i % 2].second;  // platform, world
        std::uniform_int_distribution<size_t> at(0, data.size() - 1);
        data[at(pick)] = static_cast<char>(pick());
        RunResult r = resumefrom(s);
        EXPECT_TRUE(exitstatus(r) == 0 || exitstatus(r) == 2 || exitstatus(r) == 3) << r.errors;
        // The outputs are the first run's again for the next try.
        writetext("t.txt", textbefore);
    }
}

}  // namespace
}  // namespace quorl::test
