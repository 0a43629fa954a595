// The headless runner: its script, its timing of keys, and the files it
// writes (text snapshots, screen pictures, frames, the score log), also into a
// FIFO whose reader stalls or leaves.
#include "program/headless/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "harness.h"
#include "persist/filekind.h"
#include "program/headless/scorelog.h"
#include "program/headless/sidecar.h"

namespace quorl::test {
namespace {

// Reads the whole file in binary, so line ends and form feeds come back untouched. A file that
// cannot be opened gives an empty string and no error, so a test that compares two slurped files
// also has to check that they are not empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The running test's name is part of the path, so tests with different names do not meet in one
// file, while the same name asked for twice in one test gives the same path. It must be called
// from inside a test: elsewhere gtest has no current test info to take the name from.
std::string tempname(const std::string& name) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "runner_" + t->name() + "_" + name;
}

// --- the script ------------------------------------------------------------

struct Item {
    // The three values of a script item the tests compare, with the equality and the printer that
    // EXPECT_EQ on a vector needs.
    ScriptItem::Kind kind;
    int a, b;
};

// A text that does not parse is recorded as a failure but does not stop the test; the comparison
// that follows then runs on whatever items were filled in.
std::vector<Item> parsed(const std::string& text) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_TRUE(parsescript(text, items, error)) << text << ": " << error;
    std::vector<Item> out;
    for (const ScriptItem& i : items) out.push_back({i.kind, i.a, i.b});
    return out;
}

bool operator==(const Item& x, const Item& y) { return x.kind == y.kind && x.a == y.a && x.b == y.b; }

// gtest finds this printer by argument-dependent lookup, so it has to stay in the same namespace
// as Item. The kind is shown as its number.
void PrintTo(const Item& i, std::ostream* os) { *os << "{" << int(i.kind) << "," << i.a << "," << i.b << "}"; }

constexpr auto K = ScriptItem::Key;

