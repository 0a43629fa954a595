// quorl-sweep summarize: one table row per run, one per condition, the
// tests between conditions, every record of every run in one table, and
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
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/files.h"
#include "program/commandline.h"
#include "sweep/commands.h"
#include "sweep/metric.h"
#include "sweep/outdir.h"
#include "sweep/stats.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

// Past this many conditions the plots show the best and the worst half of
// it: more curves or boxes cannot be told apart, and gnuplot's time grows
// with every one.
constexpr size_t plotted = 20;
// Past this many panels are easier to tell apart than curves in one.
constexpr size_t curves = 6;
// Up to this many conditions tests.csv compares every pair; past it, each
// with the best, as the pairs grow with the square.
constexpr size_t allpairs = 50;

// The columns of a score log in their order there. A column of colonystats.csv with one of these
// names is not taken as an extra one, so the header of the time series names each of them once.
const char* const scorecolumns[] = {"breeding", "cycle", "colony", "score", "zaprate", "breedmethods", "rank"};

// What one complete run contributes. row points into the plan's rows, so the plan must outlive
// this and keep its rows in place. diversity is indexed by column, then by breeding, and each of
// its inner vectors is as long as divcycles. The readers fill a RunData as they go; when one of
// them returns false, its part may be half filled and summarize clears it.
struct RunData {
    const PlanRow* row = nullptr;
    std::vector<Breeding> breedings;
    int width = 0;  // one more than the highest colony ever logged
    uint64_t cycles = 0;
    double seconds = 0;
    bool hasscores = false;
    double metric = NAN;
    // From colonystats.csv: at each of its breedings the cycle and, per
    // diversity column, the mean over the colonies.
    std::vector<uint64_t> divcycles;
    std::vector<std::vector<double>> diversity;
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
    // The open descriptor is examined, not the path again, so the file that was checked is the
    // file that gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // The handler of CatchSignals is installed without SA_RESTART, so a signal can interrupt
        // the read. It is simply tried again; the signal is acted on at the next call of stopped
        // in summarize.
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

// The first line of a file, without reading the rest; "" when none.
std::string firstline(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st {};
    std::string line;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
            // Gives up once more than 65536 bytes hold no line end; such a line comes back as far
            // as it was read.
            if (line.find('\n') != std::string::npos || line.size() > 65536) break;
        }
    }
    ::close(fd);
    return line.substr(0, line.find('\n'));
}

