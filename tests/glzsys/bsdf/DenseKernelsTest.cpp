// The baseline and the wide builds of the dense kernels: each refuses the singular matrices,
// and the two agree to rounding error on products, inverses and solves of basis-sized
// matrices (the wide one is tested where the processor has its units).
#include "glzsys/bsdf/DenseKernels.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Row-major storage: entry (i, j) sits at values[i * n + j]. Code that builds a Square must supply
// n * n values, since nothing here checks the length.
struct Square {
    int n;
    std::vector<double> values;
};

// Random entries in [-1, 1], n added on the diagonal when wellConditioned, and one row scaled
// by 1e6 so the row scaling matters.
Square Make(int n, unsigned seed, bool wellConditioned = true)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Square m{n, std::vector<double>(static_cast<std::size_t>(n) * n)};
    // The diagonal lands between n - 1 and n + 1 while the other entries of a row sum to at most n
    // - 1 in magnitude, which keeps the matrix far from singular at larger n. For n = 145, row 72
    // is the scaled one; the factor covers its diagonal too, so the balance within that row is
    // unchanged.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m.values[static_cast<std::size_t>(i) * n + j] =
                (value(random) + (wellConditioned && i == j ? n : 0.0)) * (i == n / 2 ? 1e6 : 1.0);
    return m;
}

std::vector<const DenseKernels*> Tables()
{
    std::vector<const DenseKernels*> tables{&BaselineDenseKernels()};
    if (const DenseKernels* wide = WideDenseKernels())
        tables.push_back(wide);
    return tables;
}

// Each difference is divided by the larger of its two magnitudes, so small entries are held to the
// same standard as those in the 1e6 row. The 1e-300 turns 0/0 into 0 when both entries are zero.
// The loop runs over a, so b must be at least as long.
double WorstRelative(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k)
        worst = std::fmax(worst, std::fabs(a[k] - b[k]) / (1e-300 + std::fmax(std::fabs(a[k]), std::fabs(b[k]))));
    return worst;
}

// Everything one table computes from the same operands.
struct Results {
    // With x as the second operand, product is x M and right solves right * M = x; row is the same
    // solve for the first row of x alone.
    std::vector<double> product, inverse, right, left, row;
};

// One factorization serves all three solves, so luFactor must come before them and luDestroy after
// the last.
Results Compute(const DenseKernels& k, const Square& m, const Square& x)
{
    const int n = m.n;
    Results r;
    r.product.resize(x.values.size());
    k.multiply(x.values.data(), m.values.data(), r.product.data(), n, n);
    r.inverse.resize(m.values.size());
    EXPECT_TRUE(k.invert(m.values.data(), r.inverse.data(), n)) << k.name;
    void* lu = k.luCreate();
    EXPECT_TRUE(k.luFactor(lu, m.values.data(), n)) << k.name;
    // The solves overwrite their operand, so each starts from a fresh copy of x.
    r.right = x.values;
    k.luSolveRight(lu, r.right.data(), n, n);
    r.left = x.values;
    k.luSolveLeft(lu, r.left.data(), n, n);
    r.row.assign(x.values.begin(), x.values.begin() + n);
    k.luSolveRight(lu, r.row.data(), 1, n);
    k.luDestroy(lu);
    return r;
}

TEST(DenseKernels, WideAndBaselineBuildsAgreeToRoundingError)
{
    if (!WideDenseKernels())
        GTEST_SKIP() << "no wide kernels on this processor or build";
    // These sizes are all odd, so no row divides evenly into groups of 2, 4 or 8 doubles; 145
    // leaves one over after 18 groups of 8.
    for (int n : {1, 7, 41, 145}) {
        SCOPED_TRACE(n);
        const Square m = Make(n, 31), x = Make(n, 32, false);
        const Results base = Compute(BaselineDenseKernels(), m, x);
        const Results wide = Compute(*WideDenseKernels(), m, x);
        EXPECT_LT(WorstRelative(base.product, wide.product), 1e-9);
        EXPECT_LT(WorstRelative(base.inverse, wide.inverse), 1e-9);
        EXPECT_LT(WorstRelative(base.right, wide.right), 1e-9);
        EXPECT_LT(WorstRelative(base.left, wide.left), 1e-9);
        EXPECT_LT(WorstRelative(base.row, wide.row), 1e-9);
        // The row vector is the first row of the block solve.
        EXPECT_LT(WorstRelative(wide.row, std::vector<double>(wide.right.begin(), wide.right.begin() + n)), 1e-12);
    }
}

// Results are multiplied back by M instead of being compared across builds, so this check also
// means something where only the baseline exists.
TEST(DenseKernels, EachBuildSolvesAndInvertsExactlyEnough)
{
    const int n = 145;
    const Square m = Make(n, 41), x = Make(n, 42, false);
    for (const DenseKernels* k : Tables()) {
        SCOPED_TRACE(k->name);
        const Results r = Compute(*k, m, x);
        // inverse(M) M = I and (x inverse(M)) M = x.
        std::vector<double> identity(m.values.size()), back(x.values.size());
        k->multiply(r.inverse.data(), m.values.data(), identity.data(), n, n);
        k->multiply(r.right.data(), m.values.data(), back.data(), n, n);
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                worst = std::fmax(worst, std::fabs(identity[static_cast<std::size_t>(i) * n + j] - (i == j ? 1.0 : 0.0)));
        EXPECT_LT(worst, 1e-10);
        // The scaled row of x brings scale close to 1e6, which makes the tolerance below about
        // 1e-3 for every entry.
        double scale = 0.0;
        for (double v : x.values)
            scale = std::fmax(scale, std::fabs(v));
        for (std::size_t e = 0; e < back.size(); ++e)
            ASSERT_NEAR(back[e], x.values[e], 1e-9 * scale) << e;
    }
}

TEST(DenseKernels, EachBuildRefusesSingularMatricesAndLeavesTheOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Row 19 becomes exactly twice row 4, replacing its boosted diagonal as well. Neither is the
    // scaled row, which is row 10.
    Square dependent = Make(20, 3);
    for (int j = 0; j < 20; ++j)
        dependent.values[19 * 20 + j] = 2.0 * dependent.values[4 * 20 + j];
    // In order: all zero, a zero row, a zero column, proportional rows, the 20 by 20 case, then a
    // NaN and an infinity placed off a diagonal of ones.
    const Square cases[] = {
        {2, {0, 0, 0, 0}}, {2, {1, 2, 0, 0}}, {3, {1, 0, 2, 3, 0, 4, 5, 0, 6}},
        {2, {1, 2, 2, 4}}, dependent, {2, {1, nan, 0, 1}}, {2, {1, 0, inf, 1}},
    };
    for (const DenseKernels* k : Tables()) {
        SCOPED_TRACE(k->name);
        for (const Square& c : cases) {
            // The 42.0 fill is a marker: a refused inversion must leave every element of the
            // output as it was.
            std::vector<double> out(c.values.size(), 42.0);
            EXPECT_FALSE(k->invert(c.values.data(), out.data(), c.n)) << c.n;
            for (double v : out)
                ASSERT_EQ(v, 42.0);
            // The handle is released even though factoring failed, and no solve is run on it.
            void* lu = k->luCreate();
            EXPECT_FALSE(k->luFactor(lu, c.values.data(), c.n)) << c.n;
            k->luDestroy(lu);
        }
    }
}

} // namespace
