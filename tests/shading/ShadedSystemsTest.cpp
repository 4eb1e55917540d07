// Glazing systems with shading layers calculated end to end at the engine level: the model
// built from the library, the optics on the matrix path with the layers' devices, and the
// thermal solution with the shade.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/DiffuseLayerFile.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EngineDebugFiles.h"
#include "glzsys/optics/EngineOptics.h"
#include "glzsys/optics/HemisphericalIntegral.h"
#include "glzsys/optics/OpticsCache.h"
#include "shading/ShadeDevices.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"

using namespace glzsystest;

namespace {

constexpr int kSlatMaterial = 60, kFabric = 61, kSheet = 62, kCloth = 63;
constexpr int kBlind = 70, kWoven = 71, kScreen = 72, kFileLayer = 73, kFrit = 74, kVertical = 75, kDiffuser = 76;
constexpr int kFritSpecular = 32, kFritDiffuse = 33;  // frit component glasses
constexpr int kPlain = 90;

class ShadedSystemsTest : public GlzSysCalcFixture {
 protected:
  ShadedSystemsTest() {
    fenrik::shading::RegisterShadingLayerSource();
    RegisterBsdfPathOpticalCalcs();
    lib.db.BeginTrans();
    AddMaterial(kSlatMaterial, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    AddMaterial(kFabric, "Grey thread", 0.5f, 0.0f, 0.3f, 0.9f);
    AddMaterial(kSheet, "Metal sheet", 1.0f, 0.0f, 0.5f, 0.8f);
    // Slats 25 mm wide, 20 mm apart, at 45 degrees.
    AddShadingLayer(kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlatMaterial);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddShadingLayer(kVertical, "Vertical blind", SHADETYPE_VENETIAN_VERTICAL, kSlatMaterial);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (75, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddMaterial(kCloth, "Translucent cloth", 0.5f, 0.2f, 0.5f, 0.9f);
    AddShadingLayer(kDiffuser, "Diffusing shade", SHADETYPE_DIFFUSING, kCloth);
    AddShadingLayer(kWoven, "Woven screen", SHADETYPE_WOVEN, kFabric);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 0.5, 1.5, 0.5, 0, 0.9, 0.9)");
    AddShadingLayer(kScreen, "Perforated sheet", SHADETYPE_PERFORATED, kSheet);
    lib.Run("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES "
            "(72, 1, 1, 4, 4, 0, 0, 0.8, 0.8)");
    testing_support::WriteDiffuseLayerFile(lib.dir.path / "diffuse.xml", 0.15, 0.4);
    AddShadingLayer(kFileLayer, "Diffuse from file", SHADETYPE_BSDF_XML, kSheet);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = 'diffuse.xml' WHERE ID = 73");
    // Half the substrate covered by a frit that passes and reflects a tenth specularly and
    // three tenths diffusely.
    AddFlatGlass(kFritSpecular, "Frit specular part", 3.0f, 0.1f, 0.1f, 0.84f, 45);
    AddFlatGlass(kFritDiffuse, "Frit diffuse part", 3.0f, 0.3f, 0.3f, 0.84f, 45);
    AddShadingLayer(kFrit, "Fritted glass", SHADETYPE_FRITTED, 0);
    lib.Run("INSERT INTO FrittedGlass (ID, SubstrateID, FritDiffuseID, FritSpecularID, FritCoverage) VALUES (74, " +
            std::to_string(kFlatClear3) + ", 33, 32, 0.5)");
    AddDouble(kPlain, -1, false);
    lib.db.CommitTrans();
  }
  ~ShadedSystemsTest() override {
    SetShadingLayerLookup(nullptr);
    SetShadingLayerPreparer(nullptr);
    SetBsdfPathOpticalCalcs(nullptr);
    TheShadeDeviceTable().Clear();
    TheEngineState().AngularShgcRequested = false;
  }

  void AddMaterial(int id, const std::string& name, float thickness, float tsol, float r, float e) {
    testing_support::AddShadeMaterial(lib, id, name, thickness, tsol, r, e);
  }
  void AddShadingLayer(int id, const std::string& name, int type, int material) {
    testing_support::AddShadingLayer(lib, id, name, type, material);
  }
  // Flat clear 3 / 12.7 air / flat clear 3, with the shading layer outdoors or indoors behind 50 mm of
  // air (shade -1: none). System ID = 100 + shade for shaded ones.
  int AddDouble(int id, int shade, bool outdoor) {
    const int layers = shade < 0 ? 2 : 3;
    AddSystem(id, "Double " + std::to_string(id), layers);
    int position = 0;
    const auto shadeAt = [&] {
      GlzSysLibraryFixture::AddLayer(id, position, shade, false, true);
      lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) + ", " +
              std::to_string(position + 1) + ", " + std::to_string(shade) + ", 10, 10, 0, 0)");
      ++position;
    };
    if (shade >= 0 && outdoor) shadeAt();
    GlzSysLibraryFixture::AddLayer(id, position++, kFlatClear3, false);
    GlzSysLibraryFixture::AddLayer(id, position++, kFlatClear3, false);
    if (shade >= 0 && !outdoor) shadeAt();
    for (int g = 0; g + 1 < layers; ++g) {
      const bool glassGap = outdoor ? g == layers - 2 : g == 0;
      AddGap(id, g, kAir, shade < 0 || glassGap ? 12.7f : 50.0f);
    }
    return id;
  }
  // Builds the model of the system and runs the engine; false on a failure.
  bool Calculate(int id, float tilt = 90.0f) {
    lib.Run("UPDATE GlzSys SET Tilt = " + std::to_string(tilt) + " WHERE ID = " + std::to_string(id));
    CGlzSysRS rs;
    rs.Open();
    if (!rs.FindID(id, 0)) return false;
    int error = 0;
    F4Model& model = TheF4Model();
    model.GlazingSystemMode = true;
    if (rs.MapF4(&model.Current, 0, true, true, &error, false, false)) return false;
    CurrentSpectralArrays() = model.Spectra[0].get();
    const int rc = RunF4CalcForGlzSysEngine(1, 0);
    CurrentSpectralArrays() = nullptr;
    return rc == 1;
  }
  std::string Messages() const {
    std::string all;
    for (const auto& call : ui.CallsOf("MessageBox")) all += call.text + "\n";
    return all;
  }
};

