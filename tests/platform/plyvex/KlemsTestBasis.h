#pragma once
// Angle bases for the shade-optics tests, built here from the published ring tables: ring
// centre thetas, patches per ring and ring bounds, patch azimuths 360 k / n in whole degrees.
#include <cmath>
#include <vector>

struct TestBasis {
  std::vector<double> thetas;
  std::vector<int> counts;
  std::vector<double> bounds;  // upper bound of each ring
  std::vector<double> phis;    // one per patch
  std::vector<double> lambdas; // projected solid angle of each patch
  std::vector<int> ringOf;
  std::vector<int> indexInRing;
  int n = 0;

  TestBasis(std::vector<double> t, std::vector<int> c, std::vector<double> b)
      : thetas(std::move(t)), counts(std::move(c)), bounds(std::move(b)) {
    const double pi = 3.14159265358979323846;
    double lower = 0.0;
    for (std::size_t r = 0; r < thetas.size(); ++r) {
      const double a = std::sin(lower * pi / 180), z = std::sin(bounds[r] * pi / 180);
      for (int k = 0; k < counts[r]; ++k) {
        phis.push_back(std::floor(360.0 * k / counts[r]));
        lambdas.push_back(pi * (z * z - a * a) / counts[r]);
        ringOf.push_back(static_cast<int>(r));
        indexInRing.push_back(k);
      }
      lower = bounds[r];
      n += counts[r];
    }
  }
  int Rings() const { return static_cast<int>(thetas.size()); }
  // The patch of the same ring whose azimuth is turned by quarter turns (1 = +90 degrees).
  int Turned(int patch, int quarters) const {
    const int r = ringOf[patch];
    int first = patch - indexInRing[patch];
    const int size = counts[r];
    const int step = size * quarters / 4;
    return first + ((indexInRing[patch] + step) % size + size) % size;
  }
  // Direction the patch centre stands for: theta, phi in radians.
  double Theta(int p) const { return thetas[ringOf[p]] * 3.14159265358979323846 / 180; }
  double Phi(int p) const { return 2 * 3.14159265358979323846 * indexInRing[p] / counts[ringOf[p]]; }
};

inline const TestBasis& FullBasis() {
  static const TestBasis basis({0, 10, 20, 30, 40, 50, 60, 70, 82.5}, {1, 8, 16, 20, 24, 24, 24, 16, 12},
                               {5, 15, 25, 35, 45, 55, 65, 75, 90});
  return basis;
}

inline const TestBasis& QuarterBasis() {
  static const TestBasis basis({0, 18, 36, 54, 76.5}, {1, 8, 12, 12, 8}, {9, 27, 45, 63, 90});
  return basis;
}

// Four matrices of one basis, row-major, row = outgoing patch.
struct Matrices {
  int n;
  std::vector<double> Tf, Rf, Tb, Rb;
  double tirFront = -1, emisFront = -1, tirBack = -1, emisBack = -1;
  explicit Matrices(int size)
      : n(size), Tf(size * size, -7), Rf(size * size, -7), Tb(size * size, -7), Rb(size * size, -7) {}
  static double At(const std::vector<double>& m, int n, int row, int column) { return m[row * n + column]; }
};

// Hemispherical value of an incident patch: sum over outgoing patches of M[j][i] lambda_j.
inline double Hemispherical(const std::vector<double>& m, const TestBasis& b, int incident) {
  double sum = 0.0;
  for (int j = 0; j < b.n; ++j) sum += m[j * b.n + incident] * b.lambdas[j];
  return sum;
}
