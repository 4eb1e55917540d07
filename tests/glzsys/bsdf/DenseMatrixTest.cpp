/*
 * Checks the dense matrix type and its factorisations against hand-worked values, plain triple
 * sums and each other. Small helpers build matrices from row-ordered lists, from seeded random
 * numbers or as an identity, and MaxDifference reduces two matrices to one number that is compared
 * with zero or a tolerance. The operations write into an output argument, so the tests also pin
 * down when that output is resized, reused or left alone after a failure. In the later tests the
 * formed inverse is the reference that the in-place solves of ScaledLu must reproduce. The last
 * tests cover the text dump and the copy of a four-matrix set.
 */
#include "glzsys/bsdf/DenseMatrix.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "TestFolders.h"

namespace {

// The list is read row by row, so {1, 2, 3, 4} with two columns puts 2 at [0][1]. It must hold
// rows x columns values, because SetFromArray receives a bare pointer without a length.
DenseMatrix Make(int rows, int columns, std::initializer_list<double> values)
{
    DenseMatrix m(rows, columns);
    std::vector<double> v(values);
    m.SetFromArray(v.data(), true);
    return m;
}

// A well-conditioned matrix: random entries in [-1, 1] plus n on the diagonal.
DenseMatrix WellConditioned(int n, unsigned seed)
{
    // A fixed seed gives the same matrix on each run of one build, so a failing case can be
    // repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    DenseMatrix m(n, n);
    // The diagonal is at least n - 1 while the other n - 1 entries of a row are at most 1 in size,
    // so each row is diagonally dominant.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = value(random) + (i == j ? n : 0.0);
    return m;
}

// Without the added diagonal such a matrix may lie close to a singular one, so the tests use it
// for products and take WellConditioned where something is inverted.
DenseMatrix Random(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    DenseMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = value(random);
    return m;
}

// The loops follow the shape of a, so b must have at least as many rows and columns.
double MaxDifference(const DenseMatrix& a, const DenseMatrix& b)
{
    double worst = 0.0;
    for (int i = 0; i < a.Rows(); ++i)
        for (int j = 0; j < a.Columns(); ++j)
            worst = std::fmax(worst, std::fabs(a[i][j] - b[i][j]));
    return worst;
}

DenseMatrix Identity(int n)
{
    DenseMatrix m(n, n);
    // SetDiagonal also clears the elements off the diagonal, so nothing else has to be zeroed
    // here.
    m.SetDiagonal(1.0);
    return m;
}

} // namespace

TEST(DenseMatrix, FillsFromArraysByRowsOrColumns)
{
    const double source[] = {1, 2, 3, 4};
    DenseMatrix m(2, 2);
    // The source is not symmetric, so a transposed fill shows: read by rows the 2 lands at [0][1],
    // read by columns at [1][0].
    m.SetFromArray(source, true);
    EXPECT_EQ(m[0][1], 2);
    EXPECT_EQ(m[1][0], 3);
    m.SetFromArray(source, false);
    EXPECT_EQ(m[0][1], 3);
    EXPECT_EQ(m[1][0], 2);
    m.SetDiagonal(5);
    EXPECT_EQ(m[0][0], 5);
    // This element held 3 before the call, so the zero proves that SetDiagonal wipes what was
    // there.
    EXPECT_EQ(m[0][1], 0);
    EXPECT_FALSE(DenseMatrix().HasStorage());
}

TEST(DenseMatrix, ElementwiseOperations)
{
    // Small whole numbers and quarters are exact in binary, which is why the results are compared
    // with a difference of exactly 0.
    const DenseMatrix a = Make(2, 2, {1, 2, 3, 4});
    const DenseMatrix b = Make(2, 2, {10, 20, 30, 40});
    DenseMatrix out;
    a.Add(b, out);
    EXPECT_EQ(MaxDifference(out, Make(2, 2, {11, 22, 33, 44})), 0.0);
    a.Subtract(b, out);
    EXPECT_EQ(MaxDifference(out, Make(2, 2, {-9, -18, -27, -36})), 0.0);
    a.AddKeepDiagonal(b, out);
    // Off the diagonal the sums appear (2 + 20 = 22), while the diagonal keeps the 1 and 4 of a.
    EXPECT_EQ(MaxDifference(out, Make(2, 2, {1, 22, 33, 4})), 0.0);
    DenseMatrix c = a;
    c.AddInPlace(b);
    EXPECT_EQ(MaxDifference(c, Make(2, 2, {11, 22, 33, 44})), 0.0);
    c = a;
    c.Blend(b, 0.25);  // 0.25 b + 0.75 a
    EXPECT_EQ(MaxDifference(c, Make(2, 2, {3.25, 6.5, 9.75, 13})), 0.0);

    // Column sums weighted by a diagonal, and column dot products.
    const DenseMatrix w = Make(2, 2, {0.5, 99, 99, 2});
    // The 99s off the diagonal of w must not enter. Column 1 of a holds 2 and 4, weighted by 0.5
    // and 2, which gives 9.
    EXPECT_DOUBLE_EQ(a.WeightedColumnSum(1, w), 2 * 0.5 + 4 * 2);
    EXPECT_DOUBLE_EQ(a.ColumnDot(0, b), 1 * 10 + 3 * 30);
}

