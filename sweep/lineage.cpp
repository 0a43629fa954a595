// quorl-sweep lineage: follows an ant back to the ant without parents it
// descends from, through the parent each birth's changes are told against.
#include "sweep/lineage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/alloc.h"
#include "evolution/genomestats.h"
#include "persist/fileio.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "program/commandline.h"

namespace quorl::sweep {

namespace {

const char* const usage =
    "usage: quorl-sweep lineage RUN | FILE... [--colony N [--ant K] | --id ID]\n"
    "                           [--out FILE.csv|.nwk|.dot|.svg|.png]\n";

const char* const help =
    "Traces an ant of a run back to the ant without parents it descends from:\n"
    "one CSV row per ancestor, that ant first and the traced ant last, each\n"
    "row's from being the row before it. RUN is a run's folder (lineage.csv and,\n"
    "when there, genomes.csv, colonystats.csv and final.wld); or name the files\n"
    "themselves, CSV files being known by their first line.\n"
    "\n"
    "The ant traced is the final best: the first ant of the best colony in\n"
    "final.wld (which lists each colony's ants best first by the last ranking),\n"
    "the best colony being the one ranked 0 in the last breeding's rows of\n"
    "colonystats.csv. With --colony N, the first ant of that colony; with\n"
    "--colony N --ant K, the ant that last took slot K of colony N (slots as in\n"
    "lineage.csv, not the file's order); with --id ID, that ant.\n"
    "\n"
    "A child's line goes to the parent its changes are told against: for a\n"
    "crossover the parent that gave more of its entries, the first on a tie.\n"
    "With genomes.csv every ancestor's genome is rebuilt from the whole genome\n"
    "of the first and the changes after it, and checked against its hash.\n"
    "\n"
    "--out FILE.csv writes the rows there. FILE.nwk writes a Newick tree of\n"
    "every ant of the run (of colony N with --colony N), each under its parent\n"
    "with the breedings since as the branch length; lineage.csv alone gives\n"
    "it. FILE.dot writes the line as a Graphviz path, .svg and .png draw it\n"
    "with dot, for lines of at most 2000 steps (dot shrinks a PNG of more than\n"
    "about 300). The file is replaced only by a complete output.";

// The exact first line readlineage demands. It fixes the meaning of the cells by position: c[5] is
// the method, c[8] the genome hash, c[9] from and c[10] the changes. A change of the columns here
// must go with a change of those indexes and of the count of 11 fields.
constexpr const char* LINEAGEHEADER = "id,colony,slot,breeding,cycle,method,parent1,parent2,genome,from,changes";
// A prefix of the full header, ending before the parent columns. It only sorts files by kind;
// readlineage still compares the whole line.
constexpr const char* LINEAGESTART = "id,colony,slot,breeding,cycle,method,";
constexpr const char* GENOMESHEADER = "id,genome,rows";
constexpr const char* COLONYSTATSSTART = "breeding,cycle,colony,score,rank,";
// Indexed by the method number, so the names must stay in the order of the enum below. The same
// words are matched when a lineage is read and printed when a line is written.
const char* const methodnames[] = {"founder", "sex", "clone", "zap", "created"};
enum { FOUNDER, SEX, CLONE, ZAP, CREATED };

// Longer lines are no record's: a whole genome of 128 states is under 4 kB.
constexpr size_t MAXLINE = 1 << 20;

// One row of the lineage file. In parent1, parent2 and from, 0 means none, which works because
// readlineage refuses an ant with the id 0. The changes are kept as text and only parsed for the
// ants of the traced line, in checkline.
struct Birth {
    uint64_t id = 0, breeding = 0, cycle = 0, parent1 = 0, parent2 = 0, from = 0;
    int colony = 0, slot = 0, method = 0;
    uint64_t genome = 0;
    std::string changes;
};

// A problem with the input: told, and the status is 2.
struct Bad {
    std::string message;
};

// The sizes are compared first, as the subtraction would wrap round for a string shorter than the
// ending. An empty string has none of the endings, so without --out neither the tree nor the
// picture branch is taken.
bool endswith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Takes digits alone: no sign, space or empty cell. At 19 digits the largest value is
// 9999999999999999999, below 2^64 (18446744073709551616), so strtoull cannot overflow and needs no
// errno check. Numbers of 20 digits are refused even where they would fit.
bool wholenumber(const std::string& s, uint64_t& out) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::strtoull(s.c_str(), nullptr, 10);
    return true;
}

// Exactly 16 lower case digits, which fill the 64 bits. Upper case or a shortened hash is refused.
// The value is left untouched on failure.
bool hash(const std::string& s, uint64_t& out) {
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    out = std::strtoull(s.c_str(), nullptr, 16);
    return true;
}

// Keeps empty cells, also at the end: "7,,x," gives "7", "", "x" and "". The field counts rely on
// this, since parents and changes are often empty. An empty line gives one empty cell, and there
// is no quoting.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

// A text file read line by line; a file that cannot be opened or read, or a
// line too long, throws Bad.
class Lines {
  public:
    // Throwing from here leaves nothing to close: no file was opened, and the destructor does not
    // run for an object whose constructor threw.
    explicit Lines(const std::string& name) : name_(name) {
        OpenProblem problem;
        file_ = openinput(name, problem);
        if (!file_)
            throw Bad{"cannot open " + name + " (" +
                      (problem == OpenProblem::NotAFile ? std::string("not a plain file") : std::strerror(errno)) +
                      ")"};
    }
    // A copy would close the same file a second time.
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    ~Lines() {
        if (file_) std::fclose(file_);
    }
    // Gives the next line without its newline and counts it; false at the end of the file. An
    // empty line in the middle is still a line and returns true. A last line without a newline is
    // returned too, but a file ending in a newline gives no extra empty line.
    bool next(std::string& line) {
        line.clear();
        // The unlocked read skips the stream lock for each character; the stream is private to
        // this object, so no other code reads from it at the same time.
        for (int c; (c = getc_unlocked(file_)) != EOF;) {
            if (c == '\n') return ++number_, true;
            if (line.size() >= MAXLINE) throw Bad{where() + "the line is too long"};
            line += static_cast<char>(c);
        }
        // EOF also stands for a read error. Without this test a file that fails halfway would pass
        // for a shorter, complete one.
        if (std::ferror(file_)) throw Bad{"cannot read " + name_ + " (" + std::strerror(errno) + ")"};
        if (line.empty()) return false;
        ++number_;
        return true;
    }
    // "lineage.csv line 12: "
    std::string where() const { return name_ + " line " + std::to_string(number_ + 1) + ": "; }
    std::string at() const { return name_ + " line " + std::to_string(number_) + ": "; }

