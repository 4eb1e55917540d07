#include "glzsys/optics/AngularLayerData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "OpticsFixture.h"
#include "base/IniFile.h"

namespace {

using optics_test::OpticsTest;

bool SameSpectra(const SpectralArrays& a, const SpectralArrays& b) {
  return std::memcmp(a.T, b.T, sizeof a.T) == 0 && std::memcmp(a.Rf, b.Rf, sizeof a.Rf) == 0 &&
         std::memcmp(a.Rb, b.Rb, sizeof a.Rb) == 0;
}

TEST_F(OpticsTest, NormalIncidenceLeavesTheDataAlone) {
  sys.ClearGlass(0, 3.0, 50);
  sys.Point(1);
  const auto before = std::make_unique<SpectralArrays>(*sys.block);
  EXPECT_EQ(CalcAngularSpectralData(0), 1);
  EXPECT_TRUE(SameSpectra(*before, *sys.block));
}

// An uncoated glass: at every point T falls and R rises with the angle, Rb = Rf, R nearly 1
// at 90 degrees; restoring brings back the normal-incidence data exactly.
TEST_F(OpticsTest, AnglesChangeEveryPointAndRestoreUndoesIt) {
  sys.ClearGlass(0, 3.0, 60);
  sys.Point(1);
  SaveNormalSpectra();
  const auto normal = std::make_unique<SpectralArrays>(*sys.block);
  auto previous = std::make_unique<SpectralArrays>(*sys.block);
  for (int m = 1; m <= 9; ++m) {
    RestoreNormalSpectra();
    EXPECT_TRUE(SameSpectra(*normal, *sys.block)) << m;
    EXPECT_EQ(CalcAngularSpectralData(m), 1);
    for (int j = 1; j <= 60; ++j) {
      EXPECT_LT(sys.block->T[1][j], previous->T[1][j]) << m << " " << j;
      EXPECT_GT(sys.block->Rf[1][j], previous->Rf[1][j]) << m << " " << j;
      EXPECT_EQ(sys.block->Rb[1][j], sys.block->Rf[1][j]);
    }
    *previous = *sys.block;
  }
  EXPECT_NEAR(sys.block->Rf[1][30], 1.0, 1e-6);
  EXPECT_NEAR(sys.block->T[1][30], 1e-7, 1e-9);
}

// Layers without spectral data take the angle on their band values; a flag left set by an
// earlier system without spectra does not turn a spectral layer into a band one.
TEST_F(OpticsTest, BandLayersTakeTheAngleOnTheirBandValues) {
  sys.ClearGlass(0, 3.0, 40);
  sys.BandLayer(1, 0.4f, 0.3f, 0.45f, 0.5f, 0.2f, 0.35f, 0.84f, 0.84f);
  sys.Point(2);
  ResetLayerBandValues(1);
  sys.block->SingleBand = 1;
  const double T0 = sys.block->T[1][20];
  CalcAngularSpectralData(6);
  EXPECT_EQ(sys.block->SingleBand, 0);
  EXPECT_LT(sys.block->T[1][20], T0);
  // Coated (reflectances differ by more than 0.005), T <= 0.645: the second polynomial set.
  const double c = std::cos(60 * 3.141592654 / 180);
  const double tau = 2.813 * c - 0.002 - 2.341 * c * c - 0.05725 * c * c * c + 0.599 * c * c * c * c;
  const double rho =
      0.997 - 1.868 * c + 6.513 * c * c - 7.862 * c * c * c + 3.225 * c * c * c * c - tau;
  EXPECT_NEAR(sys.block->SolarT[2], tau * 0.4, 1e-6);
  EXPECT_NEAR(sys.block->SolarRf[2], (1 - rho) * 0.3 + rho, 1e-6);
  EXPECT_NEAR(sys.block->SolarRb[2], (1 - rho) * 0.45 + rho, 1e-6);
  EXPECT_NEAR(sys.block->VisibleT[2], tau * 0.5, 1e-6);
  EXPECT_NEAR(sys.block->VisibleRf[2], (1 - rho) * 0.2 + rho, 1e-6);
  // Reset brings back the normal-incidence values.
  ResetLayerBandValues(1);
  EXPECT_EQ(sys.block->SolarT[2], 0.4f);
  EXPECT_EQ(sys.block->VisibleRb[2], 0.35f);
}

// With DebugMode on, the angular data go to AngularSpectralData.csv: made anew at 90 degrees,
// appended at the other angles.
TEST_F(OpticsTest, DebugModeWritesTheAngularDataFile) {
  thePreferences.DebugMode = true;
  sys.ClearGlass(0, 3.0, 5);
  sys.BandLayer(1, 0.4f, 0.3f, 0.45f, 0.5f, 0.2f, 0.35f, 0.84f, 0.84f);
  sys.Point(2);
  ResetLayerBandValues(1);
  const std::string path = RunningProgram().GetDebugFolder() + "AngularSpectralData.csv";
  std::filesystem::remove(path);
  SaveNormalSpectra();
  for (int m = 9; m >= 7; --m) {
    RestoreNormalSpectra();
    CalcAngularSpectralData(m);
  }
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u + 3 * (5 + 1));
  EXPECT_EQ(lines[0], "Layer,Angle,wl,T,Rf,Rb");
  EXPECT_EQ(lines[1].rfind("1,90,0.300000,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[6].rfind("2,90,0.897700,", 0), 0u) << lines[6];
  EXPECT_EQ(lines[7].rfind("1,80,", 0), 0u) << lines[7];
  // A second run starts the file again.
  CalcAngularSpectralData(9);
  std::ifstream again(path);
  int count = 0;
  while (std::getline(again, line)) ++count;
  EXPECT_EQ(count, 1 + 6);
}

TEST_F(OpticsTest, TolerancesAreReadFromTheirSettings) {
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetString("FENRIK7", "AngularCalcLowerTolerance", "2.5e-9");
  ini.SetString("FENRIK7", "AngularCalcUpperTolerance", "not a number");
  double lower = 0, upper = 0;
  ReadAngularSpectralTolerances(lower, upper);
  EXPECT_DOUBLE_EQ(lower, 2.5e-9);
  EXPECT_DOUBLE_EQ(upper, 5.0e-4);
}

}  // namespace
