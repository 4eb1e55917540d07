// Libraries tampered with by hand: a Null, a text, an infinity or an impossible number in a
// column the calculation reads, run through -calcGlz and -calcWin by the program file. Each
// case is either calculated to the clean library's results (the value is not used), calculated
// to finite results (a possible value), or refused with a message naming the table and the
// column and exit code 2, the library's other results unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../window/WindowTestLibrary.h"
#include "../../support/StoredRows.h"
#include "base/CalcInputLimits.h"
#include "database/F5Database.h"

namespace {

using namespace glzsystest;
namespace fs = std::filesystem;

// Systems: a flat-spectrum double glazing, a double with the argon mixture, and doubles with
// an indoor venetian blind, woven shade and perforated screen behind 50 mm of air.
constexpr int kPlain = 1, kMixed = 4, kBlindSystem = 170, kWovenSystem = 171, kScreenSystem = 172;
constexpr int kBlind = 70, kWoven = 71, kScreen = 72;
constexpr int kWindow = 1, kFrame = 901, kDivider = 951;

struct ProgramResult {
  int exitCode = -1;
  std::string errors;
};

ProgramResult RunProgram(const std::vector<std::string>& args, const fs::path& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (!freopen("stderr.txt", "w", stderr)) _exit(127);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(F7_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(F7_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(cwd / "stderr.txt");
  r.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::ifstream log(cwd / "run.log");
  r.errors += std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  return r;
}

class TamperedLibraryTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  TamperedLibraryTest() {
    lib.db.BeginTrans();
    lib.Run("UPDATE GlassList SET ID = " + std::to_string(kFlatClear3) + " WHERE ParentID IN (1, 2)");
    AddSystem(kMixed, "Argon mixture", 2);
    AddLayer(kMixed, 0, kFlatClear3, false);
    AddLayer(kMixed, 1, kFlatClear3, false);
    AddGap(kMixed, 0, kMix, 12.7f);
    AddMaterial(60, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    AddMaterial(61, "Grey thread", 0.5f, 0.0f, 0.3f, 0.9f);
    AddMaterial(62, "Metal sheet", 1.0f, 0.0f, 0.5f, 0.8f);
    AddShadingLayer(kBlind, "Blind 25 mm", 0, 60);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddShadingLayer(kWoven, "Woven screen", 3, 61);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 0.5, 1.5, 0.5, 0, 0.9, 0.9)");
    AddShadingLayer(kScreen, "Perforated sheet", 6, 62);
    lib.Run("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES "
            "(72, 1, 1, 4, 4, 0, 0, 0.8, 0.8)");
    for (int shade : {kBlind, kWoven, kScreen}) AddShadedDouble(100 + shade, shade);

    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 50.0f + 10.0f * s});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f});
    rows.AddWindow(kWindow, 102, 1000, 1500, 1, "One lite");
    rows.AddLite(kWindow, 0, kPlain);
    for (int s = 0; s < 4; ++s) rows.AddFrame(kWindow, s, kFrame + s);
    rows.AddDividers(kWindow, 0, 2, 1, 20.0f, kDivider);
    lib.Run("UPDATE Window SET EnvConditions = 5");
    lib.db.CommitTrans();
  }

  void AddMaterial(int id, const std::string& name, float thickness, float tsol, float r, float e) {
    char sql[900];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, "
                  "Tsol2_d, Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, "
                  "Conductivity, Color, Certification, Status, Timestamp, Specularity, MaterialID, Version) VALUES "
                  "(%d, '%s', 'Maker', 0, 0, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, 0, 0, %.9g, "
                  "%.9g, 160, 0, '', 0, %d, 2, 0, 1)",
                  id, name.c_str(), thickness, tsol, tsol, r, r, tsol, tsol, r, r, e, e, 3000 + id);
    lib.Run(sql);
  }
  void AddShadingLayer(int id, const std::string& name, int type, int material) {
    lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, "
            "Timestamp, BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, "
            "OpticalOpenness) VALUES (" +
            std::to_string(id) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(material) +
            ", 0.1, '', 0, " + std::to_string(4000 + id) + ", NULL, 1, 'P', 'Maker', 'Maker', 1, '', 0)");
  }
  // Flat clear / 12.7 mm air / flat clear / 50 mm air / the shade.
  void AddShadedDouble(int id, int shade) {
    AddSystem(id, "Shaded " + std::to_string(id), 3);
    AddLayer(id, 0, kFlatClear3, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddLayer(id, 2, shade, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) + ", 3, " +
            std::to_string(shade) + ", 10, 10, 0, 0)");
    AddGap(id, 0, kAir, 12.7f);
    AddGap(id, 1, kAir, 50.0f);
  }

  fs::path Folder() { return lib.dir.path; }
  void RunColumns(const std::vector<std::string>& tables);
  ProgramResult Calc(const std::string& file, bool window, int id) {
    return RunProgram({"-db", file, "-idStart", std::to_string(id), "-idStop", std::to_string(id),
                       window ? "-calcWin" : "-calcGlz", "-log", "run.log", "-exit"},
                      Folder());
  }
};