TEST(DenseMatrix, MultipliesAsLinearAlgebraSays)
{
    DenseMatrix out;
    Make(2, 2, {1, 2, 3, 4}).Multiply(Make(2, 2, {5, 6, 7, 8}), out);
    EXPECT_EQ(MaxDifference(out, Make(2, 2, {19, 22, 43, 50})), 0.0);

    // Sizes that exercise both the blocked kernel and its edges.
    for (int n : {1, 3, 4, 7, 9, 17, 145}) {
        SCOPED_TRACE(n);
        const DenseMatrix a = Random(n, 1), b = Random(n, 2), c = Random(n, 3);
        DenseMatrix ab, abc, bc, a_bc, ai;
        a.Multiply(b, ab);
        // Each element against a plain triple sum.
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // The reference sum is kept in long double, so where that type is wider than
                // double its own rounding stays well below that of the product under test.
                long double sum = 0;
                for (int k = 0; k < n; ++k)
                    sum += static_cast<long double>(a[i][k]) * b[k][j];
                worst = std::fmax(worst, std::fabs(static_cast<double>(sum) - ab[i][j]));
            }
        EXPECT_LT(worst, 1e-12);
        // Associativity and the identity.
        ab.Multiply(c, abc);
        b.Multiply(c, bc);
        a.Multiply(bc, a_bc);
        // Each side is the result of two products whose rounding errors add up, hence a limit ten
        // times wider than for one product.
        EXPECT_LT(MaxDifference(abc, a_bc), 1e-11);
        a.Multiply(Identity(n), ai);
        // With the identity each sum has one term that is not zero, so nothing is rounded and the
        // result must be equal to the last bit.
        EXPECT_EQ(MaxDifference(ai, a), 0.0);
    }
}

TEST(DenseMatrix, OutputIsResizedToTheOperandShapeOrReused)
{
    // The output starts with a shape that fits neither operand, so the first product has to resize
    // it.
    DenseMatrix out(5, 3);
    Make(2, 2, {1, 0, 0, 1}).Multiply(Make(2, 2, {1, 2, 3, 4}), out);
    EXPECT_EQ(out.Rows(), 2);
    EXPECT_EQ(out.Columns(), 2);
    EXPECT_EQ(out[1][1], 4);
    const double* storage = out.Data();
    Make(2, 2, {2, 0, 0, 2}).Multiply(Make(2, 2, {1, 2, 3, 4}), out);
    // The second product has the same shape, so the same storage must serve again. A caller that
    // loops over products with one output relies on this to avoid an allocation per turn.
    EXPECT_EQ(out.Data(), storage);
    EXPECT_EQ(out[1][1], 8);
}

TEST(DenseMatrix, InvertsSmallKnownMatrices)
{
    // The swap and the zero leading pivot cases can only be solved by exchanging rows. For the
    // general one the determinant is 4 * 6 - 7 * 2 = 10, so the inverse is {6, -7, -2, 4} / 10.
    struct Case {
        const char* what;
        DenseMatrix matrix, inverse;
    } cases[] = {
        {"identity", Identity(3), Identity(3)},
        {"diagonal", Make(2, 2, {2, 0, 0, 4}), Make(2, 2, {0.5, 0, 0, 0.25})},
        {"swap", Make(2, 2, {0, 1, 1, 0}), Make(2, 2, {0, 1, 1, 0})},
        {"general", Make(2, 2, {4, 7, 2, 6}), Make(2, 2, {0.6, -0.7, -0.2, 0.4})},
        {"zero leading pivot", Make(3, 3, {0, 2, 0, 1, 0, 0, 0, 0, 4}),
         Make(3, 3, {0, 1, 0, 0.5, 0, 0, 0, 0, 0.25})},
    };
    for (const Case& c : cases) {
        DenseMatrix out;
        ASSERT_TRUE(c.matrix.Invert(out)) << c.what;
        EXPECT_LT(MaxDifference(out, c.inverse), 1e-15) << c.what;
    }
}