TEST(Script, Items) {
    struct Case {
        const char* text;
        std::vector<Item> items;
    };
    // An extended key becomes two Key items, 0 and then its scan code, so "UP DOWN" gives four
    // items. "type:" gives one key per character and adds 13 at the end. Of the kinds here Move
    // alone fills b; a click is 1 for left, 2 for right and 3 for both.
    const Case cases[] = {
        {"", {}},
        {" \n\t ", {}},
        {"a", {{K, 'a', 0}}},
        {"~ !", {{K, '~', 0}, {K, '!', 0}}},
        {"ENTER ESC SPACE TAB BACKSPACE", {{K, 13, 0}, {K, 27, 0}, {K, 32, 0}, {K, 9, 0}, {K, 8, 0}}},
        {"UP DOWN", {{K, 0, 0}, {K, 72, 0}, {K, 0, 0}, {K, 80, 0}}},
        {"LEFT RIGHT HOME END",
         {{K, 0, 0}, {K, 75, 0}, {K, 0, 0}, {K, 77, 0}, {K, 0, 0}, {K, 71, 0}, {K, 0, 0}, {K, 79, 0}}},
        {"PGUP PGDN INS DEL",
         {{K, 0, 0}, {K, 73, 0}, {K, 0, 0}, {K, 81, 0}, {K, 0, 0}, {K, 82, 0}, {K, 0, 0}, {K, 83, 0}}},
        {"F1 F10 F11 F12",
         {{K, 0, 0}, {K, 59, 0}, {K, 0, 0}, {K, 68, 0}, {K, 0, 0}, {K, 133, 0}, {K, 0, 0}, {K, 134, 0}}},
        {"type:ab.wld", {{K, 'a', 0}, {K, 'b', 0}, {K, '.', 0}, {K, 'w', 0}, {K, 'l', 0}, {K, 'd', 0}, {K, 13, 0}}},
        // Named items are whole words only; case matters.
        {"type:ESC", {{K, 'E', 0}, {K, 'S', 0}, {K, 'C', 0}, {K, 13, 0}}},
        {"wait:1 wait:250", {{ScriptItem::Wait, 1, 0}, {ScriptItem::Wait, 250, 0}}},
        {"sleep:0 sleep:300", {{ScriptItem::Sleep, 0, 0}, {ScriptItem::Sleep, 300, 0}}},
        {"move:-3,40 move:32767,-32768", {{ScriptItem::Move, -3, 40}, {ScriptItem::Move, 32767, -32768}}},
        {"click:left click:right click:both",
         {{ScriptItem::Click, 1, 0}, {ScriptItem::Click, 2, 0}, {ScriptItem::Click, 3, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.items) << c.text;
}

TEST(Script, Errors) {
    // Near misses of valid items: names in the wrong case, F0 and F13 just outside F1 to F12,
    // missing or surplus numbers, 40000 beyond the 16-bit range of a move, and bytes that are not
    // printable ASCII. wait:0 is refused although sleep:0 is accepted.
    const char* bad[] = {
        "enter",        "Esc",        "F13",     "F0",           "ab",     "type:",  "wait:",   "wait:0",
        "wait:-1",      "wait:x",     "wait:1x", "sleep:-5",     "sleep:", "move:1", "move:1,", "move:,1",
        "move:40000,0", "move:1,2,3", "click:",  "click:middle", "a \x01", "\xe9",   "foo:1",
    };
    for (const char* text : bad) {
        std::vector<ScriptItem> items;
        std::string error;
        EXPECT_FALSE(parsescript(text, items, error)) << text;
        EXPECT_NE(error.find("script item"), std::string::npos) << text << ": " << error;
    }
    // The message names the item and where it stands.
    std::vector<ScriptItem> items;
    std::string error;
    ASSERT_FALSE(parsescript("ENTER wait:2 bogus", items, error));
    // Items are counted from 1: ENTER is 1, wait:2 is 2 and bogus is 3.
    EXPECT_NE(error.find("item 3"), std::string::npos) << error;
    EXPECT_NE(error.find("bogus"), std::string::npos) << error;
}

// --- timing ------------------------------------------------------------------

// Plays the program's use of the keyboard: the title key at cycle 0, then one
// key poll per cycle after the cycle hook. Returns "cycle:key" for each read.
struct KeyLog {
    std::unique_ptr<HeadlessPlatform> p;
    World* world = nullptr;
    // One entry per key read, each followed by a blank, such as "0:13 1:97 ".
    std::string reads;

    explicit KeyLog(const std::string& keys) : p(makeplatform(keys)) {}

    // For an extended key the trailing blank is taken off again and the second code appended: UP
    // read in cycle 1 first gives "1:0 " and then "1:0+72 ". Both codes are fetched in one call,
    // so no cycle can come between them.
    void read() {
        int k = p->getch();
        reads += std::to_string(p->cycle()) + ":" + std::to_string(k) + " ";
        if (k == 0) reads.pop_back(), reads += "+" + std::to_string(p->getch()) + " ";
    }
    // Asks until a key is there, as a title screen does, so the script must have a key to offer or
    // this loop does not end. initgraph comes after that key because from the graphics screen on
    // the keys are paced by cycles.
    void title() {
        while (!p->kbhit()) {
        }
        read();
        p->initgraph(VGA, 2);
    }
    // At most one key is read per cycle, and only after cycledone has moved the platform on. The
    // count of cycles lives in the platform and not in the World made here, so a second call goes
    // on where the first stopped: cycles(1) twice reads in cycle 1 and then in cycle 2.
    void cycles(int n, bool* stopatesc = nullptr) {
        World w(*p);
        for (int i = 0; i < n; ++i) {
            p->cycledone(w);
            if (p->kbhit()) read();
            if (stopatesc && reads.size() >= 3 && reads.substr(reads.size() - 3) == "27 ") return;
        }
    }
};

TEST(Timing, KeysInConsecutiveCyclesAndWaits) {
    struct Case {
        const char* keys;
        int cycles;
        const char* reads;
    };
    // Without a wait a key comes one cycle after the one before it, and wait:1 says the same. In
    // the third case a is read in cycle 1, wait:3 puts b in cycle 4, c follows in 5, and the
    // used-up script answers 27 in 6 and again in 7.
    const Case cases[] = {
        {"ENTER a b", 4, "0:13 1:97 2:98 3:27 4:27 "},
        {"ENTER wait:1 a", 2, "0:13 1:97 2:27 "},
        {"ENTER a wait:3 b c", 7, "0:13 1:97 4:98 5:99 6:27 7:27 "},
        // Waits in a row add up; a wait at the end delays the ESC.
        {"ENTER wait:2 wait:3", 6, "0:13 5:27 6:27 "},
        // An extended key is read as 0 and its scan code in the same cycle.
        {"ENTER UP a", 3, "0:13 1:0+72 2:97 3:27 "},
        // sleep items pass no cycle.
        {"ENTER sleep:500 a", 2, "0:13 1:97 2:27 "},
        // While a mouse item stands at the head no key is waiting.
        {"ENTER move:1,1 a", 2, "0:13 "},
    };
    for (const Case& c : cases) {
        KeyLog log(c.keys);
        log.title();
        log.cycles(c.cycles);
        EXPECT_EQ(log.reads, c.reads) << c.keys;
    }
    KeyLog slept("ENTER sleep:500 a");
    slept.title();
    slept.cycles(1);
    // The sleep is counted on the platform's virtual clock, although the case above shows it takes
    // no cycle.
    EXPECT_EQ(slept.p->virtualms(), 500u);
}

// A script is one queue for keyboard and mouse. The key a stays hidden until the mouse calls have
// taken the move and the click standing before it.
TEST(Timing, MouseItemsAreTakenByTheMouse) {
    KeyLog log("ENTER move:5,-7 click:right a");
    log.title();
    log.cycles(1);
    EXPECT_EQ(log.reads, "0:13 ");
    MouseRegs r;
    r.ax = MOUSEMOTION;
    log.p->mousecall(r);
    // The motion is returned in 16-bit registers, so the cast is needed to get the sign of -7
    // back.
    EXPECT_EQ(int16_t(r.cx), 5);
    EXPECT_EQ(int16_t(r.dx), -7);
    // Two readings with the button down, then up.
    for (int expected : {2, 2, 0}) {
        MouseRegs b;
        b.ax = MOUSEBUTTONS;
        log.p->mousecall(b);
        EXPECT_EQ(b.bx, expected);
    }
    // The mouse calls passed no cycle, so a is read in cycle 2, the one right after the first
    // call's.
    log.cycles(1);
    EXPECT_EQ(log.reads, "0:13 2:97 ");
}

TEST(Timing, TextScreensTakeKeysAtOnce) {
    KeyLog log("ENTER y wait:50 sleep:100 move:3,3 click:left a b");
    log.title();
    log.cycles(1);
    EXPECT_EQ(log.reads, "0:13 1:121 ");
    // The y key opened a text screen: the items before the next key are
    // dropped and the keys come at once, in the same cycle.
    log.p->restorecrtmode();
    ASSERT_TRUE(log.p->kbhit());
    log.read();
    ASSERT_TRUE(log.p->kbhit());
    log.read();
    EXPECT_EQ(log.reads, "0:13 1:121 1:97 1:98 ");
    // The sleep:100 before a was dropped together with the wait and the mouse items, so the
    // virtual clock has not moved.
    EXPECT_EQ(log.p->virtualms(), 0u);
    // The used-up script answers ESC, at once.
    ASSERT_TRUE(log.p->kbhit());
    log.read();
    EXPECT_EQ(log.reads, "0:13 1:121 1:97 1:98 1:27 ");
}

// No cycle passes while the program is paused, so a wait counted in cycles could not run out
// there. Entering the pause drops wait:1000 and shows a as waiting; it is not read until the loop
// is left, hence cycle 2, with b in cycle 3.
TEST(Timing, PauseLoopEndsAPendingWait) {
    KeyLog log("ENTER SPACE wait:1000 a b");
    log.title();
    log.cycles(1);
    log.p->pauseloop(true);
    EXPECT_TRUE(log.p->kbhit());
    log.p->pauseloop(false);
    log.cycles(2);
    EXPECT_EQ(log.reads, "0:13 1:32 2:97 3:98 ");
}

TEST(Timing, CycleLimitGivesEscape) {
    HeadlessOptions o;
    // Cycles 1 and 2 still give a and b (97 and 98). In cycle 3, the limit, ESC (27) comes in
    // place of c, although the script has keys left.
    o.cycles = 3;
    auto p = makeplatform("ENTER a b c d e", o);
    while (!p->kbhit()) {
    }
    p->getch();
    p->initgraph(VGA, 2);
    World w(*p);
    std::string got;
    for (int i = 0; i < 3; ++i) {
        p->cycledone(w);
        ASSERT_TRUE(p->kbhit());
        got += std::to_string(p->getch()) + " ";
    }
    EXPECT_EQ(got, "97 98 27 ");
    // Also for text screens from then on.
    p->restorecrtmode();
    // Text screens normally take the script's next key at once; past the limit they get ESC, so a
    // run cannot go on from inside a menu.
    EXPECT_EQ(p->getch(), 27);
}

// --- events (--at) ---------------------------------------------------------------

TEST(Timing, EventKeysComeAtTheirCycleBeforeTheScriptsAndMoveNone) {
    struct Case {
        const char* keys;
        // The cycle an event is due, and its keys in the script's own notation.
        std::vector<std::pair<uint64_t, const char*>> events;
        int cycles;
        const char* reads;
    };
    // In the third case the event is due in cycle 2 and waits 3, so x comes in 5 and UP in 6. In
    // the fourth, x is typed in 2 and y in 5; z was due in 3 but queues behind the earlier event
    // and comes in 6. The script's own keys or final ESC keep their cycle unless an event key
    // takes it, as in the second case.
    const Case cases[] = {
        {"ENTER wait:10 a", {{3, "x y"}}, 11, "0:13 3:120 4:121 10:97 11:27 "},
        // Due in the same cycle, the event's key comes first and the
        // script's the cycle after.
        {"ENTER wait:10 a b", {{10, "x"}}, 13, "0:13 10:120 11:97 12:98 13:27 "},
        // An event's waits count as in a script that waited its cycle.
        {"ENTER wait:10", {{2, "wait:3 x UP"}}, 10, "0:13 5:120 6:0+72 10:27 "},
        // An event due while an earlier one is still typing follows it.
        {"ENTER wait:10", {{2, "x wait:3 y"}, {3, "z"}}, 10, "0:13 2:120 5:121 6:122 10:27 "},
    };
    for (const Case& c : cases) {
        KeyLog log(c.keys);
        std::vector<TimedEvent> events;
        for (auto [cycle, keys] : c.events) {
            TimedEvent e;
            e.cycle = cycle;
            std::string error;
            ASSERT_TRUE(parsescript(keys, e.keys, error)) << error;
            events.push_back(e);
        }
        // Set before the title key, so that the events are in place when cycle 1 begins.
        log.p->setevents(events);
        log.title();
        log.cycles(c.cycles);
        EXPECT_EQ(log.reads, c.reads) << c.keys;
    }
}

// A status of -1 means the arguments were accepted and config is ready to run; 2 means they were
// refused, with the reason in errors.
struct ParsedArgs {
    int status = 0;
    std::string errors;
    RunConfig config;
};

// The program name goes in first, as argv[0]. The pointers are taken after that insertion, since
// inserting moves the strings, and they point into args, which lives until the return.
ParsedArgs parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "quorl-headless");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ParsedArgs p;
    testing::internal::CaptureStderr();
    p.status = parseargs(static_cast<int>(argv.size()), argv.data(), p.config);
    p.errors = testing::internal::GetCapturedStderr();
    return p;
}

// The final world of a run of these arguments, in its own folder.
std::string finalworld(std::vector<std::string> args, const std::string& name) {
    const std::string world = tempname(name + ".wld");
    // A fixed clock and seed make two runs with the same input give the same world, which the
    // comparisons below rest on.
    args.insert(args.end(), {"--clock", "77", "--set", "seed=321", "--world", world});
    ParsedArgs p = parsed(args);
    EXPECT_EQ(p.status, -1) << p.errors;
    RunResult r = runheadless(p.config);
    EXPECT_EQ(exitstatus(r), 0) << r.errors;
    std::string text = slurp(world);
    // Removed after reading, so that a later run under the same name cannot pass off this file as
    // its own result.
    std::remove(world.c_str());
    return text;
}

// The run with the event and the run with the waiting script must save identical worlds. 6000
// cycles end each run long before the wait of 100000 does.
TEST(Events, AtIsTheSameAsAScriptThatWaitsThenTypesTheKeys) {
    struct Case {
        const char* at;
        const char* keys;  // the same run as a script
    };
    const Case cases[] = {
        {"2500:g", "ENTER wait:2500 g wait:100000"},
        {"3000:s T", "ENTER wait:3000 s T wait:100000"},
        {"4096:x", "ENTER wait:4096 x wait:100000"},
    };
    for (const Case& c : cases) {
        std::string got = finalworld({"--keys", "ENTER wait:100000", "--cycles", "6000", "--at", c.at}, "at");
        std::string want = finalworld({"--keys", c.keys, "--cycles", "6000"}, "keys");
        // Equal worlds prove little by themselves: two empty files are equal too, and so are two
        // runs in which the key did nothing. So the world must not be empty and must differ from
        // that of a run without the key.
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, want) << c.at;
        EXPECT_NE(got, finalworld({"--keys", "ENTER wait:100000", "--cycles", "6000"}, "none")) << c.at;
    }
}

