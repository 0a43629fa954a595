/*
 * Saves a headless run at a cycle and brings it back so that it goes on from there. On the way
 * out, Checkpointer::attach hooks write into the platform; text gathers the sections run,
 * platform, world and one for each part, and checkpointtext packs them behind a readable head with
 * a checksum. On the way back, loadresume reads the file and fits the command line to it,
 * checkresumeoutputs tests the files to be continued, and restorerun fills platform and world. The
 * bytes carry no field names, so each put function and its get function must agree on order and
 * widths, and a change to one needs the same change in the other.
 */
#include "program/headless/checkpoint.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "behaviour/step.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/headless/outputs.h"
#include "program/program.h"

namespace quorl {

namespace {

constexpr size_t MAXNAME = 4096;  // a path or a file-prompt name
constexpr size_t MAXSCRIPT = MAXSCRIPTFILE;
// The reader refuses a file with more sections. Three are the run's own, which leaves room for 61
// parts.
constexpr size_t MAXSECTIONS = 64;

std::string hex64(uint64_t v) {
    // Sixteen digits and the closing zero. The width is fixed by the padding, so 255 gives
    // 00000000000000ff, and readcheckpoint relies on it when it measures the checksum line.
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

// --- the world ---------------------------------------------------------

void putant(const Ant& a, ByteWriter& out) {
    // getant reads these in the same order and widths. Leaving one out would shift everything
    // behind it, in this ant and in all that follow.
    out.i16(a.color);
    out.i16(a.directions);
    out.i16(a.predator);
    out.i16(a.prey);
    out.i16s(a.dx);
    out.i16s(a.dy);
    out.i16(a.x);
    out.i16(a.y);
    out.i16(a.energy);
    out.u8(a.direction);
    out.u8(a.state);
    out.u8(a.readcolor);
    out.u8(a.footprint);
    out.u8(a.writecode);
    out.i16s(a.trailx);
    out.i16s(a.traily);
    out.i16(a.trailpos);
    out.i16(a.trailfull);
    out.bytes(a.turn, sizeof a.turn);
    out.bytes(a.newstate, sizeof a.newstate);
    out.bytes(a.ownwrite, sizeof a.ownwrite);
}

bool getant(Ant& a, ByteReader& in) {
    // All fields are read before anything is judged, so that a bad ant still leaves the reader at
    // the start of the next one.
    a.color = in.i16();
    a.directions = in.i16();
    a.predator = in.i16();
    a.prey = in.i16();
    in.i16s(a.dx);
    in.i16s(a.dy);
    a.x = in.i16();
    a.y = in.i16();
    a.energy = in.i16();
    a.direction = in.u8();
    a.state = in.u8();
    a.readcolor = in.u8();
    a.footprint = in.u8();
    a.writecode = in.u8();
    in.i16s(a.trailx);
    in.i16s(a.traily);
    a.trailpos = in.i16();
    a.trailfull = in.i16();
    in.bytes(a.turn, sizeof a.turn);
    in.bytes(a.newstate, sizeof a.newstate);
    in.bytes(a.ownwrite, sizeof a.ownwrite);
    // What a step indexes by: its headings (a modulus) and its ring slot.
    return a.directions >= 1 && a.directions <= HEADINGSLOTS && a.trailpos >= 0 && a.trailpos < TRAILSLOTS;
}

void putcolony(const Colony& c, ByteWriter& out) {
    out.i16(c.color);
    out.i16(c.directions);
    out.i16(c.zaprate);
    out.i16(c.breedmethods);
    out.i16s(c.dx);
    out.i16s(c.dy);
    out.i16(c.antcount);
    out.i16(c.score);
    out.i16s(c.rank);
    // Every slot is written, not just the first antcount, so the amount of data does not depend on
    // how many ants are counted. The pointers are followed unchecked and must all be set.
    for (const Ant* a : c.ants) putant(*a, out);
}

bool getcolony(Colony& c, ByteReader& in) {
    c.color = in.i16();
    c.directions = in.i16();
    c.zaprate = in.i16();
    c.breedmethods = in.i16();
    in.i16s(c.dx);
    in.i16s(c.dy);
    c.antcount = in.i16();
    c.score = in.i16();
    in.i16s(c.rank);
    // The headings are held from 1 because they serve as a divisor, and the ranks to 0 up to
    // MAXANTS - 1.
    bool ok = c.directions >= 1 && c.directions <= HEADINGSLOTS;
    for (int16_t r : c.rank) ok = ok && r >= 0 && r < MAXANTS;
    // getant stands on the left of && so that it runs even when ok is already false; the other way
    // round a bad colony would stop the reading in the middle of its ants.
    for (Ant* a : c.ants) ok = getant(*a, in) && ok;
    return ok;
}

void putparams(const Params& p, ByteWriter& out) {
    // The order in this list is the order in the file, and the list in getparams has to match it
    // name by name.
    for (int16_t v : {p.preyvalue, p.predatorvalue, p.foodvalue, p.crapvalue, p.wallvalue, p.gametype, p.traillength,
                      p.antspercolony, p.colonycount, p.statesperant, p.breedcycles, p.screenwrap, p.dirset,
                      p.linetrails, p.thicklines, p.trailserased, p.bodylines})
        out.i16(v);
    out.i16s(p.colonycolor);
}

void getparams(Params& p, ByteReader& in) {
    for (int16_t* v : {&p.preyvalue, &p.predatorvalue, &p.foodvalue, &p.crapvalue, &p.wallvalue, &p.gametype,
                       &p.traillength, &p.antspercolony, &p.colonycount, &p.statesperant, &p.breedcycles, &p.screenwrap,
                       &p.dirset, &p.linetrails, &p.thicklines, &p.trailserased, &p.bodylines})
        *v = in.i16();
    in.i16s(p.colonycolor);
}

// The scalars of the world, in one list for both directions.
template <typename F>
void worldscalars(World& w, F&& each) {
    // putworld and getworld both walk this list, one writing and one assigning, so a scalar added
    // here is saved and restored together. Its place in the list is its place in the file.
    for (int16_t* v : {&w.sim.cyclecount,
                       &w.controls.slowdown,
                       &w.sim.seed,
                       &w.controls.paused,
                       &w.controls.quitrequested,
                       &w.screen.intextmode,
                       &w.controls.panelopen,
                       &w.sim.mazeon,
                       &w.sim.foodon,
                       &w.screen.graphdriver,
                       &w.screen.graphmode,
                       &w.screen.detecteddriver,
                       &w.screen.detectedmode,
                       &w.screen.maxx,
                       &w.screen.maxy,
                       &w.screen.maxcolor,
                       &w.sim.antsallocated,
                       &w.sim.mazex,
                       &w.sim.mazey,
                       &w.sim.foodcount,
                       &w.screen.scrambled,
                       &w.scoreline.shown,
                       &w.mouse.cursorx,
                       &w.mouse.cursory,
                       &w.mouse.cursorshown,
                       &w.mouse.motionx,
                       &w.mouse.motiony,
                       &w.mouse.warnnomouse})
        each(*v);
}

// --- the run -------------------------------------------------------------

void putrun(const RunConfig& c, const RunResult& r, uint64_t cycle, int64_t textplace, int64_t scoresplace,
            const std::string& scoreserror, ByteWriter& out) {
    // The cycle comes first and is what getrun puts into Resume; the cycle line in the file's head
    // is not used for that.
    out.u64(cycle);
    const HeadlessOptions& o = c.options;
    out.i16(o.driver);
    out.i16(o.mode);
    out.flag(o.clockgiven);
    out.i64(o.clock);
    out.flag(o.mouse);
    out.u64(o.cycles);
    out.text(o.textfile);
    out.text(o.screenfile);
    out.text(o.framesdir);
    out.u64(o.every);
    out.text(c.keys);
    out.text(c.scoresfile);
    out.text(c.worldfile);
    out.flag(c.replaceframes);
    out.flag(c.settings.given);
    out.flag(c.settings.hasbase);
    for (int16_t v : c.settings.base) out.i16(v);
    // A list is written as its count and then its items, here an index of a parameter and its
    // value. The events below do the same, with a list of changes inside each event.
    out.u32(static_cast<uint32_t>(c.settings.changes.size()));
    for (auto [index, value] : c.settings.changes) {
        out.i32(index);
        out.i16(value);
    }
    out.text(c.start.file);
    out.u8(c.start.kind == FileKind::World ? 1 : 0);
    out.flag(c.start.skiptitle);
    out.u64(c.checkpointevery);
    out.u32(static_cast<uint32_t>(c.events.size()));
    for (const RunEvent& e : c.events) {
        out.u64(e.cycle);
        out.text(e.keys);
        out.u32(static_cast<uint32_t>(e.set.size()));
        for (auto [index, value] : e.set) {
            out.i32(index);
            out.i16(value);
        }
    }
    const RecordsOptions& k = c.records;
    for (const std::string* name : {&k.colonystats, &k.antstats, &k.lineage, &k.genomes, &k.snapshotdir})
        out.text(*name);
    for (uint64_t every : {k.colonyevery, k.antevery, k.snapshotevery}) out.u64(every);
    out.flag(r.started);
    for (int16_t v : r.settings) out.i16(v);
    out.i16(r.clockseed);
    out.i64(r.clock);
    // Where the output files stood at this cycle, so that a continued run can go on writing at
    // that place. getrun expects -2 where the file's name is empty.
    out.i64(textplace);
    out.i64(scoresplace);
    out.text(scoreserror);
}

bool getrun(Resume& z, ByteReader& in, std::string& error) {
    RunConfig& c = z.config;
    RunResult& r = z.result;
    z.cycle = in.u64();
    HeadlessOptions& o = c.options;
    o.driver = in.i16();
    o.mode = in.i16();
    o.clockgiven = in.flag();
    o.clock = in.i64();
    o.mouse = in.flag();
    o.cycles = in.u64();
    o.textfile = in.text(MAXNAME);
    o.screenfile = in.text(MAXNAME);
    o.framesdir = in.text(MAXNAME);
    o.every = in.u64();
    c.keys = in.text(MAXSCRIPT);
    c.scoresfile = in.text(MAXNAME);
    c.worldfile = in.text(MAXNAME);
    c.replaceframes = in.flag();
    c.settings.given = in.flag();
    c.settings.hasbase = in.flag();
    for (int16_t& v : c.settings.base) v = in.i16();
    // A count is held to a limit before its loop, and the loop also ends as soon as the reader has
    // failed. Without both, a damaged count could fill memory with empty entries.
    uint32_t n = in.u32();
    if (n > MAXSCRIPT) in.fail();
    for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        int index = in.i32();
        int16_t value = in.i16();
        // The index must name one of the parameters. The pair is still appended after a failure,
        // but the loop then ends and the whole run is refused at done().
        if (index < 0 || index >= PARAMFIELDS) in.fail();
        c.settings.changes.emplace_back(index, value);
    }
    c.start.file = in.text(MAXNAME);
    c.start.kind = in.u8() ? FileKind::World : FileKind::Parameters;
    c.start.skiptitle = in.flag();
    c.checkpointevery = in.u64();
    uint32_t events = in.u32();
    if (events > MAXSCRIPT) in.fail();
    for (uint32_t i = 0; i < events && !in.failed(); ++i) {
        RunEvent& e = c.events.emplace_back();
        e.cycle = in.u64();
        e.keys = in.text(MAXSCRIPT);
        uint32_t sets = in.u32();
        if (sets > PARAMFIELDS) in.fail();
        for (uint32_t j = 0; j < sets && !in.failed(); ++j) {
            int index = in.i32();
            int16_t value = in.i16();
            if (index < 0 || index >= PARAMFIELDS) in.fail();
            e.set.emplace_back(index, value);
        }
    }
    RecordsOptions& k = c.records;
    for (std::string* name : {&k.colonystats, &k.antstats, &k.lineage, &k.genomes, &k.snapshotdir})
        *name = in.text(MAXNAME);
    for (uint64_t* every : {&k.colonyevery, &k.antevery, &k.snapshotevery}) *every = in.u64();
    r.started = in.flag();
    for (int16_t& v : r.settings) v = in.i16();
    r.clockseed = in.i16();
    r.clock = in.i64();
    z.textplace = in.i64();
    z.scoresplace = in.i64();
    z.scoreserror = in.text(MAXNAME * 2);
    // Returns with error still empty, and the caller then says that the run does not read.
    if (!in.done()) return false;
    // The check works on a copy, so the restored events stay as they were stored. A copy that
    // comes back with another length is refused too.
    std::vector<RunEvent> sorted = c.events;
    std::string why;
    // These are rules between the fields, which the bytes alone cannot show. A frame directory and
    // its interval are both set or both absent, genomes need a lineage, and a limit may not lie
    // behind the run: cycles 100 at cycle 150 is refused, while a limit of 0 skips that test.
    if ((!checkevents(sorted, 0, why) || sorted.size() != c.events.size()) || (o.framesdir.empty() != (o.every == 0)) ||
        (o.textfile.empty() && z.textplace != -2) || (c.scoresfile.empty() && z.scoresplace != -2) ||
        z.textplace < -2 || z.scoresplace < -2 || (o.cycles && o.cycles < z.cycle) || k.colonyevery == 0 ||
        k.antevery == 0 || (!k.genomes.empty() && k.lineage.empty()) ||
        (k.snapshotdir.empty() != (k.snapshotevery == 0))) {
        error = "its run is not one this program makes";
        return false;
    }
    return true;
}

// Takes the names of from's outputs into to, where each is on or off alike.
bool moveoutputs(const RunConfig& from, RunConfig& to) {
    HeadlessOptions& o = to.options;
    const HeadlessOptions& f = from.options;
    RecordsOptions& k = to.records;
    const RecordsOptions& g = from.records;
    std::pair<const std::string*, std::string*> names[] = {
        {&f.textfile, &o.textfile},         {&f.screenfile, &o.screenfile},   {&f.framesdir, &o.framesdir},
        {&from.scoresfile, &to.scoresfile}, {&from.worldfile, &to.worldfile}, {&g.colonystats, &k.colonystats},
        {&g.antstats, &k.antstats},         {&g.lineage, &k.lineage},         {&g.genomes, &k.genomes},
        {&g.snapshotdir, &k.snapshotdir}};
    // All pairs are compared before the first name is changed, so a refusal leaves to as it was.
    // An output cannot be switched on or off this way, only renamed.
    for (auto [given, theirs] : names)
        if (given->empty() != theirs->empty()) return false;
    for (auto [given, theirs] : names) *theirs = *given;
    return true;
}

const std::string* findsection(const Sections& sections, const std::string& name) {
    // The result points into sections, so it is good only while that list is unchanged; null means
    // there is no such section.
    for (const auto& [n, data] : sections)
        if (n == name) return &data;
    return nullptr;
}

}  // namespace

void putworld(const World& cw, ByteWriter& out) {
    World& w = const_cast<World&>(cw);  // read only: one list serves both directions
    putparams(w.sim.params, out);
    for (const Colony* c : w.sim.colonies) putcolony(*c, out);
    out.i16s(w.sim.colonyrank);
    // The lambda only reads v. That is what the const_cast above depends on, as worldscalars hands
    // out references that could be written through.
    worldscalars(w, [&](int16_t& v) { out.i16(v); });
    out.u16(w.sim.randstate);
    out.u16(w.sim.randcount);
    out.i16s(w.sim.foodx);
    out.i16s(w.sim.foody);
    out.i16s(w.sim.foodxradius);
    out.i16s(w.sim.foodyradius);
    out.flag(w.screen.graphicsdetected);
    out.flag(w.screen.palettesaved);
    out.bytes(w.screen.savedpalette, sizeof w.screen.savedpalette);
    out.i16s(w.screen.scramblered);
    out.i16s(w.screen.scramblegreen);
    out.i16s(w.screen.scrambleblue);
    out.bytes(w.scoreline.texts, sizeof w.scoreline.texts);
    out.u32(w.mouse.lastpress);
    for (uint16_t r : {w.mouse.regs.ax, w.mouse.regs.bx, w.mouse.regs.cx, w.mouse.regs.dx}) out.u16(r);
    out.text(w.prompts.paramfilename);
    out.text(w.prompts.worldfilename);
    out.u64(w.sim.cyclesrun);
    out.u64(w.sim.breedingsrun);
}

bool getworld(World& w, ByteReader& in, std::string& error) {
    // The world is overwritten as the bytes come in, so after a failure it is half filled and must
    // not be run. Its colonies and ants must exist already, since they are filled through their
    // pointers.
    getparams(w.sim.params, in);
    bool ok = true;
    // getcolony comes first in the && for the same reason as getant does in getcolony: every
    // colony must be read to keep the reader in step.
    for (Colony* c : w.sim.colonies) ok = getcolony(*c, in) && ok;
    in.i16s(w.sim.colonyrank);
    worldscalars(w, [&](int16_t& v) { v = in.i16(); });
    w.sim.randstate = in.u16();
    w.sim.randcount = in.u16();
    in.i16s(w.sim.foodx);
    in.i16s(w.sim.foody);
    in.i16s(w.sim.foodxradius);
    in.i16s(w.sim.foodyradius);
    w.screen.graphicsdetected = in.flag();
    w.screen.palettesaved = in.flag();
    in.bytes(w.screen.savedpalette, sizeof w.screen.savedpalette);
    in.i16s(w.screen.scramblered);
    in.i16s(w.screen.scramblegreen);
    in.i16s(w.screen.scrambleblue);
    in.bytes(w.scoreline.texts, sizeof w.scoreline.texts);
    w.mouse.lastpress = in.u32();
    for (uint16_t* r : {&w.mouse.regs.ax, &w.mouse.regs.bx, &w.mouse.regs.cx, &w.mouse.regs.dx}) *r = in.u16();
    w.prompts.paramfilename = in.text(MAXNAME);
    w.prompts.worldfilename = in.text(MAXNAME);
    w.sim.cyclesrun = in.u64();
    w.sim.breedingsrun = in.u64();
    if (!in.done()) return false;
    // What the cycle indexes by, held to the bounds of its tables.
    const Params& p = w.sim.params;
    // A checksum shows only that the file is as it was written, so the values are tested as well.
    // A count of 0 colonies or a trail length of 1 is refused here.
    ok = ok && p.colonycount >= 1 && p.colonycount <= MAXCOLONIES && p.statesperant >= 1 &&
         p.statesperant <= MAXSTATES && p.traillength >= 2 && p.traillength <= TRAILSLOTS && p.dirset >= 0 &&
         p.dirset <= 9;
    for (int16_t r : w.sim.colonyrank) ok = ok && r >= 0 && r < MAXCOLONIES;
    if (!ok) error = "its world breaks the bounds of the records";
    return ok;
}

// Returns an empty string when zlib fails, which Checkpointer::write takes as a failure, so no
// file is written from it.
std::string checkpointtext(const Sections& sections, uint64_t cycle) {
    ByteWriter body;
    body.u32(static_cast<uint32_t>(sections.size()));
    for (const auto& [name, data] : sections) {
        body.text(name);
        body.text(data);
    }
    const std::string& raw = body.str();
    // The worst size that zlib can need. compress2 takes stored as the room there is and sets it
    // to the length used, to which packed is then cut.
    uLongf stored = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(stored, '\0');
    // The fastest level: the screen and the trails pack well at any.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &stored, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 1) != Z_OK)
        return {};
    packed.resize(stored);
    std::string head = std::string(CHECKPOINTMAGIC) + "\nformat " + std::to_string(CHECKPOINTFORMAT) +
                       "\nprogram quorl-headless " + version() + "\ncycle " + std::to_string(cycle) + "\nbody " +
                       std::to_string(packed.size()) + " " + std::to_string(raw.size()) + " zlib\n";
    // The hash of the head is the start value for the hash of the body, so one sum covers both, in
    // that order. The checksum line itself is not covered, and the reader has to leave it out as
    // well.
    uint64_t sum = fnv1a64(packed, fnv1a64(head));
    return head + "fnv1a64 " + hex64(sum) + "\n" + packed;
}

bool readcheckpoint(const std::string& path, Sections& sections, std::string& error) {
    std::string file, why;
    auto refuse = [&](const std::string& what) {
        error = path + " " + what;
        return false;
    };
    // Asked first so that a directory gets a message of its own and not a read error.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return refuse("is a directory, not a checkpoint");
    if (!readbounded(path, MAXCHECKPOINT, file, why)) return refuse("cannot be read (" + why + ")");
    // The lines of the head, each checked as it comes.
    size_t at = 0;
    std::vector<std::string> lines;
    // At most six lines of up to 200 characters are taken, so a file of another kind gives few
    // lines or none. After six lines, at is the first byte of the packed body.
    for (int i = 0; i < 6; ++i) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos || end - at > 200) break;
        lines.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    const std::string magic = std::string(CHECKPOINTMAGIC) + "\n";
    // A file that ends inside the magic but matches as far as it goes is called cut short, not
    // foreign. An empty file falls through to the next test.
    if (!file.empty() && file.size() < magic.size() && magic.compare(0, file.size(), file) == 0)
        return refuse("is a damaged checkpoint (its head is cut short)");
    if (lines.empty() || lines[0] != CHECKPOINTMAGIC) return refuse("is not a quorl-headless checkpoint");
    if (lines.size() < 6) return refuse("is a damaged checkpoint (its head is cut short)");
    // Format and version are tested before the checksum, so an intact file from another version is
    // told apart from a damaged one.
    if (lines[1] != "format " + std::to_string(CHECKPOINTFORMAT))
        return refuse("is a checkpoint of another format (" + lines[1] + ", this program reads format " +
                      std::to_string(CHECKPOINTFORMAT) + ")");
    if (lines[2] != std::string("program quorl-headless ") + version())
        return refuse("is a checkpoint of another version (" + lines[2] + "); only quorl-headless " + version() +
                      " goes on from it exactly");
    unsigned long long stored = 0, size = 0;
    char kind[8] = {};
    int got = std::sscanf(lines[4].c_str(), "body %llu %llu %7s", &stored, &size, kind);
    // size is bounded here because it decides how much memory is taken for inflating. The last
    // line must be 24 characters, 8 for "fnv1a64 " and 16 for the digits.
    if (lines[3].rfind("cycle ", 0) != 0 || got != 3 || std::strcmp(kind, "zlib") != 0 || size > 4 * MAXCHECKPOINT ||
        lines[5].size() != 24 || lines[5].rfind("fnv1a64 ", 0) != 0)
        return refuse("is a damaged checkpoint (its head does not read)");
    if (file.size() - at != stored)
        return refuse("is a damaged checkpoint (" + std::to_string(file.size() - at) + " bytes of body, not " +
                      std::to_string(stored) + ": cut short or added to)");
    const std::string_view packed = std::string_view(file).substr(at);
    // The head as it was hashed, without the checksum line and its line feed. For a file of 1000
    // bytes with 800 of body, at is 200 and the head is 1000 - 800 - 24 - 1 = 175 bytes.
    const size_t headlength = file.size() - stored - lines[5].size() - 1;
    if (hex64(fnv1a64(packed, fnv1a64(std::string_view(file).substr(0, headlength)))) != lines[5].substr(8))
        return refuse("is a damaged checkpoint (its checksum does not match)");
    std::string raw(size, '\0');
    // uncompress takes rawsize as the room and sets it to the length made. A body that inflates to
    // less than the head says is refused by the comparison after it.
    uLongf rawsize = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawsize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawsize != size)
        return refuse("is a damaged checkpoint (its body does not inflate)");
    ByteReader in(raw);
    uint32_t n = in.u32();
    if (n > MAXSECTIONS) in.fail();
    sections.clear();
    for (uint32_t i = 0; i < n && !in.failed(); ++i) {
        std::string name = in.text(200);
        std::string data = in.text(raw.size());
        // findsection would return the first of two and hide the second, so a repeated name is
        // refused.
        if (findsection(sections, name)) return refuse("holds the section " + name + " twice");
        sections.emplace_back(std::move(name), std::move(data));
    }
    if (!in.done()) return refuse("is a damaged checkpoint (its sections do not read)");
    // loadresume and restorerun follow the result of findsection for these three without asking
    // for null; this loop is what allows it.
    for (const char* needed : {"run", "platform", "world"})
        if (!findsection(sections, needed)) return refuse(std::string("has no section ") + needed);
    return true;
}

