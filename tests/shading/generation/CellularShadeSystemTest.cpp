// A double glazing with an indoor cellular shade whose BSDF is generated from its shade
// description during the checks before the calculation: the system calculates, its solar gain
// lies between the bare double's and the same double's with an opaque indoor shade that
// reflects as much as the cell (so that only the cell's transmittance tells them apart), and a
// second calculation reuses the generated file while the description is unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/CellularShadeXml.h"
#include "../../support/ProgramRun.h"
#include "../../support/ShadingLibraryRows.h"
#include "base/HoneycombRayFloor.h"
#include "database/F5DaoRecordset.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "kalde/ShadeBoundaryModel.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/kalde/CellularKaldeModel.h"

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

// A pleated shade of one fabric (m): its pleat height, side walls and the Thickness element of
// its material ("" for none).
std::string PleatedXml(double height, const std::vector<double>& sides, const testing_support::CellWall& wall,
                       const std::string& thickness) {
  std::string geometry =
      "<PleatedShadeCellHeight unit=\"Meter\">" + std::to_string(height) + "</PleatedShadeCellHeight>\n";
  for (const double side : sides)
    geometry += "<PleatedShadeCellSideWallLength unit=\"Meter\">" + std::to_string(side) +
                "</PleatedShadeCellSideWallLength>\n";
  std::string text = testing_support::CellularShadeXml("Pleated Shade", "", {{1, 0.9, 0.9, 0.0, wall, wall}}, geometry);
  text.insert(text.find("</DeviceType>") + 13, thickness);
  return text;
}
const std::string kHalfMillimetre = "<Thickness unit=\"Millimeter\">0.5</Thickness>";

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
    ini.SetInt("FENRIK7", "HoneycombLvxScatRayCount", kMinHoneycombRayCount);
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
    ini.SetInt("FENRIK7", "HoneycombLvxScatRayCount", kDefaultHoneycombRayCount);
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
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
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

// A settings file written before the ray count's floor holds the old default, 1000 rays: the
// batch calculation takes it up to the floor, says so once by name (a warning, exit code 1)
// and stores the results a file holding the floor gives; the settings file keeps its text, as
// the other settings read where they are used keep theirs.
TEST_F(CellularShadeSystemTest, ASettingsFileHoldingTheOldRayCountCalculatesWithTheFloor) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  const std::string floor = std::to_string(kMinHoneycombRayCount);
  struct Outcome {
    int exitCode;
    std::string log, errors, settings, generated;
    double shgc, u, tsol;
  };
  const auto calculate = [&](const std::string& rays) {
    const fs::path ini = fs::path(config) / "f7.ini";
    std::ofstream(ini) << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << rays
                       << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\nNumberOfStackedHoneycombCells=3\r\n"
                          "KaldePassword=fixture-only\r\n";
    fs::remove(lib.dir.path / "cell_LvxScat.xml");
    const fs::path log = lib.dir.path / "run.log";
    fs::remove(log);
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    Outcome out{run.exitCode, Read(log), run.errors, Read(ini), Read(lib.dir.path / "cell_LvxScat.xml"), 0, 0, 0};
    out.shgc = Shgc(kCellular);
    out.u = U(kCellular);
    out.tsol = Value("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular));
    return out;
  };
  const Outcome old = calculate("1000");
  const Outcome atFloor = calculate(floor);
  const std::string warning = "The setting HoneycombLvxScatRayCount in section FENRIK7 holds \"1000\", fewer than " +
                              floor + " rays, with which a cellular shade's results are noisier than a stored result "
                              "may be; " + floor + " is used.";
  EXPECT_EQ(old.exitCode, 1) << old.log;
  EXPECT_EQ(atFloor.exitCode, 0) << atFloor.log;
  // Once among the run's messages (standard error), however many times the generator reads it.
  const std::size_t at = old.errors.find(warning);
  ASSERT_NE(at, std::string::npos) << old.errors;
  EXPECT_EQ(old.errors.find("HoneycombLvxScatRayCount", at + warning.size()), std::string::npos) << old.errors;
  EXPECT_NE(old.log.find(warning), std::string::npos) << old.log;
  EXPECT_EQ(old.log.find("could not be calculated"), std::string::npos) << old.log;
  EXPECT_EQ(atFloor.log.find("HoneycombLvxScatRayCount"), std::string::npos) << atFloor.log;
  // The same rays on the same seed: the same generated matrices and the same stored results.
  ASSERT_FALSE(old.generated.empty());
  EXPECT_EQ(old.generated, atFloor.generated);
  EXPECT_GT(old.shgc, 0.0);
  EXPECT_DOUBLE_EQ(old.shgc, atFloor.shgc);
  EXPECT_DOUBLE_EQ(old.u, atFloor.u);
  EXPECT_DOUBLE_EQ(old.tsol, atFloor.tsol);
  EXPECT_NE(old.settings.find("HoneycombLvxScatRayCount=1000\r\n"), std::string::npos) << old.settings;
}

