// quorl-sweep lineage on a real run: the traced line is each ancestor's
// birth in order and rebuilds every genome on it, the Newick tree holds
// every ant once under its parent, and bad input is told with status 2.
#include "sweep/lineage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/alloc.h"
#include "evolution/genomestats.h"
#include "filetest.h"
#include "persist/settings.h"
#include "persist/worldfile.h"
#include "program/headless/runner.h"

namespace quorl::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Splits text into rows at newlines and into cells at commas, with no quoting, so a cell cannot
// hold a comma. Empty cells are kept: "7,,x" gives "7", "" and "x". The newline at the end of the
// text adds no extra row.
Rows csvrows(const std::string& text) {
    Rows rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

struct Outcome {
    int status;
    std::string out, err;
};

// Reads from the start, since the writer left the position at the end, and closes the file, so f
// must not be used afterwards.
std::string drain(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Runs the command in this process on temporary files, so each call starts with empty output. The
// status is taken before the files are drained. The first number of limits is the most steps a
// drawn line may have, as the picture test shows by lowering it to 1.
Outcome lineage(const std::vector<std::string>& args, const sweep::DrawLimits& limits = {2000, 30}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = sweep::lineagecommand(args, out, err, limits);
    return {status, drain(out), drain(err)};
}

// A run of four colonies into run/ as a sweep lays it out: every method,
// crossovers and clones, and clones alone, whose lines grow long.
class Lineage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir("run", 0755), 0);
        RunConfig c;
        c.options.clockgiven = true;
        c.options.clock = 4321;
        c.keys = "ENTER wait:40000";
        c.quiet = true;
        c.settings.given = true;
        const std::pair<const char*, int16_t> sets[] = {
            {"breedcycles", 255}, {"colonycount", 4}, {"breedmethods2", 3}, {"breedmethods3", 2}};
        for (auto [name, value] : sets) c.settings.changes.emplace_back(findsetting(name), value);
        c.worldfile = "run/final.wld";
        // These names matter: the tests also give the folder run alone, and the command then finds
        // its files by name.
        c.records.colonystats = "run/colonystats.csv";
        c.records.lineage = "run/lineage.csv";
        c.records.genomes = "run/genomes.csv";
        std::string out;
        RunResult r = runheadless(c, nullptr, &out);
        ASSERT_EQ(exitstatus(r), 0) << r.errors;
        births = csvrows(readtext("run/lineage.csv"));
        // The header goes before byid is filled, because erasing moves the rows that byid points
        // to.
        births.erase(births.begin());
        std::map<unsigned long, size_t> depth;
        for (const auto& b : births) {
            const unsigned long id = std::stoul(b[0]);
            byid[id] = &b;
            // Column 9 is the parent's id, empty for an ant without one. A founder gets depth 1,
            // its clone 2, that clone's child 3. This works in one pass because a parent's row
            // comes before its children's.
            depth[id] = b[9].empty() ? 1 : depth[std::stoul(b[9])] + 1;
            if (depth[id] > longest) longest = depth[id], deepest = b[0];
        }
    }

    ScratchDir dir;
    Rows births;  // as lineage.csv has them
    // Points into births, which must not change once this is filled.
    std::map<unsigned long, const std::vector<std::string>*> byid;
    std::string deepest;  // the ant with the longest line
    size_t longest = 0;
};

