/*
 * Keeps an output folder that several processes, perhaps on several machines, work in at once: its
 * plan, the copies of its experiment, and the claims on its work. What must be made by one process
 * alone is written whole under a temporary name and then hard linked to its real name, so one
 * process wins and the others read a finished file. prepareoutdir stores the plan or compares it
 * with the stored one, preparedfor is a quicker check of the same folder, and readplan turns the
 * plan back into rows. A claim's exact text identifies its holder, and takeover and release
 * compare it before they act for good.
 */
#include "sweep/outdir.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "program/headless/sidecar.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

const char* const plancomment =
    "# quorl-sweep plan. One run a line, tab separated: run id, condition, replicate, seed,\n"
    "# condition, then the quorl-headless arguments that make the same run in the run's folder.\n";

// Empty fields are kept: "a\t\tb" gives three parts, and an empty line gives one empty part, so
// parts[0] can be read without a check.
std::vector<std::string> splittabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return parts;
}

// Names and labels are written on one line of the plan.
std::string oneline(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

// While the plan and the copies are stored, a SIGINT or SIGTERM waits, so
// that no temporary of them is left behind; it is taken when this ends.
class HoldSignals {
  public:
    HoldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        // The mask is the calling thread's own. The old one is kept and put back at the end, so a
        // signal that the caller had blocked already stays blocked.
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~HoldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    // A copy would put the old mask back a second time, perhaps while another holder still needs
    // the signals blocked.
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

  private:
    sigset_t old_;
};

bool writeall(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        // Interrupted before a byte was written: the same piece is tried again. A short write
        // moves at on, and the loop writes the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Stores text at path only when nothing is there: written whole into a
// temporary first, then linked, which fails when another process was first.
// 1 stored, 0 something was there, -1 failed (errno says why).
int createwhole(const std::string& path, const std::string& text) {
    std::string temp = tempname(path);
    // O_EXCL refuses a temporary that exists already, so two writers cannot share one.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    bool ok = writeall(fd, text);
    // close stands first so that it runs after a failed write too. Its own result counts, since
    // some filesystems report a write error only then.
    ok = ::close(fd) == 0 && ok;
    int result = -1, saved = errno;
    if (ok) {
        if (::link(temp.c_str(), path.c_str()) == 0)
            result = 1;
        else if (errno == EEXIST)
            result = 0;
        saved = errno;
    }
    ::unlink(temp.c_str());
    // unlink may change errno, and callers build their messages from it.
    errno = saved;
    return result;
}

// The cycles line of a stored plan's head, or 0.
uint64_t plancycles(const std::string& plan) {
    // The leading line break ties the key to the start of a line; the plan's opening comment makes
    // sure that one comes before it. A match after the grid line would lie among the runs, so it
    // is not taken.
    const std::string key = "\ncycles\t";
    size_t at = plan.find(key);
    size_t grid = plan.find("\ngrid");
    if (at == std::string::npos || (grid != std::string::npos && at > grid)) return 0;
    uint64_t n = 0;
    size_t i = at + key.size(), digits = 0;
    // Eighteen digits cannot overflow 64 bits. A longer number stops the loop before its line
    // break and gives 0, as does "50x"; "5000" followed by a line break gives 5000.
    for (; i < plan.size() && plan[i] >= '0' && plan[i] <= '9' && digits < 18; ++i, ++digits)
        n = n * 10 + static_cast<uint64_t>(plan[i] - '0');
    return i < plan.size() && plan[i] == '\n' ? n : 0;
}

bool isfile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat does not follow a link, so a link that leads nowhere counts as present here though isfile
// says no. prepareoutdir refuses a plan path on which the two differ.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> splitfields(const std::string& content) {
    std::string line = content.substr(0, content.find('\n'));
    return splittabs(line);
}

}  // namespace

std::string hostname() {
    // A name may fill the whole buffer of HOST_NAME_MAX characters.
    char host[HOST_NAME_MAX + 2] = {};
    // gethostname may leave a cut name without a null. The buffer starts as zeros and its last
    // byte is not offered, so the text always ends.
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "host";
    return host;
}

// With stem "plan.txt", host "node-1", pid 4211 and serial 7 this gives
// "plan.txt.tmp-node-1-4211-7". temporaryof takes the same form apart, so the two must change
// together.
std::string tempname(const std::string& stem, const std::string& host, long pid, unsigned serial) {
    return stem + ".tmp-" + host + "-" + std::to_string(pid) + "-" + std::to_string(serial);
}

std::string tempname(const std::string& stem) {
    // The serial tells apart the temporaries of one process, also when several threads ask at
    // once; host and pid tell apart the processes.
    static std::atomic<unsigned> serial{0};
    static const std::string host = hostname();
    return tempname(stem, host, static_cast<long>(::getpid()), serial++);
}

