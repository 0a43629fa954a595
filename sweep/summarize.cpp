// quorl-sweep summarize: one table row per run, one per condition, and two
// plots drawn by gnuplot.
//
// Everything is written first into a folder of this process's own beside
// the tables (OUTDIR/.summarize-HOST-PID-XXXXXX) and then renamed into
// place, so summaries running at once never share a file, a picture
// replaces the old one only when it is whole, and a signal or a crash
// leaves nothing but that folder, which the next summary removes.
#include "sweep/summarize.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "sweep/commands.h"
#include "sweep/outdir.h"
#include "sweep/stats.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

constexpr int maxcolonies = 6;
// Past this many conditions the plots show the best and the worst half of
// it: more curves or boxes cannot be told apart, and gnuplot's time grows
// with every one.
constexpr size_t plotted = 20;

struct Breeding {
    uint64_t cycle = 0;
    std::array<int, maxcolonies> scores{};
    std::array<bool, maxcolonies> present{};  // a colony count may change during a run
    int best = -1;                            // the colony ranked first
    int top() const {
        int t = 0;
        bool any = false;
        for (int c = 0; c < maxcolonies; ++c)
            if (present[c] && (!any || scores[c] > t)) t = scores[c], any = true;
        return t;
    }
    int count() const { return static_cast<int>(std::count(present.begin(), present.end(), true)); }
};

struct RunData {
    const PlanRow* row = nullptr;
    std::vector<Breeding> breedings;
    int width = 0;  // one more than the highest colony ever logged
    uint64_t cycles = 0;
    double seconds = 0;
    bool haslog = false, hasscores = false;
};

// A whole plain file; false with the reason. Opened without waiting, so a
// named pipe in its place is told instead of waited on.
bool readfile(const std::string& path, std::string& text, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Reads a score log of quorl-headless --scores.
bool readscores(const std::string& path, RunData& run, std::string& why) {
    std::string text;
    if (!readfile(path, text, why)) return false;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    why = "not a score log of quorl-headless";
    if (line != "breeding,cycle,colony,score,zaprate,breedmethods,rank") return false;
    uint64_t current = 0;
    while (std::getline(in, line)) {
        unsigned long long breeding = 0, cycle = 0;
        int colony = 0, score = 0, zaprate = 0, methods = 0, rank = 0;
        if (std::sscanf(line.c_str(), "%llu,%llu,%d,%d,%d,%d,%d", &breeding, &cycle, &colony, &score, &zaprate,
                        &methods, &rank) != 7 ||
            colony < 0 || colony >= maxcolonies)
            return false;
        if (run.breedings.empty() || breeding != current) {
            run.breedings.emplace_back();
            run.breedings.back().cycle = cycle;
            current = breeding;
        }
        Breeding& b = run.breedings.back();
        b.scores[colony] = score;
        b.present[colony] = true;
        if (rank == 0) b.best = colony;
        run.width = std::max(run.width, colony + 1);
    }
    return true;
}

// A number from our own run.json: "key": value on a line of its own.
double jsonnumber(const std::string& text, const std::string& key) {
    size_t at = text.find("\"" + key + "\": ");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + key.size() + 4);
}

std::string num(double v, const char* format = "%.3f") {
    if (std::isnan(v)) return "";
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A text as a gnuplot string in single quotes, where only the quote itself
// is special.
std::string gpstring(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "''";
        else if (static_cast<unsigned char>(c) >= 32)
            out += c;
    }
    return out + "'";
}

// The signal that stops a summary; the handler only notes it, and the
// summary cleans up at its next step and then dies of it.
volatile sig_atomic_t stopsignal = 0;
extern "C" void onsummarysignal(int sig) { stopsignal = sig; }

class CatchSignals {
  public:
    CatchSignals() {
        stopsignal = 0;
        struct sigaction action {};
        action.sa_handler = onsummarysignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) {
            sigaction(signals_[i], nullptr, &old_[i]);
            // A signal ignored by whoever started us stays ignored.
            if (old_[i].sa_handler != SIG_IGN) sigaction(signals_[i], &action, nullptr);
        }
    }
    ~CatchSignals() { restore(); }
    void restore() {
        for (int i = 0; i < 2; ++i) sigaction(signals_[i], &old_[i], nullptr);
    }

  private:
    int signals_[2] = {SIGINT, SIGTERM};
    struct sigaction old_[2] = {};
};