// Every result the calculations store, system by system and window by window.
std::map<std::string, std::string> Results(const std::string& file) {
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file);
  std::map<std::string, std::string> out;
  const auto read = [&](const std::string& key, const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string text;
      for (int i = 1; i < rs.GetFieldCount(); ++i) text += rs.GetFieldValue(i).AsString() + ";";
      out[key + rs.GetFieldValue(0).AsString()] += text;
    }
  };
  read("GlzSys ", "SELECT ID, UvalCenterWinter, SHGC, Tsol, Tvis, RelHeatGain FROM GlzSys WHERE ChromicsIndex = 0");
  read("GlzSys ", "SELECT ParentID, AbsSol, T1Uval, T2Uval FROM GlassList WHERE ChromicsIndex = 0 ORDER BY Index");
  read("Window ", "SELECT ID, UvalWinter, UvalSummer, SHGC, Tvis, CI FROM Window WHERE ChromicsIndex = 0");
  read("Window ", "SELECT ParentID, Uvalue, EdgeUvalue, Area FROM FrameList ORDER BY Index");
  read("Window ", "SELECT ParentID, Uvalue, EdgeUvalue, Area FROM DividerList ORDER BY Index");
  db.Close();
  return out;
}

// How a value is taken: R refused, S calculated to the clean results, C calculated to finite
// results of its own, A either calculated or refused with a message (a value the solver may
// reject, such as the fit coefficients of a gas).
struct Column {
  const char* table;
  const char* column;
  const char* where;
  bool window;  // run -calcWin on the window, else -calcGlz on the system
  int id;
  char negative, zero, huge;
};

