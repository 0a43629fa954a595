// Names at the file prompts that are not plain files, files too large to be
// what they claim, and saves over files that must stay what they were:
// nothing waits, nothing reads without bound, and a replaced file keeps its
// mode, owner and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

#include "filetest.h"
#include "harness.h"
#include "persist/fileio.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "ui/filedialogs.h"
#include "ui/viewer.h"

namespace quorl::test {
namespace {

// What one prompt does with the name it was given.
struct Use {
    const char* what;
    void (*run)(World&, const std::string&);
};
const Use loads[] = {
    {"r", loadparams},
    {"R", loadworld},
    {"help file", [](World& w, const std::string& n) { showtextfile(w, n.c_str()); }},
};
const Use saves[] = {{"w", saveparams}, {"W", saveworld}};

// The screens of a use, which must end in a message waiting for a key.
std::string usefor(const Use& u, const std::string& name, double& seconds) {
    Recorded w = startrecorded("ENTER ENTER ENTER ENTER");
    auto t0 = std::chrono::steady_clock::now();
    u.run(*w, name);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string all;
    for (const std::string& s : w.screens()) all += s;
    return all;
}

TEST(HostileFiles, NamesThatAreNotPlainFilesAreRefusedAtOnce) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    ::mkdir("folder", 0755);
    for (const char* name : {"pipe", "folder"}) {
        for (const Use& u : loads) {
            SCOPED_TRACE(std::string(u.what) + " " + name);
            double seconds = 0;
            std::string screens = usefor(u, name, seconds);
            EXPECT_NE(screens.find(std::string("Can't read ") + name + ": it is not a plain file.  Press ENTER"),
                      std::string::npos)
                << screens;
        }
        for (const Use& u : saves) {
            SCOPED_TRACE(std::string(u.what) + " " + name);
            double seconds = 0;
            std::string screens = usefor(u, name, seconds);
            EXPECT_NE(screens.find("File creation error.  Press ENTER to continue."), std::string::npos) << screens;
            EXPECT_LT(seconds, 1.0) << "a FIFO without a reader is not waited on";
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still there";
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "pipe"}));
}