// Host names go into file names: only their plain characters.
std::string hostname() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "host";
    std::string out;
    for (const char* p = host; *p && out.size() < 64; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' ? *p : '_';
    return out;
}

const std::string scratchprefix = ".summarize-";

// Removes the folders that summaries on this machine left when they were
// killed, once their process is gone.
void removeleftovers(const std::string& outdir) {
    std::error_code ec;
    const std::string mine = scratchprefix + hostname() + "-";
    for (const fs::directory_entry& entry : fs::directory_iterator(outdir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(mine, 0) != 0) continue;
        size_t last = name.rfind('-');
        if (last <= mine.size()) continue;
        std::string pid = name.substr(mine.size(), last - mine.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        if (::kill(static_cast<pid_t>(std::atol(pid.c_str())), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

// This process's own folder for everything it writes before the rename.
class Scratch {
  public:
    explicit Scratch(const std::string& outdir) {
        std::string pattern =
            (fs::path(outdir) / (scratchprefix + hostname() + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() { remove(); }
    void remove() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
        path_.clear();
    }
    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string name() const { return fs::path(path_).filename().string(); }

  private:
    std::string path_;
};

void pause10ms() {
    struct timespec t = {0, 10 * 1000 * 1000};
    ::nanosleep(&t, nullptr);
}

// Runs gnuplot in outdir on a script with the given variables set; false
// when it is missing, fails or is stopped by a signal. A failure names the script as
// it is published.
bool gnuplot(const std::string& outdir, const std::string& variables, const std::string& script, const std::string& log,
             const std::string& shown, std::string& error) {
    pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot start gnuplot";
        return false;
    }
    if (pid == 0) {
        if (::chdir(outdir.c_str()) != 0) ::_exit(126);
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execlp("gnuplot", "gnuplot", "-e", variables.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    bool stopped = false;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            error = "lost gnuplot";
            return false;
        }
        if (stopsignal && !stopped) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
        pause10ms();
    }
    if (stopped) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? "gnuplot is missing (Debian: gnuplot-nox); the plot scripts are in " +
                      (fs::path(outdir) / "plots").string()
                : "gnuplot failed on " + (fs::path(outdir) / shown).string() + "; see " +
                      (fs::path(outdir) / "plots" / "gnuplot.log").string();
    return false;
}

uint32_t crc32(const unsigned char* p, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t bigendian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool pngcomplete(const std::string& bytes, std::string& why) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size == 0) {
        why = "empty";
        return false;
    }
    if (size < 8 || bytes.compare(0, 8, signature, 8) != 0) {
        why = size < 8 ? "cut off" : "not a PNG";
        return false;
    }
    bool first = true;
    for (size_t at = 8;;) {
        if (first && (size - at < 8 || bytes.compare(at + 4, 4, "IHDR") != 0)) {
            why = "no IHDR chunk first";
            return false;
        }
        if (at == size) {
            why = "no IEND chunk at the end";
            return false;
        }
        if (size - at < 12 || bigendian(p + at) > size - at - 12) {
            why = "cut off";
            return false;
        }
        size_t length = bigendian(p + at);
        if (crc32(p + at + 4, length + 4) != bigendian(p + at + 8 + length)) {
            why = "a chunk's checksum is wrong";
            return false;
        }
        bool end = bytes.compare(at + 4, 4, "IEND") == 0;
        at += 12 + length;
        first = false;
        if (end) {
            if (at == size) return true;
            why = "bytes after IEND";
            return false;
        }
    }
}

bool summarize(const std::string& outdir, bool quiet) {
    Plan plan;
    std::string error;
    if (!readplan(outdir, plan, error)) {
        tell(error);
        return false;
    }
    CatchSignals catcher;
    Scratch scratch(outdir);
    // Stops the summary on a signal: its folder goes, what it had not yet
    // renamed into place stays as it was, and the process dies of it.
    auto stopped = [&] {
        if (!stopsignal) return false;
        int sig = stopsignal;
        scratch.remove();
        catcher.restore();
        tell("stopped by a signal; what the summary had not yet replaced is as it was");
        std::fflush(nullptr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return true;
    };
    removeleftovers(outdir);

    std::vector<RunData> data;
    size_t missing = 0, logs = 0;
    int colonies = 0;
    for (const PlanRow& row : plan.rows) {
        if (stopped()) return false;
        if (!runcomplete(outdir, row.id)) {
            ++missing;
            continue;
        }
        RunData run;
        run.row = &row;
        std::string dir = rundir(outdir, row.id), json, why;
        if (readfile(dir + "/run.json", json, why)) {
            run.cycles = static_cast<uint64_t>(jsonnumber(json, "cycles"));
            run.seconds = jsonnumber(json, "seconds");
        }
        std::string log = dir + "/scores.csv";
        std::error_code ec;
        if (fs::symlink_status(log, ec).type() != fs::file_type::not_found) {
            ++logs;
            run.hasscores = readscores(log, run, why);
            if (!run.hasscores) {
                tell("cannot read the score log " + log + " (" + why + "); its scores are left out");
                run.breedings.clear();
                run.width = 0;
            }
        }
        colonies = std::max(colonies, run.width);
        data.push_back(std::move(run));
    }

    // summary.csv: one row per run.
    std::string head = "run,condition";
    for (const std::string& g : plan.gridnames) head += "," + g;
    head += ",replicate,seed,colonies";
    for (int c = 0; c < colonies; ++c) head += ",final" + std::to_string(c);
    for (int c = 0; c < colonies; ++c) head += ",last10mean" + std::to_string(c);
    head += ",bestcolony,bestfinal,cycles,seconds\n";
    std::string summary = head;
    std::map<int, std::vector<double>> finals;        // condition: best colony's final scores
    std::map<int, std::vector<const RunData*>> tops;  // condition: its runs with a best colony
    std::map<int, const PlanRow*> conditionrow;
    for (const RunData& run : data) {
        const PlanRow& row = *run.row;
        conditionrow.emplace(row.condition, &row);
        summary += row.id + "," + row.label;
        for (const std::string& v : row.gridvalues) summary += "," + v;
        summary += "," + std::to_string(row.replicate) + "," + std::to_string(row.seed) + ",";
        bool scored = run.hasscores && !run.breedings.empty();
        const Breeding* last = scored ? &run.breedings.back() : nullptr;
        if (scored) summary += std::to_string(last->count());
        for (int c = 0; c < colonies; ++c) {
            summary += ",";
            if (scored && last->present[c]) summary += std::to_string(last->scores[c]);
        }
        // Over the last 10 breedings, those the colony took part in.
        for (int c = 0; c < colonies; ++c) {
            summary += ",";
            if (!scored) continue;
            size_t from = run.breedings.size() - std::min<size_t>(10, run.breedings.size()), n = 0;
            double sum = 0;
            for (size_t b = from; b < run.breedings.size(); ++b)
                if (run.breedings[b].present[c]) sum += run.breedings[b].scores[c], ++n;
            if (n) summary += num(sum / static_cast<double>(n), "%.2f");
        }
        summary += ",";
        if (scored && last->best >= 0 && last->present[last->best]) {
            int best = last->best;
            summary += std::to_string(best) + "," + std::to_string(last->scores[best]);
            finals[row.condition].push_back(last->scores[best]);
            tops[row.condition].push_back(&run);
        } else {
            summary += ",";
        }
        summary += "," + std::to_string(run.cycles) + "," + num(run.seconds) + "\n";
    }
    if (stopped()) return false;

    // conditions.csv: the best colony's final score over the replicates.
    std::string conditions = "condition";
    for (const std::string& g : plan.gridnames) conditions += "," + g;
    conditions += ",runs,mean,sd,ci95low,ci95high\n";
    for (auto [c, row] : conditionrow) {
        conditions += row->label;
        for (const std::string& v : row->gridvalues) conditions += "," + v;
        Stats s = stats(finals[c]);
        double half = s.n > 1 ? t975(static_cast<double>(s.n) - 1) * s.sd / std::sqrt(static_cast<double>(s.n)) : NAN;
        conditions += "," + std::to_string(s.n) + "," + (s.n ? num(s.mean) : "") + "," + num(s.sd) + "," +
                      num(s.mean - half) + "," + num(s.mean + half) + "\n";
    }

    if (!scratch.made()) {
        tell("cannot write into " + outdir);
        return false;
    }
    bool ok = true;
    std::vector<std::string> written;
    // Writes name (a path under OUTDIR) in the scratch folder; renamed into
    // place by publish.
    auto stage = [&](const std::string& name, const std::string& text) {
        if (writeatomic((fs::path(scratch.path()) / fs::path(name).filename()).string(), text)) return true;
        tell("cannot write " + (fs::path(outdir) / name).string() + " (is the disk full?)");
        ok = false;
        return false;
    };
    auto publish = [&](const std::string& name) {
        std::error_code ec;
        fs::rename(fs::path(scratch.path()) / fs::path(name).filename(), fs::path(outdir) / name, ec);
        if (!ec) return true;
        tell("cannot write " + (fs::path(outdir) / name).string() + " (" + ec.message() + ")");
        ok = false;
        return false;
    };
    for (auto [name, text] :
         {std::pair<const char*, const std::string*>{"summary.csv", &summary}, {"conditions.csv", &conditions}})
        if (stage(name, *text) && publish(name)) written.push_back(name);
    if (stopped()) return false;

    // The plots: data and scripts in plots/, pictures beside the tables.
    std::vector<int> plottable;  // the conditions with scores, in their order
    for (auto& [c, runs] : tops) plottable.push_back(c);
    std::vector<size_t> shown;  // blocks of the data files drawn
    for (size_t i = 0; i < plottable.size(); ++i) shown.push_back(i);
    bool bounded = plottable.size() > plotted;
    if (bounded) {
        std::vector<double> means;
        for (int c : plottable) means.push_back(stats(finals[c]).mean);
        std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) { return means[a] > means[b]; });
        shown.erase(shown.begin() + plotted / 2, shown.end() - plotted / 2);
    }
    std::string timeline =
        "# per condition with scores (one block each): cycle, mean and sd of the top colony's score\n";
    std::string finalsdata =
        "# per condition with scores (one block each): the best colony's final score of each run\n";
    for (int c : plottable) {
        const std::vector<const RunData*>& runs = tops[c];
        const RunData* longest = runs.front();
        for (const RunData* r : runs)
            if (r->breedings.size() > longest->breedings.size()) longest = r;
        timeline += "# " + conditionrow[c]->label + "\n";
        std::vector<double> at;
        for (size_t b = 0; b < longest->breedings.size(); ++b) {
            at.clear();
            for (const RunData* r : runs)
                if (b < r->breedings.size()) at.push_back(r->breedings[b].top());
            Stats s = stats(at);
            timeline += std::to_string(longest->breedings[b].cycle) + " " + num(s.mean) + " " +
                        (std::isnan(s.sd) ? "0" : num(s.sd)) + "\n";
        }
        timeline += "\n\n";
        finalsdata += "# " + conditionrow[c]->label + "\n";
        for (double v : finals[c]) finalsdata += num(v, "%.0f") + "\n";
        finalsdata += "\n\n";
    }
    std::string note;
    if (bounded)
        note = "the " + std::to_string(plotted / 2) + " best and the " + std::to_string(plotted / 2) + " worst of " +
               std::to_string(plottable.size()) + " conditions by the mean final score";
    std::string subtitle = bounded ? ".\"\\n\"." + gpstring("(" + note + ")") : "";
    std::string n = std::to_string(shown.size());
    std::string arrays = "array shown[" + n + "] = [";
    for (size_t i = 0; i < shown.size(); ++i) arrays += (i ? ", " : "") + std::to_string(shown[i]);
    arrays += "]\narray titles[" + n + "] = [";
    for (size_t i = 0; i < shown.size(); ++i)
        arrays += (i ? ", " : "") + gpstring(conditionrow[plottable[shown[i]]]->label);
    arrays += "]\n";
    // Run from OUTDIR, each script draws its picture again; the summary
    // gives its own data and picture names.
    auto preamble = [&](const std::string& name) {
        return "if (!exists(\"datafile\")) datafile = 'plots/" + name + ".dat'\nif (!exists(\"outfile\")) outfile = '" +
               name +
               ".png'\n"
               "set terminal pngcairo size 1000,560 noenhanced\nset output outfile\n"
               "# The blocks of the data file drawn, and their conditions.\n" +
               arrays;
    };
    std::string scoresgp =
        "# The top colony's score at each breeding, mean and one standard deviation over the replicates.\n" +
        preamble("scores") + "set title " +
        gpstring(plan.name + ": top colony's score, mean and one sd over replicates") + subtitle +
        "\nset xlabel 'cycle'\nset ylabel 'score'\nset key outside right top\nset grid\n"
        "plot for [i=1:" +
        n +
        "] datafile index shown[i] using 1:($2-$3):($2+$3) with filledcurves "
        "fill transparent solid 0.2 noborder lc i notitle, \\\n"
        "     for [i=1:" +
        n + "] datafile index shown[i] using 1:2 with lines lw 2 lc i title titles[i]\n";
    std::string finalsgp = "# The best colony's final score of every run, per condition.\n" + preamble("finals") +
                           "set title " + gpstring(plan.name + ": best colony's final score per condition") + subtitle +
                           "\nset ylabel 'final score'\nset style data boxplot\nset style fill solid 0.3 border -1\n"
                           "set boxwidth 0.5\nset grid ytics\nunset key\nset xrange [0.4:" +
                           n + ".6]\nset xtics () rotate by " + (shown.size() > 6 ? "-45" : "-20") +
                           "\ndo for [i=1:" + n +
                           "] { set xtics add (titles[i] i) }\n"
                           "plot for [i=1:" +
                           n +
                           "] datafile index shown[i] using (i):1 lc i, \\\n"
                           "     for [i=1:" +
                           n + "] datafile index shown[i] using (i):1 with points pt 7 ps 0.5 lc 'black'\n";
    if (!plottable.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(outdir) / "plots", ec);
        const std::pair<std::string, const std::string*> plotfiles[] = {{"plots/scores.dat", &timeline},
                                                                        {"plots/finals.dat", &finalsdata},
                                                                        {"plots/scores.gp", &scoresgp},
                                                                        {"plots/finals.gp", &finalsgp}};
        bool staged = true;
        for (auto& [name, text] : plotfiles) staged = stage(name, *text) && staged;
        const std::string inside = scratch.name() + "/";
        for (const char* name : {"scores", "finals"}) {
            if (!staged) break;
            std::string picture = name + std::string(".png"), target = (fs::path(outdir) / picture).string();
            std::string variables =
                "datafile=" + gpstring(inside + name + ".dat") + ";outfile=" + gpstring(inside + picture);
            if (!gnuplot(outdir, variables, inside + name + ".gp", inside + "gnuplot.log",
                         "plots/" + std::string(name) + ".gp", error)) {
                if (stopped()) return false;
                // The log beside the scripts it tells of.
                fs::rename(fs::path(scratch.path()) / "gnuplot.log", fs::path(outdir) / "plots" / "gnuplot.log", ec);
                tell(error);
                ok = false;
                break;
            }
            std::string bytes, why;
            if (!readfile((fs::path(scratch.path()) / picture).string(), bytes, why))
                why = "no picture";
            else
                pngcomplete(bytes, why);
            if (!why.empty()) {
                bool old = fs::exists(target, ec);
                tell("gnuplot wrote no whole picture for " + target + " (" + why + "; is the disk full?); " +
                     (old ? "the old " + target + " is kept" : "no " + picture + " is written"));
                ok = false;
                continue;
            }
            if (publish(picture)) written.push_back(picture);
        }
        // The data and scripts of what was drawn, or of what could not be.
        fs::rename(fs::path(scratch.path()) / "gnuplot.log", fs::path(outdir) / "plots" / "gnuplot.log", ec);
        for (auto& [name, text] : plotfiles)
            if (staged) publish(name);
    } else if (!quiet) {
        tell(logs ? "no run has a score yet, so there is nothing to plot"
                  : "no run has a score log (scores.csv), so there is nothing to plot");
    }
    if (stopped()) return false;
    if (!quiet) {
        std::string m = "summary of " + std::to_string(data.size()) + " runs in " + outdir + ":";
        for (size_t i = 0; i < written.size(); ++i) m += (i ? ", " : " ") + written[i];
        if (written.empty()) m += " nothing written";
        if (missing) m += "; " + std::to_string(missing) + " runs are not complete and left out";
        tell(m);
        if (bounded && std::count(written.begin(), written.end(), "scores.png"))
            tell("scores.png and finals.png show " + note +
                 "; conditions.csv has them all, and plots/ the data of each");
    }
    return ok;
}

int summarizecommand(const Args& args) {
    std::vector<std::string> positional;
    bool quiet = false;
    for (const std::string& a : args) {
        if (a == "--quiet")
            quiet = true;
        else if (a.size() > 1 && a[0] == '-') {
            tell("unknown option " + a + "\nusage: quorl-sweep summarize OUTDIR [--quiet]");
            return 2;
        } else
            positional.push_back(a);
    }
    if (positional.size() != 1) {
        tell("usage: quorl-sweep summarize OUTDIR [--quiet]");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(positional[0]) / "plan.txt", ec)) {
        tell(positional[0] + " is not the output folder of quorl-sweep run (it has no plan.txt)");
        return 2;
    }
    return summarize(positional[0], quiet) ? 0 : 1;
}

}  // namespace quorl::sweep