const Column kColumns[] = {
    {"Glass", "Thickness", "ID = 30", false, kPlain, 'R', 'R', 'R'},
    {"Glass", "Conductivity", "ID = 30", false, kPlain, 'R', 'R', 'R'},
    {"Glass", "Tsol", "ID = 30", false, kPlain, 'R', 'C', 'R'},
    {"Glass", "Rsol1", "ID = 30", false, kPlain, 'R', 'C', 'R'},
    {"Glass", "Tvis", "ID = 30", false, kPlain, 'R', 'C', 'R'},
    {"Glass", "Tir", "ID = 30", false, kPlain, 'R', 'S', 'R'},
    {"Glass", "emis1", "ID = 30", false, kPlain, 'R', 'C', 'R'},
    {"Glass", "emis2", "ID = 30", true, kWindow, 'R', 'C', 'R'},
    {"SpectralData", "Wavelength", "GlazingID = 130 AND WavelengthIndex = 20", false, kPlain, 'R', 'R', 'R'},
    {"SpectralData", "T", "GlazingID = 130 AND WavelengthIndex = 20", false, kPlain, 'R', 'C', 'R'},
    {"SpectralData", "Rf", "GlazingID = 130 AND WavelengthIndex = 20", false, kPlain, 'R', 'C', 'R'},
    {"SpectralData", "Rb", "GlazingID = 130 AND WavelengthIndex = 20", true, kWindow, 'R', 'C', 'R'},
    {"Gap", "MolecularWeight", "ID = 1", false, kPlain, 'R', 'R', 'R'},
    {"Gap", "ConductivityA", "ID = 1", false, kPlain, 'A', 'A', 'A'},
    {"Gap", "ViscosityA", "ID = 1", false, kPlain, 'A', 'A', 'A'},
    {"Gap", "CpA", "ID = 1", false, kPlain, 'A', 'A', 'A'},
    {"Gap", "SpecificHeatRatio", "ID = 1", false, kPlain, 'R', 'R', 'R'},
    {"Gap", "Pressure", "ID = 1", false, kPlain, 'R', 'A', 'R'},
    {"Gap", "Pressure", "ID = 600", false, kMixed, 'R', 'A', 'R'},
    {"GapMixtures", "Percentage", "ParentID = 600 AND Index = 1", false, kMixed, 'R', 'A', 'R'},
    {"Conditions", "T", "ParentID = 5 AND Index = 2", false, kPlain, 'C', 'C', 'R'},
    {"Conditions", "T", "ParentID = 5 AND Index = 1", true, kWindow, 'C', 'C', 'R'},
    {"Conditions", "Trad", "ParentID = 5 AND Index = 2", false, kPlain, 'C', 'C', 'R'},
    {"Conditions", "Erad", "ParentID = 5 AND Index = 2", false, kPlain, 'R', 'C', 'R'},
    {"Conditions", "AirSpeed", "ParentID = 5 AND Index = 2", false, kPlain, 'R', 'C', 'R'},
    {"Conditions", "RadiationFlux", "ParentID = 5 AND Index = 4", false, kPlain, 'R', 'C', 'R'},
    {"GlzSys", "Tilt", "ID = 1", false, kPlain, 'R', 'C', 'R'},
    {"GapList", "Thickness", "ParentID = 1 AND Index = 1", false, kPlain, 'R', 'R', 'R'},
    {"GapList", "Vvent", "ParentID = 1 AND Index = 1", false, kPlain, 'S', 'S', 'S'},
    {"ShadeList", "At", "ParentID = 170 AND Index = 3", false, kBlindSystem, 'R', 'C', 'R'},
    {"ShadeList", "Ab", "ParentID = 170 AND Index = 3", false, kBlindSystem, 'R', 'C', 'R'},
    {"ShadingLayer", "PermeabilityFactor", "ID = 70", false, kBlindSystem, 'R', 'C', 'R'},
    // The shade materials, read into the layer as a glass is.
    {"ShadeMaterial", "Thickness", "ID = 60", false, kBlindSystem, 'R', 'R', 'R'},
    {"ShadeMaterial", "Conductivity", "ID = 60", false, kBlindSystem, 'R', 'R', 'R'},
    {"ShadeMaterial", "Rsol1_d", "ID = 60", false, kBlindSystem, 'R', 'C', 'R'},
    {"ShadeMaterial", "Rvis2_d", "ID = 60", false, kBlindSystem, 'R', 'C', 'R'},
    {"ShadeMaterial", "emis1", "ID = 60", false, kBlindSystem, 'R', 'C', 'R'},
    {"ShadeMaterial", "Tsol1_d", "ID = 61", false, kWovenSystem, 'R', 'C', 'R'},
    {"ShadeMaterial", "emis2", "ID = 61", false, kWovenSystem, 'R', 'C', 'R'},
    {"ShadeMaterial", "Conductivity", "ID = 62", false, kScreenSystem, 'R', 'R', 'R'},
    {"ShadeMaterial", "Tir", "ID = 62", false, kScreenSystem, 'R', 'C', 'R'},
    // A woven shade's thickness is its own, not its material's.
    {"ShadeMaterial", "Thickness", "ID = 61", false, kWovenSystem, 'S', 'S', 'S'},
    {"VenetianBlinds", "SlatWidth", "ID = 70", false, kBlindSystem, 'R', 'R', 'R'},
    {"VenetianBlinds", "SlatSpacing", "ID = 70", false, kBlindSystem, 'R', 'R', 'R'},
    {"VenetianBlinds", "SlatTilt", "ID = 70", false, kBlindSystem, 'C', 'C', 'R'},
    // Tir, E1 and E2 of the devices are the results their optics write, whatever they held.
    {"VenetianBlinds", "E1", "ID = 70", false, kBlindSystem, 'S', 'S', 'S'},
    {"VenetianBlinds", "Tir", "ID = 70", false, kBlindSystem, 'S', 'S', 'S'},
    {"WovenShades", "ThreadDiameter", "ID = 71", false, kWovenSystem, 'R', 'R', 'R'},
    {"WovenShades", "ThreadSpacing", "ID = 71", false, kWovenSystem, 'R', 'R', 'R'},
    {"WovenShades", "E2", "ID = 71", false, kWovenSystem, 'S', 'S', 'S'},
    {"PerforatedScreens", "E1", "ID = 72", false, kScreenSystem, 'S', 'S', 'S'},
    {"PerforatedScreens", "DimX", "ID = 72", false, kScreenSystem, 'R', 'R', 'R'},
    {"PerforatedScreens", "SpacingX", "ID = 72", false, kScreenSystem, 'R', 'R', 'R'},
    {"Window", "Width", "ID = 1", true, kWindow, 'R', 'R', 'R'},
    {"Window", "Height", "ID = 1", true, kWindow, 'R', 'R', 'R'},
    {"Window", "Tilt", "ID = 1", true, kWindow, 'R', 'C', 'R'},
    {"Window", "NVisionAreas", "ID = 1", true, kWindow, 'R', 'R', 'R'},
    {"FrameList", "Width", "ParentID = 1 AND Index = 1", true, kWindow, 'R', 'A', 'R'},
    // -1 asks for the default dividers of the lite's size.
    {"DividerList", "NHorizontal", "ParentID = 1", true, kWindow, 'C', 'C', 'R'},
    {"DividerList", "NVertical", "ParentID = 1", true, kWindow, 'C', 'C', 'R'},
    {"frame", "Uval", "ID = 901", true, kWindow, 'R', 'R', 'R'},
    // Without an edge correlation the stored edge U-factor is calculated as it is.
    {"frame", "U_edge", "ID = 902", true, kWindow, 'R', 'R', 'R'},
    {"divider", "Uval", "ID = 951", true, kWindow, 'R', 'R', 'R'},
    {"divider", "U_edge", "ID = 951", true, kWindow, 'R', 'R', 'R'},
    {"GlassList", "Flip", "ParentID = 1 AND Index = 1", false, kPlain, 'C', 'S', 'R'},
};