  private:
    std::string name_;
    std::FILE* file_ = nullptr;
    size_t number_ = 0;
};

// An empty file gives an empty string, which matches none of the known headers.
std::string firstline(const std::string& name) {
    Lines lines(name);
    std::string line;
    lines.next(line);
    return line;
}

// Paths by kind; an empty string means that the input was not given or not found. After findinputs
// the lineage is never empty, while the other three may be.
struct Inputs {
    std::string lineage, genomes, colonystats, world;
};

// A single name that is a folder is searched for the four fixed file names; otherwise each name is
// sorted by its ending or its first line, so the order of the arguments does not matter. Only the
// lineage is required here. What else is needed depends on the options, so lineagecommand tells of
// a missing file later.
Inputs findinputs(const std::vector<std::string>& names) {
    Inputs in;
    struct stat st {};
    if (names.size() == 1 && ::stat(names[0].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const std::string dir = names[0] + (endswith(names[0], "/") ? "" : "/");
        auto there = [&dir](const char* name) {
            struct stat f {};
            return ::stat((dir + name).c_str(), &f) == 0 ? dir + name : std::string();
        };
        in.lineage = there("lineage.csv");
        if (in.lineage.empty()) throw Bad{"the run folder " + names[0] + " has no lineage.csv"};
        in.genomes = there("genomes.csv");
        in.colonystats = there("colonystats.csv");
        in.world = there("final.wld");
        return in;
    }
    for (const std::string& name : names) {
        std::string* kind = nullptr;
        if (endswith(name, ".wld")) {
            kind = &in.world;
        } else {
            const std::string first = firstline(name);
            // A lineage of an older kind is known, to be refused as such.
            kind = first.rfind(LINEAGESTART, 0) == 0       ? &in.lineage
                   : first == GENOMESHEADER                ? &in.genomes
                   : first.rfind(COLONYSTATSSTART, 0) == 0 ? &in.colonystats
                                                           : nullptr;
            if (!kind)
                throw Bad{name +
                          " is not a lineage, genomes or colony statistics file of a run, nor a world file (.wld)"};
        }
        // The slot of that kind is already filled, so a second file would silently replace the
        // first.
        if (!kind->empty()) throw Bad{name + " and " + *kind + " are the same kind of file: give one"};
        *kind = name;
    }
    if (in.lineage.empty()) throw Bad{"no lineage file given (the lineage.csv of a run)"};
    return in;
}

// The births stand in rising order of id, as readlineage enforces, so a later element is a later
// birth. The pointers find() returns point into the vector: they hold only while no birth is added
// and the Lineage lives.
struct Lineage {
    std::vector<Birth> births;
    std::unordered_map<uint64_t, size_t> index;  // by id
    const Birth* find(uint64_t id) const {
        auto it = index.find(id);
        return it == index.end() ? nullptr : &births[it->second];
    }
};

// Checks each row against those before it, so that the rest of the code can follow parents without
// checks: ids are unique and rising, a parent is an earlier ant of the same colony, and from is
// one of the parents. The first row that breaks a rule ends the reading with its line number.
Lineage readlineage(const std::string& name) {
    Lineage l;
    Lines lines(name);
    std::string line;
    if (!lines.next(line) || line != LINEAGEHEADER)
        throw Bad{name + " is not a lineage file with the changes of each birth: its first line must be " +
                  LINEAGEHEADER};
    while (lines.next(line)) {
        const std::vector<std::string> c = split(line);
        auto bad = [&](const std::string& why) { return Bad{lines.at() + why + " (damaged?)"}; };
        if (c.size() != 11) throw bad("has " + std::to_string(c.size()) + " fields, not 11");
        Birth b;
        uint64_t colony = 0, slot = 0;
        if (!wholenumber(c[0], b.id) || b.id == 0) throw bad("the id " + c[0] + " is not an id");
        // Strictly rising ids rule out duplicates by a comparison with the last row alone.
        if (!l.births.empty() && b.id <= l.births.back().id) throw bad("the id " + c[0] + " does not count up");
        // The colony and slot limits matter beyond the message: bestant uses the slot as an index
        // into an array of MAXANTS.
        if (!wholenumber(c[1], colony) || colony >= MAXCOLONIES) throw bad("the colony " + c[1] + " is not one");
        if (!wholenumber(c[2], slot) || slot >= MAXANTS) throw bad("the slot " + c[2] + " is not one");
        if (!wholenumber(c[3], b.breeding) || !wholenumber(c[4], b.cycle))
            throw bad("breeding and cycle are not numbers");
        b.colony = static_cast<int>(colony), b.slot = static_cast<int>(slot);
        const auto m = std::find(std::begin(methodnames), std::end(methodnames), c[5]);
        if (m == std::end(methodnames)) throw bad("the method " + c[5] + " is not one");
        b.method = static_cast<int>(m - std::begin(methodnames));
        // Pairs each cell with the field it fills. An empty cell leaves the field 0. A written 0
        // is refused, because no ant has that id and the lookup fails.
        const std::pair<const std::string*, uint64_t*> ids[] = {
            {&c[6], &b.parent1}, {&c[7], &b.parent2}, {&c[9], &b.from}};
        for (auto [text, id] : ids) {
            if (text->empty()) continue;
            const Birth* p = nullptr;
            // The current row is not in the index yet, so an ant cannot name itself or a later ant
            // as a parent. This is what makes every walk along from come to an end.
            if (!wholenumber(*text, *id) || !(p = l.find(*id)))
                throw bad("the parent " + *text + " is no ant born before");
            if (p->colony != b.colony) throw bad("the parent " + *text + " is of another colony");
        }
        const bool two = b.method == SEX, one = b.method == CLONE;
        // Sex needs both parents, a clone only parent1, and the other methods neither. A clone
        // with parent2 filled, or a founder with any parent, is refused.
        if ((b.parent1 != 0) != (two || one) || (b.parent2 != 0) != two)
            throw bad("the parents do not go with the method " + c[5]);
        // From must be set exactly when there are parents, and must then equal one of them. For
        // parents 4 and 9, a from of 4 or 9 passes, and an empty one or 5 does not.
        if ((b.from != 0) != (two || one) || (b.from && b.from != b.parent1 && b.from != b.parent2))
            throw bad("from is not one of the parents");
        if (!hash(c[8], b.genome)) throw bad("the genome hash " + c[8] + " is not 16 hexadecimal digits");
        if (!b.from && !c[10].empty()) throw bad("an ant without parents has changes");
        b.changes = c[10];
        // The size before the push is the position the birth is about to take.
        l.index[b.id] = l.births.size();
        l.births.push_back(std::move(b));
    }
    if (l.births.empty()) throw Bad{name + " holds no births"};
    return l;
}

// The whole genome of ant id from the genomes file; false when it is not there.
bool readgenome(const std::string& name, uint64_t id, uint64_t& hashout, GenomeTables& g, int& states) {
    Lines lines(name);
    std::string line;
    if (!lines.next(line) || line != GENOMESHEADER) throw Bad{name + " is not a genomes file"};
    // The comma belongs to the key: without it, a search for ant 1 would stop at the row of ant
    // 12.
    const std::string key = std::to_string(id) + ",";
    while (lines.next(line)) {
        if (line.rfind(key, 0) != 0) continue;
        const std::vector<std::string> c = split(line);
        // The row must have three cells, a well-formed hash and a genome text that reads as at
        // least one state; readgenometext giving 0 counts as damage. The search ends at the first
        // row of the ant, so a damaged row is told rather than passed over.
        if (c.size() != 3 || !hash(c[1], hashout) || (states = readgenometext(c[2], g)) == 0)
            throw Bad{lines.at() + "the genome of ant " + std::to_string(id) + " is damaged"};
        return true;
    }
    return false;
}

// The colony ranked 0 in the last breeding's rows.
int bestcolony(const std::string& name) {
    Lines lines(name);
    std::string line;
    // The header line is passed over without a check.
    lines.next(line);
    uint64_t last = 0;
    int best = -1;
    while (lines.next(line)) {
        const std::vector<std::string> c = split(line);
        uint64_t breeding = 0, colony = 0, rank = 0;
        if (c.size() < 5 || !wholenumber(c[0], breeding) || !wholenumber(c[2], colony) || !wholenumber(c[4], rank) ||
            colony >= MAXCOLONIES)
            throw Bad{lines.at() + "not a row of colony statistics (damaged?)"};
        if (breeding > last) last = breeding, best = -1;
        // Also covers a run whose rows are all of breeding 0, as last starts there.
        if (breeding == last && rank == 0) best = static_cast<int>(colony);
    }
    if (best < 0) throw Bad{name + " ranks no colony at its last breeding: give --colony N"};
    return best;
}

// The living ant of colony that is the world file's first of it.
const Birth& bestant(const Lineage& l, const std::string& worldname, int colony) {
    OpenProblem problem;
    std::FILE* f = openinput(worldname, problem);
    if (!f)
        throw Bad{"cannot open " + worldname + " (" +
                  (problem == OpenProblem::NotAFile ? std::string("not a plain file") : std::strerror(errno)) + ")"};
    // When the allocation fails, readworld is not called, and the message is set below. The file
    // is closed before any of these errors is thrown.
    std::unique_ptr<WorldRecord> world(allocate<WorldRecord>(AllocKind::WorldRecord, 0));
    std::string error;
    const bool ok = world && readworld(f, worldname, *world, error);
    if (!world) error = worldname + ": " + LayoutReader::NOMEMORY;
    std::fclose(f);
    if (!ok) throw Bad{error};
    const int colonies = world->params[FIELDCOLONIES], ants = world->params[FIELDANTS];
    if (colony >= colonies)
        throw Bad{"--colony " + std::to_string(colony) + ": " + worldname + " has colonies 0 to " +
                  std::to_string(colonies - 1)};
    // The colonies lie one after another, each with as many ants as the world has per colony: with
    // 50 ants, colony 2 starts at index 100. The range check above keeps this index inside the
    // world's colonies.
    const AntRecord& a = world->ants[static_cast<size_t>(colony * ants)];
    const uint64_t h = genomehash({a.turn, a.newstate, a.ownwrite}, world->params[FIELDSTATES]);
    // The ants living at the end: each slot's last birth. Of equal genomes
    // the one born first.
    const Birth* living[MAXANTS] = {};
    // Births come in rising order, so a later one in the same slot overwrites the earlier, and
    // what stays is the slot's last ant. Slots never filled stay null.
    for (const Birth& b : l.births)
        if (b.colony == colony) living[b.slot] = &b;
    const Birth* found = nullptr;
    for (int j = 0; j < ants && j < MAXANTS; ++j)
        if (living[j] && living[j]->genome == h && (!found || living[j]->id < found->id)) found = living[j];
    if (!found)
        throw Bad{"the best ant of colony " + std::to_string(colony) + " in " + worldname + " (genome " + hashtext(h) +
                  ") is none of the colony's last ants in the lineage: was the world "
                  "changed after the last breeding? Give --ant K or --id ID"};
    return *found;
}

// Walks from the ant up to the one whose from is 0, then turns the list round, so front() is the
// ant without parents and back() the traced ant. The line always holds at least the ant itself.
std::vector<const Birth*> lineof(const Lineage& l, const Birth& ant) {
    std::vector<const Birth*> line;
    for (const Birth* b = &ant; b; b = b->from ? l.find(b->from) : nullptr) line.push_back(b);
    std::reverse(line.begin(), line.end());
    return line;
}

// Every change is read; with the whole genome of the line's first ant, each
// ancestor's genome is rebuilt and checked against its hash.
void checkline(const std::vector<const Birth*>& line, const Inputs& in) {
    std::string error;
    for (const Birth* b : line) {
        // A fresh table for each ant, thrown away afterwards. The number of states is not known
        // yet, so MAXSTATES is the bound here; the second pass uses the count read with the first
        // ant's genome.
        GenomeTables scratch;
        if (!applychanges(b->changes, MAXSTATES, scratch, error))
            throw Bad{in.lineage + ": the changes of ant " + std::to_string(b->id) + ": " + error};
    }
    if (in.genomes.empty()) return;
    auto g = std::make_unique<GenomeTables>();
    uint64_t h = 0;
    int states = 0;
    const Birth& first = *line.front();
    if (!readgenome(in.genomes, first.id, h, *g, states))
        throw Bad{in.genomes + " has no genome of ant " + std::to_string(first.id) + " (" + methodnames[first.method] +
                  ")"};
    for (const Birth* b : line) {
        // The first ant's genome was read whole and has no changes to apply, but its hash is
        // checked like the others. As each step builds on the last, the first mismatch names the
        // earliest ancestor at which the two files part.
        if (b != &first && !applychanges(b->changes, states, *g, error))
            throw Bad{in.lineage + ": the changes of ant " + std::to_string(b->id) + ": " + error};
        if (genomehash(g->genes(), states) != b->genome)
            throw Bad{in.lineage + " and " + in.genomes + " disagree: the genome rebuilt for ant " +
                      std::to_string(b->id) + " is not the one its hash tells"};
    }
}

// Turns 0 back into the empty cell it was read from.
std::string idtext(uint64_t id) { return id ? std::to_string(id) : std::string(); }

// The columns are not in the order of the run's lineage file: from comes before the genome here.
// This output given back as input is therefore recognised as a lineage but refused by readlineage.
std::string linecsv(const std::vector<const Birth*>& line) {
    std::string csv = "id,colony,slot,breeding,cycle,method,parent1,parent2,from,genome,changes\n";
    for (const Birth* b : line)
        csv += std::to_string(b->id) + "," + std::to_string(b->colony) + "," + std::to_string(b->slot) + "," +
               std::to_string(b->breeding) + "," + std::to_string(b->cycle) + "," + methodnames[b->method] + "," +
               idtext(b->parent1) + "," + idtext(b->parent2) + "," + idtext(b->from) + "," + hashtext(b->genome) + "," +
               b->changes + "\n";
    return csv;
}

// Every ant (of one colony, or all for -1) under the parent its changes are
// told against; the ants without parents under one root. Written without
// recursion: a line of descent can be thousands deep.
std::string newick(const Lineage& l, int colony) {
    // Children are kept as positions in births, not ids, so a plain vector can hold them.
    const size_t n = l.births.size();
    std::vector<std::vector<size_t>> children(n);
    std::vector<size_t> roots;
    for (size_t i = 0; i < n; ++i) {
        const Birth& b = l.births[i];
        // Parents are always of the same colony, so leaving out the other colonies never cuts a
        // child from its parent.
        if (colony >= 0 && b.colony != colony) continue;
        (b.from ? children[l.index.at(b.from)] : roots).push_back(i);
    }
    auto label = [&l](size_t i) {
        const Birth& b = l.births[i];
        // A branch is as long as the breedings between parent and child; an ant without parents
        // counts from 0. A child of breeding 12 under a parent of breeding 9 gets ":3".
        const uint64_t since = b.from ? l.find(b.from)->breeding : 0;
        return "ant" + std::to_string(b.id) + ":" + std::to_string(b.breeding - since);
    };
    std::string out = "(";
    std::vector<std::pair<size_t, size_t>> stack;  // node, children written
    for (size_t r = 0; r < roots.size(); ++r) {
        if (r) out += ',';
        stack.push_back({roots[r], 0});
        // Newick puts a node after its children, so a node is labelled only once all of them are
        // written. For ant1 at breeding 0 with children ant2 at breeding 3 and ant3 at breeding 5,
        // the whole text is "((ant2:3,ant3:5)ant1:0);".
        while (!stack.empty()) {
            auto& [node, done] = stack.back();
            const std::vector<size_t>& kids = children[node];
            if (done < kids.size()) {
                out += done == 0 ? '(' : ',';
                // The counter goes up before the push, because push_back may move the stack's
                // storage and leave node and done dangling. The continue then fetches them afresh.
                const size_t next = kids[done++];
                stack.push_back({next, 0});
                continue;
            }
            if (!kids.empty()) out += ')';
            out += label(node);
            stack.pop_back();
        }
    }
    return out + ");\n";
}

// Makes a quoted DOT string. Line breaks become the two characters \n, which Graphviz shows as a
// new line, and quotes and backslashes get a backslash, so a folder name in the title cannot end
// the string early.
std::string dotquoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The line as a path from top to bottom; a node tells an ancestor's birth
// and its first few changes.
std::string linedot(const std::vector<const Birth*>& line, const std::string& title) {
    std::string dot;
    appendf(dot, "digraph lineage {\n  label=%s;\n  labelloc=t;\n", dotquoted(title).c_str());
    dot += "  node [shape=box, fontname=\"Helvetica\", fontsize=10];\n";
    for (const Birth* b : line) {
        std::string text = "ant " + std::to_string(b->id) + "\n" + methodnames[b->method];
        if (b->from) text += " of " + std::to_string(b->from);
        text += ", breeding " + std::to_string(b->breeding) + "\ncolony " + std::to_string(b->colony) + ", slot " +
                std::to_string(b->slot);
        if (b->from) {
            // Changes are separated by single spaces, so the items are one more than the spaces;
            // empty text has to be counted as 0 separately.
            size_t items = b->changes.empty() ? 0 : std::count(b->changes.begin(), b->changes.end(), ' ') + 1;
            text += "\n" + std::to_string(items) + (items == 1 ? " change" : " changes");
            size_t shown = 0, at = 0;
            while (at < b->changes.size() && shown < 4) {
                size_t end = b->changes.find(' ', at);
                // For the last item end is npos, and the huge length that results is cut by substr
                // to the rest of the text. With six changes, four are shown, followed by " ...".
                text += (shown ? " " : ": ") + b->changes.substr(at, end - at);
                at = end == std::string::npos ? b->changes.size() : end + 1;
                ++shown;
            }
            if (shown < items) text += " ...";
        }
        appendf(dot, "  a%llu [label=%s];\n", static_cast<unsigned long long>(b->id), dotquoted(text).c_str());
    }
    // One edge between neighbours, so a line of n ants has n - 1 edges and a single ant none. The
    // same number is what the drawing limit is compared with.
    for (size_t i = 1; i < line.size(); ++i)
        appendf(dot, "  a%llu -> a%llu;\n", static_cast<unsigned long long>(line[i - 1]->id),
                static_cast<unsigned long long>(line[i]->id));
    return dot + "}\n";
}

}  // namespace

// Checks the options, builds the complete output text in memory, and only then writes it, so bad
// input never touches the output file. Returns 2 for a problem with the input and 1 when the
// output cannot be written or drawn.
int lineagecommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const DrawLimits& limits) {
    CommandLine cl("quorl-sweep", SWEEPLINEAGE, usage, "One ant's line of descent, read from a run's records.", help);
    cl.out = out, cl.err = err;
    uint64_t colonyn = 0, antn = 0, idarg = 0;
    std::string outfile;
    cl.add("--colony", colonyn);
    cl.add("--ant", antn);
    cl.add("--id", idarg);
    cl.add("--out", outfile);
    // A status of 0 or more means the parsing has already settled the outcome; a negative one
    // means go on.
    if (int status = cl.parse(args); status >= 0) return status;
    auto bad = [&cl](const std::string& message) { return cl.fail(message); };
    const std::vector<std::string>& names = cl.operands;
    const bool hasout = cl.given("--out");
    // Both at most 9999, as their rows say.
    const int colonyarg = cl.given("--colony") ? static_cast<int>(colonyn) : -1;
    const int antarg = cl.given("--ant") ? static_cast<int>(antn) : -1;
    if (names.empty()) return bad("lineage needs a run folder or its lineage.csv");
    if (antarg >= 0 && colonyarg < 0) return bad("--ant goes with --colony N: give the colony of the ant");
    if (idarg && colonyarg >= 0) return bad("--id goes alone: the id tells the ant, without --colony or --ant");
    const bool picture = endswith(outfile, ".dot") || endswith(outfile, ".svg") || endswith(outfile, ".png");
    if (hasout && !picture && !endswith(outfile, ".csv") && !endswith(outfile, ".nwk"))
        return bad("--out " + outfile + ": the name must end in .csv, .nwk, .dot, .svg or .png");

    std::string text;
    // These point into the Lineage inside the try block and dangle once it ends. After the block
    // only the size of the line may be used, which is why the text is built within it.
    std::vector<const Birth*> line;
    std::string why;
    try {
        const Inputs in = findinputs(names);
        const Lineage l = readlineage(in.lineage);
        const Birth* ant = nullptr;
        const bool tree = endswith(outfile, ".nwk");
        // A tree takes in all ants, so it needs neither statistics nor world. If --id or --ant is
        // given too, that ant is still looked up and its line checked, but the tree is the same.
        if (tree && !idarg && antarg < 0) {
            // The whole tree needs no ant traced.
        } else if (idarg) {
            ant = l.find(idarg);
            if (!ant) throw Bad{"--id " + std::to_string(idarg) + ": " + in.lineage + " has no ant of that id"};
        } else if (antarg >= 0) {
            // There is no break on purpose: the last match is the ant that took the slot most
            // recently.
            for (const Birth& b : l.births)
                if (b.colony == colonyarg && b.slot == antarg) ant = &b;
            if (!ant)
                throw Bad{"--colony " + std::to_string(colonyarg) + " --ant " + std::to_string(antarg) + ": " +
                          in.lineage + " has no ant in that slot"};
        } else {
            int colony = colonyarg;
            if (colony < 0 && in.colonystats.empty())
                throw Bad{"the final best ant needs colonystats.csv to tell the best colony: give --colony N"};
            // With --colony given, the statistics file is not read at all; only the world is
            // needed to find the colony's first ant.
            if (colony < 0) colony = bestcolony(in.colonystats);
            if (in.world.empty())
                throw Bad{
                    "the final best ant needs final.wld to tell the best ant: give --colony N --ant K or --id ID"};
            ant = &bestant(l, in.world, colony);
        }
        if (ant) {
            line = lineof(l, *ant);
            checkline(line, in);
        }
        if (tree) {
            text = newick(l, colonyarg);
        } else if (picture) {
            text = linedot(line, names[0] + ": the line of ant " + std::to_string(line.back()->id) + ", " +
                                     std::to_string(line.size()) + (line.size() == 1 ? " ant" : " ants"));
        } else {
            text = linecsv(line);
        }
    } catch (const Bad& b) {
        std::fprintf(err, "quorl-sweep: %s\n", b.message.c_str());
        return 2;
    }
    if (!hasout) {
        std::fputs(text.c_str(), out);
        return 0;
    }
    std::string error;
    bool ok = true;
    int interrupted = 0;
    // A picture always has a traced ant, so the line is not empty and the subtraction cannot wrap.
    // A .dot file needs no drawing and has no limit.
    if (picture && !endswith(outfile, ".dot") && line.size() - 1 > static_cast<size_t>(limits.edges)) {
        error = "cannot draw " + outfile + ": the line has " + std::to_string(line.size() - 1) +
                " steps, more than the " + std::to_string(limits.edges) +
                " drawn (give a .dot name to get the diagram)";
        ok = false;
    } else if (picture) {
        // The counts are passed as 0 because the number of steps has been checked above.
        ok = writediagram(text, 0, 0, outfile, limits, interrupted, error);
    } else if (!writewhole(outfile, text, why)) {
        error = "cannot write " + outfile + " (" + why + ")";
        ok = false;
    }
    if (!ok) {
        std::fprintf(err, "quorl-sweep: %s\n", error.c_str());
        // The raised signal may end the process at once, so the message is flushed first. If the
        // signal's action lets the program go on, the status is 1.
        std::fflush(err);
        if (interrupted) std::raise(interrupted);
        return 1;
    }
    return 0;
}

int lineagecommand(const std::vector<std::string>& args) { return lineagecommand(args, stdout, stderr); }

}  // namespace quorl::sweep