struct Result {
  float u, shgc;
};

// Every shade calculates on the matrix path; an indoor blind lowers the SHGC of the double
// glazing, the same blind outdoors lowers it more; the energy of every incident patch is
// transmitted, reflected or absorbed.
TEST_F(ShadedSystemsTest, ShadesLowerTheShgcOfADoubleGlazingAndConserveEnergy) {
  ASSERT_TRUE(Calculate(kPlain)) << Messages();
  const Result plain{TheF4Model().Current.UvalCenterWinter, TheF4Model().Current.SHGC};
  EXPECT_NEAR(plain.shgc, 0.76f, 0.05f);

  struct Case {
    int shade;
    bool outdoor;
  };
  std::map<std::pair<int, bool>, Result> results;
  for (const Case c : {Case{kBlind, false}, Case{kBlind, true}, Case{kWoven, true}, Case{kScreen, true},
                       Case{kFileLayer, false}, Case{kFrit, true}, Case{kVertical, false},
                       Case{kDiffuser, false}}) {
    SCOPED_TRACE(std::to_string(c.shade) + (c.outdoor ? " outdoors" : " indoors"));
    const int id = AddDouble(100 + c.shade + (c.outdoor ? 10 : 0), c.shade, c.outdoor);
    ui.calls.clear();
    ASSERT_TRUE(Calculate(id)) << Messages();
    const F4GlzSysRecord& r = TheF4Model().Current;
    EXPECT_GT(r.UvalCenterWinter, 0.5f);
    EXPECT_LT(r.UvalCenterWinter, plain.u * 1.05f);
    EXPECT_GT(r.SHGC, 0.0f);
    EXPECT_LT(r.SHGC, plain.shgc);
    const EngineBsdfResults& b = TheEngineState().Bsdf[0];
    // The file's basis (the quarter basis, 41 patches) is the run's; the others use the full one.
    EXPECT_EQ(b.patches, c.shade == kFileLayer ? 41 : 145);
    ASSERT_EQ(b.layers, 3);
    for (int k = 0; k < b.patches; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      double front = b.solarTf[ku] + b.solarRf[ku], back = b.solarTb[ku] + b.solarRb[ku];
      for (std::size_t l = 0; l < 3; ++l) {
        front += b.layerFrontAbs[ku * kF4GlzSysMaxLayers + l];
        back += b.layerBackAbs[ku * kF4GlzSysMaxLayers + l];
      }
      EXPECT_NEAR(front, 1.0, 2e-3) << "patch " << k;
      EXPECT_NEAR(back, 1.0, 2e-3) << "patch " << k;
    }
    results[{c.shade, c.outdoor}] = {r.UvalCenterWinter, r.SHGC};
  }
  const float indoor = results[{kBlind, false}].shgc, outdoor = results[{kBlind, true}].shgc;
  EXPECT_LT(outdoor, indoor);
}