// Runs every value through each column of the tables named.
void TamperedLibraryTest::RunColumns(const std::vector<std::string>& tables) {
  const std::string clean = (Folder() / "clean.db").string();
  lib.db.Close();
  fs::copy_file(Folder() / "lib.db", clean);
  // The clean results, from a copy calculated once.
  const std::string cleanRun = (Folder() / "clean-run.db").string();
  fs::copy_file(clean, cleanRun);
  for (int id : {kPlain, kMixed, kBlindSystem, kWovenSystem, kScreenSystem})
    ASSERT_EQ(Calc(cleanRun, false, id).exitCode, 0) << id << Calc(cleanRun, false, id).errors;
  ASSERT_EQ(Calc(cleanRun, true, kWindow).exitCode, 0) << Calc(cleanRun, true, kWindow).errors;
  const std::map<std::string, std::string> cleanResults = Results(cleanRun);

  struct Value {
    const char* sql;
    char kind;  // 0: the column's own code for negative, zero and huge values
  };
  // Texts, Null and infinities are always refused; "NaN" and "inf" as texts are texts.
  const Value values[] = {{"NULL", 'R'}, {"'abc'", 'R'}, {"'NaN'", 'R'}, {"9e999", 'R'}, {"-9e999", 'R'},
                          {"-1", 0},     {"0", 0},       {"1e30", 0}};
  const std::string file = (Folder() / "case.db").string();
  for (const Column& c : kColumns) {
    if (std::find(tables.begin(), tables.end(), c.table) == tables.end()) continue;
    // A column the calculation does not read is calculated as clean whatever it holds.
    const bool unused = c.negative == 'S' && c.zero == 'S' && c.huge == 'S';
    for (const Value& v : values) {
      const char kind = unused   ? 'S'
                        : v.kind ? v.kind
                        : std::string(v.sql) == "-1" ? c.negative
                        : std::string(v.sql) == "0"  ? c.zero
                                                     : c.huge;
      const std::string change = std::string("UPDATE [") + c.table + "] SET [" + c.column + "] = " + v.sql +
                                 " WHERE " + c.where;
      SCOPED_TRACE(change + (c.window ? " / -calcWin " : " / -calcGlz ") + std::to_string(c.id));
      fs::remove(file);
      fs::copy_file(cleanRun, file);
      {
        CF5Database db;
        db.fenrik::dao::DaoDatabase::Open(file);
        db.Execute(change, fenrik::dao::dbFailOnError);
        db.Close();
      }
      const std::map<std::string, std::string> before = Results(file);
      const ProgramResult run = Calc(file, c.window, c.id);
      const std::map<std::string, std::string> after = Results(file);
      const std::string key = std::string(c.window ? "Window " : "GlzSys ") + std::to_string(c.id);
      const bool refused = run.exitCode == 2;
      if (kind == 'R' || (kind == 'A' && refused)) {
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        if (kind == 'R') {
          // A value that is no number names the table and column; a number outside the limits
          // is named as the user knows it.
          const CalcInputLimit* limit = FindCalcInputLimit(c.table, c.column);
          const bool number = v.sql[0] != 'N' && v.sql[0] != '\'';
          const std::string said = limit && limit->field && number && run.errors.find("of the table") == std::string::npos
                                       ? std::string("the ") + limit->field + " is "
                                       : std::string("the column ") + c.column + " of the table " + c.table;
          EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
        } else {
          EXPECT_FALSE(run.errors.empty());
        }
        // Nothing of the library's results changes, the refused record's included.
        EXPECT_EQ(after, before);
        continue;
      }
      EXPECT_LE(run.exitCode, 1) << run.errors;
      for (const auto& [k, text] : after) {
        if (k != key) {
          EXPECT_EQ(text, before.at(k)) << k;
          continue;
        }
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        if (kind == 'S') {
          EXPECT_EQ(text, cleanResults.at(k)) << k;
        }
      }
    }
  }
}

