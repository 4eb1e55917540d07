#include <gtest/gtest.h>

#include <cmath>

#include "../../libraries/glass/TestSupport.h"
#include "glzsys/optics/AngularLayerData.h"

namespace {

// The glass record's own thickness and solar values choose the model: a coated record (solar
// reflectances 0.2 and 0.3, Tsol above 0.645) takes the first polynomial set, whatever the
// point's values; an uncoated one the slab model with Rb = Rf; an unknown ID nothing.
TEST(GlassAngularRTTest, TheRecordChoosesTheModel) {
  glasstest::LibraryDb lib;
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Tsol, Rsol1, Rsol2, Specularity) "
          "VALUES (40, 0, 0, 'Coated', 0, 3.0, 0.8, 0.2, 0.3, 0)");
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Tsol, Rsol1, Rsol2, Specularity) "
          "VALUES (41, 0, 0, 'Clear', 0, 3.0, 0.83, 0.075, 0.075, 0)");
  double T = 0, Rf = 0, Rb = 0, k = 0;
  ASSERT_TRUE(CalcGlassAngularRT(40, 60, 0.55, 0.5, 0.1, 0.15, 1e-8, 5e-4, T, Rf, Rb, k));
  const double c = std::cos(60 * 3.141592654 / 180);
  const double tau = 3.355 * c - 0.0015 - 3.84 * c * c + 1.46 * c * c * c + 0.0288 * c * c * c * c;
  const double rho = 0.999 - 0.563 * c + 2.043 * c * c - 2.532 * c * c * c + 1.054 * c * c * c * c - tau;
  EXPECT_NEAR(T, tau * 0.5, 1e-12);
  EXPECT_NEAR(Rf, (1 - rho) * 0.1 + rho, 1e-12);
  EXPECT_NEAR(Rb, (1 - rho) * 0.15 + rho, 1e-12);

  ASSERT_TRUE(CalcGlassAngularRT(41, 60, 0.55, 0.9, 0.08, 0.08, 1e-8, 5e-4, T, Rf, Rb, k));
  EXPECT_EQ(Rb, Rf);
  EXPECT_LT(T, 0.9);
  EXPECT_GT(k, 0.0);

  EXPECT_FALSE(CalcGlassAngularRT(99, 60, 0.55, 0.9, 0.08, 0.08, 1e-8, 5e-4, T, Rf, Rb, k));
}

}  // namespace
