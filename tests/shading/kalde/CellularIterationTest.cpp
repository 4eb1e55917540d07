// A double glazing with an indoor cellular shade calculated end to end: the KALDE model of the
// shade's cell written before the calculation, and the engine iterating the shade's
// conductivity with the stand-in KALDE until it settles; runs that fail stop the calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <atomic>
#include <chrono>

#include <pugixml.hpp>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/DiffuseLayerFile.h"
#include "../../support/ShadingLibraryRows.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/CellularShadeIteration.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "shading/kalde/KaldeRuns.h"

using namespace glzsystest;
namespace fs = std::filesystem;

namespace {

constexpr int kFabric = 61, kCellShade = 80, kPlain = 90, kShaded = 91;
constexpr float kCellDepth = 23.0f;  // mm: the single cell 20 / 8 / 12.5 below is 8 + 2 x 7.5 deep

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CellularIterationTest : public GlzSysCalcFixture {
 protected:
  CellularShadeServices savedServices;
  CellularShadeIteration savedIteration = GetCellularShadeIteration();
  std::string savedDebug = RunningProgram().m_strDebugFolder;
  std::vector<std::string> generated;
  std::string startConductivity;  // the shade's conductivity in the generated file, when set

  CellularIterationTest() {
    fenrik::shading::RegisterShadingLayerSource();
    RegisterBsdfPathOpticalCalcs();
    savedServices = GetCellularShadeServices();
    fenrik::shading::RegisterCellularKaldeServices();
    // The generation by ray tracing is another part's: here it writes a diffusing sheet as deep
    // as the cell.
    CellularShadeServices s;
    s.hasGeneratedBsdf = [](const ShadingLayerInfo& l) { return l.ID == kCellShade; };
    s.readBsdfBasis = [](const ShadingLayerInfo&) -> std::optional<std::string> { return "Quarter"; };
    s.generateBsdf = [this](const BsdfGenerationRequest& r) {
      generated.push_back(r.outputPath);
      testing_support::WriteDiffuseLayerFile(r.outputPath, 0.15, 0.6);
      std::string xml = ReadAll(r.outputPath);
      xml = std::regex_replace(xml, std::regex("<Thickness unit=\"Meter\">[^<]*</Thickness>"),
                               "<Thickness unit=\"Meter\">0.023</Thickness>");
      if (!startConductivity.empty())
        xml = std::regex_replace(xml, std::regex("<ThermalConductivity>[^<]*</ThermalConductivity>"),
                                 "<ThermalConductivity>" + startConductivity + "</ThermalConductivity>");
      std::ofstream(r.outputPath) << xml;
      return true;
    };
    SetCellularShadeServices(s);

    RunningProgram().m_strDebugFolder = (lib.dir.path / "Debug").string() + "/";
    IniFile& ini = RunningProgram().m_IniFile;
    ini.SetString(kSettingsSection, "KaldePath", KALDE_PROGRAM);
    ini.SetString(kSettingsSection, "KaldePassword", "quartz lamp 42");
    ini.SetInt(kSettingsSection, "KaldeTimeoutSeconds", 600);
    ini.SetInt(kSettingsSection, "CellularShadeConvergenceMaxIterations", 15);
    ini.SetFloat(kSettingsSection, "CellularShadeConvergenceTolerance", 0.01f);

    // The shade's description: a single cell 20 mm high, inner walls 8 mm, side walls 12.5 mm.
    std::string walls;
    for (int k = 1; k <= 3; ++k)
      walls += "<Material LayerNumber=\"" + std::to_string(k) + "\">" +
               (k == 1 ? "<DeviceType>Cellular Shade</DeviceType><DeviceTypeDetail>Single Cell</DeviceTypeDetail>"
                       : "") +
               "<Name>wall " + std::to_string(k) +
               "</Name><EmissivityFront>0.9</EmissivityFront><EmissivityBack>0.9</EmissivityBack><TIR>0</TIR>"
               "<Color>White</Color><Manufacturer>Maker</Manufacturer><PermeabilityFactor>0.01</PermeabilityFactor>"
               "</Material>";
    std::ofstream(lib.dir.path / "cell.xml")
        << "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:x\"><Optical><Layer>" << walls
        << "<Geometry><CellularShadeCellHeight unit=\"Millimeter\">20</CellularShadeCellHeight>"
           "<CellularShadeCellInnerWallLength unit=\"Millimeter\">8</CellularShadeCellInnerWallLength>"
           "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Millimeter\">12.5</CellularShadeCellSideWallLength>"
           "</Geometry></Layer></Optical></WindowElement>\n";

    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kFabric, "Cell fabric", 0.1f, 0.15f, 0.6f, 0.9f);
    testing_support::AddShadingLayer(lib, kCellShade, "Single cell", SHADETYPE_BSDF_XML, kFabric);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell.xml' WHERE ID = 80");
    AddDouble(kPlain, false);
    AddDouble(kShaded, true);
    lib.db.CommitTrans();
  }
  ~CellularIterationTest() override {
    SetCellularShadeServices(savedServices);
    SetCellularShadeIteration(savedIteration);
    RunningProgram().m_strDebugFolder = savedDebug;
    SetShadingLayerLookup(nullptr);
    SetShadingLayerPreparer(nullptr);
    SetBsdfPathOpticalCalcs(nullptr);
    TheShadeDeviceTable().Clear();
  }

