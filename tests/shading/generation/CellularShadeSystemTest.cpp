// A double glazing with an indoor cellular shade whose BSDF is generated from its shade
// description during the checks before the calculation: the system calculates, its solar gain
// lies between the bare double's and the same double's with an opaque indoor shade that
// reflects as much as the cell (so that only the cell's transmittance tells them apart), and a
// second calculation reuses the generated file while the description is unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/CellularShadeXml.h"
#include "../../support/ProgramRun.h"
#include "../../support/ShadingLibraryRows.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "shading/generation/CellularShadeGeneration.h"

using namespace glzsystest;

namespace {

namespace fs = std::filesystem;

constexpr int kFabric = 61, kOpaque = 62;
constexpr int kCellLayer = 70, kOpaqueLayer = 71;
constexpr int kBare = 90, kCellular = 91, kOpaqueShaded = 92;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CellularShadeSystemTest : public GlzSysCalcFixture {
 protected:
  CellularShadeServices savedServices = GetCellularShadeServices();
  int kaldeModels = 0;
  int generations = 0;

  CellularShadeSystemTest() {
    fenrik::shading::RegisterShadingLayerSource();
    RegisterBsdfPathOpticalCalcs();
    fenrik::shading::RegisterCellularShadeGeneration();
    // The thermal side of cellular shades is not part of this test: its model writer is a stub,
    // and layers of type 2 with a cellular description count as cellular shades.
    CellularShadeServices s = GetCellularShadeServices();
    s.isCellularShade = fenrik::shading::HasGeneratedCellularBsdf;
    s.createKaldeModel = [this](std::int32_t) {
      ++kaldeModels;
      return 0;
    };
    const auto generate = s.generateBsdf;
    s.generateBsdf = [this, generate](const BsdfGenerationRequest& r) {
      ++generations;
      return generate(r);
    };
    SetCellularShadeServices(s);
    IniFile& ini = RunningProgram().m_IniFile;
    ini.SetString("FENRIK7", "HoneycombLvxScatPath", fs::path(LVXSCAT_PROGRAM).parent_path().string());
    ini.SetString("FENRIK7", "HoneycombLvxScatParams", "+f +b -seed 11");
    ini.SetInt("FENRIK7", "HoneycombLvxScatRayCount", 40);
    ini.SetInt("FENRIK7", "NumberOfStackedHoneycombCells", 3);
    thePreferences.KELVORStandard = 1;

    testing_support::WriteText((lib.dir.path / "cell.xml").string(),
                               testing_support::SingleCellXml({0.4, 0.0, 0.5, 0.0}));
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kFabric, "Cell fabric", 0.1f, 0.5f, 0.4f, 0.9f);
    testing_support::AddShadingLayer(lib, kCellLayer, "Cellular shade", SHADETYPE_BSDF_XML, kFabric);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell.xml' WHERE ID = " + std::to_string(kCellLayer));
    AddDouble(kBare, -1);
    AddDouble(kCellular, kCellLayer);
    lib.db.CommitTrans();
  }
  ~CellularShadeSystemTest() override {
    SetCellularShadeServices(savedServices);
    SetShadingLayerLookup(nullptr);
    SetShadingLayerPreparer(nullptr);
    SetBsdfPathOpticalCalcs(nullptr);
    TheShadeDeviceTable().Clear();
    IniFile& ini = RunningProgram().m_IniFile;
    ini.SetString("FENRIK7", "HoneycombLvxScatPath", "");
    ini.SetString("FENRIK7", "HoneycombLvxScatParams", "+f +b -r \"-ad 400 -lw 0.001\"");
    ini.SetInt("FENRIK7", "HoneycombLvxScatRayCount", 1000);
    ini.SetInt("FENRIK7", "NumberOfStackedHoneycombCells", 10);
  }
  // Flat clear 3 / 12.7 air / flat clear 3, with the shade (-1: none) indoors behind 20 mm of air.
  void AddDouble(int id, int shade) {
    const int layers = shade < 0 ? 2 : 3;
    AddSystem(id, "Double " + std::to_string(id), layers);
    AddLayer(id, 0, kFlatClear3, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id, 0, kAir, 12.7f);
    if (shade >= 0) {
      AddLayer(id, 2, shade, false, true);
      lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) +
              ", 3, " + std::to_string(shade) + ", 0, 0, 0, 0)");
      AddGap(id, 1, kAir, 20.0f);
    }
  }
  int Calculate(int id) {
    CGlzSysRS rs;
    if (!rs.SelectState(id, 0)) return -2;
    return rs.Calc(true, false, nullptr);
  }
  double Shgc(int id) { return Value("SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)); }
  double U(int id) {
    return Value("SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
  }
};

// Diffuse-mean hemispherical value of a matrix: (1/pi) sum_c lambda_c sum_k M[k][c] lambda_k.
double DiffuseMean(const DenseMatrix& m, const AngleBasis& b) {
  double sum = 0.0;
  for (int c = 0; c < b.patchTotal; ++c)
    for (int k = 0; k < b.patchTotal; ++k)
      sum += m[k][c] * b.lambdas[static_cast<std::size_t>(k)] * b.lambdas[static_cast<std::size_t>(c)];
  return sum / 3.14159265358979323846;
}

TEST_F(CellularShadeSystemTest, AGeneratedCellularShadeCalculatesBetweenBareAndOpaque) {
  ASSERT_EQ(Calculate(kBare), 0) << Messages();
  ASSERT_EQ(Calculate(kCellular), 0) << Messages();
  EXPECT_EQ(generations, 1);
  EXPECT_EQ(kaldeModels, 1);
  const fs::path generated = lib.dir.path / "cell_LvxScat.xml";
  ASSERT_TRUE(fs::exists(generated));
  // The opaque shade reflects the cell's solar reflectance and transmits nothing.
  BsdfLayerData data;
  ASSERT_EQ(LoadBsdfLayerFile(generated.string(), 0.0, data), 0);
  ASSERT_EQ(data.sets.size(), 4u);
  const double rf = DiffuseMean(data.sets[3].Rf, data.basis), tf = DiffuseMean(data.sets[3].Tf, data.basis);
  EXPECT_GT(tf, 0.05);
  EXPECT_GT(rf, 0.2);
  lib.db.BeginTrans();
  testing_support::AddShadeMaterial(lib, kOpaque, "Opaque sheet", 0.5f, 0.0f, static_cast<float>(rf), 0.9f);
  testing_support::AddShadingLayer(lib, kOpaqueLayer, "Opaque shade", SHADETYPE_DIFFUSING, kOpaque);
  AddDouble(kOpaqueShaded, kOpaqueLayer);
  lib.db.CommitTrans();
  ASSERT_EQ(Calculate(kOpaqueShaded), 0) << Messages();
  const double bare = Shgc(kBare), opaque = Shgc(kOpaqueShaded), cellular = Shgc(kCellular);
  EXPECT_GT(bare, opaque);
  EXPECT_GT(cellular, opaque) << "bare " << bare << " opaque " << opaque;
  EXPECT_LT(cellular, bare) << "bare " << bare << " opaque " << opaque;
  EXPECT_LT(U(kCellular), U(kBare));
  EXPECT_GT(U(kCellular), 0.5);

  // Again with the description unchanged: the generated file is taken as it is.
  const std::string first = Read(generated);
  const auto modified = fs::last_write_time(generated);
  ui.calls.clear();
  ASSERT_EQ(Calculate(kCellular), 0) << Messages();
  EXPECT_EQ(generations, 2);
  EXPECT_TRUE(ui.CallsOf("TimedMessageBox").empty());
  EXPECT_EQ(fs::last_write_time(generated), modified);
  EXPECT_EQ(Read(generated), first);
  EXPECT_NEAR(Shgc(kCellular), cellular, 1e-6);
}

// The batch calculation of the program file finds the generator beside itself, generates the
// cellular shade's BSDF without a window and stores the system's results.
TEST_F(CellularShadeSystemTest, TheBatchCalculationGeneratesWithoutADisplay) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=40\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
         "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  lib.Run("DELETE FROM GlzSys WHERE ID NOT IN (" + std::to_string(kBare) + ", " + std::to_string(kCellular) + ")");
  const fs::path log = lib.dir.path / "run.log";
  const auto run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
      (lib.dir.path / "stderr.txt").string());
  ASSERT_EQ(run.exitCode, 0) << Read(log) << run.errors;
  EXPECT_TRUE(fs::exists(lib.dir.path / "cell_LvxScat.xml")) << Read(log);
  EXPECT_TRUE(fs::exists(lib.dir.path / "LvxScat" / "TIR.xml"));
  // The program ran both sides for real: the generator for the optics and KALDE on the cell for
  // the shade's conductivity. The system lies between the bare double and an opaque shade that
  // reflects what the cell reflects, and the shade's cavities insulate.
  BsdfLayerData data;
  ASSERT_EQ(LoadBsdfLayerFile((lib.dir.path / "cell_LvxScat.xml").string(), 0.0, data), 0);
  ASSERT_EQ(data.sets.size(), 4u);
  const double rf = DiffuseMean(data.sets[3].Rf, data.basis);
  lib.db.BeginTrans();
  testing_support::AddShadeMaterial(lib, kOpaque, "Opaque sheet", 0.5f, 0.0f, static_cast<float>(rf), 0.9f);
  testing_support::AddShadingLayer(lib, kOpaqueLayer, "Opaque shade", SHADETYPE_DIFFUSING, kOpaque);
  AddDouble(kOpaqueShaded, kOpaqueLayer);
  lib.db.CommitTrans();
  ASSERT_EQ(Calculate(kOpaqueShaded), 0) << Messages();
  const double bare = Shgc(kBare), opaque = Shgc(kOpaqueShaded), cellular = Shgc(kCellular);
  EXPECT_GT(cellular, opaque) << "bare " << bare << " opaque " << opaque;
  EXPECT_LT(cellular, bare) << "bare " << bare << " opaque " << opaque;
  EXPECT_LT(U(kCellular), U(kBare));
  EXPECT_GT(U(kCellular), 0.5);
  EXPECT_NE(Read(log).find("KALDE"), std::string::npos) << Read(log);
}

