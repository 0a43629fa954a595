// The records of an evolution run, written from the engine's breeding
// hooks: colony statistics, ant records, the lineage of every ant and world
// snapshots. Observing never changes the run: the records draw no random
// numbers, touch no screen and write no field of the world.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/world.h"
#include "evolution/genomestats.h"
#include "platform/files.h"
#include "platform/headless/statebytes.h"

namespace quorl {

struct ScoreLog;

// What the command line asks to be recorded; an empty name is off.
struct RecordsOptions {
    std::string colonystats;  // one row per colony at every colonyevery-th breeding
    uint64_t colonyevery = 1;
    std::string antstats;  // one row per active ant at every antevery-th breeding
    uint64_t antevery = 1;
    std::string lineage;      // one row per birth
    std::string genomes;      // with the lineage: the whole genome of each ant born without parents
    std::string snapshotdir;  // a world file every snapshotevery breedings
    uint64_t snapshotevery = 0;
};

// Whether every record named can be made: the files as streams, the
// snapshot folder (missing, or a folder without snapshots of an earlier
// run). Creates nothing; false with a message.
bool checkrecords(const RecordsOptions& o, std::string& error);

// "breeding-000123.wld": the snapshot after that breeding.
std::string snapshotname(uint64_t breeding);

// One CSV file, flushed after every record; a failed write stops it with a
// message and the run goes on.
struct CsvFile {
    OutStream file;  // its stop: the run's stop request
    std::string path;
    std::string error;
    uint64_t bytes = 0;   // written so far, header included
    std::string pending;  // rows of the record being made

    CsvFile() = default;
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;
    ~CsvFile() { close(); }

    bool open(const std::string& name, const char* header);
    bool isopen() const { return file.isopen(); }
    // After a checkpoint: the file cut to the place it had then (see
    // OutStream::reopen), or left closed with the error it had.
    bool reopen(const std::string& name, int64_t place, std::string& why);
    void add(const std::string& text);
    // Ends a record: writes it, and on failure closes with the message.
    void flush();
    bool close();
};

// What the lineage knows of the ant in one slot.
struct SlotRecord {
    uint64_t id = 0;                    // 0: the slot is not active
    uint64_t born = 0;                  // breedings run when it was born
    uint64_t parent1 = 0, parent2 = 0;  // 0: none
    uint64_t genome = 0;                // hash of its rows in use, as last seen
};

// The hub the runner installs in the world's hooks. At each breeding it
// calls, in order, the score log, colony statistics, lineage, ant records
// and snapshots.
class Records {
  public:
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // Creates the files and the snapshot folder; false with a message (what
    // was made stays open until close).
    bool open(const RecordsOptions& o, std::string& error);
    // The options alone, for a run that goes on from a checkpoint.
    void use(const RecordsOptions& o);
    // Installs the hooks; scores, when given and open, logs through them.
    void attach(World& w, ScoreLog* scores);
    // Closes every file; the failures so far, one a line.
    std::string close();
    // Closes every file and removes those open made (a refused run).
    void discard();

    // The state a checkpoint keeps. Record moments come from the world's
    // breedingsrun (breeding b is recorded when b is a multiple of the
    // record's every), so they need nothing of their own.
    RecordsOptions options;
    bool tracking = false;  // lineage or ant records: ids are kept
    uint64_t nextid = 1;
    SlotRecord slots[MAXCOLONIES][MAXANTS];
    uint64_t snapshotswritten = 0;
    bool snapshotsfailed = false;
    std::string snapshoterror;
    CsvFile colonystats, antstats, lineage, genomes;

    // A checkpoint's section: ids, slots, snapshots and the place and error
    // of each file. restore sets state only (the options given by use
    // first); checkresume then looks at the files, creating nothing, and
    // resume opens them where they were and removes snapshots taken after
    // breeding (a run stopped after the checkpoint wrote them).
    void save(ByteWriter& out);
    bool restore(ByteReader& in, std::string& error);
    bool checkresume(std::string& error) const;
    bool resume(uint64_t breeding, std::string& error);

    void runstart(World& w);
    void beforebreeding(World& w);
    void afterbreeding(World& w);

  private:
    // What one colony's breeding replaced, by method (0 or 1 each).
    struct Replaced {
        int sex = 0, clone = 0, zap = 0;
    };
    // Energies of the interval, taken before the ranking zeroes them.
    struct Energies {
        int16_t min = 0, max = 0;
        int32_t sum = 0;
        int n = 0;
    };
    // from: the parent whose genome the child's is told against, or null.
    void birth(const World& w, int colony, int slot, const char* method, uint64_t p1, uint64_t p2, uint64_t genome,
               const Genes* from = nullptr);
    // Slots made active, or given another genome, outside a breeding.
    void checkslots(const World& w);
    // Keeps a copy of the slot's genome as it is now.
    void keep(int colony, int slot, const Ant& a, int states);
    Replaced births(const World& w, int colony);
    void writecolonystats(const World& w, const Replaced replaced[MAXCOLONIES]);
    void writeantstats(const World& w);
    void writesnapshot(World& w);

    ScoreLog* scores_ = nullptr;
    std::vector<std::string> made_;  // files open created
    // Taken before a breeding and used after it, in the same cycle: never
    // held over a checkpoint.
    Energies energies_[MAXCOLONIES];
    int64_t places_[4] = {-2, -2, -2, -2};  // restored places of the files, -2 closed
    // Each slot's genome as its last birth left it (knownstates_ rows of
    // it), so that a change is found by comparing rows, not by hashing
    // every ant; a breeding's parents are read from here before their
    // children overwrite them. After a restore the next look goes by the
    // hashes, the copies being gone.
    GenomeTables known_[MAXCOLONIES][MAXANTS];
    int knownstates_[MAXCOLONIES][MAXANTS] = {};
    bool byhash_ = false;
};

}  // namespace quorl