// The whole road of a layer of a KALDE model file: the program's model of the cell (its template
// writer), solved and saved by the KALDE stand-in, read back as a KALDE model, made a layer of
// type 7 and calculated by the batch in a double glazing, the generator and KALDE run for real.
// The saved model reads as one; the system's shade insulates and keeps sun out, and its solar
// values keep the energy balance.
TEST_F(CellularShadeSystemTest, ALayerOfAModelTheKaldeStandInSavedCalculatesInASystem) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount
      << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\nNumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  // The program's model of the cell.
  const fs::path model = lib.dir.path / "cell-model.kldx";
  {
    CShadingLayerRS shade;
    shade.Open();
    ASSERT_TRUE(shade.FindID(kCellLayer));
    fenrik::shading::CellularShadeDescription cell;
    ASSERT_EQ(shade.ReadCellularShadeDescription(cell), 0) << cell.ErrorText;
    fenrik::shading::KaldeModel cellModel;
    ASSERT_TRUE(fenrik::shading::BuildSingleCellModel(cell, cellModel));
    ASSERT_EQ(fenrik::shading::writeKLDXTemplate(std::move(cellModel), model.string()), 0);
  }
  // Solved and saved by the stand-in.
  const fs::path password = lib.dir.path / "password.txt";
  std::ofstream(password) << "fixture-only\n";
  const fs::path kalde = fs::path(F7_PROGRAM).parent_path() / "kalde";
  const auto solved = testing_support::SpawnProgram(
      kalde.string(),
      {"-pwfile", password.string(), "-log", (lib.dir.path / "kalde.log").string(), "-kldx", model.string(), "-saveXML",
       "-calc", "-exit"},
      (lib.dir.path / "kalde-errors.txt").string());
  ASSERT_EQ(solved.exitCode, 0) << solved.errors << Read(lib.dir.path / "kalde.log");
  ShadeBoundaryModel read;
  ASSERT_EQ(readKLDXfile(model.string(), read), 0) << Messages();
  EXPECT_FALSE(read.segments.empty());

  constexpr int kModelLayer = 72, kModelShaded = 93;
  lib.db.BeginTrans();
  testing_support::AddShadingLayer(lib, kModelLayer, "KALDE model cell", SHADETYPE_KALDE_FILE, kFabric);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell-model.kldx' WHERE ID = " + std::to_string(kModelLayer));
  AddDouble(kModelShaded, kModelLayer);
  lib.db.CommitTrans();
  lib.Run("DELETE FROM GlzSys WHERE ID NOT IN (" + std::to_string(kBare) + ", " + std::to_string(kModelShaded) + ")");
  const fs::path log = lib.dir.path / "run.log";
  const auto run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
      (lib.dir.path / "stderr.txt").string());
  ASSERT_EQ(run.exitCode, 0) << Read(log) << run.errors;
  EXPECT_TRUE(fs::exists(lib.dir.path / "cell-model_LvxScat.xml")) << Read(log);
  const std::string id = std::to_string(kModelShaded);
  EXPECT_EQ(static_cast<long long>(Value("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + id)) &
                kStatusOutOfDate,
            0);
  EXPECT_LT(U(kModelShaded), U(kBare));
  EXPECT_GT(U(kModelShaded), 0.5);
  EXPECT_LT(Shgc(kModelShaded), Shgc(kBare));
  EXPECT_GT(Shgc(kModelShaded), 0.0);
  const double tsol = Value("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + id);
  const double rsol = Value("SELECT Routsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + id);
  EXPECT_GE(tsol, 0.0);
  EXPECT_LE(tsol + rsol, 1.0 + 1e-6);

  // The figures the model fixes. Its walls scatter diffusely (rho, no specular part) and pass
  // no light, and its cell is closed: nothing is transmitted, from either side. At normal
  // incidence the roofs of neighbouring cells make V grooves of opening W (the cell's width)
  // between facets of length L; a facet lit evenly sends F = W / (2 L) of what it reflects out
  // of the groove (crossed strings) and the rest onto the other facet, so that the front and
  // the back (the floor is the roof mirrored) reflect rho F / (1 - rho (1 - F)).
  double rho = -1.0, top = -1e9;
  for (const ShadeBoundarySegment& s : read.segments) {
    ASSERT_EQ(s.solar[3], 0.0) << "a specular wall";
    ASSERT_EQ(s.solar[5], 0.0) << "a wall that transmits";
    if (rho < 0.0) rho = s.solar[0];
    ASSERT_EQ(s.solar[0], rho) << "walls of two reflectances";
    top = std::max({top, double(s.x[0]), double(s.x[1])});
  }
  double facet = 0.0;
  for (const ShadeBoundarySegment& s : read.segments)
    if (s.x[0] == top || s.x[1] == top) facet = std::hypot(double(s.x[1] - s.x[0]), double(s.y[1] - s.y[0]));
  const double width = read.extent[3] - read.extent[2];
  ASSERT_GT(facet, 0.0);
  const double f = width / (2.0 * facet);
  ASSERT_GT(f, 0.0);
  ASSERT_LT(f, 1.0);
  const double groove = rho * f / (1.0 - rho * (1.0 - f));
  BsdfLayerData layer;
  ASSERT_EQ(LoadBsdfLayerFile((lib.dir.path / "cell-model_LvxScat.xml").string(), 0.0, layer), 0) << Messages();
  const auto hemispherical = [&](const DenseMatrix& m, int c) {
    double sum = 0.0;
    for (int k = 0; k < layer.basis.patchTotal; ++k) sum += m[k][c] * layer.basis.lambdas[static_cast<std::size_t>(k)];
    return sum;
  };
  for (std::size_t w = 0; w < layer.sets.size(); ++w) {
    SCOPED_TRACE("wavelength " + std::to_string(layer.wavelengths[w]));
    const BsdfMatrixSet& set = layer.sets[w];
    for (int c = 0; c < layer.basis.patchTotal; ++c) {
      EXPECT_EQ(hemispherical(set.Tf, c), 0.0) << c;
      EXPECT_EQ(hemispherical(set.Tb, c), 0.0) << c;
    }
    EXPECT_NEAR(hemispherical(set.Rf, 0), groove, 0.015);
    EXPECT_NEAR(hemispherical(set.Rb, 0), groove, 0.015);
  }
  EXPECT_EQ(tsol, 0.0);
}

// The generator's draw must move the results less than a sweep through the cell may step (0.01):
// the same cell generated with three seeds at the fewest rays per direction gives SHGC and Tsol within
// that of each other, so that neighbouring cells differ by their geometry, not by their rays.
TEST_F(CellularShadeSystemTest, ChangingOnlyTheSeedMovesTheResultsLessThanASweepMayStep) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  std::vector<double> shgc, tsol;
  for (const int seed : {5, 9, 13}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::ofstream(fs::path(config) / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed "
        << seed << "\r\nNumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
    fs::remove(lib.dir.path / "cell_LvxScat.xml");  // generated again, with this seed
    const fs::path log = lib.dir.path / "run.log";
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    ASSERT_EQ(run.exitCode, 0) << Read(log) << run.errors;
    shgc.push_back(Shgc(kCellular));
    tsol.push_back(Value("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular)));
  }
  for (const std::vector<double>* v : {&shgc, &tsol}) {
    const auto [low, high] = std::minmax_element(v->begin(), v->end());
    EXPECT_LE(*high - *low, 0.01) << (v == &shgc ? "SHGC " : "Tsol ") << (*v)[0] << " " << (*v)[1] << " " << (*v)[2];
  }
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
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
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

// A cell in cell whose outer side wall runs hardly further out than the inner one (17 and
// 17.0001 mm) leaves no cavity between the cells to mesh: refused by name before KALDE runs
// (exit 2, no number stored), where one whose cavity is a wall thick calculates.
TEST_F(CellularShadeSystemTest, ACellInCellWithoutACavityBetweenItsCellsIsRefusedByName) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
         "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  std::vector<testing_support::CellMaterial> walls;
  for (int layer = 1; layer <= 5; ++layer) walls.push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  // 20 mm high, inner wall 5 mm: with the inner side wall 17 mm, an outer one of 17.1 mm runs
  // 0.1112 mm further out at mid-height, one of 17.05 mm only 0.0552 mm.
  const struct {
    const char* outer;
    int exitCode;
  } cases[] = {{"0.0170001", 2}, {"0.01705", 2}, {"0.0171", 0}};
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outer);
    const std::string geometry =
        "<CellularShadeCellHeight unit=\"Meter\">0.02</CellularShadeCellHeight>\n"
        "<CellularShadeCellInnerWallLength unit=\"Meter\">0.005</CellularShadeCellInnerWallLength>\n"
        "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Meter\">0.017</CellularShadeCellSideWallLength>\n"
        "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Meter\">" +
        std::string(c.outer) + "</CellularShadeCellSideWallLength>\n";
    testing_support::WriteText((lib.dir.path / "cell.xml").string(),
                               testing_support::CellularShadeXml("Cellular Shade", "Cell in Cell", walls, geometry));
    const fs::path log = lib.dir.path / "run.log";
    fs::remove(log);
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, c.exitCode) << Read(log) << run.errors;
    const bool refused = c.exitCode == 2;
    EXPECT_EQ(Read(log).find("The cell of Cellular shade cannot be modelled: in a cell in cell the outer side wall (") !=
                  std::string::npos,
              refused)
        << Read(log);
    EXPECT_EQ(Read(log).find("Simulation in KALDE failed"), std::string::npos) << Read(log);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular) +
                    " AND (UvalCenterWinter > 0 OR SHGC > 0)"),
              refused ? 0.0 : 1.0);
  }
}

