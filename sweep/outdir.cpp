#include "sweep/outdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/headless/startsettings.h"

namespace quorl::sweep {

namespace fs = std::filesystem;

namespace {

const char* const planhead =
    "# quorl-sweep plan. One run a line, tab separated: run id, condition, replicate, seed,\n"
    "# condition, then the quorl-headless arguments that make the same run in the run's folder.\n";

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

}  // namespace

std::string runsdir(const std::string& outdir) { return (fs::path(outdir) / "runs").string(); }
std::string rundir(const std::string& outdir, const std::string& id) {
    return (fs::path(outdir) / "runs" / id).string();
}

bool runcomplete(const std::string& outdir, const std::string& id) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(rundir(outdir, id)) / "run.json", ec);
}

bool writeatomic(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < text.size();) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            at += static_cast<size_t>(n);
    }
    ok = ::fchmod(fd, 0644) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

bool readwhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string plantext(const Experiment& e, const std::vector<PlannedRun>& runs) {
    std::string text = planhead;
    text += "name\t" + oneline(e.name) + "\n";
    text += "grid";
    for (const GridAxis& a : e.grid) text += std::string("\t") + setting(a.setting).name;
    text += "\n";
    for (const PlannedRun& r : runs) {
        text += r.id + "\t" + std::to_string(r.condition) + "\t" + std::to_string(r.replicate) + "\t" +
                std::to_string(r.seed) + "\t" + conditionlabel(e, r.gridvalues);
        for (int16_t v : r.gridvalues) text += "\t" + std::to_string(v);
        text += "\t" + shellline(commandline(r.config, true)) + "\n";
    }
    return text;
}

bool prepareoutdir(const std::string& outdir, const Experiment& e, const std::string& plan, std::string& error) {
    std::error_code ec;
    fs::create_directories(runsdir(outdir), ec);
    if (!fs::is_directory(runsdir(outdir), ec)) {
        error = "cannot create the folder " + runsdir(outdir);
        return false;
    }
    std::string planpath = (fs::path(outdir) / "plan.txt").string();
    std::string stored;
    if (readwhole(planpath, stored)) {
        if (stored == plan) return true;
        error = outdir + " holds the runs of a different experiment (its plan.txt does not match " + e.path +
                "); give a new output folder, or remove " + outdir + " to start again";
        return false;
    }
    // A copy of what the runs came from, for the record.
    std::string text;
    if (readwhole(e.path, text) && !writeatomic((fs::path(outdir) / "experiment.toml").string(), text)) {
        error = "cannot write into " + outdir;
        return false;
    }
    if (e.hasbase && readwhole(e.paramsfile, text)) writeatomic((fs::path(outdir) / "params.prm").string(), text);
    if (!writeatomic(planpath, plan)) {
        error = "cannot write " + planpath;
        return false;
    }
    // Another process may have stored its plan at the same moment.
    if (!readwhole(planpath, stored) || stored != plan) {
        error = outdir + " holds the runs of a different experiment";
        return false;
    }
    return true;
}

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