// In "plan.txt.tmp-node-1-4211-7" the serial is found first, then 4211, and ".tmp-node-1-" must
// stand right before that. A temporary of another host gives false.
bool temporaryof(const std::string& name, const std::string& host, long& pid) {
    // Read from the end: the host may hold dashes and dots itself.
    auto digitsbefore = [&](size_t end, size_t& start) {
        // Leaves start at the first digit of the number that ends at end, and wants a dash before
        // it. The second call begins at that dash, which leads it to the pid.
        start = end;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
        return start < end && end - start <= 18 && start > 0 && name[start - 1] == '-';
    };
    size_t serialat = 0, pidat = 0;
    if (!digitsbefore(name.size(), serialat) || !digitsbefore(serialat - 1, pidat)) return false;
    const std::string tail = ".tmp-" + host + "-";
    // The extra 1 asks for at least one character of stem before the tail.
    if (pidat < tail.size() + 1 || name.compare(pidat - tail.size(), tail.size(), tail) != 0) return false;
    pid = std::atol(name.substr(pidat, serialat - 1 - pidat).c_str());
    return pid > 0;
}

std::string claimpath(const std::string& outdir, const std::string& id) {
    return (fs::path(runsdir(outdir)) / ("." + id + ".claim")).string();
}
std::string summaryclaimpath(const std::string& outdir) { return (fs::path(outdir) / ".summary.claim").string(); }

// The host and pid let holdergone judge the holder, and claimtemp reads the third field. The same
// text must be passed to release later, since it is compared whole.
std::string claimcontent(const std::string& temp) {
    return hostname() + "\t" + std::to_string(::getpid()) + "\t" + temp + "\n";
}

Claimed claim(const std::string& path, const std::string& content, std::string& holder, std::string& error) {
    int made = createwhole(path, content);
    if (made == 1) return Claimed::Mine;
    if (made == 0) {
        // The holder may release its claim between the failed link and this read; holder is then
        // empty, though the result is still Other.
        if (!readwhole(path, holder)) holder.clear();
        return Claimed::Other;
    }
    error = "cannot claim " + path + ": " + std::strerror(errno) +
            (errno == EPERM || errno == EOPNOTSUPP ? " (the output folder needs a filesystem with hard links)" : "");
    return Claimed::Failed;
}

// Removes the claim that has this content and makes no new one: after true the caller must still
// call claim, and may lose to another process. Rename moves a file for one process alone, so a
// second one finds nothing there, which also counts as true.
bool takeover(const std::string& path, const std::string& content) {
    std::string moved = tempname(path), now;
    if (std::rename(path.c_str(), moved.c_str()) != 0) return errno == ENOENT;
    // Compared after the move, not before: a claim read at its old path could be replaced by
    // another before the rename.
    bool same = readwhole(moved, now) && now == content;
    // Another process took it over in between: its claim goes back.
    if (!same && ::link(moved.c_str(), path.c_str()) != 0) {
    }
    ::unlink(moved.c_str());
    return same;
}

void release(const std::string& path, const std::string& content) {
    std::string now;
    // A claim with other content belongs to someone else by now and is left alone.
    if (readwhole(path, now) && now == content) ::unlink(path.c_str());
}

bool holdergone(const std::string& content, const std::string& host) {
    std::vector<std::string> f = splitfields(content);
    // A pid means something only on its own host, so a holder elsewhere is never reported gone.
    if (f.size() < 2 || f[0] != host) return false;
    long pid = std::atol(f[1].c_str());
    // Signal 0 sends nothing and only tests for the process. Just ESRCH counts as gone: EPERM
    // means that it exists under another user. A pid since given to a new process also reads as
    // still there.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string claimtemp(const std::string& content) {
    std::vector<std::string> f = splitfields(content);
    // A slash would lead into another folder, so such a name is dropped, as is one without the
    // leading dot or a content of fewer than three fields.
    if (f.size() < 3 || f[2].empty() || f[2][0] != '.' || f[2].find('/') != std::string::npos) return "";
    return f[2];
}

std::string controlcharacter(const std::string& path) {
    // Read as unsigned: where char is signed, the bytes of a UTF-8 letter would be negative and
    // pass for control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) {
            char text[40];
            std::snprintf(text, sizeof text,
                          c == '\n'   ? "a newline"
                          : c == '\t' ? "a tab"
                                      : "the control character 0x%02x",
                          c);
            return text;
        }
    return "";
}

std::string runsdir(const std::string& outdir) { return (fs::path(outdir) / "runs").string(); }
std::string rundir(const std::string& outdir, const std::string& id) {
    return (fs::path(outdir) / "runs" / id).string();
}

