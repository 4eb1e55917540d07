// The whole-window calculation on a library the test builds: a double glazing of flat clear
// glass, frames and dividers typed in by hand, one-lite and two-lite windows. The window
// results are checked against the area weighting of the component values (frame, edge of
// glass, divider, divider edge, centre of glass, each over the projected area).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database/ResultCurrency.h"
#include "../glzsys/GlzSysLibraryFixture.h"
#include "../support/AnotherProgramReading.h"
#include "../support/DiffuseLayerFile.h"
#include "../support/ShadingLibraryRows.h"
#include "../support/ProgramRun.h"
#include "WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/RunningProgram.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"
#include "window/WindowEngineMapping.h"

using namespace glzsystest;

namespace {

testing_support::ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& errFile) {
  return testing_support::SpawnProgram(F7_PROGRAM, args, errFile);
}

}  // namespace

namespace {

constexpr int kFlat = 40;
constexpr int kDoubleClear = 31;
constexpr int kThermochromicSystem = 32;
// Windows: one lite, two side by side with dividers in lite 1, two stacked.
constexpr int kOne = 1, kSide = 2, kStacked = 3;
constexpr int kFrame = 901, kDivider = 951;
constexpr float kPfd[4] = {50.0f, 60.0f, 70.0f, 80.0f};

class WindowCalcTest : public GlzSysLibraryFixture {
 protected:
  windowtest::WindowRows rows{lib};

  // System 34: an outdoor BSDF-file shade (layer 73) beside a gap of argon, then flat glass; its
  // calculation warns of the shade next to a gas other than air.
  void AddOutdoorFileShadeBesideArgon() {
    testing_support::AddShadingLayer(lib, 73, "Outdoor file shade", SHADETYPE_BSDF_XML, 0);
    AddSystem(34, "File shade outdoors", 2);
    AddLayer(34, 0, 73, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (34, 1, 73, 10, 10, 0, 0)");
    AddLayer(34, 1, kFlat, false);
    AddGap(34, 0, kArgon, 12.7f);
  }

  WindowCalcTest() {
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    RunningProgram().m_strP5StandardsPath.clear();
    AddGlass(kFlat, "Flat clear 3", 3.0f, 0.837f, 0.075f, 0.84f, 0.84f, "");
    lib.Run("UPDATE Glass SET Rsol2 = 0.075, Tvis = 0.837, Rvis1 = 0.075, Rvis2 = 0.075 WHERE ID = 40");
    // A flat spectrum over the whole solar range, ultraviolet included.
    lib.Run("DELETE FROM SpectralData WHERE GlazingID = 140");
    int index = 1;
    for (double wavelength : {0.25, 0.3, 0.38, 0.5, 0.78, 1.0, 2.5})
      lib.Run("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
              "VALUES (140, " + std::to_string(index++) + ", 1, " + std::to_string(wavelength) +
              ", 0, 0.837, 0.075, 0.075, 0.837)");
    AddSystem(kDoubleClear, "Double clear", 2);
    AddLayer(kDoubleClear, 0, kFlat, false);
    AddLayer(kDoubleClear, 1, kFlat, false);
    AddGap(kDoubleClear, 0, kAir, 12.7f);

    lib.db.BeginTrans();
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, kPfd[s]});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f});
    // 1000 x 1500 mm: glass 870 x 1370 mm from the projected dimensions 50, 60, 70, 80.
    rows.AddWindow(kOne, 102, 1000, 1500, 1, "One lite");
    rows.AddLite(kOne, 0, kDoubleClear);
    for (int s = 0; s < 4; ++s) rows.AddFrame(kOne, s, kFrame + s);
    rows.AddDividers(kOne, 0, 0, 0);
    rows.AddWindow(kSide, 100, 1600, 1400, 2, "Side by side");
    rows.AddWindow(kStacked, 101, 1200, 2000, 2, "Stacked");
    for (int w : {kSide, kStacked}) {
      for (int l = 0; l < 2; ++l) rows.AddLite(w, l, kDoubleClear);
      for (int s = 0; s < 7; ++s) rows.AddFrame(w, s, kFrame + s % 4);
    }
    rows.AddDividers(kSide, 0, 0, 0);
    rows.AddDividers(kSide, 1, 2, 1, 20.0f, kDivider);
    rows.AddDividers(kStacked, 0, 0, 0);
    rows.AddDividers(kStacked, 1, 0, 0);
    lib.Run("UPDATE Window SET EnvConditions = 5, UvalWinter = 9.5, SHGC = 0.99, Tvis = 0.99");
    lib.db.CommitTrans();
  }
  ~WindowCalcTest() override { RunningProgram().m_strP5StandardsPath.clear(); }

  int Calc(int id) {
    CF5Set w;
    w.Open();
    EXPECT_TRUE(w.FindIndex(id, 0, false));
    return w.Calc(false, nullptr);
  }
  float Value(const std::string& sql) { return std::stof(lib.Text(sql)); }
  float WindowValue(int id, const std::string& column) {
    return Value("SELECT " + column + " FROM Window WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0");
  }
  float Sum(const std::string& table, int id, const std::string& column) {
    return Value("SELECT SUM(" + column + ") FROM " + table + " WHERE ParentID = " + std::to_string(id));
  }
  float SectionValue(int id, int section, const std::string& column) {
    return Value("SELECT " + column + " FROM FrameList WHERE ParentID = " + std::to_string(id) +
                 " AND [Index] = " + std::to_string(section + 1));
  }
  float CentreValue(int id, const std::string& column) {
    return Value("SELECT " + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(id) +
                 " AND [Index] = 1 AND ChromicsIndex = 0");
  }
  float ProjectedArea(int id) {
    return Value("SELECT Width * Height FROM Window WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0");
  }
  // Area through which the sun reaches the room: the projected area less frames and dividers.
  float VisionArea(int id) { return ProjectedArea(id) - Sum("FrameList", id, "Area") - Sum("DividerList", id, "Area"); }
  // U-factor of a window from its stored rows: frames, edges, dividers, divider edges and
  // centres of glass weighted by area.
  float AreaWeightedU(int id) {
    const std::string w = std::to_string(id);
    const float frames = Value("SELECT SUM(l.Area * f.Uval + l.EdgeArea * f.U_edge) FROM FrameList l, frame f "
                               "WHERE l.ParentID = " + w + " AND f.ID = l.FrameID");
    const std::string dividers = lib.Text("SELECT SUM(l.Area * d.Uval + l.EdgeArea * d.U_edge) FROM DividerList l, "
                                          "divider d WHERE l.ParentID = " + w + " AND d.ID = l.DividerID");
    const float centres = Value("SELECT SUM(GlassArea * Uvalue) FROM GlzSysList WHERE ParentID = " + w);
    return (frames + centres + (dividers.empty() ? 0.0f : std::stof(dividers))) / ProjectedArea(id);
  }
  // The thermochromic double (system 32): its base row and its computed state -1, with five
  // measured states of its glass.
  void AddThermochromicSystem() {
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID = 20");
    AddChromogenicRow(120, 4, 123, 40.0f);
    AddChromogenicRow(120, 5, 123, 50.0f);
    for (int state : {0, -1}) {
      lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
              "Timestamp, Height, Width, ModelOptions, Comment) VALUES (32, " + std::to_string(state) +
              ", 'Thermochromic', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 2, '')");
      AddLayer(kThermochromicSystem, 0, kChromic, false, false, state);
      AddLayer(kThermochromicSystem, 1, kFlat, false, false, state);
    }
    AddGap(kThermochromicSystem, 0, kAir, 12.7f);
  }
  bool Shown(const std::string& text) {
    for (const auto& call : ui.calls)
      if (call.text.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

// Every component at the centre-of-glass U-factor: the window has that U-factor, which holds
// only when the frame, edge, divider, divider-edge and centre areas add up to the window.
TEST_F(WindowCalcTest, EqualComponentsGiveTheirOwnUFactor) {
  ASSERT_EQ(Calc(kOne), 0);
  EXPECT_NEAR(CentreValue(kOne, "Uvalue"), 2.73f, 0.03f * 2.73f);  // clear double glazing, NFRC winter
  // The centre U-factor depends on the glass height, so each window gets its own.
  for (int id : {kOne, kSide, kStacked}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Calc(id), 0);
    const float uc = CentreValue(id, "Uvalue");
    const std::string u = std::to_string(uc);
    lib.Run("UPDATE frame SET Uval = " + u + ", U_edge = " + u);
    lib.Run("UPDATE divider SET Uval = " + u + ", U_edge = " + u);
    ASSERT_EQ(Calc(id), 0);
    EXPECT_NEAR(CentreValue(id, "Uvalue"), uc, 1e-6f);
    EXPECT_NEAR(WindowValue(id, "UvalWinter"), uc, 1e-4f * uc);
    EXPECT_EQ(static_cast<int>(WindowValue(id, "Status")) & 0x10, 0);
  }
  EXPECT_GT(Sum("DividerList", kSide, "Area"), 0.0f);
}

// Another program reading the library for longer than the commit waits: the calculation's
// COMMIT fails with the file busy, and SQLite keeps the transaction open. The window fails with
// a message instead of showing results that are not stored, its rows are undone, and what is
// written afterwards reaches the file.
TEST_F(WindowCalcTest, AWindowWhoseResultsTheFileCannotTakeFailsAndWhatFollowsIsStored) {
  const std::filesystem::path file = lib.dir.path / "lib.db";
  const std::string stored = "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kOne);
  ASSERT_EQ(testing_support::StoredText(file, stored), "9.5");
  ui.calls.clear();
  {
    const testing_support::HeldReadLock reader(file);
    ASSERT_TRUE(reader.Held());
    EXPECT_EQ(Calc(kOne), -1);
  }

  bool told = false;
  for (const auto& call : ui.calls) told = told || call.text.find("the results could not be stored") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(lib.db.TransactionDepth(), 0);
  EXPECT_EQ(testing_support::StoredText(file, stored), "9.5");
  EXPECT_FLOAT_EQ(WindowValue(kOne, "UvalWinter"), 9.5f);

  ASSERT_EQ(Calc(kOne), 0);
  const float u = WindowValue(kOne, "UvalWinter");
  EXPECT_LT(u, 9.5f);
  EXPECT_NEAR(std::stof(testing_support::StoredText(file, stored)), u, 1e-6f * u);
}

// A section's frame U-factor raised by dU raises the window's by dU x A_section / A_projected,
// whichever lite group the section lands in (the mullion 3 shared, 2 and 5 exchanged).
TEST_F(WindowCalcTest, RaisingOneSectionRaisesTheWindowByItsAreaShare) {
  struct Case {
    int window, section;
  };
  const Case cases[] = {{kOne, 0}, {kOne, 3}, {kSide, 2}, {kSide, 3}, {kSide, 5}, {kStacked, 3}, {kStacked, 6}};
  rows.AddComponent("frame", {999, 3.5f, 2.9f, 0.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window) + "/" + std::to_string(c.section));
    const std::string row = " WHERE ParentID = " + std::to_string(c.window) + " AND [Index] = " + std::to_string(c.section + 1);
    const int original = static_cast<int>(SectionValue(c.window, c.section, "FrameID"));
    // The raised frame keeps the original's projected dimension, so the areas stay.
    lib.Run("UPDATE frame SET Pfd = " + std::to_string(kPfd[original - kFrame]) +
            ", Uval = " + std::to_string(2.0f + 0.5f * (original - kFrame) + 1.5f) + " WHERE ID = 999");
    ASSERT_EQ(Calc(c.window), 0);
    const float before = WindowValue(c.window, "UvalWinter");
    lib.Run("UPDATE FrameList SET FrameID = 999" + row);
    ASSERT_EQ(Calc(c.window), 0);
    const float after = WindowValue(c.window, "UvalWinter");
    const float share = SectionValue(c.window, c.section, "Area") / ProjectedArea(c.window);
    EXPECT_NEAR(after - before, 1.5f * share, 2e-4f);
    EXPECT_NEAR(SectionValue(c.window, c.section, "Uvalue"), 2.0f + 0.5f * (original - kFrame) + 1.5f, 1e-5f);
    lib.Run("UPDATE FrameList SET FrameID = " + std::to_string(original) + row);
  }
}