  // Clear 3 / 12.7 air / clear 3, and with the shade: 20 mm of air, then the shade indoors.
  void AddDouble(int id, bool shaded) {
    AddSystem(id, "Double " + std::to_string(id), shaded ? 3 : 2);
    GlzSysLibraryFixture::AddLayer(id, 0, kFlatClear3, false);
    GlzSysLibraryFixture::AddLayer(id, 1, kFlatClear3, false);
    AddGap(id, 0, kAir, 12.7f);
    if (!shaded) return;
    GlzSysLibraryFixture::AddLayer(id, 2, kCellShade, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) +
            ", 3, 80, 0, 0, 0, 0)");
    AddGap(id, 1, kAir, 20.0f);
  }
  int Calc(int id) {
    CGlzSysRS rs;
    EXPECT_TRUE(rs.SelectState(id, 0));
    return rs.Calc(true, false, nullptr);
  }
  // A stand-in that runs the real KALDE for its first `good` runs and then fails with body.
  // A KALDE whose first good runs are the real program's and whose later runs are body's. With
  // handOver, the last good run, once done, makes "first-done" in the folder and waits for "go".
  std::string FailingKalde(const std::string& name, int good, const std::string& body, bool handOver = false) {
    const fs::path folder = lib.dir.path / name;
    fs::create_directories(folder);
    const fs::path program = folder / "kalde";
    std::ofstream(program) << "#!/bin/sh\n"
                              "if [ \"$1\" = -version ]; then echo 'KALDE version 7.5.3.0'; exit 0; fi\n"
                              "d='" + folder.string() + "'\n"
                              "n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
                              "if [ $n -le " + std::to_string(good) + " ]; then\n" +
                                  (handOver ? "'" KALDE_PROGRAM "' \"$@\"; rc=$?; touch \"$d/first-done\"\n"
                                              "while [ ! -e \"$d/go\" ]; do sleep 0.05; done; exit $rc\n"
                                            : "exec '" KALDE_PROGRAM "' \"$@\"\n") +
                                  "fi\n"
                              "while [ $# -gt 0 ]; do case \"$1\" in -log) log=\"$2\"; shift;; -kldx) model=\"$2\"; shift;;"
                              " esac; shift; done\n" +
                                  body + "\n";
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  }
  // A KALDE that runs the real program and then multiplies each U-factor of its results by
  // the factor that the awk expression `factor` gives for run n (1, 2, ...).
  std::string ScalingKalde(const std::string& name, const std::string& factor) {
    const fs::path folder = lib.dir.path / name;
    fs::create_directories(folder);
    const fs::path program = folder / "kalde";
    std::ofstream(program)
        << "#!/bin/sh\n"
           "if [ \"$1\" = -version ]; then echo 'KALDE version 7.5.3.0'; exit 0; fi\n"
           "d='" + folder.string() + "'\n"
           "n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
           "'" KALDE_PROGRAM "' \"$@\" || exit $?\n"
           "while [ $# -gt 0 ]; do case \"$1\" in -kldx) model=\"$2\"; shift;; esac; shift; done\n"
           "awk -v n=\"$n\" '{ f = " + factor + "; out = \"\"; s = $0;"
           " while (match(s, /value=\"[^\"]*\"/)) { pre = substr(s, 1, RSTART - 1); v = substr(s, RSTART + 7, RLENGTH - 8);"
           " if (pre ~ /U-factor units=\"W\\/m2-K\" $/) v = sprintf(\"%.6f\", v * f);"
           " out = out pre \"value=\\\"\" v \"\\\"\"; s = substr(s, RSTART + RLENGTH) } print out s }'"
           " \"$model\" > \"$model.scaled\" && mv \"$model.scaled\" \"$model\"\n";
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  }
};

}  // namespace

