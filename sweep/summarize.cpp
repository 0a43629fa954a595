// quorl-sweep summarize: one table row per run, one per condition, and two
// plots drawn by gnuplot.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "sweep/commands.h"
#include "sweep/outdir.h"
#include "sweep/stats.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

struct Breeding {
    uint64_t cycle = 0;
    std::vector<int> scores;  // by colony
    int best = -1;            // the colony ranked first
};

struct RunData {
    const PlanRow* row = nullptr;
    std::vector<Breeding> breedings;
    int colonies = 0;
    uint64_t cycles = 0;
    double seconds = 0;
    bool hasscores = false;
};

// Reads a score log of quorl-headless --scores.
bool readscores(const std::string& path, RunData& run) {
    std::string text;
    if (!readwhole(path, text)) return false;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    if (line != "breeding,cycle,colony,score,zaprate,breedmethods,rank") return false;
    uint64_t current = 0;
    while (std::getline(in, line)) {
        unsigned long long breeding = 0, cycle = 0;
        int colony = 0, score = 0, zaprate = 0, methods = 0, rank = 0;
        if (std::sscanf(line.c_str(), "%llu,%llu,%d,%d,%d,%d,%d", &breeding, &cycle, &colony, &score, &zaprate,
                        &methods, &rank) != 7 ||
            colony < 0 || colony > 5)
            return false;
        if (run.breedings.empty() || breeding != current) {
            run.breedings.emplace_back();
            run.breedings.back().cycle = cycle;
            current = breeding;
        }
        Breeding& b = run.breedings.back();
        if (static_cast<int>(b.scores.size()) <= colony) b.scores.resize(static_cast<size_t>(colony) + 1, 0);
        b.scores[static_cast<size_t>(colony)] = score;
        if (rank == 0) b.best = colony;
        run.colonies = std::max(run.colonies, colony + 1);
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

// Runs gnuplot on a script in dir; false when it is missing or fails.
bool gnuplot(const std::string& dir, const std::string& script, std::string& error) {
    pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot start gnuplot";
        return false;
    }
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int log = ::open("plots/gnuplot.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? "gnuplot is missing (Debian: gnuplot-nox); the plot scripts are in " + dir + "/plots"
                : "gnuplot failed on " + dir + "/" + script + "; see " + dir + "/plots/gnuplot.log";
    return false;
}

}  // namespace

bool summarize(const std::string& outdir, bool quiet) {
    Plan plan;
    std::string error;
    if (!readplan(outdir, plan, error)) {
        tell(error);
        return false;
    }
    std::vector<RunData> data;
    size_t missing = 0;
    int colonies = 0;
    for (const PlanRow& row : plan.rows) {
        if (!runcomplete(outdir, row.id)) {
            ++missing;
            continue;
        }
        RunData run;
        run.row = &row;
        std::string dir = rundir(outdir, row.id), json;
        if (readwhole(dir + "/run.json", json)) {
            run.cycles = static_cast<uint64_t>(jsonnumber(json, "cycles"));
            run.seconds = jsonnumber(json, "seconds");
        }
        if (fs::exists(dir + "/scores.csv")) {
            run.hasscores = readscores(dir + "/scores.csv", run);
            if (!run.hasscores) tell("cannot read the score log " + dir + "/scores.csv; its scores are left out");
        }
        colonies = std::max(colonies, run.colonies);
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
    std::map<int, std::vector<double>> finals;             // condition: best colony's final scores
    std::map<int, std::vector<std::vector<double>>> tops;  // condition: per run, the top score per breeding
    std::map<int, const PlanRow*> conditionrow;
    for (const RunData& run : data) {
        const PlanRow& row = *run.row;
        conditionrow.emplace(row.condition, &row);
        summary += row.id + "," + row.label;
        for (const std::string& v : row.gridvalues) summary += "," + v;
        summary += "," + std::to_string(row.replicate) + "," + std::to_string(row.seed) + ",";
        bool scored = run.hasscores && !run.breedings.empty();
        if (scored) summary += std::to_string(run.colonies);
        for (int c = 0; c < colonies; ++c) {
            summary += ",";
            if (scored && c < run.colonies)
                summary += std::to_string(run.breedings.back().scores[static_cast<size_t>(c)]);
        }
        for (int c = 0; c < colonies; ++c) {
            summary += ",";
            if (!scored || c >= run.colonies) continue;
            size_t n = std::min<size_t>(10, run.breedings.size());
            double sum = 0;
            for (size_t b = run.breedings.size() - n; b < run.breedings.size(); ++b)
                sum += run.breedings[b].scores[static_cast<size_t>(c)];
            summary += num(sum / static_cast<double>(n), "%.2f");
        }
        summary += ",";
        if (scored && run.breedings.back().best >= 0) {
            const Breeding& last = run.breedings.back();
            int best = last.best;
            summary += std::to_string(best) + "," + std::to_string(last.scores[static_cast<size_t>(best)]);
            finals[row.condition].push_back(last.scores[static_cast<size_t>(best)]);
            std::vector<double> top;
            for (const Breeding& b : run.breedings) top.push_back(*std::max_element(b.scores.begin(), b.scores.end()));
            tops[row.condition].push_back(top);
        } else {
            summary += ",";
        }
        summary += "," + std::to_string(run.cycles) + "," + num(run.seconds) + "\n";
    }

    // conditions.csv: the best colony's final score over the replicates.
    std::string conditions = "condition";
    for (const std::string& g : plan.gridnames) conditions += "," + g;
    conditions += ",runs,mean,sd,ci95low,ci95high\n";
    for (auto [c, row] : conditionrow) {
        conditions += row->label;
        for (const std::string& v : row->gridvalues) conditions += "," + v;
        Stats s = stats(finals[c]);
        double half = s.n > 1 ? t975(static_cast<int>(s.n) - 1) * s.sd / std::sqrt(static_cast<double>(s.n)) : NAN;
        conditions += "," + std::to_string(s.n) + "," + (s.n ? num(s.mean) : "") + "," + num(s.sd) + "," +
                      num(s.mean - half) + "," + num(s.mean + half) + "\n";
    }

    bool ok = true;
    auto write = [&](const std::string& name, const std::string& text) {
        if (writeatomic((fs::path(outdir) / name).string(), text)) return;
        tell("cannot write " + (fs::path(outdir) / name).string());
        ok = false;
    };
    write("summary.csv", summary);
    write("conditions.csv", conditions);

    // The plots: data and scripts in plots/, pictures beside the tables.
    std::error_code ec;
    fs::create_directories(fs::path(outdir) / "plots", ec);
    std::string timeline = "# per condition (one block each): cycle, mean and sd of the top colony's score\n";
    std::string finalsdata = "# per condition (one block each): the best colony's final score of each run\n";
    std::vector<std::string> titles;
    uint64_t interval = 0;
    for (const RunData& run : data)
        if (!run.breedings.empty()) interval = run.breedings.front().cycle;
    for (auto& [c, runs] : tops) {
        titles.push_back(conditionrow[c]->label);
        size_t longest = 0;
        for (auto& t : runs) longest = std::max(longest, t.size());
        const RunData* sample = nullptr;
        for (const RunData& run : data)
            if (run.row->condition == c && run.breedings.size() == longest) sample = &run;
        timeline += "# " + conditionrow[c]->label + "\n";
        for (size_t b = 0; b < longest; ++b) {
            std::vector<double> at;
            for (auto& t : runs)
                if (b < t.size()) at.push_back(t[b]);
            Stats s = stats(at);
            timeline += std::to_string(sample ? sample->breedings[b].cycle : (b + 1) * interval) + " " + num(s.mean) +
                        " " + (std::isnan(s.sd) ? "0" : num(s.sd)) + "\n";
        }
        timeline += "\n\n";
        finalsdata += "# " + conditionrow[c]->label + "\n";
        for (double v : finals[c]) finalsdata += num(v, "%.0f") + "\n";
        finalsdata += "\n\n";
    }
    write("plots/scores.dat", timeline);
    write("plots/finals.dat", finalsdata);
    std::string titlearray = "array titles[" + std::to_string(titles.size()) + "] = [";
    for (size_t i = 0; i < titles.size(); ++i) titlearray += (i ? ", " : "") + gpstring(titles[i]);
    titlearray += "]\n";
    std::string n = std::to_string(titles.size());
    std::string scoresgp =
        "# The top colony's score at each breeding, mean and one standard deviation over the replicates.\n"
        "set terminal pngcairo size 1000,560 noenhanced\n"
        "set output 'plots/.scores.png'\n" +
        titlearray + "set title " + gpstring(plan.name + ": top colony's score, mean and one sd over replicates") +
        "\nset xlabel 'cycle'\nset ylabel 'score'\nset key outside right top\nset grid\n"
        "plot for [i=0:" +
        n +
        "-1] 'plots/scores.dat' index i using 1:($2-$3):($2+$3) with filledcurves "
        "fill transparent solid 0.2 noborder lc i+1 notitle, \\\n"
        "     for [i=0:" +
        n + "-1] 'plots/scores.dat' index i using 1:2 with lines lw 2 lc i+1 title titles[i+1]\n";
    std::string xtics = "set xtics (";
    for (size_t i = 0; i < titles.size(); ++i)
        xtics += (i ? ", " : "") + gpstring(titles[i]) + " " + std::to_string(i + 1);
    xtics += ") rotate by -20\n";
    std::string finalsgp =
        "# The best colony's final score of every run, per condition.\n"
        "set terminal pngcairo size 1000,560 noenhanced\n"
        "set output 'plots/.finals.png'\n"
        "set title " +
        gpstring(plan.name + ": best colony's final score per condition") +
        "\nset ylabel 'final score'\nset style data boxplot\nset style fill solid 0.3 border -1\n"
        "set boxwidth 0.5\nset grid ytics\nunset key\nset xrange [0.4:" +
        std::to_string(titles.size()) + ".6]\n" + xtics + "plot for [i=0:" + n +
        "-1] 'plots/finals.dat' index i using (i+1):1 lc i+1, \\\n"
        "     for [i=0:" +
        n + "-1] 'plots/finals.dat' index i using (i+1):1 with points pt 7 ps 0.5 lc 'black'\n";
    write("plots/scores.gp", scoresgp);
    write("plots/finals.gp", finalsgp);
    if (!titles.empty()) {
        for (const char* name : {"scores", "finals"}) {
            std::string gp = std::string("plots/") + name + ".gp";
            if (!gnuplot(outdir, gp, error)) {
                tell(error);
                ok = false;
                break;
            }
            fs::rename(fs::path(outdir) / "plots" / ("." + std::string(name) + ".png"),
                       fs::path(outdir) / (std::string(name) + ".png"), ec);
            if (ec) {
                tell("cannot write " + (fs::path(outdir) / (std::string(name) + ".png")).string());
                ok = false;
            }
        }
    } else if (!quiet) {
        tell("no run has a score yet, so there is nothing to plot");
    }
    if (!quiet) {
        std::string m = "summary of " + std::to_string(data.size()) + " runs in " + outdir +
                        ": summary.csv, conditions.csv, scores.png, finals.png";
        if (missing) m += "; " + std::to_string(missing) + " runs are not complete and left out";
        tell(m);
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
    return summarize(positional[0], quiet) ? 0 : 1;
}

}  // namespace quorl::sweep