// VT and SHGC of the window: the centre values over the vision area (frames without solar
// absorptance), and a frame that absorbs adds to the SHGC only.
TEST_F(WindowCalcTest, VisibleTransmittanceAndShgcFollowTheVisionArea) {
  lib.Run("UPDATE frame SET Abs = 0");
  lib.Run("UPDATE divider SET Abs = 0");
  for (int id : {kOne, kSide}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Calc(id), 0);
    const float share = VisionArea(id) / ProjectedArea(id);
    EXPECT_NEAR(WindowValue(id, "Tvis"), CentreValue(id, "Tvis") * share, 1e-4f);
    EXPECT_NEAR(WindowValue(id, "SHGC"), CentreValue(id, "SHGC") * share, 1e-4f);
  }
  const float shgc = WindowValue(kOne, "SHGC"), vt = WindowValue(kOne, "Tvis");
  lib.Run("UPDATE frame SET Abs = 0.5");
  ASSERT_EQ(Calc(kOne), 0);
  EXPECT_GT(WindowValue(kOne, "SHGC"), shgc + 1e-3f);
  EXPECT_NEAR(WindowValue(kOne, "Tvis"), vt, 1e-6f);
}

// The rows below the window: glass size, each lite's own edge area, frame and divider values,
// the status and the copy of the conditions' timestamp.
TEST_F(WindowCalcTest, ResultsReachTheLiteFrameAndDividerRows) {
  for (int id : {kOne, kSide, kStacked}) ASSERT_EQ(Calc(id), 0) << id;
  EXPECT_NEAR(CentreValue(kOne, "Width"), 870.0f, 1e-3f);
  EXPECT_NEAR(CentreValue(kOne, "Height"), 1370.0f, 1e-3f);
  // The copy of the conditions' stamp, taken with the air's.
  EXPECT_EQ(std::stol(lib.Text("SELECT EnvTimestamp FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kOne))),
            resultcurrency::EnvStampCopy(lib.db, kEnvTimestamp));
  struct Case {
    int window;
    int lite0[3], lite1[3];  // the sections that border only that lite; section 3 is shared
  };
  const Case cases[] = {{kSide, {0, 1, 5}, {2, 4, 6}}, {kStacked, {0, 1, 2}, {4, 5, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const float half = SectionValue(c.window, 3, "EdgeArea") / 2.0f;
    for (int lite = 0; lite < 2; ++lite) {
      float expected = half;
      for (int s : lite == 0 ? c.lite0 : c.lite1) expected += SectionValue(c.window, s, "EdgeArea");
      EXPECT_NEAR(Value("SELECT EdgeArea FROM GlzSysList WHERE ParentID = " + std::to_string(c.window) +
                        " AND [Index] = " + std::to_string(lite + 1)),
                  expected, 1e-2f)
          << lite;
    }
  }
  for (int s = 0; s < 4; ++s) {
    EXPECT_NEAR(SectionValue(kOne, s, "Uvalue"), 2.0f + 0.5f * s, 1e-5f);
    EXPECT_NEAR(SectionValue(kOne, s, "EdgeUvalue"), 2.9f, 1e-5f);
    EXPECT_EQ(static_cast<int>(SectionValue(kOne, s, "FrameTimestamp")), 3000 + kFrame + s);
  }
  EXPECT_NEAR(Value("SELECT Uvalue FROM DividerList WHERE ParentID = 2 AND [Index] = 2"), 2.4f, 1e-5f);
  EXPECT_NEAR(Value("SELECT EdgeUvalue FROM DividerList WHERE ParentID = 2 AND [Index] = 2"), 3.1f, 1e-5f);
  EXPECT_EQ(lib.Text("SELECT DividerTimestamp FROM DividerList WHERE ParentID = 2 AND [Index] = 2"),
            std::to_string(3000 + kDivider));
}

// The correlation tables of a blank library are empty: a frame naming a correlation is
// combined with its stored edge U-factor, and the user is told once.
TEST_F(WindowCalcTest, AnUnknownEdgeCorrelationUsesTheStoredEdgeValues) {
  ASSERT_EQ(Calc(kOne), 0);
  const float stored = WindowValue(kOne, "UvalWinter");
  EXPECT_FALSE(Shown("Unknown Edge of Glass correlation"));
  lib.Run("UPDATE frame SET EdgeCorrelation = 7");
  ASSERT_EQ(Calc(kOne), 0);
  EXPECT_NEAR(WindowValue(kOne, "UvalWinter"), stored, 1e-6f);
  int shown = 0;
  for (const auto& call : ui.calls) shown += call.text.find("Unknown Edge of Glass correlation") != std::string::npos;
  EXPECT_EQ(shown, 1);
  EXPECT_NEAR(SectionValue(kOne, 0, "EdgeUvalue"), 2.9f, 1e-5f);
}

// A window that refers to a record that is missing is refused with its ID named, keeps its
// former results and status, and takes nothing over from the window mapped before it.
TEST_F(WindowCalcTest, AMissingRecordIsRefusedAndChangesNoResult) {
  struct Case {
    const char* what;
    std::string breaks, repairs;
  };
  const Case cases[] = {
      {"frame record", "UPDATE FrameList SET FrameID = 777 WHERE ParentID = 2 AND [Index] = 6",
       "UPDATE FrameList SET FrameID = 902 WHERE ParentID = 2 AND [Index] = 6"},
      {"frame row", "DELETE FROM FrameList WHERE ParentID = 2 AND [Index] = 7",
       "INSERT INTO FrameList ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], "
       "[Uvalue], [EdgeUvalue]) VALUES (2, 7, 903, 50, 0, 0, 0, 0, 0)"},
      {"lite row", "DELETE FROM GlzSysList WHERE ParentID = 2 AND [Index] = 2",
       "INSERT INTO GlzSysList ([ParentID], [Index], [ChromicsIndex], [GlzSysID], [GlzSysTimestamp]) "
       "VALUES (2, 2, 0, 31, 0)"},
      {"window type", "UPDATE Window SET WintypeID = 77 WHERE ID = 2", "UPDATE Window SET WintypeID = 100 WHERE ID = 2"},
      {"glazing system", "UPDATE GlzSysList SET GlzSysID = 555 WHERE ParentID = 2 AND [Index] = 1",
       "UPDATE GlzSysList SET GlzSysID = 31 WHERE ParentID = 2 AND [Index] = 1"},
      {"divider", "UPDATE DividerList SET DividerID = 0 WHERE ParentID = 2 AND [Index] = 2",
       "UPDATE DividerList SET DividerID = 951 WHERE ParentID = 2 AND [Index] = 2"},
      {"conditions", "UPDATE Window SET EnvConditions = 66 WHERE ID = 2", "UPDATE Window SET EnvConditions = 5 WHERE ID = 2"},
  };
  const auto results = [this] {
    std::string text;
    for (const char* column : {"UvalWinter", "SHGC", "Tvis", "Status", "EnvTimestamp"})
      text += lib.Text(std::string("SELECT ") + column + " FROM Window WHERE ID = 2 AND ChromicsIndex = 0") + "/";
    return text + lib.Text("SELECT SUM(Area) || '/' || SUM(EdgeArea) FROM FrameList WHERE ParentID = 2");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lib.Run(c.breaks);
    ASSERT_EQ(Calc(kOne), 0);
    EXPECT_FALSE(TheWindowMapping().windowTypeName.empty());
    ui.calls.clear();
    const std::string before = results();
    EXPECT_EQ(Calc(kSide), -1);
    EXPECT_TRUE(Shown("The window (ID=2) refers to deleted records. Can't calculate results."));
    EXPECT_EQ(results(), before);
    // The mapping the reports use says the same, and takes no window type over.
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(kSide, 0, false));
    EXPECT_TRUE(w.SetF4Window(false));
    if (std::string(c.what) == "window type") {
      EXPECT_TRUE(TheWindowMapping().windowTypeName.empty());
      EXPECT_EQ(TheF4Model().Window.Type, 1);
      EXPECT_EQ(TheF4Model().Window.NGlazingSystems, 1);
    }
    w.Close();
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID = 2"), std::string(c.what) == "lite row" ? 1 : 2);
    lib.Run(c.repairs);
    ASSERT_EQ(Calc(kSide), 0);
  }
}

// A thermochromic iteration that may not run at all reports the failure and leaves the
// window's results marked as not current.
TEST_F(WindowCalcTest, AnUnconvergedThermochromicWindowIsNotCurrent) {
  lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID = 20");
  AddSystem(kThermochromicSystem, "Thermochromic", 2, 0x2);
  AddLayer(kThermochromicSystem, 0, kChromic, false);
  AddLayer(kThermochromicSystem, 1, kFlat, false);
  AddGap(kThermochromicSystem, 0, kAir, 12.7f);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 32 WHERE ParentID = 1");
  // The system's rows as this version stores them when it calculates the system: the window's
  // own iteration is what fails.
  const auto systemAsCalculated = [&] {
    lib.Run("UPDATE GlassList SET GlassTimestamp = " + std::to_string(resultcurrency::GlassStampCopy(lib.db, kChromic)) +
            " WHERE ParentID = " + std::to_string(kThermochromicSystem) + " AND ID = " + std::to_string(kChromic));
  };
  systemAsCalculated();
  // Three measured states are too few to iterate on.
  EXPECT_EQ(Calc(kOne), -1);
  EXPECT_TRUE(Shown("Exception occured in CF5Set::Calc"));
  AddChromogenicRow(120, 4, 123, 40.0f);
  AddChromogenicRow(120, 5, 123, 50.0f);
  systemAsCalculated();
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetInt("FENRIK7", "ThermochromicConvergenceMaxIterations", 0);
  EXPECT_EQ(Calc(kOne), -1);
  ini.SetInt("FENRIK7", "ThermochromicConvergenceMaxIterations", 100);
  EXPECT_TRUE(Shown("Failed in Calc: Maximum Interations has been reached with no convergence!"));
  EXPECT_NE(static_cast<int>(WindowValue(kOne, "Status")) & 0x10, 0);
  // The refused run is undone but for that bit: it leaves no state rows behind.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = 1 AND ChromicsIndex = -1"), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID = 1 AND ChromicsIndex = -1"), 0);
}


// The batch run over an ID range calculates those windows and stores their results; a window
// with a missing frame fails with its message and exit code 2 and changes nothing.
TEST_F(WindowCalcTest, BatchRunCalculatesTheWindowsOfTheRange) {
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  testing_support::ProgramRun run = RunProgram({"-db", file, "-idStart", "1", "-idStop", "2", "-calcWin", "-exit"}, errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (int id : {kOne, kSide}) {
    SCOPED_TRACE(id);
    EXPECT_NEAR(WindowValue(id, "UvalWinter"), AreaWeightedU(id), 1e-3f);
    EXPECT_NEAR(CentreValue(id, "Uvalue"), 2.73f, 0.03f * 2.73f);
    const float vt = WindowValue(id, "Tvis"), shgc = WindowValue(id, "SHGC");
    EXPECT_NEAR(vt, CentreValue(id, "Tvis") * VisionArea(id) / ProjectedArea(id), 1e-4f);
    EXPECT_GT(shgc, CentreValue(id, "SHGC") * VisionArea(id) / ProjectedArea(id));
    EXPECT_LT(shgc, CentreValue(id, "SHGC"));
    // Generic frames carry no temperature profile: no condensation index, and none stored.
    const int status = static_cast<int>(WindowValue(id, "Status"));
    EXPECT_EQ(status & 0x10, 0);
    EXPECT_NE(status & 0x200, 0);
    EXPECT_EQ(WindowValue(id, "CI"), 0.0f);
    EXPECT_GT(Value("SELECT MIN(Uvalue) FROM FrameList WHERE ParentID = " + std::to_string(id)), 0.0f);
  }
  EXPECT_EQ(WindowValue(kStacked, "UvalWinter"), 9.5f);  // outside the range

  lib.Run("UPDATE FrameList SET FrameID = 777 WHERE ParentID = 3 AND [Index] = 1");
  const auto results = [this] {
    std::string text;
    for (const char* column : {"UvalWinter", "SHGC", "Tvis", "Status", "CI"})
      text += lib.Text(std::string("SELECT ") + column + " FROM Window ORDER BY ID, ChromicsIndex") + "/";
    for (const char* table : {"GlzSysList", "FrameList", "DividerList"})
      text += lib.Text(std::string("SELECT SUM(Uvalue) || '/' || SUM(EdgeArea) FROM ") + table) + "/";
    return text + lib.Text("SELECT SUM(Area) FROM FrameList");
  };
  const std::string before = results();
  run = RunProgram({"-db", file, "-idStart", "3", "-idStop", "3", "-calcWin", "-exit"}, errors);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("The window (ID=3) refers to deleted records. Can't calculate results."),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(results(), before);
  EXPECT_EQ(WindowValue(kStacked, "UvalWinter"), 9.5f);
}

// Layers without spectral data are named in the caller's buffer, once for a glazing system
// that both lites use.
TEST_F(WindowCalcTest, LayersWithoutSpectraAreNamedOnce) {
  // A glass with integrated values only, as the library stores one: no spectral rows, and its
  // SpectralData column says so (a flag without rows is refused).
  AddGlass(41, "Integrated only", 3.0f, 0.837f, 0.075f, 0.84f, 0.84f, "");
  lib.Run("DELETE FROM SpectralData WHERE GlazingID = 141");
  lib.Run("UPDATE Glass SET SpectralData = 0 WHERE ID = 41");
  AddSystem(7, "Triple, two panes without spectra", 3);
  AddLayer(7, 0, kFlat, false);
  AddLayer(7, 1, 41, false);
  AddLayer(7, 2, 41, false);
  AddGap(7, 0, kAir, 12.7f);
  AddGap(7, 1, kAir, 12.7f);
  rows.AddWindow(12, 100, 1600, 1400, 2, "Twelve");
  lib.Run("UPDATE Window SET EnvConditions = 5 WHERE ID = 12");
  for (int l = 0; l < 2; ++l) {
    rows.AddLite(12, l, 7);
    rows.AddDividers(12, l, 0, 0);
  }
  for (int s = 0; s < 7; ++s) rows.AddFrame(12, s, kFrame + s % 4);
  char16_t buffer[256] = {};
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(12, 0, false));
  EXPECT_EQ(w.Calc(false, buffer), 0);
  std::string text;
  for (const char16_t* c = buffer; *c; ++c) text += static_cast<char>(*c);
  EXPECT_EQ(text, "*Window 12 GlzSys 7: Layer  #2, #3 do not have spectral data.");
  // Without a buffer nothing is written anywhere, and the window is still calculated.
  ASSERT_TRUE(w.FindIndex(12, 0, false));
  EXPECT_EQ(w.Calc(false, nullptr), 0);
  EXPECT_EQ(static_cast<int>(WindowValue(12, "Status")) & 0x10, 0);
}

// An electrochromic window gets one row per measured state (1 to 5 here), each calculated in
// batch as interactively. The named state is the caller's again afterwards.
TEST_F(WindowCalcTest, ElectrochromicStatesGetTheirOwnRows) {
  constexpr int kSystem = 33;
  AddGlass(24, "EC state 4", 6.0f, 0.15f, 0.1f, 0.84f, 0.15f, "");
  AddGlass(25, "EC state 5", 6.0f, 0.10f, 0.1f, 0.84f, 0.15f, "");
  AddChromogenicRow(120, 4, 124, 40.0f);
  AddChromogenicRow(120, 5, 125, 50.0f);
  for (int state = 0; state <= 5; ++state) {
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
            "Timestamp, Height, Width, ModelOptions, Comment) VALUES (33, " + std::to_string(state) +
            ", 'Electrochromic', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 2, '')");
    AddLayer(kSystem, 0, state == 0 ? kChromic : kChromic + state, false, false, state);
    AddLayer(kSystem, 1, kFlat, false, false, state);
  }
  AddGap(kSystem, 0, kAir, 12.7f);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 33 WHERE ParentID = 1");
  const auto calculated = [this] {
    std::string states;
    for (int state = 1; state <= 5; ++state)
      states += lib.Text("SELECT UvalWinter FROM Window WHERE ID = 1 AND ChromicsIndex = " + std::to_string(state)) ==
                        "9.5"
                    ? '-'
                    : '*';
    return states;
  };
  struct Case {
    bool batch;
    int named;
    const char* states;
  };
  // Every state is calculated in batch too: a state row left a copy of the base row would pass
  // for results.
  const Case cases[] = {{true, -99, "*****"}, {true, 2, "*****"}, {false, -99, "*****"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.batch) + "/" + std::to_string(c.named));
    lib.Run("DELETE FROM Window WHERE ID = 1 AND ChromicsIndex <> 0");
    RunningProgram().m_bCommandLineMode = c.batch;
    thePreferences.ChromgenicStateIndex_OutputFile = c.named;
    EXPECT_EQ(Calc(kOne), 0);
    RunningProgram().m_bCommandLineMode = false;
    EXPECT_EQ(thePreferences.ChromgenicStateIndex_OutputFile, c.named);
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = 1 AND ChromicsIndex > 0"), 5);
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID = 1 AND ChromicsIndex > 0"), 5);
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = 1 AND ChromicsIndex = -1"), 0);
    EXPECT_EQ(calculated(), c.states);
    EXPECT_EQ(lib.Text("SELECT Name FROM Window WHERE ID = 1 AND ChromicsIndex = 3"), "One lite");
  }
  // The log names the chromogenic layer the calculation met, with its running count.
  const std::string log = (lib.dir.path / "chromogenic.log").string();
  SetLogPathOverride(log);
  thePreferences.CreateLogFile = true;
  lib.Run("DELETE FROM Window WHERE ID = 1 AND ChromicsIndex <> 0");
  EXPECT_EQ(Calc(kOne), 0);
  thePreferences.CreateLogFile = false;
  CloseCachedLogHandles();
  SetLogPathOverride("");
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("glazingType[layer] == GLAZING_TYPE_ELECTROCHROMIC  Current Electrochromic count: 1"),
            std::string::npos);
  EXPECT_EQ(text.find("Current Thermochromic count"), std::string::npos);
  EXPECT_NE(text.find("numberOfElecChrimoc: 1 numberOfThermChromic: 0"), std::string::npos);
}

