// The table of options against what reads it: every output has where its
// name goes, every value a message for when it is missing, and the
// manual's entries are the options the program takes.
#include "program/options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "program/headless/runner.h"

namespace quorl {
namespace {

// The match is checked both ways: the fields give the set of bound names, then the rows are walked
// to find an output with no field. A field that exists but is tied to the wrong row shows up in
// the first loop, a row that was forgotten in the second.
TEST(Options, EveryOutputOfASweepRunIsBoundToTheRun) {
    RunConfig config;
    std::set<std::string> bound;
    for (const OutputField& f : outputfields(config)) {
        bound.insert(f.row->name);
        // A row of kind CountText needs somewhere to put a count even when it names no separate
        // count option.
        EXPECT_EQ(f.count != nullptr, f.row->count != nullptr || f.row->kind == Kind::CountText) << f.row->name;
        if (f.row->keycount) {
            EXPECT_TRUE(f.count) << f.row->name << ": its key is a count it has nowhere to go";
        }
    }
    for (const OptionRow& r : optionrows()) {
        // Only a row with neither is skipped, so a row with just one of the two still reaches the
        // next check and fails it.
        if (!r.outputkey && !r.runfile) continue;
        EXPECT_TRUE(r.outputkey && r.runfile) << r.name << ": an output needs both its key and its file";
        EXPECT_TRUE(bound.count(r.name)) << r.name << " has no field in outputfields";
        if (r.count) {
            EXPECT_NO_FATAL_FAILURE(optionrow(r.count, r.takers));
        }
    }
}

TEST(Options, EveryValueSaysWhatItNeeds) {
    for (const OptionRow& r : optionrows()) {
        EXPECT_TRUE(r.help && *r.help && r.manual && *r.manual) << r.name;
        if (r.kind != Kind::Flag && std::string(r.name) != "FILE") {
            // rfind from position 0 can match only at the very start, so 0 means the message opens
            // with the option's name.
            EXPECT_EQ(std::string(r.needs).rfind(r.name, 0), 0u) << r.name << ": " << r.needs;
            EXPECT_TRUE(*r.value) << r.name;
        }
        if (r.kind == Kind::Flag) {
            // A flag's value must be an empty string and not null, since it is dereferenced here.
            EXPECT_FALSE(*r.value) << r.name;
        }
    }
}

TEST(Options, WholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {{"0", true, 0},
                 {"4096", true, 4096},
                 {"18446744073709551615", true, UINT64_MAX},
                 {"18446744073709551616", false, 0},
                 {"", false, 0},
                 {"-1", false, 0},
                 {"+1", false, 0},
                 {"1x", false, 0},
                 {" 1", false, 0}};
    for (const Case& c : cases) {
        // Starting from 7 catches a call that accepts "0" but stores nothing. After a refusal n is
        // not looked at.
        uint64_t n = 7;
        EXPECT_EQ(wholenumber(c.text, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.value) << c.text;
        }
    }
    // The signed form takes one leading minus, which the unsigned form above refuses.
    int64_t s = 0;
    EXPECT_TRUE(wholenumber("-5", s));
    EXPECT_EQ(s, -5);
    EXPECT_FALSE(wholenumber("--5", s));
}

TEST(Options, TheManualListsWhatTheProgramTakes) {
    std::string window = optionsmanual(WINDOW), headless = optionsmanual(HEADLESS);
    EXPECT_NE(window.find("**\\--set** *NAME*=*VALUE*\n:   "), std::string::npos) << window;
    // The bare name is searched for, so this also rules out the entry with its dashes escaped, as
    // in the manual's own form.
    EXPECT_EQ(window.find("--scores"), std::string::npos);
    EXPECT_NE(headless.find("**\\--keys** *SCRIPT*|\\@*FILE*\n"), std::string::npos) << headless;
    EXPECT_EQ(headless.find("--jobs"), std::string::npos);
}

}  // namespace
}  // namespace quorl
