// The records of a run: they never change it, the lineage they keep is
// consistent with the breedings, the colony statistics measure what they
// say, snapshots are the world at their breeding, and a record that cannot
// be made refuses the run.
#include "program/headless/records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/random.h"
#include "evolution/breed.h"
#include "evolution/create.h"
#include "evolution/genomestats.h"
#include "filetest.h"
#include "harness.h"
#include "persist/settings.h"
#include "program/headless/runner.h"
#include "program/headless/sidecar.h"
#include "sweep/experiment.h"
#include "sweep/genomes.h"

namespace quorl::test {
namespace {

using Sets = std::vector<std::pair<const char*, int16_t>>;

// Builds a run that repeats exactly: the clock is fixed at 4321, so two runs with the same keys
// and sets can be compared byte for byte. The sets are added in the order given, each name looked
// up through findsetting. No output file is named here; a test adds just those it reads.
RunConfig config(const std::string& keys, const Sets& sets) {
    RunConfig c;
    c.options.clockgiven = true;
    c.options.clock = 4321;
    c.keys = keys;
    c.quiet = true;
    c.settings.given = true;
    for (auto [name, value] : sets) c.settings.changes.emplace_back(findsetting(name), value);
    return c;
}

// The prefix is put before each name as it stands, so a directory needs its own slash at the end.
// A snapshot is taken at every breeding; the intervals of the colony and ant statistics keep their
// default of 1, which the lineage test needs to find each breeding and colony in both files.
void allrecords(RunConfig& c, const std::string& prefix) {
    c.records.colonystats = prefix + "colonystats.csv";
    c.records.antstats = prefix + "antstats.csv";
    c.records.lineage = prefix + "lineage.csv";
    c.records.genomes = prefix + "genomes.csv";
    c.records.snapshotdir = prefix + "snapshots";
    c.records.snapshotevery = 1;
}

// Splits at every comma with no regard for quotes, so it suits only records whose cells hold no
// comma. The first line goes into header, replacing what an earlier call left there, and is not
// among the rows returned.
std::vector<std::vector<std::string>> csv(const std::string& path, std::string& header) {
    std::istringstream in(readtext(path));
    std::getline(in, header);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream l(line);
        while (std::getline(l, cell, ',')) cells.push_back(cell);
        // getline yields no cell after a closing comma: "1,2," would give two cells, not three.
        // The empty last one is added by hand, so a lineage row without changes still has its 11
        // cells.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// A run with the program's own output kept out of the test's.
RunResult runquiet(const RunConfig& c) {
    // The captured output is dropped on return; a test that needs messages reads them from the
    // errors of the result.
    std::string out;
    return runheadless(c, nullptr, &out);
}

// True for a directory as well as for a plain file, and false when stat fails for whatever reason.
bool fileexists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An empty cell reads as 0. Lineage ids start at 1, so 0 is free to mean "no parent" or "no source
// genome". Text that doesn't start with a number makes stol throw, which fails the test.
long num(const std::string& s) { return s.empty() ? 0 : std::stol(s); }

// --- observing never changes the run ------------------------------------------

TEST(Records, ARunWithEveryRecordIsTheRunWithNone) {
    // One way of playing, run twice: once with no records and once with all of them.
    struct Case {
        const char* name;
        const char* keys;
        Sets sets;
    };
    // With breedcycles at 255 a breeding comes every 256 cycles, so even a run of 2600 cycles
    // holds ten of them.
    const Sets fast = {{"breedcycles", 255}};
    // Takes the case's own settings by value and puts the fast breeding in front of them, so that
    // each case breeds often without naming it.
    auto with = [&fast](Sets more) {
        more.insert(more.begin(), fast.begin(), fast.end());
        return more;
    };
    const Case cases[] = {
        {"point trails, eat cycle", "ENTER wait:3000", with({})},
        {"line trails", "ENTER wait:3000", with({{"linetrails", 1}})},
        {"permanent trails", "ENTER T wait:3000", with({})},
        {"free for all", "ENTER wait:3000", with({{"gametype", 0}})},
        {"6 x 7 ants, 128 states, maze and food", "ENTER k j wait:2600",
         with({{"colonycount", 6}, {"antspercolony", 7}, {"statesperant", 128}})},
        {"free for all, 6 x 7, line bodies", "ENTER t k j wait:2600",
         with({{"gametype", 0}, {"colonycount", 6}, {"antspercolony", 7}})},
        // Keys that make ants anew between breedings.
        {"keys that change the ants", "ENTER wait:600 X wait:300 m wait:300 N wait:300 V wait:300 x wait:600 M",
         with({{"breedmethods2", 3}, {"breedmethods3", 0}})},
    };
    // Each case gets a scratch directory of its own. The files have relative names and land in it,
    // and a snapshot directory left by the case before would make the next run refuse to start.
    for (const Case& c : cases) {
        ScratchDir dir;
        RunConfig none = config(c.keys, c.sets);
        none.scoresfile = "none.csv";
        none.worldfile = "none.wld";
        none.options.screenfile = "none.png";
        RunConfig all = config(c.keys, c.sets);
        all.scoresfile = "all.csv";
        all.worldfile = "all.wld";
        all.options.screenfile = "all.png";
        // The only difference between the two runs apart from their file names. Everything
        // compared below must therefore come out equal, or a record has touched the run, for
        // instance by drawing a random number.
        allrecords(all, "");
        RunResult a = runquiet(none), b = runquiet(all);
        ASSERT_EQ(exitstatus(a), 0) << c.name << ": " << a.errors;
        ASSERT_EQ(exitstatus(b), 0) << c.name << ": " << b.errors;
        EXPECT_EQ(a.cycles, b.cycles) << c.name;
        // The files are compared as whole texts: the final world, the final screen and the score
        // log. A difference that appears midway and reaches none of these three would go unseen.
        EXPECT_EQ(readtext("none.wld"), readtext("all.wld")) << c.name;
        EXPECT_EQ(readtext("none.png"), readtext("all.png")) << c.name;
        EXPECT_EQ(readtext("none.csv"), readtext("all.csv")) << c.name;
        // And the records were kept.
        std::string header;
        // The shortest case waits 2400 cycles in all, which gives nine breedings, the ninth at
        // cycle 2304. More than 9 rows thus needs more than one colony recorded per breeding, and
        // snapshot 9 is one that every case reaches.
        EXPECT_GT(csv("colonystats.csv", header).size(), 9u) << c.name;
        EXPECT_GT(csv("lineage.csv", header).size(), 20u) << c.name;
        EXPECT_EQ(readtext("snapshots/" + snapshotname(9)).substr(0, 2), "0 ") << c.name;
    }
}

// --- the lineage ---------------------------------------------------------------

struct Birth {
    // A row of lineage.csv with its cells in column order; the test fills it by position, so the
    // fields must stay in this order. A parent of 0 means none.
    long id, colony, slot, breeding, cycle;
    std::string method;
    long parent1, parent2;
    std::string genome;
    // The parent whose genome the changes start from, or 0 when the ant's genome stands whole in
    // genomes.csv.
    long from;
    // The entries in which the ant differs from that parent, as text that applychanges reads.
    // Empty for an ant with a whole genome and also for a child that is an exact copy.
    std::string changes;
};

// Checks the lineage from three sides: the rows against each other, against the colony and ant
// statistics of the same breedings, and by rebuilding each genome from its ancestors and hashing
// it. The settings and keys are chosen so that all ways of being born occur.
TEST(Records, LineageAgreesWithTheBreedingsAndTheAnts) {
    ScratchDir dir;
    // Two ants with sex alone, three with cloning and zapping, none bred,
    // and keys that change ants between breedings.
    RunConfig c =
        config("ENTER wait:1500 X wait:700 m wait:700 V wait:700 M wait:700 x wait:1500", {{"breedcycles", 255},
                                                                                           {"colonycount", 5},
                                                                                           {"breedmethods2", 3},
                                                                                           {"breedmethods3", 0},
                                                                                           {"breedmethods4", 4},
                                                                                           {"breedmethods5", 2}});
    allrecords(c, "");
    RunResult r = runquiet(c);
    ASSERT_EQ(exitstatus(r), 0) << r.errors;

    std::string header;
    std::vector<Birth> births;
    for (const auto& row : csv("lineage.csv", header)) {
        ASSERT_EQ(row.size(), 11u);
        births.push_back({num(row[0]), num(row[1]), num(row[2]), num(row[3]), num(row[4]), row[5], num(row[6]),
                          num(row[7]), row[8], num(row[9]), row[10]});
    }
    // Checked before the next call of csv, which writes its own header into the same string.
    EXPECT_EQ(header, "id,colony,slot,breeding,cycle,method,parent1,parent2,genome,from,changes");
    // Points into births, so that vector must not grow from here on. It is filled completely
    // above, before the first address is taken.
    std::map<long, const Birth*> byid;
    int founders = 0;
    for (size_t i = 0; i < births.size(); ++i) {
        const Birth& b = births[i];
        // Ids count up from 1 in the order of birth.
        EXPECT_EQ(b.id, static_cast<long>(i) + 1);
        EXPECT_EQ(b.genome.size(), 16u);
        // An ant enters byid only at the end of its own turn in the loop, so a parent found there
        // has an earlier row. An ant listed as its own parent, or one naming a later ant, fails
        // here.
        for (long p : {b.parent1, b.parent2})
            if (p) {
                EXPECT_TRUE(byid.count(p) && p < b.id) << "parent " << p << " of " << b.id;
            }
        // Sex has two parents, a clone just the first. Founders, zapped ants and ants made by a
        // key have none, so both cells must be empty for them.
        const bool parents2 = b.method == "sex", parents1 = b.method == "clone";
        EXPECT_EQ(b.parent1 != 0, parents2 || parents1) << b.id << " " << b.method;
        EXPECT_EQ(b.parent2 != 0, parents2) << b.id << " " << b.method;
        if (b.method == "founder") {
            ++founders;
            EXPECT_EQ(b.breeding, 0);
            EXPECT_EQ(b.cycle, 0);
        }
        byid[b.id] = &b;
    }
    // Five colonies of five ants each.
    EXPECT_EQ(founders, 5 * 5);

    // Each breeding's births are those its colony's methods and ant count
    // give, and its colony statistics count them.
    std::vector<std::vector<std::string>> stats = csv("colonystats.csv", header), ants = csv("antstats.csv", header);
    // Both maps are built from the ant rows, which show the ants as they stood before the breeding
    // replaced some of them. That is why they can tell how many slots the breeding had and who
    // could be a parent.
    std::map<std::pair<long, long>, int> antsat;  // (breeding, colony): active ants
    std::map<std::pair<long, long>, std::set<long>> idsat;
    for (const auto& a : ants) {
        ++antsat[{num(a[0]), num(a[3])}];
        idsat[{num(a[0]), num(a[3])}].insert(num(a[2]));
        // The ant was born before this breeding, with the genome it has now:
        // an ant's genome changes only at its birth.
        const Birth* b = byid.at(num(a[2]));
        // Strictly less: an ant born at breeding 3 is first measured at breeding 4. An ant made by
        // a key after breeding 10 is recorded with 10 and first measured at 11.
        EXPECT_LT(b->breeding, num(a[0]));
        EXPECT_EQ(b->colony, num(a[3]));
        EXPECT_EQ(b->slot, num(a[4]));
        EXPECT_EQ(b->genome, a[10]) << "ant " << b->id;
        EXPECT_EQ(num(a[11]), b->breeding);
    }
    int checked = 0;
    for (const auto& s : stats) {
        const long breeding = num(s[0]), colony = num(s[2]), methods = num(s[6]);
        const int n = antsat.at({breeding, colony});
        // Works out the births independently of the program. k starts at 1, so at most n - 1 ants
        // are replaced, and the methods take their turns in a fixed order while a slot is left.
        // With three ants and all methods allowed, sex makes k 2 and cloning makes it 3; then n -
        // k is 0 and nothing is zapped.
        int k = 1, sex = 0, clone = 0, zap = 0;
        if (n - k > 0 && (methods & SEX)) sex = 1, ++k;
        if (n - k > 0 && (methods & CLONING)) clone = 1, ++k;
        if (n - k > 0 && (methods & ZAPPING)) zap = 1, ++k;
        EXPECT_EQ(num(s[14]), sex);
        EXPECT_EQ(num(s[15]), clone);
        EXPECT_EQ(num(s[16]), zap);
        // Indexing this map adds a 0 for a method with no births, so the comparisons below also
        // hold where none was expected. Ants made by keys are passed over: they carry the number
        // of the last breeding but are no part of it.
        std::map<std::string, int> born;
        for (const Birth& b : births)
            if (b.breeding == breeding && b.colony == colony && b.method != "created") {
                ++born[b.method];
                // Parents are ants of the colony that lived through the interval.
                for (long p : {b.parent1, b.parent2})
                    if (p) {
                        // The extra parentheses keep the preprocessor from taking the comma inside
                        // the braces as the end of the macro's argument.
                        EXPECT_TRUE((idsat[std::pair{breeding, colony}].count(p))) << "parent " << p;
                    }
            }
        EXPECT_EQ(born["sex"], sex) << breeding << "/" << colony;
        EXPECT_EQ(born["clone"], clone) << breeding << "/" << colony;
        EXPECT_EQ(born["zap"], zap) << breeding << "/" << colony;
        ++checked;
    }
    // Keeps the loop from passing on too little: with five colonies, more than 60 rows means more
    // than twelve breedings were checked.
    EXPECT_GT(checked, 60);
    // V and x change every genome (4 x 5 and 5 x 5 ants then), M makes a slot
    // active again in each colony. (X makes the ants again from a seed the
    // clock gives, here the start's, so the unchanged ones stay the same ants.)
    std::map<long, int> created;
    for (const Birth& b : births)
        if (b.method == "created") ++created[b.breeding];
    // The numbers work out when intervals start anew at X. Five breedings fit in the first 1500
    // cycles. V comes 1400 cycles after X, five breedings on, which makes 10; M comes after 2100
    // cycles, eight on, which makes 13; x comes after 2800, ten on, which makes 15.
    EXPECT_EQ(created[10], 20);
    EXPECT_EQ(created[13], 5);
    EXPECT_EQ(created[15], 25);

    // Every genome is rebuilt from the whole genomes of the ants without
    // parents and the changes of the others, and hashes as recorded.
    std::map<long, std::vector<std::string>> whole;
    // Keyed by ant id and keeping the full row, so the recorded hash can be compared too. An ant
    // belongs here exactly when its from is 0; both branches below check this.
    for (const auto& row : csv("genomes.csv", header)) whole[num(row[0])] = row;
    EXPECT_EQ(header, "id,genome,rows");
    // Every rebuilt genome is kept, since a later child may start from an ant born long before. As
    // births are in order of id, the source is always rebuilt before the child asks for it.
    std::map<long, std::unique_ptr<GenomeTables>> genomes;
    // Keys change the number of states too; a child has its parent's.
    std::map<long, int> statesof;
    int changed = 0, fromsecond = 0;
    for (const Birth& b : births) {
        auto g = std::make_unique<GenomeTables>();
        // A reference into a std::map stays valid when other entries are added, and each branch
        // below sets it before it is used for the hash.
        int& states = statesof[b.id];
        if (b.from == 0) {
            EXPECT_TRUE(b.changes.empty()) << b.id;
            ASSERT_TRUE(whole.count(b.id)) << "no whole genome of " << b.id << " (" << b.method << ")";
            EXPECT_EQ(whole[b.id][1], b.genome);
            states = readgenometext(whole[b.id][2], *g);
            ASSERT_GT(states, 0) << whole[b.id][2];
        } else {
            EXPECT_FALSE(whole.count(b.id)) << b.id;
            // Must hold before the lookups below: the choice of the other parent takes for granted
            // that from is one of the two.
            ASSERT_TRUE(b.from == b.parent1 || b.from == b.parent2) << b.id;
            *g = *genomes.at(b.from);
            states = statesof.at(b.from);
            std::string error;
            ASSERT_TRUE(applychanges(b.changes, states, *g, error)) << error;
            // Counts only children that really differ from their source. The check after the loop
            // then shows that applychanges had work to do, not just empty texts to accept.
            changed += !b.changes.empty();
            // The parent that gave more of the child's entries, the first on a tie.
            if (b.method == "sex") {
                const long other = b.from == b.parent1 ? b.parent2 : b.parent1;
                // d counts the child's entries that differ from the parent it is stored against, e
                // those that differ from the other. With d and e both 3 the source must be
                // parent1; parent2 may be the source only when d is the smaller.
                const int d = differententries(genomes.at(b.from)->genes(), g->genes(), states);
                const int e = differententries(genomes.at(other)->genes(), g->genes(), states);
                EXPECT_TRUE(b.from == b.parent1 ? d <= e : d < e) << b.id << ": " << d << " against " << e;
                fromsecond += b.from == b.parent2;
            }
        }
        // The closing proof for each ant: one wrong or lost change anywhere in its ancestry alters
        // the rebuilt genome, and the hash then no longer matches the recorded one.
        EXPECT_EQ(hashtext(genomehash(g->genes(), states)), b.genome) << "ant " << b.id << " " << b.method;
        genomes[b.id] = std::move(g);
    }
    EXPECT_GT(changed, 40);
    // Shows that the choice of the second parent occurred at all; otherwise the comparison of d
    // and e might only ever have tested the first.
    EXPECT_GT(fromsecond, 0);
}

TEST(Records, GenomeChangesText) {
    // Changes read back give the genome they were taken from; text that is
    // not a change is refused whole.
    Started s = startworld();
    World& w = *s;
    w.sim.params.statesperant = 16;
    Ant a, b;
    a.directions = b.directions = 8;
    randomgenome(w.sim, a);
    cloneant(w.sim, a, b);
    // Flipping the lowest bit always gives a different value, and it keeps a state below 16 within
    // 0 to 15. State 15 and footprint 6 are the last of each, so the ends of the table are
    // covered.
    b.turn[3][1] = 200, b.newstate[3][1] = 15, b.ownwrite[3] ^= 1, b.newstate[15][6] ^= 1;
    const std::string changes = genomechanges(genesof(a), genesof(b), 16);
    // Changes are listed by state, and within a state the footprints come before w. An entry is
    // written with both its new state and its turn even if just one changed, as s15f6 shows, where
    // only the state was altered.
    EXPECT_EQ(changes, "s3f1>15t200 s3w" + std::to_string(b.ownwrite[3]) + " s15f6>" +
                           std::to_string(b.newstate[15][6]) + "t" + std::to_string(b.turn[15][6]));
    // Four values were set but three entries differ, because the new state and the turn of one
    // footprint count as a single entry.
    EXPECT_EQ(differententries(genesof(a), genesof(b), 16), 3);
    EXPECT_EQ(genomechanges(genesof(a), genesof(a), 16), "");
    GenomeTables g;
    // Sends the genome through its text form first, so the changes are applied to what a reader of
    // the files would have, not to the ant in memory.
    ASSERT_EQ(readgenometext(genometext(genesof(a), 16), g), 16);
    std::string error;
    ASSERT_TRUE(applychanges(changes, 16, g, error)) << error;
    EXPECT_EQ(genomehash(g.genes(), 16), genomehash(genesof(b), 16));
    // With 16 states the numbers run from 0 to 15, footprints from 0 to 6 and turns up to 255, so
    // the first three are each one too high. The rest lack a part, start with an unknown letter,
    // write the state with leading zeros, or separate changes with anything but one space.
    for (const char* bad : {"s16f0>1t1", "s3f7>1t1", "s3f1>1t256", "s3f1>1", "s3w", "x3w1", "s3w1,", "s3w1  s2w0",
                            "s0001w1", "s3f1>1t1s2w0"}) {
        // A new copy for each text, so that whatever one attempt leaves in the tables can't affect
        // the next.
        GenomeTables h = g;
        EXPECT_FALSE(applychanges(bad, 16, h, error)) << bad;
        EXPECT_NE(error.find("is not a change of a genome of 16 states"), std::string::npos) << error;
    }
    // Nothing, too few digits, a full 30 digits followed by a stray one, and 30 characters of
    // which the last is no hex digit. A return of 0 can mean refusal because a genome that was
    // read has at least one state.
    for (const char* bad : {"", "00", "0123456789abcdef0123456789abcd 0", "0123456789abcdef0123456789abcX"})
        EXPECT_EQ(readgenometext(bad, g), 0) << bad;
}

// --- colony statistics ------------------------------------------------------------

TEST(Records, ColonyGenomesOfHandMadeColonies) {
    Started s = startworld();
    World& w = *s;
    Colony& c = colony(w, 0);
    w.sim.params.statesperant = 4;
    // The model for the whole test. It is set up once and not altered again, so cloning it onto an
    // ant later undoes that ant's changes before the next case.
    Ant& first = *c.ants[0];
    // State 0 leads to 1 on every footprint, 1 to itself: two states reach.
    for (int f = 0; f < FOOTPRINTS; ++f) first.newstate[0][f] = 1, first.newstate[1][f] = 1;
    for (int j = 1; j < activeants(c); ++j) cloneant(w.sim, first, *c.ants[j]);
    ColonyGenomes same = colonygenomes(w.sim, c);
    EXPECT_EQ(same.ants, 5);
    // Five identical ants give ten pairs, each with similarity 1.
    EXPECT_DOUBLE_EQ(same.similarity, 1.0);
    EXPECT_EQ(same.distinct, 1);
    EXPECT_DOUBLE_EQ(same.reachmean, 2.0);
    EXPECT_EQ(same.reachmax, 2);

    // A row no ant reaches makes another genome, yet one that behaves alike.
    c.ants[1]->turn[3][0] ^= 1;
    // State 3 is in use but no ant gets there from state 0. The count of distinct genomes looks at
    // all rows in use, the similarity only at reachable ones, so the two figures part here.
    ColonyGenomes unreached = colonygenomes(w.sim, c);
    EXPECT_EQ(unreached.distinct, 2);
    EXPECT_DOUBLE_EQ(unreached.similarity, 1.0);

    // One ant whose state 1 goes on to 2: it reaches 3 states, and of the
    // 3 x 7 entries the pair looks at, 7 differ; 4 of the 10 pairs hold it.
    cloneant(w.sim, first, *c.ants[1]);
    // Every footprint is changed, so all 7 entries of state 1 differ between ant 4 and each of the
    // other four.
    for (int f = 0; f < FOOTPRINTS; ++f) c.ants[4]->newstate[1][f] = 2;
    ColonyGenomes other = colonygenomes(w.sim, c);
    EXPECT_EQ(other.distinct, 2);
    EXPECT_EQ(other.reachmax, 3);
    EXPECT_DOUBLE_EQ(other.reachmean, (4 * 2 + 3) / 5.0);
    // Six pairs without ant 4 score 1 and four pairs with it score 14/21, so the mean is (6 +
    // 2.667) / 10, about 0.867. The tolerance allows for rounding in the sum of thirds.
    EXPECT_NEAR(other.similarity, (6 * 1.0 + 4 * (14.0 / 21)) / 10, 1e-12);

    // Only the predator column differs: alike when no predator can be met.
    cloneant(w.sim, first, *c.ants[4]);
    c.ants[4]->newstate[0][FPPREDATOR] = 0;
    EXPECT_LT(colonygenomes(w.sim, c).similarity, 1.0);
    // Game type 0 leaves the predator footprint out of what an ant can sense. The similarity
    // returns to 1 with the genomes untouched, and the distinct count stays at 2 because it
    // doesn't depend on the game.
    w.sim.params.gametype = 0;
    EXPECT_DOUBLE_EQ(colonygenomes(w.sim, c).similarity, 1.0);
    EXPECT_EQ(colonygenomes(w.sim, c).distinct, 2);
}

TEST(Records, GenomeAnalysisIsInspectsOwn) {
    // Until inspect uses it, the live analysis must agree with inspect's on
    // every genome: random ones, and ones that differ in a few entries.
    Started s = startworld();
    World& w = *s;
    for (int states : {1, 8, 37, 128})
        for (int headings : {4, 6, 12, 128})
            for (auto [game, colonies] : {std::pair{1, 4}, {0, 4}, {1, 2}, {1, 1}}) {
                w.sim.params.statesperant = static_cast<int16_t>(states);
                Ant a, b;
                a.directions = b.directions = static_cast<int16_t>(headings);
                randomgenome(w.sim, a);
                cloneant(w.sim, a, b);
                mutateant(w.sim, b, 3);
                AntRecord ra, rb;
                // Copies whole tables by the size of the source, so Ant and AntRecord must keep
                // the same dimensions and element types for these three.
                std::memcpy(ra.turn, a.turn, sizeof a.turn);
                std::memcpy(ra.newstate, a.newstate, sizeof a.newstate);
                std::memcpy(ra.ownwrite, a.ownwrite, sizeof a.ownwrite);
                std::memcpy(rb.turn, b.turn, sizeof b.turn);
                std::memcpy(rb.newstate, b.newstate, sizeof b.newstate);
                std::memcpy(rb.ownwrite, b.ownwrite, sizeof b.ownwrite);
                GenomeView view{states, headings, possiblefootprints(game, colonies)};
                GenomeScope scope{states, headings, sensablefootprints(game, colonies)};
                EXPECT_EQ(scope.footprints, view.footprints);
                // Scratch space that reachable fills in; it needs room for the largest number of
                // states, whatever the scope uses.
                bool seen[MAXSTATES];
                EXPECT_EQ(static_cast<size_t>(reachable(genesof(a), scope, seen)), reachablestates(ra, view).size());
                EXPECT_DOUBLE_EQ(similarity(genesof(a), genesof(b), scope), genomesimilarity(ra, rb, view))
                    << states << " states, " << headings << " headings";
            }
    // A colony of near relatives, measured at once.
    for (int states : {8, 128}) {
        w.sim.params.statesperant = static_cast<int16_t>(states);
        Colony& c = colony(w, 1);
        randomgenome(w.sim, *c.ants[0]);
        // Sized once, before any pointer to an element is taken. Growing it inside the loop could
        // move the records and leave the pointers dangling.
        std::vector<AntRecord> records(static_cast<size_t>(activeants(c)));
        std::vector<const AntRecord*> pointers;
        for (int j = 0; j < activeants(c); ++j) {
            // Each ant is a mutated clone of the one before it, not of the first, so differences
            // can build up along the colony and the pairs are not all equally alike.
            if (j > 0) cloneant(w.sim, *c.ants[j - 1], *c.ants[j]), mutateant(w.sim, *c.ants[j], 2);
            AntRecord& r = records[static_cast<size_t>(j)];
            std::memcpy(r.turn, c.ants[j]->turn, sizeof r.turn);
            std::memcpy(r.newstate, c.ants[j]->newstate, sizeof r.newstate);
            std::memcpy(r.ownwrite, c.ants[j]->ownwrite, sizeof r.ownwrite);
            pointers.push_back(&r);
        }
        GenomeView view{states, c.directions, possiblefootprints(w.sim.params.gametype, w.sim.params.colonycount)};
        EXPECT_DOUBLE_EQ(colonygenomes(w.sim, c).similarity, colonysimilarity(pointers, view)) << states;
    }
}

TEST(Records, GenomeHashCoversTheRowsInUseOnly) {
    Started s = startworld();
    Ant a = *colony(*s, 0).ants[0];
    const uint64_t h = genomehash(genesof(a), 8);
    EXPECT_EQ(hashtext(h).size(), 16u);
    a.turn[8][0] ^= 1;  // beyond the rows in use
    EXPECT_EQ(genomehash(genesof(a), 8), h);
    // Each entry is flipped, hashed and flipped back, so each is tested alone. They are the last
    // footprint of the last row in use, the very first new state, and one own write.
    for (auto* entry : {&a.turn[7][6], &a.newstate[0][0], &a.ownwrite[3]}) {
        *entry ^= 1;
        EXPECT_NE(genomehash(genesof(a), 8), h);
        *entry ^= 1;
    }
    // The hash of no rows at all is FNV-1a's offset basis.
    EXPECT_EQ(hashtext(genomehash(genesof(a), 0)), "cbf29ce484222325");
}

TEST(Records, ColonyStatisticsRowsAndEveryK) {
    ScratchDir dir;
    RunConfig c = config("ENTER wait:2600", {{"breedcycles", 255}, {"colonycount", 3}});
    c.records.colonystats = "c.csv";
    c.records.colonyevery = 3;
    c.scoresfile = "s.csv";
    ASSERT_EQ(exitstatus(runquiet(c)), 0);
    std::string header, sheader;
    auto rows = csv("c.csv", header);
    // The score log has a row for every breeding and colony, colonies counted from 0 within a
    // breeding. With three colonies, breeding 6 and colony 1 are at row (6 - 1) * 3 + 1 = 16.
    auto scores = csv("s.csv", sheader);
    EXPECT_EQ(header,
              "breeding,cycle,colony,score,rank,zaprate,breedmethods,energymin,energymean,energymax,"
              "reachmean,reachmax,similarity,genomes,sex,clone,zap");
    // Breedings 3, 6 and 9 of ten, three colonies each.
    ASSERT_EQ(rows.size(), 9u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 17u);
        // Integer division groups the rows by three: row 4 gives 4 / 3 + 1 = 2 and so breeding 6.
        EXPECT_EQ(num(r[0]), 3 * static_cast<long>(i / 3 + 1));
        EXPECT_EQ(num(r[1]), 256 * num(r[0]));
        // What the score log says of the same breeding.
        const auto& s = scores[static_cast<size_t>(num(r[0]) - 1) * 3 + static_cast<size_t>(num(r[2]))];
        EXPECT_EQ(r[3], s[3]);  // score
        EXPECT_EQ(r[4], s[6]);  // rank
        EXPECT_EQ(r[5], s[4]);  // zaprate
        // The score is the mean energy truncated; the mean lies within the extremes.
        double mean = std::stod(r[8]);
        EXPECT_EQ(num(r[3]), static_cast<long>(mean)) << r[8];
        EXPECT_LE(num(r[7]), mean);
        EXPECT_GE(num(r[9]), mean);
        // The state an ant starts in counts as reached, so the mean can't be below 1.
        EXPECT_GE(std::stod(r[10]), 1.0);
        EXPECT_LE(num(r[11]), 8);
        EXPECT_LE(num(r[13]), 5);
        // With five ants and all methods allowed, each breeding makes exactly one ant by each
        // method.
        EXPECT_EQ(r[14] + r[15] + r[16], "111");
    }
}

// --- snapshots ----------------------------------------------------------------------

TEST(Records, ASnapshotIsTheWorldAtItsBreedingAndLoadsBack) {
    ScratchDir dir;
    // Shared by both runs: the snapshot can equal the other run's final world only if they play
    // the same game.
    const Sets sets = {{"breedcycles", 255}, {"colonycount", 6}, {"antspercolony", 7}, {"statesperant", 16}};
    RunConfig c = config("ENTER k j wait:1500", sets);
    c.records.snapshotdir = "snaps";
    // 1500 cycles hold five breedings, so snapshots 2 and 4 must be there and 3 and 5 must not.
    c.records.snapshotevery = 2;
    ASSERT_EQ(exitstatus(runquiet(c)), 0);
    for (int b : {2, 4}) {
        EXPECT_TRUE(fileexists("snaps/" + snapshotname(b)));
        EXPECT_FALSE(fileexists("snaps/" + snapshotname(b + 1)));
    }
    // A run stopped right after breeding 4 leaves the same world.
    RunConfig stopped = config("ENTER k j wait:100000", sets);
    // The wait in the keys is far longer than this limit, so it is the limit that stops the run,
    // on the very cycle of breeding 4.
    stopped.options.cycles = 4 * 256;
    stopped.worldfile = "at4.wld";
    ASSERT_EQ(exitstatus(runquiet(stopped)), 0);
    const std::string snapshot = readtext("snaps/" + snapshotname(4));
    EXPECT_EQ(readtext("at4.wld"), snapshot);
    // It opens as a world file, and as it was read it is saved again.
    RunConfig load;
    // Made without config(), so no settings are laid over those in the file. ESC is the only key:
    // the run ends before a cycle can change the world that was loaded.
    load.options.clockgiven = true;
    load.start.file = "snaps/" + snapshotname(4);
    load.keys = "ESC";
    load.worldfile = "again.wld";
    RunResult r = runquiet(load);
    ASSERT_EQ(exitstatus(r), 0) << r.errors;
    EXPECT_EQ(readtext("again.wld"), snapshot);
}

// --- outputs that cannot be made or written --------------------------------------

TEST(Records, AnUnwritableRecordRefusesTheRunWithNothingMade) {
    ScratchDir dir;
    // A plain file to stand where a directory is needed, and a directory that already holds a
    // snapshot. These two are all that may be left after each case.
    writetext("plain", "x");
    ASSERT_EQ(::mkdir("old", 0755), 0);
    writetext("old/" + snapshotname(3), "x");
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(RecordsOptions&);
        const char* message;
    };
    const Case cases[] = {
        {"colony stats", [](RecordsOptions& o) { o.colonystats = "missing/c.csv"; },
         "cannot write missing/c.csv (No such file or directory)"},
        {"ant stats", [](RecordsOptions& o) { o.antstats = "plain/a.csv"; },
         "cannot write plain/a.csv (Not a directory)"},
        {"lineage", [](RecordsOptions& o) { o.lineage = "."; }, "cannot write ."},
        {"snapshots under a file", [](RecordsOptions& o) { o.snapshotdir = "plain/s"; },
         "cannot create the snapshot directory plain/s (Not a directory)"},
        {"snapshots of an earlier run", [](RecordsOptions& o) { o.snapshotdir = "old"; },
         "the snapshot directory old holds 1 snapshots of an earlier run"},
    };
    // Each case starts from outputs that can all be made and then spoils one. The others may
    // already have been created when the bad one is met, so the run has to take them away again.
    for (const Case& k : cases) {
        RunConfig c = config("ENTER wait:600", {{"breedcycles", 255}});
        c.scoresfile = "s.csv";
        c.records.colonystats = "c.csv";
        c.records.lineage = "l.csv";
        c.records.snapshotdir = "new";
        c.records.snapshotevery = 1;
        k.set(c.records);
        RunResult r = runquiet(c);
        EXPECT_FALSE(r.ran) << k.what;
        EXPECT_EQ(exitstatus(r), 2) << k.what;
        // rfind from position 0 finds the text only at the very start, so this is a prefix test.
        // It lets a case leave out the system's reason, as the lineage one does.
        EXPECT_EQ(r.errors.rfind(k.message, 0), 0u) << k.what << ": " << r.errors;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"old", "plain"})) << k.what;
    }
}