// A square perforation has one side: a screen of square holes whose record also holds another
// DimY gives the results of square holes of DimX, not of rectangles; a rectangular one does use
// DimY.
TEST_F(ShadedSystemsTest, ASquarePerforationIsSquareWhateverItsDimY) {
  struct Case {
    const char* name;
    int type;
    float dimY;
    bool asSquare;  // gives the 1 x 1 mm square's results
  };
  const int id = AddDouble(100 + kScreen, kScreen, true);
  const auto run = [&](int type, float dimX, float dimY) {
    lib.Run("UPDATE PerforatedScreens SET Type = " + std::to_string(type) + ", DimX = " + std::to_string(dimX) +
            ", DimY = " + std::to_string(dimY) + " WHERE ID = 72");
    TheShadeDeviceTable().Clear();
    ui.calls.clear();
    EXPECT_TRUE(Calculate(id)) << Messages();
    return Result{TheF4Model().Current.UvalCenterWinter, TheF4Model().Current.SHGC};
  };
  const Result square = run(1, 2.0f, 2.0f);
  for (const Case& c : {Case{"square, DimY 0.5", 1, 0.5f, true}, Case{"square, DimY 3.5", 1, 3.5f, true},
                        Case{"rectangle, DimY 0.5", 2, 0.5f, false}}) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.type, 2.0f, c.dimY);
    if (c.asSquare) {
      EXPECT_FLOAT_EQ(r.shgc, square.shgc);
      EXPECT_FLOAT_EQ(r.u, square.u);
    } else {
      EXPECT_LT(r.shgc, square.shgc - 0.01f);  // a quarter of the square's open area
    }
  }
}

// A BSDF file layer whose file path is empty or names no file is refused with a message that
// names the layer and the system, not only the path.
TEST_F(ShadedSystemsTest, ALayerWithoutItsBsdfFileNamesTheLayerAndTheSystem) {
  const int id = AddDouble(100 + kFileLayer, kFileLayer, false);
  for (const char* path : {"", "missing.xml"}) {
    SCOPED_TRACE(std::string("path \"") + path + "\"");
    lib.Run(std::string("UPDATE ShadingLayer SET BSDFPath = '") + path + "' WHERE ID = 73");
    TheShadeDeviceTable().Clear();
    ui.calls.clear();
    EXPECT_FALSE(Calculate(id));
    const std::string said = Messages();
    EXPECT_NE(said.find("the BSDF file of shading layer 73 (Diffuse from file)"), std::string::npos) << said;
    EXPECT_NE(said.find("Glazing system " + std::to_string(id)), std::string::npos) << said;
    EXPECT_EQ(said.find("\n doesn't exist."), std::string::npos) << said;
    EXPECT_NE(said.rfind(" doesn't exist.", 0), 0u) << said;
  }
}

// The solver receives the thickness of one slat, the material's 0.2 mm; the system's thickness
// counts the depth the tilted slats take up: 25 mm slats at 45 degrees span
// (25 + 0.2) / sqrt(2) = 17.82 mm, beside two 3 mm panes, 12.7 mm and 50 mm of air.
TEST_F(ShadedSystemsTest, TheSolverGetsTheSlatThicknessAndTheSystemTheSlatsDepth) {
  const int id = AddDouble(100 + kBlind, kBlind, false);
  ASSERT_TRUE(Calculate(id)) << Messages();
  const KelvorArgs& solver = TheEngineState().Solver;
  EXPECT_NEAR(solver.slatThick[2], 0.2e-3, 1e-9);
  EXPECT_NEAR(solver.slatWidth[2], 25e-3, 1e-9);
  EXPECT_EQ(solver.slatThick[0], 0.0f);  // glass layers have no slats
  const double depth = (25.0 + 0.2) / std::sqrt(2.0);
  EXPECT_NEAR(TheF4Model().Current.Thickness, 3.0 + 12.7 + 3.0 + 50.0 + depth, 1e-3);
}

// U and SHGC converge, in their physical ranges, over the system's tilt, the slat angle and
// the openness of a woven shade; a blind closing its slats lets less sun through.
TEST_F(ShadedSystemsTest, ShadedSystemsConvergeOverTiltSlatAngleAndOpenness) {
  const int blind = AddDouble(170, kBlind, false);
  const int woven = AddDouble(181, kWoven, true);
  float previousShgc = 2.0f;
  for (const float slat : {0.0f, 45.0f, 80.0f}) {
    lib.Run("UPDATE VenetianBlinds SET SlatTilt = " + std::to_string(slat) + " WHERE ID = 70");
    float shgcAtVertical = 0.0f;
    for (const float tilt : {0.0f, 45.0f, 90.0f}) {
      SCOPED_TRACE("slat " + std::to_string(slat) + ", tilt " + std::to_string(tilt));
      ASSERT_TRUE(Calculate(blind, tilt)) << Messages();
      const F4GlzSysRecord& r = TheF4Model().Current;
      EXPECT_GT(r.UvalCenterWinter, 0.5f);
      EXPECT_LT(r.UvalCenterWinter, 6.0f);
      EXPECT_GT(r.SHGC, 0.0f);
      EXPECT_LT(r.SHGC, 0.8f);
      shgcAtVertical = r.SHGC;
    }
    EXPECT_LT(shgcAtVertical, previousShgc);
    previousShgc = shgcAtVertical;
  }
  // Thread spacing from wide open to nearly closed.
  float previousTsol = 2.0f;
  for (const float spacing : {5.0f, 1.5f, 0.6f}) {
    SCOPED_TRACE("thread spacing " + std::to_string(spacing));
    lib.Run("UPDATE WovenShades SET ThreadSpacing = " + std::to_string(spacing) + " WHERE ID = 71");
    ASSERT_TRUE(Calculate(woven)) << Messages();
    const F4GlzSysRecord& r = TheF4Model().Current;
    EXPECT_GT(r.SHGC, 0.0f);
    EXPECT_LT(r.Tsol, previousTsol);
    previousTsol = r.Tsol;
  }
}

