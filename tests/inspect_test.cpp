// quorl-sweep inspect: reachable states, genome similarity and the state
// machine diagram of hand-made worlds, and the command's errors.
#include "sweep/inspect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "filetest.h"
#include "sweep/genomes.h"

namespace quorl::test {
namespace {

const std::string fixtures = QUORL_SOURCE_DIR "/tests/fixtures/inspect/";

std::unique_ptr<WorldRecord> readfixture(const std::string& file) {
    auto rec = std::make_unique<WorldRecord>();
    std::FILE* f = std::fopen((fixtures + file).c_str(), "r");
    EXPECT_NE(f, nullptr) << file;
    if (!f) return rec;
    std::string error;
    EXPECT_TRUE(readworld(f, file, *rec, error)) << error;
    std::fclose(f);
    return rec;
}

const AntRecord& antof(const WorldRecord& w, int colony, int ant) {
    return w.ants[static_cast<size_t>(colony * w.params[FIELDANTS] + ant)];
}

std::vector<const AntRecord*> colonyof(const WorldRecord& w, int colony) {
    std::vector<const AntRecord*> ants;
    for (int j = 0; j < w.params[FIELDANTS]; ++j) ants.push_back(&antof(w, colony, j));
    return ants;
}

TEST(Inspect, FootprintsTheGameCanGive) {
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
    for (const Case& c : cases)
        EXPECT_EQ(possiblefootprints(c.gametype, c.colonies), c.want)
            << "gametype " << c.gametype << ", " << c.colonies << " colonies";
}

TEST(Inspect, ReachableStatesAndSimilarity) {
    struct Case {
        const char* file;
        int colony, ant;
        std::vector<int> states;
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
        GenomeView view = genomeview(*w, c.colony);
        SCOPED_TRACE(std::string(c.file) + " colony " + std::to_string(c.colony) + " ant " + std::to_string(c.ant));
        EXPECT_EQ(reachablestates(antof(*w, c.colony, c.ant), view), c.states);
        EXPECT_NEAR(colonysimilarity(colonyof(*w, c.colony), view), c.similarity, 1e-9);
    }
}

TEST(Inspect, SimilarityIsSymmetricAndOneForItself) {
    auto w = readfixture("freeforall.wld");
    GenomeView view = genomeview(*w, 0);
    const AntRecord &a = antof(*w, 0, 0), &b = antof(*w, 0, 2);
    EXPECT_EQ(genomesimilarity(a, a, view), 1.0);
    EXPECT_EQ(genomesimilarity(a, b, view), genomesimilarity(b, a, view));
}

TEST(Inspect, TurnsInHeadings) {
    struct Case {
        int turn, headings;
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
    std::set<int> nodes;
    int startnodes = 0;                               // drawn double
    std::map<int, std::map<std::string, int>> lines;  // source -> line -> target
    int duplicatelines = 0;
};

Diagram parsedot(const std::string& dot) {
    Diagram d;
    std::istringstream in(dot);
    std::string line;
    while (std::getline(in, line)) {
        int from = 0, to = 0, label = 0, used = 0;
        // A node "  s3 [label="3"];", or the start "  s0 [label="0", shape=doublecircle];".
        if (std::sscanf(line.c_str(), "  s%d [label=\"%d\"%n", &from, &label, &used) == 2) {
            std::string rest = line.substr(static_cast<size_t>(used));
            d.nodes.insert(from);
            EXPECT_EQ(from, label) << line;
            if (rest == ", shape=doublecircle];")
                ++d.startnodes;
            else
                EXPECT_EQ(rest, "];") << line;
            continue;
        }
        // An edge "  s1 -> s2 [label="line\nline"];".
        if (std::sscanf(line.c_str(), "  s%d -> s%d [label=\"%n", &from, &to, &used) != 2 || used == 0) continue;
        std::string text = line.substr(static_cast<size_t>(used));
        EXPECT_EQ(text.substr(text.size() - 3), "\"];") << line;
        text.resize(text.size() - 3);
        size_t start = 0;
        while (true) {
            size_t end = text.find("\\n", start);
            std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!d.lines[from].emplace(l, to).second) ++d.duplicatelines;
            if (end == std::string::npos) break;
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
                std::string dot = statemachinedot(ant, view, "a \"title\"");
                EXPECT_EQ(dot.rfind("digraph statemachine {\n", 0), 0u);
                EXPECT_NE(dot.find("label=\"a \\\"title\\\"\";"), std::string::npos);
                EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
                Diagram d = parsedot(dot);
                std::vector<int> reach = reachablestates(ant, view);
                EXPECT_EQ(std::vector<int>(d.nodes.begin(), d.nodes.end()), reach);
                EXPECT_EQ(d.startnodes, 1);
                EXPECT_EQ(d.duplicatelines, 0);
                for (int s : reach) {
                    std::map<std::string, int> want;
                    for (int f = 0; f < FOOTPRINTS; ++f)
                        if (view.footprints & (1u << f))
                            want[std::string(footprintnames[f]) + ": turn " + turntext(ant.turn[s][f], view.headings) +
                                 ", " + trailtext(ant, s, f)] = ant.newstate[s][f];
                    EXPECT_EQ(d.lines[s], want) << "state " << s;
                }
            }
        }
    }
}

TEST(Inspect, TrailsByFootprint) {
    AntRecord a;
    a.ownwrite[0] = 1;
    a.ownwrite[1] = 0;
    const char* want[FOOTPRINTS] = {"own colour", "own colour", "erase", "erase", "crap", "colour read", "crap"};
    for (int f = 0; f < FOOTPRINTS; ++f) EXPECT_EQ(trailtext(a, 0, f), want[f]) << f;
    EXPECT_EQ(trailtext(a, 1, FPOWN), "erase");
}

// The command, its output streams captured.
struct Outcome {
    int status;
    std::string out, err;
};

std::string drain(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

Outcome inspect(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = sweep::inspectcommand(args, out, err);
    return {status, drain(out), drain(err)};
}

TEST(Inspect, ReportsEveryColony) {
    Outcome r = inspect({fixtures + "freeforall.wld"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("cycle 0, 3 colonies of 3 ants, 8 states per ant, FREE FOR ALL"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("footprints followed: empty own prey food wall crap\n"), std::string::npos);
    EXPECT_NE(r.out.find("colony 0: 8 headings, similarity 0.519\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    0     300          3  0 1 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("colony 2:"), std::string::npos);

    Outcome one = inspect({fixtures + "freeforall.wld", "--colony", "1"});
    EXPECT_EQ(one.out.find("colony 0:"), std::string::npos);
    EXPECT_NE(one.out.find("colony 1: 8 headings, similarity 1.000\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("colony 2:"), std::string::npos);
    EXPECT_EQ(r.out.find("similarity of each pair"), std::string::npos);

    Outcome pairs = inspect({fixtures + "freeforall.wld", "--colony", "0"});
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
    Outcome r = inspect({fixtures + "onecolony.wld", "--ant", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("colony 0, ant 1, energy -7, 3 of 4 states reached"), std::string::npos) << r.out;
    Outcome f = inspect({fixtures + "onecolony.wld", "--ant", "1", "--out", "m.dot"});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "");
    EXPECT_EQ(readtext("m.dot"), r.out);
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz dot is not installed";
    Outcome svg = inspect({fixtures + "onecolony.wld", "--colony", "0", "--ant", "0", "--out", "m.svg"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_NE(readtext("m.svg").find("<svg"), std::string::npos);
    Outcome png = inspect({fixtures + "onecolony.wld", "--ant", "0", "--out", "m.png"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(readtext("m.png").substr(0, 4), "\x89PNG");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"m.dot", "m.png", "m.svg"}));
}

TEST(Inspect, BadInputIsToldAndWritesNothing) {
    ScratchDir dir;
    std::string good = readtext(fixtures + "onecolony.wld");
    {
        std::ofstream("cut.wld") << good.substr(0, good.size() / 2);
        std::string wrong = good;
        wrong.replace(wrong.find("\n0 0 1 1 "), 9, "\n0 0 9 1 ");  // newstate beyond 4 states
        std::ofstream("wrong.wld") << wrong;
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"missing.wld", "--ant", "0", "--out", "x.dot"}, 1, "cannot open missing.wld"},
        {{"cut.wld", "--ant", "0", "--out", "x.dot"}, 1, "cut.wld: the file ends before number"},
        {{"wrong.wld", "--ant", "0", "--out", "x.dot"}, 1, "newstate"},
        {{"cut.wld"}, 1, "cut.wld: the file ends before number"},
        {{fixtures + "onecolony.wld", "--colony", "1"},
         2,
         "--colony 1: " + fixtures + "onecolony.wld has colonies 0 to 0"},
        {{fixtures + "onecolony.wld", "--colony", "-1"}, 2, "--colony needs a number, counting from 0"},
        {{fixtures + "onecolony.wld", "--ant", "2", "--out", "x.dot"}, 2, "--ant 2: "},
        {{fixtures + "onecolony.wld", "--ant", "0", "--out", "x.txt"}, 2, "must end in .dot, .svg or .png"},
        {{fixtures + "onecolony.wld", "--out", "x.dot"}, 2, "--ant"},
        {{fixtures + "onecolony.wld", "--ant", "zero"}, 2, "--ant needs a number"},
        {{fixtures + "onecolony.wld", "--ant"}, 2, "--ant needs a number"},
        {{fixtures + "onecolony.wld", fixtures + "freeforall.wld"}, 2, "one world file"},
        {{fixtures + "onecolony.wld", "--bogus"}, 2, "--bogus"},
        {{}, 2, "inspect needs a world file"},
        {{fixtures + "onecolony.wld", "--ant", "0", "--out", "nodir/x.dot"}, 1, "cannot write nodir/x.dot"},
        {{fixtures + "onecolony.wld", "--ant", "0", "--out", "nodir/x.png"}, 1, "nodir/x.png"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        Outcome r = inspect(c.args);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "told: " << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"cut.wld", "wrong.wld"})) << shown;
    }
}

TEST(Inspect, PicturesWithoutGraphvizAreRefused) {
    ScratchDir dir;
    const char* path = std::getenv("PATH");
    std::string old = path ? path : "";
    ::setenv("PATH", dir.path().c_str(), 1);  // an empty folder: no dot
    Outcome r = inspect({fixtures + "onecolony.wld", "--ant", "0", "--out", "m.svg"});
    ::setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot draw m.svg: Graphviz dot is not installed"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace quorl::test
