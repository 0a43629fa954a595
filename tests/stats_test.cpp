// The figures of conditions.csv and tests.csv against values worked out
// once with scipy 1.10 and numpy (quantiles by their default, linear
// interpolation), Student's t with mpmath at 40 digits (scipy's is off in
// the tenth), and Holm's adjustment by hand.
#include "sweep/stats.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::test {
namespace {

using sweep::holm;
using sweep::kruskalwallis;
using sweep::mannwhitney;
using sweep::stats;

// Equal within 1e-9 relative, or both NAN.
testing::AssertionResult near(double got, double want) {
    // The allowance is relative only for wanted values above 1 in size; below that it is an
    // absolute 1e-9, so a wanted p of 0.00126 is held to about six digits. A NAN where a number is
    // wanted fails, because comparing with NAN gives false.
    if (std::isnan(want) ? std::isnan(got) : std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << got << ", wanted " << want;
}

// Used for failure messages alone: six decimals each, with spaces between, and an empty group
// comes out as an empty string.
std::string show(const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// The sd divides by n - 1: 3 and 7 give sqrt(8 / 1) = 2.828. Their interval is 5 plus or minus
// 12.706 * 2.828 / sqrt(2), with t for 1 degree of freedom. One value has a mean and quartiles but
// neither sd nor interval. A quartile sits at 0.25 * (n - 1) of the sorted values: for 1, 2, 3, 4
// at 0.75, hence 1.75. The last case comes unsorted on purpose of nothing else: sorting is left to
// stats().
TEST(Stats, DescribesReplicates) {
    struct Case {
        std::vector<double> values;
        double mean, sd, median, q1, q3, low, high;
    } cases[] = {
        {{}, NAN, NAN, NAN, NAN, NAN, NAN, NAN},
        {{5}, 5, NAN, 5, 5, 5, NAN, NAN},
        {{3, 7}, 5, 2.8284271247461903, 5, 4, 6, -20.412409472349409, 30.412409472349409},
        {{1, 2, 3, 4}, 2.5, 1.2909944487358056, 2.5, 1.75, 3.25, 0.44573974323947797, 4.5542602567605220},
        {{13, 2, 40, 1, 8.5, 8.5, 20},
         13.285714285714286,
         13.434585785877259,
         8.5,
         5.25,
         16.5,
         0.86079474123171379,
         25.710633830196858},
    };
    for (const Case& c : cases) {
        sweep::Stats s = stats(c.values);
        // near() reports just the two numbers, so the trace is what tells which case failed.
        SCOPED_TRACE(show(c.values));
        EXPECT_EQ(s.n, c.values.size());
        EXPECT_TRUE(near(s.mean, c.mean));
        EXPECT_TRUE(near(s.sd, c.sd));
        EXPECT_TRUE(near(s.median, c.median));
        EXPECT_TRUE(near(s.q1, c.q1));
        EXPECT_TRUE(near(s.q3, c.q3));
        EXPECT_TRUE(near(s.ci95low, c.low));
        EXPECT_TRUE(near(s.ci95high, c.high));
    }
}

// The 0.975 quantile leaves 2.5% in each tail, as a two-sided 95% interval needs. Zero or negative
// degrees of freedom must give NAN, not a number.
TEST(Stats, StudentsTQuantile) {
    // Across the end of the table this replaced (30) and far beyond it.
    struct Case {
        double df, t;
    } cases[] = {{1, 12.706204736174705},
                 {2, 4.3026527297494639},
                 {5, 2.5705818356363155},
                 {10, 2.2281388519862747},
                 {29, 2.0452296421327043},
                 {30, 2.0422724563012383},
                 {31, 2.0395134463964085},
                 {100, 1.9839715185235523},
                 {1000, 1.9623390808264085},
                 {0, NAN},
                 {-3, NAN}};
    for (const Case& c : cases) EXPECT_TRUE(near(sweep::t975(c.df), c.t)) << "df " << c.df;
}

// The first case by hand: the rank sums are 6 and 15, so H = 12 / (6 * 7) * (36 / 3 + 225 / 3) - 3
// * 7 = 3.857. df is the number of groups that hold values less one, but 0 for no groups at all,
// and it is still given when H and p are NAN.
TEST(Stats, KruskalWallis) {
    struct Case {
        std::vector<std::vector<double>> groups;
        int df;
        double h, p;
    } cases[] = {
        {{{1, 2, 3}, {4, 5, 6}}, 1, 3.857142857142854, 0.049534613435626915},
        {{{1, 1, 2}, {2, 3, 3}, {5, 5, 5, 6}}, 2, 8.0506329113924, 0.01785777206535197},
        {{{2.5, 3.1, 4}, {2.5, 6, 7.2, 8}, {1, 1, 1}}, 2, 6.710156249999994, 0.03490664296674469},
        {{{3, 1, 4, 1, 5}, {9, 2, 6}, {5, 3, 5, 8, 9, 7}}, 2, 4.673809523809517, 0.09662625711583386},
        // An empty group (a condition whose runs have no score) is not one.
        {{{1, 2}, {}, {3}}, 1, 1.5, 0.22067136191984324},
        // All equal: nothing to rank.
        {{{7, 7}, {7, 7, 7}}, 1, NAN, NAN},
        {{{1, 2, 3}}, 0, NAN, NAN},
        {{}, 0, NAN, NAN},
    };
    for (const Case& c : cases) {
        sweep::KruskalWallis k = kruskalwallis(c.groups);
        std::string shown;
        for (const auto& g : c.groups) shown += "[" + show(g) + "] ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(k.df, c.df);
        EXPECT_TRUE(near(k.h, c.h));
        EXPECT_TRUE(near(k.p, c.p));
    }
}

// U counts the pairs in which a's value is the larger, a tie as half, and A12 is U over all pairs.
// For 1, 2, 2, 3 against 2, 3, 4, 4, 5 that is 0 + 0.5 + 0.5 + 1.5 = 2.5 of 20, so 0.125. The
// exact p needs values without ties and at least one side of 8 or fewer: 8 against 10 is exact, 9
// against 10 is not.
TEST(Stats, MannWhitney) {
    struct Case {
        std::vector<double> a, b;
        bool exact;
        double u, p, a12;
    } cases[] = {
        {{1, 2, 3}, {4, 5, 6}, true, 0, 0.1, 0},
        {{1, 4, 7, 10}, {2, 3, 5, 6, 8, 9}, true, 12, 1, 0.5},
        {{1}, {2}, true, 0, 1, 0},
        {{10, 20, 30, 40, 50, 60, 70, 80}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 100}, true, 72, 0.0030622971799442386, 0.9},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2.5}, true, 10, 0.46153846153846156, 10.0 / 12},
        // Both larger than 8: the normal approximation.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9},
         {4.5, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         false,
         5,
         0.0012590162631761445,
         5.0 / 90},
        {{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         false,
         55,
         0.5557506005798083,
         55.0 / 130},
        // Ties: the approximation with their correction.
        {{1, 2, 2, 3}, {2, 3, 4, 4, 5}, false, 2.5, 0.07854585095119067, 0.125},
        {{3, 1, 4, 1, 5, 9, 2, 6, 5, 3},
         {5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2},
         false,
         40,
         0.19520452783574782,
         40.0 / 120},
        {{5, 5, 5}, {5, 5}, false, 3, 1, 0.5},
        {{}, {1, 2}, false, NAN, NAN, NAN},
    };
    for (const Case& c : cases) {
        sweep::MannWhitney m = mannwhitney(c.a, c.b);
        SCOPED_TRACE(show(c.a) + " against " + show(c.b));
        EXPECT_EQ(m.exact, c.exact);
        EXPECT_TRUE(near(m.u, c.u));
        EXPECT_TRUE(near(m.p, c.p));
        EXPECT_TRUE(near(m.a12, c.a12));
        // Swapped, U and A12 mirror and p stays.
        if (c.a.empty()) continue;
        sweep::MannWhitney w = mannwhitney(c.b, c.a);
        // The two U values share out all pairs: 12 of 24 one way leaves 12 the other, and 0 of 9
        // leaves 9.
        EXPECT_TRUE(near(w.u, static_cast<double>(c.a.size() * c.b.size()) - c.u));
        EXPECT_TRUE(near(w.p, c.p));
        EXPECT_TRUE(near(w.a12, 1 - c.a12));
    }
}

// The smallest p is multiplied by the number of tests, the next by one less, and no result may
// fall below the one before it or exceed 1. In the first case 0.005 * 4 = 0.02, 0.01 * 3 = 0.03,
// 0.03 * 2 = 0.06, and 0.04 * 1 is raised to 0.06. A NAN stays in its place and does not count as
// a test, so 0.2 is doubled, not tripled.
TEST(Stats, Holm) {
    struct Case {
        std::vector<double> p, adjusted;
    } cases[] = {
        {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        {{0.2, NAN, 0.6}, {0.4, NAN, 0.6}},
        {{0.5, 0.9}, {1, 1}},
        {{0.3}, {0.3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> got = holm(c.p);
        // This has to stop the test on a mismatch, since the loop below indexes both vectors by
        // the same i.
        ASSERT_EQ(got.size(), c.adjusted.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near(got[i], c.adjusted[i])) << show(c.p) << " at " << i;
    }
}

}  // namespace
}  // namespace quorl::test
