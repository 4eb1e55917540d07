// The optical calculation registered with the engine: systems built from a library database
// calculate for real, and a failing angle stops the system.
#include <gtest/gtest.h>

#include <filesystem>

#include "../GlzSysLibraryFixture.h"
#include "base/RunningProgram.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/optics/EngineOptics.h"
#include "glzsys/optics/EngineServices.h"
#include "glzsys/optics/OpticsCache.h"

using namespace glzsystest;

namespace {

constexpr int kFlat = 40;          // clear 3 mm glass with a flat spectrum
constexpr int kSingle = 30, kDoubleClear = 31;

class EngineOpticsTest : public GlzSysLibraryFixture {
 protected:
  EngineOpticsTest() {
    RegisterEngineOptics();
    RunningProgram().m_strP5StandardsPath.clear();
    AddGlass(kFlat, "Flat clear 3", 3.0f, 0.837f, 0.075f, 0.84f, 0.84f, "");
    lib.Run("UPDATE Glass SET Rsol2 = 0.075, Tvis = 0.837, Rvis1 = 0.075, Rvis2 = 0.075 WHERE ID = 40");
    lib.Run("UPDATE SpectralData SET T = 0.837, Tb = 0.837, Rf = 0.075, Rb = 0.075 WHERE GlazingID = 140");
    AddSystem(kSingle, "Single clear", 1);
    AddLayer(kSingle, 0, kFlat, false);
    AddSystem(kDoubleClear, "Double clear", 2);
    AddLayer(kDoubleClear, 0, kFlat, false);
    AddLayer(kDoubleClear, 1, kFlat, false);
    AddGap(kDoubleClear, 0, kAir, 12.7f);
  }
  ~EngineOpticsTest() override { RunningProgram().m_strP5StandardsPath.clear(); }

  // Model building then the glazing-system run (thermal included); the engine's result.
  int Calculate(int id) {
    CGlzSysRS rs;
    rs.Open();
    EXPECT_TRUE(rs.FindID(id, 0));
    int error = 0;
    EXPECT_FALSE(rs.MapF4(&TheF4Model().Current, 0, true, true, &error, true, false)) << error;
    return RunF4CalcForGlzSysEngine(1, 0);
  }
};

}  // namespace

// Centre-of-glass values of clear glass under the NFRC winter and summer conditions.
TEST_F(EngineOpticsTest, ClearSingleAndDoubleGlazingRateAsPublished) {
  struct Case {
    int id;
    float u, uTolerance, shgc, tsol;
  };
  const Case cases[] = {
      {kSingle, 5.9f, 0.18f, 0.86f, 0.837f},
      {kDoubleClear, 2.73f, 0.03f * 2.73f, 0.76f, 0.837f * 0.837f / (1 - 0.075f * 0.075f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Calculate(c.id), 1);
    const F4GlzSysRecord& r = TheF4Model().Current;
    EXPECT_EQ(r.Status & kF4StatusInvalid, 0);
    EXPECT_NEAR(r.Tsol, c.tsol, 2e-3);
    EXPECT_NEAR(r.Tvis, c.tsol, 2e-3);
    EXPECT_NEAR(r.UvalCenterWinter, c.u, c.uTolerance);
    EXPECT_NEAR(r.SHGC, c.shgc, 0.02);
    // Energy balance of the optics: what is not transmitted or reflected is absorbed.
    float absorbed = 0;
    for (int k = 0; k < r.NLayers; ++k) absorbed += r.LayerResults[static_cast<std::size_t>(k)].AbsSol;
    EXPECT_NEAR(r.Tsol + r.Routsol + absorbed, 1.0f, 1e-3);
  }
  // Model building asked for the optics-cache entry of the system.
  EXPECT_NE(FindOpticsCacheEntry(kDoubleClear), nullptr);
  ClearOpticsCache();
  EXPECT_EQ(FindOpticsCacheEntry(kDoubleClear), nullptr);
}

// A failure inside an angle (here: no standards file and the user cancels the choice) stops
// the system instead of leaving the optics of the system before.
TEST_F(EngineOpticsTest, FailingAngleStopsTheSystem) {
  ASSERT_EQ(Calculate(kDoubleClear), 1);
  RunningProgram().m_strP5StandardsPath =
      (std::filesystem::temp_directory_path() / "no-such-folder" / "x.std").string();
  ui.fileChoices.push_back(std::nullopt);
  EXPECT_EQ(Calculate(kSingle), 0);
  EXPECT_NE(TheF4Model().Current.Status & kF4StatusInvalid, 0);
}

// What the engine's files take from the program: the system's comment, the title and the
// directions of the basis the optics used.
TEST_F(EngineOpticsTest, ServicesForTheEngineFiles) {
  TheF4Model().Current.ID = kSingle;
  EXPECT_EQ(GetBasisDirections(nullptr, nullptr), 0);
  const double thetas[] = {0.0, 45.0};
  const int patches[] = {1, 4};
  CreateOpticsCacheRecord(kSingle).Basis.Build(AngleBasis::kCustom, 2, thetas, patches, nullptr);
  double theta[5] = {}, phi[5] = {};
  ASSERT_EQ(GetBasisDirections(theta, phi), 5);
  const double expectedTheta[] = {0, 45, 45, 45, 45}, expectedPhi[] = {0, 0, 90, 180, 270};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(theta[k], expectedTheta[k]) << k;
    EXPECT_EQ(phi[k], expectedPhi[k]) << k;
  }
  ClearOpticsCache();

  char buffer[kEngineBufferSize];
  EXPECT_TRUE(GetGlzSysComment(kSingle, buffer));
  EXPECT_STREQ(buffer, "test system");
  EXPECT_FALSE(GetGlzSysComment(999, buffer));
  EXPECT_STREQ(buffer, "");
  SetProgramTitleFunction([] { return std::string(300, 'x'); });
  GetProgramTitle(buffer);
  EXPECT_EQ(std::string(buffer), std::string(kEngineBufferSize - 1, 'x'));
  SetProgramTitleFunction(nullptr);
}
