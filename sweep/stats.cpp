/*
 * Computes the summary figures of one sample and the rank tests between samples. stats works on a
 * sorted copy, taking its quartiles from quantile and the half width of its interval from t975.
 * kruskalwallis and mannwhitney pool their samples one after another and pass the pool to ranks,
 * so a group's rank sum runs over one consecutive stretch, and the tie sum that comes back
 * corrects the statistic. holm then adjusts p-values gathered from several tests. No state is kept
 * between calls, and a figure that cannot be computed stays at the NAN its struct starts with.
 */
#include "sweep/stats.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <numeric>

namespace quorl::sweep {

namespace {

// The ranks of the values pooled (1-based, ties get their mean rank), and
// the sum of t^3 - t over the groups of t equal values.
std::vector<double> ranks(const std::vector<double>& values, double& ties) {
    // Positions are sorted, not values, so rank[k] belongs to values[k]. For 3, 1, 3 the ranks are
    // 2.5, 1, 2.5 and ties is 2^3 - 2 = 6.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> rank(values.size());
    ties = 0;
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
        double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2 + 1;
        for (size_t k = i; k <= j; ++k) rank[order[k]] = mean;
        double t = static_cast<double>(j - i + 1);
        ties += t * t * t - t;
        i = j + 1;
    }
    return rank;
}

// P(U >= u) for samples of m and n values without ties: the number of
// arrangements with each U from the generating function
// prod_{i=1..m} (1 - q^(n+i)) / (1 - q^i), over C(m+n, m).
double exactupper(double u, size_t m, size_t n) {
    if (m > n) std::swap(m, n);
    const size_t top = m * n;
    std::vector<double> c(top + 1, 0.0);
    c[0] = 1;
    for (size_t i = 1; i <= m; ++i) {
        // The product by 1 - q^(n+i) runs downward to read old coefficients, the division by 1 -
        // q^i upward to read new ones. For m = 1, n = 2 this leaves 1, 1, 1, so P(U >= 2) = 1/3.
        for (size_t j = top; j >= n + i && j <= top; --j) c[j] -= c[j - n - i];
        for (size_t j = i; j <= top; ++j) c[j] += c[j - i];
    }
    double all = 0, upper = 0;
    for (size_t j = 0; j <= top; ++j) {
        all += c[j];
        if (static_cast<double>(j) >= u) upper += c[j];
    }
    return upper / all;
}

}  // namespace

double quantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return NAN;
    // Four values at p = 0.25 give position 0.75, three quarters of the way from the first value
    // to the second.
    double at = p * static_cast<double>(sorted.size() - 1);
    size_t low = static_cast<size_t>(std::floor(at));
    // The last position has no right neighbour to interpolate towards.
    if (low + 1 >= sorted.size()) return sorted.back();
    return sorted[low] + (at - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

double t975(double df) {
    // Negated so that a NAN df is turned away too.
    if (!(df >= 1)) return NAN;
    return boost::math::quantile(boost::math::students_t_distribution<double>(df), 0.975);
}

Stats stats(const std::vector<double>& values) {
    Stats s;
    s.n = values.size();
    if (values.empty()) return s;
    s.mean = 0;
    for (double x : values) s.mean += x;
    s.mean /= static_cast<double>(values.size());
    if (values.size() > 1) {
        double sum = 0;
        for (double x : values) sum += (x - s.mean) * (x - s.mean);
        s.sd = std::sqrt(sum / static_cast<double>(values.size() - 1));
        double half = t975(static_cast<double>(values.size() - 1)) * s.sd / std::sqrt(static_cast<double>(s.n));
        s.ci95low = s.mean - half;
        s.ci95high = s.mean + half;
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    s.median = quantile(sorted, 0.5);
    s.q1 = quantile(sorted, 0.25);
    s.q3 = quantile(sorted, 0.75);
    return s;
}

KruskalWallis kruskalwallis(const std::vector<std::vector<double>>& groups) {
    KruskalWallis k;
    std::vector<double> pooled;
    std::vector<size_t> sizes;
    for (const std::vector<double>& g : groups) {
        // Empty groups add neither to df nor to sizes, which keeps sizes in step with the
        // stretches of pooled.
        if (g.empty()) continue;
        pooled.insert(pooled.end(), g.begin(), g.end());
        sizes.push_back(g.size());
    }
    if (sizes.empty()) return k;
    k.df = static_cast<int>(sizes.size()) - 1;
    if (sizes.size() < 2) return k;
    double ties = 0;
    std::vector<double> rank = ranks(pooled, ties);
    const double n = static_cast<double>(pooled.size());
    double sum = 0;
    size_t at = 0;
    for (size_t size : sizes) {
        double r = 0;
        for (size_t i = 0; i < size; ++i) r += rank[at++];
        sum += r * r / static_cast<double>(size);
    }
    // Two groups make n at least 2, so the divisor is not 0. With all values equal ties is n^3 - n
    // and the correction 0.
    double correction = 1 - ties / (n * n * n - n);
    if (!(correction > 0)) return k;
    k.h = (12 / (n * (n + 1)) * sum - 3 * (n + 1)) / correction;
    // Rounding can take H a hair below 0 when the groups' ranks are equal.
    k.h = std::max(k.h, 0.0);
    k.p = boost::math::cdf(complement(boost::math::chi_squared_distribution<double>(k.df), k.h));
    return k;
}

MannWhitney mannwhitney(const std::vector<double>& a, const std::vector<double>& b) {
    MannWhitney m;
    if (a.empty() || b.empty()) return m;
    std::vector<double> pooled = a;
    pooled.insert(pooled.end(), b.begin(), b.end());
    double ties = 0;
    std::vector<double> rank = ranks(pooled, ties);
    const double na = static_cast<double>(a.size()), nb = static_cast<double>(b.size()), n = na + nb;
    double ra = 0;
    for (size_t i = 0; i < a.size(); ++i) ra += rank[i];
    // Takes off the least rank sum a can have: a = {3}, b = {1, 2} gives 3 - 1 = 2, and a12 = 1.
    m.u = ra - na * (na + 1) / 2;
    m.a12 = m.u / (na * nb);
    const double larger = std::max(m.u, na * nb - m.u);
    m.exact = (a.size() <= 8 || b.size() <= 8) && ties == 0;
    if (m.exact) {
        m.p = 2 * exactupper(larger, a.size(), b.size());
    } else {
        double sd = std::sqrt(na * nb / 12 * ((n + 1) - ties / (n * (n - 1))));
        // Every value equal: no spread, and no evidence of a difference.
        if (!(sd > 0)) {
            m.p = 1;
            return m;
        }
        double z = (larger - na * nb / 2 - 0.5) / sd;
        m.p = std::erfc(z / std::sqrt(2.0));  // twice the upper tail
    }
    // Doubling the tail can pass 1 when U lies near the middle, where both tails hold the same
    // arrangements.
    m.p = std::min(m.p, 1.0);
    return m;
}

std::vector<double> holm(const std::vector<double>& p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), NAN);
    double running = 0;
    const double tests = static_cast<double>(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // For 0.01, 0.04, 0.03 the products are 0.03, 0.06 (for 0.03) and 0.04; the running
        // maximum lifts the last to 0.06, so the order of the p-values is kept.
        running = std::max(running, std::min(1.0, (tests - static_cast<double>(k)) * p[order[k]]));
        adjusted[order[k]] = running;
    }
    return adjusted;
}

}  // namespace quorl::sweep
