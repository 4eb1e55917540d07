// Basis integrals: a layer that scatters uniformly (tau / pi) and one that passes straight
// (tau / lambda on the diagonal) both integrate to tau.
#include <gtest/gtest.h>

#include <vector>

#include "KlemsTestBasis.h"
#include "platform/plyvex/Plyvex.h"

// Each patch of both layers transmits tau, so the average over all incident patches and the value
// of a single patch must both be 0.37.
TEST(BasisIntegrator, LambertianAndSpecularLayersIntegrateToTheirTransmittance) {
  constexpr double kPi = 3.14159265358979323846;
  for (const TestBasis* b : {&FullBasis(), &QuarterBasis()}) {
    const int n = b->n;
    const double tau = 0.37;
    // A row of equal values tau / pi sums to tau only when the lambdas add up to pi.
    std::vector<double> lambertian(n * n, tau / kPi), specular(n * n, 0.0);
    // One term is left per patch: tau / lambda times lambda gives tau.
    for (int i = 0; i < n; ++i) specular[i * n + i] = tau / b->lambdas[i];
    for (const auto* m : {&lambertian, &specular}) {
      // Starts at -1 so that an entry the call doesn't fill in fails the comparison with the
      // lambdas below.
      std::vector<double> work(n, -1.0);
      double out = 0;
      ASSERT_EQ(BDFIntegrator(b->Rings(), b->counts.data(), b->thetas.data(), b->phis.data(), n, m->data(), &out,
                              work.data(), 1, 0),
                0);
      EXPECT_NEAR(out, tau, 1e-12);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(work[i], b->lambdas[i], 1e-15);  // filled in
      // Hemispherical value of single incident patches.
      for (int i : {0, n / 2, n - 1}) {
        ASSERT_EQ(BDFIntegrator(b->Rings(), b->counts.data(), b->thetas.data(), b->phis.data(), n, m->data(), &out,
                                work.data(), 0, i),
                  0);
        EXPECT_NEAR(out, tau, 1e-12);
      }
    }
  }
}

// A patch count that doesn't match the basis, and an incident patch of n where n - 1 is the last,
// both return 1.
TEST(BasisIntegrator, RefusesAMatrixOfAnotherSize) {
  const TestBasis& b = QuarterBasis();
  std::vector<double> m(b.n * b.n, 0.1);
  double out = -1;
  EXPECT_EQ(BDFIntegrator(b.Rings(), b.counts.data(), b.thetas.data(), b.phis.data(), b.n - 1, m.data(), &out,
                          nullptr, 1, 0),
            1);
  EXPECT_EQ(BDFIntegrator(b.Rings(), b.counts.data(), b.thetas.data(), b.phis.data(), b.n, m.data(), &out, nullptr,
                          0, b.n),
            1);
  // Still the starting value: neither refusal wrote a result.
  EXPECT_EQ(out, -1);
}
