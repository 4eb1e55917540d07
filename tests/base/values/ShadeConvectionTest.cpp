/*
 * Checks how a shade layer's convection setting is picked from the preferences and how venetian
 * slat sizes are handed on in metres. The settings are chosen by layer kind and position, so the
 * tests write values straight into thePreferences and ask for them back. Slat data come from a
 * registered device source, for which a map-backed fake is put in and taken out again.
 */
#include "base/ShadeConvection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "base/Preferences.h"
#include "platform/plyvex/Plyvex.h"

namespace {

class ShadeConvectionTest : public ::testing::Test {
 protected:
  // Copies the whole settings object, so a test may change any field, or replace all of them,
  // without affecting the next.
  void SetUp() override { saved_ = thePreferences; }
  void TearDown() override { thePreferences = saved_; }
  CPreferences saved_;
};

// Stands in for the device source with records keyed by layer index; a layer without an entry
// gives nullopt, which means no prepared record.
class FakeDevices : public ShadeDeviceSource {
 public:
  std::map<int, VenetianSlatRecord> devices;
  std::optional<VenetianSlatRecord> GetVenetianDevice(int layerIndex) override {
    const auto it = devices.find(layerIndex);
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace

TEST_F(ShadeConvectionTest, WovenLayerInTheMiddle) {
  thePreferences.KELVORConvectionModel_Integral_Woven = 1;
  thePreferences.KELVORConvectionScalar_Integral_Woven = 0.5f;
  // Model 1 hands out the scalar along with the model. Model 2 leaves the scalar alone, and the -1
  // set before each call tells the two apart.
  float scalar = -1;
  EXPECT_EQ(GetPreferenceOverride(2, 1, &scalar), 1);
  EXPECT_FLOAT_EQ(scalar, 0.5f);
  thePreferences.KELVORConvectionModel_Integral_Woven = 2;
  scalar = -1;
  EXPECT_EQ(GetPreferenceOverride(2, 1, &scalar), 2);
  EXPECT_FLOAT_EQ(scalar, -1);
}

TEST_F(ShadeConvectionTest, EachCaseReadsItsOwnSetting) {
  CPreferences& p = thePreferences;
  // The pointers lead to the live settings. Kinds 1 and 6 both use the venetian fields and kind 2
  // the woven ones, while position 0 is interior, 1 integral and 3 exterior.
  struct Case {
    int kind, position;
    int* model;
    float* value;
  } cases[] = {
      {1, 0, &p.KELVORConvectionModel_Interior_Venetian, &p.KELVORConvectionScalar_Interior_Venetian},
      {6, 1, &p.KELVORConvectionModel_Integral_Venetian, &p.KELVORConvectionScalar_Integral_Venetian},
      {1, 3, &p.KELVORConvectionModel_Exterior_Venetian, &p.KELVORConvectionScalar_Exterior_Venetian},
      {2, 0, &p.KELVORConvectionModel_Interior_Woven, &p.KELVORConvectionScalar_Interior_Woven},
      {2, 3, &p.KELVORConvectionModel_Exterior_Woven, &p.KELVORConvectionScalar_Exterior_Woven},
  };
  // Gives each row its own value, 0.1 to 0.5, and fills them all before the first read, so a
  // lookup in the wrong field returns another row's number.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    *cases[i].value = 0.1f * static_cast<float>(i + 1);
    *cases[i].model = 1;
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    float scalar = 0;
    EXPECT_EQ(GetPreferenceOverride(cases[i].kind, cases[i].position, &scalar), 1) << i;
    EXPECT_FLOAT_EQ(scalar, 0.1f * static_cast<float>(i + 1)) << i;
  }
  // Other kinds and positions: 0 and the scalar untouched.
  for (int kind : {0, 3, 4, 5, 7}) {
    for (int position = 0; position <= 4; ++position) {
      float scalar = 9;
      EXPECT_EQ(GetPreferenceOverride(kind, position, &scalar), 0);
      EXPECT_FLOAT_EQ(scalar, 9);
    }
  }
  // A venetian kind at a position without a setting gets the same answer as an unknown kind.
  for (int position : {2, 4, -1}) {
    float scalar = 9;
    EXPECT_EQ(GetPreferenceOverride(1, position, &scalar), 0);
    EXPECT_FLOAT_EQ(scalar, 9);
  }
  float defaults = 0;
  // A freshly constructed settings object has model 1 and a scalar of 0.7 for the integral woven
  // case.
  thePreferences = CPreferences();
  EXPECT_EQ(GetPreferenceOverride(2, 1, &defaults), 1);
  EXPECT_FLOAT_EQ(defaults, 0.7f);
}

TEST_F(ShadeConvectionTest, VenetianSlatGeometryInMetres) {
  FakeDevices fake;
  // Width, spacing, tilt and curvature in that order; the lengths are in millimetres and the tilt
  // in degrees.
  fake.devices[2] = VenetianSlatRecord{25.4f, 20.0f, 45.0f, 60.0f};
  ShadeDeviceSource* previous = RegisterShadeDeviceSource(&fake);
  float width = 0, tilt = 0, spacing = 0, curvature = 0, thickness = 0;
  EXPECT_EQ(GetVenetianSlatGeometry(2, 0.2f, &width, &tilt, &spacing, &curvature, &thickness), 0);
  EXPECT_FLOAT_EQ(width, 0.0254f);
  EXPECT_FLOAT_EQ(spacing, 0.02f);
  EXPECT_FLOAT_EQ(curvature, 0.06f);
  EXPECT_FLOAT_EQ(tilt, 45.0f);
  // At 45 degrees sine and cosine are both 1/√2, so the thickness is (25.4 + 0.2)/√2 = 18.10 mm,
  // or 0.0181 m.
  EXPECT_NEAR(thickness, 25.6f / std::sqrt(2.f) * 0.001f, 1e-7f);
  EXPECT_FLOAT_EQ(thickness, calcSlatThickness(0.2f, 25.4f, 45.0f) * 0.001f);

  // A layer without a prepared record leaves the outputs alone.
  width = -1;
  // The result is 0 here too, so it doesn't tell whether the outputs were filled.
  EXPECT_EQ(GetVenetianSlatGeometry(5, 0.2f, &width, &tilt, &spacing, &curvature, &thickness), 0);
  EXPECT_FLOAT_EQ(width, -1);
  // The fake is a local of this test, so the earlier source must be back before it goes out of
  // scope.
  RegisterShadeDeviceSource(previous);
}