// A negative window SHGC marks the row (bit 0x400); the next non-negative one clears it.
TEST_F(WindowCalcTest, ANegativeShgcIsMarkedAndClearedAgain) {
  ASSERT_EQ(Calc(kOne), 0);
  CF5Set w;
  w.Open();
  for (float shgc : {-0.05f, 0.3f}) {
    SCOPED_TRACE(shgc);
    ASSERT_TRUE(w.FindIndex(kOne, 0, false));
    ASSERT_FALSE(w.SetF4Window(false));
    TheF4Model().Window.SHGC[1] = shgc;
    w.GetF4Results();
    EXPECT_FLOAT_EQ(WindowValue(kOne, "SHGC"), shgc);
    EXPECT_EQ((static_cast<int>(WindowValue(kOne, "Status")) & 0x400) != 0, shgc < 0);
  }
  TheF4Model().GlazingSystemMode = true;
}

// A glazing system that models deflection: the window row keeps the results of the run
// without deflection, and a second run fills the window's deflection-results row.
TEST_F(WindowCalcTest, DeflectionGoesToItsOwnRow) {
  ASSERT_EQ(Calc(kOne), 0);
  const float flat = WindowValue(kOne, "UvalWinter");
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM WindowDeflectionResults WHERE ID = 1"), 0);
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 31");
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (31, 0)");
  // Sealed at 35 degrees C: the panes bow inwards in winter.
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (31, 35, 101325, 101325)");
  ASSERT_EQ(Calc(kOne), 0);
  EXPECT_FLOAT_EQ(WindowValue(kOne, "UvalWinter"), flat);
  EXPECT_EQ(lib.Text("SELECT Name FROM WindowDeflectionResults WHERE ID = 1"), "One lite");
  const float deflected = Value("SELECT UvalWinter FROM WindowDeflectionResults WHERE ID = 1");
  EXPECT_GT(deflected, flat);  // a narrower gap conducts more
  EXPECT_LT(deflected, flat * 1.2f);
  EXPECT_EQ(lib.Text("SELECT Status FROM WindowDeflectionResults WHERE ID = 1"), lib.Text("SELECT Status FROM Window WHERE ID = 1"));
  // Both runs use the window's conditions, not those of its glazing system: a colder winter
  // changes the deflected result as well.
  lib.Run("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
          "SELECT 6, 'Colder', Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside FROM EnvCond WHERE ID = 5");
  lib.Run("INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, "
          "ConvectionModel, RadiationModel, Status, Timestamp) SELECT 6, [Index], T, AirSpeed, AirDirection, "
          "RadiationFlux, Trad, Erad, hc, hr, ConvectionModel, RadiationModel, Status, Timestamp FROM Conditions "
          "WHERE ParentID = 5");
  lib.Run("UPDATE Conditions SET T = -35, Trad = -35 WHERE ParentID = 6 AND [Index] = 2");
  lib.Run("UPDATE Window SET EnvConditions = 6 WHERE ID = 1");
  ASSERT_EQ(Calc(kOne), 0);
  EXPECT_GT(std::fabs(Value("SELECT UvalWinter FROM WindowDeflectionResults WHERE ID = 1") - deflected), 1e-3f);
}