TEST_F(TamperedLibraryTest, AStoredEdgeUOf0IsRefusedUnlessACorrelationWorksItOut) {
  // Correlations giving an edge U-factor of 3.0 beside any glazing, and a divider U of 2.8.
  lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, Coefficient4, "
          "Coefficient5) VALUES (1, 0, 1, 'Flat 3', 3, 0, 0, 0, 0)");
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1, "
          "Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7, Coefficient8, "
          "Coefficient9) VALUES (1, 1, 0, 1, 'Flat 3.5', 1, 0, 1000000, 3.5, 0, 0, 0, 2.8, 0, 0, 0, 0)");
  lib.Run("UPDATE frame SET U_edge = 0 WHERE ID = 902");
  lib.Run("UPDATE divider SET U_edge = 0 WHERE ID = 951");
  lib.db.Close();
  const std::string file = (Folder() / "lib.db").string();
  const auto change = [&](const std::string& sql) {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file);
    db.Execute(sql, fenrik::dao::dbFailOnError);
    db.Close();
  };
  const auto value = [&](const std::string& sql) {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file);
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    const double v = rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? std::nan("") : rs.GetFieldValue(0).AsDouble();
    rs.Close();
    db.Close();
    return v;
  };
  const std::string result = "SELECT UvalWinter FROM Window WHERE ID = 1 AND ChromicsIndex = 0";
  const double before = value(result);

  // No correlation: the frame's 0 is refused, naming the record and the value in the units shown.
  ProgramResult run = Calc(file, true, kWindow);
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("frame 902 (frame 902): the edge-of-glass U-value is 0 W/m2-K"), std::string::npos)
      << run.errors;
  // The frame's correlation fills its edge U-factor; the divider's 0 is refused next.
  change("UPDATE frame SET EdgeCorrelation = 1 WHERE ID = 902");
  run = Calc(file, true, kWindow);
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("divider 951 (divider 951): the edge-of-glass U-value is 0 W/m2-K"),
            std::string::npos)
      << run.errors;
  EXPECT_TRUE(std::isnan(before) ? std::isnan(value(result)) : value(result) == before);
  // With both correlations the window is calculated with the values they give.
  change("UPDATE divider SET EdgeCorrelation = 1 WHERE ID = 951");
  run = Calc(file, true, kWindow);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NEAR(value("SELECT EdgeUvalue FROM FrameList WHERE ParentID = 1 AND FrameID = 902"), 3.0, 1e-4);
  EXPECT_NEAR(value("SELECT Uvalue FROM DividerList WHERE ParentID = 1"), 2.8, 1e-4);
  const double u = value(result);
  EXPECT_TRUE(std::isfinite(u) && u > 0) << u;
}

