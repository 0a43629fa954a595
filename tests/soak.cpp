/*
 * Plays random key scripts to the whole program, one session after another, until enough cycles
 * have run or something fails. For each seed runsoak makes a script, parses it and gives the items
 * to a SoakPlatform, which quorlmain reads through getch and reports to through cycledone. These
 * two hooks count keys and cycles, check the world and now and then spoil a saved file; a broken
 * invariant leaves the program as a SoakStop. The sessions add to one SoakResult and one table of
 * keys seen. Each moves the working directory of the process, so two soaks cannot run side by side
 * in it.
 */
#include "tests/soak.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/headless/headless.h"
#include "program/program.h"
#include "tests/invariants.h"

namespace quorl::test {

// The index of a key here is also its index in the tables of keys seen. Scripts pick keys by
// index, so a new order or a new key changes what every seed plays. The size 66 is repeated in the
// loops below and in the header.
const char* const commandkeys[66] = {
    "ENTER", "ESC", "Q", "q", "SPACE", "!", "@", "#", "$", "%", "^", ",", ".", "0", "1", "2", "3",
    "4",     "5",   "6", "7", "8",     "9", "A", "a", "B", "b", "C", "c", "D", "d", "E", "e", "f",
    "g",     "h",   "H", "i", "I",     "j", "J", "k", "K", "l", "L", "m", "M", "n", "N", "p", "P",
    "r",     "w",   "R", "W", "s",     "t", "T", "u", "U", "v", "V", "x", "X", "y", "z",
};

namespace {

namespace fs = std::filesystem;

struct Rng {
    uint64_t s;
    // The seed is mixed first: plain splitmix streams of neighbouring seeds
    // are the same stream shifted by a step.
    explicit Rng(uint64_t seed) : s(mix(seed ^ 0x632BE59BD9B4E019ull)) {}
    // Each step can be undone (a shift folded in by xor, a product with an odd number), so two
    // different seeds never start from the same state.
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t next() { return mix(s += 0x9E3779B97F4A7C15ull); }
    // Gives 0 to n - 1. n must be at least 1, as 0 would divide by zero; callers with data that
    // may be empty test for that first.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(1000) < percent * 10; }
    template <size_t N>
    const char* pick(const char* const (&a)[N]) {
        // The length comes from the array's type, so a list can grow without a change here. An
        // entry listed several times is picked more often: ENTER is 4 of the 9 title keys.
        return a[below(static_cast<int>(N))];
    }
};

// Meant for names from the command table only: anything but the three spelt-out names is reduced
// to its first character, so "UP" would pass for 'U'.
int commandcode(const char* key) {
    std::string k = key;
    if (k == "ENTER") return 13;
    if (k == "ESC") return 27;
    if (k == "SPACE") return 32;
    return static_cast<unsigned char>(k[0]);
}

// Files the sessions save and load; the scratch directory also holds a
// directory "sub" and a plain file "file.txt".
const char* const goodnames[] = {"a.prm", "b.prm", "a.wld", "b.wld"};
const char* const loadonly[] = {"none.prm", "none.wld", "sub", "/dev/null", "file.txt", "quorl.hlp"};
// No device names among the save targets: a saver that writes a new file
// and renames it over the old one would replace the device node.
const char* const saveonly[] = {"sub", "nodir/x.prm", "file.txt/x.wld", "sub/"};
// None of these is in the command table, so they add to the keys read but not to the command keys.
const char* const otherkeys[] = {"UP",  "DOWN", "LEFT", "RIGHT", "PGUP",      "PGDN", "HOME", "END", "F1",
                                 "F10", "DEL",  "INS",  "TAB",   "BACKSPACE", "Z",    "o",    "~",   "+"};
const char* const titlekeys[] = {"ENTER", "ENTER", "ENTER", "ENTER", "h", "H", "y", "z", "SPACE"};

// Three in four names come from the same four files, so that loads often meet what an earlier save
// wrote. The rest are bad targets (15 in 100), names of 60 to 359 letters (5) and names from x0 to
// x999 (5).
std::string filename(Rng& r, bool save) {
    int roll = r.below(100);
    if (roll < 75) return r.pick(goodnames);
    if (roll < 90) return save ? r.pick(saveonly) : r.pick(loadonly);
    if (roll < 95) return std::string(static_cast<size_t>(60 + r.below(300)), 'n');
    return "x" + std::to_string(r.below(1000)) + (r.chance(50) ? ".prm" : ".wld");
}

void addkey(Rng& r, std::string& s, const char* key) {
    s += key;
    s += ' ';
    std::string k = key;
    // Buttons are read only in pause mode: a click waits at the head of the
    // script until then, so clicks follow the key that pauses.
    if (k == "SPACE" && r.chance(70)) {
        static const char* const judged[] = {"click:left", "click:right", "move:3,-2", "move:-12,7", "move:40,40"};
        for (int i = 1 + r.below(4); i > 0; --i) {
            s += r.pick(judged);
            s += ' ';
        }
        if (r.chance(30)) s += "click:both ";
    }
    // Of the 15 in 100 without a typed name half get ESC. The other half get nothing, and whatever
    // the script holds next meets the prompt.
    if (k == "r" || k == "w" || k == "R" || k == "W") {
        if (r.chance(85)) s += "type:" + filename(r, k == "w" || k == "W") + ' ';
        // A prompt may also get ESC or an empty line.
        else if (r.chance(50))
            s += "ESC ";
    }
}

// The ant bodies are never touched: only the files a later load reads.
void damagefile(Rng& r, const std::string& name) {
    // With the error code a missing file or a directory simply answers false; nothing is thrown
    // into the running program.
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) return;
    std::string data;
    {
        // The whole file is read, and the reader closed by its block, before the writer below
        // opens the same name and empties it.
        std::ifstream in(name, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    switch (r.below(6)) {
        case 0:  // cut short
            // The new size is 0 to size - 1, so a file with anything in it always gets shorter.
            // The test for empty keeps below from being called with 0.
            data.resize(data.empty() ? 0 : static_cast<size_t>(r.below(static_cast<int>(data.size()))));
            break;
        case 1:  // one byte changed
            if (!data.empty())
                data[static_cast<size_t>(r.below(static_cast<int>(data.size())))] = static_cast<char>(r.below(256));
            break;
        case 2:  // a number far out of range
            data.insert(data.empty() ? 0 : static_cast<size_t>(r.below(static_cast<int>(data.size()))),
                        r.chance(50) ? "99999999999" : "-40000");
            break;
        case 3:  // trailing rubbish
            for (int i = r.below(200); i > 0; --i) data += static_cast<char>(r.below(256));
            break;
        case 4:
            data.clear();
            break;
        default:  // the lines of the file in another order
            if (!data.empty()) {
                // The cut can fall anywhere, also within a line: "abcdef" cut at 2 becomes
                // "cdefab", and a cut at 0 changes nothing.
                size_t cut = static_cast<size_t>(r.below(static_cast<int>(data.size())));
                data = data.substr(cut) + data.substr(0, cut);
            }
            break;
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << data;
}

// Not derived from std::exception, so a handler for those on the way out of the program does not
// swallow it. runsoak catches it by its own type.
struct SoakStop {
    std::string why;
};

class SoakPlatform : public HeadlessPlatform {
  public:
    // The seed is altered by a constant before use here, so the damage follows other random
    // numbers than the script, which is drawn from the plain seed. The result and the table of
    // keys seen belong to the caller and must outlive the platform.
    SoakPlatform(const HeadlessOptions& o, std::vector<ScriptItem> items, uint64_t seed, SoakResult& result,
                 bool (&seen)[66])
        : HeadlessPlatform(o, std::move(items)), rng_(seed ^ 0xDA4A6Eull), result_(result), seen_(seen) {}

    // Null until runsoak or the first cycle sets it; built covers that case.
    World* world = nullptr;

    // The whole world is allocated.
    bool built() const {
        // The last ant of the last colony stands for all of them, which holds only while the
        // allocation goes in index order.
        return world && world->sim.colonies[MAXCOLONIES - 1] && world->sim.colonies[MAXCOLONIES - 1]->ants[MAXANTS - 1];
    }

    // Does nothing until the world is built. An empty answer from checkinvariants means that all
    // is well; any other text ends the session with the state of the screen and the last keys
    // added.
    void check(const char* when) {
        if (!built()) return;
        std::string why = checkinvariants(*world, allowance_.limits());
        if (!why.empty()) {
            // maxx and maxy are the last coordinates, hence the + 1: 639 is reported as 640.
            const World& w = *world;
            throw SoakStop{std::string(when) + ": " + why + "\nadapter " + std::to_string(w.screen.graphdriver) +
                           " mode " + std::to_string(w.screen.graphmode) + ", " + std::to_string(w.screen.maxx + 1) +
                           "x" + std::to_string(w.screen.maxy + 1) + "\nlast keys read:" + lastkeys()};
        }
        allowance_.update(*world);
    }

    void cycledone(World& w) override {
        world = &w;
        ++result_.cycles;
        // Must come before the check, which asks the allowance for its limits.
        if (built()) allowance_.moved(w);
        check("after a cycle");
        // chance takes whole percents, so two draws make a rarer event: 1% of 5% is one cycle in
        // 2000, about 50 in a soak of 100000.
        if (rng_.chance(1) && rng_.chance(5)) {
            damagefile(rng_, rng_.pick(goodnames));
            ++result_.filesdamaged;
        }
        HeadlessPlatform::cycledone(w);
    }

    int getch() override {
        // What the keys before this one did, in case it changes it again
        // before the next check: the panel takes many keys between two.
        if (built()) allowance_.watch(*world);
        int k = HeadlessPlatform::getch();
        recent_[recentcount_++ % RECENT] = k;
        // An extended key arrives as 0 and then a second code. That code is returned before any
        // counting, because it may equal a letter: the up arrow's is usually 72, the same as 'H'.
        if (extended_) {
            extended_ = false;
            return k;
        }
        ++result_.keysread;
        if (k == 'R' && built()) allowance_.loaded();
        if (k == 0) {
            extended_ = true;
            return k;
        }
        // The codes in the table are all different, so at most one entry matches.
        for (int i = 0; i < 66; ++i)
            if (commandcode(commandkeys[i]) == k) {
                ++result_.commandkeys;
                seen_[i] = true;
            }
        return k;
    }

  private:
    Rng rng_;
    SoakResult& result_;
    bool (&seen_)[66];
    Allowance allowance_;
    bool extended_ = false;
    // The last key codes read, for the report of a failure.
    static constexpr size_t RECENT = 40;
    // A ring: the count of keys only grows, and the count modulo 40 is the place to write.
    int recent_[RECENT] = {};
    size_t recentcount_ = 0;
    std::string lastkeys() const {
        std::string s;
        // Oldest first. After 100 keys it lists numbers 60 to 99; with fewer than 40 it starts at
        // 0, where the ring has not yet wrapped.
        for (size_t i = recentcount_ > RECENT ? recentcount_ - RECENT : 0; i < recentcount_; ++i) {
            int k = recent_[i % RECENT];
            s += ' ';
            s += k > 32 && k < 127 ? std::string(1, static_cast<char>(k)) : std::to_string(k);
        }
        return s;
    }
};

// The scratch directory of one session, and the way back.
struct Scratch {
    fs::path base;
    fs::path old;
    Scratch() {
        // mkdtemp writes the name it chose over the X's, so it needs a buffer of its own that it
        // may change.
        std::string pattern = (fs::temp_directory_path() / "quorl-soak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        base = pattern;
        old = fs::current_path();
    }
    void fresh() {
        // From the second session on the process stands in "run" itself, so it steps out before
        // the folder is removed.
        fs::current_path(old);
        fs::remove_all(base / "run");
        fs::create_directories(base / "run" / "sub");
        fs::current_path(base / "run");
        std::ofstream("file.txt") << "not a directory\n";
#ifdef QUORL_SOURCE_DIR
        // The viewer's files, when the tree has them.
        std::error_code ec;
        // The error code lets a missing file pass in silence: the sessions run without it.
        for (const char* f : {"quorl.hlp", "quorl.inf"}) fs::copy_file(fs::path(QUORL_SOURCE_DIR) / "data" / f, f, ec);
#endif
    }
    void leave(bool keep) {
        fs::current_path(old);
        if (!keep) fs::remove_all(base);
    }
};

}  // namespace

// planned estimates the cycles the script will take: the waits, and one for each command key.
// Moves, sleeps and the keys outside the table are not counted. meanwait must be at least 1.
std::string soakscript(uint64_t seed, int meanwait, uint64_t& planned) {
    Rng r(seed);
    std::string s;
    planned = 0;
    s += r.pick(titlekeys);
    s += ' ';
    // Every command key but the quit keys once, in a random order, then a
    // random stream; the session ends with a quit key.
    std::vector<int> order;
    for (int i = 0; i < 66; ++i)
        if (commandcode(commandkeys[i]) != 27 && commandkeys[i][0] != 'q' && commandkeys[i][0] != 'Q')
            order.push_back(i);
    // A shuffle from the back: each place is swapped with one at or before it, itself included, so
    // that any order can come out of the 63 keys.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(r.below(static_cast<int>(i)))]);
    for (int i : order) {
        addkey(r, s, commandkeys[i]);
        // With meanwait 40 this is 1 to 80, on average 40.5.
        int n = 1 + r.below(meanwait * 2);
        s += "wait:" + std::to_string(n) + ' ';
        planned += static_cast<uint64_t>(n) + 1;
    }
    // With meanwait 40 the goal is 2000 to 10000 cycles. The first part alone plans about 63 *
    // 41.5, or 2600, so a short script may have no random stream at all.
    uint64_t length = static_cast<uint64_t>(2000 + r.below(200 * meanwait + 1));
    while (planned < length) {
        // In 1000 rolls 420 go to command keys, 340 to waits, 160 to mouse moves, 50 to other keys
        // and 30 to sleeps. Only the first two bring planned nearer to the goal and so end the
        // loop.
        int roll = r.below(1000);
        if (roll < 420) {
            const char* k = commandkeys[r.below(66)];
            if (commandcode(k) == 27 || k[0] == 'q' || k[0] == 'Q') {
                if (r.below(50)) continue;  // quitting ends the session: rarely mid-way
            }
            addkey(r, s, k);
            ++planned;
        } else if (roll < 760) {
            int n = 1 + r.below(meanwait * 2);
            s += "wait:" + std::to_string(n) + ' ';
            planned += static_cast<uint64_t>(n);
        } else if (roll < 920) {
            // One move in ten may jump up to 3000 either way, the others up to 40.
            int big = r.chance(10) ? 3000 : 40;
            s += "move:" + std::to_string(r.below(2 * big + 1) - big) + ',' +
                 std::to_string(r.below(2 * big + 1) - big) + ' ';
        } else if (roll < 970) {
            s += r.pick(otherkeys);
            s += ' ';
        } else {
            s += "sleep:" + std::to_string(r.below(2000)) + ' ';
        }
    }
    static const char* const quits[] = {"q", "Q", "ESC"};
    // The seeds 1, 2 and 3 end with Q, ESC and q, so neighbouring sessions leave by different
    // keys.
    s += quits[seed % 3];
    s += '\n';
    return s;
}

SoakResult runsoak(const SoakOptions& options) {
    SoakResult result;
    bool seen[66] = {};
    Scratch scratch;
    for (uint64_t seed = options.seed; result.cycles < options.cycles; ++seed) {
        uint64_t planned = 0;
        std::string script = soakscript(seed, options.meanwait, planned);
        std::vector<ScriptItem> items;
        std::string error;
        if (!parsescript(script, items, error)) {
            result.failure = "the generator made a bad script: " + error;
            result.failedseed = seed;
            break;
        }
        scratch.fresh();
        HeadlessOptions o;
        o.clockgiven = true;
        // The clock depends on the seed alone, so a replay sees the same time. Seed 1 starts at
        // 1007919, and the remainder keeps the largest start below 793 million, within 32 bits.
        o.clock = 1000000 + static_cast<int64_t>(seed % 100000) * 7919;
        // A session that stalls (an item the program never takes) ends at a
        // cap well above what its script plans.
        uint64_t cap = planned * 3 / 2 + 2000;
        // A plan of 4000 cycles gives a cap of 8000. The cycles still wanted may be fewer and then
        // decide; the loop's condition keeps that difference above 0.
        o.cycles = std::min(options.cycles - result.cycles, cap);
        uint64_t before = result.cycles;
        SoakPlatform platform(o, std::move(items), seed, result, seen);
        std::string out;
        platform.capture = &out;
        std::string failure;
        try {
            // The world ends with the try block while platform.world still points to it, so
            // nothing after the block may use that pointer.
            World w(platform);
            platform.world = &w;
            int status = quorlmain(w);
            if (status != 0)
                failure = "exit status " + std::to_string(status) + ": " + out.substr(0, 200);
            else
                platform.check("at the exit");
        } catch (const SoakStop& stop) {
            failure = stop.why;
        } catch (const std::exception& e) {
            failure = std::string("exception: ") + e.what();
        }
        ++result.sessions;
        // A session ended by the total of the soak, at fewer cycles than its own cap, is not
        // counted as capped.
        if (result.cycles - before == cap) ++result.sessionscapped;
        if (options.verbose)
            std::fprintf(stderr, "soak session %llu: %llu cycles\n", static_cast<unsigned long long>(seed),
                         static_cast<unsigned long long>(result.cycles - before));
        if (!failure.empty()) {
            result.failure =
                "session " + std::to_string(seed) + " cycle " + std::to_string(result.cycles - before) + " " + failure;
            result.failedseed = seed;
            // Kept beside "run" and not in it, since fresh removes that folder.
            result.failedscript = (scratch.base / ("soak-" + std::to_string(seed) + ".keys")).string();
            std::ofstream(result.failedscript) << script;
            break;
        }
        // The loop looks at cycles only, so sessions that end before their first cycle would go on
        // for ever. A soak of 100000 cycles may take 1100 sessions; one more stops it.
        if (result.sessions > options.cycles / 100 + 100) {
            result.failure = "too many sessions without cycles";
            break;
        }
    }
    for (int i = 0; i < 66; ++i) {
        result.commandsseen += seen[i];
        if (!seen[i]) result.unseen += std::string(commandkeys[i]) + ' ';
    }
    // After a failure the directory stays, with the script and the files of the last session.
    scratch.leave(!result.failure.empty());
    return result;
}

}  // namespace quorl::test