TEST(Events, SetReadsTheSettingsAsAParameterFileWithThemWouldBe) {
    // The fields at that moment, then the file r reads with the change made.
    const std::string now = tempname("now.prm"), changed = tempname("changed.prm");
    // w saves the parameters at cycle 3000 to the path typed after it. The path is part of a
    // script whose items are split at blanks, so it must not contain any. This run has no
    // --cycles; the ESC of the used-up script ends it.
    finalworld({"--keys", "ENTER wait:3000 w type:" + now}, "save");
    std::istringstream fields(slurp(now));
    std::string file;
    int16_t v = 0;
    // Copies the saved numbers in order and replaces two, counted from 0: number 6 becomes 90 and
    // number 23 becomes 1, the values the event below gives to traillength and foodon. If the
    // order of the fields in the file changes, these two positions must change with it.
    for (int i = 0; fields >> v; ++i) file += std::to_string(i == 6 ? 90 : i == 23 ? 1 : v) + " ";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the run below reads it.
    std::ofstream(changed) << file;
    std::string got = finalworld(
        {"--keys", "ENTER wait:100000", "--cycles", "6000", "--at", "3000:set:traillength=90,foodon=1"}, "set");
    std::string want =
        finalworld({"--keys", "ENTER wait:3000 r type:" + changed + " wait:100000", "--cycles", "6000"}, "read");
    EXPECT_EQ(got, want);
    std::remove(now.c_str());
    std::remove(changed.c_str());
}

