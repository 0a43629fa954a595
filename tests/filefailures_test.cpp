// Saves that fail and loads of damaged files: the file already on disk stays
// as it was, byte for byte, and the world stays sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "behaviour/step.h"
#include "harness.h"
#include "persist/paramfile.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "tests/invariants.h"
#include "ui/filedialogs.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

namespace fs = std::filesystem;

// What the tests need to treat both file formats alike: the same checks run once with each pair of
// save and load.
struct Kind {
    const char* what;
    void (*save)(World&, const std::string&);
    void (*load)(World&, const std::string&);
    const char* file;
    int first;  // where the parameter fields begin: the world file has the cycle count first
};
// With first = 1 a parameter's position moves up by one in the world file: the trail length is
// number 6 of a parameter file but number 7 of a world file.
const Kind kinds[] = {
    {"parameter file", saveparams, loadparams, "a.prm", 0},
    {"world file", saveworld, loadworld, "a.wld", 1},
};

// Declared ahead because the destructor of TempDir unlocks the folder.
bool lockdir(const fs::path& dir, bool lock);

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quorl-files-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in place, so it needs the string's own
        // buffer, and the path can be taken from pattern just after it has succeeded.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempDir() {
        // A test that stops at a failed assertion may leave the folder locked, and then nothing in
        // it could be deleted. The calls below take an error code so that the destructor does not
        // throw.
        lockdir(path, false);
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    // The names directly in the folder, not those further down. As a set they compare equal
    // whatever order the directory lists them in, which makes a leftover temporary file easy to
    // see.
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(path)) n.insert(e.path().filename().string());
        return n;
    }
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a
// difference from the expected content.
std::string readall(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that ends with the statement, so the data
// is written out and the file closed before the function returns.
void writeall(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// Makes a directory unwritable, or writable again. Permissions bind all but
// root; for root the directory is made immutable.
bool lockdir(const fs::path& dir, bool lock) {
    if (geteuid() != 0) {
        std::error_code ec;
        // Read and execute still let the folder be listed and its files opened, but no entry can
        // be made, renamed or removed.
        fs::permissions(dir, lock ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all, ec);
        return !ec;
    }
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that setting or clearing the immutable flag leaves the
    // others alone. On a file system without such flags this fails, and the caller learns it from
    // the false returned.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Keys for every "Press ENTER to continue." the operations may ask for.
Started textworld() {
    // The failed saves and loads stop at a prompt, and the script answers it. The world is put in
    // text mode here, so a test that goes on to run cycles must call resumegraphics first.
    Started s = startworld("ENTER ENTER ENTER ENTER ENTER ENTER");
    entertextmode(*s);
    return s;
}

// Runs f with writes beyond limit bytes refused, as on a full disk.
void withfilelimit(rlim_t limit, const std::function<void()>& f) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again afterwards.
    small.rlim_cur = limit;
    // Writing past the limit sends this signal, which would end the whole test program. Ignored,
    // it leaves the write to fail with an error, as a full disk does. It is set before the limit
    // and put back after it, so the two never stand the wrong way round.
    auto oldhandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    f();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldhandler);
}

// failat gets nothing but the step, so the step that is to fail is passed through this variable.
// With -1 no step matches.
int failingstep = -1;
bool failat(int step) { return step == failingstep; }

TEST(FileFailures, SavesThatFailLeaveTheOldFileAsItWas) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Started s = textworld();
        World& w = *s;
        fs::path target = dir.path / k.file;
        k.save(w, target.string());
        const std::string old = readall(target);
        // The size is checked because half of it becomes the write limit later on: an empty file
        // would make the two full-disk cases the same.
        ASSERT_GT(old.size(), 40u) << "a plain save works";
        writeall(dir.path / "file.txt", "a plain file\n");
        fs::create_directory(dir.path / "sub");
        // Taken after the plain file and the folder were made, so the set holds exactly what must
        // still be there after each failed save.
        const std::set<std::string> before = dir.names();
        // What a new save would write differs from the old file.
        w.sim.params.preyvalue = 1234;
        // The cycle count stands in the world file alone, so for the parameter file it is the
        // changed preyvalue that makes new content differ from old.
        w.sim.cyclecount = 77;

        struct Case {
            const char* why;
            fs::path name;
            bool fulldisk;
        };
        // The first case lets half of the old size through, so the save breaks off in the middle;
        // the second stops it at the first byte. The other three need no limit, as the path itself
        // makes them fail.
        const Case cases[] = {
            {"disk full over the old file", target, true},
            {"disk full at the first byte", target, false},
            {"the name is a directory", dir.path / "sub", false},
            {"no such directory", dir.path / "nodir" / k.file, false},
            {"a plain file as the directory", dir.path / "file.txt" / k.file, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            // Emptied before each save, so that a prompt found afterwards belongs to this failure
            // and not to an earlier one.
            s.platform->console.clear();
            if (c.name == target)
                withfilelimit(c.fulldisk ? old.size() / 2 : 0, [&] { k.save(w, c.name.string()); });
            else
                k.save(w, c.name.string());
            EXPECT_EQ(readall(target), old);
            EXPECT_EQ(dir.names(), before) << "nothing left behind";
            // names() does not look inside folders, so a file left in sub has to be looked for
            // separately.
            EXPECT_TRUE(fs::is_empty(dir.path / "sub"));
            EXPECT_EQ(readall(dir.path / "file.txt"), "a plain file\n");
            EXPECT_NE(s.platform->console.text().find("Press ENTER to continue."), std::string::npos)
                << "the failure is reported";
        }
        // Disk full at each step of the save, through the files' own seam:
        // while writing, at the close and at the rename.
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE("failure injected at step " + std::to_string(step));
            s.platform->console.clear();
            failingstep = step;
            {
                // The fault lasts as long as this object, and the inner block ends it before the
                // results are read and the next step is set.
                ScopedWriteFault fault(failat);
                k.save(w, target.string());
            }
            EXPECT_EQ(readall(target), old);
            EXPECT_EQ(dir.names(), before) << "nothing left behind";
            EXPECT_NE(s.platform->console.text().find("Press ENTER to continue."), std::string::npos);
        }
        {
            SCOPED_TRACE("a new file in a directory that cannot be written");
            s.platform->console.clear();
            ASSERT_TRUE(lockdir(dir.path, true));
            k.save(w, (dir.path / "new.txt").string());
            // Unlocked before the checks, and with EXPECT, so that the comparison still runs if
            // this fails.
            EXPECT_TRUE(lockdir(dir.path, false));
            EXPECT_EQ(readall(target), old);
            EXPECT_EQ(dir.names(), before);
            EXPECT_NE(s.platform->console.text().find("Press ENTER to continue."), std::string::npos);
        }
    }
}