// Values their columns cannot hold, or that the calculation would pass over (a key that is
// text, an ID with a fraction, a Null flag or layout, a mixture row beyond its count, layer rows
// of a state a plain system does not have), refuse the record by record, table and column; the
// library stays as it was, every row of it (the record is marked out of date beforehand, so
// that a refusal has nothing to change).
TEST_F(TamperedLibraryTest, ValuesTheirColumnsCannotHoldAreRefusedWithTheLibraryUnchanged) {
  lib.db.Close();
  const std::string cleanRun = (Folder() / "clean-run.db").string();
  fs::copy_file(Folder() / "lib.db", cleanRun);
  for (int id : {kPlain, kMixed, kBlindSystem})
    ASSERT_EQ(Calc(cleanRun, false, id).exitCode, 0) << Calc(cleanRun, false, id).errors;
  ASSERT_EQ(Calc(cleanRun, true, kWindow).exitCode, 0) << Calc(cleanRun, true, kWindow).errors;
  const struct {
    const char* what;
    std::vector<std::string> changes;
    bool window;
    int id;
    const char* says;
  } cases[] = {
      {"conditions as text", {"UPDATE GlzSys SET EnvConditions = '5x' WHERE ID = 1"}, false, kPlain,
       "Glazing system 1 (Double low-e): the column EnvConditions of the table GlzSys holds the text \"5x\"; a whole "
       "number from -2147483648 to 2147483647 is needed."},
      {"a window type as text", {"UPDATE Window SET WintypeID = '102a' WHERE ID = 1"}, true, kWindow,
       "the column WintypeID of the table Window holds the text \"102a\""},
      {"a glass ID with a fraction", {"UPDATE GlassList SET ID = 30.5 WHERE ParentID = 1 AND [Index] = 1"}, false,
       kPlain, "layer row 1: the column ID of the table GlassList holds 30.5; a whole number"},
      {"a Null shade flag", {"UPDATE GlassList SET ShadeFlag = NULL WHERE ParentID = 1 AND [Index] = 2"}, false,
       kPlain, "layer row 2: the column ShadeFlag of the table GlassList holds no value (Null); a whole number"},
      {"a Null spectral-data flag", {"UPDATE Glass SET SpectralData = NULL WHERE ID = 30"}, false, kPlain,
       "the column SpectralData of the table Glass holds no value (Null)"},
      {"a Null layout", {"UPDATE Wintypes SET LayoutID = NULL WHERE ID = 102"}, true, kWindow,
       "window type 102: the column LayoutID of the table Wintypes holds no value (Null)"},
      // A key with a fraction would be read as the record it rounds to: refused by record, table
      // and column whatever table holds it.
      {"a lite's system with a fraction", {"UPDATE GlzSysList SET GlzSysID = 1.25 WHERE ParentID = 1"}, true, kWindow,
       "lite 1: the column GlzSysID of the table GlzSysList holds 1.25; a whole number"},
      {"a frame with a fraction", {"UPDATE FrameList SET FrameID = 902.5 WHERE ParentID = 1 AND [Index] = 2"}, true,
       kWindow, "the column FrameID of the table FrameList holds 902.5; a whole number"},
      {"a divider with a fraction", {"UPDATE DividerList SET DividerID = 951.75 WHERE ParentID = 1"}, true, kWindow,
       "the column DividerID of the table DividerList holds 951.75; a whole number"},
      {"a window's conditions with a fraction", {"UPDATE Window SET EnvConditions = 5.5 WHERE ID = 1"}, true, kWindow,
       "the column EnvConditions of the table Window holds 5.5; a whole number"},
      {"a gap's gas with a fraction", {"UPDATE GapList SET ID = 1.5 WHERE ParentID = 1"}, false, kPlain,
       "the column ID of the table GapList holds 1.5; a whole number"},
      {"a mixture's gas with a fraction", {"UPDATE GapMixtures SET GapID = 2.5 WHERE ParentID = 600 AND [Index] = 2"},
       false, kMixed, "the column GapID of the table GapMixtures holds 2.5; a whole number"},
      {"a shade material with a fraction", {"UPDATE ShadingLayer SET ShadeMaterialID = 60.5 WHERE ID = 70"}, false,
       kBlindSystem, "the column ShadeMaterialID of the table ShadingLayer holds 60.5; a whole number"},
      {"a third row under a mixture of two",
       {"UPDATE GapMixtures SET Percentage = 0.7 WHERE ParentID = 600 AND [Index] = 1",
        "INSERT INTO GapMixtures (ParentID, [Index], GapID, Percentage) VALUES (600, 3, 2, 0.2)"},
       false, kMixed,
       "the table GapMixtures holds 3 rows with ParentID 600, but the column nGasses of the table Gap gives it 2 "
       "components."},
      {"a layer row of state 5 on a plain system",
       {"INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, ShadeFlag) VALUES (1, 1, 5, 30, 0, 0)"},
       false, kPlain, "the table GlassList holds a row of ChromicsIndex 5 (Index 1) for it, but the table GlzSys holds no "
                      "row of that ChromicsIndex for it"},
  };
  const std::string file = (Folder() / "case.db").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    fs::copy_file(cleanRun, file);
    {
      CF5Database db;
      db.fenrik::dao::DaoDatabase::Open(file);
      for (const std::string& change : c.changes) db.Execute(change, fenrik::dao::dbFailOnError);
      db.Execute(std::string("UPDATE ") + (c.window ? "Window" : "GlzSys") + " SET Status = Status | 16 WHERE ID = " +
                     std::to_string(c.id),
                 fenrik::dao::dbFailOnError);
      db.Close();
    }
    const std::vector<std::string> before = testing_support::FullDump(file);
    const ProgramResult run = Calc(file, c.window, c.id);
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_EQ(testing_support::FullDump(file), before);
  }
}