TEST(Events, AtIsRefusedClearlyAndSortedIntoItsCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is looked for as a part of the error text, so some cases give just the piece
    // that matters. The bounds are tried from outside: 0 and 1000000001 for a range of 1 to
    // 1000000000, and an event at cycle 100 in a run that ends at 100. A wait alone is refused
    // because it types no key.
    const Case cases[] = {
        {{"--at", "g"},
         "--at needs CYCLE:KEYS or CYCLE:set:NAME=VALUE,..., CYCLE a whole number from 1 to "
         "1000000000, not g"},
        {{"--at", "0:g"}, "CYCLE a whole number from 1 to 1000000000, not 0:g"},
        {{"--at", "1000000001:g"}, "not 1000000001:g"},
        {{"--at", "-5:g"}, "not -5:g"},
        {{"--at", "5:"}, "--at 5: needs keys to type (or set:NAME=VALUE,...)"},
        {{"--at", "5:wait:3"}, "--at 5: needs keys to type"},
        {{"--at", "5:gg"}, "--at 5: script item 1 \"gg\": unknown item"},
        {{"--at", "5:click:left g"}, "--at 5: an event types keys; mouse items (move:, click:) stand in --keys only"},
        {{"--at", "5:set:"}, "--at 5:set:: set: needs NAME=VALUE"},
        {{"--at", "5:set:traillength=1"}, "--at 5:set:traillength=1: traillength cannot be 1"},
        {{"--at", "5:set:dirset=1,,"}, "set: needs NAME=VALUE"},
        {{"--at", "100:g", "--cycles", "100"},
         "--at 100:g: the run ends at cycle 100 (--cycles); an event must come before it"},
        {{"--at", "7:g", "--at", "7:set:dirset=2"}, "--at 7:set:dirset=2: two events at cycle 7; give their keys"},
        {{"--at="}, "--at needs CYCLE:KEYS or CYCLE:set:NAME=VALUE,..."},
    };
    for (const Case& c : cases) {
        ParsedArgs p = parsed(c.args);
        EXPECT_EQ(p.status, 2) << c.args[0];
        EXPECT_NE(p.errors.find(c.message), std::string::npos) << p.errors;
    }
    // One value each, in order of their cycles, on the command line again;
    // a file after them is no event.
    ParsedArgs p = parsed({"--at", "20:s T", "--at", "5:set:dirset=2,foodon=1", "x.prm"});
    ASSERT_EQ(p.status, -1) << p.errors;
    EXPECT_EQ(p.config.start.file, "x.prm");
    // The events were given as 20 and then 5 and come back in the order of their cycles. Quotes
    // appear just around the value that contains a blank.
    EXPECT_EQ(shellline(commandline(p.config, false)), "--at 5:set:dirset=2,foodon=1 --at '20:s T'");
}