TEST(Records, AFailedWriteStopsThatRecordNotTheRun) {
    Records records;
    RecordsOptions o;
    o.lineage = ::testing::TempDir() + "records_lineage.csv";
    std::string error;
    ASSERT_TRUE(records.open(o, error)) << error;
    std::string why;
    // The records are opened on an ordinary file first, as open expects to succeed, and only then
    // is the file swapped. /dev/full on Linux can be opened, but writing to it fails with "No
    // space left on device".
    records.lineage.file.close(why);
    ASSERT_TRUE(records.lineage.file.open("/dev/full", why)) << why;
    // Set along with the file, because the message at the end names this path.
    records.lineage.path = "/dev/full";
    auto p = makeplatform("ENTER wait:5000");
    std::string out;
    p->capture = &out;
    World w(*p);
    // Attached before the program starts, so the founders are recorded too. The records and the
    // platform are declared before the world and so outlive it.
    records.attach(w, nullptr);
    EXPECT_EQ(quorlmain(w), 0);
    EXPECT_EQ(w.sim.cyclesrun, 5000u);
    // The message comes once, from close, although the run went on for many breedings after the
    // first failed write.
    EXPECT_EQ(records.close(), "cannot write /dev/full (No space left on device); logging stopped\n");
}

TEST(Records, CommandLine) {
    struct Case {
        std::vector<const char*> args;
        int status;  // -1: taken
    };
    // The first line is the only one taken. The others name genomes without a lineage, give an
    // interval without its file, leave out a value or leave it empty, or use 0 or a word where a
    // count of at least 1 is needed. An option such as --quiet is not accepted as the snapshot
    // directory.
    const Case cases[] = {
        {{"--colony-stats", "c.csv", "--colony-stats-every", "4", "--ant-stats", "a.csv", "--lineage", "l.csv",
          "--genomes", "g.csv", "--snapshot-every", "7", "snaps"},
         -1},
        {{"--genomes", "g.csv"}, 2},
        {{"--snapshot-every", "7"}, 2},
        {{"--snapshot-every", "7", "--quiet"}, 2},
        {{"--snapshot-every", "x", "snaps"}, 2},
        {{"--ant-stats-every", "2"}, 2},
        {{"--snapshot-every", "0", "d"}, 2},
        {{"--snapshot-every", "7", ""}, 2},
        {{"--colony-stats-every", "2"}, 2},
        {{"--ant-stats", "a.csv", "--ant-stats-every", "0"}, 2},
        {{"--ant-stats", "a.csv", "--ant-stats-every", "x"}, 2},
        {{"--lineage", ""}, 2},
        {{"--lineage"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("quorl-headless")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        RunConfig config;
        ::testing::internal::CaptureStderr();
        int status = parseargs(static_cast<int>(argv.size()), argv.data(), config);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.args[0] << " " << err;
        // Only the accepted line goes further, so the values below are those of that one case. The
        // ant interval wasn't given there and must still be 1.
        if (status != -1) continue;
        EXPECT_EQ(config.records.colonystats, "c.csv");
        EXPECT_EQ(config.records.colonyevery, 4u);
        EXPECT_EQ(config.records.antstats, "a.csv");
        EXPECT_EQ(config.records.antevery, 1u);
        EXPECT_EQ(config.records.lineage, "l.csv");
        EXPECT_EQ(config.records.genomes, "g.csv");
        EXPECT_EQ(config.records.snapshotdir, "snaps");
        EXPECT_EQ(config.records.snapshotevery, 7u);
    }
}

// The command line that makes a run again names its records as given; a
// count left at 1 is left out.
TEST(Records, TheRunsCommandLineMakesTheSameRecords) {
    struct Case {
        RecordsOptions records;
        std::string line;
    };
    // Has an interval other than 1 for the colony statistics but the default for the ants, so the
    // line must show the one and leave out the other.
    RecordsOptions every;
    every.colonystats = "c.csv", every.colonyevery = 4, every.antstats = "a.csv", every.lineage = "l.csv";
    every.snapshotdir = "snaps", every.snapshotevery = 7;
    RecordsOptions counted;
    counted.antstats = "a.csv", counted.antevery = 3;
    const Case cases[] = {
        {every,
         "--colony-stats c.csv --colony-stats-every 4 --ant-stats a.csv --lineage l.csv --snapshot-every 7 snaps"},
        {counted, "--ant-stats a.csv --ant-stats-every 3"},
        {RecordsOptions{}, ""},
    };
    for (const Case& c : cases) {
        RunConfig config;
        config.records = c.records;
        std::vector<std::string> args = commandline(config, true);
        EXPECT_EQ(shellline(args), c.line);
        std::vector<char*> argv{const_cast<char*>("quorl-headless")};
        // These pointers lead into the strings of args, which must stay alive and unchanged until
        // parseargs has run.
        for (std::string& a : args) argv.push_back(a.data());
        RunConfig back;
        // The line is parsed into a fresh config and compared field by field, so the writer and
        // the parser must agree, not just match the expected text.
        ASSERT_EQ(parseargs(static_cast<int>(argv.size()), argv.data(), back), -1) << c.line;
        EXPECT_EQ(back.records.colonystats, c.records.colonystats);
        EXPECT_EQ(back.records.colonyevery, c.records.colonyevery);
        EXPECT_EQ(back.records.antstats, c.records.antstats);
        EXPECT_EQ(back.records.antevery, c.records.antevery);
        EXPECT_EQ(back.records.lineage, c.records.lineage);
        EXPECT_EQ(back.records.snapshotdir, c.records.snapshotdir);
        EXPECT_EQ(back.records.snapshotevery, c.records.snapshotevery);
    }
}

// The [outputs] table of an experiment turned into the records of its runs. For colonystats,
// lineage and genomes it takes true or false; for antstats and snapshots a number, which turns the
// record on and is its interval. Left out, the first three are on and the other two off.
TEST(Records, SweepOutputs) {
    ScratchDir dir;
    struct Case {
        const char* outputs;
        const char* colonystats;
        const char* antstats;
        uint64_t antevery;
        const char* lineage;
        const char* snapshots;
        uint64_t snapshotevery;
        const char* genomes;
    };
    // The genomes go with the lineage they rebuild, and can be left out of it.
    const Case cases[] = {
        {"", "colonystats.csv", "", 1, "lineage.csv", "", 0, "genomes.csv"},
        {"[outputs]\ncolonystats = false\nlineage = false\nantstats = 5\nsnapshots = 10\n", "", "antstats.csv", 5, "",
         "snapshots", 10, ""},
        {"[outputs]\ngenomes = false\n", "colonystats.csv", "", 1, "lineage.csv", "", 0, ""},
        {"[outputs]\nlineage = false\ngenomes = true\n", "colonystats.csv", "", 1, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        writetext("x.toml", std::string("name = \"a\"\ncycles = 10\n") + c.outputs);
        sweep::Experiment e;
        std::vector<std::string> errors;
        // The message after << is evaluated only when the check fails, so errors[0] isn't touched
        // while the list is empty.
        ASSERT_TRUE(sweep::loadexperiment("x.toml", e, errors)) << errors[0];
        // Copies the records out, since the list that planruns returns is gone at the end of this
        // statement.
        const RecordsOptions r = sweep::planruns(e)[0].config.records;
        EXPECT_EQ(r.colonystats, c.colonystats);
        EXPECT_EQ(r.antstats, c.antstats);
        EXPECT_EQ(r.antevery, c.antevery);
        EXPECT_EQ(r.lineage, c.lineage);
        EXPECT_EQ(r.genomes, c.genomes) << c.outputs;
        EXPECT_EQ(r.snapshotdir, c.snapshots);
        EXPECT_EQ(r.snapshotevery, c.snapshotevery);
    }
    writetext("x.toml", "name = \"a\"\ncycles = 10\n[outputs]\nantstats = true\nlineage = 1\n");
    sweep::Experiment e;
    std::vector<std::string> errors;
    EXPECT_FALSE(sweep::loadexperiment("x.toml", e, errors));
    // Both mistakes come back from a single load, in the order they stand in the file: reading
    // doesn't stop at the first.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("outputs.antstats must be a whole number"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("outputs.lineage must be true or false"), std::string::npos) << errors[1];
}

}  // namespace
}  // namespace quorl::test
