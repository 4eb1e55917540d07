// Fritted glass: the component spectra at a wavelength and the layer's matrices blended from
// the substrate and the frit by the coverage.
#include <gtest/gtest.h>

#include "../glzsys/GlzSysLibraryFixture.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "shading/FrittedGlassRS.h"

using namespace glzsystest;

namespace {

AngleBasis QuarterBasis() {
  const double thetas[] = {0, 18, 36, 54, 76.5};
  const int counts[] = {1, 8, 12, 12, 8};
  const double bounds[] = {9, 27, 45, 63, 90};
  AngleBasis basis;
  basis.Build(AngleBasis::kCustom, 5, thetas, counts, bounds);
  return basis;
}

TEST(FritComponentValues, StoredNearInterpolatedAndOutside) {
  FritComponentSpectrum s;
  s.loaded = true;
  s.wavelength = {0.5f, 0.7f};
  s.T = {0.8f, 0.6f};
  s.Tb = {0.7f, 0.5f};
  s.Rf = {0.1f, 0.2f};
  s.Rb = {0.2f, 0.3f};
  struct Case {
    double x, T, Rb;
  };
  for (const Case c : {Case{0.5, 0.8, 0.2}, Case{0.70005, 0.6, 0.3}, Case{0.6, 0.7, 0.25}, Case{0.4, 0, 0},
                       Case{0.8, 0, 0}}) {
    const auto v = FritComponentValues(s, c.x);
    EXPECT_NEAR(v[0], c.T, 1e-6) << c.x;
    EXPECT_NEAR(v[3], c.Rb, 1e-6) << c.x;
  }
}

class FrittedGlassTest : public GlzSysLibraryFixture {
 protected:
  FrittedGlassTest() {
    RegisterBsdfPathOpticalCalcs();
    // Clear 3 as substrate, clear 6 as the specular and low-e 6 as the diffuse component.
    lib.Run("INSERT INTO FrittedGlass (ID, SubstrateID, FritDiffuseID, FritSpecularID, FritCoverage) VALUES "
            "(5, 11, 13, 12, 0)");
  }
  ~FrittedGlassTest() override {
    FreeFritComponentData();
    SetBsdfPathOpticalCalcs(nullptr);
  }
  BsdfMatrixSet Frit(float coverage, int kind, double x, int slot = 0) {
    lib.Run("UPDATE FrittedGlass SET FritCoverage = " + std::to_string(coverage) + " WHERE ID = 5");
    CFrittedGlassRS frit;
    frit.Open();
    EXPECT_TRUE(frit.FindID(5));
    BsdfMatrixSet m;
    EXPECT_EQ(frit.CalcFritMatrices(kind, slot, basis, x, m.Tf, m.Tb, m.Rf, m.Rb), 0);
    return m;
  }
  BsdfMatrixSet Glass(long id, int mode, double T, double Rf, double Rb, double x) {
    BsdfMatrixSet m;
    EXPECT_EQ(CalcLayerAngularProperties(m.Tf, m.Tb, m.Rf, m.Rb, id, T, T, Rf, Rb, basis, mode, x), 0);
    return m;
  }
  AngleBasis basis = QuarterBasis();
};

// Coverage 0 is the bare substrate, coverage 1 the frit: its specular component on the
// diagonal and its diffuse component everywhere else; in between the straight blend.
TEST_F(FrittedGlassTest, CoverageBlendsSubstrateAndFrit) {
  // A weak diffuse part, so that the frit sends out less than arrives at every patch.
  lib.Run("UPDATE Glass SET Tsol = 0.05, Rsol1 = 0.03, Rsol2 = 0.03, Tsol2 = 0.05 WHERE ID = 13");
  // Solar values of the fixture's glass rows: Tsol, Rsol1, Rsol1 + 0.01.
  const BsdfMatrixSet substrate = Glass(11, 0, 0.834, 0.075, 0.085, 0.55);
  BsdfMatrixSet specular;
  ASSERT_EQ(CalcLayerAngularProperties(specular.Tf, specular.Tb, specular.Rf, specular.Rb, 11, 0.771, 0.771 - 0.01,
                                       0.070, 0.080, basis, 0, 0.55),
            0);
  BsdfMatrixSet diffuse;
  ASSERT_EQ(CalcLayerAngularProperties(diffuse.Tf, diffuse.Tb, diffuse.Rf, diffuse.Rb, 11, 0.05, 0.05, 0.03, 0.03,
                                       basis, 1, 0.55),
            0);
  const BsdfMatrixSet bare = Frit(0.0f, 0, 0.55);
  const BsdfMatrixSet full = Frit(1.0f, 0, 0.55);
  const BsdfMatrixSet half = Frit(0.25f, 0, 0.55);
  const int n = basis.patchTotal;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(bare.Tf[i][j], substrate.Tf[i][j], 2e-6);
      EXPECT_NEAR(bare.Rb[i][j], substrate.Rb[i][j], 2e-6);
      const double frit = i == j ? specular.Tf[i][j] : diffuse.Tf[i][j];
      EXPECT_NEAR(full.Tf[i][j], frit, 2e-6);
      EXPECT_NEAR(full.Tb[i][j], i == j ? specular.Tb[i][j] : diffuse.Tb[i][j], 2e-6);
      EXPECT_NEAR(half.Tf[i][j], 0.25 * frit + 0.75 * substrate.Tf[i][j], 2e-6);
    }
}