// Damage done to a good file before it is loaded.
struct Damage {
    const char* why;
    // Takes the good file's data and the kind's first, and returns the damaged data. The second
    // argument is for damage to a parameter, whose position depends on the kind of file.
    std::function<std::string(const std::string&, int)> apply;
};

// The n-th number of the file (counted from 0) replaced by text.
std::string setnumber(const std::string& data, int n, const std::string& text) {
    size_t i = 0;
    for (int seen = -1;; ++i) {
        // With n or fewer numbers in the file, the data comes back as it was.
        if (i >= data.size()) return data;
        // A number starts at a digit or minus sign that opens the data or follows white space, so
        // the later digits of a number are not counted as new ones. The casts matter because
        // isdigit and isspace are undefined for negative char values.
        bool starts = (std::isdigit(static_cast<unsigned char>(data[i])) || data[i] == '-') &&
                      (i == 0 || std::isspace(static_cast<unsigned char>(data[i - 1])));
        if (starts && ++seen == n) break;
    }
    // The number ends at the next white space, which is kept: setnumber("3 -1 4", 1, "zz") starts
    // at 2, ends at 4 and gives "3 zz 4".
    size_t j = i + 1;
    while (j < data.size() && !std::isspace(static_cast<unsigned char>(data[j]))) ++j;
    return data.substr(0, i) + text + data.substr(j);
}

