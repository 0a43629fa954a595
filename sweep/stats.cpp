#include "sweep/stats.h"

namespace quorl::sweep {

Stats stats(const std::vector<double>& values) {
    Stats s;
    s.n = values.size();
    if (values.empty()) return s;
    for (double x : values) s.mean += x;
    s.mean /= static_cast<double>(values.size());
    if (values.size() > 1) {
        double sum = 0;
        for (double x : values) sum += (x - s.mean) * (x - s.mean);
        s.sd = std::sqrt(sum / static_cast<double>(values.size() - 1));
    }
    return s;
}

double t975(int df) {
    static const double table[30] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                     2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                     2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (df < 1) return NAN;
    if (df <= 30) return table[df - 1];
    // Beyond the table the series about the normal quantile is exact to
    // the three decimals shown.
    const double z = 1.959964, n = df;
    return z + (z * z * z + z) / (4 * n) + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * n * n);
}

}  // namespace quorl::sweep
