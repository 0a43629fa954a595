// quorl-sweep inspect: reachable states, genome similarity and the state
// machine diagram of hand-made worlds, and the command's errors.
#include "sweep/inspect.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "core/alloc.h"
#include "filetest.h"
#include "sweep/genomes.h"

namespace quorl::test {
namespace {

// Ends in a slash, so that a bare file name can be appended to it, as readfixture does.
const std::string fixtures = QUORL_SOURCE_DIR "/tests/fixtures/inspect/";

// A file that can't be opened or parsed marks the test failed, but a record still comes back, so
// callers can use the result without a null check. EXPECT is used because ASSERT returns without a
// value, which a function with a result does not allow.
std::unique_ptr<WorldRecord> readworldfile(const std::string& file) {
    auto rec = std::make_unique<WorldRecord>();
    std::FILE* f = std::fopen(file.c_str(), "r");
    EXPECT_NE(f, nullptr) << file;
    // EXPECT_NE does not stop the function, so the null stream must be kept from readworld and
    // fclose here.
    if (!f) return rec;
    std::string error;
    EXPECT_TRUE(readworld(f, file, *rec, error)) << error;
    std::fclose(f);
    return rec;
}

std::unique_ptr<WorldRecord> readfixture(const std::string& file) { return readworldfile(fixtures + file); }

// The ants of all colonies lie in one array, colony after colony. With 3 ants to a colony, ant 1
// of colony 2 is at 2 * 3 + 1 = 7. The indexes are not checked, and the reference lasts no longer
// than the record.
const AntRecord& antof(const WorldRecord& w, int colony, int ant) {
    return w.ants[static_cast<size_t>(colony * w.params[FIELDANTS] + ant)];
}

// The pointers lead into w, so the record must outlive the list.
std::vector<const AntRecord*> colonyof(const WorldRecord& w, int colony) {
    std::vector<const AntRecord*> ants;
    for (int j = 0; j < w.params[FIELDANTS]; ++j) ants.push_back(&antof(w, colony, j));
    return ants;
}

TEST(Inspect, FootprintsTheGameCanGive) {
    // Bit f stands for footprint f, the same layout as the footprints of a GenomeView. 0x7f sets
    // bits 0 to 6.
    const unsigned all = 0x7f, nopredator = all & ~(1u << FPPREDATOR);
    struct Case {
        int gametype, colonies;
        unsigned want;
    } cases[] = {
        {1, 1, all & ~(1u << FPPREY) & ~(1u << FPPREDATOR)},  // its colour is its own
        {1, 2, nopredator},                                   // the other colony is prey first
        {1, 3, all},
        {1, 6, all},
        {0, 1, nopredator},
        {0, 6, nopredator},
    };
    // Game type 1 needs three colonies before a predator can be sensed. Game type 0 has none with
    // one colony or with six, yet gives prey even to a single colony.
    for (const Case& c : cases)
        EXPECT_EQ(possiblefootprints(c.gametype, c.colonies), c.want)
            << "gametype " << c.gametype << ", " << c.colonies << " colonies";
}

TEST(Inspect, ReachableStatesAndSimilarity) {
    struct Case {
        const char* file;
        // The states are listed in ascending order, starting with state 0, which is in each list.
        // A state counts only if a footprint that is possible in this world leads to it.
        int colony, ant;
        std::vector<int> states;
        // The mean over the pairs of ants in the colony, so cases of the same colony repeat it. In
        // freeforall.wld, colony 0 has one pair that is alike and two at 5/18. The denominators
        // match the states reached by either ant times the possible footprints: 3 * 5 = 15, 3 * 6
        // = 18 and 2 * 7 = 14.
        double similarity;  // of the colony
    } cases[] = {
        // A prey step would lead to state 2, but one colony never senses prey.
        {"onecolony.wld", 0, 0, {0, 1}, 13.0 / 15},
        // Food leads on to 3; differs on food in 0 and ownwrite in 1, and a
        // turn 4 headings apart counts as the same: 2 of 15 entries.
        {"onecolony.wld", 0, 1, {0, 1, 3}, 13.0 / 15},
        // No predator in FREE FOR ALL: state 5 is never reached from 2.
        {"freeforall.wld", 0, 0, {0, 1, 2}, (1 + 5.0 / 18 + 5.0 / 18) / 3},
        {"freeforall.wld", 0, 2, {0}, (1 + 5.0 / 18 + 5.0 / 18) / 3},
        {"freeforall.wld", 1, 1, {0}, 1},
        {"freeforall.wld", 2, 1, {0}, (5.0 / 18 + 1 + 5.0 / 18) / 3},
        // Three colonies in EAT CYCLE: the predator leads to state 1.
        // Turns 1 and 7 alike with 6 headings.
        {"threecolonies.wld", 0, 1, {0, 1}, 1},
        // 253 wraps past 256 on some headings: not the same as 3.
        {"threecolonies.wld", 1, 1, {0, 1}, 13.0 / 14},
        // The ownwrite bit of state 0 differs.
        {"threecolonies.wld", 2, 0, {0, 1}, 13.0 / 14},
    };
    for (const Case& c : cases) {
        auto w = readfixture(c.file);
        // The view carries the headings and possible footprints of this colony. Both calls below
        // must get the same one, since the footprints decide which states are reached and the
        // headings decide which turns are alike.
        GenomeView view = genomeview(*w, c.colony);
        SCOPED_TRACE(std::string(c.file) + " colony " + std::to_string(c.colony) + " ant " + std::to_string(c.ant));
        EXPECT_EQ(reachablestates(antof(*w, c.colony, c.ant), view), c.states);
        // Fractions such as 5/18 have no exact double, and the order of summing may change the
        // last bits, hence the tolerance.
        EXPECT_NEAR(colonysimilarity(colonyof(*w, c.colony), view), c.similarity, 1e-9);
    }
}

TEST(Inspect, SimilarityIsSymmetricAndOneForItself) {
    auto w = readfixture("freeforall.wld");
    GenomeView view = genomeview(*w, 0);
    // Ants 0 and 2 reach different states, 0 1 2 against 0 alone. A measure that looked only at
    // the states of its first argument could give two different values for this pair.
    const AntRecord &a = antof(*w, 0, 0), &b = antof(*w, 0, 2);
    EXPECT_EQ(genomesimilarity(a, a, view), 1.0);
    EXPECT_EQ(genomesimilarity(a, b, view), genomesimilarity(b, a, view));
}

TEST(Inspect, TurnsInHeadings) {
    struct Case {
        // The turn is added to the heading in a byte, which is then taken modulo the headings. 250
        // with 6 headings gives 250 % 6 = 4, which is -2; exactly half a circle is written with a
        // plus, so 4 of 8 is +4.
        int turn, headings;
        // A turn gets a signed number only if it acts alike from all headings. With 12 headings,
        // 244 + 11 = 255 still fits in a byte, so 244 is +4, but 245 + 11 wraps to 0 and the raw
        // "245/256" is shown. With 8 headings the wrap does no harm, since 256 is a multiple of 8:
        // 255 is -1.
        const char* want;
    } cases[] = {
        {0, 4, "0"},  {5, 4, "+1"},        {7, 8, "-1"},      {4, 8, "+4"},    {255, 8, "-1"},       {250, 6, "-2"},
        {3, 6, "+3"}, {253, 6, "253/256"}, {100, 128, "-28"}, {244, 12, "+4"}, {245, 12, "245/256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turntext(c.turn, c.headings), c.want) << c.turn << " with " << c.headings << " headings";
}

// The diagram read back: nodes, and each edge's label lines by source.
struct Diagram {
    // A set keeps the numbers ascending, so they can be compared directly with the list from
    // reachablestates.
    std::set<int> nodes;
    int startnodes = 0;                               // drawn double
    std::map<int, std::map<std::string, int>> lines;  // source -> line -> target
    // Label lines met again for the same source, whether on the same edge or on one to another
    // target.
    int duplicatelines = 0;
    // Counts arrows, not label lines: footprints that lead from one state to the same target can
    // share an arrow, with a line for each.
    int edges = 0;
};

// Reads line by line and tries each line first as a node, then as an edge; other lines, such as
// the header and the title, are skipped. It knows just the layout shown below, so a change in how
// statemachinedot writes its lines must be followed here.
Diagram parsedot(const std::string& dot) {
    Diagram d;
    std::istringstream in(dot);
    std::string line;
    while (std::getline(in, line)) {
        // sscanf stores %n only if it gets that far, but does not count it in its result. An edge
        // line cut off after its target still returns 2, and used == 0 is what tells it apart.
        int from = 0, to = 0, label = 0, used = 0;
        // A node "  s3 [label="3"];", or the start "  s0 [label="0", shape=doublecircle];".
        if (std::sscanf(line.c_str(), "  s%d [label=\"%d\"%n", &from, &label, &used) == 2) {
            std::string rest = line.substr(static_cast<size_t>(used));
            d.nodes.insert(from);
            // The node's name and the label shown to the reader must carry the same state number.
            EXPECT_EQ(from, label) << line;
            if (rest == ", shape=doublecircle];")
                ++d.startnodes;
            else
                EXPECT_EQ(rest, "];") << line;
            continue;
        }
        // An edge "  s1 -> s2 [label="line\nline"];".
        if (std::sscanf(line.c_str(), "  s%d -> s%d [label=\"%n", &from, &to, &used) != 2 || used == 0) continue;
        ++d.edges;
        std::string text = line.substr(static_cast<size_t>(used));
        // The last three characters are the closing quote, bracket and semicolon. On a shorter
        // text the position would wrap round and substr would throw, which also fails the test.
        EXPECT_EQ(text.substr(text.size() - 3), "\"];") << line;
        text.resize(text.size() - 3);
        size_t start = 0;
        while (true) {
            // This looks for a backslash followed by the letter n, the line break inside a DOT
            // label. Real newlines were already used up by getline.
            size_t end = text.find("\\n", start);
            std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // emplace keeps the first target and reports false if this source already has the
            // line, so a repeat is counted and not silently overwritten.
            if (!d.lines[from].emplace(l, to).second) ++d.duplicatelines;
            if (end == std::string::npos) break;
            // Steps over both characters of the break.
            start = end + 2;
        }
    }
    return d;
}

TEST(Inspect, DiagramHasTheReachableStatesAndOneLinePerFootprint) {
    for (const char* file : {"onecolony.wld", "freeforall.wld", "threecolonies.wld"}) {
        auto w = readfixture(file);
        for (int i = 0; i < w->params[FIELDCOLONIES]; ++i) {
            GenomeView view = genomeview(*w, i);
            for (int j = 0; j < w->params[FIELDANTS]; ++j) {
                SCOPED_TRACE(std::string(file) + " colony " + std::to_string(i) + " ant " + std::to_string(j));
                const AntRecord& ant = antof(*w, i, j);
                // The quotes in the title test the escaping: in the diagram they must come out
                // with a backslash before them, or they would end the label early.
                std::string dot = statemachinedot(ant, view, "a \"title\"");
                // rfind from position 0 can match only at the start, so this tests for a prefix.
                EXPECT_EQ(dot.rfind("digraph statemachine {\n", 0), 0u);
                EXPECT_NE(dot.find("label=\"a \\\"title\\\"\";"), std::string::npos);
                EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
                Diagram d = parsedot(dot);
                std::vector<int> reach = reachablestates(ant, view);
                EXPECT_EQ(std::vector<int>(d.nodes.begin(), d.nodes.end()), reach);
                EXPECT_EQ(d.startnodes, 1);
                EXPECT_EQ(d.duplicatelines, 0);
                EXPECT_EQ(d.edges, statemachineedges(ant, view));
                for (int s : reach) {
                    // The expected lines are built from the ant's own tables, not from the
                    // diagram. They begin with the name of the footprint, so two footprints never
                    // share a key, and comparing whole maps finds missing, extra and misdirected
                    // lines alike.
                    std::map<std::string, int> want;
                    for (int f = 0; f < FOOTPRINTS; ++f)
                        if (view.footprints & (1u << f))
                            want[std::string(footprintnames[f]) + ": turn " + turntext(ant.turn[s][f], view.headings) +
                                 ", " + trailtext(ant, s, f)] = ant.newstate[s][f];
                    // A state without a line in the diagram gives an empty map here, and so a
                    // readable mismatch.
                    EXPECT_EQ(d.lines[s], want) << "state " << s;
                }
            }
        }
    }
}

TEST(Inspect, TrailsByFootprint) {
    // Just the ownwrite bits of the two states used are set. With FPOWN the bit decides: 1 in
    // state 0 leaves the own colour, 0 in state 1 erases.
    AntRecord a;
    a.ownwrite[0] = 1;
    a.ownwrite[1] = 0;
    const char* want[FOOTPRINTS] = {"own colour", "own colour", "erase", "erase", "crap", "colour read", "crap"};
    for (int f = 0; f < FOOTPRINTS; ++f) EXPECT_EQ(trailtext(a, 0, f), want[f]) << f;
    EXPECT_EQ(trailtext(a, 1, FPOWN), "erase");
}

// The command, its output streams captured.
struct Outcome {
    // 0 when the command did its work, 1 when a file could not be read, drawn or written, 2 when
    // the arguments are wrong.
    int status;
    std::string out, err;
};

// Closes the stream as well, so it can be called once for a stream; a file from tmpfile is deleted
// with that.
std::string drain(std::FILE* f) {
    // The position is at the end after writing. Going back is also what the C library requires
    // between writing and reading the same stream.
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Runs the command in this process, so its exit status is simply the return value, and tests can
// pass tighter drawing limits than the default ones.
Outcome inspect(const std::vector<std::string>& args, const sweep::DrawLimits& limits = {}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = sweep::inspectcommand(args, out, err, limits);
    // Members in a braced list are evaluated from left to right, after the command has returned.
    return {status, drain(out), drain(err)};
}

TEST(Inspect, ReportsEveryColony) {
    Outcome r = inspect({fixtures + "freeforall.wld"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 0 cycles since the last breeding, 3 colonies of 3 ants, 8 states per ant, FREE FOR ALL"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("footprints followed: empty own prey food wall crap\n"), std::string::npos);
    // (1 + 5/18 + 5/18) / 3 = 0.5185, rounded to three places.
    EXPECT_NE(r.out.find("colony 0: 8 headings, similarity 0.519\n"), std::string::npos) << r.out;
    // The line ends in the number of reached states and then the states, the same 0 1 2 that
    // reachablestates gives for this ant.
    EXPECT_NE(r.out.find("    0     300          3  0 1 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("colony 2:"), std::string::npos);

    Outcome one = inspect({fixtures + "freeforall.wld", "--colony", "1"});
    EXPECT_EQ(one.out.find("colony 0:"), std::string::npos);
    EXPECT_NE(one.out.find("colony 1: 8 headings, similarity 1.000\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("colony 2:"), std::string::npos);
    // This looks at the report on all colonies: the table of pairs is left out there and comes
    // when a single colony is chosen.
    EXPECT_EQ(r.out.find("similarity of each pair"), std::string::npos);

    Outcome pairs = inspect({fixtures + "freeforall.wld", "--colony", "0"});
    // The table is symmetric with ones on the diagonal. 0.278 is 5/18, and the three pairs 1.000,
    // 0.278 and 0.278 have the mean 0.519 reported for the colony.
    EXPECT_NE(pairs.out.find("  similarity of each pair\n"
                             "  ant      0      1      2\n"
                             "    0  1.000  1.000  0.278\n"
                             "    1  1.000  1.000  0.278\n"
                             "    2  0.278  0.278  1.000\n"),
              std::string::npos)
        << pairs.out;
}

TEST(Inspect, DiagramOnStandardOutputAndIntoFiles) {
    ScratchDir dir;
    Outcome r = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("colony 0, ant 1, energy -7, 3 of 4 states reached"), std::string::npos) << r.out;
    // The same request with --out must put the same bytes into the file and nothing on standard
    // output.
    Outcome f = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "1", "--out", "m.dot"});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(readtext("m.dot"), r.out);
    // The DOT part above needs no Graphviz and has been checked by now. GTEST_SKIP leaves the test
    // here, so what needs a real dot must stay below it.
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz dot is not installed";
    Outcome svg = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "m.svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_NE(readtext("m.svg").find("<svg"), std::string::npos);
    Outcome png = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "m.png"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(readtext("m.png").substr(0, 4), "\x89PNG");
    // The full listing also shows that drawing left no temporary file in the folder.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"m.dot", "m.png", "m.svg"}));
}

TEST(Inspect, BadInputIsToldAndWritesNothing) {
    ScratchDir dir;
    std::string good = readtext(fixtures + "onecolony.wld");
    {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // it is read.
        std::ofstream("cut.wld") << good.substr(0, good.size() / 2);
        std::string wrong = good;
        // Both strings are 9 characters long, so nothing else in the file moves. If the fixture
        // lost this line, find would give npos and replace would throw.
        wrong.replace(wrong.find("\n0 0 1 1 "), 9, "\n0 0 9 1 ");  // newstate beyond 4 states
        std::ofstream("wrong.wld") << wrong;
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        // A part of what must be told on the error stream, not the whole text.
        std::string message;
    } cases[] = {
        {{"missing.wld", "--colony", "0", "--ant", "0", "--out", "x.dot"}, 1, "cannot open missing.wld"},
        {{"cut.wld", "--colony", "0", "--ant", "0", "--out", "x.dot"}, 1, "cut.wld: the file ends before number"},
        {{"wrong.wld", "--colony", "0", "--ant", "0", "--out", "x.dot"}, 1, "newstate"},
        {{"cut.wld"}, 1, "cut.wld: the file ends before number"},
        {{fixtures + "onecolony.wld", "--colony", "1"},
         2,
         "--colony 1: " + fixtures + "onecolony.wld has colonies 0 to 0"},
        {{fixtures + "onecolony.wld", "--colony", "-1"}, 2, "--colony needs a number, counting from 0"},
        {{fixtures + "onecolony.wld", "--colony", "0", "--ant", "2", "--out", "x.dot"}, 2, "--ant 2: "},
        {{fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "x.txt"},
         2,
         "must end in .dot, .svg or .png"},
        {{fixtures + "onecolony.wld", "--ant", "0"}, 2, "--ant goes with --colony N"},
        {{fixtures + "onecolony.wld", "--ant", "0", "--out", "x.dot"}, 2, "--ant goes with --colony N"},
        {{fixtures + "onecolony.wld", "--out", "x.dot"}, 2, "--ant"},
        {{fixtures + "onecolony.wld", "--ant", "zero"}, 2, "--ant needs a number"},
        {{fixtures + "onecolony.wld", "--ant"}, 2, "--ant needs a number"},
        {{fixtures + "onecolony.wld", fixtures + "freeforall.wld"}, 2, "one world file"},
        {{fixtures + "onecolony.wld", "--bogus"}, 2, "--bogus"},
        {{}, 2, "inspect needs a world file"},
        {{fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "nodir/x.dot"},
         1,
         "cannot write nodir/x.dot"},
        {{fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "nodir/x.png"},
         1,
         "cannot write nodir/x.png"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        Outcome r = inspect(c.args);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "told: " << r.err;
        EXPECT_EQ(r.out, "") << shown;
        // Checked after each case: just the two input files may be there, so a refused command has
        // not even left an empty output file.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cut.wld", "wrong.wld"})) << shown;
    }
}

// A world file too large for memory is told like any file that cannot be
// read, wherever the reading runs out.
TEST(Inspect, AWorldFileWithoutMemoryIsTold) {
    // The record itself and the ants in it are allocated separately, and a refusal of either must
    // end in the same message.
    for (AllocKind kind : {AllocKind::WorldRecord, AllocKind::AntRecords}) {
        // The predicate goes by the kind alone and ignores the number, so the first allocation of
        // that kind is already hit. The fault is scoped to one round of the loop.
        ScopedAllocFault fault([kind](AllocKind k, int) { return k == kind; });
        Outcome r = inspect({fixtures + "onecolony.wld"});
        EXPECT_EQ(r.status, 1) << static_cast<int>(kind);
        EXPECT_NE(r.err.find("onecolony.wld: there is not enough memory to read the file."), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(Inspect, PicturesWithoutGraphvizAreRefused) {
    ScratchDir dir;
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv gave.
    std::string old = path ? path : "";
    ::setenv("PATH", dir.path().c_str(), 1);  // an empty folder: no dot
    // The search path is put back right after this call and before the checks, so later tests find
    // their programs again.
    Outcome r = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "m.svg"});
    ::setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot draw m.svg: Graphviz dot is not installed"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.entries().empty());
}

// Pictures as dot writes them; only the chunk layout is looked at.
std::string pngchunk(const std::string& type, const std::string& data) {
    // A PNG chunk is a length of four bytes, high byte first, then the type, the data and a
    // checksum of four bytes. The length counts the data alone: 13 bytes give 0 0 0 13. The
    // checksum here is a filler, so these pictures pass only as long as checksums are not
    // verified.
    std::string c;
    for (int shift : {24, 16, 8, 0}) c += static_cast<char>((data.size() >> shift) & 0xff);
    return c + type + data + "CRC!";
}
const std::string pngsignature("\x89PNG\r\n\x1a\n", 8);
// The header chunk has the 13 bytes the format prescribes. IEND has no data and so takes 12 bytes,
// a number the cut pictures below rely on.
const std::string goodpng =
    pngsignature + pngchunk("IHDR", std::string(13, '\1')) + pngchunk("IDAT", "pixels") + pngchunk("IEND", "");
const std::string goodsvg = "<?xml version=\"1.0\"?>\n<svg width=\"8pt\">\n<g/>\n</svg>\n";

// dot stood in by a script first on the search path: it reads the diagram
// from its standard input, then runs body, with the picture it is to give
// in the file $PICTURE. The folder of both is outside the scratch folder.
class StandInDot : public testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // The old path stays behind the new folder, since the script itself needs cat, sleep and
        // touch from it.
        oldpath_ = path ? path : "";
        ::setenv("PATH", (bin_.path() + ":" + oldpath_).c_str(), 1);
        ::setenv("PICTURE", (bin_.path() + "/picture").c_str(), 1);
        // Relative names such as m.png now land in work_, whose entries the tests list, while the
        // script and its files stay in bin_.
        ASSERT_EQ(::chdir(work_.path().c_str()), 0);
    }
    void TearDown() override {
        ::setenv("PATH", oldpath_.c_str(), 1);
        ::unsetenv("PICTURE");
    }
    // Replaces the script and picture of an earlier call, so a test can change what dot does
    // between two runs.
    void dot(const std::string& picture, const std::string& body) {
        writetext(bin_.path() + "/picture", picture);
        // The script reads its input to the end before body runs, so the whole diagram is kept in
        // picture.in even if body then fails or kills the shell.
        writetext(bin_.path() + "/dot", "#!/bin/sh\ncat >\"$PICTURE.in\"\n" + body + "\n");
        ::chmod((bin_.path() + "/dot").c_str(), 0755);
    }
    // The diagram that the last run of the script was given; valid only after such a run.
    std::string given() { return readtext(bin_.path() + "/picture.in"); }
    ScratchDir bin_, work_;
    std::string oldpath_;
};

// Ends in --out without its value: drawinto adds the name, and dropping the last element instead
// asks for the diagram on standard output.
const std::vector<std::string> drawant0 = {fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out"};

std::vector<std::string> drawinto(const std::string& out) {
    std::vector<std::string> args = drawant0;
    args.push_back(out);
    return args;
}

// Whatever goes wrong in dot, the old picture stays and nothing else is
// left: a picture cut short or with more after its end, a failure, a
// signal, a dot that never ends.
TEST_F(StandInDot, PicturesThatAreNotCompleteReplaceNothing) {
    const std::string give = "cat \"$PICTURE\"", incompletepng = "Graphviz dot gave an incomplete PNG picture",
                      incompletesvg = "Graphviz dot gave an incomplete SVG picture";
    struct Case {
        const char* out;
        // Cutting 12 bytes removes the whole IEND chunk, cutting 1 byte leaves its checksum short.
        // Cutting 4 from the SVG leaves "</s" at the end. A complete picture must also be refused
        // if dot fails or is killed after giving it.
        std::string picture, body, message;
    } cases[] = {
        {"m.png", goodpng.substr(0, goodpng.size() - 12), give, incompletepng},
        {"m.png", goodpng.substr(0, goodpng.size() - 1), give, incompletepng},
        {"m.png", goodpng + "more", give, incompletepng},
        {"m.png", pngsignature + pngchunk("IEND", ""), give, incompletepng},
        {"m.png", "", give, incompletepng},
        {"m.svg", goodsvg.substr(0, goodsvg.size() - 4), give, incompletesvg},
        {"m.svg", "</svg>", give, incompletesvg},
        {"m.png", goodpng, give + "; echo 'Error: <stdin>: syntax error in line 1' >&2; exit 3",
         "Graphviz dot failed (exit status 3): Error: <stdin>: syntax error in line 1"},
        {"m.png", goodpng, give + "; kill -KILL $$", "Graphviz dot was killed by signal 9"},
        {"m.svg", goodsvg, "kill -TERM $$", "Graphviz dot was killed by signal 15"},
        {"m.png", goodpng, "exec sleep 20", "Graphviz dot did not finish within 1 second and was stopped"},
    };
    sweep::DrawLimits limits;
    // Keeps the case that sleeps for 20 seconds short. Its exec replaces the shell, so the process
    // that is stopped is the sleep itself.
    limits.seconds = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out + (" " + c.body) + " giving " + std::to_string(c.picture.size()) + " bytes");
        writetext(c.out, "the old picture");
        dot(c.picture, c.body);
        Outcome r = inspect(drawinto(c.out), limits);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("cannot draw ") + c.out + ": " + c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(readtext(c.out), "the old picture");
        EXPECT_EQ(work_.entries(), std::vector<std::string>{c.out});
        // The cases change between m.png and m.svg, and the listing above expects a single file.
        std::remove(c.out);
    }
}

// A complete picture replaces the old one as every file of the program is
// replaced: another name linked to it sees the new picture, its mode stays,
// and names planted where a temporary file of the old way would go are
// not followed.
TEST_F(StandInDot, CompletePicturesReplaceTheOldOne) {
    writetext("victim", "not to be touched");
    for (const char* out : {"m.png", "m.svg", "m.dot"}) {
        SCOPED_TRACE(out);
        // The command runs inside the test process, so this is the pid it would put into a
        // temporary name.
        std::string o = out, pid = std::to_string(::getpid());
        writetext(o, "the old picture");
        ::chmod(out, 0640);
        // With a second link the new picture must be written into the same inode; a rename would
        // leave the link with the old one and the count below at 1.
        ASSERT_EQ(::link(out, (o + ".link").c_str()), 0);
        for (const std::string& planted : {o + ".tmp" + pid, o + ".tmp" + pid + ".dot"})
            ASSERT_EQ(::symlink("victim", planted.c_str()), 0);
        dot(o == "m.svg" ? goodsvg : goodpng, "cat \"$PICTURE\"");
        Outcome r = inspect(drawinto(o));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The same arguments without the final --out, which gives the diagram as text for
        // comparison.
        std::string diagram = inspect({drawant0.begin(), drawant0.end() - 1}).out;
        std::string want = o == "m.png" ? goodpng : o == "m.svg" ? goodsvg : diagram;
        EXPECT_EQ(readtext(o), want);
        EXPECT_EQ(readtext(o + ".link"), want);
        struct stat st {};
        ASSERT_EQ(::stat(out, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_EQ(readtext("victim"), "not to be touched");
        if (o != "m.dot") {
            EXPECT_EQ(given(), diagram) << "dot is given the diagram on its standard input";
        }
    }
    // The victim, and for each of the three names the picture, its link and two planted symlinks:
    // 13 entries.
    EXPECT_EQ(work_.entries().size(), 1u + 3 * 4);
}

// Ctrl+C reaches the whole foreground group: dot answers it with a small
// blank picture and status 0, as if it had drawn the diagram. The command
// stops with the signal and leaves the old picture and nothing else.
TEST_F(StandInDot, InterruptedDrawingLeavesTheOldPicture) {
    writetext("m.png", "the old picture");
    // The ready file is touched after the trap is set, so the signal can't come before the script
    // is able to answer it. The short sleeps matter because a shell runs a trap only once its
    // current command has ended.
    dot(goodpng, "trap 'cat \"$PICTURE\"; exit 0' INT\ntouch \"$PICTURE.ready\"\nwhile :; do sleep 0.05; done");
    std::string errfile = bin_.path() + "/err";
    // Otherwise text still in the buffers would be copied by fork and written twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Parent and child both call setpgid, so the group exists whichever of them runs first. The
    // signal then reaches the child and its dot but not the test itself.
    if (child == 0) {
        ::setpgid(0, 0);
        std::FILE* out = std::fopen("/dev/null", "w");
        std::FILE* err = std::fopen(errfile.c_str(), "w");
        int status = sweep::inspectcommand(drawinto("m.png"), out, err);
        // _exit skips the flushing of streams, and with it the exit handlers of the test program.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::setpgid(child, child);
    std::string readyfile = bin_.path() + "/picture.ready";
    struct stat st {};
    // Waits up to 1000 * 10 ms, about ten seconds, for the script to be ready.
    for (int i = 0; i < 1000 && ::stat(readyfile.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::stat(readyfile.c_str(), &st), 0) << "the stand-in dot did not start";
    // A negative pid addresses the whole process group, as the terminal does on Ctrl+C.
    ASSERT_EQ(::kill(-child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The command must die of the signal and not exit with a number, so that its caller can see it
    // was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_NE(readtext(errfile).find("quorl-sweep: interrupted while drawing m.png; nothing was written"),
              std::string::npos)
        << readtext(errfile);
    EXPECT_EQ(readtext("m.png"), "the old picture");
    EXPECT_EQ(work_.entries(), std::vector<std::string>{"m.png"});
}

// A diagram too large to draw in reasonable time is refused before dot
// starts, and still given as DOT.
TEST_F(StandInDot, LargeDiagramsAreRefused) {
    // The marker file shows whether the script was run at all.
    dot(goodpng, "touch \"$PICTURE.called\"; cat \"$PICTURE\"");
    ASSERT_EQ(std::system((std::string(QUORL_HEADLESS) +
                           " --start --quiet --cycles 1 --set statesperant=64 --world big.wld >/dev/null 2>&1")
                              .c_str()),
              0);
    auto w = readworldfile("big.wld");
    int edges = statemachineedges(antof(*w, 0, 0), genomeview(*w, 0));
    // The genome comes from a random world, so the test first makes sure that it really exceeds
    // the default limit; otherwise the refusal below would not be put to the test.
    ASSERT_GT(edges, sweep::DrawLimits{}.edges) << "a random genome of 64 states";
    Outcome r = inspect({"big.wld", "--colony", "0", "--ant", "0", "--out", "m.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot draw m.png: the diagram has " + std::to_string(edges) + " edges between"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("give a .dot name to get the diagram"), std::string::npos) << r.err;
    struct stat st {};
    // stat must fail here, since the marker may not exist.
    EXPECT_NE(::stat((bin_.path() + "/picture.called").c_str(), &st), 0) << "dot was run";
    // The limit is on drawing, so the same diagram is still written under a .dot name.
    EXPECT_EQ(inspect({"big.wld", "--colony", "0", "--ant", "0", "--out", "m.dot"}).status, 0);
    EXPECT_EQ(work_.entries(), (std::vector<std::string>{"big.wld", "m.dot"}));
}

}  // namespace
}  // namespace quorl::test