// Without the program's data files (the standards and the angle bases) nothing can be
// calculated: the calculation fails with a message that names the missing file and stores no
// number, rather than succeeding with U and SHGC of 0.
TEST_F(CellularShadeSystemTest, WithoutTheDataFilesACalculationFailsNamingTheFile) {
  const fs::path empty = lib.dir.path / "no-data";
  fs::create_directories(empty);
  const char* saved = std::getenv("FENRIK_INSTALLED_DATA_DIR");
  const std::string former = saved ? saved : "";
  setenv("FENRIK_INSTALLED_DATA_DIR", empty.string().c_str(), 1);
  ui.calls.clear();
  const int bare = Calculate(kBare);
  const std::string bareMessages = Messages();
  ui.calls.clear();
  const int cellular = Calculate(kCellular);
  const std::string cellularMessages = Messages();
  if (saved) setenv("FENRIK_INSTALLED_DATA_DIR", former.c_str(), 1);
  else unsetenv("FENRIK_INSTALLED_DATA_DIR");
  EXPECT_NE(bare, 0) << bareMessages;
  EXPECT_NE(cellular, 0) << cellularMessages;
  EXPECT_NE(bareMessages.find((empty / "fenrik.std").string()), std::string::npos) << bareMessages;
  EXPECT_NE(cellularMessages.find(empty.string()), std::string::npos) << cellularMessages;
  for (int id : {kBare, kCellular})
    EXPECT_EQ(Value("SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id) +
                    " AND (UvalCenterWinter > 0 OR SHGC > 0)"),
              0.0);
}