// A double glazing of specular layers on the matrix path gives what the multi-pane path gives:
// the same solar values, absorptances and thermal results at normal incidence, and its
// direction results at each ring of the basis equal the multi-pane values at that angle.
TEST_F(ShadedSystemsTest, SpecularLayersOnTheMatrixPathMatchTheMultiPanePath) {
  TheEngineState().AngularShgcRequested = true;
  ASSERT_TRUE(Calculate(kPlain)) << Messages();
  const F4GlzSysRecord specular = TheF4Model().Current;
  const EngineAngularTables angular = TheEngineState().Angular[0];
  thePreferences.SpecularMatrixOpticalCalc = true;
  ASSERT_TRUE(Calculate(kPlain)) << Messages();
  TheEngineState().AngularShgcRequested = false;
  const F4GlzSysRecord& matrix = TheF4Model().Current;
  EXPECT_NEAR(matrix.Tsol, specular.Tsol, 1e-4);
  EXPECT_NEAR(matrix.Routsol, specular.Routsol, 1e-4);
  EXPECT_NEAR(matrix.Tvis, specular.Tvis, 1e-4);
  for (std::size_t l = 0; l < 2; ++l)
    EXPECT_NEAR(matrix.LayerResults[l].AbsSol, specular.LayerResults[l].AbsSol, 1e-4) << l;
  EXPECT_NEAR(matrix.SHGC, specular.SHGC, 2e-3);
  EXPECT_NEAR(matrix.UvalCenterWinter, specular.UvalCenterWinter, 1e-3);
  AngleBasis basis;
  ASSERT_TRUE(basis.LoadStandard(AngleBasis::kFull));
  const EngineBsdfResults& b = TheEngineState().Bsdf[0];
  ASSERT_EQ(b.patches, basis.patchTotal);
  int first = 0;
  for (int ring = 0; ring < basis.ringCount; ++ring) {
    const double theta = basis.thetas[static_cast<std::size_t>(ring)];
    const int m = static_cast<int>(std::lround(theta / 10.0));
    if (std::abs(theta - 10.0 * m) < 1e-9 && m <= 9) {
      SCOPED_TRACE(theta);
      const auto k = static_cast<std::size_t>(first);
      const auto mu = static_cast<std::size_t>(m);
      EXPECT_NEAR(b.solarTf[k], angular.Tsol[mu], 2e-4);
      EXPECT_NEAR(b.solarRf[k], angular.Routsol[mu], 2e-4);
      EXPECT_NEAR(b.layerFrontAbs[k * kF4GlzSysMaxLayers], angular.AbsSol[0][mu], 2e-4);
    }
    first += basis.patchCounts[static_cast<std::size_t>(ring)];
  }
}

