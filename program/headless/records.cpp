#include "program/headless/records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "core/decimal.h"
#include "evolution/genome.h"
#include "evolution/genomestats.h"
#include "persist/fileio.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/headless/outputs.h"
#include "program/headless/scorelog.h"

namespace quorl {

namespace {

constexpr const char* COLONYHEADER =
    "breeding,cycle,colony,score,rank,zaprate,breedmethods,energymin,energymean,energymax,"
    "reachmean,reachmax,similarity,genomes,sex,clone,zap\n";
constexpr const char* ANTHEADER =
    "breeding,cycle,id,colony,slot,energy,state,x,y,heading,genome,born,parent1,parent2\n";
constexpr const char* LINEAGEHEADER = "id,colony,slot,breeding,cycle,method,parent1,parent2,genome,from,changes\n";
constexpr const char* GENOMESHEADER = "id,genome,rows\n";

bool due(uint64_t breeding, uint64_t every) { return every > 0 && breeding % every == 0; }

// A parent id, or nothing for none.
void putid(std::string& out, uint64_t id) {
    if (id) putint(out, id);
}

bool samegenome(const GenomeTables& g, const Ant& a, int states) {
    const size_t rows = static_cast<size_t>(states);
    return std::memcmp(g.turn, a.turn, rows * sizeof g.turn[0]) == 0 &&
           std::memcmp(g.newstate, a.newstate, rows * sizeof g.newstate[0]) == 0 &&
           std::memcmp(g.ownwrite, a.ownwrite, rows * sizeof g.ownwrite[0]) == 0;
}

bool issnapshotname(const char* name) {
    size_t n = std::strlen(name);
    if (n < 14 || std::strncmp(name, "breeding-", 9) != 0 || std::strcmp(name + n - 4, ".wld") != 0) return false;
    for (size_t i = 9; i < n - 4; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool checksnapshotdir(const std::string& dir, std::string& error) {
    bool present = false;
    if (!checkoutputfolder(dir, "snapshot", present, error) || !present) return error.empty();
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = "cannot read the snapshot directory " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    int old = 0;
    while (dirent* e = ::readdir(d))
        if (issnapshotname(e->d_name)) ++old;
    ::closedir(d);
    // The snapshots of one run must not mix with those of another.
    if (old) {
        error = "the snapshot directory " + dir + " holds " + std::to_string(old) +
                " snapshots of an earlier run; remove them or give another directory";
        return false;
    }
    return true;
}

}  // namespace

bool checkrecords(const RecordsOptions& o, std::string& error) {
    std::string why;
    for (const std::string* name : {&o.colonystats, &o.antstats, &o.lineage, &o.genomes})
        if (!name->empty() && !canwritestream(*name, why)) {
            error = "cannot write " + *name + " (" + why + ")";
            return false;
        }
    return o.snapshotdir.empty() || checksnapshotdir(o.snapshotdir, error);
}

std::string snapshotname(uint64_t breeding) {
    char name[40];
    std::snprintf(name, sizeof name, "breeding-%06" PRIu64 ".wld", breeding);
    return name;
}

bool CsvFile::open(const std::string& name, const char* header) {
    close();
    path = name;
    error.clear();
    bytes = 0;
    pending.clear();
    std::string why;
    if (!file.open(name, why)) {
        error = "cannot write " + name + " (" + why + ")";
        return false;
    }
    add(header);
    flush();
    return error.empty();
}

void CsvFile::add(const std::string& text) {
    if (file.isopen()) pending += text;
}

void CsvFile::flush() {
    if (!file.isopen() || pending.empty()) return;
    std::string why;
    if (file.write(pending, why))
        bytes += pending.size();
    else
        error = "cannot write " + path + " (" + why + "); logging stopped";
    pending.clear();
}

bool CsvFile::reopen(const std::string& name, int64_t place, std::string& why) {
    path = name;
    pending.clear();
    if (place < -1) return true;
    if (!file.reopen(name, place, why)) {
        why = "cannot go on writing " + name + " (" + why + ")";
        return false;
    }
    return true;
}

bool CsvFile::close() {
    flush();
    std::string why;
    if (!file.close(why) && error.empty()) error = "cannot write " + path + " (" + why + ")";
    return error.empty();
}

void Records::use(const RecordsOptions& o) {
    options = o;
    tracking = !o.lineage.empty() || !o.antstats.empty();
}

bool Records::open(const RecordsOptions& o, std::string& error) {
    use(o);
    for (const std::string* f : {&o.colonystats, &o.antstats, &o.lineage, &o.genomes}) {
        struct stat st {};
        if (!f->empty() && ::lstat(f->c_str(), &st) != 0) made_.push_back(*f);
    }
    if (!o.colonystats.empty() && !colonystats.open(o.colonystats, COLONYHEADER))
        return error = colonystats.error, false;
    if (!o.antstats.empty() && !antstats.open(o.antstats, ANTHEADER)) return error = antstats.error, false;
    if (!o.lineage.empty() && !lineage.open(o.lineage, LINEAGEHEADER)) return error = lineage.error, false;
    if (!o.lineage.empty() && !o.genomes.empty() && !genomes.open(o.genomes, GENOMESHEADER))
        return error = genomes.error, false;
    if (!o.snapshotdir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.snapshotdir, ec);
        if (!std::filesystem::is_directory(o.snapshotdir, ec)) {
            error = "cannot create the snapshot directory " + o.snapshotdir + (ec ? " (" + ec.message() + ")" : "");
            return false;
        }
    }
    return true;
}

void Records::attach(World& w, ScoreLog* scores) {
    scores_ = scores;
    w.hooks.onrunstart = [](World& world, void* self) { static_cast<Records*>(self)->runstart(world); };
    w.hooks.onrunstartcontext = this;
    w.hooks.onbeforebreeding = [](World& world, void* self) { static_cast<Records*>(self)->beforebreeding(world); };
    w.hooks.onbeforebreedingcontext = this;
    w.hooks.onbreeding = [](World& world, void* self) { static_cast<Records*>(self)->afterbreeding(world); };
    w.hooks.onbreedingcontext = this;
}

std::string Records::close() {
    std::string errors;
    for (CsvFile* f : {&colonystats, &antstats, &lineage, &genomes})
        if (!f->close()) errors += f->error + "\n";
    if (!snapshoterror.empty()) errors += snapshoterror + "\n";
    return errors;
}

void Records::discard() {
    close();
    for (const std::string& f : made_) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(f.c_str());
    }
    made_.clear();
}

void Records::save(ByteWriter& out) {
    out.u64(nextid);
    for (const auto& colony : slots)
        for (const SlotRecord& r : colony)
            for (uint64_t v : {r.id, r.born, r.parent1, r.parent2, r.genome}) out.u64(v);
    out.u64(snapshotswritten);
    out.flag(snapshotsfailed);
    out.text(snapshoterror);
    for (CsvFile* f : {&colonystats, &antstats, &lineage, &genomes}) {
        f->flush();  // nothing waits at a boundary; should a row, it is out
        out.i64(f->file.length());
        out.u64(f->bytes);
        out.text(f->error);
    }
}

bool Records::restore(ByteReader& in, std::string& error) {
    constexpr size_t MAXERROR = 16384;
    nextid = in.u64();
    for (auto& colony : slots)
        for (SlotRecord& r : colony)
            for (uint64_t* v : {&r.id, &r.born, &r.parent1, &r.parent2, &r.genome}) *v = in.u64();
    snapshotswritten = in.u64();
    snapshotsfailed = in.flag();
    snapshoterror = in.text(MAXERROR);
    const std::string* names[4] = {&options.colonystats, &options.antstats, &options.lineage, &options.genomes};
    CsvFile* files[4] = {&colonystats, &antstats, &lineage, &genomes};
    bool ok = nextid >= 1;
    for (int i = 0; i < 4; ++i) {
        places_[i] = in.i64();
        files[i]->bytes = in.u64();
        files[i]->error = in.text(MAXERROR);
        files[i]->path = *names[i];
        // A file that is on is open or has failed; one that is off is neither.
        const bool on = !names[i]->empty();
        ok = ok && places_[i] >= -2 && (on ? places_[i] >= -1 || !files[i]->error.empty() : places_[i] == -2) &&
             (places_[i] < 0 || static_cast<uint64_t>(places_[i]) == files[i]->bytes);
    }
    // Every id given is below the next one.
    for (const auto& colony : slots)
        for (const SlotRecord& r : colony) ok = ok && r.id < nextid && r.parent1 < nextid && r.parent2 < nextid;
    byhash_ = true;
    if (!ok) error = "its records do not match its options";
    return ok;
}

bool Records::checkresume(std::string& error) const {
    const std::string* names[4] = {&options.colonystats, &options.antstats, &options.lineage, &options.genomes};
    std::string why;
    for (int i = 0; i < 4; ++i)
        if (places_[i] >= -1 && !checkreopen(*names[i], places_[i], why)) {
            error = "cannot go on writing " + *names[i] + " (" + why + ")";
            return false;
        }
    if (options.snapshotdir.empty()) return true;
    struct stat st {};
    if (::stat(options.snapshotdir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error = "cannot go on writing snapshots into " + options.snapshotdir + " (" + std::strerror(ENOTDIR) + ")";
        return false;
    }
    return true;
}

bool Records::resume(uint64_t breeding, std::string& error) {
    CsvFile* files[4] = {&colonystats, &antstats, &lineage, &genomes};
    const std::string* names[4] = {&options.colonystats, &options.antstats, &options.lineage, &options.genomes};
    for (int i = 0; i < 4; ++i)
        if (!files[i]->reopen(*names[i], places_[i], error)) return false;
    if (options.snapshotdir.empty()) return true;
    const std::string& dir = options.snapshotdir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = "cannot read the snapshot directory " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    std::vector<std::string> later;
    while (dirent* e = ::readdir(d))
        if (issnapshotname(e->d_name) && std::strtoull(e->d_name + 9, nullptr, 10) > breeding)
            later.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : later) {
        const std::string file = dir + "/" + name;
        if (::unlink(file.c_str()) != 0) {
            error = "cannot remove the later snapshot " + file + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

void Records::birth(const World& w, int colony, int slot, const char* method, uint64_t p1, uint64_t p2, uint64_t genome,
                    const Genes* from) {
    SlotRecord& r = slots[colony][slot];
    r.id = nextid++;
    r.born = w.sim.breedingsrun;
    r.parent1 = p1;
    r.parent2 = p2;
    r.genome = genome;
    const int states = statecount(w.sim);
    const Ant& a = *w.sim.colonies[colony]->ants[slot];
    const Genes child = genesof(a);
    if (!lineage.isopen()) return keep(colony, slot, a, states);
    // Against the parent that gave more of the child's entries, the first
    // on a tie: the smaller list.
    uint64_t against = 0;
    if (from) {
        against = p1;
        if (p2 && differententries(from[1], child, states) < differententries(from[0], child, states))
            against = p2, ++from;
    }
    std::string row;
    putint(row, r.id);
    row += ',';
    putint(row, colony);
    row += ',';
    putint(row, slot);
    row += ',';
    putint(row, w.sim.breedingsrun);
    row += ',';
    putint(row, w.sim.cyclesrun);
    row += ',';
    row += method;
    row += ',';
    putid(row, p1);
    row += ',';
    putid(row, p2);
    row += ',';
    puthex16(row, genome);
    row += ',';
    putid(row, against);
    row += ',';
    if (from) row += genomechanges(*from, child, states);
    row += '\n';
    lineage.add(row);
    if (!from && genomes.isopen()) {
        row.clear();
        putint(row, r.id);
        row += ',';
        puthex16(row, genome);
        row += ',';
        row += genometext(child, states);
        row += '\n';
        genomes.add(row);
    }
    // Last: the parents may be read from the copy this replaces.
    keep(colony, slot, a, states);
}

void Records::runstart(World& w) {
    if (!tracking) return;
    const int states = statecount(w.sim);
    for (int i = 0; i < w.sim.params.colonycount && i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        for (int j = 0; j < activeants(c); ++j)
            birth(w, i, j, "founder", 0, 0, genomehash(genesof(*c.ants[j]), states));
    }
    lineage.flush();
    genomes.flush();
}

void Records::checkslots(const World& w) {
    const int states = statecount(w.sim);
    const int colonies = w.sim.params.colonycount < 0 ? 0 : w.sim.params.colonycount;
    for (int i = 0; i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        const int n = i < colonies ? activeants(c) : 0;
        for (int j = 0; j < MAXANTS; ++j) {
            SlotRecord& r = slots[i][j];
            if (j >= n) {
                r = SlotRecord{};
                continue;
            }
            const Ant& a = *c.ants[j];
            if (r.id && !byhash_ && knownstates_[i][j] == states && samegenome(known_[i][j], a, states)) continue;
            const uint64_t h = genomehash(genesof(a), states);
            if (r.id == 0 || r.genome != h)
                birth(w, i, j, "created", 0, 0, h);
            else
                keep(i, j, a, states);
        }
    }
    byhash_ = false;
}

void Records::keep(int colony, int slot, const Ant& a, int states) {
    const size_t rows = static_cast<size_t>(states);
    GenomeTables& g = known_[colony][slot];
    std::memcpy(g.turn, a.turn, rows * sizeof g.turn[0]);
    std::memcpy(g.newstate, a.newstate, rows * sizeof g.newstate[0]);
    std::memcpy(g.ownwrite, a.ownwrite, rows * sizeof g.ownwrite[0]);
    knownstates_[colony][slot] = states;
}

void Records::beforebreeding(World& w) {
    const uint64_t breeding = w.sim.breedingsrun + 1;
    if (tracking) checkslots(w);
    if (colonystats.isopen() && due(breeding, options.colonyevery))
        for (int i = 0; i < w.sim.params.colonycount && i < MAXCOLONIES; ++i) {
            const Colony& c = *w.sim.colonies[i];
            Energies& e = energies_[i];
            e = Energies{};
            e.n = activeants(c);
            for (int j = 0; j < e.n; ++j) {
                const int16_t v = c.ants[j]->energy;
                if (j == 0 || v < e.min) e.min = v;
                if (j == 0 || v > e.max) e.max = v;
                e.sum += v;
            }
        }
    if (antstats.isopen() && due(breeding, options.antevery)) writeantstats(w);
    lineage.flush();
    genomes.flush();
}

Records::Replaced Records::births(const World& w, int colony) {
    // Breeding is settled by the ranks it used, which the colony still
    // holds: each method takes the worst slot not yet taken.
    const Colony& c = *w.sim.colonies[colony];
    const int n = activeants(c);
    const int16_t m = c.breedmethods;
    const int states = statecount(w.sim);
    Replaced out;
    if (!tracking) {
        int k = 1;
        if (n - k > 0 && (m & SEX)) out.sex = 1, ++k;
        if (n - k > 0 && (m & CLONING)) out.clone = 1, ++k;
        if (n - k > 0 && (m & ZAPPING)) out.zap = 1, ++k;
        return out;
    }
    // The parents as they were before this breeding replaced any of them.
    uint64_t before[MAXANTS];
    for (int j = 0; j < MAXANTS; ++j) before[j] = slots[colony][j].id;
    // Right after checkslots: the copies are the genomes the breeding found.
    const GenomeTables* found = known_[colony];
    const Genes parents[2] = {found[c.rank[0]].genes(), found[n > 1 ? c.rank[1] : c.rank[0]].genes()};
    auto make = [&](int slot, const char* method, uint64_t p1, uint64_t p2, const Genes* from) {
        birth(w, colony, slot, method, p1, p2, genomehash(genesof(*c.ants[slot]), states), from);
    };
    int k = 1;
    if (n - k > 0 && (m & SEX)) {
        make(c.rank[n - k], "sex", before[c.rank[0]], before[c.rank[1]], parents);
        out.sex = 1, ++k;
    }
    if (n - k > 0 && (m & CLONING)) {
        make(c.rank[n - k], "clone", before[c.rank[0]], 0, parents);
        out.clone = 1, ++k;
    }
    if (n - k > 0 && (m & ZAPPING)) {
        make(c.rank[n - k], "zap", 0, 0, nullptr);
        out.zap = 1, ++k;
    }
    // Breeding changes no other slot; the next breeding's look at every
    // slot would find one changed all the same.
    return out;
}

void Records::afterbreeding(World& w) {
    if (scores_ && scores_->file.isopen()) scores_->log(w);
    Replaced replaced[MAXCOLONIES];
    for (int i = 0; i < w.sim.params.colonycount && i < MAXCOLONIES; ++i) replaced[i] = births(w, i);
    if (colonystats.isopen() && due(w.sim.breedingsrun, options.colonyevery)) writecolonystats(w, replaced);
    lineage.flush();
    genomes.flush();
    if (!options.snapshotdir.empty() && !snapshotsfailed && due(w.sim.breedingsrun, options.snapshotevery))
        writesnapshot(w);
}

void Records::writecolonystats(const World& w, const Replaced replaced[MAXCOLONIES]) {
    const int n = w.sim.params.colonycount;
    std::string rows;
    for (int i = 0; i < n && i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        int place = 0;
        while (place < n && w.sim.colonyrank[place] != i) ++place;
        const Energies& e = energies_[i];
        const ColonyGenomes g = colonygenomes(w.sim, c);
        for (int64_t v :
             {static_cast<int64_t>(w.sim.breedingsrun), static_cast<int64_t>(w.sim.cyclesrun), int64_t{i},
              int64_t{c.score}, int64_t{place}, int64_t{c.zaprate}, int64_t{c.breedmethods}, int64_t{e.min}}) {
            putint(rows, v);
            rows += ',';
        }
        putfixed(rows, e.n ? static_cast<double>(e.sum) / e.n : 0.0, 2);
        rows += ',';
        putint(rows, e.max);
        rows += ',';
        putfixed(rows, g.reachmean, 2);
        rows += ',';
        putint(rows, g.reachmax);
        rows += ',';
        putfixed(rows, g.similarity, 4);
        for (int v : {g.distinct, replaced[i].sex, replaced[i].clone, replaced[i].zap}) {
            rows += ',';
            putint(rows, v);
        }
        rows += '\n';
    }
    colonystats.add(rows);
    colonystats.flush();
}

void Records::writeantstats(const World& w) {
    // Right after checkslots: every slot's hash is its genome's now.
    std::string rows;
    for (int i = 0; i < w.sim.params.colonycount && i < MAXCOLONIES; ++i) {
        const Colony& c = *w.sim.colonies[i];
        for (int j = 0; j < activeants(c); ++j) {
            const Ant& a = *c.ants[j];
            const SlotRecord& r = slots[i][j];
            for (int64_t v : {static_cast<int64_t>(w.sim.breedingsrun + 1), static_cast<int64_t>(w.sim.cyclesrun),
                              static_cast<int64_t>(r.id), int64_t{i}, int64_t{j}, int64_t{a.energy}, int64_t{a.state},
                              int64_t{a.x}, int64_t{a.y}, int64_t{a.direction}}) {
                putint(rows, v);
                rows += ',';
            }
            puthex16(rows, r.genome);
            rows += ',';
            putint(rows, r.born);
            rows += ',';
            putid(rows, r.parent1);
            rows += ',';
            putid(rows, r.parent2);
            rows += '\n';
        }
    }
    antstats.add(rows);
    antstats.flush();
}

void Records::writesnapshot(World& w) {
    // The text the W key's save writes, without its prompt: worldtext only
    // reads the world.
    const std::string path = options.snapshotdir + "/" + snapshotname(w.sim.breedingsrun);
    std::string why;
    if (writewhole(path, worldtext(w), why)) {
        ++snapshotswritten;
        return;
    }
    snapshoterror = "cannot write " + path + " (" + why + "); no further snapshots written";
    snapshotsfailed = true;
}

}  // namespace quorl