// The iteration settles on a conductivity that KALDE's last results give back, and the shade
// lowers the double glazing's U.
TEST_F(CellularIterationTest, ConvergesAndTheShadeLowersTheU) {
  ASSERT_EQ(Calc(kPlain), 0) << Messages();
  const float uPlain = Row(kPlain)->m_UvalCenterWinter;
  EXPECT_NEAR(uPlain, 2.7f, 0.3f);

  TheEngineState().SolveCount = 0;
  ASSERT_EQ(Calc(kShaded), 0) << Messages();
  EXPECT_EQ(Messages().find("non-convergence"), std::string::npos) << Messages();
  EXPECT_EQ(generated.size(), 1u);
  const auto row = Row(kShaded);
  EXPECT_TRUE(row->IsUpToDate());
  const float uShaded = row->m_UvalCenterWinter;
  EXPECT_LT(uShaded, uPlain);
  // At most the resistance of still air in the 20 mm gap and in the cell is added.
  constexpr float kStillAir = 0.024f;
  EXPECT_GT(uShaded, 1.0f / (1.0f / uPlain + 0.020f / kStillAir + kCellDepth * 0.001f / kStillAir));
  // More than the two solves of the cases: the U-factor case repeated with KALDE's conductivity.
  EXPECT_GT(TheEngineState().SolveCount, 2);

  // The last KALDE results give the conductivity the shade settled on, within the tolerance.
  float rSystem = 0, rOut = 0, rIn = 0;
  int direction = -1;
  ASSERT_EQ(fenrik::shading::getKaldeTemplateResults(&rSystem, &rOut, &rIn, &direction), 0);
  const float kKalde = kCellDepth * 0.001f / (rSystem - rOut - rIn);
  const float kSettled = TheF4Model().Current.Layer[2].Conductivity;
  EXPECT_NEAR(kSettled, kKalde, 0.011f);
  std::printf("bare double U %.4f, with the cellular shade U %.4f, shade k %.5f W/mK (KALDE %.5f), %d solves\n",
              uPlain, uShaded, kSettled, kKalde, TheEngineState().SolveCount);
  EXPECT_GT(kSettled, 0.03f);
  EXPECT_LT(kSettled, 0.5f);
  // The template's films are those of the solver's last solve: the indoor one at room air.
  const std::string model = ReadAll(fenrik::shading::KaldeTemplatePath());
  EXPECT_NE(model.find("Temperature=\"21.000000\""), std::string::npos);
  EXPECT_EQ(ReadAll(lib.dir.path / "Debug" / "template.log").find("quartz lamp 42"), std::string::npos);
}

// The shade's conductivity the iteration starts from is a guess. One that lies within the
// tolerance of the conductivity KALDE gives the cell is not taken for it: the stored U rests on
// KALDE's conductivity, as with a guess far from it, and both calculations store the same.
TEST_F(CellularIterationTest, AStartingConductivityNearKaldesIsNotTakenForIt) {
  ASSERT_EQ(Calc(kShaded), 0) << Messages();
  const float uFar = Row(kShaded)->m_UvalCenterWinter;
  const float kFar = TheF4Model().Current.Layer[2].Conductivity;
  ASSERT_GT(std::fabs(kFar - 0.2f), 0.02f) << "the file's 0.2 is a guess far from the cell's " << kFar;
  const float start = kFar + 0.006f;
  startConductivity = std::to_string(start);
  TheEngineState().SolveCount = 0;
  ASSERT_EQ(Calc(kShaded), 0) << Messages();
  const float kNear = TheF4Model().Current.Layer[2].Conductivity;
  EXPECT_NEAR(kNear, kFar, 0.002f) << "start " << start;
  EXPECT_GT(std::fabs(kNear - start), 0.004f) << "start " << start;
  EXPECT_NEAR(Row(kShaded)->m_UvalCenterWinter, uFar, 0.002f);
  // The U-factor case solved again with KALDE's conductivity, then the solar case.
  EXPECT_GT(TheEngineState().SolveCount, 2);
  EXPECT_TRUE(Row(kShaded)->IsUpToDate());
}