// --- text snapshots ------------------------------------------------------------

TEST(TextSnapshot, RowsWithoutTrailingBlanksThenFormFeed) {
    // Each textwait adds one snapshot of the 25 rows to the file, closed by a form feed on a line
    // of its own.
    HeadlessOptions o;
    o.textfile = tempname("snap.txt");
    {
        // The inner block destroys the platform, and with it its open file, before the text is
        // read back.
        auto p = makeplatform("", o);
        p->console.print("first   \n\n   third\n");
        p->textwait();
        p->console.clear();
        p->textwait();
    }
    // The first snapshot has 3 rows up to "third" and 22 empty ones, 25 in all. The cleared screen
    // gives 25 empty rows, so blank rows are kept even though blanks at the end of a row are cut.
    std::string want = "first\n\n   third\n" + std::string(22, '\n') + "\f\n" + std::string(25, '\n') + "\f\n";
    EXPECT_EQ(slurp(o.textfile), want);
}

TEST(TextSnapshot, UnwritableFileIsReported) {
    HeadlessOptions o;
    o.textfile = "/nonexistent-dir/snap.txt";
    auto p = makeplatform("", o);
    // The failure is known as soon as the platform is made, before any snapshot is taken.
    EXPECT_NE(p->outputerror().find("cannot write /nonexistent-dir/snap.txt"), std::string::npos);
    p->textwait();  // harmless
}

// --- pictures --------------------------------------------------------------------

struct Png {
    // Stays false when the file is missing or libpng rejects it; expectshows checks it before
    // anything else.
    bool ok = false;
    int width = 0, height = 0, colortype = -1, depth = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> pixels;
};

bool readpngfrom(std::FILE* f, Png& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, which then frees its structures and
    // returns false. Such a jump does not run destructors, so no local object that owns memory may
    // be created below; the vectors filled here belong to the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colortype = png_get_color_type(png, info);
    out.depth = png_get_bit_depth(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    // pal points into memory owned by info, so the entries are copied out before info is destroyed
    // at the end. A picture without a palette leaves the vector empty, which the check for 16
    // entries catches.
    if (png_get_PLTE(png, info, &pal, &n))
        for (int i = 0; i < n; ++i) out.palette.push_back(Rgb{pal[i].red, pal[i].green, pal[i].blue});
    // One byte per pixel, the row size of an 8-bit palette picture; each byte is a palette index.
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Png readpng(const std::string& path) {
    Png out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    out.ok = readpngfrom(f, out);
    std::fclose(f);
    return out;
}

// The ASSERTs leave this function and not the test that called it. They stand before the steps
// that depend on them: the picture must have been read, and its palette must have 16 entries
// before it is indexed.
void expectshows(const Png& png, const Surface& s) {
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colortype, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.width, s.width);
    EXPECT_EQ(png.height, s.height);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        // The picture has to hold the colours as displayed, after palette and registers are
        // applied, and not their default values.
        Rgb c = shownrgb(s, i);
        EXPECT_EQ(png.palette[i].r, c.r) << i;
        EXPECT_EQ(png.palette[i].g, c.g) << i;
        EXPECT_EQ(png.palette[i].b, c.b) << i;
    }
    // The surface is compared as one run of width times height bytes, so this relies on its rows
    // lying packed at the current width.
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), s.pixels)) << "pixels differ";
}

TEST(ScreenPicture, IndexedWithTheColoursShown) {
    struct Case {
        int16_t driver, mode;
    };
    for (Case c : {Case{VGA, 2}, Case{EGA, 1}, Case{CGA, 0}, Case{CGA, 4}}) {
        HeadlessOptions o;
        o.screenfile = tempname("screen.png");
        auto p = makeplatform("", o);
        p->initgraph(c.driver, c.mode);
        Surface& s = p->surface;
        for (int i = 0; i < 40; ++i) s.putpixel(3 * i, i, static_cast<uint8_t>(i));
        // The last corner shows up a picture that is one row or column short.
        s.putpixel(s.width - 1, s.height - 1, 1);
        // A changed palette entry shows in the picture.
        s.palette[1] = c.driver == EGA ? 36 : 40;
        // Gives register 40 a colour no other step sets, under the number that palette entry 1 was
        // just given for the drivers other than EGA.
        s.registers[40] = Rgb{1, 2, 3};
        // This is the step that writes the screen file, so the changes to the pixels and the
        // palette must come before it.
        p->beforeclose();
        EXPECT_EQ(p->outputerror(), "");
        SCOPED_TRACE(c.driver * 10 + c.mode);
        expectshows(readpng(o.screenfile), s);
    }
}