// The damage ranges from files cut short to files that read well but hold values outside their
// ranges, which a load can catch by checking values alone. Parameter positions add o; the ant
// cases at the end use fixed positions, as they are meant for the world file.
const Damage damages[] = {
    {"empty", [](const std::string&, int) { return std::string(); }},
    {"one number", [](const std::string& d, int) { return d.substr(0, d.find(' ') + 1); }},
    {"cut in a third", [](const std::string& d, int) { return d.substr(0, d.size() / 3); }},
    {"cut in two", [](const std::string& d, int) { return d.substr(0, d.size() / 2); }},
    {"last byte missing", [](const std::string& d, int) { return d.substr(0, d.size() - 1); }},
    {"a letter in the middle",
     [](const std::string& d, int) {
         std::string e = d;
         e[e.size() / 2] = 'x';
         return e;
     }},
    {"a letter among the first numbers", [](const std::string& d, int) { return setnumber(d, 3, "zz"); }},
    {"binary rubbish",
     [](const std::string& d, int) {
         std::string e = d;
         // Overwrites every seventh byte with the low 8 bits of i x 37: 0 at 0, then 259 - 256 = 3
         // at 7. The pattern is fixed, so a failure can be repeated.
         for (size_t i = 0; i < e.size(); i += 7) e[i] = static_cast<char>(i * 37);
         return e;
     }},
    {"a megabyte of digits", [](const std::string&, int) { return std::string(1 << 20, '7'); }},
    {"huge number", [](const std::string& d, int) { return setnumber(d, 0, "99999999999999999999"); }},
    // Fields of the parameter part; the world file has the cycle count first.
    {"traillength 5000", [](const std::string& d, int o) { return setnumber(d, 6 + o, "5000"); }},
    {"traillength 0", [](const std::string& d, int o) { return setnumber(d, 6 + o, "0"); }},
    {"antspercolony 9", [](const std::string& d, int o) { return setnumber(d, 7 + o, "9"); }},
    {"antspercolony -3", [](const std::string& d, int o) { return setnumber(d, 7 + o, "-3"); }},
    {"colonycount 7", [](const std::string& d, int o) { return setnumber(d, 8 + o, "7"); }},
    {"colonycount 0", [](const std::string& d, int o) { return setnumber(d, 8 + o, "0"); }},
    {"statesperant 200", [](const std::string& d, int o) { return setnumber(d, 9 + o, "200"); }},
    {"statesperant 3", [](const std::string& d, int o) { return setnumber(d, 9 + o, "3"); }},
    {"breedcycles 1000", [](const std::string& d, int o) { return setnumber(d, 10 + o, "1000"); }},
    {"dirset 12", [](const std::string& d, int o) { return setnumber(d, 12 + o, "12"); }},
    {"breedmethods 9", [](const std::string& d, int o) { return setnumber(d, 13 + o, "9"); }},
    {"foodcount 9", [](const std::string& d, int o) { return setnumber(d, 24 + o, "9"); }},
    {"food patch far off",
     [](const std::string& d, int o) { return setnumber(setnumber(d, 25 + o, "30000"), 27 + o, "-30000"); }},
    {"maze far off",
     [](const std::string& d, int o) { return setnumber(setnumber(d, 21 + o, "-32768"), 22 + o, "32767"); }},
    // World file: the first ant line's x, y and direction, and a genome row.
    {"ant off the screen", [](const std::string& d, int) { return setnumber(setnumber(d, 42, "-500"), 43, "30000"); }},
    {"heading out of range", [](const std::string& d, int) { return setnumber(d, 44, "255"); }},
    {"energy out of range", [](const std::string& d, int) { return setnumber(d, 47, "-32000"); }},
    {"newstate out of range", [](const std::string& d, int) { return setnumber(d, 50, "250"); }},
};

TEST(FileFailures, DamagedLoadsKeepTheWorldSoundAndTheFileIntact) {
    for (const Kind& k : kinds) {
        TempDir dir;
        fs::path good = dir.path / k.file;
        {
            Started s = textworld();
            k.save(*s, good.string());
        }
        const std::string original = readall(good);
        ASSERT_GT(original.size(), 40u) << k.what << ": a plain save works";
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(k.what) + ", " + d.why);
            fs::path bad = dir.path / ("bad-" + std::string(k.file));
            const std::string spoilt = d.apply(original, k.first);
            writeall(bad, spoilt);
            // A new world for each damage, so that what one bad load leaves behind cannot spoil or
            // hide the result of the next.
            Started s = textworld();
            World& w = *s;
            ASSERT_EQ(checkinvariants(w), "") << "sound before the load";
            // The allowance sees the world before the load, and its limits then say what the check
            // afterwards accepts.
            Allowance allowance;
            allowance.update(w);
            k.load(w, bad.string());
            EXPECT_EQ(readall(bad), spoilt) << "a load never writes";
            InvariantLimits loaded = allowance.limits();
            // Headings are let off just for the check right after the load. The checks after each
            // cycle below do not have this exemption.
            loaded.headingsunsettled = true;
            EXPECT_EQ(checkinvariants(w, loaded), "") << "after the load";
            // And the world runs on from there.
            resumegraphics(w);
            for (int i = 0; i < 30; ++i) {
                runcycle(w);
                // Checked before the allowance is updated, so each cycle is judged by the limits
                // that held before it. The first failure ends the loop, as later cycles would
                // mostly repeat it.
                std::string why = checkinvariants(w, allowance.limits());
                if (!why.empty()) {
                    ADD_FAILURE() << "cycle " << i + 1 << " after the load: " << why;
                    break;
                }
                allowance.update(w);
            }
        }
    }
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