// The fields are views into line, so the text behind it must outlive them. Quotes have no meaning
// here. "a,,b" gives three fields, a trailing comma gives an empty last one, and an empty line
// gives one empty field.
std::vector<std::string_view> splitcommas(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
        size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

// A field of a CSV table: quoted when it holds a comma, a quote or a line end.
std::string csv(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    // The field a"b,c comes out as "a""b,c".
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Columns of colonystats.csv that tell how alike or how varied a colony's
// genomes are: drawn over time in diversity.png.
bool diversitycolumn(const std::string& name) {
    // Looks for the words anywhere in the name, with case counting: a column called meansimilarity
    // would match by "similar", one called Genome would not.
    for (const char* word : {"similar", "distinct", "divers", "genome"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// Reads a score log of quorl-headless --scores; its lines are added, after
// prefix, to series when the whole log is read, each followed by what
// extras holds for its breeding and colony (or by empty).
bool readscores(const std::string& path, RunData& run, const std::string& prefix,
                const std::unordered_map<uint64_t, std::string>& extras, const std::string& empty, std::string& series,
                std::string& why) {
    std::string text;
    if (!readfile(path, text, why)) return false;
    why = "not a score log of quorl-headless";
    size_t end = text.find('\n');
    // The header must match to the letter, as the fields below are taken by position. When there
    // is no line end, the whole text is compared; a file with just the header is accepted and
    // yields no breedings.
    if (text.compare(0, end, "breeding,cycle,colony,score,zaprate,breedmethods,rank") != 0) return false;
    // Rows are gathered apart and reach series only after the last line has passed, so a log
    // refused halfway leaves no rows in the table. run.breedings and run.width are filled along
    // the way, and the caller resets them on false.
    std::string rows;
    uint64_t current = 0;
    // A line end as the last character starts no further line, and a last line without one is
    // still read.
    while (end != std::string::npos && end + 1 < text.size()) {
        size_t start = end + 1;
        end = text.find('\n', start);
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        // Seven whole numbers, the first two not negative.
        int64_t f[7] = {};
        const char* p = line.data();
        const char* const stop = line.data() + line.size();
        for (int k = 0; k < 7; ++k) {
            auto [next, ec] = std::from_chars(p, stop, f[k]);
            // Each of the first six numbers must be followed by a comma and the seventh by the end
            // of the line, so a short line, a further field or a stray carriage return refuses the
            // log. next is compared with stop before it is read through.
            if (ec != std::errc() || (k < 6 ? next == stop || *next != ',' : next != stop)) return false;
            p = next + 1;
        }
        const uint64_t breeding = static_cast<uint64_t>(f[0]), cycle = static_cast<uint64_t>(f[1]);
        const int colony = static_cast<int>(f[2]);
        // The colony indexes the arrays of Breeding below and forms part of the key into extras,
        // so it must lie below MAXCOLONIES before either use.
        if (f[0] < 0 || f[1] < 0 || f[2] < 0 || f[2] >= MAXCOLONIES) return false;
        for (int k = 3; k < 7; ++k)
            if (f[k] < INT32_MIN || f[k] > INT32_MAX) return false;
        const int score = static_cast<int>(f[3]), methods = static_cast<int>(f[5]), rank = static_cast<int>(f[6]);
        // A breeding starts where the number differs from the line before, so the rows of one
        // breeding must stand together. Its cycle is that of its first row.
        if (run.breedings.empty() || breeding != current) {
            run.breedings.emplace_back();
            run.breedings.back().cycle = cycle;
            current = breeding;
        }
        Breeding& b = run.breedings.back();
        b.scores[colony] = score;
        b.present[colony] = true;
        b.methods[colony] = methods;
        if (rank == 0) b.best = colony;
        run.width = std::max(run.width, colony + 1);
        rows += prefix;
        rows += line;
        // The key is the one readcolonystats builds. As colony is below MAXCOLONIES, no two
        // colonies of a breeding share a key. A row without a record gets empty, which has one
        // comma per extra column, so all rows stay equally wide.
        auto extra = extras.find(breeding * MAXCOLONIES + static_cast<uint64_t>(colony));
        rows += extra == extras.end() ? empty : extra->second;
        rows += '\n';
    }
    series += rows;
    return true;
}

// Reads a colonystats.csv: for each breeding and colony its values of the
// columns named in extranames (",v1,v2..."; a column it lacks left empty),
// and at each breeding the colonies' mean of each diversity column.
bool readcolonystats(const std::string& path, const std::vector<std::string>& extranames,
                     const std::vector<size_t>& diversityat, std::unordered_map<uint64_t, std::string>& extras,
                     RunData& run, std::string& why) {
    std::string text;
    if (!readfile(path, text, why)) return false;
    why = "not a table of breeding, cycle, colony and what was recorded";
    std::string_view all(text);
    size_t end = all.find('\n');
    std::vector<std::string_view> head = splitcommas(all.substr(0, end));
    int breedingat = -1, colonyat = -1, cycleat = -1;
    // from[k] is where extranames[k] stands in this run's table, or -1. The names are collected
    // over all runs, so a table may lack some of them or have them in another order.
    std::vector<int> from(extranames.size(), -1);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == "breeding") breedingat = static_cast<int>(i);
        if (head[i] == "colony") colonyat = static_cast<int>(i);
        if (head[i] == "cycle") cycleat = static_cast<int>(i);
        for (size_t k = 0; k < extranames.size(); ++k)
            if (head[i] == extranames[k]) from[k] = static_cast<int>(i);
    }
    if (breedingat < 0 || colonyat < 0) return false;
    std::vector<double> sums(diversityat.size());
    std::vector<int> counts(diversityat.size());
    uint64_t current = 0, currentcycle = 0;
    bool any = false;
    // Closes the breeding being summed: one entry in divcycles and one mean per diversity column,
    // NAN where no colony had a usable number, so that all these vectors grow together. It runs
    // when the breeding number changes and once more after the loop, without which the last
    // breeding would be lost.
    auto flush = [&] {
        if (!any || diversityat.empty()) return;
        run.divcycles.push_back(currentcycle);
        for (size_t d = 0; d < diversityat.size(); ++d) {
            run.diversity[d].push_back(counts[d] ? sums[d] / counts[d] : NAN);
            sums[d] = 0, counts[d] = 0;
        }
    };
    // Gives diversity its columns before the first flush indexes them.
    run.diversity.assign(diversityat.size(), {});
    while (end != std::string_view::npos && end + 1 < all.size()) {
        size_t start = end + 1;
        end = all.find('\n', start);
        std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // splitcommas would cut a quoted field at the commas inside it, so a table with quotes in
        // its rows is refused.
        if (line.find('"') != std::string_view::npos) return false;
        std::vector<std::string_view> f = splitcommas(line);
        if (f.size() != head.size()) return false;
        char* stop = nullptr;
        std::string b(f[static_cast<size_t>(breedingat)]), c(f[static_cast<size_t>(colonyat)]);
        unsigned long long breeding = std::strtoull(b.c_str(), &stop, 10);
        // *stop is 0 when the whole field was taken, which also holds for an empty field, hence
        // the separate test.
        if (b.empty() || *stop) return false;
        long colony = std::strtol(c.c_str(), &stop, 10);
        if (c.empty() || *stop || colony < 0 || colony >= MAXCOLONIES) return false;
        if (!any || breeding != current) {
            flush();
            current = breeding, any = true;
            // A table without a cycle column puts its breedings at cycle 0.
            currentcycle =
                cycleat >= 0 ? std::strtoull(std::string(f[static_cast<size_t>(cycleat)]).c_str(), nullptr, 10) : 0;
        }
        std::string joined;
        // One comma goes in for each extra column whether or not the table has it. With extra
        // columns x and y and a table that has only x, the value 1.5 becomes ",1.5,". Values are
        // copied as text, so no digits are lost.
        for (int k : from) {
            joined += ',';
            if (k >= 0) joined += f[static_cast<size_t>(k)];
        }
        extras[breeding * MAXCOLONIES + static_cast<uint64_t>(colony)] = std::move(joined);
        for (size_t d = 0; d < diversityat.size(); ++d) {
            // Two steps: diversityat[d] is a place in extranames, and from turns that into a
            // column of this table.
            int k = from[diversityat[d]];
            if (k < 0) continue;
            std::string v(f[static_cast<size_t>(k)]);
            double x = std::strtod(v.c_str(), &stop);
            // Only whole, finite numbers enter the mean. An empty field or "nan" is left out of
            // the count as well as of the sum, so it does not pull the mean down.
            if (!v.empty() && !*stop && std::isfinite(x)) sums[d] += x, ++counts[d];
        }
    }
    flush();
    return true;
}

// A number from our own run.json: "key": value on a line of its own.
double jsonnumber(const std::string& text, const std::string& key) {
    // The 4 added below are the two quotes, the colon and the space: for "cycles": 5000 the key
    // has 6 characters and the number starts 10 past the first quote. A missing key gives 0.
    size_t at = text.find("\"" + key + "\": ");
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + key.size() + 4);
}

std::string num(double v, const char* format = "%.3f") {
    // NAN becomes an empty field, which is how undefined figures appear in the tables.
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
        // A quote is doubled, so it's becomes 'it''s'. Control characters are dropped, as a line
        // end would break the statement in two; the unsigned cast keeps the bytes of UTF-8 text
        // from counting as negative.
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

// Catches SIGINT and SIGTERM for as long as it lives and then puts the earlier handlers back.
// Because stopsignal is one variable for the whole process and is reset here, only one of these
// may be alive at a time. restore may run twice, as it does when stopped calls it before the
// destructor: it sets the same saved handlers again.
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
    // One byte less than the buffer is offered, so the zero that ends the name stays even when a
    // long name is cut.
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "host";
    std::string out;
    for (const char* p = host; *p && out.size() < 64; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' ? *p : '_';
    return out;
}

// Scratch builds its folder's name from this, the host, the process number and six characters;
// removeleftovers takes the same name apart. A change of the layout must be made in both.
const std::string scratchprefix = ".summarize-";

// Removes the folders that summaries on this machine left when they were
// killed, once their process is gone.
void removeleftovers(const std::string& outdir) {
    std::error_code ec;
    // Only folders of this host are considered, since a process number from another machine that
    // shares the folder says nothing here.
    const std::string mine = scratchprefix + hostname() + "-";
    for (const fs::directory_entry& entry : fs::directory_iterator(outdir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(mine, 0) != 0) continue;
        // The process number stands between mine and the last dash: .summarize-node1-4711-aB3xYz
        // gives 4711. On a host called node, the folder .summarize-node-1-4711-aB3xYz of the host
        // node-1 also begins with mine, but its middle part is 1-4711, which the test for digits
        // turns away.
        size_t last = name.rfind('-');
        if (last <= mine.size()) continue;
        std::string pid = name.substr(mine.size(), last - mine.size());
        // At most 9 digits, so that the number fits a 32-bit pid_t.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        // Signal 0 is not delivered, it only asks whether the process exists. ESRCH alone means
        // that it is gone; a refusal for lack of permission means a live process of another user,
        // whose folder must stay. This summary's own folder stays too, as its process is running.
        if (::kill(static_cast<pid_t>(std::atol(pid.c_str())), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

// This process's own folder for everything it writes before the rename.
class Scratch {
  public:
    // The folder lies inside outdir, so that the later renames stay within one file system and
    // replace a file in one step. mkdtemp puts the characters it chose into pattern; path_ is set
    // only when that succeeded, which is what made tells.
    explicit Scratch(const std::string& outdir) {
        std::string pattern =
            (fs::path(outdir) / (scratchprefix + hostname() + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Scratch() { remove(); }
    void remove() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
        // With path_ empty a second call does nothing, so the destructor may follow an earlier
        // remove.
        path_.clear();
    }
    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The name relative to outdir, for gnuplot, which runs with outdir as its working folder.
    std::string name() const { return fs::path(path_).filename().string(); }

  private:
    std::string path_;
};

// A signal cuts the sleep short, which only makes the wait loop look again sooner.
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
    // The child leaves by _exit on each failure: a normal exit would flush output buffers copied
    // from the parent a second time. Its paths are relative, so chdir must come before the log is
    // opened.
    if (pid == 0) {
        if (::chdir(outdir.c_str()) != 0) ::_exit(126);
        // O_TRUNC empties the log at each call, so it holds what the latest script printed.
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
    // Polls instead of blocking, so that a signal to the summary is noticed while gnuplot draws.
    // gnuplot is then sent SIGTERM once, and the loop goes on until it has ended, so it is no
    // longer writing when the scratch folder is removed.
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
    // error is not set here; the caller has to ask stopped before it reports error.
    if (stopped) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // 127 is the status the child gives when execlp could not start the program.
    error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? "gnuplot is missing (Debian: gnuplot-nox); the plot scripts are in " +
                      (fs::path(outdir) / "plots").string()
                : "gnuplot failed on " + (fs::path(outdir) / shown).string() + "; see " +
                      (fs::path(outdir) / "plots" / "gnuplot.log").string();
    return false;
}

// The CRC-32 that PNG chunks carry, taken a byte at a time. The table is built at the first call
// and kept.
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
    // Widened before the shift, as a first byte of 128 or more shifted by 24 would not fit an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The scripts' common start: the folder they stand in (where the data and
// shown.gp are, and where the pictures go) unless the summary says, and
// a terminal per format.
const char* const scriptstart = R"(# Run from anywhere: gnuplot PATH/NAME.gp reads the data beside it and
# draws NAME.png and NAME.svg there. quorl-sweep summarize keeps this
# file when it has been edited, and draws with it (giving summaryhere, the
# folder of the data, and summaryout, the pictures' name without .png).
if (exists("summaryhere")) { here = summaryhere } else {
    here = ''
    do for [i = strlen(ARG0):1:-1] { if (ARG0[i:i] eq '/') { here = ARG0[1:i]; break } }
}
load here.'shown.gp'
)";

// Goes inside each script's loop over format and relies on width, height and out being set before
// it. noenhanced makes gnuplot print underscores and carets in names as they are instead of as
// subscripts and superscripts.
const char* const terminals =
    R"(    if (format eq 'png') { set terminal pngcairo size width,height noenhanced font ',10' }
    if (format eq 'svg') { set terminal svg size width,height noenhanced font 'sans,10' }
    set output out.'.'.format
)";

// scores.dat has a block for each condition with scores, drawn or not. shown[i] is the number of a
// block, counted from 0, while titles[i] already follows the order of drawing, so the two are
// indexed differently. Apostrophes in the titles are doubled because they stand in single-quoted
// gnuplot strings.
std::string scoresscript() {
    return std::string(
               "# The top colony's score at each breeding: the mean over the replicates and its\n"
               "# 95% interval (Student's t); one panel per condition past 6 of them.\n") +
           scriptstart + R"(out = exists("summaryout") ? summaryout : here.'scores'
data = here.'scores.dat'
width = n <= 6 ? 1000 : 1400
height = n <= 6 ? 560 : 900
set format x '%g'.xsuffix
set grid
do for [format in 'png svg'] {
)" + terminals +
           R"(    if (n <= 6) {
        set title name.': top colony''s score, mean and 95% interval over replicates'.subtitle
        set xlabel 'cycle'
        set ylabel 'score'
        set key outside right top
        plot for [i=1:n] data index shown[i] using ($1/xscale):3:4 with filledcurves \
                 fill transparent solid 0.2 noborder lc i notitle, \
             for [i=1:n] data index shown[i] using ($1/xscale):2 with lines lw 2 lc i title titles[i]
    } else {
        columns = ceil(sqrt(n))
        set multiplot layout ceil(n * 1.0 / columns), columns \
            title name.': top colony''s score, mean and 95% interval over replicates'.subtitle
        unset key
        set yrange [ymin:ymax]
        do for [i=1:n] {
            set title titles[i]
            plot data index shown[i] using ($1/xscale):3:4 with filledcurves fill transparent solid 0.2 noborder \
                     lc 1 notitle, \
                 data index shown[i] using ($1/xscale):2 with lines lw 2 lc 1 notitle
        }
        unset multiplot
        set autoscale y
    }
    unset output
}
)";
}

// The spread of the points takes the fractional part of k * 0.618034, less 0.5, times 0.3: from
// -0.15 to 0.15, inside the box of width 0.5. Point 1 lands 0.035 right of the middle. As it
// depends only on the point's place in the block, a redrawn picture looks the same.
std::string finalsscript() {
    return std::string(
               "# The metric of every run per condition: a box of its quartiles, whiskers to\n"
               "# 1.5 IQR, and each run a point (the boxes draw no outliers of their own).\n") +
           scriptstart + R"(out = exists("summaryout") ? summaryout : here.'finals'
data = here.'finals.dat'
width = n <= 6 ? 1000 : 1400
height = 560
set title name.': '.metricmeaning.' ('.metric.'), per condition'.subtitle
set ylabel metric
set style data boxplot
set style boxplot nooutliers
set style fill solid 0.3 border -1
set boxwidth 0.5
set grid ytics
unset key
set xrange [0.4:n + 0.6]
set offsets 0, 0, graph 0.05, graph 0.05
set xtics () rotate by (n > 6 ? -45 : -20)
do for [i=1:n] { set xtics add (titles[i] i) }
# Each run's point spread across its box, the same way every time.
jitter(k) = 0.3 * (k * 0.618034 - floor(k * 0.618034) - 0.5)
do for [format in 'png svg'] {
)" + terminals +
           R"(    plot for [i=1:n] data index shown[i] using (i):1 lc i, \
         for [i=1:n] data index shown[i] using (i + jitter($0)):1 with points pt 7 ps 0.5 lc 'black'
    unset output
}
)";
}

// Lines with a 95% band, one per block of a data file, in one panel.
std::string bandsscript(const std::string& name, const std::string& about, const std::string& title,
                        const std::string& count, const std::string& titles) {
    // count and titles are names of variables that shown.gp sets, not values. title goes into a
    // single-quoted gnuplot string as it is, so its apostrophes must arrive doubled. Blocks are
    // drawn in their order in the file, without the choice that shown makes for the conditions.
    return about + scriptstart + "out = exists(\"summaryout\") ? summaryout : here.'" + name + "'\ndata = here.'" +
           name + ".dat'\nwidth = 1000\nheight = 560\nset title name.': " + title +
           "'\nset xlabel 'cycle'\nset ylabel 'score'\nset format x '%g'.xsuffix\nset grid\nset key outside right top\n"
           "do for [format in 'png svg'] {\n" +
           terminals + "    plot for [i=1:" + count +
           "] data index (i - 1) using ($1/xscale):3:4 with filledcurves \\\n" +
           "             fill transparent solid 0.2 noborder lc i notitle, \\\n" + "         for [i=1:" + count +
           "] data index (i - 1) using ($1/xscale):2 with lines lw 2 lc i title " + titles +
           "[i]\n    unset output\n}\n";
}

// diversity.dat holds the drawn conditions column by column, which is where the block number (d -
// 1) * n + i - 1 comes from: with 3 conditions, the first one of the second column is block 3. The
// loops that write the data must keep this order.
std::string diversityscript() {
    return std::string(
               "# What colonystats.csv records of the genomes' diversity, per condition over\n"
               "# time: the mean over the colonies and the replicates, a panel per column.\n") +
           scriptstart + R"(out = exists("summaryout") ? summaryout : here.'diversity'
data = here.'diversity.dat'
width = 1000 + 400 * (diversity > 1)
height = 560
set format x '%g'.xsuffix
set grid
do for [format in 'png svg'] {
)" + terminals +
           R"(    set multiplot layout 1, diversity title name.': diversity over time, mean over colonies and replicates'.subtitle
    do for [d=1:diversity] {
        set title diversitytitles[d]
        if (d == diversity) { set key outside right top } else { unset key }
        plot for [i=1:n] data index ((d - 1) * n + i - 1) using ($1/xscale):2 with lines lw 2 lc i title titles[i]
    }
    unset multiplot
    unset output
}
)";
}

