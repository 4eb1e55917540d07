// KALDE runs on the model of a shade cell: the real stand-in program on the generated template
// against the flat-layer heat balance, and stand-ins that fail in every way a run can fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "../../support/TestLibraryDatabase.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "CellFixture.h"
#include "shading/kalde/CellularKaldeModel.h"
#include "shading/kalde/KaldeRuns.h"

using namespace fenrik::shading;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "quartz lamp 42";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CellularShadeDescription Cell(int kind, float height, float inner, std::vector<float> sides, int materials) {
  return celltest::Cell(kind, height, inner, std::move(sides), materials, [](int) { return std::pair{0.9f, 0.9f}; });
}

class KaldeRunsTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir{"fenrik-kalde-runs-"};
  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};
  std::string savedDebug = RunningProgram().m_strDebugFolder;
  std::string savedLog = GetLogPathOverride();
  bool savedDebugMode = thePreferences.DebugMode;

  KaldeRunsTest() {
    RunningProgram().m_strDebugFolder = (dir.path / "Debug").string() + "/";
    SetLogPathOverride((dir.path / "program.log").string());
    Ini().SetString(kSettingsSection, "KaldePath", KALDE_PROGRAM);
    Ini().SetString(kSettingsSection, "KaldePassword", kPassword);
    Ini().SetInt(kSettingsSection, "KaldeTimeoutSeconds", 600);
  }
  ~KaldeRunsTest() override {
    RunningProgram().m_strDebugFolder = savedDebug;
    CloseCachedLogHandles();
    SetLogPathOverride(savedLog);
    thePreferences.DebugMode = savedDebugMode;
  }
  static IniFile& Ini() { return RunningProgram().m_IniFile; }
  std::string Debug() const { return RunningProgram().m_strDebugFolder; }
  std::string Messages() const {
    std::string all;
    for (const auto& call : ui.calls) all += call.text + "\n";
    return all;
  }
  // A stand-in named kalde in a folder of its own: answers -version, notes its command line, the
  // password file's mode and text, then runs body (with $log and $model set).
  std::string FakeKalde(const std::string& name, const std::string& body) {
    const fs::path folder = dir.path / name;
    fs::create_directories(folder);
    const fs::path program = folder / "kalde";
    std::ofstream(program) << "#!/bin/sh\n"
                              "if [ \"$1\" = -version ]; then echo 'KALDE version 7.5.3.0'; exit 0; fi\n"
                              "d='" + folder.string() + "'\n"
                              "tr '\\0' ' ' < /proc/$$/cmdline > \"$d/argv.txt\"\n"
                              "echo $$ > \"$d/pid.txt\"\n"
                              "while [ $# -gt 0 ]; do case \"$1\" in -pwfile) pw=\"$2\"; shift;; -log) log=\"$2\"; shift;;"
                              " -kldx) model=\"$2\"; shift;; esac; shift; done\n"
                              "stat -c %a \"$pw\" > \"$d/pwmode.txt\"; cat \"$pw\" > \"$d/pw.txt\"; echo \"$pw\" > \"$d/pwpath.txt\"\n" +
                                  body + "\n";
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  }
  void WriteTemplate(const CellularShadeDescription& cell, KaldeModel* keep = nullptr) {
    KaldeModel model;
    ASSERT_TRUE(cell.CellKind == 0 ? BuildSingleCellModel(cell, model) : BuildCellInCellModel(cell, model));
    if (keep) *keep = model;
    ASSERT_EQ(writeKLDXTemplate(model, KaldeTemplatePath()), 0);
  }
};

// The projected (on y) and total lengths of the tagged indoor segments of a model.
struct Lengths {
  double projected = 0.0, total = 0.0;
};
Lengths TaggedLengths(const KaldeModel& model) {
  Lengths l;
  for (const KaldeModelPolygon& p : model)
    for (const KaldeBoundarySegment& s : p.Segments)
      if (s.UFactorTag == "Frame") {
        l.projected += std::fabs(s.To.y - s.From.y);
        l.total += std::hypot(s.To.x - s.From.x, s.To.y - s.From.y);
      }
  return l;
}