// The thermochromic iteration: the layer is evaluated at a temperature until the run's own
// layer temperature agrees with it; the window row then holds the results of that state.
TEST_F(WindowCalcTest, ThermochromicIterationConvergesOnTheRunsLayerTemperature) {
  lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID = 20");
  AddChromogenicRow(120, 4, 123, 40.0f);
  AddChromogenicRow(120, 5, 123, 50.0f);
  for (int state : {0, -1}) {
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
            "Timestamp, Height, Width, ModelOptions, Comment) VALUES (32, " + std::to_string(state) +
            ", 'Thermochromic', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 2, '')");
    AddLayer(kThermochromicSystem, 0, kChromic, false, false, state);
    AddLayer(kThermochromicSystem, 1, kFlat, false, false, state);
  }
  AddGap(kThermochromicSystem, 0, kAir, 12.7f);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 32 WHERE ParentID = 1");
  EXPECT_EQ(Calc(kOne), 0);
  const F4GlzSysRecord& r = TheF4Model().GlzSysTable[0];
  const float temperature = (r.LayerResults[0].T1SHGC + r.LayerResults[0].T2SHGC) / 2 - 273.15f;
  // Between the summer air temperatures inside (24) and outside (32), warmed by the sun.
  EXPECT_GT(temperature, 24.0f);
  EXPECT_LT(temperature, 80.0f);
  // The temperatures tried are the calculation's own: the product's switching row keeps its value.
  EXPECT_EQ(Value("SELECT PropertyValue FROM Chromogenics WHERE ParentID = 120 AND [Index] = -1"), 15.0f);
  EXPECT_EQ(static_cast<int>(WindowValue(kOne, "Status")) & 0x10, 0);
  EXPECT_EQ(lib.Text("SELECT UvalWinter FROM Window WHERE ID = 1 AND ChromicsIndex = 0"),
            lib.Text("SELECT UvalWinter FROM Window WHERE ID = 1 AND ChromicsIndex = -1"));
  EXPECT_NE(WindowValue(kOne, "UvalWinter"), 9.5f);
  // The window calculated once at the temperature converged on, given as the product's
  // switching value, stores the iterated results.
  const float shgc = WindowValue(kOne, "SHGC"), u = WindowValue(kOne, "UvalSummer");
  lib.Run("UPDATE Chromogenics SET PropertyValue = " + std::to_string(temperature) +
          " WHERE ParentID = 120 AND [Index] = -1");
  lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = 32");
  EXPECT_EQ(Calc(kOne), 0);
  EXPECT_NEAR(WindowValue(kOne, "SHGC"), shgc, 2e-4);
  EXPECT_NEAR(WindowValue(kOne, "UvalSummer"), u, 1e-3);
}