// A library of an older version holds the devices' infrared results Null: each shaded system
// calculates to the results of the same library with them stored, and stores them.
TEST_F(TamperedLibraryTest, DeviceRowsWithNullInfraredResultsCalculateAsWithThemStored) {
  lib.db.Close();
  const std::string stored = (Folder() / "stored.db").string(), older = (Folder() / "older.db").string();
  fs::copy_file(Folder() / "lib.db", stored);
  fs::copy_file(Folder() / "lib.db", older);
  {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(older);
    for (const char* table : {"VenetianBlinds", "WovenShades", "PerforatedScreens"})
      db.Execute(std::string("UPDATE ") + table + " SET Tir = NULL, E1 = NULL, E2 = NULL WHERE ID > 0",
                 fenrik::dao::dbFailOnError);
    db.Close();
  }
  for (int id : {kBlindSystem, kWovenSystem, kScreenSystem}) {
    SCOPED_TRACE(id);
    const ProgramResult a = Calc(stored, false, id), b = Calc(older, false, id);
    EXPECT_EQ(a.exitCode, 0) << a.errors;
    EXPECT_EQ(b.exitCode, 0) << b.errors;
  }
  EXPECT_EQ(Results(older), Results(stored));
  const auto devices = [](const std::string& file) {
    std::vector<std::string> rows;
    for (const std::string& row : testing_support::FullDump(file))
      if (row.rfind("VenetianBlinds:", 0) == 0 || row.rfind("WovenShades:", 0) == 0 ||
          row.rfind("PerforatedScreens:", 0) == 0)
        rows.push_back(row);
    return rows;
  };
  EXPECT_EQ(devices(older), devices(stored));
}