// Cells the models cannot take as they are: more side walls than cells (the optics and the
// KALDE model would each take another), a pleat whose side wall is half its height, and the
// cell's settings out of their range. The batch calculation refuses each with a message that
// names the cell or the setting and its range, exits 2 and stores no number.
TEST_F(CellularShadeSystemTest, TheBatchCalculationRefusesCellsTheModelsCannotTake) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::vector<testing_support::CellMaterial> three, five;
  for (int layer = 1; layer <= 5; ++layer) (layer <= 3 ? three : five).push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  five.insert(five.begin(), three.begin(), three.end());
  const std::string singleCell =
      testing_support::CellularShadeXml("Cellular Shade", "", three, testing_support::CellGeometry({0.017}, 0.03, 0.01));
  // Pleats of a fabric 0.5 mm thick, and the 30/20 mm pleat with its thickness missing or unusable.
  const std::string pleatedHalf = PleatedXml(0.03, {0.015}, {}, kHalfMillimetre);
  const std::string pleatedTwo = PleatedXml(0.03, {0.017, 0.025}, {}, kHalfMillimetre);
  const auto pleatedThickness = [](const std::string& thickness) { return PleatedXml(0.03, {0.02}, {}, thickness); };
  const std::string abcRays = "The setting HoneycombLvxScatRayCount (abc) is not a ray count the cellular shade "
                              "generator can use: it must be a whole number from 1 to 10000000.";
  const struct {
    const char* what;
    std::string cell;
    const char* setting;
    const char* message;
  } cases[] = {
      {"single cell with two side walls",
       testing_support::CellularShadeXml("Cellular Shade", "", three,
                                         testing_support::CellGeometry({0.017, 0.025}, 0.03, 0.01)),
       "", "Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length."},
      {"cell in cell with three side walls",
       testing_support::CellularShadeXml("Cellular Shade", "Cell in Cell", five,
                                         testing_support::CellGeometry({0.0125, 0.014, 0.016})),
       "", "Found 3 side wall lengths for 2 cells.  Each cell has exactly one side wall length."},
      {"pleated shade with two side walls", pleatedTwo, "",
       "Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length."},
      {"pleated side wall half the height", pleatedHalf, "",
       "The pleated shade's side wall length (15 mm) must be more than half its cell height (30 mm)."},
      // The thermal model takes a pleat's thickness from its fabric's, in its description.
      {"pleated shade without a thickness", pleatedThickness(""), "",
       "has no thickness: its Material has no Thickness"},
      {"pleated shade of thickness 0", pleatedThickness("<Thickness unit=\"Millimeter\">0</Thickness>"), "",
       "has no thickness: its Material's Thickness (\"0\") is not a thickness above 0"},
      {"pleated shade of thickness -0.5 mm", pleatedThickness("<Thickness unit=\"Millimeter\">-0.5</Thickness>"), "",
       "has no thickness: its Material's Thickness (\"-0.5\") is not a thickness above 0"},
      {"pleated shade of thickness 0.5abc", pleatedThickness("<Thickness unit=\"Millimeter\">0.5abc</Thickness>"), "",
       "has no thickness: its Material's Thickness (\"0.5abc\") is not a number"},
      {"pleated shade of thickness inf", pleatedThickness("<Thickness unit=\"Millimeter\">inf</Thickness>"), "",
       "has no thickness: its Material's Thickness (\"inf\") is not a number"},
      {"pleated shade of thickness 1,000,000 mm", pleatedThickness("<Thickness unit=\"Millimeter\">1000000</Thickness>"),
       "", "has no thickness: its Material's Thickness (\"1000000\" Millimeter) is more than 1000 mm"},
      {"pleated shade of a thickness in inches", pleatedThickness("<Thickness unit=\"Inch\">0.02</Thickness>"), "",
       "has no thickness: the unit of its Material's Thickness (\"Inch\") is neither Millimeter nor Meter"},
      {"cell width 0", singleCell, "HoneycombCellWidth=0\r\n",
       "The setting HoneycombCellWidth (0) is not a cell width the cellular shade model can use: it must be a "
       "number from 0.002 to 1000."},
      {"cell width -2", singleCell, "HoneycombCellWidth=-2\r\n",
       "The setting HoneycombCellWidth (-2) is not a cell width the cellular shade model can use"},
      // Walls narrower than the generator's sample: rays would pass beside them.
      {"cell width 1e-9", singleCell, "HoneycombCellWidth=1e-9\r\n",
       "The setting HoneycombCellWidth (1e-9) is not a cell width the cellular shade model can use: it must be a "
       "number from 0.002 to 1000."},
      {"ray count abc", singleCell, "HoneycombLvxScatRayCount=abc\r\n",
       abcRays.c_str()},
      {"ray count 0", singleCell, "HoneycombLvxScatRayCount=0\r\n",
       "The setting HoneycombLvxScatRayCount (0) is not a ray count the cellular shade generator can use"},
      {"ray count 1.5", singleCell, "HoneycombLvxScatRayCount=1.5\r\n",
       "The setting HoneycombLvxScatRayCount (1.5) is not a ray count the cellular shade generator can use"},
      {"stacked cells abc", singleCell, "NumberOfStackedHoneycombCells=abc\r\n",
       "The setting NumberOfStackedHoneycombCells (abc) is not a number of stacked cells the cellular shade model "
       "can use: it must be a whole number from 1 to 1000."},
  };
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(fs::path(config) / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
           "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n"
        << c.setting;
    testing_support::WriteText((lib.dir.path / "cell.xml").string(), c.cell);
    fs::remove(lib.dir.path / "cell_LvxScat.xml");
    const fs::path log = lib.dir.path / "run.log";
    fs::remove(log);
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 2) << Read(log) << run.errors;
    EXPECT_NE(Read(log).find(c.message), std::string::npos) << Read(log);
    // Refused by name, never read as another value first.
    EXPECT_EQ(Read(log).find("is used"), std::string::npos) << Read(log);
    EXPECT_FALSE(fs::exists(lib.dir.path / "cell_LvxScat.xml"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular) +
                    " AND (UvalCenterWinter > 0 OR SHGC > 0)"),
              0.0);
  }
}