// A thermochromic window whose computed state cannot be calculated (its iteration may not run)
// is not reported as calculated: Calc fails, the run says why, and both window rows are left
// out of date. Its other lite is on a plain system, which takes its only row in the computed
// state as in any other: allowed to iterate, the same window is calculated, the plain lite's row
// of the computed state holding its own results; and so it is with both lites thermochromic.
TEST_F(WindowCalcTest, AThermochromicWindowWhoseComputedStateFailsIsNotReportedCalculated) {
  AddThermochromicSystem();
  lib.Run("UPDATE GlzSysList SET GlzSysID = 32 WHERE ParentID = 2 AND [Index] = 1");
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetInt("FENRIK7", "ThermochromicConvergenceMaxIterations", 0);
  EXPECT_EQ(Calc(kSide), -1);
  ini.SetInt("FENRIK7", "ThermochromicConvergenceMaxIterations", 100);
  EXPECT_TRUE(Shown("Failed in Calc: Maximum Interations has been reached with no convergence!"));
  EXPECT_NE(static_cast<int>(WindowValue(kSide, "Status")) & 0x10, 0);
  // The refused run is undone but for that bit: no state row of its own passes for a result.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = 2 AND ChromicsIndex = -1"), 0);
  // Beside the plain lite (lite 2, on the clear double), never "refers to deleted records".
  EXPECT_EQ(Calc(kSide), 0);
  EXPECT_FALSE(Shown("The window (ID=2) refers to deleted records"));
  EXPECT_EQ(static_cast<int>(WindowValue(kSide, "Status")) & 0x10, 0);
  for (const char* column : {"Uvalue", "SHGC", "Tvis"})
    EXPECT_EQ(lib.Text(std::string("SELECT ") + column + " FROM GlzSysList WHERE ParentID = 2 AND [Index] = 2 AND ChromicsIndex = -1"),
              lib.Text(std::string("SELECT ") + column + " FROM GlzSysList WHERE ParentID = 2 AND [Index] = 2 AND ChromicsIndex = 0"))
        << column;
  // With both lites thermochromic the same window is calculated.
  lib.Run("UPDATE GlzSysList SET GlzSysID = 32 WHERE ParentID = 2 AND ChromicsIndex = 0");
  lib.Run("DELETE FROM GlzSysList WHERE ParentID = 2 AND ChromicsIndex = -1");
  EXPECT_EQ(Calc(kSide), 0);
  EXPECT_EQ(static_cast<int>(WindowValue(kSide, "Status")) & 0x10, 0);
}

// The bars of a chromogenic lite are rated in the computed state on its own system's row of that
// state (the lite's row of the state names no system): nothing says a record is missing, and
// the bar row holds the U-factors of that rating.
TEST_F(WindowCalcTest, BarsOfAChromogenicLiteInTheComputedStateAreRatedOnItsSystem) {
  AddThermochromicSystem();
  lib.Run("UPDATE GlzSysList SET GlzSysID = 32 WHERE ParentID = 2 AND [Index] = 1");
  lib.Run("UPDATE DividerList SET NHorizontal = 1, NVertical = 2, DividerID = " + std::to_string(kDivider) +
          ", Uvalue = 0, EdgeUvalue = 0 WHERE ParentID = 2 AND [Index] = 1");
  EXPECT_EQ(Calc(kSide), 0);
  EXPECT_FALSE(Shown("does not exist"));
  EXPECT_FALSE(Shown("refers to deleted records"));
  EXPECT_GT(Value("SELECT Uvalue FROM DividerList WHERE ParentID = 2 AND [Index] = 1"), 0.0f);
  EXPECT_GT(Value("SELECT EdgeUvalue FROM DividerList WHERE ParentID = 2 AND [Index] = 1"), 0.0f);
}

// A glazing system, frame or divider changed after the window was calculated (its Timestamp
// moved on) makes the window's results out of date (as the Window list shows them); windows that
// do not use the changed record, and an unchanged window, stay current.
TEST_F(WindowCalcTest, AChangedComponentMarksItsWindowsOutOfDate) {
  struct Case {
    const char* what;
    std::string change;
    bool one, side, stacked;  // which windows the change makes stale
  };
  const Case cases[] = {
      {"nothing", "", false, false, false},
      {"divider", "UPDATE divider SET Timestamp = Timestamp + 1 WHERE ID = 951", false, true, false},
      {"frame", "UPDATE frame SET Timestamp = Timestamp + 1 WHERE ID = 904", true, true, true},
      {"glazing system", "UPDATE GlzSys SET Timestamp = Timestamp + 1 WHERE ID = 31", true, true, true},
  };
  const auto stale = [this](int id) { return !resultcurrency::IsCurrent(lib.db, resultcurrency::ResultTable::Window, id, 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int id : {kOne, kSide, kStacked}) ASSERT_EQ(Calc(id), 0) << id;
    // The lite row keeps the copy of the system it was calculated with.
    EXPECT_EQ(lib.Text("SELECT GlzSysTimestamp FROM GlzSysList WHERE ParentID = 2 AND [Index] = 1"),
              std::to_string(resultcurrency::GlzSysStampCopy(lib.db, 31)));
    for (int id : {kOne, kSide, kStacked}) EXPECT_FALSE(stale(id)) << id;
    if (!c.change.empty()) lib.Run(c.change);
    EXPECT_EQ(stale(kOne), c.one);
    EXPECT_EQ(stale(kSide), c.side);
    EXPECT_EQ(stale(kStacked), c.stacked);
  }
}

// The window's warnings are those of its glazing systems.
TEST_F(WindowCalcTest, TheWindowCollectsTheWarningsOfItsGlazingSystems) {
  AddOutdoorFileShadeBesideArgon();
  lib.Run("UPDATE GlzSysList SET GlzSysID = 34 WHERE ParentID = 3 AND [Index] = 2");
  CF5Set w;
  EXPECT_EQ(w.GetCalcWarnings(kStacked), "External XML shade adjacent to non-air gap.");
  EXPECT_EQ(w.GetCalcWarnings(kSide), "");
  EXPECT_EQ(w.GetReferenceErrorsForID(kStacked), "");
  // The batch calculates the window and then shows the warning: exit code 1.
  testing_support::WriteDiffuseLayerFile(lib.dir.path / "diffuse.xml", 0.15, 0.4);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'diffuse.xml' WHERE ID = 73");
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  for (int id : {kSide, kStacked}) {
    SCOPED_TRACE(id);
    const std::string text = std::to_string(id);
    const testing_support::ProgramRun run =
        RunProgram({"-db", file, "-idStart", text, "-idStop", text, "-calcWin", "-exit"}, errors);
    EXPECT_EQ(run.exitCode, id == kStacked ? 1 : 0) << run.errors;
    EXPECT_EQ(run.errors.find("External XML shade adjacent to non-air gap.") != std::string::npos, id == kStacked)
        << run.errors;
    EXPECT_EQ(static_cast<int>(WindowValue(id, "Status")) & 0x10, 0);
    EXPECT_NE(WindowValue(id, "UvalWinter"), 9.5f);
  }
}