// A KALDE run of the iteration that fails, in any way, fails the calculation: its message is
// shown and the stored results are no longer current.
TEST_F(CellularIterationTest, AFailedRunFailsTheCalculation) {
  struct Case {
    const char* name;
    std::string body;
    const char* message;
    int timeout;
  };
  const std::string goodLog = "printf 'k\\nr\\n%s\\nCalculation complete.\\n0\\n' \"$model\" > \"$log\"";
  const Case cases[] = {
      {"exit1", goodLog + "; exit 1", "exit code 1", 600},
      {"nolog", "exit 0", "KALDE wrote no log", 600},
      {"nostatus", "printf 'k\\nr\\n' > \"$log\"", "has no status line", 600},
      // The time-out is set once the real first run is over (however long it took).
      {"sleeps", "exec sleep 300", "time-out of 30 seconds", 30},
  };
  IniFile& ini = RunningProgram().m_IniFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ini.SetString(kSettingsSection, "KaldePath", KALDE_PROGRAM);
    ini.SetInt(kSettingsSection, "KaldeTimeoutSeconds", 600);
    ASSERT_EQ(Calc(kShaded), 0) << Messages();
    ASSERT_TRUE(Row(kShaded)->IsUpToDate());

    // The first run (of the new template) succeeds, the first of the iteration fails.
    const bool shortTimeout = c.timeout < 600;
    ini.SetString(kSettingsSection, "KaldePath", FailingKalde(c.name, 1, c.body, shortTimeout));
    ui.calls.clear();
    // A short time-out applies from the failing run on: the real run before it may take long on
    // a loaded machine. Each run reads the setting when it starts.
    std::atomic<bool> calcDone{false};
    std::thread handOver;
    if (shortTimeout)
      handOver = std::thread([&] {
        const fs::path folder = lib.dir.path / c.name;
        while (!calcDone && !fs::exists(folder / "first-done"))
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ini.SetInt(kSettingsSection, "KaldeTimeoutSeconds", c.timeout);
        std::ofstream(folder / "go") << "go";
      });
    Calc(kShaded);
    calcDone = true;
    if (handOver.joinable()) handOver.join();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("Failed to call KALDE"), std::string::npos) << Messages();
    EXPECT_FALSE(Row(kShaded)->IsUpToDate());
  }
}

// Results that KALDE never confirmed fail the calculation as a failed run does: an iteration
// that does not settle within its maximum (U-factors scaled up and down in turn), and a shade
// whose conductance KALDE gives as zero or negative (the system's U far above the films').
// Nothing of the failed calculation is stored: the row keeps its former results, marked out of
// date.
TEST_F(CellularIterationTest, AnUnconfirmedResultFailsTheCalculation) {
  const struct {
    const char* name;
    const char* factor;
    const char* message;
  } cases[] = {
      {"alternating", "(n % 2 == 1) ? 1.15 : 0.85", "Error: non-convergence within maximum iteration"},
      {"negative", "1000", "Error: The conductance for this cellular shade is zero or negative"},
  };
  IniFile& ini = RunningProgram().m_IniFile;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ini.SetString(kSettingsSection, "KaldePath", KALDE_PROGRAM);
    ASSERT_EQ(Calc(kShaded), 0) << Messages();
    ASSERT_TRUE(Row(kShaded)->IsUpToDate());
    const float uConverged = Row(kShaded)->m_UvalCenterWinter;
    const float shgcConverged = Row(kShaded)->m_SHGC;

    ini.SetString(kSettingsSection, "KaldePath", ScalingKalde(c.name, c.factor));
    ui.calls.clear();
    EXPECT_NE(Calc(kShaded), 0) << Messages();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    const auto row = Row(kShaded);
    EXPECT_FALSE(row->IsUpToDate());
    EXPECT_EQ(row->m_UvalCenterWinter, uConverged);
    EXPECT_EQ(row->m_SHGC, shgcConverged);
  }
}