// Pleated shades whose fabric has a thickness (in millimetres or metres) calculate, pleats of
// other heights and depths and fabrics of other optics: one batch run stores every system, each
// with the physics of a glazing system (U above 0 and below the bare double's, values from 0
// to 1, the solar energy balance, SHGC between the transmittance and the transmittance plus
// what the layers absorb) and less sun let through than the bare double.
TEST_F(CellularShadeSystemTest, PleatedShadesWithAThicknessCalculate) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount
      << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\nNumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  const struct {
    const char* what;
    double height, side;
    testing_support::CellWall wall;
    std::string thickness;
  } cases[] = {
      {"30/20 mm, 0.5 mm", 0.03, 0.02, {0.5, 0, 0.3, 0}, kHalfMillimetre},
      {"20/12 mm, 0.0003 m", 0.02, 0.012, {0.6, 0, 0.3, 0}, "<Thickness unit=\"Meter\">0.0003</Thickness>"},
      {"40/30 mm, sheer, 1 mm", 0.04, 0.03, {0.3, 0, 0.6, 0}, "<Thickness unit=\"millimeter\">1</Thickness>"},
  };
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kBare));
  lib.db.BeginTrans();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int layer = 300 + static_cast<int>(i), system = 400 + static_cast<int>(i);
    const std::string file = "pleat-" + std::to_string(i) + ".xml";
    testing_support::WriteText((lib.dir.path / file).string(),
                               PleatedXml(cases[i].height, {cases[i].side}, cases[i].wall, cases[i].thickness));
    testing_support::AddShadingLayer(lib, layer, std::string("Pleat ") + cases[i].what, SHADETYPE_BSDF_XML, kFabric);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = '" + file + "' WHERE ID = " + std::to_string(layer));
    AddDouble(system, layer);
  }
  lib.db.CommitTrans();
  const fs::path log = lib.dir.path / "run.log";
  const auto run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
      (lib.dir.path / "stderr.txt").string());
  ASSERT_EQ(run.exitCode, 0) << Read(log) << run.errors;
  const auto bare = [&](const char* column) {
    return Value(std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kBare));
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const int id = 400 + static_cast<int>(i);
    const auto value = [&](const char* column) {
      return Value(std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                   std::to_string(id));
    };
    const double tsol = value("Tsol"), rf = value("Routsol"), u = value("UvalCenterWinter"), shgc = value("SHGC");
    const double absorbed =
        Value("SELECT SUM(AbsSol) FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + std::to_string(id));
    EXPECT_GT(u, 0.5) << Read(log);
    EXPECT_LT(u, bare("UvalCenterWinter") + 1e-6);
    for (double v : {tsol, rf, value("Rinsol"), value("Tvis"), value("Routvis"), value("Rinvis"), shgc}) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
    EXPECT_GT(tsol, 0.0);
    EXPECT_LT(tsol, bare("Tsol"));
    EXPECT_LT(shgc, bare("SHGC"));
    EXPECT_NEAR(tsol + rf + absorbed, 1.0, 1e-3);
    EXPECT_GE(shgc, tsol - 1e-4);
    EXPECT_LE(shgc, tsol + absorbed + 1e-4);
  }
}