// A text's hash, to tell a script summarize wrote from one edited since.
std::string texthash(const std::string& text) {
    // The hashes outlive the process in plots/.written. With other constants or another step, a
    // script from an earlier summary that differs from the one now due would look edited and be
    // kept.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[20];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// Whether text is a whole SVG document, as gnuplot ends one.
bool svgcomplete(const std::string& text) {
    size_t end = text.find_last_not_of(" \r\n\t");
    // The opening tag must start within the first 4097 characters. end is the last character that
    // is not white space, so the six characters of the closing tag begin at end - 5, and end >= 5
    // keeps that from wrapping below 0.
    return text.rfind("<svg", 4096) != std::string::npos && end != std::string::npos && end >= 5 &&
           text.compare(end - 5, 6, "</svg>") == 0;
}

// "cloning+zapping+sex" for breedmethods 7.
std::string methodname(int methods) {
    std::string s;
    const char* names[] = {"cloning", "zapping", "sex"};
    // Bits 1, 2 and 4 are named, so 5 gives cloning+sex. Higher bits add nothing: 8 reads as no
    // breeding, and the caller puts the number beside the name.
    for (int bit = 0; bit < 3; ++bit)
        if (methods & (1 << bit)) s += (s.empty() ? "" : "+") + std::string(names[bit]);
    return s.empty() ? "no breeding" : s;
}

// timeseries.csv, kept in memory up to a size and past it compressed into
// the scratch folder as timeseries.csv.gz.
class Series {
  public:
    // folder must exist until the compressed file is closed. The size limit is looked at in step,
    // after a run's rows have been added, so the text can grow past it by one run.
    Series(std::string folder, size_t gzipbeyond) : folder_(std::move(folder)), beyond_(gzipbeyond) {}
    ~Series() {
        if (gz_) gzclose(gz_);
    }
    // Filled from outside, by summarize and readscores. It is the whole table as long as nothing
    // is compressed, and after that the part not yet handed to the file.
    std::string text;
    // After each run: moves what is held on into the compressed file once
    // it is one. False when that cannot be written.
    bool step() {
        // There is no way back from here: once the file is open the table stays compressed, and
        // the text held so far becomes its beginning.
        if (!gz_ && text.size() > beyond_) {
            gz_ = gzopen((fs::path(folder_) / "timeseries.csv.gz").c_str(), "wb1");
            if (!gz_) return false;
        }
        // Less than 1 MiB is left to gather, so that short runs do not each cost a write.
        if (!gz_ || text.size() < (1u << 20)) return true;
        return drain();
    }
    bool compressed() const { return gz_ != nullptr; }
    // Ends the compressed file; false when it could not be written whole.
    bool finish() {
        // Needs an open file, so ask compressed first. gzclose writes out what zlib still holds,
        // so a full disk may show only there; it stands before ok in the condition so that the
        // file is closed even after drain has failed. Setting gz_ to null keeps the destructor
        // from closing it again.
        bool ok = drain();
        ok = gzclose(gz_) == Z_OK && ok;
        gz_ = nullptr;
        return ok;
    }

  private:
    bool drain() {
        for (size_t at = 0; at < text.size();) {
            // gzwrite takes an unsigned length but returns an int, so pieces are held to 1 GiB,
            // which fits both.
            unsigned n = static_cast<unsigned>(std::min<size_t>(text.size() - at, 1u << 30));
            if (gzwrite(gz_, text.data() + at, n) != static_cast<int>(n)) return false;
            at += n;
        }
        text.clear();
        return true;
    }
    std::string folder_;
    size_t beyond_;
    gzFile gz_ = nullptr;
};

}  // namespace