double Depth(const KaldeModel& model) {
  double lo = 1e30, hi = -1e30;
  for (const KaldeModelPolygon& p : model)
    for (const KaldeModelPoint& q : p.Points) {
      lo = std::min(lo, q.x);
      hi = std::max(hi, q.x);
    }
  return (hi - lo) * 0.001;  // m
}

}  // namespace

TEST(KaldeLog, StatusLineAfterTheModelLine) {
  struct Case {
    const char* what;
    const char* text;
    bool found, succeeded;
    int errors = -2;  // the count read (-1: unreadable); -2: not checked
  };
  const Case cases[] = {
      {"complete", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n0\n", true, true},
      {"case of the status ignored", "KALDE\nrun\n/D/TEMPLATE.KLDX  \ncalculation complete.  \r\n0\r\n", true, true},
      {"errors counted", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n2\n", true, false},
      {"failed", "KALDE\nrun\n/d/template.kldx\nCalculation failed: no password was supplied.\n1\n", true, false},
      {"no count", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n", true, false},
      {"count not a number", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\nnone\n", true, false},
      {"count beyond int", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n7.77778e+39\n", true, false, -1},
      {"count just beyond int", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n2147483648\n", true, false, -1},
      {"largest count", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n2147483647\n", true, false,
       2147483647},
      {"negative count", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n-3\n", true, false, -1},
      {"count not whole", "KALDE\nrun\n/d/template.kldx\nCalculation complete.\n0.5\n", true, false, -1},
      {"model line in the heading only", "/d/template.kldx\nCalculation complete.\n0\n", false, false},
      {"no model line", "KALDE\nrun\nCalculation complete.\n0\n", false, false},
      {"model line last", "KALDE\nrun\n/d/template.kldx\n", false, false},
      {"empty", "", false, false},
      {"the last report counts", "a\nb\n/d/template.kldx\nCalculation complete.\n0\n/d/template.kldx\nCalculation failed\n1\n",
       true, false},
  };
  for (const Case& c : cases) {
    const KaldeLogStatus s = ReadKaldeLog(c.text);
    EXPECT_EQ(s.found, c.found) << c.what;
    EXPECT_EQ(s.Succeeded(), c.succeeded) << c.what;
    if (c.errors != -2) {
      EXPECT_EQ(s.errors, c.errors) << c.what;
    }
  }
}

// The generated model of a single cell and a cell in cell, run by the stand-in: the cell's U lies
// between that of still air filling the cell and that of the two films alone; the effective
// conductivity from the cell's resistance, put back into a flat layer between the two films,
// gives KALDE's U; and it stays a property of the cell when the films change.
TEST_F(KaldeRunsTest, CellRunsGiveAFlatLayerConductivityThatReproducesTheirU) {
  struct Case {
    const char* what;
    CellularShadeDescription cell;
  };
  const Case cases[] = {
      {"single cell 20 / 8 / 12.5", Cell(0, 20.0f, 8.0f, {12.5f}, 3)},
      {"single cell 30 / 10 / 17", Cell(0, 30.0f, 10.0f, {17.0f}, 3)},
      {"cell in cell 20 / 8 / 12.5 / 14", Cell(1, 20.0f, 8.0f, {12.5f, 14.0f}, 5)},
  };
  constexpr double kAir = 0.0241;  // W/mK near 0 degrees C
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KaldeModel model;
    WriteTemplate(c.cell, &model);
    ASSERT_EQ(callKALDE(0, -1), 0) << Messages();
    // The run read its status past the values the stand-in filled in, and kept its log, which
    // names them.
    {
      std::ifstream log(KaldeLogPath(KaldeTemplatePath()));
      std::string line, filled;
      while (std::getline(log, line))
        if (line.rfind("Default used: ", 0) == 0) filled += line + "\n";
      EXPECT_NE(filled.find("Default used: FileVersion 1"), std::string::npos) << filled;
    }
    float rSystem = 0, rOut = 0, rIn = 0;
    int direction = -2;
    ASSERT_EQ(getKaldeTemplateResults(&rSystem, &rOut, &rIn, &direction), 0);
    EXPECT_GE(direction, 0);
    const Lengths l = TaggedLengths(model);
    // The template's films act on the slanted walls: per projected length they are larger.
    const double hOut = 26.0 * l.total / l.projected, hIn = 3.12 * l.total / l.projected;
    EXPECT_NEAR(rOut, 1.0 / hOut, 1e-4 / hOut);
    EXPECT_NEAR(rIn, 1.0 / hIn, 1e-4 / hIn);
    const double u = 1.0 / rSystem, t = Depth(model);
    const double uFilmsOnly = 1.0 / (1.0 / hOut + 1.0 / hIn);
    const double uStillAir = 1.0 / (1.0 / hOut + t / kAir + 1.0 / hIn);
    EXPECT_GT(u, uStillAir);
    EXPECT_LT(u, uFilmsOnly);
    const double kEff = t / (rSystem - rOut - rIn);
    EXPECT_GT(kEff, kAir);
    EXPECT_LT(kEff, 0.5);
    const double uFlat = 1.0 / (1.0 / hOut + t / kEff + 1.0 / hIn);
    std::printf("%s: U %.4f W/m2K, depth %.2f mm, k_eff %.5f W/mK\n", c.what, u, t * 1000.0, kEff);
    EXPECT_NEAR(uFlat, u, 0.005 * u);

    // Other films, as an iteration writes them: the cell's conductivity moves little.
    ShadeFilms films;
    films.tOut = 2.0;
    films.hOut = 6.0;
    films.tIn = 17.0;
    films.hIn = 4.0;
    ASSERT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(KaldeTemplatePath().c_str()));
    const pugi::xml_node out =
        doc.child("KALDE-XML").child("BoundaryConditions").find_child_by_attribute("Name", "ShadeOutE");
    EXPECT_NEAR(out.attribute("H").as_double(), 6.0 * l.projected / l.total, 2e-6);
    EXPECT_STREQ(out.attribute("Temperature").value(), "2.000000");
    ASSERT_EQ(callKALDE(0, 0), 0) << Messages();
    ASSERT_EQ(getKaldeTemplateResults(&rSystem, &rOut, &rIn, &direction), 0);
    EXPECT_NEAR(rOut, 1.0 / 6.0, 1e-4);
    EXPECT_NEAR(rIn, 1.0 / 4.0, 1e-4);
    const double kEff2 = t / (rSystem - rOut - rIn);
    EXPECT_NEAR(kEff2, kEff, 0.25 * kEff);
  }
  // The password reached no log.
  EXPECT_EQ(ReadAll(dir.path / "program.log").find(kPassword), std::string::npos);
  EXPECT_EQ(ReadAll(KaldeLogPath(KaldeTemplatePath())).find(kPassword), std::string::npos);
}

TEST_F(KaldeRunsTest, ThePasswordTravelsInAFileOfTheUserAloneNeverOnTheCommandLine) {
  const std::string program = FakeKalde("recording", "printf 'k\\nr\\n%s\\nCalculation complete.\\n0\\n' \"$model\" > \"$log\"");
  Ini().SetString(kSettingsSection, "KaldePath", program);
  WriteTemplate(Cell(0, 20.0f, 8.0f, {12.5f}, 3));
  ASSERT_EQ(callKALDE(0, 0), 0) << Messages();
  const fs::path folder = fs::path(program).parent_path();
  const std::string argv = ReadAll(folder / "argv.txt");
  EXPECT_NE(argv.find("-pwfile"), std::string::npos) << argv;
  EXPECT_NE(argv.find("-kldx " + KaldeTemplatePath()), std::string::npos) << argv;
  EXPECT_EQ(argv.find(kPassword), std::string::npos) << argv;
  EXPECT_EQ(argv.find(" -pw "), std::string::npos) << argv;
  EXPECT_EQ(ReadAll(folder / "pwmode.txt"), "600\n");
  EXPECT_EQ(ReadAll(folder / "pw.txt"), std::string(kPassword) + "\n");
  // The file was in the debug folder and is gone.
  std::string pwPath = ReadAll(folder / "pwpath.txt");
  pwPath.pop_back();
  EXPECT_EQ(fs::path(pwPath).parent_path().string() + "/", Debug());
  EXPECT_FALSE(fs::exists(pwPath));
  for (const std::string& a : KaldeArguments("/d/p.pw", "/d/template.log", "/d/template.kldx"))
    EXPECT_EQ(a.find(kPassword), std::string::npos);
  EXPECT_EQ(ReadAll(dir.path / "program.log").find(kPassword), std::string::npos);

  // Without a password KALDE is not started, and the message says where to enter it: the
  // Preferences field, and the setting in the settings file the program reads.
  fs::remove(folder / "argv.txt");
  Ini().SetString(kSettingsSection, "KaldePassword", "");
  ui.calls.clear();
  EXPECT_EQ(callKALDE(0, 0), -1);
  EXPECT_EQ(Messages(), KaldePasswordMissingMessage(Ini().GetFileName()) + "\n");
  for (const std::string& where : {std::string("KALDE password on the Thermal Calcs page of Preferences"),
                                   std::string("KaldePassword in the FENRIK7 section of the settings file")})
    EXPECT_NE(Messages().find(where), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(folder / "argv.txt"));
  // The settings file is named by its path.
  EXPECT_NE(KaldePasswordMissingMessage("/home/user/.config/fenrik/f7.ini").find(" /home/user/.config/fenrik/f7.ini."),
            std::string::npos);
}

// Each way a run fails: no result is taken from it and the message says why.
TEST_F(KaldeRunsTest, FailedRunsAreFailures) {
  const std::string goodLog = "printf 'k\\nr\\n%s\\nCalculation complete.\\n0\\n' \"$model\" > \"$log\"";
  struct Case {
    const char* name;
    std::string body;
    const char* message;
    int timeout;
  };
  const Case cases[] = {
      {"exit1", goodLog + "; exit 1", "exit code 1", 600},
      {"nolog", "exit 0", "KALDE wrote no log", 600},
      {"nostatus", "printf 'k\\nr\\n' > \"$log\"", "has no status line", 600},
      {"failedstatus", "printf 'k\\nr\\n%s\\nCalculation failed: bad model\\n1\\n' \"$model\" > \"$log\"",
       "Simulation in KALDE failed.", 600},
      {"errors", "printf 'k\\nr\\n%s\\nCalculation complete.\\n2\\n' \"$model\" > \"$log\"", "Simulation in KALDE failed.",
       600},
      {"sleeps", "exec sleep 60", "time-out of 1 seconds", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.calls.clear();
    const std::string program = FakeKalde(c.name, c.body);
    Ini().SetString(kSettingsSection, "KaldePath", program);
    Ini().SetInt(kSettingsSection, "KaldeTimeoutSeconds", c.timeout);
    WriteTemplate(Cell(0, 20.0f, 8.0f, {12.5f}, 3));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(callKALDE(0, 0), -1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    EXPECT_LT(seconds, 30.0);
    const fs::path folder = fs::path(program).parent_path();
    if (c.timeout == 1) {
      // The child was ended and reaped.
      const int pid = std::stoi(ReadAll(folder / "pid.txt"));
      EXPECT_NE(::kill(pid, 0), 0);
    }
    // The password file is gone whatever happened.
    std::string pwPath = ReadAll(folder / "pwpath.txt");
    if (!pwPath.empty()) pwPath.pop_back();
    EXPECT_FALSE(pwPath.empty());
    EXPECT_FALSE(fs::exists(pwPath));
  }
  // A program that is not there, or a path that is not absolute.
  for (const std::string& path : {(dir.path / "missing" / "kalde").string(), std::string("kalde")}) {
    ui.calls.clear();
    Ini().SetString(kSettingsSection, "KaldePath", path);
    EXPECT_EQ(callKALDE(0, 0), -1) << path;
  }
  // No template.
  fs::remove(KaldeTemplatePath());
  Ini().SetString(kSettingsSection, "KaldePath", KALDE_PROGRAM);
  EXPECT_EQ(callKALDE(0, 0), -1);
}

// A model whose polygons overlap is no model: KALDE refuses it, and the run fails with the
// reason in the program's log rather than storing a result.
TEST_F(KaldeRunsTest, AModelWithOverlappingPolygonsFails) {
  KaldeModel model;
  ASSERT_TRUE(BuildCellInCellModel(Cell(1, 20.0f, 8.0f, {12.5f, 14.0f}, 5), model));
  // The fabric of the inner cell's outdoor wall (polygon 8) pushed 1 mm into the cell's cavity.
  for (KaldeModelPoint& p : model[7].Points) p.x += 1.0;
  ASSERT_EQ(writeKLDXTemplate(model, KaldeTemplatePath()), 0);
  EXPECT_EQ(callKALDE(0, -1), -1);
  EXPECT_NE(Messages().find("Simulation in KALDE failed."), std::string::npos) << Messages();
  const std::string log = ReadAll(KaldeLogPath(KaldeTemplatePath()));
  EXPECT_NE(log.find("the geometry does not close: polygons 1 and 8 overlap"), std::string::npos) << log;
}

TEST_F(KaldeRunsTest, ResultsAndFilmsNeedEveryValue) {
  const auto write = [&](const std::string& results) {
    std::ofstream(KaldeTemplatePath())
        << "<?xml version=\"1.0\"?><KALDE-XML><BoundaryConditions>"
           "<BoundaryCondition Name=\"ShadeOutE\" Type=\"0\" H=\"20.000000\" Temperature=\"-18.000000\"/>"
           "<BoundaryCondition Name=\"ShadeInE\" Type=\"0\" H=\"2.500000\" Temperature=\"21.000000\"/>"
           "</BoundaryConditions>" +
               results + "</KALDE-XML>";
  };
  const std::string projected = "<Projection><Length-type>Projected Y</Length-type><Length units=\"mm\" "
                                "value=\"800\"/><U-factor units=\"W/m2-K\" value=\"2\"/></Projection>";
  const std::string total =
      "<Projection><Length-type>Total length</Length-type><Length units=\"mm\" value=\"1000\"/></Projection>";
  const auto results = [](const std::string& projections, const std::string& cavities = "") {
    return "<Results><Case><U-factors><Tag>Frame</Tag>" + projections + "</U-factors><FrameCavities>" + cavities +
           "</FrameCavities></Case></Results>";
  };
  RunningProgram().GetDebugFolder();

  write(results(projected + total, "<FrameCavity HeatFlowDirection=\"Up\"/><FrameCavity HeatFlowDirection=\"left\"/>"));
  float rs = 0, ro = 0, ri = 0;
  int d = -2;
  ASSERT_EQ(getKaldeTemplateResults(&rs, &ro, &ri, &d), 0);
  EXPECT_FLOAT_EQ(rs, 0.5f);
  // Projected 800 of a total 1000 scale both film resistances by 0.8.
  EXPECT_FLOAT_EQ(ro, 0.8f / 20.0f);
  EXPECT_FLOAT_EQ(ri, 0.8f / 2.5f);
  EXPECT_EQ(d, 1);

  ShadeFilms films;
  films.tOut = 3.5;
  films.hOut = 10.0;
  films.tIn = 19.25;
  films.hIn = -5.0;
  ASSERT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(KaldeTemplatePath().c_str()));
  const pugi::xml_node bcs = doc.child("KALDE-XML").child("BoundaryConditions");
  EXPECT_STREQ(bcs.find_child_by_attribute("Name", "ShadeOutE").attribute("H").value(), "8.000000");
  EXPECT_STREQ(bcs.find_child_by_attribute("Name", "ShadeOutE").attribute("Temperature").value(), "3.500000");
  EXPECT_STREQ(bcs.find_child_by_attribute("Name", "ShadeInE").attribute("H").value(), "4.000000");
  EXPECT_STREQ(bcs.find_child_by_attribute("Name", "ShadeInE").attribute("Temperature").value(), "19.250000");

  // Missing pieces give no result, and no update.
  struct Case {
    const char* what;
    std::string results;
    bool readable, updatable;
  };
  const Case cases[] = {
      {"no results", "", false, false},
      {"no total length", results(projected), false, false},
      {"no projection", results(total), false, false},
      {"U not a number", results("<Projection><Length-type>Projected Y</Length-type><Length units=\"mm\" value=\"800\"/>"
                                 "<U-factor units=\"W/m2-K\" value=\"n/a\"/></Projection>" + total),
       false, true},
      {"zero U", results("<Projection><Length-type>Projected Y</Length-type><Length units=\"mm\" value=\"800\"/>"
                         "<U-factor units=\"W/m2-K\" value=\"0\"/></Projection>" + total),
       false, true},
  };
  for (const Case& c : cases) {
    write(c.results);
    const std::string before = ReadAll(KaldeTemplatePath());
    EXPECT_EQ(getKaldeTemplateResults(&rs, &ro, &ri, &d), c.readable ? 0 : -1) << c.what;
    EXPECT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), c.updatable ? 0 : -1) << c.what;
    if (!c.updatable) {
      EXPECT_EQ(ReadAll(KaldeTemplatePath()), before) << c.what;
    }
  }
  fs::remove(KaldeTemplatePath());
  EXPECT_EQ(getKaldeTemplateResults(&rs, &ro, &ri, &d), -1);
  EXPECT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), -1);
}

// A template that cannot be written back (here a folder stands where the new text is written
// beside it) keeps its text, and the log says so.
TEST_F(KaldeRunsTest, ATemplateThatCannotBeRewrittenIsLoggedAndKept) {
  const bool savedCreate = thePreferences.CreateLogFile;
  thePreferences.CreateLogFile = true;
  RunningProgram().GetDebugFolder();
  std::ofstream(KaldeTemplatePath())
      << "<?xml version=\"1.0\"?><KALDE-XML><BoundaryConditions>"
         "<BoundaryCondition Name=\"ShadeOutE\" Type=\"0\" H=\"20.000000\" Temperature=\"-18.000000\"/>"
         "</BoundaryConditions><Results><Case><U-factors><Tag>Frame</Tag>"
         "<Projection><Length-type>Projected Y</Length-type><Length units=\"mm\" value=\"800\"/>"
         "<U-factor units=\"W/m2-K\" value=\"2\"/></Projection>"
         "<Projection><Length-type>Total length</Length-type><Length units=\"mm\" value=\"1000\"/></Projection>"
         "</U-factors></Case></Results></KALDE-XML>";
  const std::string before = ReadAll(KaldeTemplatePath());
  fs::create_directories(KaldeTemplatePath() + ".writing");
  ShadeFilms films;
  films.tOut = 3.5;
  films.hOut = 10.0;
  EXPECT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), -1);
  EXPECT_EQ(ReadAll(KaldeTemplatePath()), before);
  CloseCachedLogHandles();
  EXPECT_NE(ReadAll(dir.path / "program.log").find("Problem opening template kldx file second time " + KaldeTemplatePath()),
            std::string::npos)
      << ReadAll(dir.path / "program.log");

  // Once it can be written, the same films go in.
  fs::remove(KaldeTemplatePath() + ".writing");
  EXPECT_EQ(WriteShadeFilms(KaldeTemplatePath(), films), 0);
  EXPECT_NE(ReadAll(KaldeTemplatePath()).find("H=\"8.000000\""), std::string::npos);
  thePreferences.CreateLogFile = savedCreate;
}