// A KALDE iteration that never settles (each U-factor scaled by 1.15 and 0.85 in turn) and a
// shade conductance KALDE gives as negative (U-factors 1000 times too high) fail the batch
// calculation: exit 2, the message in the log, the row marked out of date and its former
// results kept, as for a KALDE run that fails.
TEST_F(CellularShadeSystemTest, TheBatchCalculationStoresNoResultKaldeDidNotConfirm) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  const fs::path kalde = fs::path(F7_PROGRAM).parent_path() / "kalde";
  auto settings = [&](const std::string& kaldePath) {
    std::ofstream(fs::path(config) / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << kMinHoneycombRayCount << "\r\nHoneycombLvxScatParams=+f +b -seed 5\r\n"
           "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\nKaldePath="
        << kaldePath << "\r\n";
  };
  // The stand-in, then each U-factor of its results times the factor awk gives for run n.
  auto scaling = [&](const std::string& name, const std::string& factor) {
    const fs::path folder = lib.dir.path / name;
    fs::create_directories(folder);
    const fs::path program = folder / "kalde";
    std::ofstream(program)
        << "#!/bin/sh\n"
           "if [ \"$1\" = -version ]; then exec '" + kalde.string() + "' -version; fi\n"
           "d='" + folder.string() + "'\n"
           "n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
           "'" + kalde.string() + "' \"$@\" || exit $?\n"
           "while [ $# -gt 0 ]; do case \"$1\" in -kldx) model=\"$2\"; shift;; esac; shift; done\n"
           "awk -v n=\"$n\" '{ f = " + factor + "; out = \"\"; s = $0;"
           " while (match(s, /value=\"[^\"]*\"/)) { pre = substr(s, 1, RSTART - 1); v = substr(s, RSTART + 7, RLENGTH - 8);"
           " if (pre ~ /U-factor units=\"W\\/m2-K\" $/) v = sprintf(\"%.6f\", v * f);"
           " out = out pre \"value=\\\"\" v \"\\\"\"; s = substr(s, RSTART + RLENGTH) } print out s }'"
           " \"$model\" > \"$model.scaled\" && mv \"$model.scaled\" \"$model\"\n";
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  };
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
  const fs::path log = lib.dir.path / "run.log";
  auto calcGlz = [&] {
    fs::remove(log);
    return testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
  };
  settings(kalde.string());
  ASSERT_EQ(calcGlz().exitCode, 0) << Read(log);
  const auto status = [&] {
    return static_cast<long long>(
        Value("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular)));
  };
  ASSERT_EQ(status() & kStatusOutOfDate, 0) << status();
  const double u = U(kCellular), shgc = Shgc(kCellular);
  const struct {
    const char* name;
    const char* factor;
    const char* message;
  } cases[] = {
      {"alternating", "(n % 2 == 1) ? 1.15 : 0.85", "Error: non-convergence within maximum iteration"},
      {"negative", "1000", "Error: The conductance for this cellular shade is zero or negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings(scaling(c.name, c.factor));
    const auto run = calcGlz();
    EXPECT_EQ(run.exitCode, 2) << Read(log) << run.errors;
    EXPECT_NE(Read(log).find(c.message), std::string::npos) << Read(log);
    EXPECT_NE(status() & kStatusOutOfDate, 0) << status();
    EXPECT_EQ(U(kCellular), u);
    EXPECT_EQ(Shgc(kCellular), shgc);
  }
}

// A single cell 30 mm high with a 10 mm inner wall swept through its side wall from half the
// height (the walls then lie in the faces of the generator's sample box) upwards, in 1 mm steps
// and one step of a micrometre past half the height, and again through the height itself: one
// batch run calculates a system per cell with the generator and KALDE for real. Every stored row
// keeps the physics of a glazing system (U above 0, values from 0 to 1, the solar energy
// balance, SHGC between the transmittance and the transmittance plus what the layers absorb),
// and U and SHGC change smoothly with the side
// wall: no jump of more than 0.01 between neighbours. Near the height the cell's conductivity lies
// close to the conductivity the KALDE iteration starts from. The sweep ends at 17 mm here, with
// 200 rays per direction (or the fewest the settings take), and takes 29 to 31 mm besides; the environment variables
// FENRIK_CELL_SWEEP_LAST_MM and FENRIK_CELL_SWEEP_RAYS carry it on, FENRIK_CELL_SWEEP_SEED draws
// other rays (scripts/cell-sweep.sh runs it to 60 mm, twice the height, with 1000 rays).
TEST_F(CellularShadeSystemTest, ASideWallSweptFromHalfTheHeightChangesTheResultsSmoothly) {
  const char* config = std::getenv("FENRIK_CONFIG_DIR");
  ASSERT_NE(config, nullptr);
  fs::create_directories(config);
  const char* raysText = std::getenv("FENRIK_CELL_SWEEP_RAYS");
  const char* seedText = std::getenv("FENRIK_CELL_SWEEP_SEED");
  std::ofstream(fs::path(config) / "f7.ini")
      << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << (raysText ? std::string(raysText) : std::to_string(std::max(200, kMinHoneycombRayCount)))
      << "\r\nHoneycombLvxScatParams=+f +b -seed " << (seedText ? seedText : "5") << "\r\n"
         "NumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
  const char* lastText = std::getenv("FENRIK_CELL_SWEEP_LAST_MM");
  const double last = lastText ? std::atof(lastText) : 17.0;
  std::vector<double> sides = {15.0, 15.001};
  for (double side = 16.0; side <= last + 1e-9; side += 1.0) sides.push_back(side);
  for (double side : {29.0, 30.0, 31.0})
    if (side > last + 1e-9) sides.push_back(side);
  std::vector<testing_support::CellMaterial> walls;
  for (int layer = 1; layer <= 3; ++layer) walls.push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kBare));
  lib.db.BeginTrans();
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const int layer = 300 + static_cast<int>(i), system = 400 + static_cast<int>(i);
    const std::string file = "cell-" + std::to_string(i) + ".xml";
    testing_support::WriteText((lib.dir.path / file).string(),
                               testing_support::CellularShadeXml(
                                   "Cellular Shade", "", walls,
                                   testing_support::CellGeometry({sides[i] / 1000.0}, 0.03, 0.01)));
    testing_support::AddShadingLayer(lib, layer, "Cell " + std::to_string(i), SHADETYPE_BSDF_XML, kFabric);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = '" + file + "' WHERE ID = " + std::to_string(layer));
    AddDouble(system, layer);
  }
  lib.db.CommitTrans();
  const fs::path log = lib.dir.path / "run.log";
  const auto run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
      (lib.dir.path / "stderr.txt").string());
  ASSERT_EQ(run.exitCode, 0) << Read(log) << run.errors;
  std::vector<double> u, shgc;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const int id = 400 + static_cast<int>(i);
    SCOPED_TRACE("side wall " + std::to_string(sides[i]) + " mm");
    const auto value = [&](const char* column) {
      return Value(std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                   std::to_string(id));
    };
    const double tsol = value("Tsol"), rf = value("Routsol"), rb = value("Rinsol");
    const double absorbed =
        Value("SELECT SUM(AbsSol) FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + std::to_string(id));
    u.push_back(value("UvalCenterWinter"));
    shgc.push_back(value("SHGC"));
    EXPECT_GT(u.back(), 0.5);
    EXPECT_LT(u.back(), U(kBare) + 1e-6);
    for (double v : {tsol, rf, rb, value("Tvis"), value("Routvis"), value("Rinvis"), shgc.back()}) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
    EXPECT_NEAR(tsol + rf + absorbed, 1.0, 1e-3);
    EXPECT_GE(shgc.back(), tsol - 1e-4);
    EXPECT_LE(shgc.back(), tsol + absorbed + 1e-4);
    std::printf("S %7.3f mm: U %.4f, SHGC %.4f, Tsol %.4f\n", sides[i], u.back(), shgc.back(), tsol);
  }
  for (std::size_t i = 1; i < sides.size(); ++i) {
    if (!(sides[i] > sides[i - 1] && sides[i] - sides[i - 1] <= 1.0 + 1e-9)) continue;  // not neighbours
    SCOPED_TRACE("side walls " + std::to_string(sides[i - 1]) + " and " + std::to_string(sides[i]) + " mm");
    EXPECT_LE(std::fabs(u[i] - u[i - 1]), 0.01);
    EXPECT_LE(std::fabs(shgc[i] - shgc[i - 1]), 0.01);
  }
}

}  // namespace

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
  } cases[] = {{0.9, 0.1, std::max(200, kMinHoneycombRayCount)}, {0.95, 0.05, kMinHoneycombRayCount}};  // the second: Tvis + Rbvis 1.03 and 1.04 with the shade indoors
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