// A run counts as complete once its run.json is a regular file; its content is not looked at. With
// the error code a missing folder gives false instead of an exception.
bool runcomplete(const std::string& outdir, const std::string& id) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(rundir(outdir, id)) / "run.json", ec);
}

int64_t runcycles(const std::string& outdir, const std::string& id) {
    std::string json;
    if (!readwhole((fs::path(rundir(outdir, id)) / "run.json").string(), json)) return -1;
    // The line break and the two spaces match the key at that indentation only, so the same key
    // nested deeper is passed over. A change in how run.json is laid out would make this return
    // -1.
    const std::string key = "\n  \"cycles\": ";
    size_t at = json.find(key);
    if (at == std::string::npos) return -1;
    int64_t n = 0;
    size_t i = at + key.size(), digits = 0;
    for (; i < json.size() && json[i] >= '0' && json[i] <= '9' && digits < 18; ++i, ++digits)
        n = n * 10 + (json[i] - '0');
    return digits ? n : -1;
}

std::string checkpointpath(const std::string& outdir, const std::string& id) {
    return (fs::path(rundir(outdir, id)) / "checkpoint.ck").string();
}

// When the file cannot be opened or is not a regular one, text keeps its old content; when a read
// fails midway, it holds the part read so far.
bool readwhole(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A folder opens too; only a regular file is read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    text.clear();
    // The size is only a hint for the allocation. Reading goes on until the end of the file, so
    // one that grows meanwhile is still read on.
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::string planhead(const Experiment& e) {
    std::string text = plancomment;
    text += "name\t" + oneline(e.name) + "\n";
    text += "cycles\t" + std::to_string(e.cycles) + "\n";
    text += "grid";
    // The condition's name is the first grid column when there are conditions; planline writes its
    // values in this same order.
    if (!e.conditions.empty()) text += "\tconditionname";
    for (const GridAxis& a : e.grid) text += std::string("\t") + setting(a.setting).name;
    return text + "\n";
}

// Five fixed fields, one for each grid column, then the command: readplan counts on exactly this,
// 6 plus the number of columns.
std::string planline(const Experiment& e, const PlannedRun& r) {
    std::string text = r.id + "\t" + std::to_string(r.condition) + "\t" + std::to_string(r.replicate) + "\t" +
                       std::to_string(r.seed) + "\t" + conditionlabel(e, r);
    if (!e.conditions.empty()) text += "\t" + r.conditionname;
    for (int16_t v : r.gridvalues) text += "\t" + std::to_string(v);
    return text + "\t" + shellline(commandline(r.config, true));
}

std::string plantext(const Experiment& e, const std::vector<PlannedRun>& runs) {
    std::string text = planhead(e);
    for (const PlannedRun& r : runs) text += planline(e, r) + "\n";
    return text;
}

// Expects plan to be the plantext of e. The stored plan decides: equal, the folder is ready once
// missing copies are made; different only in lower cycles, it is raised; otherwise the folder is
// refused. raised is set only in the second case, so the caller must start it at 0.
bool prepareoutdir(const std::string& outdir, const Experiment& e, const std::string& plan, std::string& error,
                   uint64_t* raised) {
    HoldSignals hold;
    std::error_code ec;
    fs::create_directories(runsdir(outdir), ec);
    if (!fs::is_directory(runsdir(outdir), ec)) {
        error = "cannot create the folder " + runsdir(outdir);
        return false;
    }
    const std::string planpath = (fs::path(outdir) / "plan.txt").string();
    const std::string different = outdir + " holds the runs of a different experiment (its plan.txt does not match " +
                                  e.path + "); give a new output folder, or remove " + outdir + " to start again";
    auto notafile = [&] {
        error = planpath + " is not a file; " + outdir +
                " is no output folder of quorl-sweep run (give a new output folder, or remove it)";
        return false;
    };
    if (exists(planpath) && !isfile(planpath)) return notafile();
    std::string stored;
    if (!readwhole(planpath, stored)) {
        // Of processes starting a new folder at once, one stores its plan;
        // the others compare theirs with it like any later process.
        int made = createwhole(planpath, plan);
        if (made < 0) {
            error = "cannot write " + planpath + ": " + std::strerror(errno);
            return false;
        }
        if (made == 0 && !isfile(planpath)) return notafile();
        // Another process stored its plan first; it is read here to be compared below.
        if (made == 0 && !readwhole(planpath, stored)) {
            error = "cannot read " + planpath;
            return false;
        }
        if (made == 1) stored = plan;
    }
    if (stored != plan) {
        // The same experiment with other cycles: its plan made again with
        // the cycles the stored one has is the stored plan.
        uint64_t had = plancycles(stored);
        Experiment then = e;
        then.cycles = had;
        // If the folder was planned at 1000 cycles and e asks for 5000, the plan is made again at
        // 1000 and must equal the stored one byte for byte. Had the cycles been equal already, the
        // difference would lie elsewhere.
        if (!had || had == e.cycles || plantext(then, planruns(then)) != stored) {
            error = different;
            return false;
        }
        if (had > e.cycles) {
            error = outdir + " holds runs of " + std::to_string(had) +
                    " cycles; cycles can be raised (the runs go on " +
                    "from their checkpoints) but not lowered: give " + std::to_string(had) + " or more, or a new " +
                    "output folder";
            return false;
        }
        // Processes raising it at once write the same plan.
        const std::string copy = (fs::path(outdir) / "experiment.toml").string();
        const std::string paramscopy = (fs::path(outdir) / "params.prm").string();
        std::string text, why;
        if (!writewhole(planpath, plan, why) || !readwhole(e.path, text) || !writewhole(copy, text, why) ||
            (e.hasbase && (!readwhole(e.paramsfile, text) || !writewhole(paramscopy, text, why)))) {
            error = "cannot write the raised plan into " + outdir;
            return false;
        }
        if (raised) *raised = had;
        return true;
    }
    // A copy of what the runs came from, for the record and for the quick
    // check of later commands; made by whoever finds it missing, never
    // replaced, since any experiment that gets here has this plan.
    std::string text;
    const std::string copy = (fs::path(outdir) / "experiment.toml").string();
    // Only a negative result is an error; 0 means that another process made the copy first. When
    // the source itself cannot be read, no copy is made and no error given.
    if (!exists(copy) && readwhole(e.path, text) && createwhole(copy, text) < 0) {
        error = "cannot write " + copy + ": " + std::strerror(errno);
        return false;
    }
    const std::string paramscopy = (fs::path(outdir) / "params.prm").string();
    if (e.hasbase && !exists(paramscopy) && readwhole(e.paramsfile, text) && createwhole(paramscopy, text) < 0) {
        error = "cannot write " + paramscopy + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string raisedtext(uint64_t from, uint64_t to) {
    return "cycles raised from " + std::to_string(from) + " to " + std::to_string(to) +
           ": the complete runs go on from their checkpoints";
}

// Compares files and counts lines without planning the runs again. False is no error, only a sign
// that this check cannot vouch for the folder. The lines are views into plan, so plan must outlive
// them and stay unchanged.
bool preparedfor(const std::string& outdir, const Experiment& e, std::string& plan,
                 std::vector<std::string_view>& lines) {
    std::string given, stored;
    if (!readwhole(e.path, given) || !readwhole((fs::path(outdir) / "experiment.toml").string(), stored) ||
        given != stored)
        return false;
    if (e.hasbase && (!readwhole(e.paramsfile, given) ||
                      !readwhole((fs::path(outdir) / "params.prm").string(), stored) || given != stored))
        return false;
    if (!readwhole((fs::path(outdir) / "plan.txt").string(), plan)) return false;
    const std::string head = planhead(e);
    if (plan.compare(0, head.size(), head) != 0) return false;
    lines.clear();
    lines.reserve(runcount(e));
    std::string_view rest(plan);
    rest.remove_prefix(head.size());
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        // A last line without its line break means a plan cut short.
        if (end == std::string_view::npos) return false;
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return lines.size() == runcount(e);
}

// The grid line must come before the runs, since its names decide how many fields a run has. On
// false, plan may hold the rows read so far.
bool readplan(const std::string& outdir, Plan& plan, std::string& error) {
    std::string path = (fs::path(outdir) / "plan.txt").string(), text;
    if (!readwhole(path, text)) {
        error = "cannot read " + path + "; is " + outdir + " the output folder of quorl-sweep run?";
        return false;
    }
    plan = Plan{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> parts = splittabs(line);
        if (parts[0] == "name" && parts.size() == 2) {
            plan.name = parts[1];
        } else if (parts[0] == "cycles" && parts.size() == 2) {
            plan.cycles = std::strtoull(parts[1].c_str(), nullptr, 10);
        } else if (parts[0] == "grid") {
            plan.gridnames.assign(parts.begin() + 1, parts.end());
        } else if (parts.size() == 6 + plan.gridnames.size()) {
            PlanRow row;
            row.id = parts[0];
            row.condition = std::atoi(parts[1].c_str());
            row.replicate = std::atoi(parts[2].c_str());
            row.seed = std::atoi(parts[3].c_str());
            row.label = parts[4];
            row.gridvalues.assign(parts.begin() + 5, parts.begin() + 5 + static_cast<long>(plan.gridnames.size()));
            plan.rows.push_back(row);
        } else {
            error = path + ":" + std::to_string(number) + ": not a line of a plan";
            return false;
        }
    }
    return true;
}

}  // namespace quorl::sweep