// The warnings of a run over many windows on eight threads, whose workers read the plain
// windows: each window's own, in its place, as on one thread. The warned window (an outdoor file
// shade beside argon) sits between plain windows of other sizes, tilts and frames, one of them
// sharing its other lite's system.
TEST_F(WindowCalcTest, EightThreadsShowTheWarningsOfOneThread) {
  AddOutdoorFileShadeBesideArgon();
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'diffuse.xml' WHERE ID = 73");
  lib.db.BeginTrans();
  for (int w = 4; w < 16; ++w) {
    const int lites = w % 3 == 0 ? 1 : 2;
    rows.AddWindow(w, lites == 1 ? 102 : 100 + w % 2, 900.0f + 37.0f * static_cast<float>(w), 1300.0f + 21.0f * static_cast<float>(w),
                   lites, "Plain");
    for (int l = 0; l < lites; ++l) rows.AddLite(w, l, kDoubleClear);
    for (int s = 0; s < (lites == 1 ? 4 : 7); ++s) rows.AddFrame(w, s, kFrame + (s + w) % 4);
    for (int l = 0; l < lites; ++l) rows.AddDividers(w, l, (w + l) % 2, w % 3 == 1 ? 1 : 0, 20.0f, kDivider);
    lib.Run("UPDATE Window SET EnvConditions = 5, Tilt = " + std::to_string(20 * (w % 6)) + " WHERE ID = " +
            std::to_string(w));
  }
  lib.Run("UPDATE GlzSysList SET GlzSysID = 34 WHERE ParentID = 8 AND [Index] = 2");
  lib.db.CommitTrans();
  std::string warnings[2];
  int exitCodes[2] = {};
  for (int threads : {1, 8}) {
    const std::filesystem::path folder = lib.dir.path / ("run-" + std::to_string(threads));
    std::filesystem::create_directories(folder);
    testing_support::WriteDiffuseLayerFile(folder / "diffuse.xml", 0.15, 0.4);
    const testing_support::LibraryCopyRun run = testing_support::RunOnLibraryCopy(
        lib.dir.path / "lib.db", folder, threads, {"-idStart", "1", "-idStop", "15", "-calcWin", "-exit"});
    const int k = threads == 1 ? 0 : 1;
    warnings[k] = run.errors + run.log;
    exitCodes[k] = run.exitCode;
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("External XML shade adjacent to non-air gap."), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("External XML shade adjacent to non-air gap."),
              run.errors.rfind("External XML shade adjacent to non-air gap."))
        << run.errors;
  }
  EXPECT_EQ(exitCodes[1], exitCodes[0]);
  EXPECT_EQ(warnings[1], warnings[0]);
}

// Two lites with different cellular shades are refused before anything is calculated; one
// cellular shade in both lites is accepted.
TEST_F(WindowCalcTest, TwoDifferentCellularShadesAreRefused) {
  CellularShadeServices stub;
  stub.readBsdfBasis = [](const ShadingLayerInfo&) -> std::optional<std::string> { return "LBNL/Klems Full"; };
  stub.readKaldeModel = [](const std::string&, CellularShadeModel&) { return 0; };
  stub.generateBsdf = [](const BsdfGenerationRequest&) { return true; };
  stub.createKaldeModel = [](std::int32_t) { return 0; };
  const CellularShadeServices saved = SetCellularShadeServices(stub);
  for (int shade : {73, 74}) {
    testing_support::AddShadingLayer(lib, shade, "Cellular " + std::to_string(shade), SHADETYPE_KALDE_FILE, 0);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = 'cell" + std::to_string(shade) + ".kldx' WHERE ID = " +
            std::to_string(shade));
    const int system = shade - 73 + 35;
    AddSystem(system, "Cellular indoors " + std::to_string(shade), 3);
    AddLayer(system, 0, kFlat, false);
    AddLayer(system, 1, kFlat, false);
    AddLayer(system, 2, shade, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(system) +
            ", 3, " + std::to_string(shade) + ", 0, 0, 0, 0)");
    AddGap(system, 0, kAir, 12.7f);
    AddGap(system, 1, kAir, 50.0f);
  }
  lib.Run("UPDATE GlzSysList SET GlzSysID = 35 WHERE ParentID = 2 AND [Index] = 1");
  lib.Run("UPDATE GlzSysList SET GlzSysID = 36 WHERE ParentID = 2 AND [Index] = 2");
  const std::string before = lib.Text("SELECT UvalWinter || '/' || Status FROM Window WHERE ID = 2");
  EXPECT_EQ(Calc(kSide), -1);
  EXPECT_TRUE(Shown("Error: There are more than 1 BSDF shade in a window"));
  EXPECT_EQ(lib.Text("SELECT UvalWinter || '/' || Status FROM Window WHERE ID = 2"), before);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 35 WHERE ParentID = 2");
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ui.calls.clear();
  EXPECT_EQ(w.prepareCalc(), 0);
  EXPECT_FALSE(Shown("more than 1 BSDF shade"));
  SetCellularShadeServices(saved);
}

// The trace of a whole-window calculation in the log: the write-back's sections in order and
// the working areas read back from the rows.
TEST_F(WindowCalcTest, TheCalculationWritesItsTraceToTheLog) {
  const std::string log = (lib.dir.path / "calc.log").string();
  SetLogPathOverride(log);
  thePreferences.CreateLogFile = true;
  ASSERT_EQ(Calc(kSide), 0);
  thePreferences.CreateLogFile = false;
  CloseCachedLogHandles();
  SetLogPathOverride("");
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(": ");
    lines.push_back(colon == 24 ? line.substr(26) : line);  // without the time stamp
  }
  const std::vector<std::string> expected = {
      "Divider PPDs", "idx: 0 does not have dividers.  PPD: 0", "idx: 1 has dividers PDD: 20",
      "Begin CF5Set::GetF4Results()", "Begin ChangeField section", "End ChangeField section",
      "Begin chromics index section", "End chromics index section", "Begin glzsysRS ChangeField section",
      "End glzsysRS ChangeField section", "Begin frameList section", "End frameList section",
      "Begin dividerList section", "End dividerList section", "End CF5Set::GetF4Results()",
      "Begin second !useGlobalAreas section", "Frame and edge areas", "Chromics indexes", "ig idx: 0 chromics idx: 0",
      "ig idx: 1 chromics idx: 0", "Glass, divider and divider edge areas", "End second !useGlobalAreas section"};
  std::size_t at = 0;
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "missing from the log, in order: " << (at < expected.size() ? expected[at] : "");
  const auto has = [&lines](const std::string& start) {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("idx: 6 frame area: "));
  EXPECT_TRUE(has("idx: 1 glass area: "));
  bool dividersOfLite1 = false, noneInLite0 = false;
  for (const std::string& line : lines) {
    dividersOfLite1 = dividersOfLite1 || (line.rfind("idx: 1 glass area: ", 0) == 0 && line.find(" div areas: ") != std::string::npos);
    noneInLite0 = noneInLite0 || (line.rfind("idx: 0 glass area: ", 0) == 0 &&
                                  line.find(" !HasDividers so div areas: 0 div edge areas: 0") != std::string::npos);
  }
  EXPECT_TRUE(dividersOfLite1);
  EXPECT_TRUE(noneInLite0);
}