namespace {

// The standard cells the generator's fewest rays are chosen on: single cells and cells in cells
// from 15 to 40 mm high, with and without an inner wall, shallow and deep, of light, medium,
// dense, sheer and part specular fabrics (reflecting 0.2 to 0.65, transmitting 0.25 to 0.7),
// each letting through enough of the sun (Tsol 0.05 and more) for 2 % of it to be told from the
// draw.
struct StandardCell {
  const char* name;
  std::string xml;
  // SHGC and Tsol of the double with the cell indoors, converged: the mean of two seeds at 8000
  // rays per direction, which agree within 0.0012 (SHGC and Tsol).
  double shgc, tsol;
};

std::vector<StandardCell> StandardCells() {
  using namespace testing_support;
  const auto walls = [](int n, CellWall w) {
    std::vector<CellMaterial> m;
    for (int layer = 1; layer <= n; ++layer) m.push_back({layer, 0.9, 0.9, 0.0, w, w});
    return m;
  };
  return {
      {"single cell, light fabric",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.4, 0, 0.5, 0}), CellGeometry({0.0125})),
       0.37634, 0.19335},
      {"single cell, medium fabric",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.55, 0, 0.35, 0}), CellGeometry({0.017}, 0.03, 0.01)),
       0.30348, 0.12600},
      {"single cell without an inner wall, part specular",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.3, 0.1, 0.3, 0.1}), CellGeometry({0.02}, 0.03, 0.0)),
       0.41411, 0.13672},
      {"cell in cell, sheer fabric",
       CellularShadeXml("Cellular Shade", "Cell in Cell", walls(5, {0.25, 0, 0.65, 0}),
                        CellGeometry({0.017, 0.025}, 0.03, 0.01)),
       0.34949, 0.10717},
      {"cell in cell, part specular",
       CellularShadeXml("Cellular Shade", "Cell in Cell", walls(5, {0.2, 0, 0.4, 0.3}),
                        CellGeometry({0.012, 0.02}, 0.02, 0.005)),
       0.39813, 0.13849},
      {"single cell, large and open",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.35, 0, 0.55, 0}), CellGeometry({0.024}, 0.04, 0.015)),
       0.39364, 0.21171},
      {"cell in cell, even fabric",
       CellularShadeXml("Cellular Shade", "Cell in Cell", walls(5, {0.45, 0, 0.45, 0}),
                        CellGeometry({0.016, 0.023}, 0.028, 0.009)),
       0.29186, 0.05599},
      {"single cell, small",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.5, 0, 0.45, 0}), CellGeometry({0.009}, 0.015, 0.004)),
       0.32856, 0.19838},
      {"single cell, deep, dense fabric",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.65, 0, 0.25, 0}), CellGeometry({0.03}, 0.04, 0.01)),
       0.28558, 0.08359},
      {"single cell, specular transmission",
       CellularShadeXml("Cellular Shade", "single cell", walls(3, {0.3, 0, 0.3, 0.3}), CellGeometry({0.015}, 0.025, 0.008)),
       0.44910, 0.28156},
      {"cell in cell, large, sheer",
       CellularShadeXml("Cellular Shade", "Cell in Cell", walls(5, {0.2, 0, 0.7, 0}),
                        CellGeometry({0.022, 0.034}, 0.04, 0.015)),
       0.35849, 0.11855},
      {"cell in cell, small, dense",
       CellularShadeXml("Cellular Shade", "Cell in Cell", walls(5, {0.6, 0, 0.35, 0}),
                        CellGeometry({0.012, 0.018}, 0.02, 0.005)),
       0.23472, 0.05822},
  };
}

}  // namespace

