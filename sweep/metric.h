// The number a run is compared by in conditions.csv and tests.csv, chosen
// by an experiment's metric key, and the scores it is taken from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::sweep {

constexpr int MAXCOLONIES = 6;

// One breeding of a score log: each colony's score, where it took part (a
// colony count may change during a run).
struct Breeding {
    uint64_t cycle = 0;
    std::array<int, MAXCOLONIES> scores{};
    std::array<bool, MAXCOLONIES> present{};
    std::array<int, MAXCOLONIES> methods{};  // each colony's breedmethods
    int best = -1;                           // the colony ranked first
    int top() const;
    double mean() const;
    int count() const;
};

struct Metric {
    const char* name;
    const char* meaning;
};
// Every metric, the default first.
const std::vector<Metric>& metrics();
bool knownmetric(const std::string& name);
// "\"top-last10\", \"top-final\", ... or \"mean-final\"".
std::string metricnames();
// The metric of a run's breedings; NAN when it has none.
double metricvalue(const std::string& name, const std::vector<Breeding>& breedings);

// The metric of an output folder's copy of its experiment (the default
// when the copy is missing or names none); false with a message when the
// copy cannot be read as TOML or names an unknown metric.
bool foldermetric(const std::string& outdir, std::string& metric, std::string& error);

}  // namespace quorl::sweep