bool loadresume(const RunConfig& asked, Resume& z, std::string& error) {
    // Fills z.sections, which must stay until restorerun, since only the run section is read here.
    if (!readcheckpoint(asked.resumefile, z.sections, error)) return false;
    ByteReader in(*findsection(z.sections, "run"));
    std::string why;
    if (!getrun(z, in, why)) {
        error = asked.resumefile + " is a damaged checkpoint (" + (why.empty() ? "its run does not read" : why) + ")";
        return false;
    }
    RunConfig& c = z.config;
    // The outputs named beside --resume must be the checkpoint's own: its
    // files hold the run so far.
    auto same = [&](const std::string& option, const std::string& mine, const std::string& theirs) {
        // Only options named on the command line are compared; one left out takes the checkpoint's
        // value without a word. With a run that began a.txt, --text b.txt is refused and no --text
        // at all is fine.
        for (const std::string& g : asked.resumegiven)
            if (g == option && mine != theirs) {
                error = option + " " + (mine.empty() ? "(none)" : mine) + " is not the checkpoint's (" +
                        (theirs.empty() ? "none" : theirs) + "): a continued run writes the files it began";
                return false;
            }
        return true;
    };
    const HeadlessOptions& a = asked.options;
    // An interval of 0 becomes an empty string, so that "not set" looks alike on both sides and
    // the message can say none.
    const std::string every = a.every ? std::to_string(a.every) : "", theirevery = std::to_string(c.options.every);
    if (!same("--text", a.textfile, c.options.textfile) || !same("--screen", a.screenfile, c.options.screenfile) ||
        !same("--scores", asked.scoresfile, c.scoresfile) || !same("--world", asked.worldfile, c.worldfile) ||
        !same("--frames", a.framesdir, c.options.framesdir) ||
        !same("--every", every, c.options.framesdir.empty() ? "" : theirevery))
        return false;
    const RecordsOptions &ak = asked.records, &k = c.records;
    // The stored interval counts only while its output is on. Naming --colony-stats-every beside a
    // checkpoint without colony statistics is therefore refused, whatever number it held.
    auto number = [](uint64_t v, bool on) { return on ? std::to_string(v) : std::string(); };
    // Interval and directory are joined as they are typed, such as "500 snaps", so that one
    // comparison covers both values of the option.
    const std::string snapshots = ak.snapshotdir.empty() ? "" : std::to_string(ak.snapshotevery) + " " + ak.snapshotdir;
    const std::string theirsnapshots =
        k.snapshotdir.empty() ? "" : std::to_string(k.snapshotevery) + " " + k.snapshotdir;
    if (!same("--colony-stats", ak.colonystats, k.colonystats) ||
        !same("--colony-stats-every", std::to_string(ak.colonyevery), number(k.colonyevery, !k.colonystats.empty())) ||
        !same("--ant-stats", ak.antstats, k.antstats) ||
        !same("--ant-stats-every", std::to_string(ak.antevery), number(k.antevery, !k.antstats.empty())) ||
        !same("--lineage", ak.lineage, k.lineage) || !same("--genomes", ak.genomes, k.genomes) ||
        !same("--snapshot-every", snapshots, theirsnapshots))
        return false;
    if (asked.resumemoved && !moveoutputs(asked, c)) {
        error = asked.resumefile + " names other outputs than its run's";
        return false;
    }
    // 0 keeps the checkpoint's own limit. From a checkpoint at cycle 5000, --cycles 4000 is
    // refused, and --cycles 5000 passes because only a lower number is an error.
    if (a.cycles) {
        if (a.cycles < z.cycle) {
            error = "--cycles " + std::to_string(a.cycles) + " is below the checkpoint's cycle " +
                    std::to_string(z.cycle) + " (the limit counts from the run's start)";
            return false;
        }
        c.options.cycles = a.cycles;
    }
    // These are not stored in the checkpoint and come from the new command line. Without a
    // checkpoint file named, later checkpoints replace the one the run is resumed from; an
    // interval of 0 keeps the stored one.
    c.quiet = asked.quiet;
    c.cyclecounter = asked.cyclecounter;
    c.resumefile = asked.resumefile;
    c.checkpointfile = asked.checkpointfile.empty() ? asked.resumefile : asked.checkpointfile;
    if (asked.checkpointevery) c.checkpointevery = asked.checkpointevery;
    z.result.resumedat = z.cycle;
    return true;
}

