// Whole glazing-system calculations through CGlzSysRS::Calc on the test library: NFRC-like
// centre-of-glass results of single and double clear glazing, the results that must be -1
// without summer sun, the spectral-data note, chromogenic states and the deflection run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/AnotherProgramReading.h"
#include "../support/RefusedStatement.h"
#include "../support/SqliteDump.h"
#include "GlzSysCalcFixture.h"
#include "base/RunningProgram.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/GlzSysCalcLimits.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "platform/dao/DaoConnection.h"

namespace {

using namespace glzsystest;

constexpr int kSingle = 3, kDoubleClear = 4;

class GlzSysCalcTest : public GlzSysCalcFixture {
 protected:
  GlzSysCalcTest() {
    AddSystem(kSingle, "Single clear", 1);
    AddLayer(kSingle, 0, kFlatClear3, false);
    AddSystem(kDoubleClear, "Double clear", 2);
    AddLayer(kDoubleClear, 0, kFlatClear3, false);
    AddLayer(kDoubleClear, 1, kFlatClear3, false);
    AddGap(kDoubleClear, 0, kAir, 12.7f);
  }
  int Calc(int id, char16_t* messages = nullptr) {
    CGlzSysRS rs;
    EXPECT_TRUE(rs.SelectState(id, 0));
    return rs.Calc(true, false, messages);
  }
  // The batch switch's run (whole: the lists' Calc, each system in a transaction of its own) of
  // system id on `threads` threads, its groups committed by the run: 0 or 1 when it was stored,
  // -1 when it was refused.
  int CalcInBulk(std::int32_t id, bool whole, int threads) {
    CBatchCommit commits(lib.db);
    GlzSysBulkOptions options;
    options.wholeInTransaction = whole;
    options.threads = threads;
    options.commitGroup = [&] { commits.CommitNow(); };
    options.finished = [&] { commits.Commit(); };
    int result = -2;
    CalcGlzSysBulk(lib.db, {id}, options, [](std::int32_t) { return true; },
                   [&](std::int32_t, int r, int, const CGlzSysRS*) {
                     result = r;
                     commits.RowDone();
                   });
    commits.Commit();
    return result < 0 ? -1 : result;
  }
  std::string State(int id, int state, const std::string& column) {
    return lib.Text("SELECT " + column + " FROM GlzSys WHERE ID = " + std::to_string(id) +
                    " AND ChromicsIndex = " + std::to_string(state));
  }
  // Every row of a system but its base row, and every layer row, with their results and status.
  std::string SystemRows(int id) {
    const std::string key = std::to_string(id);
    return lib.Text("SELECT group_concat(r, ';') FROM (SELECT ChromicsIndex || ':' || IFNULL(Tsol, '') || ':' || "
                    "IFNULL(UvalCenterWinter, '') || ':' || IFNULL(SHGC, '') || ':' || IFNULL(Status, '') AS r FROM "
                    "GlzSys WHERE ID = " + key + " AND ChromicsIndex <> 0 ORDER BY ChromicsIndex)") +
           "|" +
           lib.Text("SELECT group_concat(r, ';') FROM (SELECT ChromicsIndex || ':' || [Index] || ':' || ID || ':' || "
                    "IFNULL(AbsSol, '') || ':' || IFNULL(T1SHGC, '') AS r FROM GlassList WHERE ParentID = " + key +
                    " ORDER BY ChromicsIndex, [Index])") +
           "|" + lib.Text("SELECT IFNULL(Tsol, '') || ':' || IFNULL(UvalCenterWinter, '') FROM GlzSys WHERE ID = " + key +
                          " AND ChromicsIndex = 0");
  }
  bool NotCalculated(int id, int state) {
    const std::string u = State(id, state, "UvalCenterWinter");
    return u.empty() || u == "0";
  }
  // A chromogenic glass (product 160, glass 60) of the type, with full-range flat spectra, and
  // its states 1..states (glasses 61.., darker with each state, switching values 10, 20, ...).
  void AddChromogenicGlass(int type, int states, bool switchingRow) {
    lib.db.BeginTrans();
    if (lib.Count("SELECT COUNT(*) FROM Glass WHERE ID = 60") == 0) AddFlatGlass(kChromogenic, "Chromogenic", 6.0f, 0.60f, 0.10f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(type) + " WHERE NFRC_ID = 60");
    for (int i = 1; i <= states; ++i) {
      if (lib.Count("SELECT COUNT(*) FROM Glass WHERE ID = " + std::to_string(kChromogenic + i)) != 0) continue;
      AddFlatGlass(kChromogenic + i, "State " + std::to_string(i), 6.0f, 0.60f - 0.08f * i, 0.10f, 0.84f, 45);
      AddChromogenicRow(160, i, 160 + i, 10.0f * i);
    }
    if (switchingRow) AddChromogenicRow(160, -1, -1, 25.0f);
    lib.db.CommitTrans();
  }
  void AddChromogenicSystem(int id, int options) {
    AddSystem(id, "Chromogenic double", 2, options);
    AddLayer(id, 0, kChromogenic, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id, 0, kAir, 12.7f);
  }
  std::string LayerGlass(int id, int position, int state) {
    return lib.Text("SELECT ID FROM GlassList WHERE ParentID = " + std::to_string(id) +
                    " AND Index = " + std::to_string(position + 1) + " AND ChromicsIndex = " + std::to_string(state));
  }
  static constexpr int kChromogenic = 60;
};

// Centre-of-glass values under NFRC 100/200 conditions, with the heat balance of the results.
TEST_F(GlzSysCalcTest, NfrcClearGlazingResults) {
  struct Case {
    int id;
    double u, uTolerance, shgc, shgcTolerance;
  };
  for (const Case& c : {Case{kSingle, 5.9, 0.15, 0.86, 0.02}, Case{kDoubleClear, 2.73, 0.03 * 2.73, 0.76, 0.02}}) {
    SCOPED_TRACE("system " + std::to_string(c.id));
    ASSERT_EQ(Calc(c.id), 0) << Messages();
    auto row = Row(c.id);
    EXPECT_NEAR(row->m_UvalCenterWinter, c.u, c.uTolerance);
    EXPECT_NEAR(row->m_SHGC, c.shgc, c.shgcTolerance);
    EXPECT_NEAR(row->m_RelHeatGain, 7.78 * row->m_UvalCenterSummer + 630.9 * row->m_SCSummer, 0.05);
    EXPECT_NEAR(row->m_SCSummer, row->m_SHGC / 0.87, 0.01);
    EXPECT_EQ(row->m_Status & kStatusOutOfDate, 0);
    // Flat spectra: every band value is the glass's own, multiplied through the panes.
    const double t1 = 0.837, r1 = 0.075;
    const double tExpected = c.id == kSingle ? t1 : t1 * t1 / (1 - r1 * r1);
    EXPECT_NEAR(row->m_Tsol, tExpected, 0.002);
    EXPECT_NEAR(row->m_Tvis, tExpected, 0.002);
    EXPECT_GT(row->m_Routsol, r1 - 0.002);
    // Energy balance of the solar results: T + R + the layer absorptances make 1.
    const double absorbed =
        Value("SELECT SUM(AbsSol) FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + std::to_string(c.id));
    EXPECT_NEAR(row->m_Tsol + row->m_Routsol + absorbed, 1.0, 0.003);
    // The panes' surface temperatures lie between outdoors and indoors in the U-factor run.
    for (int k = 1; k <= row->m_NLayers; ++k) {
      const std::string where = " FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + std::to_string(c.id) +
                                " AND Index = " + std::to_string(k);
      for (const char* column : {"T1Uval", "T2Uval"}) {
        const double t = Value(std::string("SELECT ") + column + where);
        EXPECT_GT(t, 273.15 - 18.0) << column << " of layer " << k;
        EXPECT_LT(t, 273.15 + 21.0) << column << " of layer " << k;
      }
    }
  }
}

// Another program reading the library for longer than the commit waits: the calculation's
// COMMIT fails with the file busy, and SQLite keeps the transaction open. The system fails with
// its message, its rows are undone, and what is written afterwards reaches the file.
TEST_F(GlzSysCalcTest, ASystemWhoseResultsTheFileCannotTakeFailsAndWhatFollowsIsStored) {
  const std::filesystem::path file = lib.dir.path / "lib.db";
  const std::string stored = "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kSingle);
  const std::string before = testing_support::StoredText(file, stored);
  ui.calls.clear();
  {
    const testing_support::HeldReadLock reader(file);
    ASSERT_TRUE(reader.Held());
    EXPECT_EQ(Calc(kSingle), -1);
  }
  bool told = false;
  for (const auto& call : ui.calls) told = told || call.text.find("could not be written into the library") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(lib.db.TransactionDepth(), 0);
  EXPECT_EQ(testing_support::StoredText(file, stored), before);

  ASSERT_EQ(Calc(kSingle), 0);
  const float u = std::stof(State(kSingle, 0, "UvalCenterWinter"));
  EXPECT_NEAR(u, 5.9f, 0.3f);  // single clear glass, NFRC winter
  EXPECT_NEAR(std::stof(testing_support::StoredText(file, stored)), u, 1e-6f * u);
}

// The solver's debug folder is made when the solver traces, not looked at by every calculation.
TEST_F(GlzSysCalcTest, TheDebugFolderIsMadeOnlyWhileTheSolverDebugs) {
  const std::filesystem::path folder = lib.dir.path / "Debug";
  struct Restore {
    std::string folder = RunningProgram().m_strDebugFolder;
    ~Restore() {
      RunningProgram().m_strDebugFolder = folder;
      SetKelvorDebugMode(0);
    }
  } restore;
  RunningProgram().m_strDebugFolder = folder.string() + "/";
  SetKelvorDebugMode(0);
  ASSERT_EQ(Calc(kDoubleClear), 0) << Messages();
  EXPECT_FALSE(std::filesystem::exists(folder));
  SetKelvorDebugMode(1);
  ASSERT_EQ(Calc(kDoubleClear), 0) << Messages();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(GlzSysCalcTest, NoSummerSunGivesNoShgc) {
  lib.Run("UPDATE Conditions SET RadiationFlux = 0 WHERE ParentID = 5 AND Index = 4");
  ASSERT_EQ(Calc(kSingle), 0) << Messages();
  auto row = Row(kSingle);
  EXPECT_FLOAT_EQ(row->m_SHGC, -1.0f);
  EXPECT_FLOAT_EQ(row->m_SCSummer, -1.0f);
  EXPECT_NEAR(row->m_UvalCenterWinter, 5.9, 0.15);
}

TEST_F(GlzSysCalcTest, SpectralDataNoteNamesTheLayersWithoutSpectra) {
  AddSystem(40, "Triple mixed", 3);
  AddLayer(40, 0, kNoSpectra, false);
  AddLayer(40, 1, kFlatClear3, false);
  AddLayer(40, 2, kNoSpectra, false);
  AddGap(40, 0, kAir, 12.0f);
  AddGap(40, 1, kAir, 12.0f);
  char16_t buffer[kGlzSysMessageBufferSize] = {};
  ASSERT_EQ(Calc(40, buffer), 0) << Messages();
  EXPECT_EQ(std::u16string(buffer), u"*Layer #1, #3 do not have spectral data.");
  // Without a buffer nothing is written anywhere, and the calculation still succeeds.
  EXPECT_EQ(Calc(40, nullptr), 0);
  // A system whose layers all have spectra leaves the buffer empty.
  char16_t clean[kGlzSysMessageBufferSize] = {};
  ASSERT_EQ(Calc(kSingle, clean), 0);
  EXPECT_EQ(clean[0], u'\0');
}

TEST(GlzSysCalcTexts, NoteAndDebugPrefixStayInsideTheirBuffers) {
  // The note of ten layers fits; an absurd list is cut and the terminator stays in place.
  char16_t buffer[kGlzSysMessageBufferSize + 8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  std::vector<int> many;
  for (int i = 1; i <= 200; ++i) many.push_back(i);
  WriteSpectralDataNote(many, buffer);
  const std::u16string note(buffer);
  EXPECT_EQ(note.size(), static_cast<std::size_t>(kGlzSysMessageBufferSize - 1));
  EXPECT_EQ(note.substr(note.size() - 3), u"...");
  EXPECT_EQ(buffer[kGlzSysMessageBufferSize], u'#');  // nothing written past the buffer

  // A 255-character name (multi-byte characters in it) with the deflection suffix.
  std::string name(250, 'a');
  name += "\xC3\xA9\xC3\xA9/:";
  const std::string prefix = CutDebugFilePrefix(123456, name, "D");
  EXPECT_LE(prefix.size(), kGlzSysDebugPrefixMax);
  EXPECT_EQ(prefix.substr(0, 7), "123456_");
  EXPECT_EQ(prefix.substr(prefix.size() - 2), "_D");
  EXPECT_EQ(prefix.find('/'), std::string::npos);
  EXPECT_EQ(CutDebugFilePrefix(7, "Double low-e", ""), "7_Double low-e_");
}

TEST_F(GlzSysCalcTest, ChromogenicOptionWithoutChromogenicLayerCalculatesNothing) {
  lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(kSingle));
  EXPECT_EQ(Calc(kSingle), 0) << Messages();
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = " + std::to_string(kSingle)), 1);
  EXPECT_TRUE(NotCalculated(kSingle, 0));
}

TEST_F(GlzSysCalcTest, ElectrochromicStatesAndTheSwitchingState) {
  // States and the switching state asked for; the switching state needs at least five states.
  AddChromogenicSystem(50, kModelOptionChromogenic | kModelOptionSwitchingState);
  struct Case {
    int states;
    int rowsExpected;  // base, states, and the switching state with five states
  };
  for (const Case& c : {Case{4, 5}, Case{5, 7}}) {
    SCOPED_TRACE(std::to_string(c.states) + " states");
    AddChromogenicGlass(kGlazingTypeElectrochromic, c.states, c.states == 4);
    ASSERT_EQ(Calc(50), 0) << Messages();
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 50"), c.rowsExpected);
    double previousTsol = 2.0;
    for (int s = 1; s <= c.states; ++s) {
      // Each state row names the state's glass at the chromogenic position, the base glass elsewhere.
      EXPECT_EQ(LayerGlass(50, 0, s), std::to_string(kChromogenic + s));
      EXPECT_EQ(LayerGlass(50, 1, s), std::to_string(kFlatClear3));
      const double tsol = std::stod(State(50, s, "Tsol"));
      EXPECT_GT(std::stod(State(50, s, "UvalCenterWinter")), 2.0) << "state " << s;
      EXPECT_LT(tsol, previousTsol) << "state " << s << ": darker states transmit less";
      previousTsol = tsol;
    }
    if (c.states == 5) {
      // The switching value 25 lies between states 2 and 3: so does its transmittance.
      const double tsol = std::stod(State(50, -1, "Tsol"));
      EXPECT_LT(tsol, std::stod(State(50, 2, "Tsol")));
      EXPECT_GT(tsol, std::stod(State(50, 3, "Tsol")));
    }
    // No state is numbered 0: the base row is the system with the layer's own product (flat
    // T 0.60, clearer than state 1), calculated and current, not zeros standing as results.
    EXPECT_FALSE(NotCalculated(50, 0));
    EXPECT_GT(std::stod(State(50, 0, "Tsol")), std::stod(State(50, 1, "Tsol")));
    EXPECT_EQ(std::stoll(State(50, 0, "Status")) & kStatusOutOfDate, 0);
  }
  // A second run finds the state rows already right and adds none.
  const long long layerRows = lib.Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 50");
  ASSERT_EQ(Calc(50), 0) << Messages();
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 50"), layerRows);
}

TEST_F(GlzSysCalcTest, TwoChromogenicLayersAreRefused) {
  AddChromogenicGlass(kGlazingTypeElectrochromic, 2, false);
  AddSystem(51, "Two chromogenic", 2, kModelOptionChromogenic);
  AddLayer(51, 0, kChromogenic, false);
  AddLayer(51, 1, kChromogenic, false);
  AddGap(51, 0, kAir, 12.7f);
  EXPECT_EQ(Calc(51), -1);
  EXPECT_NE(Messages().find("Error: only one chromogenic layer is allowed in a glazing system"), std::string::npos);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 51"), 1);
}

TEST_F(GlzSysCalcTest, ThermochromicIteration) {
  AddChromogenicSystem(52, kModelOptionChromogenic);
  // Four states: refused after them.
  AddChromogenicGlass(kGlazingTypeThermochromic, 4, false);
  EXPECT_EQ(Calc(52), -1);
  EXPECT_NE(Messages().find("Exception occured in CGlzSysRS::Calc"), std::string::npos);
  // Five states and no iterations allowed: the non-convergence message at once.
  AddChromogenicGlass(kGlazingTypeThermochromic, 5, false);
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", "0");
  ui.calls.clear();
  EXPECT_EQ(Calc(52), -1);
  EXPECT_NE(Messages().find("Failed in Calc: Maximum Interations has been reached with no convergence!"),
            std::string::npos);
  EXPECT_EQ(Messages().find("Exception occured"), std::string::npos);
  // With iterations the switching value converges on the layer's mean temperature in the SHGC run.
  ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", "100");
  ini.SetString("FENRIK7", "ThermochromicConvergenceTolerance", "0.01");
  ui.calls.clear();
  ASSERT_EQ(Calc(52), 0) << Messages();
  const std::string layer = " FROM GlassList WHERE ParentID = 52 AND Index = 1 AND ChromicsIndex = ";
  const double t1 = Value("SELECT T1SHGC" + layer + "-1");
  const double t2 = Value("SELECT T2SHGC" + layer + "-1");
  const double converged = (t1 + t2) / 2 - 273.15;
  EXPECT_GT(converged, 28.0);  // a sunlit absorbing pane is warmer than the mean of the two air temperatures
  // The temperature tried is the calculation's own: the product gains no switching row.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Chromogenics WHERE ParentID = 160 AND Index = -1"), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Chromogenics WHERE ParentID = 160 AND Index = 0"), 0);
  // The base layer rows carry the switching state's layer results, with their own glass.
  EXPECT_EQ(LayerGlass(52, 0, 0), std::to_string(kChromogenic));
  EXPECT_NEAR(Value("SELECT T1SHGC" + layer + "0"), t1, 1e-3);
  // The state calculated once at that temperature, given as the product's switching value, stores
  // the iterated results: the iteration converged on the layer's own temperature.
  const std::string state = " FROM GlzSys WHERE ID = 52 AND ChromicsIndex = -1";
  const double tsol = Value("SELECT Tsol" + state), shgc = Value("SELECT SHGC" + state);
  const double u = Value("SELECT UvalCenterSummer" + state);
  AddChromogenicRow(160, -1, -1, static_cast<float>(converged));
  lib.Run("UPDATE GlzSys SET ModelOptions = " + std::to_string(kModelOptionChromogenic | kModelOptionSwitchingState) +
          " WHERE ID = 52");
  ASSERT_EQ(Calc(52), 0) << Messages();
  EXPECT_NEAR(Value("SELECT Tsol" + state), tsol, 2e-4);
  EXPECT_NEAR(Value("SELECT SHGC" + state), shgc, 2e-4);
  EXPECT_NEAR(Value("SELECT UvalCenterSummer" + state), u, 1e-3);
  EXPECT_NEAR((Value("SELECT T1SHGC" + layer + "-1") + Value("SELECT T2SHGC" + layer + "-1")) / 2 - 273.15, converged, 0.02);
}

// The iteration's temperatures are the calculation's working values: whether it converges or
// fails, the product keeps its switching row as it was (its value too), or its lack of one, and
// a failed iteration leaves the library as it was but for the system's out-of-date bit.
TEST_F(GlzSysCalcTest, TheThermochromicIterationStoresNothingInItsProduct) {
  struct Case {
    bool switchingRow;
    const char* iterations;
    int result;
  };
  AddChromogenicSystem(53, kModelOptionChromogenic);
  IniFile& ini = RunningProgram().m_IniFile;
  for (const Case& c : {Case{false, "100", 0}, Case{true, "100", 0}, Case{false, "1", -1}, Case{true, "1", -1}}) {
    SCOPED_TRACE(std::string(c.switchingRow ? "a switching row, " : "no switching row, ") + c.iterations + " iterations");
    lib.Run("DELETE FROM Chromogenics WHERE ParentID = 160 AND Index = -1");
    AddChromogenicGlass(kGlazingTypeThermochromic, 5, c.switchingRow);
    ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", c.iterations);
    const std::string product = lib.Text("SELECT COUNT(*) || ':' || IFNULL(MAX(PropertyValue), '') || ':' || "
                                         "IFNULL(MAX(PropertyType), '') || ':' || IFNULL(MAX(GlzID), '') FROM "
                                         "Chromogenics WHERE ParentID = 160 AND Index = -1");
    const std::string rows = lib.Text("SELECT COUNT(*) FROM GlzSys WHERE ID = 53") + "/" +
                             lib.Text("SELECT COUNT(*) FROM GlassList WHERE ParentID = 53");
    ui.calls.clear();
    EXPECT_EQ(Calc(53), c.result) << Messages();
    EXPECT_EQ(lib.Text("SELECT COUNT(*) || ':' || IFNULL(MAX(PropertyValue), '') || ':' || IFNULL(MAX(PropertyType), '') "
                       "|| ':' || IFNULL(MAX(GlzID), '') FROM Chromogenics WHERE ParentID = 160 AND Index = -1"),
              product);
    if (c.result != 0) {
      // Not one state row of the failed calculation stays; its base row says it is out of date.
      EXPECT_EQ(lib.Text("SELECT COUNT(*) FROM GlzSys WHERE ID = 53") + "/" +
                    lib.Text("SELECT COUNT(*) FROM GlassList WHERE ParentID = 53"),
                rows);
      EXPECT_NE(std::stoll(State(53, 0, "Status")) & kStatusOutOfDate, 0);
    }
  }
}

TEST_F(GlzSysCalcTest, DeflectedGapWidths) {
  // Initial conditions (fill temperature and pressure) against the run's mean conditions.
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = " + std::to_string(kDoubleClear));
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (4, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (4, 21, 101325, 101325)");
  ASSERT_EQ(Calc(kDoubleClear), 0) << Messages();
  const double coldRunGap = Value("SELECT GapWidth FROM DeflectionGapResults WHERE ParentID = 4 AND Index = 1");
  EXPECT_LT(coldRunGap, 12.7 - 0.01) << "a cold outdoor side shrinks the gap";
  EXPECT_GT(coldRunGap, 6.0);
  EXPECT_EQ(lib.Text("SELECT Name FROM GlzSysDeflectionResults WHERE ID = 4"), "Double clear");
  EXPECT_GT(Value("SELECT UvalCenterWinter FROM GlzSysDeflectionResults WHERE ID = 4"), 2.0);

  // When the gas was sealed at the run's own mean temperature and pressure, nothing deflects.
  lib.Run("UPDATE Conditions SET T = 21, Trad = 21, RadiationFlux = 0 WHERE ParentID = 5");
  ASSERT_EQ(Calc(kDoubleClear), 0) << Messages();
  EXPECT_NEAR(Value("SELECT GapWidth FROM DeflectionGapResults WHERE ParentID = 4 AND Index = 1"), 12.7, 0.01);
}

TEST_F(GlzSysCalcTest, EngineFailureMarksTheRowAndStoresNothingOfTheRun) {
  // The solver refuses temperatures below 0 K: its message, the row marked without results and
  // none of the failed run's numbers stored; the calculation fails.
  ASSERT_EQ(Calc(kSingle), 0) << Messages();
  const float before = Row(kSingle)->m_UvalCenterWinter;
  lib.Run("UPDATE Conditions SET T = -300, Trad = -300 WHERE ParentID = 5 AND Index = 2");
  ui.calls.clear();
  char16_t buffer[kGlzSysMessageBufferSize] = {};
  EXPECT_EQ(Calc(kSingle, buffer), -1);
  EXPECT_NE(Messages().find("Environment temperatures must be above 0 K"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("Glazing system 3 (Single clear): the calculation failed; its results are not stored."),
            std::string::npos)
      << Messages();
  auto row = Row(kSingle);
  EXPECT_NE(row->m_Status & kStatusOutOfDate, 0);
  EXPECT_EQ(row->m_UvalCenterWinter, before);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(GlzSysCalcTest, ResultsCsvBlockOfTheOutputState) {
  thePreferences.WriteCSVOutput = 1;
  CGlzSysRS rs;
  ASSERT_TRUE(rs.SelectState(kSingle, 0));
  const std::string path = rs.GetCsvFileName();
  std::remove(path.c_str());
  ASSERT_EQ(rs.Calc(true, false, nullptr), 0) << Messages();
  ASSERT_EQ(rs.Calc(true, false, nullptr), 0) << Messages();
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto row = Row(kSingle);
  char values[200];
  std::snprintf(values, sizeof values, "%g, %g, %g, %g, %g, %g, ", row->m_Tvis, row->m_Routvis, row->m_Rinvis,
                row->m_Tsol, row->m_Routsol, row->m_Rinsol);
  const std::string block = "\n\"Identifying Information\"\nTvis, Rfvis, Rbvis, Tsol, Rfsol, Rbsol, Abs1, Tdw-K, "
                            "Tdw-ISO, Tuv\n" + std::string(values);
  // One block per calculation, appended.
  EXPECT_EQ(text.find(block), 0u) << text;
  EXPECT_NE(text.find(block, 1), std::string::npos) << text;
  std::remove(path.c_str());
  // The CSV switch off: nothing is written.
  thePreferences.WriteCSVOutput = 0;
  ASSERT_EQ(rs.Calc(true, false, nullptr), 0);
  EXPECT_FALSE(std::ifstream(path).good());
}

// The layer absorptances of the results CSV are those the layer rows hold after the
// calculation: the new ones, and the old ones again when the write-back was undone (its
// deflection results could not be stored).
TEST_F(GlzSysCalcTest, ResultsCsvBlockCarriesTheStoredLayerAbsorptances) {
  thePreferences.WriteCSVOutput = 1;
  lib.Run("UPDATE GlassList SET AbsSol = 0.25 WHERE ParentID = " + std::to_string(kDoubleClear));
  for (const bool undone : {false, true}) {
    SCOPED_TRACE(undone ? "write-back undone" : "write-back stored");
    if (undone) {
      lib.Run("UPDATE GlassList SET AbsSol = 0.25 WHERE ParentID = " + std::to_string(kDoubleClear));
      lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = " + std::to_string(kDoubleClear));
      lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (4, 0)");
      lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
              "VALUES (4, 21, 101325, 101325)");
      lib.Run("DROP TABLE GlzSysDeflectionResults");
    }
    CGlzSysRS rs;
    ASSERT_TRUE(rs.SelectState(kDoubleClear, 0));
    const std::string path = rs.GetCsvFileName();
    std::remove(path.c_str());
    EXPECT_EQ(rs.Calc(true, false, nullptr), undone ? -1 : 0);
    if (undone) {
      // A refused calculation leaves the file as it found it: here, not there.
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto row = Row(kDoubleClear);
    CGlassListRS layers;
    std::string expected;
    char value[64];
    for (int n = 0; n < row->m_NLayers; ++n) {
      const bool found = layers.FindOrAddLayer(kDoubleClear, n, 0, false);
      std::snprintf(value, sizeof value, "%g, ", found ? layers.m_AbsSol : 0.0f);
      expected += value;
    }
    // the values line: six system values, then the layers'
    const std::size_t head = text.rfind("Tuv\n");
    ASSERT_NE(head, std::string::npos) << text;
    std::size_t at = head + 4;
    for (int k = 0; k < 6 && at != std::string::npos; ++k) at = text.find(", ", at) + 2;
    EXPECT_EQ(text.substr(at, expected.size()), expected) << text;
    EXPECT_NE(expected, "0.25, 0.25, ");
    std::remove(path.c_str());
  }
  thePreferences.WriteCSVOutput = 0;
}

// A system calculated in its three steps with the results block formatted where the engine ran:
// the file holds what a calculation in one piece writes, and the layer rows' old absorptances
// when the write-back was undone (the block formatted ahead then does not hold the rows' values).
TEST_F(GlzSysCalcTest, AResultsCsvBlockFormattedAheadIsWrittenOnlyWhenTheRowsHoldItsValues) {
  thePreferences.WriteCSVOutput = 1;
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto inSteps = [&](CGlzSysRS& rs) {
    CGlzSysRS::CalcSteps steps;
    if (rs.doCalcModel(true, false, false, steps) != 0) return -2;
    CGlzSysRS::doCalcEngine(steps);
    CGlzSysRS::FormatResultsCsvAhead(steps);
    if (!steps.resultsCsv) return -3;
    CGlzSysRowTransaction transaction(rs.m_pDatabase);
    return rs.doCalcWrite(steps, nullptr, transaction);
  };
  CGlzSysRS rs;
  ASSERT_TRUE(rs.SelectState(kDoubleClear, 0));
  const std::string path = rs.GetCsvFileName();
  std::remove(path.c_str());
  ASSERT_EQ(rs.Calc(true, false, nullptr), 0) << Messages();
  const std::string whole = read(path);
  std::remove(path.c_str());
  ASSERT_EQ(inSteps(rs), 0) << Messages();
  EXPECT_EQ(read(path), whole);
  std::remove(path.c_str());

  lib.Run("UPDATE GlassList SET AbsSol = 0.25 WHERE ParentID = " + std::to_string(kDoubleClear));
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = " + std::to_string(kDoubleClear));
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (4, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (4, 21, 101325, 101325)");
  lib.Run("DROP TABLE GlzSysDeflectionResults");
  CGlzSysRS undone;
  ASSERT_TRUE(undone.SelectState(kDoubleClear, 0));
  EXPECT_EQ(inSteps(undone), -1);
  const std::string text = read(path);
  const std::size_t head = text.rfind("Tuv\n");
  ASSERT_NE(head, std::string::npos) << text;
  std::size_t at = head + 4;
  for (int k = 0; k < 6 && at != std::string::npos; ++k) at = text.find(", ", at) + 2;
  EXPECT_EQ(text.substr(at, 12), "0.25, 0.25, ") << text;
  std::remove(path.c_str());
  thePreferences.WriteCSVOutput = 0;
}

TEST_F(GlzSysCalcTest, AFailedWriteLeavesTheRowAsItWasAndMarksIt) {
  // The deflection results cannot be stored (their table is gone) after the main results were
  // written: everything of that calculation is undone and the row is marked without results.
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = " + std::to_string(kDoubleClear));
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (4, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (4, 21, 101325, 101325)");
  lib.Run("DROP TABLE GlzSysDeflectionResults");
  EXPECT_EQ(Calc(kDoubleClear), -1);
  // The message names the system and what the library said.
  EXPECT_NE(Messages().find("Glazing system 4 (" + Row(kDoubleClear)->m_Name +
                            "): the results could not be written into the library: "),
            std::string::npos)
      << Messages();
  EXPECT_TRUE(NotCalculated(kDoubleClear, 0));
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 4 AND T1Uval > 0"), 0);
  EXPECT_NE(Row(kDoubleClear)->m_Status & kStatusOutOfDate, 0);
}

// ---- Refusals that name their glazing system --------------------------------------------------

TEST_F(GlzSysCalcTest, MissingConditionsAreRefusedNotTakenFromTheSystemBefore) {
  // The double is calculated first; the single then refers to conditions that do not exist.
  ASSERT_EQ(Calc(kDoubleClear), 0) << Messages();
  lib.Run("UPDATE GlzSys SET EnvConditions = 77, UvalCenterWinter = 0, SHGC = 0 WHERE ID = " + std::to_string(kSingle));
  ui.calls.clear();
  EXPECT_EQ(Calc(kSingle), -1);
  EXPECT_NE(Messages().find("Glazing system 3 (Single clear) refers to the environmental conditions 77, which do "
                            "not exist. The calculation cannot be performed."),
            std::string::npos)
      << Messages();
  EXPECT_EQ(Messages().find("deleted records"), std::string::npos) << Messages();
  auto row = Row(kSingle);
  EXPECT_NE(row->m_Status & kStatusOutOfDate, 0);
  EXPECT_EQ(row->m_UvalCenterWinter, 0.0f);
  EXPECT_EQ(row->m_SHGC, 0.0f);
}

TEST_F(GlzSysCalcTest, ModelBuildingFailuresSayWhatIsWrongWithTheSystem) {
  struct Case {
    const char* what;
    std::string change;
    std::string text;
  };
  const Case cases[] = {
      {"no layers", "UPDATE GlzSys SET NLayers = 0 WHERE ID = 4",
       "Glazing system 4 (Double clear) has 0 layers; a glazing system has 1 to 10."},
      {"eleven layers", "UPDATE GlzSys SET NLayers = 11 WHERE ID = 4",
       "Glazing system 4 (Double clear) has 11 layers; a glazing system has 1 to 10."},
      {"no gap row", "DELETE FROM GapList WHERE ParentID = 4", "Glazing system 4 has no gap 1."},
      {"no layer row", "DELETE FROM GlassList WHERE ParentID = 4 AND Index = 2", "Glazing system 4 has no layer 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lib.Run("DELETE FROM GlzSys WHERE ID = 4");
    lib.Run("DELETE FROM GlassList WHERE ParentID = 4");
    lib.Run("DELETE FROM GapList WHERE ParentID = 4");
    AddSystem(kDoubleClear, "Double clear", 2);
    AddLayer(kDoubleClear, 0, kFlatClear3, false);
    AddLayer(kDoubleClear, 1, kFlatClear3, false);
    AddGap(kDoubleClear, 0, kAir, 12.7f);
    lib.Run(c.change);
    ui.calls.clear();
    EXPECT_EQ(Calc(kDoubleClear), -1);
    EXPECT_NE(Messages().find(c.text), std::string::npos) << Messages();
    EXPECT_EQ(Messages().find("The window refers to deleted records"), std::string::npos) << Messages();
    EXPECT_NE(Row(kDoubleClear)->m_Status & kStatusOutOfDate, 0);
  }
}

TEST_F(GlzSysCalcTest, AFlippedLayerWithSpectraTurnsItsEmissivitiesAround) {
  // The low-e glass has emissivity 0.84 on its front and 0.042 on its back (its coating); a
  // flipped pane shows its back to the outdoors. The thermal emissivities and the stored ones
  // must agree, spectra or not.
  struct Case {
    bool outer, flipped;
    double emishout, emishin;
  };
  const Case cases[] = {
      {false, true, 0.84, 0.84},   // coating on surface 3
      {false, false, 0.84, 0.042}, // coating on surface 4, facing the room
      {true, true, 0.042, 0.84},   // coating on surface 1
      {true, false, 0.84, 0.84},   // coating on surface 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outer ? "outer" : "inner") + (c.flipped ? " flipped" : ""));
    lib.Run("DELETE FROM GlassList WHERE ParentID = 1");
    AddLayer(kDouble, 0, c.outer ? kLowE : kClear3, c.outer && c.flipped);
    AddLayer(kDouble, 1, c.outer ? kClear3 : kLowE, !c.outer && c.flipped);
    ASSERT_EQ(Calc(kDouble), 0) << Messages();
    auto row = Row(kDouble);
    EXPECT_NEAR(row->m_Emishout, c.emishout, 1e-4);
    EXPECT_NEAR(row->m_Emishin, c.emishin, 1e-4);
  }
}

// A spectral glass's head row holds emissivities of its own (as the glass was imported); the
// glass record's, which the glass library edits, are the ones the heat balance takes. The
// system's stored surface emissivities are the ones it was calculated with, whichever of the
// two was changed: a changed head row changes neither them nor the U-factor, a changed record
// changes both (an outer surface that emits more exchanges more heat by radiation).
TEST_F(GlzSysCalcTest, TheStoredEmissivitiesAreTheOnesTheSystemWasCalculatedWith) {
  struct Case {
    const char* name;
    bool outer, flipped;  // where the low-e pane sits, and whether its coating faces the other way
    std::string change;   // of the head row or the record
    int u;                // the U-factor's change: -1 lower, 0 none, 1 higher
    double emishout, emishin;
  };
  const std::string head = "UPDATE GlazingProperties SET ", record = "UPDATE Glass SET ";
  const std::string lowE = " WHERE NFRC_ID = " + std::to_string(kLowE);
  const std::string lowERecord = " WHERE ID = " + std::to_string(kLowE);
  const Case cases[] = {
      {"head back, coating to the room", false, false, head + "eb = 0.3" + lowE, 0, 0.84, 0.042},
      {"record back, coating to the room", false, false, record + "emis2 = 0.3" + lowERecord, 1, 0.84, 0.3},
      {"head back, coating outdoors", true, true, head + "eb = 0.5, ef = 0.6" + lowE, 0, 0.042, 0.84},
      {"record back, coating outdoors", true, true, record + "emis2 = 0.5" + lowERecord, 1, 0.5, 0.84},
      {"head front, flipped to the room", false, true, head + "ef = 0.2" + lowE, 0, 0.84, 0.84},
      {"record front, flipped to the room", false, true, record + "emis1 = 0.2" + lowERecord, -1, 0.84, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.Run("UPDATE GlazingProperties SET ef = 0.84, eb = 0.042" + lowE);
    lib.Run("UPDATE Glass SET emis1 = 0.84, emis2 = 0.042" + lowERecord);
    lib.Run("DELETE FROM GlassList WHERE ParentID = 1");
    AddLayer(kDouble, 0, c.outer ? kLowE : kClear3, c.outer && c.flipped);
    AddLayer(kDouble, 1, c.outer ? kClear3 : kLowE, !c.outer && c.flipped);
    ASSERT_EQ(Calc(kDouble), 0) << Messages();
    const float before = Row(kDouble)->m_UvalCenterWinter;
    lib.Run(c.change);
    ASSERT_EQ(Calc(kDouble), 0) << Messages();
    auto row = Row(kDouble);
    EXPECT_NEAR(row->m_Emishout, c.emishout, 1e-6);
    EXPECT_NEAR(row->m_Emishin, c.emishin, 1e-6);
    if (c.u == 0)
      EXPECT_EQ(row->m_UvalCenterWinter, before);
    else
      EXPECT_GT(c.u * (row->m_UvalCenterWinter - before), 0.005f) << before << " before";
  }
}

// ---- Chromogenic states that cannot be calculated -------------------------------------------

// A calculation that fails in one state is refused whole: every state row, its layer rows and the
// base row's results stay as they were stored, the base row marked out of date, and the next
// calculation after the fault is mended calculates every state.
TEST_F(GlzSysCalcTest, AStateWithoutItsGlassRefusesTheWholeCalculation) {
  AddChromogenicSystem(53, kModelOptionChromogenic | kModelOptionSwitchingState);
  AddChromogenicGlass(kGlazingTypeElectrochromic, 5, true);
  ASSERT_EQ(Calc(53), 0) << Messages();
  struct Case {
    const char* what;
    std::string breakIt, mendIt;
  };
  const Case cases[] = {
      {"product unknown", "UPDATE Chromogenics SET GlzID = 999 WHERE ParentID = 160 AND Index = 3",
       "UPDATE Chromogenics SET GlzID = 163 WHERE ParentID = 160 AND Index = 3"},
      {"glass deleted", "UPDATE Glass SET ID = 9063 WHERE ID = 63", "UPDATE Glass SET ID = 63 WHERE ID = 9063"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lib.Run(c.breakIt);
    lib.Run("UPDATE GlzSys SET UvalCenterWinter = 0 WHERE ID = 53 AND ChromicsIndex <> 3");
    const std::string rows = SystemRows(53);
    ui.calls.clear();
    EXPECT_EQ(Calc(53), -1);
    EXPECT_NE(Messages().find("Glazing system 53 (Chromogenic double): chromogenic state 3 refers to the glazing "
                              "product "),
              std::string::npos)
        << Messages();
    EXPECT_EQ(SystemRows(53), rows);
    EXPECT_EQ(LayerGlass(53, 0, 3), std::to_string(kChromogenic + 3));
    EXPECT_NE(std::stoll(State(53, 0, "Status")) & kStatusOutOfDate, 0);
    lib.Run(c.mendIt);
    ui.calls.clear();
    ASSERT_EQ(Calc(53), 0) << Messages();
    for (int s : {0, 1, 2, 3, 4, 5, -1}) {
      EXPECT_GT(std::stod(State(53, s, "UvalCenterWinter")), 2.0) << "state " << s;
      EXPECT_EQ(std::stoll(State(53, s, "Status")) & kStatusOutOfDate, 0) << "state " << s;
    }
  }
}

// States measured at the same switching value leave no interpolation for the switching state:
// the calculation fails, and the measured states calculated before it are not kept either.
TEST_F(GlzSysCalcTest, EqualSwitchingValuesRefuseTheWholeCalculation) {
  AddChromogenicSystem(54, kModelOptionChromogenic | kModelOptionSwitchingState);
  AddChromogenicGlass(kGlazingTypeElectrochromic, 5, true);
  ASSERT_EQ(Calc(54), 0) << Messages();
  EXPECT_EQ(std::stoll(State(54, -1, "Status")) & kStatusOutOfDate, 0);
  // States 2 and 3 measured at the same value: no interpolation can be made between them.
  lib.Run("UPDATE Chromogenics SET PropertyValue = 20 WHERE ParentID = 160 AND Index = 3");
  lib.Run("UPDATE GlzSys SET UvalCenterWinter = 0 WHERE ID = 54");
  const std::string rows = SystemRows(54);
  ui.calls.clear();
  EXPECT_EQ(Calc(54), -1);
  EXPECT_NE(Messages().find("Error: At least 2 states are same in Chromogenics table."), std::string::npos)
      << Messages();
  EXPECT_EQ(SystemRows(54), rows);
  EXPECT_NE(std::stoll(State(54, 0, "Status")) & kStatusOutOfDate, 0);
}

// Every file under folder (its path below it, its bytes' size and hash), and the folders; empty when
// it is not there.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return contents;
  contents["."] = "folder";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      contents[name] = "folder";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Its size and its bytes' hash: a listing that can be shown.
    contents[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) +
                     ", mode " + std::to_string(static_cast<unsigned>(entry.status().permissions()));
  }
  return contents;
}

// A five-state system refused at its state 3 (its glass gone, checked before the state; a layer
// row the model building refuses, met in the state's own calculation) leaves the BSDF folder
// beside the library as it found it, whichever state writes the output files (the states before
// the refused one, the one after it, the base row calculated last): the BSDF XML file, the
// results CSV and the matrix dump put back byte for byte where they were, removed where they
// were not, the folder itself too when the run made it. The same run, not refused, writes them.
TEST_F(GlzSysCalcTest, ARefusedChromogenicRunLeavesTheBsdfFolderAsItWas) {
  AddChromogenicSystem(56, kModelOptionChromogenic | kModelOptionSwitchingState);
  AddChromogenicGlass(kGlazingTypeElectrochromic, 5, true);
  const CPreferences saved = thePreferences;
  const BsdfPathOpticalCalcsFunction previousCalcs = SetBsdfPathOpticalCalcs(nullptr);
  RegisterBsdfPathOpticalCalcs();
  thePreferences.WriteCSVOutput = 1;
  thePreferences.AutoBSDFXML = 1;
  thePreferences.SpecularMatrixOpticalCalc = true;
  thePreferences.MatrixFullOrvantaSolar = true;
  thePreferences.MatrixBasis = 0;
  const std::filesystem::path folder = RunningProgram().m_strBSDFFolder;
  ASSERT_FALSE(folder.empty());
  const struct {
    const char* what;
    std::string breakIt, mendIt;
  } refusals[] = {
      {"state 3's glass gone", "UPDATE Glass SET ID = 9063 WHERE ID = 63", "UPDATE Glass SET ID = 63 WHERE ID = 9063"},
      {"state 3's layer row refused", "UPDATE GlassList SET ShadeFlag = 1 WHERE ParentID = 56 AND ChromicsIndex = 3 AND Index = 2",
       "UPDATE GlassList SET ShadeFlag = 0 WHERE ParentID = 56 AND ChromicsIndex = 3 AND Index = 2"},
  };
  // Calc itself, and the bulk calculation of the list (each system in a transaction of its own)
  // and of the batch, in group commits on two threads.
  const auto bulk = [&](bool whole) { return CalcInBulk(56, whole, 2); };
  for (const int output : {1, 2, 4, 0}) {
    for (const auto& refusal : refusals) {
      for (const bool earlierFiles : {true, false}) {
        const bool inBulk = output == 2 || (output == 0 && !earlierFiles);
        SCOPED_TRACE(std::string(refusal.what) + ", output state " + std::to_string(output) +
                     (earlierFiles ? ", earlier files there" : ", no BSDF folder") + (inBulk ? ", bulk" : ", Calc"));
        thePreferences.ChromgenicStateIndex_OutputFile = output;
        std::filesystem::remove_all(folder);
        ui.calls.clear();
        ASSERT_EQ(Calc(56), 0) << Messages();
        // The run that is not refused writes its files.
        const auto written = FolderContents(folder);
        EXPECT_EQ(written.count("Chromogenic double.xml"), 1u);
        EXPECT_NE(written.count("Chromogenic double.csv"), 0u);
        if (earlierFiles) {
          // An earlier file of each name that is not this run's: it must come back as it was.
          std::ofstream(folder / "Chromogenic double.xml", std::ios::binary) << "<earlier/>\n";
          std::ofstream(folder / "Chromogenic double.csv", std::ios::binary | std::ios::app) << "\nearlier line";
          std::ofstream(folder / "other.txt", std::ios::binary) << "kept";
          std::filesystem::permissions(folder / "Chromogenic double.xml",
                                       std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        } else {
          std::filesystem::remove_all(folder);
        }
        const auto before = FolderContents(folder);
        lib.Run(refusal.breakIt);
        ui.calls.clear();
        EXPECT_EQ(inBulk ? bulk(output == 2) : Calc(56), -1);
        EXPECT_EQ(FolderContents(folder), before);
        EXPECT_NE(std::stoll(State(56, 0, "Status")) & kStatusOutOfDate, 0);
        lib.Run(refusal.mendIt);
      }
    }
  }
  SetBsdfPathOpticalCalcs(previousCalcs);
  thePreferences = saved;
}

}  // namespace

// A chromogenic product's state 0 may be the product itself or a product of its own, and the
// state glasses may be stored as chromogenic (type 9, as the PRISMO import leaves them) or as
// plain glass (type 1, as the editor may leave them). Whichever it is, every calculation of the
// system calculates every state, also the second one, after the first has written state 0's own
// glass into the base layer row.
TEST_F(GlzSysCalcTest, EveryStateIsCalculatedOnEveryRunWhateverProductStateZeroIs) {
  struct Case {
    const char* what;
    int kind;
    int stateZeroGlass;  // kChromogenic: the product itself
    int stateGlassType;
  };
  const Case cases[] = {
      {"electrochromic, state 0 the product", kGlazingTypeElectrochromic, kChromogenic, 9},
      {"electrochromic, state 0 its own product of type 9", kGlazingTypeElectrochromic, 70, 9},
      {"electrochromic, state 0 its own product of type 1", kGlazingTypeElectrochromic, 70, 1},
      {"thermochromic, state 0 the product", kGlazingTypeThermochromic, kChromogenic, 9},
      {"thermochromic, state 0 its own product of type 9", kGlazingTypeThermochromic, 70, 9},
      {"thermochromic, state 0 its own product of type 1", kGlazingTypeThermochromic, 70, 1},
  };
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", "100");
  ini.SetString("FENRIK7", "ThermochromicConvergenceTolerance", "0.01");
  int id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    const int states = c.kind == kGlazingTypeThermochromic ? 4 : 2;  // and state 0
    AddChromogenicGlass(c.kind, states, false);
    lib.Run("DELETE FROM Chromogenics WHERE ParentID = 160");
    if (lib.Count("SELECT COUNT(*) FROM Glass WHERE ID = 70") == 0)
      AddFlatGlass(70, "State 0", 6.0f, 0.66f, 0.10f, 0.84f, 45);
    AddChromogenicRow(160, 0, 100 + c.stateZeroGlass, 0.0f);
    for (int s = 1; s <= states; ++s) AddChromogenicRow(160, s, 160 + s, 10.0f * s);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(c.stateGlassType) +
            " WHERE NFRC_ID IN (61, 62, 63, 64, 70)");
    AddChromogenicSystem(id, kModelOptionChromogenic);

    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      // Every row is made to look uncalculated: a state left out keeps these marks.
      lib.Run("UPDATE GlzSys SET UvalCenterWinter = 0, Tsol = 0, Status = " + std::to_string(kStatusOutOfDate) +
              " WHERE ID = " + std::to_string(id));
      ui.calls.clear();
      ASSERT_EQ(Calc(id), 0) << Messages();
      const int first = c.kind == kGlazingTypeThermochromic ? -1 : 0;
      for (int s = first; s <= states; ++s) {
        EXPECT_FALSE(NotCalculated(id, s)) << "state " << s;
        EXPECT_GT(Value("SELECT Tsol FROM GlzSys WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = " +
                        std::to_string(s)),
                  0.0)
            << "state " << s;
        EXPECT_EQ(std::stoll(State(id, s, "Status")) & kStatusOutOfDate, 0) << "state " << s;
      }
      for (int s = 1; s <= states; ++s) EXPECT_EQ(LayerGlass(id, 0, s), std::to_string(kChromogenic + s));
      if (c.kind == kGlazingTypeElectrochromic) {
        // State 0 is calculated with its own glass, the clearest of them.
        EXPECT_EQ(LayerGlass(id, 0, 0), std::to_string(c.stateZeroGlass));
        EXPECT_GT(std::stod(State(id, 0, "Tsol")), std::stod(State(id, 1, "Tsol")));
        EXPECT_GT(std::stod(State(id, 1, "Tsol")), std::stod(State(id, 2, "Tsol")));
      }
    }
    lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(id));
  }
}

// One thread's spectral block and the components' arrays serve system after system: a single
// pane on a short sloped spectrum stores to the last digit what it stores on its own after a
// triple on longer spectra of other slopes, and the triple what it stores on its own after it.
TEST_F(GlzSysCalcTest, ASingleAfterATripleAndBackStoreWhatTheyStoreAlone) {
  constexpr int kShort = 40, kLong = 41, kOther = 42, kSingleShort = 8, kTriple = 9;
  lib.db.BeginTrans();
  AddFlatGlass(kShort, "Short sloped", 4.0f, 0.80f, 0.07f, 0.84f, 9);
  AddFlatGlass(kLong, "Long sloped", 6.0f, 0.70f, 0.09f, 0.20f, 61);
  AddFlatGlass(kOther, "Other sloped", 3.0f, 0.60f, 0.12f, 0.84f, 37);
  lib.Run("UPDATE SpectralData SET T = T * (0.5 + 0.2 * Wavelength), Tb = Tb * (0.5 + 0.2 * Wavelength), "
          "Rf = Rf * (1.2 - 0.1 * Wavelength) WHERE GlazingID = 140 OR GlazingID = 141");
  lib.Run("UPDATE SpectralData SET T = T * (1.1 - 0.15 * Wavelength), Tb = Tb * (1.1 - 0.15 * Wavelength), "
          "Rb = Rb * (0.8 + 0.1 * Wavelength) WHERE GlazingID = 142");
  AddSystem(kSingleShort, "Single sloped", 1);
  AddLayer(kSingleShort, 0, kShort, false);
  AddSystem(kTriple, "Triple sloped", 3);
  AddLayer(kTriple, 0, kLong, false);
  AddLayer(kTriple, 1, kOther, true);
  AddLayer(kTriple, 2, kLong, true);
  AddGap(kTriple, 0, kAir, 12.0f);
  AddGap(kTriple, 1, kArgon, 16.0f);
  lib.db.CommitTrans();

  const auto stored = [&](int id, int layers) {
    std::string all;
    for (const char* column : {"UvalCenterWinter", "UvalCenterSummer", "SHGC", "SCSummer", "RelHeatGain", "Keff",
                               "Tsol", "Routsol", "Rinsol", "Tvis", "Rinvis", "Routvis", "Tuv", "[Tdw-K]",
                               "[Tdw-ISO]", "Emishout", "Emishin", "Wldom1", "Wldom2", "Purity1", "Purity2",
                               "Cielab1", "Cielab2", "Cielab3", "Cielab4", "Cielab5", "Cielab6", "Color"})
      all += std::string(column) + "=" +
             lib.Text(std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                      std::to_string(id)) +
             " ";
    for (int k = 1; k <= layers; ++k)
      for (const char* column : {"AbsSol", "T1Uval", "T2Uval", "T1SHGC", "T2SHGC"})
        all += std::string(column) + std::to_string(k) + "=" +
               lib.Text(std::string("SELECT ") + column + " FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " +
                        std::to_string(id) + " AND Index = " + std::to_string(k)) +
               " ";
    return all;
  };
  ASSERT_EQ(Calc(kSingleShort), 0) << Messages();
  const std::string single = stored(kSingleShort, 1);
  ASSERT_EQ(Calc(kTriple), 0) << Messages();
  const std::string triple = stored(kTriple, 3);
  ASSERT_EQ(Calc(kSingleShort), 0) << Messages();
  EXPECT_EQ(stored(kSingleShort, 1), single);
  ASSERT_EQ(Calc(kTriple), 0) << Messages();
  EXPECT_EQ(stored(kTriple, 3), triple);
  // The sloped spectra count: the single's solar and visible transmittances differ.
  EXPECT_NE(lib.Text("SELECT Tsol FROM GlzSys WHERE ID = 8"), lib.Text("SELECT Tvis FROM GlzSys WHERE ID = 8"));
}

// Runs SQL on a closed file with plain SQLite: the first value of its last row.
std::string PlainSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string first;
  sqlite3_open(file.c_str(), &db);
  char* error = nullptr;
  const int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int n, char** values, char**) {
        if (n > 0) *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
        return 0;
      },
      &first, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
  return first;
}

// A calculation whose write-back the library refuses at any one of its statements (a table rule,
// a full disk, a lock held by another program) changes no row but the out-of-date bit it sets:
// and a table changed outside the program that holds the system's base row twice refuses the run
// by name, whole: it used to write one of the two rows and leave it marked current while the
// batch said the system could not be calculated.
TEST_F(GlzSysCalcTest, ACalculationRefusedAtAnyStatementChangesNoRowButTheOutOfDateBitItSets) {
  const std::filesystem::path file = lib.dir.path / "lib.db";
  const std::filesystem::path pristine = lib.dir.path / "pristine.db";
  // Calculated once with its angular tables, which a calculation clears before it writes its own.
  const auto angular = [&] {
    CGlzSysRS rs;
    EXPECT_TRUE(rs.SelectState(kDoubleClear, 0));
    return rs.Calc(true, true, nullptr);
  };
  ASSERT_EQ(angular(), 0) << Messages();
  ASSERT_GT(lib.Count("SELECT COUNT(*) FROM GlassListAngularData WHERE ParentID = " + std::to_string(kDoubleClear)), 0);
  lib.Run("UPDATE GlzSys SET Status = 16 WHERE ID = " + std::to_string(kDoubleClear));
  struct Variant {
    const char* what;
    const char* sql;  // run on the closed file with plain SQLite
  };
  const Variant variants[] = {
      {"the base row once", ""},
      {"the base row twice, the table without its key",
       "CREATE TABLE copy AS SELECT * FROM GlzSys; DROP TABLE GlzSys; CREATE TABLE GlzSys AS SELECT * FROM copy WHERE 0; "
       "INSERT INTO GlzSys SELECT * FROM copy; INSERT INTO GlzSys SELECT * FROM copy WHERE ID = 4; DROP TABLE copy;"},
  };
  // The editor's and the batch file's Calc; the batch switch's run (its groups committed by the
  // run); the lists' Calc (each system in a transaction of its own inside the list's group).
  struct Path {
    const char* what;
    std::function<int()> calc;
  };
  const auto bulk = [&](bool whole, int threads) { return CalcInBulk(kDoubleClear, whole, threads); };
  const Path paths[] = {{"Calc", [&] { return Calc(kDoubleClear); }},
                        {"Calc with the angular tables", angular},
                        {"the batch switch", [&] { return bulk(false, 1); }},
                        {"the batch switch, four threads", [&] { return bulk(false, 4); }},
                        {"the lists' Calc", [&] { return bulk(true, 1); }},
                        {"the lists' Calc, four threads", [&] { return bulk(true, 4); }}};
  const std::filesystem::path original = lib.dir.path / "original.db";
  lib.db.Close();
  std::filesystem::copy_file(file, original);
  for (const Path& path : paths)
  for (const Variant& v : variants) {
    SCOPED_TRACE(std::string(path.what) + ", " + v.what);
    std::filesystem::copy_file(original, pristine, std::filesystem::copy_options::overwrite_existing);
    if (*v.sql) PlainSql(pristine, v.sql);
    const auto fresh = [&] {
      if (lib.db.IsOpen()) lib.db.Close();
      std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
    };
    fresh();
    testing_support::SqliteDumpOptions withoutBits;
    withoutBits.withoutOutOfDate = true;
    if (*v.sql) {
      // Which of the two rows is the system is not known: the run is refused by name, whole.
      lib.db.Close();
      const std::vector<std::string> before = testing_support::SqliteDump(file, withoutBits);
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
      ui.calls.clear();
      EXPECT_EQ(path.calc(), -1);
      EXPECT_NE(Messages().find("the table GlzSys holds 2 rows of state 0"), std::string::npos) << Messages();
      lib.db.Close();
      EXPECT_TRUE(testing_support::SqliteDump(file, withoutBits) == before);
      EXPECT_EQ(PlainSql(file, "SELECT group_concat(Status & 16) FROM GlzSys WHERE ID = 4"), "16,16");
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
      continue;
    }
    std::set<int> statements;
    {
      testing_support::RefusedStatement rule(lib.db.Connection()->Db());
      rule.Arm(0);
      ASSERT_EQ(path.calc(), 0) << Messages();
      statements = rule.RowWritingStatements();
    }
    ASSERT_FALSE(statements.empty());
    for (int nth : statements) {
      fresh();
      lib.db.Close();
      const std::vector<std::string> before = testing_support::SqliteDump(file, withoutBits);
      const std::string bits = PlainSql(file, "SELECT group_concat(Status & 16) FROM GlzSys WHERE ID = 4");
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
      std::string text;
      {
        testing_support::RefusedStatement rule(lib.db.Connection()->Db());
        rule.Arm(nth);
        EXPECT_EQ(path.calc(), -1);
        ASSERT_TRUE(rule.Refused());
        text = rule.Text(nth);
      }
      SCOPED_TRACE("statement " + std::to_string(nth) + " refused: " + text);
      EXPECT_EQ(lib.db.TransactionDepth(), 0);
      lib.db.Close();
      EXPECT_TRUE(testing_support::SqliteDump(file, withoutBits) == before);
      EXPECT_EQ(PlainSql(file, "SELECT group_concat(Status & 16) FROM GlzSys WHERE ID = 4"), bits);
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
    }
  }
}

// A gas whose property the solver needs is 0 at the gap's temperature (a library edited outside
// the program): the solver's error refuses the system on every calculating path, for a gas of
// its own and for a gas inside a mixture. Nothing is written but the out-of-date bit.
TEST_F(GlzSysCalcTest, AGasWithoutAPropertyRefusesTheSystemOnEveryPath) {
  const std::filesystem::path file = lib.dir.path / "lib.db";
  const auto bulk = [&](std::int32_t id, bool whole, int threads) { return CalcInBulk(id, whole, threads); };
  struct Path {
    const char* what;
    std::function<int(std::int32_t)> calc;
  };
  const Path paths[] = {{"Calc", [&](std::int32_t id) { return Calc(id); }},
                        {"the batch switch", [&](std::int32_t id) { return bulk(id, false, 1); }},
                        {"the batch switch, four threads", [&](std::int32_t id) { return bulk(id, false, 4); }},
                        {"the lists' Calc", [&](std::int32_t id) { return bulk(id, true, 1); }},
                        {"the lists' Calc, four threads", [&](std::int32_t id) { return bulk(id, true, 4); }}};
  struct Holder {
    const char* what;
    int gas;
    int system;
  };
  // Air in the clear double; argon inside the mixture of the triple's second gap.
  const Holder holders[] = {{"a gas of its own", kAir, kDoubleClear}, {"a gas inside a mixture", kArgon, kTriple}};
  const char* const properties[] = {"ConductivityA = 0, ConductivityB = 0, ConductivityC = 0",
                                    "ViscosityA = 0, ViscosityB = 0, ViscosityC = 0", "CpA = 0, CpB = 0, CpC = 0"};
  for (const Holder& h : holders) ASSERT_EQ(Calc(h.system), 0) << Messages();
  const std::filesystem::path original = lib.dir.path / "original.db";
  lib.db.Close();
  std::filesystem::copy_file(file, original);
  testing_support::SqliteDumpOptions withoutBits;
  withoutBits.withoutOutOfDate = true;
  for (const Path& path : paths)
    for (const Holder& h : holders)
      for (const char* property : properties) {
        SCOPED_TRACE(std::string(path.what) + ", " + h.what + ", " + property);
        std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
        PlainSql(file, std::string("UPDATE Gap SET ") + property + " WHERE ID = " + std::to_string(h.gas));
        const std::vector<std::string> before = testing_support::SqliteDump(file, withoutBits);
        lib.db.fenrik::dao::DaoDatabase::Open(file.string());
        ui.calls.clear();
        EXPECT_EQ(path.calc(h.system), -1);
        EXPECT_NE(Messages().find("has no physical properties"), std::string::npos) << Messages();
        lib.db.Close();
        EXPECT_TRUE(testing_support::SqliteDump(file, withoutBits) == before);
        EXPECT_EQ(PlainSql(file, "SELECT Status & 16 FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                     std::to_string(h.system)),
                  "16");
      }
  lib.db.fenrik::dao::DaoDatabase::Open(file.string());
}
