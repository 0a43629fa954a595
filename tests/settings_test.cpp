// The named settings: reading NAME=VALUE, the ranges, the defaults, and the
// JSON text of the records beside the outputs.
#include "persist/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "filetest.h"
#include "harness.h"
#include "persist/paramfile.h"
#include "program/headless/json.h"

namespace quorl::test {
namespace {

TEST(Settings, NamesAreUniqueAndFoundInFileOrder) {
    // This also proves the names unique: a lookup gives one index per name, so of two equal names
    // one would come back with the wrong index.
    for (int i = 0; i < PARAMFIELDS; ++i) EXPECT_EQ(findsetting(setting(i).name), i) << setting(i).name;
    // The loop above would still pass if the table were reordered. These fixed numbers pin the
    // order, and later tests use 6 and 19 directly as indexes.
    EXPECT_EQ(findsetting("traillength"), 6);
    EXPECT_EQ(findsetting("breedmethods1"), 13);
    EXPECT_EQ(findsetting("seed"), 19);
    EXPECT_EQ(findsetting("foodyradius2"), 36);
    EXPECT_EQ(findsetting("linetrails"), 37);
    EXPECT_EQ(findsetting("breedmethods of colony 1"), -1);
    EXPECT_EQ(findsetting("Traillength"), -1);
}

TEST(Settings, ParseTakesValuesInRangeAndNamesTheRangeOtherwise) {
    struct Case {
        const char* text;
        int index;  // -1: refused
        int value;
        // A part of the error text is enough; it is not looked at for values that are taken.
        const char* message;
    };
    // Both sides of a limit are tried: traillength takes 2 and refuses 1. For breedcycles, 1023 is
    // 2^10-1 and passes, 1024 is no mask, and 127 is a mask but below 255. Values are 16-bit
    // signed, so 65535 has to be written as -1, which has the same bits. Number text is read
    // strictly: a plus sign, a leading space or a trailing letter is refused, where strtol would
    // accept or ignore it.
    const Case cases[] = {
        {"traillength=800", 6, 800, ""},
        {"traillength=2", 6, 2, ""},
        {"traillength=1", -1, 0, "traillength cannot be 1: traillength is 2 to 800"},
        {"traillength=801", -1, 0, "traillength cannot be 801: traillength is 2 to 800"},
        {"statesperant=128", 9, 128, ""},
        {"statesperant=1", 9, 1, ""},
        {"statesperant=0", -1, 0, "statesperant is a power of two from 1 to 128"},
        {"statesperant=48", -1, 0, "statesperant is a power of two from 1 to 128"},
        {"statesperant=256", -1, 0, "statesperant is a power of two from 1 to 128"},
        // Breeding comes when the cycle count has none of the mask's bits
        // set: only 2^k-1 from 255 breeds every breedcycles+1 cycles, 1000
        // breeds every cycle.
        {"breedcycles=1023", 10, 1023, ""},
        {"breedcycles=255", 10, 255, ""},
        {"breedcycles=32767", 10, 32767, ""},
        {"breedcycles=-1", 10, -1, ""},
        {"breedcycles=1000", -1, 0,
         "breedcycles cannot be 1000: breedcycles is a mask 2^k-1 from 255 to 32767, or -1 for 65535"},
        {"breedcycles=1024", -1, 0, "breedcycles cannot be 1024"},
        {"breedcycles=127", -1, 0, "breedcycles cannot be 127"},
        {"breedcycles=0", -1, 0, "breedcycles cannot be 0"},
        {"breedcycles=-2", -1, 0, "breedcycles cannot be -2"},
        {"breedcycles=-32768", -1, 0, "breedcycles cannot be -32768"},
        {"breedcycles=65535", -1, 0, "breedcycles cannot be 65535"},
        {"seed=-32768", 19, -32768, ""},
        {"seed=32768", -1, 0, "seed cannot be 32768: seed is -32768 to 32767"},
        {"breedmethods6=7", 18, 7, ""},
        {"breedmethods6=8", -1, 0, "breedmethods6 cannot be 8: breedmethods6 is 0 to 7"},
        {"traillength=+5", -1, 0, "traillength must be a whole number (traillength is 2 to 800), not \"+5\""},
        {"traillength= 5", -1, 0, "must be a whole number"},
        {"traillength=5x", -1, 0, "not \"5x\""},
        {"traillength=", -1, 0, "must be a whole number"},
        {"traillength=99999999999999999999", -1, 0, "must be a whole number"},
        {"trailength=5", -1, 0, "unknown setting \"trailength\"; the settings are preyvalue, predatorvalue"},
        {"=5", -1, 0, "unknown setting \"\""},
        {"traillength", -1, 0, "a setting is NAME=VALUE, not \"traillength\""},
    };
    for (const Case& c : cases) {
        // Neither a valid index nor the -1 of a refusal, so a parse that succeeds without setting
        // the index fails the comparison below.
        int index = -2;
        int16_t value = 0;
        std::string error;
        bool ok = parsesetting(c.text, index, value, error);
        EXPECT_EQ(ok, c.index >= 0) << c.text << ": " << error;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST(Settings, StartValuesAreThoseOfAWorldJustStarted) {
    // The seed field is a signed 16-bit value, so 65535 is stored as -1; the cast below has to
    // give the same number as the started world holds.
    for (uint16_t seed : {uint16_t{1}, uint16_t{777}, uint16_t{65535}}) {
        Recorded w = startrecorded("", {}, seed);
        ParamValues fresh = currentfields(*w);
        ParamValues start = defaultfields(static_cast<int16_t>(seed));
        for (int i = 0; i < PARAMFIELDS; ++i) EXPECT_EQ(start[i], fresh[i]) << setting(i).name;
    }
}

TEST(Settings, LaterChangesWinAndABaseReplacesTheCurrentFields) {
    ParamValues current = defaultfields(12);
    StartSettings s;
    // Each change is an index and a value, applied in order: index 6 gets 100 and then 200, so 200
    // stays. Index 8 has no change and shows where the untouched fields come from.
    s.changes = {{6, 100}, {19, 5}, {6, 200}};
    ParamValues v = resolvesettings(s, current);
    EXPECT_EQ(v[6], 200);
    EXPECT_EQ(v[19], 5);
    EXPECT_EQ(v[8], current[8]);
    // With a base, the untouched index 8 becomes 1 instead of its current value, while index 6 is
    // still 200, because the changes go on top of the base.
    s.hasbase = true;
    s.base.fill(1);
    v = resolvesettings(s, current);
    EXPECT_EQ(v[6], 200);
    EXPECT_EQ(v[8], 1);
}

TEST(Settings, DescribedOneLineEachInFileOrderAsTomlReads) {
    std::string text = describesettings(defaultfields(777));
    EXPECT_EQ(text.substr(0, text.find('\n')), "preyvalue = 2             # energy for stepping on prey");
    EXPECT_NE(text.find("\nseed = 777 "), std::string::npos);
    EXPECT_NE(text.find("\nbreedcycles = 2047 "), std::string::npos);
    size_t last = 0;
    // The search starts at field 1 because the first line has no line break before it; the exact
    // comparison above covers that one.
    for (int i = 1; i < PARAMFIELDS; ++i) {
        // Searching from the last match onward is what checks the order: a name that stands too
        // early is not found. The line break before and the equals sign after keep a name from
        // matching inside a longer one.
        size_t at = text.find(std::string("\n") + setting(i).name + " = ", last);
        ASSERT_NE(at, std::string::npos) << setting(i).name << " is missing or out of order";
        last = at + 1;
    }
    // With each name already found, an equal number of line breaks means there are no extra lines
    // and the last line ends with a break too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), PARAMFIELDS);
}

TEST(Settings, TheSettingsPageListsTheTable) {
    std::string expected;
    // Each row is built exactly as the page must have it, so a change to a setting's name, range,
    // initial value or meaning needs the same change in the page.
    for (int i = 0; i < PARAMFIELDS; ++i)
        expected += "| `" + std::string(setting(i).name) + "` | " + rangetext(i) + " | " + initialtext(i) + " | " +
                    setting(i).meaning + " |\n";
    const std::string page = readtext(QUORL_SOURCE_DIR "/docs/SETTINGS.md");
    ASSERT_EQ(page.rfind("# The settings\n", 0), 0u);
    // The backquote skips the table's heading rows, which have none. If no row is found, npos plus
    // 1 wraps to 0, which the assertion below catches.
    const size_t first = page.find("\n| `") + 1, end = page.find("\n\n", first);
    ASSERT_NE(first, 0u);
    // The added 1 takes in the line break of the last row, which the expected text has as well.
    EXPECT_EQ(page.substr(first, end + 1 - first), expected);
}

TEST(Json, StringsAreEscapedAndStayValidUtf8) {
    // The text with a nul gives its length, since a plain literal would end at the nul. Bytes that
    // are not valid UTF-8 are replaced one by one, so a three-byte character cut after two bytes
    // gives two replacement marks.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", "\"bad\\ufffd\""},
        {"cut\xc3", "\"cut\\ufffd\""},
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(jsonstring(in), out);
}

TEST(Json, ObjectsNestWithOneMemberALine) {
    JsonObject inner;
    inner.number("a", int64_t{-3});
    JsonObject o;
    // The inner object is already text when it goes in, so it is told its depth: at 1 its members
    // are indented by four spaces and its closing brace by two, in line with the outer members.
    o.text("name", "x").raw("inner", inner.str(1)).boolean("ok", true).strings("list", {"p", "q\""});
    o.number("half", 0.5);
    EXPECT_EQ(o.str(),
              "{\n  \"name\": \"x\",\n  \"inner\": {\n    \"a\": -3\n  },\n  \"ok\": true,\n"
              "  \"list\": [\"p\", \"q\\\"\"],\n  \"half\": 0.5\n}");
    // An object without members stays on one line, with no break between the braces.
    EXPECT_EQ(JsonObject().str(), "{}");
}

}  // namespace
}  // namespace quorl::test