bool checkresumeoutputs(const Resume& z, std::string& error) {
    const RunConfig& c = z.config;
    std::string why;
    // A place of -2 skips the check, as there is no such file to go on with. The text and the
    // scores are tested on their own because they are continued from a given place.
    if (z.textplace >= -1 && !checkreopen(c.options.textfile, z.textplace, why)) {
        error = "cannot go on writing " + c.options.textfile + " (" + why + ")";
        return false;
    }
    if (z.scoresplace >= -1 && !checkreopen(c.scoresfile, z.scoresplace, why)) {
        error = "cannot go on writing " + c.scoresfile + " (" + why + ")";
        return false;
    }
    // The picture, and a frame directory that may hold the run's frames.
    HeadlessOptions rest;
    rest.screenfile = c.options.screenfile;
    rest.framesdir = c.options.framesdir;
    return checkoutputs(rest, "", true, error);
}

bool restorerun(const Resume& z, HeadlessPlatform& platform, World& world, const std::vector<CheckpointPart>& parts,
                std::string& error) {
    const std::string& path = z.config.resumefile;
    auto damaged = [&](const std::string& section, const std::string& why) {
        error = path + " is a damaged checkpoint (its " + section + ": " + (why.empty() ? "does not read" : why) + ")";
        return false;
    };
    // Sections that no part claims are looked for before platform or world is touched. Together
    // with the loop over parts below, this makes the parts of the run and of the checkpoint agree
    // both ways.
    for (const auto& [name, data] : z.sections) {
        if (name == "run" || name == "platform" || name == "world") continue;
        bool known = false;
        for (const CheckpointPart& part : parts) known = known || part.name == name;
        if (!known) {
            error = path + " holds a section this run does not know: " + name;
            return false;
        }
    }
    std::string why;
    ByteReader p(*findsection(z.sections, "platform"));
    // done() is asked after each restore, so that a section with bytes left over is refused like
    // one that is too short.
    if (!platform.restorestate(p, why) || !p.done()) return damaged("platform", why);
    // getworld fills colonies and ants through their pointers, so they have to be made before it
    // runs.
    makecolonies(world);
    ByteReader w(*findsection(z.sections, "world"));
    if (!getworld(world, w, why)) return damaged("world", why);
    // The cycle reads the genomes from their packed tables and the ants'
    // places as screen offsets, which the checkpoint leaves out: made again
    // from what was just read.
    rebuildhot(world);
    // The cycle is held in three places, the run, the world and the platform. Unless all agree,
    // the sections do not belong to the same moment.
    if (world.sim.cyclesrun != z.cycle || platform.cycle() != z.cycle)
        return damaged("world", "its cycle is not the run's");
    for (const CheckpointPart& part : parts) {
        const std::string* data = findsection(z.sections, part.name);
        if (!data) {
            error = path + " has no section " + part.name;
            return false;
        }
        ByteReader in(*data);
        // Each part reads from a reader of its own, so it cannot run into its neighbour's data. A
        // failure here comes after platform and world are already filled, so the caller must give
        // up both.
        if (!part.restore(in, why) || !in.done()) return damaged(part.name, why);
    }
    return true;
}