TEST(HostileFiles, CharacterDevicesAreReadAndWrittenAsThemselves) {
    // /dev/null reads as an empty file and takes a save; /dev/full refuses it.
    for (const Use& u : loads) {
        SCOPED_TRACE(u.what);
        double seconds = 0;
        std::string screens = usefor(u, "/dev/null", seconds);
        EXPECT_EQ(screens.find("not a plain file"), std::string::npos) << screens;
    }
    for (const Use& u : saves) {
        SCOPED_TRACE(u.what);
        double seconds = 0;
        EXPECT_EQ(usefor(u, "/dev/null", seconds).find("File creation error"), std::string::npos);
        EXPECT_NE(usefor(u, "/dev/full", seconds).find("File creation error"), std::string::npos);
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(HostileFiles, ReadsStopAtTheLimitOfTheirKind) {
    ScratchDir dir;
    std::string params;
    {
        Started s = startworld();
        writeparamfields(*s, params);
    }
    struct Case {
        const char* why;
        const Use& use;
        std::string text;
        const char* says;  // empty: loaded or shown
    };
    const Case cases[] = {
        {"a parameter file padded to the limit", loads[0], params + std::string(MAXPARAMFILE - params.size(), ' '), ""},
        {"one byte more", loads[0], params + std::string(MAXPARAMFILE - params.size() + 1, ' '), "larger than 64 KiB"},
        {"a world file over the limit", loads[1], std::string(MAXWORLDFILE + 1, ' '), "larger than 4 MiB"},
        {"a help file over the limit", loads[2], std::string(1024 * 1024 + 1, 'x'),
         "Can't show big: it is larger than 1 MiB.  Press ENTER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        writetext("big", c.text);
        double seconds = 0;
        std::string screens = usefor(c.use, "big", seconds);
        if (*c.says)
            EXPECT_NE(screens.find(c.says), std::string::npos) << screens.substr(0, 400);
        else
            EXPECT_EQ(screens.find("larger than"), std::string::npos) << screens.substr(0, 400);
    }
}

TEST(HostileFiles, AnEndlessDeviceIsShownOnlyUpToTheLimit) {
    ScratchDir dir;
    ASSERT_EQ(::symlink("/dev/zero", "quorl.hlp"), 0);
    double seconds = 0;
    std::string screens = usefor(loads[2], "quorl.hlp", seconds);
    EXPECT_NE(screens.find("quorl.hlp is larger than 1 MiB; the rest is not shown."), std::string::npos);
    EXPECT_NE(screens.find("Press ENTER to continue."), std::string::npos);
    // A parameter or world file of zeros is damaged at its first byte.
    for (const Use* u : {&loads[0], &loads[1]}) {
        SCOPED_TRACE(u->what);
        EXPECT_NE(usefor(*u, "quorl.hlp", seconds).find("not a number"), std::string::npos);
    }
}

// --- what a save keeps of the file it replaces ---------------------------------

// Makes a directory unable to take a new file, or able again: by its mode,
// and for root (whom modes do not bind) by the immutable flag.
bool lockdir(const std::string& dir, bool lock) {
    if (geteuid() != 0) return ::chmod(dir.c_str(), lock ? 0555 : 0755) == 0;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

struct Replaced {
    struct stat before {
    }, after{};
    std::string text;
};

Replaced saveover(const std::string& name, void (*prepare)()) {
    Started s = startworld("ENTER ENTER");
    entertextmode(*s);
    saveparams(*s, name);
    if (prepare) prepare();
    Replaced r;
    ::stat(name.c_str(), &r.before);
    s->sim.params.preyvalue = 1234;
    saveparams(*s, name);
    ::stat(name.c_str(), &r.after);
    r.text = readtext(name);
    return r;
}

TEST(HostileFiles, ASaveKeepsModeOwnerAndLinksOfTheFileItReplaces) {
    struct Case {
        const char* why;
        void (*prepare)();
        bool sameinode;  // written in place
    };
    const Case cases[] = {
        {"mode 0640", [] { ::chmod("a.prm", 0640); }, false},
        {"mode 0604 and set-group-id", [] { ::chmod("a.prm", 02604); }, false},
        // Only root may give a file away; for others the owner stays theirs.
        {"another owner", [] { (void)!::chown("a.prm", 4321, 4322); }, false},
        {"a second hard link", [] { ::link("a.prm", "b.prm"); }, true},
        {"a directory that cannot take a new file", [] { ASSERT_TRUE(lockdir(".", true)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        Replaced r = saveover("a.prm", c.prepare);
        lockdir(dir.path(), false);
        EXPECT_EQ(r.after.st_ino == r.before.st_ino, c.sameinode);
        EXPECT_EQ(r.text.rfind("1234 ", 0), 0u) << "the save went through";
        EXPECT_EQ(r.after.st_mode, r.before.st_mode);
        EXPECT_EQ(r.after.st_uid, r.before.st_uid);
        EXPECT_EQ(r.after.st_gid, r.before.st_gid);
        EXPECT_EQ(r.after.st_nlink, r.before.st_nlink);
        if (c.sameinode && r.before.st_nlink > 1) {
            EXPECT_EQ(readtext("b.prm"), r.text) << "the other link sees it";
        }
        std::vector<std::string> names = dir.entries();
        for (const std::string& n : names) EXPECT_NE(n[0], '.') << "left behind: " << n;
    }
}

// A pid that is certainly not running: a child that has ended.
pid_t endedpid() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

TEST(HostileFiles, OnlyOldTemporariesOfEndedRunsAreCleanedUp) {
    ScratchDir dir;
    const std::string dead = std::to_string(endedpid());
    const std::string alive = std::to_string(getppid());
    struct Left {
        std::string name;
        bool old;
        bool removed;
    };
    const Left left[] = {
        {".quorl-" + dead + "-aaaaaaaa", true, true},
        {".quorl-" + dead + "-bbbbbbbb", false, false},  // may belong to a save of another machine
        {".quorl-" + alive + "-cccccccc", true, false},
        {".quorl-notapid-dddddddd", true, false},
        {".quorl.eeeeee", true, false},
    };
    for (const Left& l : left) {
        writetext(l.name, "partial");
        if (l.old) {
            timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, l.name.c_str(), times, 0);
        }
    }
    Started s = startworld();
    saveparams(*s, "a.prm");  // a new name: no temporary of its own
    saveparams(*s, "a.prm");  // over an old file
    for (const Left& l : left) EXPECT_EQ(::access(l.name.c_str(), F_OK) != 0, l.removed) << l.name;
}

TEST(HostileFiles, AKilledSaveLeavesTheFileWholeAndNoNamelessLitter) {
    ScratchDir dir;
    std::string texts[2];
    {
        Started s = startworld();
        saveparams(*s, "a.prm");
        texts[0] = readtext("a.prm");
        s->sim.params.preyvalue = 1234;
        writeparamfields(*s, texts[1]);
    }
    std::set<std::string> pids;
    for (int kill = 0; kill < 40; ++kill) {
        pid_t child = fork();
        if (child == 0) {
            // Saves the two contents in turn until it is killed.
            Started s = startworld();
            for (int i = 0;; ++i) {
                s->sim.params.preyvalue = static_cast<int16_t>(i % 2 ? 1234 : 2);
                saveparams(*s, "a.prm");
            }
        }
        pids.insert(std::to_string(child));
        ::usleep(static_cast<useconds_t>(2000 + 500 * (kill % 7)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string now = readtext("a.prm");
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "after kill " << kill << ": " << now;
    }
    // Whatever a kill left between link and rename is named for its process,
    // so that a later save can tell it is stale.
    for (const std::string& n : dir.entries()) {
        if (n == "a.prm") continue;
        size_t dash = n.find('-', 7);
        EXPECT_TRUE(n.rfind(".quorl-", 0) == 0 && dash != std::string::npos && pids.count(n.substr(7, dash - 7)))
            << "left behind: " << n;
    }
}

}  // namespace
}  // namespace quorl::test