TEST(DenseMatrix, InverseOfWellConditioned145IsExact)
{
    const DenseMatrix a = WellConditioned(145, 7);
    const DenseMatrix copy = a;
    DenseMatrix inverse, product, reverse;
    ASSERT_TRUE(a.Invert(inverse));
    EXPECT_EQ(MaxDifference(a, copy), 0.0);  // the operand is not changed
    a.Multiply(inverse, product);
    inverse.Multiply(a, reverse);
    // Both orders of the product are checked, since rounding affects them differently although in
    // exact arithmetic one follows from the other.
    EXPECT_LT(MaxDifference(product, Identity(145)), 1e-12);
    EXPECT_LT(MaxDifference(reverse, Identity(145)), 1e-12);
}

// The inverse agrees with the one the implicitly scaled Crout factorisation gives, column by
// column, on well-conditioned matrices of every size the bases have.
TEST(DenseMatrix, InverseAgreesWithTheCroutFactorisation)
{
    for (int n : {1, 2, 5, 41, 145, 300}) {
        SCOPED_TRACE(n);
        for (unsigned seed : {11u, 12u}) {
            DenseMatrix a = WellConditioned(n, seed);
            // Rows of very different size: the scaling must not change the answer.
            for (int j = 0; j < n; ++j)
                a[n / 2][j] *= 1e6;
            // LuDecompose replaces its argument with the factors, so it gets a copy and a stays
            // available for Invert.
            DenseMatrix lu = a, inverse;
            std::vector<int> permutation;
            ASSERT_TRUE(LuDecompose(lu, permutation));
            ASSERT_TRUE(a.Invert(inverse));
            double worst = 0.0;
            std::vector<double> column(n);
            for (int c = 0; c < n; ++c) {
                std::fill(column.begin(), column.end(), 0.0);
                column[c] = 1.0;
                // Solving for the unit vector c in place turns it into column c of the inverse.
                LuBackSubstitute(lu, permutation, column.data());
                // The 1e-6 in the divisor keeps elements near zero from blowing up the ratio; for
                // them the check becomes one on the absolute error.
                for (int i = 0; i < n; ++i)
                    worst = std::fmax(worst, std::fabs(column[i] - inverse[i][c]) / (1e-6 + std::fabs(column[i])));
            }
            EXPECT_LT(worst, 1e-12);
        }
    }
    // Rows scaled far apart still invert: [[a, 2a], [3b, 4b]] with a b = 1.
    DenseMatrix out;
    ASSERT_TRUE(Make(2, 2, {1e-150, 2e-150, 3e150, 4e150}).Invert(out));
    // The determinant is 1e-150 * 4e150 - 2e-150 * 3e150 = -2, so the inverse is {4b, -2a, -3b, a}
    // / -2. The elements lie 300 orders of magnitude apart, so each is judged by its ratio to the
    // expected value.
    const double expected[2][2] = {{-2e150, 1e-150}, {1.5e150, -0.5e-150}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(out[i][j] / expected[i][j], 1.0, 1e-14);
}

TEST(DenseMatrix, SingularMatricesGiveAnErrorNotHugeOrNanValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DenseMatrix rankDeficient = WellConditioned(20, 3);
    // Doubling is exact in binary, so rows 4 and 19 are dependent to the last bit.
    for (int j = 0; j < 20; ++j)
        rankDeficient[19][j] = rankDeficient[4][j] * 2.0;  // a row twice another
    struct Case {
        const char* what;
        DenseMatrix matrix;
    } cases[] = {
        {"zero matrix", Make(2, 2, {0, 0, 0, 0})},
        {"zero row", Make(2, 2, {1, 2, 0, 0})},
        {"zero column", Make(3, 3, {1, 0, 2, 3, 0, 4, 5, 0, 6})},
        {"dependent rows", Make(2, 2, {1, 2, 2, 4})},
        {"dependent rows 20 x 20", rankDeficient},
        {"not a number", Make(2, 2, {1, nan, 0, 1})},
    };
    for (const Case& c : cases) {
        // The output is filled beforehand with a shape and a value no case would produce, so a
        // write before the refusal would show.
        DenseMatrix out = Make(1, 1, {42});
        EXPECT_FALSE(c.matrix.Invert(out)) << c.what;
        ASSERT_EQ(out.Rows(), 1) << c.what;  // the output is left as it was
        EXPECT_EQ(out[0][0], 42) << c.what;
        // The factorisation refuses what the inverse refuses.
        ScaledLu lu;
        EXPECT_FALSE(lu.Factor(c.matrix)) << c.what;
    }
}

// Products with the inverse by the factorisation: x inverse(M), inverse(M) x and a row vector
// times inverse(M) agree with the products with the formed inverse, for matrices whose rows
// differ in size by orders of magnitude, on the sizes of the bases.
TEST(DenseMatrix, SolvesWithTheFactorisationAreTheProductsWithTheInverse)
{
    for (int n : {1, 5, 41, 145}) {
        SCOPED_TRACE(n);
        DenseMatrix m = WellConditioned(n, 21);
        // One row a million times larger than the others makes the row scaling matter in both the
        // inverse and the factorisation.
        for (int j = 0; j < n; ++j)
            m[n / 2][j] *= 1e6;
        const DenseMatrix x = WellConditioned(n, 22);
        DenseMatrix inverse, right, left;
        ASSERT_TRUE(m.Invert(inverse));
        x.Multiply(inverse, right);
        inverse.Multiply(x, left);
        ScaledLu lu;
        ASSERT_TRUE(lu.Factor(m));
        EXPECT_EQ(lu.Size(), n);
        // The solves overwrite their argument, so each side starts from its own copy of x.
        DenseMatrix solvedRight = x, solvedLeft = x;
        lu.SolveRight(solvedRight);
        lu.SolveLeft(solvedLeft);
        auto relative = [](const DenseMatrix& a, const DenseMatrix& b) {
            double worst = 0.0;
            for (int i = 0; i < a.Rows(); ++i)
                for (int j = 0; j < a.Columns(); ++j)
                    worst = std::fmax(worst, std::fabs(a[i][j] - b[i][j]) / (1e-9 + std::fabs(b[i][j])));
            return worst;
        };
        EXPECT_LT(relative(solvedRight, right), 1e-10);
        EXPECT_LT(relative(solvedLeft, left), 1e-10);
        // A row vector: the first row of x.
        std::vector<double> v(x[0], x[0] + n);
        // The overload for a single row vector must give the first row of the matrix product.
        lu.SolveRight(v);
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(v[static_cast<std::size_t>(j)], right[0][j], 1e-10 * (1e-9 + std::fabs(right[0][j])));
        // Several rows at once (a block taller than the matrix).
        DenseMatrix tall(2 * n, n);
        // The rows of x are repeated, so row i of the solution must equal row i % n of the product
        // with the inverse.
        for (int i = 0; i < 2 * n; ++i)
            for (int j = 0; j < n; ++j)
                tall[i][j] = x[i % n][j];
        lu.SolveRight(tall);
        for (int i = 0; i < 2 * n; ++i)
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(tall[i][j], right[i % n][j], 1e-10 * (1e-9 + std::fabs(right[i % n][j])));
    }
}

TEST(DenseMatrix, DumpWritesQuotedTitleAndRowLines)
{
    const DenseMatrix m = Make(2, 2, {1, 2, 3, 4});
    const std::string path = (TestFolder() / "dump.txt").string();
    ASSERT_TRUE(m.Dump(path, "abc", false));
    // Values have six decimals, each followed by a comma and a blank. The last row has no line
    // break, so an appended block starts with one, as the second expectation shows.
    EXPECT_EQ(ReadTestFile(path), "\"abc\"\n1.000000, 2.000000, \n3.000000, 4.000000, ");
    ASSERT_TRUE(Make(1, 1, {0.5}).Dump(path, "next", true));
    EXPECT_EQ(ReadTestFile(path),
              "\"abc\"\n1.000000, 2.000000, \n3.000000, 4.000000, \n\"next\"\n0.500000, ");
    EXPECT_TRUE(m.Dump("", "ignored", false));
    EXPECT_FALSE(m.Dump((TestFolder() / "no" / "such" / "dir.txt").string(), "x", false));
}

TEST(BsdfMatrixSet, CopiesAllFourMatrices)
{
    BsdfMatrixSet set, copy;
    // Four different values, so a member copied to the wrong place would show.
    set.Tf = Make(1, 1, {1});
    set.Tb = Make(1, 1, {2});
    set.Rf = Make(1, 1, {3});
    set.Rb = Make(1, 1, {4});
    set.CopyTo(copy);
    EXPECT_EQ(copy.Tf[0][0], 1);
    EXPECT_EQ(copy.Tb[0][0], 2);
    EXPECT_EQ(copy.Rf[0][0], 3);
    EXPECT_EQ(copy.Rb[0][0], 4);
}