bool resumeframes(const std::string& dir, uint64_t keep, std::string& error) {
    std::error_code ec;
    // The error code is not looked at: if the directory could not be made, opendir fails next and
    // gives the reason.
    std::filesystem::create_directories(dir, ec);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = "cannot read the frame directory " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    // The names are collected first and removed after closedir, because taking entries away while
    // readdir walks the directory leaves it open which ones it still returns. With keep at 300,
    // the frame of 301 goes and that of 300 stays; d_name + 5 steps over the five characters
    // before the number.
    std::vector<std::string> later;
    while (dirent* e = ::readdir(d))
        if (isframename(e->d_name) && std::strtoull(e->d_name + 5, nullptr, 10) > keep) later.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : later) {
        std::string file = dir + "/" + name;
        // The first frame that cannot be removed ends the work; those before it are already gone.
        if (::unlink(file.c_str()) != 0) {
            error = "cannot remove the later frame " + file + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

void Checkpointer::attach(HeadlessPlatform& p) {
    p.checkpointevery = config->checkpointevery;
    // The callback captures nothing and gets its object through this pointer, so the Checkpointer
    // must stay alive and at its address while the platform may call it.
    p.checkpointcontext = this;
    p.oncheckpoint = [](World& w, void* self) { static_cast<Checkpointer*>(self)->write(w); };
}

std::string Checkpointer::text(const World& w) const {
    Sections sections;
    ByteWriter run, plat, world;
    // The run section and the head both take their cycle from the world, which restorerun later
    // compares with the platform's. config, result, platform and scores are followed unchecked and
    // must be set before the first checkpoint.
    putrun(*config, *result, w.sim.cyclesrun, platform->textplace(), scores->file.length(), scores->error, run);
    platform->savestate(plat);
    putworld(w, world);
    sections.emplace_back("run", run.take());
    sections.emplace_back("platform", plat.take());
    sections.emplace_back("world", world.take());
    // Parts are found again by name, so their order is free, but two with one name would make a
    // file that readcheckpoint refuses.
    for (const CheckpointPart& part : parts) {
        ByteWriter out;
        part.save(out);
        sections.emplace_back(part.name, out.take());
    }
    return checkpointtext(sections, w.sim.cyclesrun);
}

void Checkpointer::write(const World& w) {
    std::string data = text(w), why;
    // Empty data is tested first, so a state that did not pack leaves an earlier checkpoint file
    // as it is.
    if (!data.empty() && writewhole(config->checkpointfile, data, why)) {
        ++written;
        return;
    }
    if (data.empty()) why = "the state did not pack";
    // The count goes up at each failure, but the message is set only when it was 0 before, so
    // error keeps the first cause.
    if (!failures++) error = "cannot write the checkpoint " + config->checkpointfile + " (" + why + ")";
}

}  // namespace quorl