// The films from the solver's results: the shade outdoors, between glasses and indoors.
TEST(ShadeFilms, FromTheSolversResults) {
  // Three layers; temperatures rise towards the room, radiosities likewise.
  ShadeSolveResults r;
  r.n = 3;
  r.theta = {260, 262, 270, 272, 280, 282};
  r.radiosity = {250, 255, 265, 300, 320, 360, 380, 420};
  r.q = 40.0;
  r.tOut = -18.0;
  r.tIn = 21.0;
  struct Case {
    int i;
    double tOut, hOut, tIn, hIn;
  };
  const Case cases[] = {
      // Outdoors: the outdoor air and the next layer's front.
      {0, -18.0, 40.0 / (260 - 255.15), 270 - 273.15, 40.0 / (270 - 262.0)},
      // Between glasses.
      {1, 262 - 273.15, 40.0 / (270 - 262.0), 280 - 273.15, 40.0 / (280 - 272.0)},
      // Indoors: the previous layer's back and the room air.
      {2, 272 - 273.15, 40.0 / (280 - 272.0), 21.0, 40.0 / (294.15 - 282.0)},
  };
  for (const Case& c : cases) {
    r.i = c.i;
    ShadeFilms f;
    ASSERT_EQ(ShadeFilmsFromResults(r, f), 0) << c.i;
    EXPECT_NEAR(f.tOut, c.tOut, 1e-9) << c.i;
    EXPECT_NEAR(f.hOut, c.hOut, 1e-9) << c.i;
    EXPECT_NEAR(f.tIn, c.tIn, 1e-9) << c.i;
    EXPECT_NEAR(f.hIn, c.hIn, 1e-9) << c.i;
  }
  r.i = 1;
  r.theta[2] = r.theta[1];
  ShadeFilms f;
  EXPECT_EQ(ShadeFilmsFromResults(r, f), -1);
}