// Loaded spectra take the place of the glass rows' band values: at a wavelength between two
// stored ones the substrate's mean; outside the stored range zeros.
TEST_F(FrittedGlassTest, LoadedComponentSpectraAreInterpolated) {
  CFrittedGlassRS frit;
  frit.Open();
  ASSERT_TRUE(frit.FindID(5));
  frit.LoadComponentData(2);
  ASSERT_TRUE(FritComponent(2, 0).loaded);
  EXPECT_FALSE(FritComponent(0, 0).loaded);
  // Fixture rows of clear 3 at 0.5 and 0.7: T = Tsol + 0.01 k, Rf = Rsol, Rb = Rsol + 0.05.
  const auto v = FritComponentValues(FritComponent(2, 0), 0.6);
  EXPECT_NEAR(v[0], 0.834 + 0.015, 1e-6);
  EXPECT_NEAR(v[3], 0.075 + 0.05, 1e-6);
  const BsdfMatrixSet bare = Frit(0.0f, 0, 0.6, 2);
  const BsdfMatrixSet expected = Glass(11, 0, 0.834 + 0.015, 0.075, 0.125, 0.6);
  EXPECT_NEAR(bare.Tf[0][0], expected.Tf[0][0], 1e-6);
  const BsdfMatrixSet outside = Frit(0.0f, 0, 2.0, 2);
  EXPECT_LT(outside.Tf[0][0], 1e-5);  // the angular model keeps a trace above 0
  // Loading another slot moves every component there.
  frit.LoadComponentData(4);
  EXPECT_FALSE(FritComponent(2, 0).loaded);
  EXPECT_TRUE(FritComponent(4, 1).loaded);
}

// A frit whose diffuse part and rising specular reflectance would together send out more
// than arrives at grazing incidence passes and reflects at most what arrives, from each side.
TEST_F(FrittedGlassTest, FritSendsOutNoMoreThanArrives) {
  lib.Run("UPDATE Glass SET Tsol = 0.3, Rsol1 = 0.4, Rsol2 = 0.4, Tsol2 = 0.3 WHERE ID = 13");
  const BsdfMatrixSet full = Frit(1.0f, 0, 0.55);
  const int n = basis.patchTotal;
  bool limited = false;
  for (int c = 0; c < n; ++c) {
    double front = 0, back = 0;
    for (int k = 0; k < n; ++k) {
      const double lambda = basis.lambdas[static_cast<std::size_t>(k)];
      front += (full.Tf[k][c] + full.Rf[k][c]) * lambda;
      back += (full.Tb[k][c] + full.Rb[k][c]) * lambda;
    }
    EXPECT_LE(front, 1.0 + 1e-9) << c;
    EXPECT_LE(back, 1.0 + 1e-9) << c;
    limited = limited || front > 1.0 - 1e-9;
  }
  EXPECT_TRUE(limited);  // the case does reach the limit
}

}  // namespace