// A cell in cell whose outer side wall is no longer than the inner one cannot be drawn: its
// walls would overlap. The batch calculation refuses the system with the reason, exits 2 and
// stores no number for it.
TEST_F(CellularShadeSystemTest, TheBatchCalculationRefusesACellInCellThatDoesNotClose) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=40\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
         "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  std::vector<testing_support::CellMaterial> walls;
  for (int layer = 1; layer <= 5; ++layer) walls.push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  // 20 mm high, inner wall 5 mm, both side walls 12.5 mm.
  testing_support::WriteText((lib.dir.path / "cell.xml").string(),
                             testing_support::CellularShadeXml("Cellular Shade", "Cell in Cell", walls,
                                                               testing_support::CellGeometry({0.0125, 0.0125})));
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  const fs::path log = lib.dir.path / "run.log";
  const auto run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
      (lib.dir.path / "stderr.txt").string());
  EXPECT_EQ(run.exitCode, 2) << Read(log) << run.errors;
  EXPECT_NE(Read(log).find("in a cell in cell the outer side wall longer than the inner one"), std::string::npos)
      << Read(log);
  // Nothing of the refused calculation is kept.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular) +
                  " AND (UvalCenterWinter > 0 OR SHGC > 0)"),
            0.0)
      << lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular));
}