TEST(ScreenPicture, UnwritablePathIsReportedNotFatal) {
    HeadlessOptions o;
    o.screenfile = "/nonexistent-dir/x.png";
    o.cycles = 2;
    ProgramRun r = runprogram("ENTER wait:10", o);
    EXPECT_EQ(r.status, 0);
    // The whole text is compared, so the failure must be reported once and with the system's
    // reason.
    EXPECT_EQ(r.platform->outputerror(), "cannot write /nonexistent-dir/x.png (No such file or directory)\n");
}

// --- frames ----------------------------------------------------------------------

TEST(Frames, WrittenEveryNCyclesAsTheScreenThenWas) {
    std::string dir = tempname("frames");
    // Frames left by an earlier run would be counted as this one's.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HeadlessOptions o;
    o.framesdir = dir;
    o.every = 7;
    ProgramRun r = runprogram("ENTER wait:30", o);
    EXPECT_EQ(r.world->sim.cyclesrun, 30u);
    // 30 cycles with a frame at every 7th give cycles 7, 14, 21 and 28; the two cycles left over
    // give none.
    EXPECT_EQ(r.platform->frameswritten(), 4u);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"frame00001.png", "frame00002.png", "frame00003.png", "frame00004.png"}));
    // Frame k is the screen after cycle 7k: the same as a run cut there.
    for (int k : {1, 4}) {
        HeadlessOptions cut;
        // Frame 1 is compared with a run cut at cycle 7 and frame 4 with one cut at 28.
        cut.cycles = static_cast<uint64_t>(7 * k);
        ProgramRun c = runprogram("ENTER wait:30", cut);
        SCOPED_TRACE(k);
        expectshows(readpng(dir + "/frame0000" + std::to_string(k) + ".png"), c.platform->surface);
    }
}

TEST(Frames, UnwritableDirectoryStopsFramesNotTheRun) {
    HeadlessOptions o;
    o.framesdir = "/nonexistent-dir/frames";
    // 20 cycles would give four frames. The single message below shows that writing was given up
    // after the first failure and not tried again.
    o.every = 5;
    ProgramRun r = runprogram("ENTER wait:20", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.world->sim.cyclesrun, 20u);
    EXPECT_EQ(r.platform->outputerror(),
              "cannot write /nonexistent-dir/frames/frame00001.png (No such file or directory); no further frames "
              "written\n");
}

// --- the score log ---------------------------------------------------------------

struct Row {
    long breeding, cycle, colony, score, zaprate, breedmethods, rank;
};

// The first line goes to header and the others become rows. A malformed line fails the test but
// still adds a row, with zeros where nothing was read, so the row count still matches the lines.
std::vector<Row> readrows(const std::string& csv, std::string& header) {
    std::istringstream in(csv);
    std::getline(in, header);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        Row r{};
        // Catches text after the seventh number. A good line converts exactly 7 values; 8 means
        // something follows them, and fewer means a column is missing or not a number.
        char extra;
        if (std::sscanf(line.c_str(), "%ld,%ld,%ld,%ld,%ld,%ld,%ld%c", &r.breeding, &r.cycle, &r.colony, &r.score,
                        &r.zaprate, &r.breedmethods, &r.rank, &extra) != 7)
            ADD_FAILURE() << "bad row: " << line;
        rows.push_back(r);
    }
    return rows;
}

// Runs the program with the score log attached, as the runner does.
struct LoggedRun {
    ProgramRun run;
    std::string csv;
};

// The log lives only as long as this call, while the world it was attached to is returned. Callers
// may look at that world but must not run it further.
LoggedRun loggedrun(const std::string& keys, HeadlessOptions o = {}) {
    LoggedRun out;
    std::string path = tempname("scores.csv");
    ScoreLog log;
    EXPECT_TRUE(log.open(path)) << log.error;
    out.run.platform = makeplatform(keys, o);
    out.run.platform->capture = &out.run.out;
    out.run.world = std::make_unique<World>(*out.run.platform);
    // Attached before the program starts, so that the first breeding is logged too.
    log.attach(*out.run.world);
    out.run.status = quorlmain(*out.run.world);
    // Closed before the file is read, so that its rows have all been written out.
    EXPECT_TRUE(log.close()) << log.error;
    out.csv = slurp(path);
    return out;
}

TEST(ScoreLog, OneRowPerActiveColonyAtEveryBreeding) {
    LoggedRun r = loggedrun("ENTER wait:6200");
    World& w = *r.run.world;
    std::string header;
    std::vector<Row> rows = readrows(r.csv, header);
    EXPECT_EQ(header, "breeding,cycle,colony,score,zaprate,breedmethods,rank");
    // A breeding comes every 2048 cycles: 3 * 2048 = 6144 lies within the 6200 cycles and 4 * 2048
    // = 8192 does not.
    ASSERT_EQ(w.sim.breedingsrun, 3u);
    int n = w.sim.params.colonycount;
    ASSERT_EQ(rows.size(), size_t(3 * n));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The rows come in blocks of n, one block per breeding and in order of colony: row n is
        // colony 0 of breeding 2.
        long b = static_cast<long>(i / n) + 1;
        EXPECT_EQ(rows[i].breeding, b);
        EXPECT_EQ(rows[i].cycle, 2048 * b);
        EXPECT_EQ(rows[i].colony, static_cast<long>(i % n));
    }
    // The last breeding's rows are what the program holds and shows now.
    ASSERT_TRUE(w.scoreline.shown);
    for (int i = 0; i < n; ++i) {
        const Row& row = rows[rows.size() - n + i];
        const Colony& c = *w.sim.colonies[i];
        EXPECT_EQ(row.score, c.score) << i;
        EXPECT_EQ(row.zaprate, c.zaprate) << i;
        EXPECT_EQ(row.breedmethods, c.breedmethods) << i;
        // colonyrank leads from a place to the colony holding it, so looking up the logged rank
        // must give back the row's own colony.
        EXPECT_EQ(w.sim.colonyrank[row.rank], i) << i;
        EXPECT_EQ(std::atol(w.scoreline.texts[i]), row.score) << i;
    }
}