// Walks the chunks from the signature to IEND: 4 bytes of length, 4 of type, the data and 4 of
// checksum. why is set on every false and left alone on true, and summarize relies on that: it
// ignores the result and asks whether why is empty.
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
        // The length and type of the first chunk take 8 bytes. at never passes size, as each step
        // below is checked against what is left, so size - at does not wrap.
        if (first && (size - at < 8 || bytes.compare(at + 4, 4, "IHDR") != 0)) {
            why = "no IHDR chunk first";
            return false;
        }
        if (at == size) {
            why = "no IEND chunk at the end";
            return false;
        }
        // The length is compared with the room left instead of being added to at, and only after
        // at least 12 bytes are known to remain, so neither side can wrap. An IEND chunk with no
        // data fits exactly: 0 > 12 - 12 is false.
        if (size - at < 12 || bigendian(p + at) > size - at - 12) {
            why = "cut off";
            return false;
        }
        size_t length = bigendian(p + at);
        // The checksum covers the type and the data but not the length, hence the start at 4 and
        // the 4 added.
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

// Past 50 MiB of text the time series is compressed.
bool summarize(const std::string& outdir, bool quiet) { return summarize(outdir, quiet, size_t{50} << 20); }

// Reads the plan and each complete run, builds the three tables in memory while the time series
// may already go to disk, puts the tables in place, and then draws the pictures. Each file is
// first written into the scratch folder by stage and moved by publish. A failed write or an
// unreadable log is told and the work goes on; ok remembers the failed writes and pictures for the
// result. Between steps stopped is asked, and the summary ends if a signal has come.
bool summarize(const std::string& outdir, bool quiet, size_t gzipbeyond) {
    Plan plan;
    std::string error, metric;
    if (!readplan(outdir, plan, error) || !foldermetric(outdir, metric, error)) {
        tell(error);
        return false;
    }
    std::string meaning;
    for (const Metric& m : metrics())
        if (metric == m.name) meaning = m.meaning;
    // Declared before scratch and so destroyed after it: the folder is removed while the signals
    // are still caught.
    CatchSignals catcher;
    Scratch scratch(outdir);
    // Stops the summary on a signal: its folder goes, what it had not yet
    // renamed into place stays as it was, and the process dies of it.
    auto stopped = [&] {
        if (!stopsignal) return false;
        int sig = stopsignal;
        // Removed by hand because raise ends the process without running destructors.
        scratch.remove();
        catcher.restore();
        tell("stopped by a signal; what the summary had not yet replaced is as it was");
        std::fflush(nullptr);
        // The handler found at the start may not end the process, so the default action is set for
        // this signal. Whoever started the summary then sees that it died of the signal, not that
        // it exited.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return true;
    };
    // Runs after this summary's own folder has been made, which stays because its process is
    // alive.
    removeleftovers(outdir);
    if (!scratch.made()) {
        tell("cannot write into " + outdir);
        return false;
    }
    bool ok = true;
    auto diskfull = [&](const std::string& name) {
        tell("cannot write " + (fs::path(outdir) / name).string() + " (is the disk full?)");
        ok = false;
    };

    // The columns colonystats.csv adds to the score log's, in the order
    // first seen, from the first line of each run's table.
    std::vector<std::string> extranames;
    // A pass of its own over the headers: the time series begins with a header naming all extra
    // columns, and its first part may be compressed and gone from memory before the last run is
    // read.
    for (const PlanRow& row : plan.rows) {
        if (!runcomplete(outdir, row.id)) continue;
        std::string head = firstline(rundir(outdir, row.id) + "/colonystats.csv");
        if (head.empty()) continue;
        for (std::string_view name : splitcommas(head)) {
            std::string n(name);
            // Leaves out the score log's own columns, names already taken, empty names and names
            // with a quote, which splitcommas would not have split properly.
            if (std::find(std::begin(scorecolumns), std::end(scorecolumns), n) == std::end(scorecolumns) &&
                std::find(extranames.begin(), extranames.end(), n) == extranames.end() && !n.empty() &&
                n.find('"') == std::string::npos)
                extranames.push_back(n);
        }
    }
    std::vector<size_t> diversityat;
    for (size_t k = 0; k < extranames.size(); ++k)
        if (diversitycolumn(extranames[k])) diversityat.push_back(k);
    // The filler for a score row without a record: one comma per extra column.
    std::string noextras(extranames.size(), ',');

    // Declared after scratch, so that a file still open is closed before its folder is removed on
    // a normal return.
    Series series(scratch.path(), gzipbeyond);
    series.text = "run,condition";
    for (const std::string& g : plan.gridnames) series.text += "," + csv(g);
    // A row is built from prefix, the log's line and the extras, in that order; the header has to
    // follow it.
    series.text += ",replicate,seed";
    for (const char* c : scorecolumns) series.text += std::string(",") + c;
    for (const std::string& n : extranames) series.text += "," + csv(n);
    series.text += "\n";
    bool serieswhole = true;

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
        // Without a readable run.json the cycles and seconds stay 0 and the run still counts.
        if (readfile(dir + "/run.json", json, why)) {
            run.cycles = static_cast<uint64_t>(jsonnumber(json, "cycles"));
            run.seconds = jsonnumber(json, "seconds");
        }
        std::unordered_map<uint64_t, std::string> extras;
        std::error_code ec;
        std::string records = dir + "/colonystats.csv";
        // The records are read before the scores, because readscores puts them at the end of its
        // rows. A missing table is no error and passes silently; anything present that cannot be
        // read is told. symlink_status does not follow links, so a link that leads nowhere counts
        // as present.
        if (fs::symlink_status(records, ec).type() != fs::file_type::not_found &&
            !readcolonystats(records, extranames, diversityat, extras, run, why)) {
            tell("cannot read " + records + " (" + why + "); its records are left out");
            extras.clear();
            run.divcycles.clear();
            run.diversity.clear();
        }
        std::string log = dir + "/scores.csv";
        if (fs::symlink_status(log, ec).type() != fs::file_type::not_found) {
            ++logs;
            std::string prefix = csv(row.id) + "," + csv(row.label);
            for (const std::string& v : row.gridvalues) prefix += "," + v;
            prefix += "," + std::to_string(row.replicate) + "," + std::to_string(row.seed) + ",";
            run.hasscores = readscores(log, run, prefix, extras, noextras, series.text, why);
            // series.text needs no repair here, as readscores adds to it only when it succeeds.
            if (!run.hasscores) {
                tell("cannot read the score log " + log + " (" + why + "); its scores are left out");
                run.breedings.clear();
                run.width = 0;
            }
        }
        run.metric = metricvalue(metric, run.breedings);
        // After the first failure no more is written and the time series is not put in place, but
        // the other tables and the plots are still made.
        if (serieswhole && !series.step()) {
            diskfull("timeseries.csv.gz");
            serieswhole = false;
        }
        // The widest run decides how many final and last10mean columns summary.csv has, which is
        // why that table is built only after all runs have been read.
        colonies = std::max(colonies, run.width);
        data.push_back(std::move(run));
    }

    // summary.csv: one row per run.
    std::string head = "run,condition";
    for (const std::string& g : plan.gridnames) head += "," + csv(g);
    head += ",replicate,seed,colonies";
    for (int c = 0; c < colonies; ++c) head += ",final" + std::to_string(c);
    for (int c = 0; c < colonies; ++c) head += ",last10mean" + std::to_string(c);
    head += ",bestcolony,bestfinal,cycles,seconds,metric\n";
    std::string summary = head;
    std::map<int, std::vector<double>> values;        // condition: its runs' metric
    // These point into data, which must not grow or be moved from here on.
    std::map<int, std::vector<const RunData*>> runs;  // condition: its runs with scores
    std::map<int, const PlanRow*> conditionrow;
    for (const RunData& run : data) {
        const PlanRow& row = *run.row;
        // emplace keeps the first row of each condition, and the label and grid values in the
        // tables are taken from it.
        conditionrow.emplace(row.condition, &row);
        summary += csv(row.id) + "," + csv(row.label);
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
            // With 25 breedings these are numbers 15 to 24, with 4 all of them. The sum is divided
            // by the breedings the colony was present in, so a colony that joined late is not
            // averaged with zeros.
            size_t from = run.breedings.size() - std::min<size_t>(10, run.breedings.size()), n = 0;
            double sum = 0;
            for (size_t b = from; b < run.breedings.size(); ++b)
                if (run.breedings[b].present[c]) sum += run.breedings[b].scores[c], ++n;
            if (n) summary += num(sum / static_cast<double>(n), "%.2f");
        }
        summary += ",";
        // The other branch adds one comma, which leaves bestcolony and bestfinal both empty and
        // the columns after them in place.
        if (scored && last->best >= 0 && last->present[last->best])
            summary += std::to_string(last->best) + "," + std::to_string(last->scores[last->best]);
        else
            summary += ",";
        summary += "," + std::to_string(run.cycles) + "," + num(run.seconds) + "," + num(run.metric, "%.6g") + "\n";
        // A condition none of whose runs has scores is left out of values and runs but stays in
        // conditionrow, so it still gets its row in conditions.csv.
        if (scored) {
            values[row.condition].push_back(run.metric);
            runs[row.condition].push_back(&run);
        }
    }
    if (stopped()) return false;

    // conditions.csv: the metric over each condition's replicates.
    std::string conditions = "condition";
    for (const std::string& g : plan.gridnames) conditions += "," + csv(g);
    conditions += ",metric,n,mean,sd,median,q1,q3,ci95low,ci95high\n";
    std::map<int, double> means;
    for (auto [c, row] : conditionrow) {
        conditions += csv(row->label);
        for (const std::string& v : row->gridvalues) conditions += "," + v;
        // For a condition without scores the index creates an empty vector, and the row shows n =
        // 0 and empty figures. The tests and plots choose their conditions from runs, so such an
        // entry does not reach them.
        Stats s = stats(values[c]);
        means[c] = s.mean;
        conditions += "," + metric + "," + std::to_string(s.n);
        for (double v : {s.mean, s.sd, s.median, s.q1, s.q3, s.ci95low, s.ci95high}) conditions += "," + num(v);
        conditions += "\n";
    }

    // tests.csv: whether the conditions differ, and which pairs of them.
    std::vector<int> plottable;  // the conditions with scores, in their order
    // Each condition listed here has at least one run with scores, so the calls of front further
    // down have something to return.
    for (auto& [c, list] : runs) plottable.push_back(c);
    std::string tests = "test,metric,a,b,n_a,n_b,statistic,df,p,p_holm,a12,method\n";
    {
        std::vector<std::vector<double>> groups;
        size_t total = 0;
        for (int c : plottable) groups.push_back(values[c]), total += values[c].size();
        KruskalWallis k = kruskalwallis(groups);
        tests += "kruskal-wallis," + metric + ",all,," + std::to_string(total) + ",," + num(k.h, "%.15g") + "," +
                 std::to_string(k.df) + "," + num(k.p, "%.15g") + ",,,chi-squared\n";
        std::vector<std::pair<int, int>> pairs;
        // 50 conditions make 1225 pairs; 51 are compared with the best alone and make 50.
        if (plottable.size() <= allpairs) {
            for (size_t i = 0; i < plottable.size(); ++i)
                for (size_t j = i + 1; j < plottable.size(); ++j) pairs.emplace_back(plottable[i], plottable[j]);
        } else {
            // The best is the one with the highest mean; of equal means the earlier condition
            // stays.
            int best = plottable.front();
            for (int c : plottable)
                if (means[c] > means[best]) best = c;
            for (int c : plottable)
                if (c != best) pairs.emplace_back(best, c);
        }
        std::vector<MannWhitney> results;
        std::vector<double> p;
        for (auto [a, b] : pairs) {
            results.push_back(mannwhitney(values[a], values[b]));
            p.push_back(results.back().p);
        }
        // The pairs form one family of tests. The Kruskal-Wallis p-value is not part of it.
        std::vector<double> adjusted = holm(p);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const MannWhitney& m = results[i];
            // Fifteen digits, since the three decimals num uses by default would turn a p of
            // 0.0004 into 0.000.
            tests += "mann-whitney," + metric + "," + csv(conditionrow[pairs[i].first]->label) + "," +
                     csv(conditionrow[pairs[i].second]->label) + "," + std::to_string(values[pairs[i].first].size()) +
                     "," + std::to_string(values[pairs[i].second].size()) + "," + num(m.u, "%.15g") + ",," +
                     num(m.p, "%.15g") + "," + num(adjusted[i], "%.15g") + "," + num(m.a12, "%.15g") + "," +
                     (m.exact ? "exact" : "normal") + "\n";
        }
    }
    if (stopped()) return false;

    std::vector<std::string> written;
    // Writes name (a path under OUTDIR) in the scratch folder; renamed into
    // place by publish.
    auto stage = [&](const std::string& name, const std::string& text) {
        std::string why;
        // Only the last part of name is used, so plots/shown.gp is staged as shown.gp. Names in
        // OUTDIR and in plots must therefore differ from one another.
        if (writewhole((fs::path(scratch.path()) / fs::path(name).filename()).string(), text, why)) return true;
        diskfull(name);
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
    // Each table goes its own way: one that cannot be written is told and does not hold back the
    // others.
    for (auto [name, text] : {std::pair<const char*, const std::string*>{"summary.csv", &summary},
                              {"conditions.csv", &conditions},
                              {"tests.csv", &tests}})
        if (stage(name, *text) && publish(name)) written.push_back(name);
    {
        // The table of every record, plain or compressed; the other form
        // of it, from an earlier summary, goes.
        const bool gzipped = series.compressed();
        std::string name = gzipped ? "timeseries.csv.gz" : "timeseries.csv";
        // compressed was asked before this, because finish closes the file and would make it
        // answer false. stage tells of its own failure but finish does not, which is why the next
        // line reports only the compressed form.
        bool staged = serieswhole && (gzipped ? series.finish() : stage(name, series.text));
        if (serieswhole && !staged && gzipped) diskfull(name);
        if (staged && publish(name)) {
            written.push_back(name);
            std::error_code ec;
            // The other form goes only after the new one is in place, so a failed summary leaves
            // the earlier table.
            fs::remove(fs::path(outdir) / (gzipped ? "timeseries.csv" : "timeseries.csv.gz"), ec);
        }
        series.text = std::string();
    }
    if (stopped()) return false;

    // The plots: data and scripts in plots/, pictures beside the tables.
    std::vector<size_t> shown;  // blocks of the data files drawn
    // Positions in plottable, which are also the block numbers in scores.dat and finals.dat.
    for (size_t i = 0; i < plottable.size(); ++i) shown.push_back(i);
    bool bounded = plottable.size() > plotted;
    if (bounded) {
        std::stable_sort(shown.begin(), shown.end(),
                         [&](size_t a, size_t b) { return means[plottable[a]] > means[plottable[b]]; });
        // After sorting by falling mean the middle is cut out: of 30 conditions the first 10 and
        // the last 10 stay, and they are drawn in that order.
        shown.erase(shown.begin() + plotted / 2, shown.end() - plotted / 2);
    }
    // A mean and its 95% band at a point: "mean low high".
    auto band = [](const std::vector<double>& at) {
        Stats s = stats(at);
        // A single value has no interval, so its band shrinks to the mean and the curve can still
        // be drawn.
        double low = std::isnan(s.ci95low) ? s.mean : s.ci95low, high = std::isnan(s.ci95high) ? s.mean : s.ci95high;
        return std::make_tuple(s.mean, low, high);
    };
    double ymin = INFINITY, ymax = -INFINITY;
    uint64_t lastcycle = 0;
    std::string timeline =
        "# per condition with scores (one block each): cycle, the top colony's score: mean, 95% interval\n";
    std::string finalsdata = "# per condition with scores (one block each): the " + metric + " of each run\n";
    std::vector<double> at;
    for (size_t i = 0; i < plottable.size(); ++i) {
        const std::vector<const RunData*>& list = runs[plottable[i]];
        const RunData* longest = list.front();
        // The longest run supplies the cycles for the whole block. Replicates are matched by the
        // number of the breeding, not by cycle, and a shorter run simply drops out of the mean
        // after its end.
        for (const RunData* r : list)
            if (r->breedings.size() > longest->breedings.size()) longest = r;
        bool drawn = std::find(shown.begin(), shown.end(), i) != shown.end();
        timeline += "# " + conditionrow[plottable[i]]->label + "\n";
        for (size_t b = 0; b < longest->breedings.size(); ++b) {
            at.clear();
            for (const RunData* r : list)
                if (b < r->breedings.size()) at.push_back(r->breedings[b].top());
            auto [mean, low, high] = band(at);
            // Conditions that are not drawn get their block all the same but do not widen the
            // shared range of the panels.
            if (drawn) ymin = std::min(ymin, low), ymax = std::max(ymax, high);
            lastcycle = std::max(lastcycle, longest->breedings[b].cycle);
            timeline +=
                std::to_string(longest->breedings[b].cycle) + " " + num(mean) + " " + num(low) + " " + num(high) + "\n";
        }
        // Two blank lines end a block for gnuplot's index.
        timeline += "\n\n";
        finalsdata += "# " + conditionrow[plottable[i]]->label + "\n";
        for (double v : values[plottable[i]]) finalsdata += num(v, "%.6g") + "\n";
        finalsdata += "\n\n";
    }

    // Per colony and per breeding method, over all runs, when there is
    // more than one of them.
    std::vector<const RunData*> scored;
    for (int c : plottable) scored.insert(scored.end(), runs[c].begin(), runs[c].end());
    const RunData* longest = scored.empty() ? nullptr : scored.front();
    std::vector<int> methods;
    for (const RunData* r : scored) {
        if (r->breedings.size() > longest->breedings.size()) longest = r;
        for (const Breeding& b : r->breedings)
            for (int c = 0; c < MAXCOLONIES; ++c)
                if (b.present[c] && std::find(methods.begin(), methods.end(), b.methods[c]) == methods.end())
                    methods.push_back(b.methods[c]);
    }
    // The sorted order ties three things together: block g of methods.dat, methods[g] and the g-th
    // title.
    std::sort(methods.begin(), methods.end());
    // One block per group: at each breeding the scores of the colonies in it.
    auto groupbands = [&](const std::string& what, int groups, auto member) {
        std::string text = "# per " + what + " (one block each), over all runs: cycle, score: mean, 95% interval\n";
        for (int g = 0; g < groups; ++g) {
            text += "# " + what + " " + std::to_string(g) + "\n";
            for (size_t b = 0; longest && b < longest->breedings.size(); ++b) {
                at.clear();
                for (const RunData* r : scored)
                    if (b < r->breedings.size())
                        for (int c = 0; c < MAXCOLONIES; ++c)
                            if (r->breedings[b].present[c] && member(r->breedings[b], c, g))
                                at.push_back(r->breedings[b].scores[c]);
                // A breeding at which the group has no colony gets no line.
                if (at.empty()) continue;
                auto [mean, low, high] = band(at);
                text += std::to_string(longest->breedings[b].cycle) + " " + num(mean) + " " + num(low) + " " +
                        num(high) + "\n";
            }
            text += "\n\n";
        }
        return text;
    };
    std::string coloniesdata, methodsdata, diversitydata;
    if (colonies > 1)
        coloniesdata = groupbands("colony", colonies, [](const Breeding&, int c, int g) { return c == g; });
    if (methods.size() > 1)
        methodsdata = groupbands(
            "breedmethods", static_cast<int>(methods.size()),
            [&](const Breeding& b, int c, int g) { return b.methods[c] == methods[static_cast<size_t>(g)]; });
    bool hasdiversity = false;
    for (const RunData* r : scored) hasdiversity = hasdiversity || !r->divcycles.empty();
    if (hasdiversity) {
        diversitydata =
            "# per diversity column and drawn condition (one block each): cycle, mean over colonies and runs\n";
        // Columns outside and drawn conditions inside, as diversityscript computes its block
        // numbers. Unlike scores.dat, this file leaves out the conditions that are not drawn.
        for (size_t d = 0; d < diversityat.size(); ++d)
            for (size_t i : shown) {
                const std::vector<const RunData*>& list = runs[plottable[i]];
                diversitydata += "# " + extranames[diversityat[d]] + ", " + conditionrow[plottable[i]]->label + "\n";
                size_t most = 0;
                const RunData* from = list.front();
                for (const RunData* r : list)
                    if (r->divcycles.size() > most) most = r->divcycles.size(), from = r;
                for (size_t b = 0; b < most; ++b) {
                    double sum = 0;
                    int n = 0;
                    // Averages the runs' own means, so each run weighs the same however many
                    // colonies it has.
                    for (const RunData* r : list)
                        if (b < r->divcycles.size() && !std::isnan(r->diversity[d][b])) sum += r->diversity[d][b], ++n;
                    lastcycle = std::max(lastcycle, from->divcycles[b]);
                    diversitydata +=
                        std::to_string(from->divcycles[b]) + " " + (n ? num(sum / n, "%.6g") : "NaN") + "\n";
                }
                // A condition without records still gets a block with one line, so that the
                // numbers of the blocks after it hold.
                if (!most) diversitydata += "0 NaN\n";
                diversitydata += "\n\n";
            }
    }

    std::string note;
    if (bounded)
        note = "the " + std::to_string(plotted / 2) + " best and the " + std::to_string(plotted / 2) + " worst of " +
               std::to_string(plottable.size()) + " conditions by their mean " + metric;
    // What the scripts draw, written anew each time: the scripts stay as
    // they were written or edited.
    std::string n = std::to_string(shown.size());
    // The line break before the note stands in double quotes, where gnuplot reads \n as a new
    // line; gpstring would write it in single quotes, where it is plain text. The dot joins the
    // two strings.
    std::string showngp =
        "# Written by quorl-sweep summarize each time; the scripts beside it read it.\nname = " + gpstring(plan.name) +
        "\nmetric = " + gpstring(metric) + "\nmetricmeaning = " + gpstring(meaning) +
        "\nsubtitle = " + (bounded ? "\"\\n\"." + gpstring("(" + note + ")") : "''") +
        "\n# The blocks of scores.dat and finals.dat drawn, and their conditions.\nn = " + n + "\narray shown[" + n +
        "] = [";
    for (size_t i = 0; i < shown.size(); ++i) showngp += (i ? ", " : "") + std::to_string(shown[i]);
    showngp += "]\narray titles[" + n + "] = [";
    for (size_t i = 0; i < shown.size(); ++i)
        showngp += (i ? ", " : "") + gpstring(conditionrow[plottable[shown[i]]]->label);
    showngp += "]\n";
    // Cycles in thousands or millions, read as 200k or 1.5M.
    double xscale = lastcycle >= 2000000 ? 1e6 : lastcycle >= 2000 ? 1e3 : 1;
    showngp += "xscale = " + num(xscale, "%.0f") + "\nxsuffix = '" +
               (xscale == 1e6   ? "M"
                : xscale == 1e3 ? "k"
                                : "") +
               "'\n";
    // The panels share the range of the bands drawn.
    if (!(ymin <= ymax)) ymin = 0, ymax = 1;
    // 5% of the range and at least 1, so that a flat curve still gets a range with some height.
    double margin = std::max(1.0, (ymax - ymin) * 0.05);
    showngp += "ymin = " + num(ymin - margin) + "\nymax = " + num(ymax + margin) + "\n";
    auto gparray = [&](const std::string& count, const std::string& name, const std::vector<std::string>& items) {
        // With no items just the count of 0 is written. The picture that would use the array is
        // not made in that case either.
        showngp += count + " = " + std::to_string(items.size()) + "\n";
        if (items.empty()) return;
        showngp += "array " + name + "[" + std::to_string(items.size()) + "] = [";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) showngp += ", ";
            showngp += gpstring(items[i]);
        }
        showngp += "]\n";
    };
    std::vector<std::string> colonytitles, methodtitles, diversitytitles;
    if (!coloniesdata.empty())
        for (int c = 0; c < colonies; ++c) colonytitles.push_back("colony " + std::to_string(c));
    // The number stands beside the name, since values with further bits can share a name. The
    // titles are dropped again below when there is only one method and so no picture of them.
    for (int m : methods) methodtitles.push_back(methodname(m) + " (" + std::to_string(m) + ")");
    if (methodsdata.empty()) methodtitles.clear();
    if (hasdiversity)
        for (size_t d : diversityat) diversitytitles.push_back(extranames[d]);
    gparray("colonycount", "colonytitles", colonytitles);
    gparray("methodcount", "methodtitles", methodtitles);
    gparray("diversity", "diversitytitles", diversitytitles);

    // name is the stem of the picture's .dat, .gp, .png and .svg files; data and script are the
    // full texts of the first two.
    struct Picture {
        std::string name, data, script;
    };
    std::vector<Picture> pictures;
    if (!plottable.empty()) {
        pictures.push_back({"scores", timeline, scoresscript()});
        pictures.push_back({"finals", finalsdata, finalsscript()});
        if (!coloniesdata.empty())
            pictures.push_back({"colonies", coloniesdata,
                                bandsscript("colonies",
                                            "# Each colony's score over time over all runs: the mean and its 95% "
                                            "interval.\n",
                                            "each colony''s score, mean and 95% interval over all runs", "colonycount",
                                            "colonytitles")});
        if (!methodsdata.empty())
            pictures.push_back({"methods", methodsdata,
                                bandsscript("methods",
                                            "# The score over time of the colonies of each breeding method (a sum "
                                            "of 1 cloning,\n# 2 zapping, 4 sex) over all runs: the mean and its 95% "
                                            "interval.\n",
                                            "score by breeding method, mean and 95% interval over all colonies and "
                                            "runs",
                                            "methodcount", "methodtitles")});
        if (hasdiversity) pictures.push_back({"diversity", diversitydata, diversityscript()});
    }
    if (!pictures.empty()) {
        std::error_code ec;
        const fs::path plots = fs::path(outdir) / "plots";
        fs::create_directories(plots, ec);
        // A script whose hash is not the one summarize last wrote for it
        // was edited since (or put there): it stays, and draws.
        std::map<std::string, std::string> recorded;
        std::string writtentext;
        // Each line of .written is a hash and a script's name.
        bool hasrecord = readwhole((plots / ".written").string(), writtentext);
        {
            std::istringstream in(writtentext);
            std::string hash, name;
            while (in >> hash >> name) recorded[name] = hash;
        }
        bool staged = stage("plots/shown.gp", showngp);
        std::vector<bool> kept;
        for (const Picture& p : pictures) {
            std::string script = p.name + ".gp", old;
            bool edited = false;
            // A script that equals the one due now is not edited, whatever the record says. One
            // that differs but still has its recorded hash was written by an earlier summary and
            // is replaced. One with another hash, or with no entry, is kept. Without any record
            // nothing is taken as edited.
            if (readwhole((plots / script).string(), old) && old != p.script && hasrecord)
                edited = !recorded.count(script) || recorded[script] != texthash(old);
            kept.push_back(edited);
            if (edited) {
                if (!quiet)
                    tell((plots / script).string() + " was edited since summarize wrote it; it is kept, and draws " +
                         p.name + ".png (remove it for the one summarize writes)");
            } else {
                recorded[script] = texthash(p.script);
                // stage stands before staged so that it is called even after an earlier failure,
                // and each file that cannot be written is told.
                staged = stage("plots/" + script, p.script) && staged;
            }
            staged = stage("plots/" + p.name + ".dat", p.data) && staged;
        }
        // Ends in a slash because the scripts join it directly to a file name, and is relative
        // because gnuplot runs in outdir.
        const std::string inside = scratch.name() + "/";
        for (size_t k = 0; k < pictures.size() && staged; ++k) {
            const std::string& name = pictures[k].name;
            // A kept script is run from plots, yet summaryhere points it at the scratch folder, so
            // it too reads the new data and the new shown.gp.
            std::string script = kept[k] ? "plots/" + name + ".gp" : inside + name + ".gp";
            std::string variables = "summaryhere=" + gpstring(inside) + ";summaryout=" + gpstring(inside + name);
            if (!gnuplot(outdir, variables, script, inside + "gnuplot.log", "plots/" + name + ".gp", error)) {
                // Comes before the report, as a gnuplot ended by our signal returns false without
                // setting error.
                if (stopped()) return false;
                // The log beside the scripts it tells of.
                fs::rename(fs::path(scratch.path()) / "gnuplot.log", plots / "gnuplot.log", ec);
                tell(error);
                ok = false;
                // Ends the drawing only. The data and scripts are still put in place below, so the
                // plots can be drawn by hand once gnuplot works.
                break;
            }
            for (const char* format : {".png", ".svg"}) {
                std::string picture = name + format, target = (fs::path(outdir) / picture).string();
                std::string bytes, why;
                // From here why is the verdict, and empty means a whole picture. The reason
                // readfile gave is replaced by a plainer one.
                if (!readfile((fs::path(scratch.path()) / picture).string(), bytes, why))
                    why = "no picture";
                else if (format == std::string(".png"))
                    pngcomplete(bytes, why);
                else if (!svgcomplete(bytes))
                    why = bytes.empty() ? "empty" : "cut off";
                // gnuplot can report success and still leave a picture cut off. Such a picture is
                // not renamed, so the old one stays, and the other format is still tried.
                if (!why.empty()) {
                    bool old = fs::exists(target, ec);
                    tell("gnuplot wrote no whole picture for " + target + " (" + why + "; is the disk full?); " +
                         (old ? "the old " + target + " is kept" : "no " + picture + " is written"));
                    ok = false;
                    continue;
                }
                if (publish(picture)) written.push_back(picture);
            }
        }
        // The data and scripts of what was drawn, or of what could not be.
        fs::rename(fs::path(scratch.path()) / "gnuplot.log", plots / "gnuplot.log", ec);
        // If any file could not be staged, none of them is moved, and plots keeps its earlier data
        // and scripts together. An edited script is not overwritten, but its data is.
        if (staged) {
            publish("plots/shown.gp");
            for (size_t k = 0; k < pictures.size(); ++k) {
                if (!kept[k]) publish("plots/" + pictures[k].name + ".gp");
                publish("plots/" + pictures[k].name + ".dat");
            }
            // Written after the scripts have been moved. An edited script keeps the hash of its
            // last written form, if it had one, so the next summary again sees that it was edited.
            // Entries of pictures not drawn this time stay as well.
            std::string record;
            for (auto& [name, hash] : recorded) record += hash + "  " + name + "\n";
            if (stage("plots/.written", record)) publish("plots/.written");
        }
    } else if (!quiet) {
        // logs counts the score logs found, readable or not, which tells runs without a score from
        // runs without a log.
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
        // The note is about the pictures, so it is given only if this summary put scores.png in
        // place.
        if (bounded && std::count(written.begin(), written.end(), "scores.png"))
            tell("the plots show " + note + "; conditions.csv has them all, and plots/ the data of each");
    }
    return ok;
}

int summarizecommand(const Args& args) {
    bool quiet = false;
    CommandLine cl("quorl-sweep", SWEEPSUMMARIZE, "usage: quorl-sweep summarize OUTDIR [--quiet]\n",
                   "Writes summary.csv, conditions.csv, scores.png and finals.png into OUTDIR.", "");
    cl.add("--quiet", quiet);
    // A status of 0 or more means the command is already settled and is returned as it is; a
    // negative one means go on.
    if (int status = cl.parse(args); status >= 0) return status;
    const std::vector<std::string>& positional = cl.operands;
    if (positional.size() != 1) return cl.fail("summarize needs the output folder of quorl-sweep run");
    std::error_code ec;
    // Asked before summarize, so that in a wrong folder nothing is created or removed. It exits
    // with 2, while a summary that fails exits with 1.
    if (!fs::is_regular_file(fs::path(positional[0]) / "plan.txt", ec)) {
        tell(positional[0] + " is not the output folder of quorl-sweep run (it has no plan.txt)");
        return 2;
    }
    return summarize(positional[0], quiet) ? 0 : 1;
}

}  // namespace quorl::sweep
