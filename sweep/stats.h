// What a condition's replicates are summed up by, and the rank tests that
// compare conditions. Pure functions of the values; NAN where a figure is
// not defined (too few values, or all of them equal).
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace quorl::sweep {

struct Stats {
    size_t n = 0;
    double mean = NAN;
    double sd = NAN;  // the sample standard deviation; NAN below two values
    // Quartiles by linear interpolation between order statistics (the
    // default of R's quantile and of numpy and pandas).
    double median = NAN, q1 = NAN, q3 = NAN;
    // The 95% interval of the mean, mean +- t975(n-1) * sd / sqrt(n).
    double ci95low = NAN, ci95high = NAN;
};

Stats stats(const std::vector<double>& values);

// The p quantile (0..1) of sorted values, as Stats' quartiles.
double quantile(const std::vector<double>& sorted, double p);

// The 97.5% point of Student's t distribution with df >= 1 degrees of
// freedom; NAN below one.
double t975(double df);

struct KruskalWallis {
    double h = NAN;  // with the correction for ties
    int df = 0;      // groups with values, less one
    double p = NAN;  // from chi-squared with df degrees of freedom
};

// Over the groups that hold values; H and p are NAN for fewer than two of
// them or when every value is the same.
KruskalWallis kruskalwallis(const std::vector<std::vector<double>>& groups);

struct MannWhitney {
    double u = NAN;  // U of a: the pairs (x of a, y of b) with x > y, ties counted a half
    double p = NAN;  // two-sided
    bool exact = false;
    double a12 = NAN;  // Vargha and Delaney's A: U / (na * nb), the chance that x > y
};

// Two-sided: exact when a sample has at most 8 values and no value occurs
// twice in both together; otherwise the normal approximation with the tie
// correction of the variance and a continuity correction of 0.5. NAN when
// a sample is empty.
MannWhitney mannwhitney(const std::vector<double>& a, const std::vector<double>& b);

// Holm's step-down adjustment of p-values for multiple tests, in the order
// given. NAN p-values stay NAN and do not count as tests.
std::vector<double> holm(const std::vector<double>& p);

}  // namespace quorl::sweep