// Takes the expected last ant from the run's own records, then walks the printed line from its
// oldest ancestor down, carrying one genome along and checking its hash at each step.
TEST_F(Lineage, TheLineIsEachAncestorsBirthAndRebuildsItsGenome) {
    std::map<long, std::string> whole;  // genomes.csv: id -> rows
    for (const auto& g : csvrows(readtext("run/genomes.csv"))) whole[std::atol(g[0].c_str())] = g[2];

    // The final best: the best colony of the last breeding, its first ant
    // in the world file.
    int best = -1;
    Rows stats = csvrows(readtext("run/colonystats.csv"));
    for (const auto& s : stats)
        if (s[0] == stats.back()[0] && s[4] == "0") best = std::stoi(s[2]);
    auto world = std::make_unique<WorldRecord>();
    std::string error;
    std::FILE* f = std::fopen("run/final.wld", "r");
    ASSERT_TRUE(f && readworld(f, "final.wld", *world, error)) << error;
    std::fclose(f);
    // Ants are stored colony by colony, so with 6 ants to a colony, colony 2 begins at index 12.
    const AntRecord& first = world->ants[static_cast<size_t>(best * world->params[FIELDANTS])];
    const int states = world->params[FIELDSTATES];
    // Hashing the tables from the world file gives the expected genome without help from the
    // command under test.
    const std::string besthash = hashtext(genomehash({first.turn, first.newstate, first.ownwrite}, states));
    std::string lastinslot;  // the ant that last took slot 2 of colony 1
    // Later births overwrite earlier ones, which leaves the ant that holds the slot at the end of
    // the run.
    for (const auto& b : births)
        if (b[1] == "1" && b[2] == "2") lastinslot = b[0];

    struct Case {
        std::vector<std::string> args;
        std::string last;  // the traced ant's id, or its genome for the final best
    } cases[] = {
        {{"run"}, besthash},
        {{"run/final.wld", "run/lineage.csv", "run/colonystats.csv", "run/genomes.csv"}, besthash},
        {{"run", "--id", deepest}, deepest},
        {{"run/genomes.csv", "run/lineage.csv", "--colony", "1", "--ant", "2"}, lastinslot},
    };
    for (const Case& c : cases) {
        Outcome r = lineage(c.args);
        ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        Rows line = csvrows(r.out);
        EXPECT_EQ(line[0][0] + line[0][8] + line[0][10], "idfromchanges");
        line.erase(line.begin());
        ASSERT_FALSE(line.empty());
        // A 16 character value is a genome hash and is compared with column 9; a shorter one is an
        // id for column 0.
        EXPECT_EQ(c.last.size() == 16 ? line.back()[9] : line.back()[0], c.last) << c.args[0];
        EXPECT_TRUE(line.front()[8].empty()) << "the first ancestor has no parent";
        // One set of tables serves the whole line: the first row fills it and each later row
        // changes it in place, so the rows must be taken in order.
        auto genome = std::make_unique<GenomeTables>();
        for (size_t i = 0; i < line.size(); ++i) {
            const auto& row = line[i];
            // The row is the ant's birth as the run recorded it.
            const auto& b = *byid.at(std::stoul(row[0]));
            // Its columns are lineage.csv's, with from before the genome.
            const size_t theirs[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10};
            ASSERT_EQ(row.size(), 11u);
            // For k = 8 this compares from with lineage.csv's column 9, and for k = 9 the genome
            // with its column 8.
            for (size_t k = 0; k < 11; ++k) EXPECT_EQ(row[k], b[theirs[k]]) << row[0] << " column " << k;
            if (i == 0) {
                // The first ancestor has no earlier genome to apply changes to, so its method must
                // be one that needs no parent, and its genome is read whole from genomes.csv.
                EXPECT_TRUE(row[5] == "founder" || row[5] == "zap" || row[5] == "created") << row[5];
                ASSERT_EQ(readgenometext(whole.at(std::stol(row[0])), *genome), states);
            } else {
                EXPECT_EQ(row[8], line[i - 1][0]) << "each step's parent is the row before";
                ASSERT_TRUE(applychanges(row[10], states, *genome, error)) << error;
            }
            // Checking every row shows a wrong change at the ant where it enters, not just at the
            // end of the line.
            EXPECT_EQ(hashtext(genomehash(genome->genes(), states)), row[9]) << "ant " << row[0];
        }
    }
    EXPECT_GT(longest, 5u);
}