class CellularShadeFloorTest : public CellularShadeSystemTest {
 protected:
  // SHGC and Tsol of the double with the cell indoors, calculated by the batch calculation of the
  // program file (the generator and KALDE run for real), its BSDF generated anew at rays per
  // direction with seed.
  std::pair<double, double> Generated(const std::string& xml, int rays, int seed) {
    const char* config = std::getenv("FENRIK_CONFIG_DIR");
    EXPECT_NE(config, nullptr);
    if (!config) return {0, 0};
    fs::create_directories(config);
    std::ofstream(fs::path(config) / "f7.ini")
        << "[FENRIK7]\r\nCreateLogFile=1\r\nHoneycombLvxScatRayCount=" << rays
        << "\r\nHoneycombLvxScatParams=+f +b -seed " << seed
        << "\r\nNumberOfStackedHoneycombCells=3\r\nKaldePassword=fixture-only\r\n";
    lib.Run("DELETE FROM GlzSys WHERE ID <> " + std::to_string(kCellular));
    lib.Run("UPDATE GlzSys SET SHGC = NULL, Tsol = NULL");
    testing_support::WriteText((lib.dir.path / "cell.xml").string(), xml);
    fs::remove(lib.dir.path / "cell_LvxScat.xml");
    const fs::path log = lib.dir.path / "run.log";
    fs::remove(log);
    const auto run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-log", log.string(), "-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 0) << Read(log) << run.errors;
    return {Shgc(kCellular), Value("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kCellular))};
  }
};

// One standard cell, by its number in StandardCells().
class CellularShadeFloorCellTest : public CellularShadeFloorTest, public ::testing::WithParamInterface<std::size_t> {};

// At the fewest rays the settings take, every standard cell's SHGC lies within 0.005 and its
// Tsol within 2 % of its converged value, for each of six seeds: a result stored at the floor
// is not the draw's. Each cell is a test of its own, so that the cells run side by side.
TEST_P(CellularShadeFloorCellTest, AtTheFewestRaysTheCellLiesNearItsConvergedValue) {
  const StandardCell cell = StandardCells().at(GetParam());
  for (int seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(std::string(cell.name) + ", seed " + std::to_string(seed));
    const auto [shgc, tsol] = Generated(cell.xml, kMinHoneycombRayCount, seed);
    EXPECT_NEAR(shgc, cell.shgc, 0.005);
    EXPECT_NEAR(tsol, cell.tsol, 0.02 * cell.tsol);
  }
}

INSTANTIATE_TEST_SUITE_P(StandardCells, CellularShadeFloorCellTest, ::testing::Range<std::size_t>(0, StandardCells().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = "cell" + std::to_string(info.param + 1) + "_";
                           for (const char c : std::string(StandardCells().at(info.param).name))
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               name += c;
                             else if (name.back() != '_')
                               name += '_';
                           return name;
                         });

// The measurement the floor was chosen by: with FENRIK_CELL_CONVERGENCE set, the standard cells
// (those FENRIK_CELL_CONVERGENCE_CELLS numbers, when it is set) at each ray count in it (a comma
// list; by default the floor, one and a half and twice it; fewer than the settings take are refused) and six seeds, against their
// converged values (measured again, as the mean of two seeds, at FENRIK_CELL_CONVERGED_RAYS rays
// when it is set), printed as a table of the largest SHGC and Tsol deviations and the time of a
// calculation. scripts/cell-convergence.sh runs the cells side by side.
TEST_F(CellularShadeFloorTest, ConvergenceTable) {
  const char* counts = std::getenv("FENRIK_CELL_CONVERGENCE");
  if (!counts) GTEST_SKIP() << "set FENRIK_CELL_CONVERGENCE to measure";
  std::vector<int> rays;
  {
    if (!*counts) rays = {kMinHoneycombRayCount, kMinHoneycombRayCount * 3 / 2, 2 * kMinHoneycombRayCount};
    std::stringstream list(counts);
    for (std::string item; std::getline(list, item, ',');) rays.push_back(std::stoi(item));
  }
  // The converged values stored with the cells, or measured again at FENRIK_CELL_CONVERGED_RAYS.
  const char* convergedText = std::getenv("FENRIK_CELL_CONVERGED_RAYS");
  std::vector<StandardCell> cells = StandardCells();
  // FENRIK_CELL_CONVERGENCE_CELLS: a comma list of the cells' numbers (from 1) to measure alone.
  if (const char* only = std::getenv("FENRIK_CELL_CONVERGENCE_CELLS")) {
    std::vector<StandardCell> chosen;
    std::stringstream list(only);
    for (std::string item; std::getline(list, item, ',');) chosen.push_back(cells.at(std::stoul(item) - 1));
    cells = chosen;
  }
  std::vector<std::pair<double, double>> reference;
  for (const StandardCell& cell : cells) {
    if (!convergedText) {
      reference.push_back({cell.shgc, cell.tsol});
      continue;
    }
    const int converged = std::atoi(convergedText);
    const auto a = Generated(cell.xml, converged, 101), b = Generated(cell.xml, converged, 202);
    reference.push_back({(a.first + b.first) / 2, (a.second + b.second) / 2});
    std::fflush(stdout);
    std::printf("%-28s converged SHGC %.5f (seeds %.5f %.5f)  Tsol %.5f (seeds %.5f %.5f)\n", cell.name,
                reference.back().first, a.first, b.first, reference.back().second, a.second, b.second);
  }
  std::printf("%8s %14s %14s %12s\n", "rays", "max |dSHGC|", "max |dTsol|/Tsol", "s per calc");
  for (const int r : rays) {
    double shgcDev = 0, tsolDev = 0, seconds = 0;
    int calcs = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
      for (int seed = 1; seed <= 6; ++seed) {
        const auto start = std::chrono::steady_clock::now();
        const auto [shgc, tsol] = Generated(cells[i].xml, r, seed);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++calcs;
        shgcDev = std::max(shgcDev, std::fabs(shgc - reference[i].first));
        tsolDev = std::max(tsolDev, std::fabs(tsol - reference[i].second) / reference[i].second);
      }
    std::printf("%8d %14.5f %14.4f %12.2f\n", r, shgcDev, tsolDev, seconds / calcs);
    std::fflush(stdout);
  }
}