// A template that cannot take the solver's films (its results are gone) fails the calculation
// too; a system without a cellular shade does no KALDE work at all.
TEST_F(CellularIterationTest, NoModelNoIteration) {
  int layer = 5;
  std::int32_t shade = 5;
  EXPECT_EQ(fenrik::shading::getNumberOfIterations(kPlain, &layer, &shade), 1);
  EXPECT_EQ(layer, -1);
  EXPECT_EQ(shade, -1);
  EXPECT_EQ(fenrik::shading::getNumberOfIterations(9999, &layer, &shade), 1);
  EXPECT_EQ(fenrik::shading::updateKLDXfileWResults(9999, 0), -1);
  EXPECT_EQ(fenrik::shading::getNumberOfIterations(kShaded, &layer, &shade), 15);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(shade, kCellShade);

  // KALDE not at the stored path and none beside the program: the user is asked, says No.
  RunningProgram().m_IniFile.SetString(kSettingsSection, "KaldePath", (lib.dir.path / "nowhere" / "kalde").string());
  ui.calls.clear();
  EXPECT_EQ(Calc(kShaded), -1);
  EXPECT_FALSE(ui.CallsOf("AskYesNo").empty()) << Messages();
}

// What the model writing does for each kind of cellular layer: a pleated shade needs no model
// and no iteration, a layer of a KALDE model file has its file run, other cell kinds and
// missing layers are refused; the template of an earlier shade never survives.
TEST_F(CellularIterationTest, ModelWritingByKindOfLayer) {
  const std::string templatePath = fenrik::shading::KaldeTemplatePath();
  const auto layerFile = [&](int id, const std::string& file, const std::string& firstMaterial, int materials) {
    std::string walls;
    for (int k = 1; k <= materials; ++k)
      walls += "<Material LayerNumber=\"" + std::to_string(k) + "\">" + (k == 1 ? firstMaterial : "") +
               "<Name>w</Name><EmissivityFront>0.9</EmissivityFront><EmissivityBack>0.9</EmissivityBack>"
               "<PermeabilityFactor>0.01</PermeabilityFactor></Material>";
    std::ofstream(lib.dir.path / file)
        << "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:x\"><Optical><Layer>" << walls
        << "<Geometry><CellularShadeCellHeight unit=\"Millimeter\">20</CellularShadeCellHeight>"
           "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Millimeter\">12.5</CellularShadeCellSideWallLength>"
           "</Geometry></Layer></Optical></WindowElement>\n";
    testing_support::AddShadingLayer(lib, id, "Layer " + std::to_string(id), SHADETYPE_BSDF_XML, kFabric);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = '" + file + "' WHERE ID = " + std::to_string(id));
  };
  layerFile(81, "pleated.xml", "<DeviceType>Pleated Shade</DeviceType>", 1);
  layerFile(82, "stacked.xml", "<DeviceType>Cellular Shade</DeviceType><DeviceTypeDetail>2 Stacked Cells</DeviceTypeDetail>",
            7);

  // The single cell writes and runs its template.
  ASSERT_EQ(fenrik::shading::createKLDXfile(kCellShade), 0) << Messages();
  const std::string single = ReadAll(templatePath);
  EXPECT_NE(single.find("<Results>"), std::string::npos);

  // Pleated: 0, no template left, and the engine does not iterate.
  EXPECT_EQ(fenrik::shading::createKLDXfile(81), 0);
  EXPECT_FALSE(fs::exists(templatePath));
  AddSystem(95, "Pleated indoors", 3);
  GlzSysLibraryFixture::AddLayer(95, 0, kFlatClear3, false);
  GlzSysLibraryFixture::AddLayer(95, 1, kFlatClear3, false);
  GlzSysLibraryFixture::AddLayer(95, 2, 81, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (95, 3, 81, 0, 0, 0, 0)");
  AddGap(95, 0, kAir, 12.7f);
  AddGap(95, 1, kAir, 20.0f);
  int layer = 0;
  std::int32_t shade = 0;
  EXPECT_EQ(fenrik::shading::getNumberOfIterations(95, &layer, &shade), 1);

  // Two stacked cells have no model: refused, nothing run.
  EXPECT_EQ(fenrik::shading::createKLDXfile(82), -1);
  EXPECT_FALSE(fs::exists(templatePath));

  // A layer of a KALDE model file: its file becomes the template and is run.
  std::ofstream(lib.dir.path / "cell.kldx") << single;
  testing_support::AddShadingLayer(lib, 83, "KALDE cell", SHADETYPE_KALDE_FILE, kFabric);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell.kldx' WHERE ID = 83");
  ASSERT_EQ(fenrik::shading::createKLDXfile(83), 0) << Messages();
  EXPECT_NE(ReadAll(templatePath).find("<Results>"), std::string::npos);

  // A layer that does not exist.
  ui.calls.clear();
  EXPECT_EQ(fenrik::shading::createKLDXfile(9999), -1);
  EXPECT_NE(Messages().find("Shade ID = 9999 doesn't exist"), std::string::npos) << Messages();
}

// The copy of a KALDE model file logs each way it fails: a layer that is not there, a file that
// is not there, and a shading-layer table that cannot be read.
TEST_F(CellularIterationTest, KaldeModelFileFailuresAreLogged) {
  const bool savedCreate = thePreferences.CreateLogFile;
  const std::string savedLog = GetLogPathOverride();
  const fs::path log = lib.dir.path / "program.log";
  thePreferences.CreateLogFile = true;
  SetLogPathOverride(log.string());
  const auto logged = [&] {
    CloseCachedLogHandles();
    const std::string text = ReadAll(log);
    fs::remove(log);
    return text;
  };
  std::ofstream(lib.dir.path / "cell.kldx") << "<?xml version=\"1.0\"?><KALDE-XML/>";
  testing_support::AddShadingLayer(lib, 83, "KALDE cell", SHADETYPE_KALDE_FILE, kFabric);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell.kldx' WHERE ID = 83");
  testing_support::AddShadingLayer(lib, 84, "KALDE cell gone", SHADETYPE_KALDE_FILE, kFabric);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'gone.kldx' WHERE ID = 84");
  RunningProgram().GetDebugFolder();

  EXPECT_EQ(fenrik::shading::createKaldeKLDXfile(83), 0);
  EXPECT_EQ(ReadAll(fenrik::shading::KaldeTemplatePath()), ReadAll(lib.dir.path / "cell.kldx"));
  EXPECT_NE(logged().find("End CGlzSysRS::createKaldeKLDXfile returning: 0"), std::string::npos);

  const struct {
    int id;
    const char* text;
  } cases[] = {
      {9998, "if(!shade.FindID(shadeId4CellularShade))"},
      {84, "if(!CopyFile(shade.GetBSDFPath(), outKLDXfile, FALSE))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fenrik::shading::createKaldeKLDXfile(c.id), -1) << c.text;
    const std::string text = logged();
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_NE(text.find("End CGlzSysRS::createKaldeKLDXfile returning: -1"), std::string::npos) << text;
  }

  lib.Run("DROP TABLE ShadingLayer");
  EXPECT_EQ(fenrik::shading::createKaldeKLDXfile(83), -1);
  const std::string text = logged();
  EXPECT_NE(text.find("CGlzSysRS::createKaldeKLDXfile threw DAO Error:  First error code: "), std::string::npos)
      << text;
  EXPECT_NE(text.find(" First error message: "), std::string::npos) << text;

  SetLogPathOverride(savedLog);
  thePreferences.CreateLogFile = savedCreate;
}

// The two model builders by shading-layer ID: the single cell of the layer's description
// written as the template (one hexagonal cavity), a cell in cell refused for a description
// without the outer cavity, and a layer that is not there refused.
TEST_F(CellularIterationTest, ModelBuildersByLayer) {
  const std::string templatePath = fenrik::shading::KaldeTemplatePath();
  ASSERT_EQ(fenrik::shading::buildSingleCellModel(kCellShade), 0) << Messages();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(templatePath.c_str()));
  const pugi::xml_node polygons = doc.child("KALDE-XML").child("Polygons");
  ASSERT_EQ(std::distance(polygons.children("Polygon").begin(), polygons.children("Polygon").end()), 1);
  const pugi::xml_node cell = polygons.child("Polygon");
  EXPECT_EQ(std::distance(cell.children("Point").begin(), cell.children("Point").end()), 6);
  // P4 of the cell 20 high, inner wall 8, side wall 12.5: (8 + 7.5, 10).
  bool found = false;
  for (const pugi::xml_node p : cell.children("Point"))
    found = found || (std::fabs(p.attribute("x").as_double() - 15.5) < 1e-6 && std::fabs(p.attribute("y").as_double() - 10) < 1e-6);
  EXPECT_TRUE(found);

  fs::remove(templatePath);
  EXPECT_EQ(fenrik::shading::buildCellInCellModel(kCellShade), -1);
  EXPECT_FALSE(fs::exists(templatePath));
  EXPECT_EQ(fenrik::shading::buildSingleCellModel(9999), -1);
  EXPECT_EQ(fenrik::shading::buildCellInCellModel(9999), -1);
  EXPECT_FALSE(fs::exists(templatePath));
}