TEST(ScoreLog, RanksArePlacesInTheColonyRanking) {
    // Each breeding's ranks are a permutation of 0..n-1.
    LoggedRun r = loggedrun("ENTER wait:20000");
    std::string header;
    std::vector<Row> rows = readrows(r.csv, header);
    int n = r.run.world->sim.params.colonycount;
    // The rows must divide into whole blocks of n before the loop below reads n rows at a time.
    ASSERT_EQ(rows.size() % n, 0u);
    for (size_t at = 0; at < rows.size(); at += n) {
        std::vector<long> ranks;
        for (int i = 0; i < n; ++i) ranks.push_back(rows[at + i].rank);
        std::sort(ranks.begin(), ranks.end());
        // Sorted, the n ranks must read 0, 1, 2 and so on, which leaves no room for a tie or a
        // gap.
        for (int i = 0; i < n; ++i) EXPECT_EQ(ranks[i], i) << "breeding " << rows[at].breeding;
    }
}

TEST(ScoreLog, NoBreedingOnlyTheHeader) {
    // 100 cycles end well before the first breeding at 2048, yet the file must carry its header.
    LoggedRun r = loggedrun("ENTER wait:100");
    EXPECT_EQ(r.csv, "breeding,cycle,colony,score,zaprate,breedmethods,rank\n");
}

TEST(ScoreLog, UnwritableFile) {
    ScoreLog log;
    EXPECT_FALSE(log.open("/nonexistent-dir/s.csv"));
    EXPECT_EQ(log.error, "cannot write /nonexistent-dir/s.csv (No such file or directory)");
    // /dev/full can be opened but refuses each write for lack of space, so open reports this only
    // because it writes the header out at once.
    EXPECT_FALSE(log.open("/dev/full"));
    EXPECT_EQ(log.error, "cannot write /dev/full (No space left on device)");
    // A write that fails later stops the log with a message; the run goes on.
    ScoreLog full;
    // The log is opened on an ordinary file first, so that the header succeeds, and its file is
    // then exchanged for /dev/full. The first write to fail is then a row, at the breeding in
    // cycle 2048.
    ASSERT_TRUE(full.open(tempname("s.csv")));
    std::string why;
    ASSERT_TRUE(full.file.open("/dev/full", why)) << why;
    // The error message takes its name from path, which exchanging the file alone does not change.
    full.path = "/dev/full";
    auto p = makeplatform("ENTER wait:5000");
    World w(*p);
    full.attach(w);
    EXPECT_EQ(quorlmain(w), 0);
    EXPECT_EQ(w.sim.cyclesrun, 5000u);
    EXPECT_FALSE(full.close());
    EXPECT_NE(full.error.find("cannot write /dev/full"), std::string::npos) << full.error;
}

// --- a run on a thread, as the sweep runs them, with a FIFO output ----------------

// A run of config on its own thread, writing into a FIFO that reader
// holds open; what the reader has not taken stays in the FIFO.
struct FifoRun {
    std::string fifo = tempname("out.fifo");
    // The descriptor of the reading end, or -1 once it is closed, so that it is not closed twice.
    int reader = -1;
    // Zero lets the run go on; a signal number stored here asks it to stop. The run's thread reads
    // it while the test writes it, hence the atomic.
    std::atomic<int> stop{0};
    std::string stdoutcapture;
    // Declared last so that it is destroyed first: a future from std::async waits for its thread
    // when destroyed, and that thread still uses stop and stdoutcapture. The destructor's body
    // closes the reader before that, which frees a run still waiting to write.
    std::future<RunResult> run;

    FifoRun() {
        // mkfifo fails on a path that exists, such as one left by an earlier run that was cut off.
        std::remove(fifo.c_str());
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // With O_NONBLOCK the reading end opens although no writer is there yet; without it this
        // open would wait for one, and the run that writes starts later.
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Small, so that a run fills it soon and must wait for the reader.
        fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    ~FifoRun() {
        if (reader >= 0) close(reader);
        std::remove(fifo.c_str());
    }
    void start(const RunConfig& config) {
        // The thread uses the caller's config by reference, so the caller must keep it alive and
        // unchanged until result() has returned. launch::async makes sure the run gets its own
        // thread and is not put off until get().
        run = std::async(std::launch::async, [this, &config] { return runheadless(config, &stop, &stdoutcapture); });
    }
    // Asks how many bytes are waiting without taking them, so the FIFO stays as full as it was.
    int queued() const {
        int n = 0;
        ioctl(reader, FIONREAD, &n);
        return n;
    }
    // Waits until the FIFO holds more than bytes, or the run has ended.
    void waitqueued(int bytes) const {
        // Waiting 10 ms for the run also spaces out the polls, and a run that ends early ends the
        // loop, so the test cannot hang here.
        while (queued() <= bytes && run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        }
    }
    // The run's result; a run that does not end is failed, and let go by
    // the reader leaving.
    RunResult result() {
        if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the run hung on its FIFO";
            // With no reader left, a blocked write fails with a broken pipe, so the get() below
            // can return.
            close(reader);
            reader = -1;
        }
        // A future gives its value once, so this may be called once per start.
        return run.get();
    }
};