// The Newick text as (label, parent label) pairs, "" for the root; false
// when it is not Newick of labelled nodes with branch lengths.
bool parsenewick(const std::string& text, std::vector<std::pair<std::string, std::string>>& nodes) {
    size_t at = 0;
    // A parent's label follows its children in Newick, so their indices into nodes wait here until
    // the group closes. Indices stay valid while nodes grows.
    std::vector<std::vector<size_t>> open;  // per open group, the nodes it holds
    auto label = [&]() {
        size_t start = at;
        while (at < text.size() && text[at] != ',' && text[at] != ')' && text[at] != ';' && text[at] != '(') ++at;
        return text.substr(start, at - start);
    };
    auto named = [](const std::string& l, std::string& name) {
        size_t colon = l.find(':');
        // Accepts "ant12:40" and gives "ant12". A label with nothing after the colon is refused
        // here, since the digit search below would find nothing wrong with an empty length.
        if (colon == std::string::npos || l.compare(0, 3, "ant") != 0 || colon + 1 == l.size()) return false;
        if (l.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
        name = l.substr(0, colon);
        return true;
    };
    // The opening bracket also ensures that a group is open when the first ")" is met.
    if (text.empty() || text[0] != '(') return false;
    // For "((ant3:2)ant1:5);" and a newline: two groups open, ant3 becomes node 0 in the inner
    // one, its closing reads ant1 and makes it ant3's parent, ant1 becomes node 1 in the outer
    // one, and the outer closing, without a label, leaves ant1 with the parent "".
    for (;;) {
        if (at >= text.size()) return false;
        char c = text[at];
        if (c == '(') {
            open.emplace_back();
            ++at;
        } else if (c == ',') {
            ++at;
        } else if (c == ')') {
            ++at;
            std::vector<size_t> kids = open.back();
            open.pop_back();
            std::string l = label(), name;
            if (open.empty()) {  // the root closes the text
                if (!l.empty() || text.substr(at) != ";\n") return false;
                for (size_t k : kids) nodes[k].second = "";
                return true;
            }
            if (!named(l, name)) return false;
            for (size_t k : kids) nodes[k].second = name;
            open.back().push_back(nodes.size());
            nodes.push_back({name, ""});
        } else {
            std::string l = label(), name;
            // A stray ";" inside a group yields an empty label and fails here, so the loop cannot
            // stall on it.
            if (!named(l, name) || open.empty()) return false;
            open.back().push_back(nodes.size());
            nodes.push_back({name, ""});
        }
    }
}

TEST_F(Lineage, NewickHoldsEveryAntOnceUnderItsParent) {
    for (std::string colony : {"", "2"}) {
        // The lineage alone gives it: no ant is traced.
        std::vector<std::string> args = {"run/lineage.csv", "--out", "tree.nwk"};
        if (!colony.empty()) args.insert(args.end(), {"--colony", colony});
        Outcome r = lineage(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string tree = readtext("tree.nwk");
        std::vector<std::pair<std::string, std::string>> nodes;
        ASSERT_TRUE(parsenewick(tree, nodes)) << tree.substr(0, 200);
        std::map<std::string, std::string> parentof;
        for (const auto& [name, parent] : nodes) EXPECT_TRUE(parentof.emplace(name, parent).second) << name << " twice";
        size_t ants = 0;
        for (const auto& b : births) {
            if (!colony.empty() && b[1] != colony) continue;
            ++ants;
            // Must come before the lookup by [], which would insert a missing ant with an empty
            // parent and make it look like a root.
            ASSERT_TRUE(parentof.count("ant" + b[0])) << "ant " << b[0] << " missing";
            EXPECT_EQ(parentof["ant" + b[0]], b[9].empty() ? "" : "ant" + b[9]) << b[0];
        }
        // Each birth was found once, so an equal count means the tree has no ants besides them.
        EXPECT_EQ(nodes.size(), ants);
        // A common phylogeny library reads it too, when there.
        if (std::system("/usr/bin/python3 -c 'import Bio.Phylo' 2>/dev/null") != 0) continue;
        const std::string read =
            "/usr/bin/python3 -c \"from Bio import Phylo; t = Phylo.read('tree.nwk', 'newick'); "
            "n = [c.name for c in t.find_clades() if c.name]; print(len(n), len(set(n)))\" > phylo.txt";
        ASSERT_EQ(std::system(read.c_str()), 0);
        EXPECT_EQ(readtext("phylo.txt"), std::to_string(ants) + " " + std::to_string(ants) + "\n");
    }
}

TEST_F(Lineage, TheLineAsAPicture) {
    const std::string late = deepest;
    Outcome csv = lineage({"run", "--id", late});
    const size_t ants = csvrows(csv.out).size() - 1;
    Outcome r = lineage({"run", "--id", late, "--out", "line.dot"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dot = readtext("line.dot");
    size_t nodes = 0, edges = 0;
    // Statements start on a new line with two blanks and an a. The text from the first blank after
    // that name tells them apart: " -> " marks an edge, anything else a node.
    for (size_t at = 0; (at = dot.find("\n  a", at)) != std::string::npos; ++at)
        (dot.compare(dot.find_first_of(" ", at + 3), 4, " -> ") == 0 ? edges : nodes)++;
    EXPECT_EQ(nodes, ants);
    EXPECT_EQ(edges, ants - 1);
    EXPECT_NE(dot.find("ant " + late + "\\n" + byid.at(std::stoul(late))->at(5) + " of "), std::string::npos) << dot;
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz dot is not installed";
    EXPECT_EQ(lineage({"run", "--id", late, "--out", "line.svg"}).status, 0);
    EXPECT_NE(readtext("line.svg").find("</svg>"), std::string::npos);
    // A line longer than is drawn is refused, and nothing is written.
    Outcome longer = lineage({"run", "--id", late, "--out", "long.png"}, {1, 30});
    EXPECT_EQ(longer.status, 1);
    EXPECT_NE(
        longer.err.find("cannot draw long.png: the line has " + std::to_string(ants - 1) + " steps, more than the 1"),
        std::string::npos)
        << longer.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"line.dot", "line.svg", "run"}));
}

// Builds damaged inputs, then checks for each command line the status, a part of the message, the
// empty output and the unchanged folder. Bad input gives 2; an output that cannot be written gives
// 1.
TEST_F(Lineage, BadInputIsToldWithStatusTwo) {
    const std::string good = readtext("run/lineage.csv");
    const std::string header = good.substr(0, good.find('\n') + 1);
    ASSERT_EQ(::mkdir("empty", 0755), 0);
    writetext("short.csv", header + "1,0,0,0,0,founder,,\n");
    writetext("old.csv", "id,colony,slot,breeding,cycle,method,parent1,parent2,genome\n");
    writetext("headeronly.csv", header);
    writetext("other.csv", "a,b\n1,2\n");
    // One clone's row with a parent never born, with changes that do not
    // give its genome, and with changes that are not changes.
    const auto& clone = *std::find_if(births.begin(), births.end(), [](const auto& b) { return b[5] == "clone"; });
    // Gives a copy of the good file in which one cell of the clone's row is replaced; good itself
    // stays as it is for the next call.
    auto with = [&](size_t column, const std::string& value) {
        std::string row, changed;
        for (size_t k = 0; k < clone.size(); ++k) {
            row += (k ? "," : "") + clone[k];
            changed += (k ? "," : "") + (k == column ? value : clone[k]);
        }
        std::string text = good;
        // The newlines on both sides make the match a whole line: the row of ant 2 could otherwise
        // also be found at the end of ant 12's.
        const size_t at = text.find("\n" + row + "\n");
        EXPECT_NE(at, std::string::npos) << row;
        return text.replace(at + 1, row.size(), changed);
    };
    writetext("orphan.csv", with(6, "999999"));
    // The added change is well formed, so the file parses and the damage shows when the rebuilt
    // genome is compared. The blank separates changes and is left out when the cell was empty.
    writetext("wrong.csv", with(10, clone[10] + (clone[10].empty() ? "" : " ") + "s0w7"));
    writetext("garbled.csv", with(10, "s0q1"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"missing.csv"}, 2, "cannot open missing.csv (No such file or directory)"},
        {{"empty"}, 2, "the run folder empty has no lineage.csv"},
        {{"run/final.wld"}, 2, "no lineage file given"},
        {{"other.csv"}, 2, "other.csv is not a lineage, genomes or colony statistics file"},
        {{"short.csv", "--id", "1"}, 2, "short.csv line 2: has 8 fields, not 11 (damaged?)"},
        {{"old.csv", "--id", "1"}, 2, "old.csv is not a lineage file"},
        {{"headeronly.csv", "--id", "1"}, 2, "headeronly.csv holds no births"},
        {{"orphan.csv", "--id", "1"}, 2, "the parent 999999 is no ant born before (damaged?)"},
        {{"wrong.csv", "run/genomes.csv", "--id", clone[0]}, 2, "wrong.csv and run/genomes.csv disagree"},
        {{"garbled.csv", "--id", clone[0]}, 2, "\"s0q1\" is not a change"},
        {{"run", "run/lineage.csv"}, 2, "cannot open run (not a plain file)"},
        {{"run/lineage.csv", "run/lineage.csv"}, 2, "are the same kind of file"},
        {{"run", "--id", "999999"}, 2, "--id 999999: run/lineage.csv has no ant of that id"},
        {{"run", "--id", "0"}, 2, "--id needs an ant's id"},
        {{"run", "--ant", "1"}, 2, "--ant goes with --colony N"},
        {{"run", "--colony", "1", "--id", "3"}, 2, "--id goes alone"},
        {{"run", "--colony", "5"}, 2, "--colony 5: run/final.wld has colonies 0 to 3"},
        {{"run", "--colony", "3", "--ant", "6"}, 2, "has no ant in that slot"},
        {{"run/lineage.csv"}, 2, "needs colonystats.csv to tell the best colony"},
        {{"run/lineage.csv", "run/colonystats.csv"}, 2, "needs final.wld to tell the best ant"},
        {{"run", "--out", "x.txt"}, 2, "must end in .csv, .nwk, .dot, .svg or .png"},
        {{"run", "--bogus"}, 2, "unknown option --bogus"},
        {{}, 2, "lineage needs a run folder"},
        {{"run", "--out", "nodir/x.csv"}, 1, "cannot write nodir/x.csv"},
        {{"run", "--out", "nodir/x.png"}, 1, "cannot write nodir/x.png"},
    };
    // Taken after the inputs are written, so any difference later comes from the command.
    const std::vector<std::string> before = dir.entries();
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        Outcome r = lineage(c.args);
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "told: " << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(dir.entries(), before) << shown;
    }
}

// A world file too large for memory is told like any file that cannot be
// read, wherever the reading runs out.
TEST_F(Lineage, AWorldFileWithoutMemoryIsTold) {
    for (AllocKind kind : {AllocKind::WorldRecord, AllocKind::AntRecords}) {
        // The fault lasts for one turn of the loop and begins after SetUp, so the run itself has
        // its memory.
        ScopedAllocFault fault([kind](AllocKind k, int) { return k == kind; });
        Outcome r = lineage({"run", "--colony", "0"});
        EXPECT_EQ(r.status, 2) << static_cast<int>(kind);
        EXPECT_NE(r.err.find("run/final.wld: there is not enough memory to read the file."), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace quorl::test