// A nearly lossless fabric sends almost all light back or through on each side. The stored
// results keep the energy balance of each incident side with its own quantities (T_f + R_f and,
// for the back, the back transmittance with R_b), not front transmittance with back reflectance,
// which belong to different incidences on a layer that is not the same from both sides: every
// such fabric is calculated and stored, by the batch calculation of the program file, at the ray
// counts given.
TEST_F(CellularShadeSystemTest, ANearlyLosslessCellularShadeIsStoredAtEveryRayCount) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  // The same shade outdoors, in front of the double.
  constexpr int kOutdoor = 93;
  lib.db.BeginTrans();
  AddSystem(kOutdoor, "Shade outdoors", 3);
  AddLayer(kOutdoor, 0, kCellLayer, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(kOutdoor) + ", 1, " +
          std::to_string(kCellLayer) + ", 0, 0, 0, 0)");
  AddLayer(kOutdoor, 1, kFlatClear3, false);
  AddLayer(kOutdoor, 2, kFlatClear3, false);
  AddGap(kOutdoor, 0, kAir, 20.0f);
  AddGap(kOutdoor, 1, kAir, 12.7f);
  // A single glazing with the shade indoors and outdoors.
  constexpr int kSingle = 94, kSingleOut = 95;
  AddSystem(kSingle, "Single and shade", 2);
  AddLayer(kSingle, 0, kFlatClear3, false);
  AddLayer(kSingle, 1, kCellLayer, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (94, 2, " + std::to_string(kCellLayer) +
          ", 0, 0, 0, 0)");
  AddGap(kSingle, 0, kAir, 20.0f);
  AddSystem(kSingleOut, "Shade and single", 2);
  AddLayer(kSingleOut, 0, kCellLayer, false, true);
  AddLayer(kSingleOut, 1, kFlatClear3, false);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (95, 1, " + std::to_string(kCellLayer) +
          ", 0, 0, 0, 0)");
  AddGap(kSingleOut, 0, kAir, 20.0f);
  lib.db.CommitTrans();
  lib.Run("DELETE FROM GlzSys WHERE ID NOT IN (" + std::to_string(kCellular) + ", " + std::to_string(kOutdoor) + ", " +
          std::to_string(kSingle) + ", " + std::to_string(kSingleOut) + ")");
  const struct {
    double rd, td;
    int rays;
  } cases[] = {{0.9, 0.1, 200}, {0.95, 0.05, 40}};  // the second: Tvis + Rbvis 1.03 and 1.04 with the shade indoors
  for (const auto& c : cases) {
    SCOPED_TRACE("rd " + std::to_string(c.rd) + " td " + std::to_string(c.td) + ", " + std::to_string(c.rays) +
                 " rays");
    std::ofstream(fs::path(config) / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << c.rays
        << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\nNumberOfStackedHoneycombCells=3\r\n"
           "KaldePassword=fixture-only\r\n";
    testing_support::WriteText((lib.dir.path / "cell.xml").string(),
                               testing_support::SingleCellXml({c.rd, 0.0, c.td, 0.0}));
    lib.Run("UPDATE GlzSys SET UvalCenterWinter = NULL, SHGC = NULL, Tsol = NULL, Tvis = NULL");
    const fs::path log = lib.dir.path / "run.log";
    fs::remove(log);
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 0) << Read(log) << run.errors;
    for (int id : {kCellular, kOutdoor, kSingle, kSingleOut}) {
      SCOPED_TRACE(id);
      const auto column = [&](const char* name) {
        return Value(std::string("SELECT ") + name + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                     std::to_string(id));
      };
      const double tsol = column("Tsol"), tvis = column("Tvis");
      EXPECT_GT(tsol, 0.0) << Read(log);
      EXPECT_GT(tvis, 0.0) << Read(log);
      EXPECT_LE(tsol + column("Routsol"), 1.0 + 1e-4);
      EXPECT_LE(tvis + column("Routvis"), 1.0 + 1e-4);
    }
  }
}

}  // namespace