TEST_F(TamperedLibraryTest, GlassAndSpectralData) { RunColumns({"Glass", "SpectralData"}); }
TEST_F(TamperedLibraryTest, GasesAndMixtures) { RunColumns({"Gap", "GapMixtures"}); }
TEST_F(TamperedLibraryTest, ConditionsSystemsAndTheirRows) {
  RunColumns({"Conditions", "GlzSys", "GlassList", "GapList"});
}
TEST_F(TamperedLibraryTest, ShadingLayersAndTheirDevices) {
  RunColumns({"ShadeList", "ShadingLayer", "VenetianBlinds", "WovenShades", "PerforatedScreens"});
}
TEST_F(TamperedLibraryTest, ShadeMaterials) { RunColumns({"ShadeMaterial"}); }
TEST_F(TamperedLibraryTest, WindowsFramesAndDividers) { RunColumns({"Window", "FrameList", "DividerList", "frame", "divider"}); }

}  // namespace

// A gas whose property the solver needs comes to nothing at the gap's temperature (every fit
// coefficient of it 0, or its molecular weight 0): a library edited outside the program. The
// solver's error refuses the record on -calcGlz and -calcWin alike, for a gas of its own and
// for a gas inside a mixture: exit code 2, the system named, no stored row changed.
TEST_F(TamperedLibraryTest, AGasWithoutAPropertyRefusesTheRecordItIsIn) {
  lib.db.Close();
  struct Case {
    const char* what;
    const char* set;
  };
  const Case properties[] = {
      {"conductivity", "ConductivityA = 0, ConductivityB = 0, ConductivityC = 0"},
      {"viscosity", "ViscosityA = 0, ViscosityB = 0, ViscosityC = 0"},
      {"specific heat", "CpA = 0, CpB = 0, CpC = 0"},
      {"molecular weight", "MolecularWeight = 0"},
  };
  struct Holder {
    const char* what;
    int gas;
    int system;
  };
  // Air in the plain double; argon inside the argon/air mixture of the other.
  const Holder holders[] = {{"a gas of its own", kAir, kPlain}, {"a gas inside a mixture", kArgon, kMixed}};
  const std::string file = (Folder() / "case.db").string();
  for (const Case& p : properties) {
    for (const Holder& h : holders) {
      for (const bool window : {false, true}) {
        SCOPED_TRACE(std::string(p.what) + " of " + h.what + (window ? " / -calcWin" : " / -calcGlz"));
        fs::remove(file);
        fs::copy_file(Folder() / "lib.db", file);
        {
          CF5Database db;
          db.fenrik::dao::DaoDatabase::Open(file);
          // The window's lite is on the system under test.
          db.Execute("UPDATE GlzSysList SET GlzSysID = " + std::to_string(h.system) + " WHERE ParentID = " +
                         std::to_string(kWindow),
                     fenrik::dao::dbFailOnError);
          db.Close();
        }
        // Calculated first on the sound gas, so that there are results to keep.
        ASSERT_EQ(Calc(file, window, window ? kWindow : h.system).exitCode, 0);
        {
          CF5Database db;
          db.fenrik::dao::DaoDatabase::Open(file);
          db.Execute(std::string("UPDATE Gap SET ") + p.set + " WHERE ID = " + std::to_string(h.gas),
                     fenrik::dao::dbFailOnError);
          db.Close();
        }
        const std::map<std::string, std::string> before = Results(file);
        const ProgramResult run = Calc(file, window, window ? kWindow : h.system);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        std::string said = run.errors;
        std::transform(said.begin(), said.end(), said.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_NE(said.find("glazing system " + std::to_string(h.system)), std::string::npos) << run.errors;
        if (window) {
          EXPECT_NE(said.find("window " + std::to_string(kWindow)), std::string::npos) << run.errors;
        }
        EXPECT_EQ(Results(file), before);
      }
    }
  }
}
