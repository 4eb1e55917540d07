// A frame imported from a KALDE model file, end to end: the model file read by the document
// gives the frame record its frame, edge and centre U-factors and glazing thickness; a whole
// window calculated by the batch program with that frame on all four sides is the ISO 15099
// area weighting of the imported frame and edge U-factors and the calculated centre of glass,
// with the areas from the window's own geometry.
#include <gtest/gtest.h>

#include <string>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../window/WindowTestLibrary.h"
#include "KaldeModelWriter.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGasList.h"
#include "kalde/MaterialList.h"
#include "libraries/FrameRS.h"

using namespace glzsystest;

namespace {

constexpr int kPlain = 52, kFrame = 901, kWindow = 1, kOneLite = 102;
constexpr float kWidth = 920, kHeight = 1420, kPfd = 60, kEdge = 63.5f, kDeltaT = 39;
// Tag fluxes (W/m) that give round U-factors: |flux| x 1000 / length / temperature difference.
constexpr float kFrameFlux = -1.5f * kPfd * kDeltaT / 1000, kEdgeFlux = 2.0f * kEdge * kDeltaT / 1000;

class KaldeWindowTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  KaldeWindowTest() {
    lib.db.BeginTrans();
    AddWindowGlazing(kPlain, {kFlatClear3, kFlatClear3}, -1, 12.7f, "Clear double");
    rows.AddComponent("frame", {kFrame, 9.0f, 9.0f, 9.0f, 2, 0.3f});
    lib.db.CommitTrans();
  }
  ~KaldeWindowTest() override {
    theBCList.DeleteAll();
    theCavityGasList.DeleteAll();
    theMaterialList.DeleteAll();
    theUFactorTagNames.RemoveAll();
    SetKaldeDocumentFactory(nullptr);
    CTagList::SetReader(nullptr);
  }
  double Value(const std::string& sql) {
    const std::string text = lib.Text(sql);
    return text.empty() || text == "<none>" ? 0.0 : std::stod(text);
  }
};

ModelTag Tag(const std::string& name, float flux, float length) {
  ModelTag t;
  t.name = name;
  t.flux = flux;
  for (float& l : t.lengths) l = length;
  t.deltaT = kDeltaT;
  return t;
}

}  // namespace

TEST_F(KaldeWindowTest, ImportedFrameWeighsIntoTheWholeWindowByArea) {
  // The glazing system is calculated first; the model embeds it with its results, as a model
  // built on that library would.
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  const std::string plain = std::to_string(kPlain);
  testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-db", file, "-idStart", plain, "-idStop", plain, "-calcGlz", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const double ucentre = Value("SELECT UvalCenterWinter FROM GlzSys WHERE ID = " + plain);
  const double thickness = Value("SELECT Thickness FROM GlzSys WHERE ID = " + plain);
  EXPECT_NEAR(ucentre, 2.73, 0.1) << "clear double glazing";

  ModelSpec spec;
  spec.crossSection = "Sill";
  spec.ufactors = {{Tag("Frame", kFrameFlux, kPfd), Tag("Edge", kEdgeFlux, kEdge)}};
  GlazingSpec glazing;
  glazing.name = "Clear double";
  glazing.thickness = {3.0f, 3.0f};
  glazing.gapWidth = {12.7f};
  glazing.uFactor[0] = static_cast<float>(ucentre);
  spec.glazing = {glazing};
  const auto model = lib.dir.path / "Sill.kld";
  ModelWriter(spec).Save(model);
  lib.Run("UPDATE frame SET Filename = '" + model.string() + "' WHERE ID = " + std::to_string(kFrame));

  RegisterKaldeServices();
  {
    CFrameRS frame;
    ASSERT_TRUE(frame.SelectID(kFrame));
    ASSERT_EQ(frame.ImportKaldeFile(false), 0);
  }
  const auto column = [&](const char* name) {
    return Value(std::string("SELECT ") + name + " FROM frame WHERE ID = " + std::to_string(kFrame));
  };
  const double uf = column("Uval"), ue = column("U_edge");
  EXPECT_NEAR(uf, 1.5, 1e-5);
  EXPECT_NEAR(ue, 2.0, 1e-5);
  EXPECT_NEAR(column("Pfd"), kPfd, 1e-4);
  EXPECT_NEAR(column("Ucenter"), ucentre, 1e-5) << "from the embedded glazing system";
  EXPECT_NEAR(column("Igthick"), 18.7, 1e-4);
  EXPECT_NEAR(thickness, 18.7, 1e-3);

  lib.db.BeginTrans();
  rows.AddWindow(kWindow, kOneLite, kWidth, kHeight, 1, "Imported frame");
  rows.AddLite(kWindow, 0, kPlain);
  rows.AddDividers(kWindow, 0, 0, 0, 20.0f, 0);
  for (int s = 0; s < 4; ++s) rows.AddFrame(kWindow, s, kFrame);
  lib.Run("UPDATE Window SET EnvConditions = 5 WHERE ID = 1");
  lib.db.CommitTrans();
  run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", "1", "-idStop", "1", "-calcWin", "-exit"},
                                      errors);
  // The model holds no condensation case, which the batch run warns about (exit 1) while it
  // calculates the window.
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.errors;
  if (run.exitCode == 1) {
    EXPECT_NE(run.errors.find("required for CR calculation"), std::string::npos) << run.errors;
  }
  EXPECT_EQ(static_cast<int>(Value("SELECT Status FROM Window WHERE ID = 1")) & 0x10, 0);

  // The areas from the geometry: the frame ring of width Pfd, the edge-of-glass ring of 63.5 mm
  // inside it, and the centre of glass.
  const double total = double{kWidth} * kHeight;
  const double glassW = kWidth - 2 * kPfd, glassH = kHeight - 2 * kPfd;
  const double frameArea = total - glassW * glassH;
  const double centreArea = (glassW - 2 * kEdge) * (glassH - 2 * kEdge);
  const double edgeArea = glassW * glassH - centreArea;
  const double ucg = Value("SELECT Uvalue FROM GlzSysList WHERE ParentID = 1 AND [Index] = 1 AND ChromicsIndex = 0");
  EXPECT_NEAR(ucg, ucentre, 0.03 * ucentre) << "the lite's own glass size";
  for (int s = 1; s <= 4; ++s) {
    const std::string row = " FROM FrameList WHERE ParentID = 1 AND [Index] = " + std::to_string(s);
    EXPECT_NEAR(Value("SELECT Uvalue" + row), uf, 1e-4) << s;
    EXPECT_NEAR(Value("SELECT EdgeUvalue" + row), ue, 1e-4) << s;
  }
  const double weighted = (frameArea * uf + edgeArea * ue + centreArea * ucg) / total;
  EXPECT_NEAR(Value("SELECT UvalWinter FROM Window WHERE ID = 1 AND ChromicsIndex = 0"), weighted, 0.002 * weighted);
}
