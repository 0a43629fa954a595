/*
 * Reduces a run's breedings to one number by a metric's name, and finds which metric an output
 * folder's experiment asks for. A name is read in two halves: the part before the dash picks the
 * top or the mean score of a breeding, the part after it picks the breedings and how they are
 * combined. metricvalue does not check the name, so it should have passed knownmetric first.
 */
#include "sweep/metric.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "sweep/outdir.h"

namespace quorl::sweep {

// The first colony present is taken whatever its score, so -5 and -3 give -3 and not the starting
// 0. With no colony present the result is 0.
int Breeding::top() const {
    int t = 0;
    bool any = false;
    for (int c = 0; c < MAXCOLONIES; ++c)
        if (present[c] && (!any || scores[c] > t)) t = scores[c], any = true;
    return t;
}

double Breeding::mean() const {
    double sum = 0;
    for (int c = 0; c < MAXCOLONIES; ++c)
        if (present[c]) sum += scores[c];
    // NAN rather than 0 when no colony took part, so that an empty breeding is not taken for a
    // score.
    return count() ? sum / count() : NAN;
}

int Breeding::count() const { return static_cast<int>(std::count(present.begin(), present.end(), true)); }

const std::vector<Metric>& metrics() {
    static const std::vector<Metric> all = {
        {"top-last10", "the top colony's score, averaged over the last 10 breedings"},
        {"top-final", "the top colony's score at the last breeding"},
        {"top-mean", "the top colony's score, averaged over every breeding"},
        {"top-max", "the highest score any colony reached at any breeding"},
        {"mean-last10", "the colonies' mean score, averaged over the last 10 breedings"},
        {"mean-final", "the colonies' mean score at the last breeding"},
    };
    return all;
}

bool knownmetric(const std::string& name) {
    for (const Metric& m : metrics())
        if (name == m.name) return true;
    return false;
}

std::string metricnames() {
    std::string list;
    const std::vector<Metric>& all = metrics();
    // Three names a, b and c come out as "a", "b" or "c", each in its quotes.
    for (size_t i = 0; i < all.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + "\"" + all[i].name + "\"";
    return list;
}

double metricvalue(const std::string& name, const std::vector<Breeding>& breedings) {
    if (breedings.empty()) return NAN;
    const bool top = name.rfind("top-", 0) == 0;
    auto of = [&](const Breeding& b) { return top ? static_cast<double>(b.top()) : b.mean(); };
    const std::string kind = name.substr(name.find('-') + 1);
    if (kind == "final") return of(breedings.back());
    if (kind == "max") {
        double most = of(breedings.front());
        for (const Breeding& b : breedings) most = std::max(most, of(b));
        return most;
    }
    // Of 25 breedings last10 averages those from index 15 on; of 4 it averages all 4. The mean
    // kind starts at 0.
    size_t from = kind == "last10" ? breedings.size() - std::min<size_t>(10, breedings.size()) : 0;
    double sum = 0;
    for (size_t i = from; i < breedings.size(); ++i) sum += of(breedings[i]);
    return sum / static_cast<double>(breedings.size() - from);
}

bool foldermetric(const std::string& outdir, std::string& metric, std::string& error) {
    // Set first, so that the early returns of true below leave the default in place.
    metric = metrics().front().name;
    const std::string path = (std::filesystem::path(outdir) / "experiment.toml").string();
    std::string text;
    if (!readwhole(path, text)) return true;
    // The copy of a file that was read as an experiment; one far larger
    // has been replaced by something else.
    if (text.size() > 1024 * 1024) {
        error = path + " is larger than an experiment file can be";
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& err) {
        error = path + ":" + std::to_string(err.source().begin.line) + ": " + std::string(err.description());
        return false;
    }
    const toml::node* node = root.get("metric");
    if (!node) return true;
    // value_exact converts nothing: a metric given as a number is refused like an unknown name.
    auto name = node->value_exact<std::string>();
    if (!name || !knownmetric(*name)) {
        error = path + ":" + std::to_string(node->source().begin.line) + ": metric must be " + metricnames();
        return false;
    }
    metric = *name;
    return true;
}

}  // namespace quorl::sweep
