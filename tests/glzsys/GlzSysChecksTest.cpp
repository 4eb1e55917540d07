// The checks before a glazing-system calculation and the validation texts, on systems with
// shading layers whose records come from a lookup the test registers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GlzSysCalcFixture.h"
#include "base/HoneycombRayFloor.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ShadingLayerSource.h"

namespace {

using namespace glzsystest;

std::map<std::int32_t, ShadingLayerInfo>& Shades() {
  static std::map<std::int32_t, ShadingLayerInfo> shades;
  return shades;
}

std::optional<ShadingLayerInfo> LookUp(std::int32_t id) {
  const auto it = Shades().find(id);
  if (it == Shades().end()) return std::nullopt;
  return it->second;
}

// Shading layers: 70 horizontal venetian, 71 woven, 72 BSDF file, 73 and 74 cellular (KALDE
// model files, full and half basis), 75 a cellular shade with a file of the wrong kind.
class GlzSysChecksTest : public GlzSysCalcFixture {
 protected:
  ShadingLayerLookup savedLookup = SetShadingLayerLookup(&LookUp);
  CellularShadeServices savedServices = GetCellularShadeServices();
  std::vector<BsdfGenerationRequest> generated;
  std::vector<std::int32_t> kaldeModels;

  GlzSysChecksTest() {
    Shades().clear();
    AddShade(70, kShadingLayerTypeHorizontalVenetian, "");
    AddShade(71, kShadingLayerTypeWoven, "");
    AddShade(72, kShadingLayerTypeBsdfFile, "/bsdf/shade.xml");
    AddShade(73, kShadingLayerTypeKaldeModel, "/bsdf/Cell full.XML");
    AddShade(74, kShadingLayerTypeKaldeModel, "/bsdf/cell half.kldx");
    AddShade(75, kShadingLayerTypeKaldeModel, "/bsdf/cell.txt");
    CellularShadeServices s;
    s.readBsdfBasis = [](const ShadingLayerInfo& l) -> std::optional<std::string> {
      return l.ID == 74 ? "LBNL/Klems Half" : "LBNL/Klems Full";
    };
    s.readKaldeModel = [](const std::string&, CellularShadeModel&) { return 0; };
    s.generateBsdf = [this](const BsdfGenerationRequest& r) {
      generated.push_back(r);
      return r.inputPath.find("fail") == std::string::npos;
    };
    s.createKaldeModel = [this](std::int32_t id) {
      kaldeModels.push_back(id);
      return 0;
    };
    SetCellularShadeServices(s);
    thePreferences.KELVORStandard = 1;
  }
  ~GlzSysChecksTest() override {
    SetShadingLayerLookup(savedLookup);
    SetCellularShadeServices(savedServices);
  }
  void AddShade(int id, int type, const std::string& path) {
    ShadingLayerInfo info;
    info.ID = id;
    info.Type = type;
    info.BSDFPath = info.AbsoluteBSDFPath = path;
    info.PermeabilityFactor = 0.2f;
    Shades()[id] = info;
  }
  // A system from a list of layers (a glass ID, or a shading-layer ID as a negative number)
  // and the gap records between them, 12 mm each.
  void AddLayers(int id, const std::vector<int>& layers, const std::vector<int>& gaps) {
    AddSystem(id, "System " + std::to_string(id), static_cast<int>(layers.size()));
    for (std::size_t k = 0; k < layers.size(); ++k) {
      const bool shade = layers[k] < 0;
      AddLayer(id, static_cast<int>(k), shade ? -layers[k] : layers[k], false, shade);
      if (shade)
        lib.Run("INSERT INTO ShadeList (ParentID, Index, ID) VALUES (" + std::to_string(id) + ", " +
                std::to_string(k + 1) + ", " + std::to_string(-layers[k]) + ")");
    }
    for (std::size_t k = 0; k < gaps.size(); ++k) AddGap(id, static_cast<int>(k), gaps[k], 12.0f);
  }
  int Prepare(int id, int* layerID = nullptr) {
    CGlzSysRS rs;
    EXPECT_TRUE(rs.SelectState(id, 0));
    int ignored = 0;
    return rs.prepareCalc(layerID ? layerID : &ignored);
  }
  bool Shown(const std::string& text) const { return Messages().find(text) != std::string::npos; }
};

TEST_F(GlzSysChecksTest, ValidationTexts) {
  struct Case {
    std::vector<int> layers, gaps;
    std::string recordErrors, calcWarnings;
  };
  const Case cases[] = {
      {{kClear3, kClear6}, {kAir}, "", ""},
      {{kClear3, -70}, {kVacuum}, "Vacuum gaps can only be modeled between two glass layers.", ""},
      {{kClear3, -70, kClear6},
       {kAir, kArgon},
       "Shading layers positioned within a glazing system must have the same gap on either side.",
       ""},
      {{kClear3, -70, kClear6}, {kArgon, kArgon}, "", ""},
      {{-71, kClear3}, {kArgon}, "External shades must be adjacent to air.", ""},
      {{kClear3, -71}, {kAir}, "", ""},
      // A BSDF-file shade is not an error next to argon, only a warning.
      {{kClear3, -72}, {kArgon}, "", "External XML shade adjacent to non-air gap."},
  };
  int id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE("system " + std::to_string(id));
    AddLayers(id, c.layers, c.gaps);
    CGlzSysRS rs;
    EXPECT_EQ(rs.GetRecordErrorsForID(id), c.recordErrors);
    EXPECT_EQ(rs.GetCalcWarningsForID(id), c.calcWarnings);
    ++id;
  }
  CGlzSysRS rs;
  for (const std::string& text : {rs.GetRecordErrorsForID(999), rs.GetReferenceErrorsForID(999),
                                  rs.GetCalcWarningsForID(999)})
    EXPECT_EQ(text, "999 cannot be found in the GlzSys table.");
}