std::string stalledscript() {
    // Text screens enough to fill any FIFO, then a long run.
    std::string keys = "ENTER";
    // Each "h ESC" opens one text screen and leaves it again, which adds a snapshot to the text
    // file.
    for (int i = 0; i < 200; ++i) keys += " h ESC";
    return keys + " wait:1000000000";
}

TEST(RunOnAThread, AStopEndsTheWaitForAFifoThatNoOneReadsAndTheWorldIsWritten) {
    FifoRun f;
    RunConfig config;
    config.options.clockgiven = true;
    config.keys = stalledscript();
    config.options.textfile = f.fifo;
    config.worldfile = tempname("final.wld");
    f.start(config);
    // Waits until less than PIPE_BUF bytes are free. The size is asked for because the kernel
    // decides what it granted: with a FIFO of 4096 bytes and a PIPE_BUF of 4096 the limit is 0, so
    // any queued byte is enough.
    f.waitqueued(fcntl(f.reader, F_GETPIPE_SZ) - PIPE_BUF);  // full
    // A screen may have just filled it: a stop taken before the next screen
    // ends the run with nothing lost. The run is given time to be inside
    // that next write, which waits for room.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    f.stop = SIGTERM;
    RunResult r = f.result();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.errors, "cannot write " + f.fifo + " (no one read it when the run was stopped)\n");
    // The stop itself is not what sets the exit status here; the snapshot that could not be
    // delivered is.
    EXPECT_EQ(exitstatus(r), OUTPUTFAILED);
    FileKind kind;
    std::string message;
    // The output that was stuck must not cost the final world: the file has to be there and
    // loadable as a world.
    EXPECT_TRUE(checkloadable(config.worldfile, kind, message)) << message;
    EXPECT_EQ(kind, FileKind::World);
}

TEST(RunOnAThread, AFifoReaderThatLeavesFailsThatOutputOnlyAndTheRunGoesOn) {
    FifoRun f;
    RunConfig config;
    config.options.clockgiven = true;
    // 200000 cycles hold 97 breedings of 2048 cycles, so there are rows still to write long after
    // the reader has gone.
    config.keys = "ENTER wait:200000";
    config.scoresfile = f.fifo;
    config.worldfile = tempname("final.wld");
    f.start(config);
    f.waitqueued(0);  // the header is in; the rows cannot all fit in the FIFO
    close(f.reader);
    // Keeps the destructor from closing a descriptor number that may by then belong to another
    // file.
    f.reader = -1;
    RunResult r = f.result();
    EXPECT_FALSE(r.stopped);
    // The run goes its full length: losing the log ends the logging and nothing else.
    EXPECT_EQ(r.cycles, 200000u);
    EXPECT_EQ(r.errors, "cannot write " + f.fifo + " (Broken pipe); logging stopped\n");
    EXPECT_EQ(exitstatus(r), OUTPUTFAILED);
    FileKind kind;
    std::string message;
    EXPECT_TRUE(checkloadable(config.worldfile, kind, message)) << message;
    EXPECT_TRUE(std::filesystem::exists(f.fifo + ".json"));
    // The description beside the score file is an ordinary file of its own, which the FifoRun
    // destructor does not remove.
    std::remove((f.fifo + ".json").c_str());
}

// --- the progress line -------------------------------------------------------------

TEST(Progress, CyclesOfTotalSpeedAndTimeLeftRedrawnInPlace) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    Progress p;
    p.out = f;
    p.total = 1000000;
    // A start two seconds ago fixes the figures: 250000 cycles in 2 s are 125000 a second, and the
    // 750000 left at that speed take the 6 s expected below.
    p.started = nowseconds() - 2.0;
    p.update(250000);
    p.update(260000);  // too soon after the last: not shown
    // Makes the last redraw look a second old, so that the next update is shown without the test
    // having to wait.
    p.lastshown -= 1.0;
    p.update(1000000);
    p.clear();
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    // The line is redrawn with carriage returns; a newline would leave a trail of old lines on the
    // terminal.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // rfind from position 0 can match only at the start, so this asks what the text begins with.
    ASSERT_EQ(text.rfind("\rcycle 250000 of 1000000, ", 0), 0u) << text;
    EXPECT_NE(text.find("cycles/s, 6 s left\r"), std::string::npos) << text;
    EXPECT_EQ(text.find("260000"), std::string::npos) << text;
    EXPECT_NE(text.find("\rcycle 1000000 of 1000000"), std::string::npos) << text;
    // The clearing blanks cover the longest line shown.
    size_t last = text.rfind('\r', text.size() - 2);
    // The text ends with a carriage return, which is why the search for the one before it starts a
    // character earlier. What lies between the two must be nothing but blanks.
    EXPECT_EQ(text.substr(last + 1, text.size() - last - 2).find_first_not_of(' '), std::string::npos);
}

}  // namespace
}  // namespace quorl::test