// The deflection run of a two-lite window calculates each lite with its own glazing system:
// the deflecting lite beside an argon-filled one changes the window's U-factor as much, per
// square metre of its glass, as the same lite alone in a window of its own.
TEST_F(WindowCalcTest, TheDeflectionRunKeepsEachLitesOwnGlazing) {
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 31");
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (31, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (31, 35, 101325, 101325)");
  AddSystem(37, "Double clear argon", 2);
  AddLayer(37, 0, kFlat, false);
  AddLayer(37, 1, kFlat, false);
  AddGap(37, 0, kArgon, 12.7f);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 37 WHERE ParentID = 2 AND [Index] = 2");
  // One lite with the glass of the side-by-side window's lite 0: 705 x 1290 mm.
  rows.AddWindow(20, 102, 835, 1420, 1, "Alone");
  rows.AddLite(20, 0, kDoubleClear);
  for (int s = 0; s < 4; ++s) rows.AddFrame(20, s, kFrame + s);
  rows.AddDividers(20, 0, 0, 0);
  lib.Run("UPDATE Window SET EnvConditions = 5 WHERE ID = 20");
  const auto perGlass = [this](int id) {
    const float deflected = Value("SELECT UvalWinter FROM WindowDeflectionResults WHERE ID = " + std::to_string(id));
    const float glass = Value("SELECT GlassArea FROM GlzSysList WHERE ParentID = " + std::to_string(id) +
                              " AND [Index] = 1 AND ChromicsIndex = 0");
    return (deflected - WindowValue(id, "UvalWinter")) * ProjectedArea(id) / glass;
  };
  ASSERT_EQ(Calc(20), 0);
  ASSERT_EQ(Calc(kSide), 0);
  EXPECT_NEAR(CentreValue(kSide, "Width"), 705.0f, 1e-3f);
  EXPECT_NEAR(CentreValue(kSide, "Height"), 1290.0f, 1e-3f);
  const float alone = perGlass(20);
  EXPECT_GT(alone, 0.02f);  // the narrower gap conducts more
  EXPECT_NEAR(perGlass(kSide), alone, 0.05f * alone);
}

// A three-state electrochromic double glazing in the one-lite window, calculated by f7: every
// state row gets its own results (darker states let less sun and light through), the window row
// shows the state the output names, and a named state that is none of the glazing's states
// leaves the window row out of date with a message instead of its placeholder results.
TEST_F(WindowCalcTest, BatchCalculatesEveryElectrochromicState) {
  constexpr int kSystem = 33;
  for (int state = 0; state <= 3; ++state) {
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
            "Timestamp, Height, Width, ModelOptions, Comment) VALUES (33, " + std::to_string(state) +
            ", 'Electrochromic', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 2, '')");
    AddLayer(kSystem, 0, kChromic + state, false, false, state);
    AddLayer(kSystem, 1, kFlat, false, false, state);
  }
  AddGap(kSystem, 0, kAir, 12.7f);
  // Flat spectra over the whole solar range, darker from state to state.
  for (int state = 0; state <= 3; ++state) {
    const std::string glazing = std::to_string(120 + state), t = std::to_string(0.5 - 0.1 * state);
    lib.Run("DELETE FROM SpectralData WHERE GlazingID = " + glazing);
    int index = 1;
    for (double wavelength : {0.25, 0.3, 0.38, 0.5, 0.78, 1.0, 2.5})
      lib.Run("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
              "VALUES (" + glazing + ", " + std::to_string(index++) + ", 1, " + std::to_string(wavelength) +
              ", 0, " + t + ", 0.1, 0.1, " + t + ")");
  }
  lib.Run("UPDATE GlzSysList SET GlzSysID = 33 WHERE ParentID = 1");
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  const auto stateValue = [this](int state, const std::string& column) {
    return Value("SELECT " + column + " FROM Window WHERE ID = 1 AND ChromicsIndex = " + std::to_string(state));
  };

  testing_support::ProgramRun run =
      RunProgram({"-db", file, "-idStart", "1", "-idStop", "1", "-ChromogenicStateIndex", "3", "-calcWin", "-exit"},
                 errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const float share = VisionArea(kOne) / ProjectedArea(kOne);
  for (int state = 1; state <= 3; ++state) {
    SCOPED_TRACE(state);
    EXPECT_EQ(static_cast<int>(stateValue(state, "Status")) & 0x10, 0);
    EXPECT_NE(stateValue(state, "UvalWinter"), 9.5f);
    EXPECT_GT(stateValue(state, "UvalWinter"), 1.0f);
    EXPECT_LT(stateValue(state, "UvalWinter"), 4.0f);
    const float centreVt = Value("SELECT Tvis FROM GlzSysList WHERE ParentID = 1 AND [Index] = 1 AND ChromicsIndex = " +
                                 std::to_string(state));
    EXPECT_NEAR(stateValue(state, "Tvis"), centreVt * share, 1e-4f);
    if (state > 1) {
      EXPECT_LT(stateValue(state, "SHGC"), stateValue(state - 1, "SHGC"));
      EXPECT_LT(stateValue(state, "Tvis"), stateValue(state - 1, "Tvis"));
    }
  }
  for (const char* column : {"UvalWinter", "SHGC", "Tvis", "Status"})
    EXPECT_EQ(WindowValue(kOne, column), stateValue(3, column)) << column;

  // The program's default names state 0, which this glazing does not have: every state is
  // calculated all the same, and the window row is the window with the product's own glass, as
  // its glazing system's base row is, current.
  run = RunProgram({"-db", file, "-idStart", "1", "-idStop", "1", "-calcWin", "-exit"}, errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("not one of its glazing's states"), std::string::npos) << run.errors;
  EXPECT_EQ(static_cast<int>(WindowValue(kOne, "Status")) & 0x10, 0);
  EXPECT_NE(WindowValue(kOne, "SHGC"), stateValue(3, "SHGC"));
  for (int state = 1; state <= 3; ++state) EXPECT_EQ(static_cast<int>(stateValue(state, "Status")) & 0x10, 0);
}

// A window refused for a NULL frame value keeps its former numbers but no longer passes for
// current: the run ends with exit 2 and a message naming the record, table and column.
TEST_F(WindowCalcTest, ARefusedWindowIsMarkedOutOfDate) {
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  testing_support::ProgramRun run = RunProgram({"-db", file, "-idStart", "1", "-idStop", "1", "-calcWin", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_EQ(static_cast<int>(WindowValue(kOne, "Status")) & 0x10, 0);
  lib.Run("UPDATE frame SET Uval = NULL WHERE ID = " + std::to_string(kFrame));
  run = RunProgram({"-db", file, "-idStart", "1", "-idStop", "1", "-calcWin", "-exit"}, errors);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("Uval"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(std::to_string(kFrame)), std::string::npos) << run.errors;
  EXPECT_NE(static_cast<int>(WindowValue(kOne, "Status")) & 0x10, 0);
}

namespace {

// The bytes of a and b from the first that differs, or "" when they are the same.
template <class T>
std::string FirstDifference(const T& a, const T& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    if (x[i] != y[i]) return "byte " + std::to_string(i) + " of " + std::to_string(sizeof(T));
  return "";
}

}  // namespace

// The write-back's edge U-factors take the lites' systems as the reading mapped them instead of
// mapping them again: what they leave in the model is what a mapping for the edge leaves, for a
// system rated at a tilt, a size and conditions of its own (not the window's), for two lites
// sharing one system, and beside a lite of another system. A system whose own conditions are
// gone is still mapped for the edge, and says so.
TEST_F(WindowCalcTest, TheEdgeMappingsOfTheWriteBackAreTheMappingsOfTheSystems) {
  constexpr int kOwn = 33, kNoConditions = 34, kTilted = 4, kShared = 5, kLost = 6;
  lib.db.BeginTrans();
  lib.Run("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
          "VALUES (6, 'Colder', 0, 1600, 0, 0, 0, 0)");
  lib.Run("INSERT INTO Conditions (ParentID, Index, T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, "
          "ConvectionModel, RadiationModel, Status, Timestamp) SELECT 6, Index, T - 7, AirSpeed + 1, AirDirection, "
          "RadiationFlux, Trad - 7, Erad, hc, hr, ConvectionModel, RadiationModel, Status, Timestamp FROM Conditions "
          "WHERE ParentID = 5");
  for (int id : {kOwn, kNoConditions}) {
    AddSystem(id, "Triple " + std::to_string(id), 3);
    for (int k = 0; k < 3; ++k) AddLayer(id, k, kFlat, k == 2);
    AddGap(id, 0, kAir, 16.0f);
    AddGap(id, 1, kArgon, 9.0f);
  }
  lib.Run("UPDATE GlzSys SET Tilt = 45, Height = 700, Width = 500, EnvConditions = 6 WHERE ID = 33");
  lib.Run("UPDATE GlzSys SET EnvConditions = 77 WHERE ID = 34");
  rows.AddWindow(kTilted, 100, 1600, 1400, 2, "Tilted");
  rows.AddLite(kTilted, 0, kOwn);
  rows.AddLite(kTilted, 1, kDoubleClear);
  rows.AddWindow(kShared, 101, 1200, 2000, 2, "Shared");
  rows.AddLite(kShared, 0, kOwn);
  rows.AddLite(kShared, 1, kOwn);
  rows.AddWindow(kLost, 100, 1600, 1400, 2, "Lost");
  rows.AddLite(kLost, 0, kNoConditions);
  rows.AddLite(kLost, 1, kDoubleClear);
  for (int w : {kTilted, kShared, kLost}) {
    for (int s = 0; s < 7; ++s) rows.AddFrame(w, s, kFrame + (s + w) % 4);
    rows.AddDividers(w, 0, 1, 1, 20.0f, kDivider);
    rows.AddDividers(w, 1, 2, 0, 20.0f, kDivider);
  }
  lib.Run("UPDATE Window SET EnvConditions = 5, Tilt = 30 WHERE ID IN (4, 5, 6)");
  lib.db.CommitTrans();

  F4Model& model = TheF4Model();
  // The record, run name and first slot's glass entries a mapping of id for an edge leaves.
  struct Left {
    F4GlzSysRecord record{};
    std::string runName;
    std::int32_t specularity[kF4MaxLayers] = {}, glassID[kF4MaxLayers] = {};
    bool bsdf = true;
  };
  const auto leftNow = [&model] {
    Left left;
    left.record = model.Current;
    left.runName = model.RunName;
    for (int k = 0; k < kF4MaxLayers; ++k) {
      left.specularity[k] = model.Spectra[0]->Specularity[k];
      left.glassID[k] = model.Spectra[0]->GlassID[k];
    }
    left.bsdf = model.BsdfResultsNeeded;
    return left;
  };
  const auto expectSame = [](const Left& a, const Left& b) {
    EXPECT_EQ(FirstDifference(a.record, b.record), "");
    EXPECT_EQ(a.runName, b.runName);
    for (int k = 0; k < a.record.NLayers; ++k) {
      EXPECT_EQ(a.specularity[k], b.specularity[k]) << k;
      EXPECT_EQ(a.glassID[k], b.glassID[k]) << k;
    }
    EXPECT_EQ(a.bsdf, b.bsdf);
  };
  const auto mapForEdge = [&](std::int32_t id, F4EnvCondRecord* env) {
    CGlzSysRS rs;
    EXPECT_TRUE(rs.SelectState(id, 0));
    EXPECT_FALSE(rs.MapF4(&model.Current, 0, true, false, nullptr, false, false));
    if (env) *env = model.Env;
    return leftNow();
  };

  for (int w : {kTilted, kShared}) {
    SCOPED_TRACE(w);
    ASSERT_EQ(Calc(w), 0);
    // The last system the write-back asked for, as a mapping leaves it.
    const Left afterWrite = leftNow();
    expectSame(afterWrite, mapForEdge(afterWrite.record.ID, nullptr));
    // Every system offered, as its own mapping builds it, conditions included.
    const std::vector<F4EdgeMapping> offered = TheWindowMapping().edgeMappings;
    ASSERT_EQ(offered.size(), 2u);
    for (const F4EdgeMapping& m : offered) {
      SCOPED_TRACE(m.id);
      F4EnvCondRecord env{};
      const Left mapped = mapForEdge(m.id, &env);
      EXPECT_EQ(FirstDifference(m.record, mapped.record), "");
      EXPECT_EQ(FirstDifference(m.env, env), "");
      EXPECT_EQ(m.runName, mapped.runName);
      for (int k = 0; k < m.layers; ++k) EXPECT_EQ(m.glassID[static_cast<std::size_t>(k)], mapped.glassID[k]);
    }
    // The lite's tilt is the window's; the edge takes the system's own tilt and size.
    const F4EdgeMapping& own = offered[0].id == kOwn ? offered[0] : offered[1];
    EXPECT_EQ(own.record.Tilt, 45.0f);
    EXPECT_EQ(own.record.IGWidth, 500.0f);
    EXPECT_EQ(model.GlzSysTable[0].Tilt, 30.0f);
  }

  // The system without its conditions is not offered: its edge mapping refuses it and says why.
  Calc(kLost);
  for (const F4EdgeMapping& m : TheWindowMapping().edgeMappings) EXPECT_NE(m.id, kNoConditions);
  EXPECT_TRUE(Shown("environmental conditions 77"));
}

// Where the write-back cannot take a lite's mapping from the reading, its edge U-factors map
// the system for real: the frame and divider edge results it stores are then, byte for byte,
// what the frames' and dividers' own calculation gives when it maps every system again (as the
// window editor runs it, with no mapping kept between sections). The systems that are mapped
// again: a thermochromic one (the window's computed state below 0, interpolated), a shading
// one, one calculated through its matrices (without and with its matrix file), and a lite
// whose mapping warned. Each window has its own size, tilt, frames and dividers.
TEST_F(WindowCalcTest, AWriteBackThatMapsASystemAgainStoresWhatMappingEveryTimeGives) {
  constexpr int kShaded = 34;
  constexpr float kUntouched = 77.5f;
  lib.db.BeginTrans();
  AddThermochromicSystem();
  // An outdoor shade of its own scattering file.
  testing_support::AddShadingLayer(lib, 73, "Outdoor file shade", SHADETYPE_BSDF_XML, 0);
  AddSystem(kShaded, "File shade outdoors", 2);
  AddLayer(kShaded, 0, 73, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (34, 1, 73, 10, 10, 0, 0)");
  AddLayer(kShaded, 1, kFlat, false);
  AddGap(kShaded, 0, kAir, 12.7f);
  // The triple's certified low-e glass with a spectral value changed after its import: mapping
  // it warns that its data no longer match their checksum.
  lib.Run("UPDATE SpectralData SET T = T + 0.001 WHERE GlazingID = " + std::to_string(100 + kLowE) +
          " AND WavelengthIndex = 2");
  lib.db.CommitTrans();
  testing_support::WriteDiffuseLayerFile(lib.dir.path / "diffuse.xml", 0.15, 0.4);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'diffuse.xml' WHERE ID = 73");
  const std::string bsdfFolder = RunningProgram().m_strBSDFFolder;

  struct Case {
    const char* name;
    int window;
    std::array<int, 2> systems;  // of lite 0 and lite 1
    int state;                   // the state whose calculation writes the rows last
    int mappedAgain;             // the system the write-back must map for real
    std::function<void()> prepare;
  };
  const auto matrices = [] { thePreferences.SpecularMatrixOpticalCalc = true; };
  const Case cases[] = {
      {"thermochromic lites", 20, {kThermochromicSystem, kThermochromicSystem}, -1, kThermochromicSystem, [] {}},
      {"a shading lite", 21, {kDoubleClear, kShaded}, 0, kShaded, [] {}},
      {"lites calculated through their matrices", 22, {kDoubleClear, kDoubleClear}, 0, kDoubleClear, matrices},
      {"lites with a matrix file", 23, {kDoubleClear, kDoubleClear}, 0, kDoubleClear,
       [&] {
         matrices();
         RunningProgram().m_strBSDFFolder = (lib.dir.path / "BSDFs/").string();
         thePreferences.MatrixFullOrvantaSolar = true;
         thePreferences.WriteCSVOutput = 1;
         thePreferences.ChromgenicStateIndex_OutputFile = 0;
       }},
      {"a lite whose mapping warns", 24, {kTriple, kDoubleClear}, 0, kTriple, [] {}},
  };
  const CPreferences saved = thePreferences;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = c.window;
    lib.db.BeginTrans();
    rows.AddWindow(w, 100 + w % 2, 1100.0f + 100.0f * static_cast<float>(w % 4),
                  1300.0f + 150.0f * static_cast<float>(w % 3), 2, c.name);
    for (int l = 0; l < 2; ++l) rows.AddLite(w, l, c.systems[static_cast<std::size_t>(l)]);
    for (int s = 0; s < 7; ++s) rows.AddFrame(w, s, kFrame + (s + w) % 4);
    rows.AddDividers(w, 0, w % 2, w % 4 == 0 ? 0 : 1, 20.0f, kDivider);
    rows.AddDividers(w, 1, 2, w % 3, 20.0f, kDivider);
    lib.Run("UPDATE Window SET EnvConditions = 5, Tilt = " + std::to_string(30 + 20 * (w % 4)) +
            " WHERE ID = " + std::to_string(w));
    // What the write-back leaves alone keeps this.
    lib.Run("UPDATE FrameList SET EdgeUvalue = 77.5 WHERE ParentID = " + std::to_string(w));
    lib.Run("UPDATE DividerList SET Uvalue = 77.5, EdgeUvalue = 77.5 WHERE ParentID = " + std::to_string(w));
    lib.db.CommitTrans();
    c.prepare();
    const std::size_t shown = ui.calls.size();
    ASSERT_EQ(Calc(w), 0);
    if (c.mappedAgain == kTriple) { EXPECT_GT(ui.calls.size(), shown) << "the tampered glass went unnoticed"; }
    for (const F4EdgeMapping& m : TheWindowMapping().edgeMappings) EXPECT_NE(m.id, c.mappedAgain);

    // The sections and dividers again, every system mapped for every one of them.
    CF5Set set;
    set.Open();
    ASSERT_TRUE(set.FindIndex(w, c.state, false));
    // The run succeeded (its lite systems may still be built on a glass changed since).
    ASSERT_TRUE(set.HasCurrentBit()) << set.ChangedComponent();
    for (int section = 0; section < 7; ++section) {
      SCOPED_TRACE("section " + std::to_string(section));
      CFrameListRS stored;
      ASSERT_TRUE(stored.SelectIndex(w, section, false));
      CFrameRS frame;
      ASSERT_TRUE(frame.SelectID(stored.m_FrameID));
      ASSERT_EQ(frame.CalcEdgeUForWindow(section, &set), 0);
      EXPECT_NE(stored.m_EdgeUvalue, kUntouched);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(stored.m_EdgeUvalue), std::bit_cast<std::uint32_t>(frame.m_U_edge))
          << stored.m_EdgeUvalue << " stored, " << frame.m_U_edge << " mapped again";
    }
    for (int lite = 0; lite < 2; ++lite) {
      SCOPED_TRACE("dividers of lite " + std::to_string(lite));
      CDividerListRS stored;
      ASSERT_TRUE(stored.SelectIndex(w, lite, false));
      if (stored.m_NHorizontal == 0 && stored.m_NVertical == 0) {
        EXPECT_EQ(stored.m_Uvalue, kUntouched);
        EXPECT_EQ(stored.m_EdgeUvalue, kUntouched);
        continue;
      }
      CDividerRS divider;
      ASSERT_TRUE(divider.SelectID(stored.m_DividerID));
      ASSERT_EQ(divider.CalcUValuesForWindow(lite, &set), 0);
      EXPECT_NE(stored.m_EdgeUvalue, kUntouched);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(stored.m_Uvalue), std::bit_cast<std::uint32_t>(divider.m_Uval));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(stored.m_EdgeUvalue), std::bit_cast<std::uint32_t>(divider.m_U_edge))
          << stored.m_EdgeUvalue << " stored, " << divider.m_U_edge << " mapped again";
    }
    thePreferences = saved;
    RunningProgram().m_strBSDFFolder = bsdfFolder;
  }
}