TEST_F(GlzSysChecksTest, ReferenceErrors) {
  CGlzSysRS rs;
  EXPECT_EQ(rs.GetReferenceErrorsForID(kDouble), "");
  // A system without gap rows, and one of its glasses with a bad specularity.
  AddSystem(80, "No gaps", 2);
  AddLayer(80, 0, kClear3, false);
  AddLayer(80, 1, kLowE, false);
  lib.Run("UPDATE Glass SET Specularity = 5 WHERE ID = " + std::to_string(kLowE));
  EXPECT_EQ(rs.GetReferenceErrorsForID(80), "Cannot find gap(s) for glazing system with ID 80 in database.\n"
                                            "Low-e 6 (ID = 13) has an invalid specularity type.");
  // A shading layer whose ID is also a glass ID is not checked as that glass.
  AddLayers(81, {-70, kClear3}, {kAir});
  Shades()[kLowE] = Shades()[70];
  lib.Run("UPDATE GlassList SET ID = 13 WHERE ParentID = 81 AND Index = 1");
  lib.Run("UPDATE ShadeList SET ID = 13 WHERE ParentID = 81");
  EXPECT_EQ(rs.GetReferenceErrorsForID(81), "");
  AddSystem(82, "No layers", 1);
  EXPECT_EQ(rs.GetReferenceErrorsForID(82), "Cannot find non gap layer(s) for glazing system with ID 82 in database.");
}

TEST_F(GlzSysChecksTest, ThermalModelChecks) {
  AddLayers(90, {kClear3, -70}, {kAir});        // indoor venetian
  AddLayers(91, {-70, kClear3, -71}, {kAir, kAir});  // outdoor venetian, indoor woven
  struct Case {
    int system, standard, exteriorVenetianModel, interiorWovenModel, result;
    const char* message;
  };
  const Case cases[] = {
      {90, 3, 1, 1, -1, "The EN 673 thermal model is not compatible with modeling shading devices."},
      {90, 2, 1, 1, 0, nullptr},
      {90, 1, 1, 1, 0, nullptr},
      {kDouble, 3, 1, 1, 0, nullptr},
      {91, 1, 1, 2, -1, "Thermal models must be the same for all shades, see Preferences."},
      {91, 1, 2, 2, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("system " + std::to_string(c.system) + " standard " + std::to_string(c.standard));
    ui.calls.clear();
    thePreferences.KELVORStandard = c.standard;
    thePreferences.KELVORConvectionModel_Exterior_Venetian = c.exteriorVenetianModel;
    thePreferences.KELVORConvectionModel_Interior_Woven = c.interiorWovenModel;
    EXPECT_EQ(Prepare(c.system), c.result);
    if (c.message) EXPECT_TRUE(Shown(c.message)) << Messages();
    else EXPECT_EQ(Messages(), "");
  }
}

TEST_F(GlzSysChecksTest, CellularShades) {
  // One cellular shade with an upper-case ".XML" file: its BSDF is generated beside the input
  // and its KALDE model written.
  AddLayers(92, {kClear3, -73}, {kAir});
  int layerID = 0;
  EXPECT_EQ(Prepare(92, &layerID), 0) << Messages();
  EXPECT_EQ(layerID, 73);
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0].outputPath, "/bsdf/Cell full_LvxScat.xml");
  EXPECT_EQ(generated[0].rayCount, kDefaultHoneycombRayCount);  // the setting is not set
  EXPECT_FLOAT_EQ(generated[0].permeabilityFactor, 0.2f);
  EXPECT_EQ(kaldeModels, std::vector<std::int32_t>{73});

  // Cellular shades on different bases cannot be combined.
  AddLayers(93, {-73, kClear3, -74}, {kAir, kAir});
  EXPECT_EQ(Prepare(93), -1);
  EXPECT_TRUE(Shown("Error: BSDF Shading layers with different bases cannot be combined in a single glazing system."));

  // An input file of the wrong kind, and a failed generation.
  AddLayers(94, {kClear3, -75}, {kAir});
  ui.calls.clear();
  EXPECT_EQ(Prepare(94), -1);
  EXPECT_TRUE(Shown("Error: wrong BSDF input file (/bsdf/cell.txt)")) << Messages();
  Shades()[75].BSDFPath = Shades()[75].AbsoluteBSDFPath = "/bsdf/fail.kldx";
  ui.calls.clear();
  EXPECT_EQ(Prepare(94), -1);
  EXPECT_TRUE(Shown("Error: Missing cellular shade detailed optical data.")) << Messages();
}

TEST_F(GlzSysChecksTest, ARefusedSystemIsNotCalculated) {
  AddLayers(95, {kClear3, -70}, {kAir});
  thePreferences.KELVORStandard = 3;
  CGlzSysRS rs;
  ASSERT_TRUE(rs.SelectState(95, 0));
  EXPECT_EQ(rs.Calc(true, false, nullptr), -1);
  EXPECT_EQ(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 95"), "");
}

}  // namespace