// Without spectral data in any layer the matrix path runs its two bands, solar then visible:
// the system's values are those of the bands, the damage weightings and colour are not
// calculated, and every patch still balances.
TEST_F(ShadedSystemsTest, BandValuesOnlyRunTheSolarAndVisibleBands) {
  AddSystem(200, "Band blind", 2);
  GlzSysLibraryFixture::AddLayer(200, 0, kNoSpectra, false);
  GlzSysLibraryFixture::AddLayer(200, 1, kBlind, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (200, 2, 70, 10, 10, 0, 0)");
  AddGap(200, 0, kAir, 50.0f);
  ASSERT_TRUE(Calculate(200)) << Messages();
  const F4GlzSysRecord& r = TheF4Model().Current;
  EXPECT_GT(r.Tsol, 0.0f);
  EXPECT_LT(r.Tsol, 0.8f);
  EXPECT_GT(r.SHGC, r.Tsol);
  EXPECT_EQ(r.Tuv, -1.0f);
  EXPECT_EQ(r.Cielab[0], -1.0f);
  const EngineBsdfResults& b = TheEngineState().Bsdf[0];
  ASSERT_EQ(b.patches, 145);
  for (int k = 0; k < b.patches; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const double front = b.solarTf[ku] + b.solarRf[ku] + b.layerFrontAbs[ku * kF4GlzSysMaxLayers] +
                         b.layerFrontAbs[ku * kF4GlzSysMaxLayers + 1];
    EXPECT_NEAR(front, 1.0, 2e-3) << k;
    EXPECT_EQ(b.uv[ku], -1.0f);
  }
  EXPECT_NEAR(b.solarTf[0], r.Tsol, 1e-4);
  EXPECT_NEAR(b.visibleTf[0], r.Tvis, 1e-4);
}

// The angular rows of a shaded system are read from its matrices: each row is the
// directional-hemispherical value of the basis patch that holds the incidence (azimuth 0), the
// SHGC of a row is solved with the absorptances of that incidence, nothing passes at grazing
// incidence, and the hemispherical row integrates the others.
TEST_F(ShadedSystemsTest, AngularRowsOfAShadedSystemComeFromItsMatrices) {
  TheEngineState().AngularShgcRequested = true;
  AngleBasis basis;
  ASSERT_TRUE(basis.LoadStandard(AngleBasis::kFull));
  const double ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  struct Case {
    int shade;
    bool outdoor;
  };
  for (const Case c : {Case{kDiffuser, false}, Case{kBlind, false}, Case{kBlind, true}, Case{kWoven, true}}) {
    SCOPED_TRACE(std::to_string(c.shade) + (c.outdoor ? " outdoors" : " indoors"));
    const int id = AddDouble(300 + c.shade + (c.outdoor ? 10 : 0), c.shade, c.outdoor);
    ASSERT_TRUE(Calculate(id)) << Messages();
    const F4GlzSysRecord& r = TheF4Model().Current;
    const EngineAngularTables& t = TheEngineState().Angular[0];
    const EngineBsdfResults& b = TheEngineState().Bsdf[0];
    ASSERT_EQ(b.patches, basis.patchTotal);
    const auto rowSum = [&](std::size_t m) {
      double sum = t.Tsol[m] + t.Routsol[m];
      for (std::size_t l = 0; l < 3; ++l) sum += t.AbsSol[l][m];
      return sum;
    };
    for (std::size_t m = 0; m < 10; ++m) {
      SCOPED_TRACE(10 * m);
      EXPECT_NEAR(rowSum(m), 1.0, 2e-3);
      if (m == 9) continue;
      const auto k = static_cast<std::size_t>(basis.FindPatch(10.0 * m, 0.0));
      EXPECT_NEAR(t.Tsol[m], b.solarTf[k], 1e-6);
      EXPECT_NEAR(t.Routsol[m], b.solarRf[k], 1e-6);
      EXPECT_NEAR(t.Rinsol[m], b.solarRb[k], 1e-6);
      EXPECT_NEAR(t.Tvis[m], b.visibleTf[k], 1e-6);
      for (std::size_t l = 0; l < 3; ++l)
        EXPECT_NEAR(t.AbsSol[l][m], b.layerFrontAbs[k * kF4GlzSysMaxLayers + l], 1e-6);
      // The sun transmitted and the part of the absorbed sun that flows inwards.
      EXPECT_GE(t.SHGC[m], t.Tsol[m] - 1e-4);
      EXPECT_LE(t.SHGC[m], 1.0f);
    }
    // Normal incidence is the stored result of the system.
    EXPECT_NEAR(t.Tsol[0], r.Tsol, 1e-4);
    EXPECT_NEAR(t.Routsol[0], r.Routsol, 1e-4);
    EXPECT_NEAR(t.Tvis[0], r.Tvis, 1e-4);
    EXPECT_NEAR(t.SHGC[0], r.SHGC, 1e-5);
    for (std::size_t l = 0; l < 3; ++l) EXPECT_NEAR(t.AbsSol[l][0], r.LayerResults[l].AbsSol, 1e-4);
    // Grazing incidence.
    EXPECT_EQ(t.Tsol[9], 0.0f);
    EXPECT_EQ(t.Tvis[9], 0.0f);
    EXPECT_EQ(t.SHGC[9], 0.0f);
    // The hemispherical row: the integral of the rows, its balance that of a constant 1.
    EXPECT_NEAR(t.Tsol[kAngularHemispherical], HemisphericalIntegral(t.Tsol.data()), 1e-6);
    EXPECT_NEAR(t.SHGC[kAngularHemispherical], HemisphericalIntegral(t.SHGC.data()), 1e-6);
    EXPECT_NEAR(rowSum(kAngularHemispherical), HemisphericalIntegral(ones), 2e-3);
    if (c.shade == kDiffuser) {
      // Clear glass before a diffusing layer passes less the more obliquely the sun comes.
      for (std::size_t m = 0; m + 1 < 10; ++m) EXPECT_LT(t.Tsol[m + 1], t.Tsol[m]) << 10 * (m + 1);
    }
  }
}

// A blind whose slats lie outside the range of the thermal correlations warns once for the
// system, not once for each incidence patch the SHGC is solved for.
TEST_F(ShadedSystemsTest, ASlatWidthOutOfRangeWarnsOncePerSystem) {
  lib.Run("UPDATE VenetianBlinds SET SlatWidth = 8 WHERE ID = 70");
  const int id = AddDouble(370, kBlind, false);
  ui.calls.clear();
  ASSERT_TRUE(Calculate(id)) << Messages();
  int warnings = 0;
  for (const auto& call : ui.CallsOf("MessageBox"))
    if (call.text.find("Slat width is not within range for thermal calculation.") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1) << Messages();
  EXPECT_GT(TheF4Model().Current.SHGC, 0.0f);
}

// A shaded system without the gap row next to its shade names the system and the gap.
TEST_F(ShadedSystemsTest, AMissingGapNextToAShadeIsNamed) {
  const int id = AddDouble(371, kBlind, false);
  lib.Run("DELETE FROM GapList WHERE ParentID = 371 AND Index = 2");
  ui.calls.clear();
  CGlzSysRS rs;
  ASSERT_TRUE(rs.SelectState(id, 0));
  EXPECT_EQ(rs.Calc(true, false, nullptr), -1);
  EXPECT_NE(Messages().find("Glazing system 371 has no gap 2"), std::string::npos) << Messages();
  EXPECT_EQ(Messages().find("deleted records"), std::string::npos) << Messages();
  EXPECT_EQ(Messages().find("Exception"), std::string::npos) << Messages();
}

// With debugging on, a shaded system's calculation traces every solve of the thermal solver and
// writes its angular-data file: one row per basis patch with the results of that incidence.
TEST_F(ShadedSystemsTest, DebugModeTracesTheSolverAndWritesTheAngularDataFile) {
  thePreferences.DebugMode = true;
  struct RestoreFolder {
    std::string saved = RunningProgram().m_strBSDFFolder;
    ~RestoreFolder() { RunningProgram().m_strBSDFFolder = saved; }
  } restoreFolder;
  RunningProgram().m_strBSDFFolder = (lib.dir.path / "BSDFs").string() + "/";
  std::filesystem::create_directories(lib.dir.path / "BSDFs");
  std::FILE* trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  SetEngineTraceFile(trace);
  const int id = AddDouble(372, kBlind, false);
  const bool calculated = Calculate(id);
  SetEngineTraceFile(nullptr);
  ASSERT_TRUE(calculated) << Messages();
  std::rewind(trace);
  std::string text;
  for (int c = std::fgetc(trace); c != EOF; c = std::fgetc(trace)) text.push_back(static_cast<char>(c));
  std::fclose(trace);
  // One U-factor solve and one SHGC solve per patch, each with its inputs and its results.
  const EngineBsdfResults& b = TheEngineState().Bsdf[0];
  std::size_t calls = 0, returns = 0;
  for (std::size_t at = text.find("\nCalling KELVOR:\nnumlay=3\n"); at != std::string::npos;
       at = text.find("\nCalling KELVOR:\nnumlay=3\n", at + 1))
    ++calls;
  for (std::size_t at = text.find("Returning from KELVOR: iterator number=1"); at != std::string::npos;
       at = text.find("Returning from KELVOR: iterator number=1", at + 1))
    ++returns;
  EXPECT_EQ(calls, static_cast<std::size_t>(1 + b.patches));
  EXPECT_EQ(returns, calls);
  EXPECT_NE(text.find("IG ID=372"), std::string::npos);
  EXPECT_NE(text.find("\nLayer 3 SlatThick="), std::string::npos);
  char u[64];
  std::snprintf(u, sizeof u, "\nuval_cen=%f", TheF4Model().Current.UvalCenterSummer);
  EXPECT_NE(text.find(u), std::string::npos);

  std::ifstream file(lib.dir.path / "BSDFs" / "Double 372_0_AngularData.csv");
  ASSERT_TRUE(file.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  const auto header = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("n,Theta,Phi,", 0) == 0; });
  ASSERT_NE(header, lines.end());
  EXPECT_EQ(*header,
            "n,Theta,Phi,g1-SHGC, g1-Tfsol, g1-Tbsol, g1-Rfsol, g1-Rbsol,g1-fAbs1, g1-bAbs1,g1-fAbs2, g1-bAbs2,"
            "g1-fAbs3, g1-bAbs3,g1-Tfvis, g1-Tbvis, g1-Rfvis, g1-Rbvis, g1-Tdw-K, g1-Tdw-ISO, g1-Tuv,");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Library: Glazing System"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ID: 372"), lines.end());
  ASSERT_EQ(static_cast<int>(lines.end() - header - 1), b.patches);
  // Each row: the patch, its direction and the values of that incidence.
  for (int k = 0; k < b.patches; ++k) {
    std::istringstream row(*(header + 1 + k));
    std::vector<double> v;
    for (std::string cell; std::getline(row, cell, ',');) v.push_back(std::stod(cell));
    ASSERT_EQ(v.size(), 3u + 5u + 6u + 7u) << k;
    const auto ku = static_cast<std::size_t>(k);
    EXPECT_EQ(v[0], k + 1);
    EXPECT_NEAR(v[1], b.patchTheta[ku], 1e-5);
    EXPECT_NEAR(v[3], b.shgc[ku], 1e-5);
    EXPECT_NEAR(v[4], b.solarTf[ku], 1e-5);
    EXPECT_NEAR(v[6], b.solarRf[ku], 1e-5);
    // The front absorptances and the transmitted and reflected parts make up the incident sun.
    EXPECT_NEAR(v[4] + v[6] + v[8] + v[10] + v[12], 1.0, 2e-3) << k;
  }
  EXPECT_EQ((header + 1)->rfind("1,0.000000,0.000000,", 0), 0u);
}

