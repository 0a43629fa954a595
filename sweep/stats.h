// What a condition's replicates are summed up by.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace quorl::sweep {

struct Stats {
    size_t n = 0;
    double mean = 0;
    double sd = NAN;  // the sample standard deviation; NAN below two values
};

Stats stats(const std::vector<double>& values);

// The 97.5% point of Student's t distribution with df >= 1 degrees of
// freedom: a 95% interval of a mean is mean +- t975(n-1) * sd / sqrt(n).
double t975(int df);

}  // namespace quorl::sweep
