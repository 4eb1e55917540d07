/*
 * Checks a square matrix of size 1 to 4 through its element access, products, inverse and row
 * operations. Small helpers write 4 by 4 turns and shifts row by row for column vectors, with the
 * shift in the last column. Expected values are worked out by hand or follow from identities, such
 * as a matrix times its inverse being the identity. ExpectNear compares element by element, and a
 * tolerance of 0 asks for equality.
 */
#include "geometry/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

CMatrix4 FromRows(const std::vector<double>& v) {
  CMatrix4 m;
  // Only the pointer is passed on, so v has to hold all 16 values of the default 4 by 4 matrix.
  m.SetFromArray(v.data());
  return m;
}

// A positive angle turns the x axis towards the y axis.
CMatrix4 RotationZ(double a) {
  return FromRows({std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// A positive angle turns the y axis towards the z axis.
CMatrix4 RotationX(double a) {
  return FromRows({1, 0, 0, 0, 0, std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1});
}

// The shift is multiplied by the fourth component: a point with 1 there moves, a direction with 0
// does not.
CMatrix4 Translation(double x, double y, double z) { return FromRows({1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}); }

void ExpectNear(const CMatrix4& a, const CMatrix4& b, double tol, const char* what) {
  // The loops run over the size of a, so b must be at least as large.
  for (int i = 0; i < a.GetSize(); ++i)
    for (int j = 0; j < a.GetSize(); ++j) EXPECT_NEAR(a.Get(i, j), b.Get(i, j), tol) << what << " (" << i << "," << j << ")";
}

}  // namespace

TEST(Matrix4Test, DefaultIsTheIdentityAndItsOwnInverse) {
  const CMatrix4 m;
  EXPECT_EQ(m.GetSize(), 4);
  ExpectNear(m, CMatrix4(4), 0, "default");
  ExpectNear(m.Inverse(), m, 0, "inverse of identity");
}

TEST(Matrix4Test, ElementsGoInAndComeOutRowByRowForEverySize) {
  for (int n = 1; n <= 4; ++n) {
    std::vector<double> in(static_cast<size_t>(n * n));
    // The values 1 to n * n are all different, so a swapped row and column cannot go unnoticed.
    // For n = 3 the element (2, 0) is in[6] = 7, while a transposed layout would give in[2] = 3.
    for (size_t k = 0; k < in.size(); ++k) in[k] = 1.0 + static_cast<double>(k);
    CMatrix4 m(n);
    m.SetFromArray(in.data());
    // -1 is not among the inputs, so an element that was not written shows.
    std::vector<double> out(in.size(), -1);
    m.GetElements(out.data());
    EXPECT_EQ(out, in) << "n = " << n;
    // Row i, column j is the (i n + j)-th value.
    EXPECT_EQ(m.Get(n - 1, 0), in[static_cast<size_t>((n - 1) * n)]) << "n = " << n;
  }
}

TEST(Matrix4Test, ProductsApplyTheRightFactorFirst) {
  // Move by 5 along x, then turn by 90 degrees: (1, 0, 0) goes to (6, 0, 0), then to (0, 6, 0).
  const CMatrix4 m = RotationZ(kPi / 2).Multiply(Translation(5, 0, 0));
  const double p[4] = {1, 0, 0, 1};
  double q[4];
  m.Transform(p, q);
  EXPECT_NEAR(q[0], 0, 1e-12);
  EXPECT_NEAR(q[1], 6, 1e-12);
  EXPECT_NEAR(q[2], 0, 1e-12);
  EXPECT_NEAR(q[3], 1, 1e-12);
  // The other order turns first: (0, 1, 0), then moves to (5, 1, 0).
  Translation(5, 0, 0).Multiply(RotationZ(kPi / 2)).Transform(p, q);
  EXPECT_NEAR(q[0], 5, 1e-12);
  EXPECT_NEAR(q[1], 1, 1e-12);
  // Turns about one axis add up.
  ExpectNear(RotationZ(kPi / 6).Multiply(RotationZ(kPi / 3)), RotationZ(kPi / 2), 1e-12, "30 + 60 degrees");
  // A turn keeps lengths.
  const double v[4] = {3, 4, 12, 0};
  // The length is sqrt(9 + 16 + 144) = 13.
  RotationX(0.7).Multiply(RotationZ(-1.3)).Transform(v, q);
  EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 13, 1e-12);
}

TEST(Matrix4Test, InversesAgainstHandValuesAndProducts) {
  struct Case {
    const char* name;
    CMatrix4 m;
    std::vector<double> inverse;  // empty: only checked through the product
  };
  // The first inverse undoes x' = 2 x + 1 as x = 0.5 x' - 0.5, y' = y + 2 as y = y' - 2, and z' =
  // 4 z as z = 0.25 z'.
  const Case cases[] = {
      {"scale and shift", FromRows({2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 4, 0, 0, 0, 0, 1}),
       {0.5, 0, 0, -0.5, 0, 1, 0, -2, 0, 0, 0.25, 0, 0, 0, 0, 1}},
      // The first column starts with 0: rows are swapped before eliminating.
      {"first pivot zero", FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
       {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"rotation", RotationX(0.4).Multiply(RotationZ(1.1)), {}},
      {"rotation and translation", Translation(100, -20, 7).Multiply(RotationZ(-2.5)), {}},
      {"general", FromRows({4, 7, 2, 3, 0, 5, 0, 1, 1, 0, 3, 2, 2, 1, 0, 6}), {}},
  };
  for (const Case& c : cases) {
    const CMatrix4 inv = c.m.Inverse();
    // An empty list must not reach FromRows, which would read 16 values from it.
    if (!c.inverse.empty()) ExpectNear(inv, FromRows(c.inverse), 1e-14, c.name);
    // Both orders are checked, since a product with the inverse has to give the identity from
    // either side.
    ExpectNear(c.m.Multiply(inv), CMatrix4(), 1e-12, c.name);
    ExpectNear(inv.Multiply(c.m), CMatrix4(), 1e-12, c.name);
  }
  // The inverse of a rotation is its transpose.
  const CMatrix4 r = RotationX(0.4).Multiply(RotationZ(1.1));
  const CMatrix4 ri = r.Inverse();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(ri.Get(i, j), r.Get(j, i), 1e-14);
}

TEST(Matrix4Test, ThreeByThreeUsesOnlyItsBlock) {
  CMatrix4 m(3);
  // Nine values fill a matrix of size 3. Its last row is (1, 0, 1), so the inverse needs 1 * 0.5 +
  // 1 * x = 0 in its first column, which gives x = -0.5 at (2, 0).
  const double v[9] = {2, 0, 0, 0, 3, 0, 1, 0, 1};
  m.SetFromArray(v);
  const CMatrix4 inv = m.Inverse();
  const CMatrix4 p = m.Multiply(inv);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.Get(i, j), i == j ? 1 : 0, 1e-14);
  EXPECT_NEAR(inv.Get(2, 0), -0.5, 1e-14);
}

TEST(Matrix4Test, RowOperations) {
  CMatrix4 m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // The operations work in place and build on each other: row 0 is now 9 10 11 12 and row 2 is 1 2
  // 3 4.
  m.SwapRows(0, 2);
  EXPECT_EQ(m.Get(0, 0), 9);
  EXPECT_EQ(m.Get(2, 3), 4);
  m.ScaleRow(1, -2);
  EXPECT_EQ(m.Get(1, 1), -12);
  // The first argument is the row that is read, the second the row that changes, so row 3 keeps
  // its 13. The factor 0.5 is exact in binary, which allows comparing with equality.
  m.AddRowMultiple(3, 0, 0.5);  // row 0 += row 3 / 2
  EXPECT_EQ(m.Get(0, 0), 9 + 6.5);
  EXPECT_EQ(m.Get(0, 3), 12 + 8);
  EXPECT_EQ(m.Get(3, 0), 13);
  const double row[4] = {0, 0, 0, 7};
  m.SetRow(3, row);
  EXPECT_EQ(m.Get(3, 3), 7);
  EXPECT_EQ(m.Get(3, 0), 0);
}