// Found by the soak. A world file with fewer states than the running world
// holds the genomes of its active ants only; the others must not keep
// transitions to states the file no longer has, or a raised ant count wakes
// them there.
TEST(FileFailures, AWorldWithFewerStatesLeavesNoAntToWakeBeyondThem) {
    TempDir dir;
    fs::path file = dir.path / "few.wld";
    {
        Started s = textworld();
        docommand(*s, 'v');  // 4 states
        docommand(*s, 'm');  // 4 ants
        docommand(*s, 'm');  // 3 ants
        saveworld(*s, file.string());
    }
    Started s = textworld();
    World& w = *s;
    // This world must have more states than the file, so that its ants hold transitions to states
    // 4 to 15, which do not exist after the load.
    docommand(w, 'V');  // 16 states: every genome leads to states 0..15
    loadworld(w, file.string());
    ASSERT_EQ(w.sim.params.statesperant, 4);
    ASSERT_EQ(w.sim.params.antspercolony, 3);
    resumegraphics(w);
    // Raises the count from the file's 3 ants again. The ants that wake were not active in the
    // saved world, so their genomes are not in the file and the load itself must have made them
    // fit 4 states.
    docommand(w, 'M');
    docommand(w, 'M');
    InvariantLimits settled;
    settled.headingsunsettled = true;
    EXPECT_EQ(checkinvariants(w, settled), "");
}

// --- stream outputs: a reader that stalls or leaves ---------------------------------

// Ignores SIGPIPE while alive, as the programs do, so that a reader that
// has gone is a broken pipe.
struct NoPipeSignal {
    // The handler found here is kept and put back at the end. With the default one, a write to a
    // pipe without a reader would kill the test program instead of returning an error.
    void (*old)(int) = signal(SIGPIPE, SIG_IGN);
    ~NoPipeSignal() { signal(SIGPIPE, old); }
};

TEST(StreamOutputs, AReaderThatLeavesOrStallsFailsThatWriteAndNothingHangs) {
    NoPipeSignal nopipe;
    struct Case {
        const char* what;
        bool blocking;    // the write end as standard output is: blocking
        bool readergone;  // else a reader that never reads
        const char* why;
    };
    const Case cases[] = {
        {"reader gone", false, true, "Broken pipe"},
        {"reader gone, blocking", true, true, "Broken pipe"},
        {"stalled reader, stop asked", false, false, "no one read it when the run was stopped"},
        {"stalled reader, stop asked, blocking", true, false, "no one read it when the run was stopped"},
    };
    // 256 KiB against a pipe shrunk to 4096 bytes: the write cannot finish unless someone reads.
    const std::string data(256 * 1024, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int p[2];
        ASSERT_EQ(pipe2(p, c.blocking ? 0 : O_NONBLOCK), 0);
        fcntl(p[1], F_SETPIPE_SZ, 4096);
        if (c.readergone) close(p[0]);
        // The stop is already asked for when the write begins. A reader that has gone must still
        // be reported as a broken pipe and not as a stop.
        std::atomic<int> stop{SIGTERM};
        std::string why;
        // The write runs on a thread of its own so that a hang becomes a failed check after 30
        // seconds and does not block the test.
        auto done = std::async(std::launch::async, [&] { return writestream(p[1], data, &stop, why); });
        bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        // Closing the read end breaks the pipe and so frees a write that still waits; otherwise
        // done.get() below would wait for it without end. It comes after ended was taken, so it
        // cannot hide a hang.
        if (!c.readergone) close(p[0]);  // a write still waiting now ends
        EXPECT_TRUE(ended) << "the write hung";
        EXPECT_FALSE(done.get());
        EXPECT_EQ(why, c.why);
        close(p[1]);
    }
    // Writing to /dev/full fails as on a full disk. This call also passes no stop flag, which
    // writestream has to accept.
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    std::string why;
    EXPECT_FALSE(writestream(full, "x", nullptr, why));
    EXPECT_EQ(why, "No space left on device");
    close(full);
}

TEST(StreamOutputs, ASlowReaderIsWaitedForAndGetsEverything) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    fcntl(p[1], F_SETPIPE_SZ, 4096);
    std::string got;
    std::thread reader([&] {
        // The pipe is full long before the first read, so the writer must wait for room and go on
        // where it left off.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Both ends were made non-blocking. The read end is set back to blocking, or an empty pipe
        // would make read return -1 and end the loop too early.
        fcntl(p[0], F_SETFL, 0);
        char buffer[1000];
        for (ssize_t n; (n = read(p[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    });
    std::string data;
    // About 109000 bytes of numbered lines, so a piece that is lost, doubled or out of order shows
    // in the comparison.
    for (int i = 0; i < 20000; ++i) data += std::to_string(i) + "\n";
    std::atomic<int> stop{0};
    std::string why;
    EXPECT_TRUE(writestream(p[1], data, &stop, why)) << why;
    // The reader's loop ends when the write end is closed, so this must come before the join. The
    // join in turn comes before got is compared, as the thread fills it.
    close(p[1]);
    reader.join();
    close(p[0]);
    EXPECT_EQ(got, data);
}

}  // namespace
}  // namespace quorl::test