#ifdef F7_PROGRAM

// The batch calculation of the program: a double glazing with an indoor venetian blind and
// one with a layer read from a BSDF file are calculated, their results stored, and each
// system's BSDF file written; read back, the file's normal-incidence solar transmittance is
// the stored one.
TEST_F(ShadedSystemsTest, BatchCalculationStoresResultsAndWritesTheSystemsBsdfFiles) {
  const int blind = AddDouble(170, kBlind, false);
  const int file = AddDouble(173, kFileLayer, false);
  lib.Run("DELETE FROM GlzSys WHERE ID < 170");
  const std::filesystem::path folder = lib.dir.path;
  std::filesystem::create_directories(folder / "config");
  // The matrix dump the system file is built from is written when the full matrices are asked for.
  std::ofstream(folder / "config" / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nWriteCSVOutput=1\r\nMatrixFullOrvantaSolar=1\r\nMatrixFullOrvantaVisible=1\r\n";
  const int rc = testing_support::RunF7InFolder(folder, {"-log", "run.log", "-db", (folder / "lib.db").string(), "-calcGlz", "-exit"});
  std::ifstream log(folder / "run.log");
  std::stringstream logText;
  logText << log.rdbuf();
  ASSERT_EQ(rc, 0) << logText.str();
  for (const int id : {blind, file}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id))) &
                  0x10,
              0);
    const double shgc = std::stod(lib.Text("SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                           std::to_string(id)));
    const double tsol = std::stod(lib.Text("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                           std::to_string(id)));
    EXPECT_GT(shgc, 0.3);
    EXPECT_LT(shgc, 0.7);
    BsdfXmlFile xml;
    const auto path = folder / "BSDFs" / ("Double " + std::to_string(id) + ".xml");
    ASSERT_EQ(ReadBsdfXmlFile(path.string(), xml), 0) << path;
    EXPECT_EQ(xml.basis.patchTotal, id == file ? 41 : 145);
    const BsdfXmlBlock* tf = xml.Find("Solar", "Transmission Front");
    const BsdfXmlBlock* rf = xml.Find("Visible", "Reflection Front");
    ASSERT_TRUE(tf && rf);
    double hemispherical = 0;
    for (int k = 0; k < xml.basis.patchTotal; ++k)
      hemispherical += tf->matrix[k][0] * xml.basis.lambdas[static_cast<std::size_t>(k)];
    EXPECT_NEAR(hemispherical, tsol, 2e-3);
  }
}

// The angular rows the batch calculation stores for a clear double glazing with a diffusing
// layer indoors: eleven rows, each in balance, normal incidence equal to the system's stored
// result, nothing through at grazing incidence, the transmittance falling with the angle.
TEST_F(ShadedSystemsTest, BatchAngularRowsOfAShadedSystemAreItsOwn) {
  const int id = AddDouble(176, kDiffuser, false);
  lib.Run("DELETE FROM GlzSys WHERE ID <> 176");
  const std::filesystem::path folder = lib.dir.path;
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "config" / "f7.ini") << "[FENRIK7]\r\nCreateLogFile=1\r\n";
  const int rc =
      testing_support::RunF7InFolder(folder, {"-log", "run.log", "-db", (folder / "lib.db").string(), "-ang", "-calcGlz", "-exit"});
  std::ifstream log(folder / "run.log");
  std::stringstream logText;
  logText << log.rdbuf();
  ASSERT_EQ(rc, 0) << logText.str();
  const std::string system = " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id);
  const double tsol = std::stod(lib.Text("SELECT Tsol" + system));
  const double shgc = std::stod(lib.Text("SELECT SHGC" + system));
  ASSERT_EQ(lib.Count("SELECT COUNT(*) FROM GlzsysAngularData WHERE ChromicsIndex = 0 AND ParentID = " +
                      std::to_string(id)),
            11);
  double previous = 2.0;
  for (int k = 1; k <= 11; ++k) {
    SCOPED_TRACE(k);
    const std::string row = " FROM GlzsysAngularData WHERE ChromicsIndex = 0 AND ParentID = " + std::to_string(id) +
                            " AND AngleIndex = " + std::to_string(k);
    const double t = std::stod(lib.Text("SELECT Tsol" + row));
    const double r = std::stod(lib.Text("SELECT Rfsol" + row));
    const double s = std::stod(lib.Text("SELECT SHGC" + row));
    const double absorbed = std::stod(lib.Text("SELECT SUM(Abs) FROM GlassListAngularData WHERE ChromicsIndex = 0 "
                                               "AND ParentID = " + std::to_string(id) +
                                               " AND AngleIndex = " + std::to_string(k)));
    const std::string altitude = lib.Text("SELECT Altitude" + row);
    if (k <= 10) {
      EXPECT_EQ(altitude, std::to_string(10 * (k - 1)));
      EXPECT_NEAR(t + r + absorbed, 1.0, 2e-3);
      EXPECT_LT(t, previous);
      EXPECT_GE(s, t - 1e-4);
      previous = t;
    } else {
      EXPECT_EQ(altitude, "Hemispheric");
      const double ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
      EXPECT_NEAR(t + r + absorbed, HemisphericalIntegral(ones), 2e-3);
    }
    if (k == 1) {
      EXPECT_NEAR(t, tsol, 1e-4);
      EXPECT_NEAR(s, shgc, 1e-4);
    }
    if (k == 10) {
      EXPECT_EQ(t, 0.0);
      EXPECT_EQ(s, 0.0);
    }
  }
}

// Every stored number of the library and every BSDF file: each table's rows with every value
// in full (doubles by their bits), and each file's bytes.
std::string StoredResults(const std::filesystem::path& folder) {
  std::string all;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((folder / "lib.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "no library";
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& table : tables) {
    all += "[" + table + "]\n";
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
          const double v = sqlite3_column_double(st, c);
          std::uint64_t bits = 0;
          std::memcpy(&bits, &v, sizeof bits);
          all += std::to_string(bits);
        } else if (const unsigned char* text = sqlite3_column_text(st, c)) {
          all += reinterpret_cast<const char*>(text);
        }
        all += '|';
      }
      all += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "BSDFs")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    all += "[" + file.filename().string() + "]\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

// The batch calculation with its angular rows on 1 and on 8 threads of the matrix optics: a
// double glazing with an indoor venetian blind on the full basis, one with an outdoor woven
// screen and one with a diffusing layer between the glass and the room. Every stored number
// and every byte of the systems' BSDF files are the same.
TEST_F(ShadedSystemsTest, BatchResultsOnManyThreadsAreThoseOfOne) {
  AddDouble(180, kBlind, false);
  AddDouble(181, kWoven, true);
  AddDouble(182, kDiffuser, false);
  lib.Run("DELETE FROM GlzSys WHERE ID < 180");
  const std::filesystem::path folder = lib.dir.path;
  std::filesystem::create_directories(folder / "config");
  const std::filesystem::path original = folder / "original.db";
  std::filesystem::copy_file(folder / "lib.db", original);
  std::string results[2];
  for (int run = 0; run < 2; ++run) {
    const int threads = run == 0 ? 1 : 8;
    SCOPED_TRACE(threads);
    std::filesystem::copy_file(original, folder / "lib.db", std::filesystem::copy_options::overwrite_existing);
    // Each run starts as the first: no files and settings of the run before.
    for (const char* sub : {"BSDFs", "config", "registry", "xdg-config", "xdg-data", "shared", "programdata"})
      std::filesystem::remove_all(folder / sub);
    std::filesystem::create_directories(folder / "config");
    std::ofstream(folder / "config" / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nWriteCSVOutput=1\r\nMatrixFullOrvantaSolar=1\r\n"
           "MatrixFullOrvantaVisible=1\r\nCalcThreads=" << threads << "\r\n";
    ASSERT_EQ(testing_support::RunF7InFolder(folder, {"-log", "run.log", "-db", (folder / "lib.db").string(), "-ang", "-calcGlz", "-exit"}),
              0);
    results[run] = StoredResults(folder);
  }
  EXPECT_NE(results[0].find("[Double 180.xml]"), std::string::npos);
  const std::string angular = "[GlzSysAngularData]\n";
  const std::size_t rows = results[0].find(angular);
  ASSERT_NE(rows, std::string::npos);
  EXPECT_NE(results[0].compare(rows + angular.size(), 1, "["), 0) << "angular rows are stored";
  EXPECT_TRUE(results[0] == results[1]) << "the stored results of 8 threads differ from those of one";
}
#endif

}  // namespace
