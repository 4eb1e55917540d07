// A relation every drawn library keeps in the program's own main window: opening any drawn record
// in its editor and leaving it without typing asks nothing and changes no byte of what the
// library stores, and neither do starting the window on the library and closing it (its closing
// check included), nor switching the unit system in the preferences with every editor open.
// The records are those the property tests draw (glass, electrochromic and
// thermochromic products, mixtures, vacuum gaps, shading layers of every kind with their
// materials, glazing systems with and without a chromogenic layer, and the windows glazed with
// them), over a copy of the example library, calculated first or not.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <sqlite3.h>

#include <QApplication>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CellModelFile.h"
#include "DiffuseLayerFile.h"
#include "LibraryGenerator.h"
#include "SqliteDump.h"
#include "TestLibraryDatabase.h"
#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/ui/CalcOptions.h"
#include "base/ui/PreferencesSheet.h"
#include "database/F5Database.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MainFrame.h"
#include "window/ui/WindowEdit.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Every row of every table of a library file, as text, sorted: here nothing may change, not even
// a stamp.
std::vector<std::string> FullDump(const fs::path& file) { return SqliteDump(file); }

std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(gone.size(), 6); ++i) text += "  was: " + gone[i].substr(0, 900) + "\n";
  for (size_t i = 0; i < std::min<size_t>(added.size(), 6); ++i) text += "  now: " + added[i].substr(0, 900) + "\n";
  return text;
}

// The drawn records, by library, as their editors open them.
std::vector<std::pair<int, int>> DrawnRecords(const GenLibrary& lib) {
  std::vector<std::pair<int, int>> records;
  for (const GenGlass& g : lib.glasses) records.emplace_back(kLibGlass, g.id);
  for (const GenChromogenic& c : lib.chromogenics) records.emplace_back(kLibGlass, c.productId);
  for (const GenMixture& m : lib.mixtures) records.emplace_back(kLibGap, m.id);
  for (const GenVacuum& v : lib.vacuums) records.emplace_back(kLibGap, v.gapId);
  for (const GenShade& sh : lib.shades) {
    records.emplace_back(kLibShadingLayer, sh.id);
    if (sh.type != 2) records.emplace_back(kLibShadeMaterial, sh.MaterialId());
  }
  for (const GenSystem& s : lib.systems) records.emplace_back(kLibGlzSys, s.id);
  // Windows, lites without bars and lites on chromogenic systems among them (whose divider rows
  // the closing check removes; whose state rows are made only when the window is saved, edited
  // or calculated).
  for (const GenWindow& w : lib.windows) records.emplace_back(kLibWindow, w.id);
  return records;
}

// The library written over a copy of the example library in folder, the shading layers' files
// beside it, its systems and windows calculated first by the lists' Calc when asked; then the
// window is started on it, every drawn record opened in its editor and left, and the window
// closed. "" when nothing was asked and no row changed. calcs, when given, counts the records
// the calculation calculated and those it failed.
// OK on the preferences with the other unit system chosen, as the user gives it; the settings
// of the test process are as they were afterwards, but for the unit system.
void SwitchUnitsInThePreferences(CMainFrame& frame, int system) {
  const CPreferences kept = thePreferences;
  CPreferencesSheet sheet(&frame);
  const int shown = theApp.FillPreferencesSheet(sheet);
  (system == 0 ? sheet.m_options.RadioIP() : sheet.m_options.RadioSI())->click();
  if (sheet.OnOK()) theApp.ApplyPreferencesSheet(sheet, shown);
  thePreferences = kept;
}

// switchUnitsTo >= 0 (relation b): the window starts in the other unit system; the first drawn
// record of every library is opened in its editor, so that every editor is open, the unit
// system is switched in the preferences, and each of those is shown again and left before every
// drawn record is opened and left in the new units.
std::string CheckOpeningRecordsChangesNothing(const GenLibrary& lib, const fs::path& folder, bool calculated = false,
                                              librecords::BulkCalcResult* calcs = nullptr, int switchUnitsTo = -1) {
  fs::create_directories(folder);
  const fs::path db = folder / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, db, fs::copy_options::overwrite_existing);
  ApplySql(db, LibrarySql(lib, {}));
  WriteShadeLayerFiles(lib, folder);
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
  RunningProgram().m_strMainDatabasePath = db.string();
  thePreferences.DBIntegrityCheck = 1;
  CF5Database& main = GetMainDatabase();
  if (main.IsOpen()) main.Close();
  // The library as the program leaves it once it has shown its gap list (the table of gas
  // properties behind it) and closed it (the closing check's tidying of placeholder rows).
  main.Open(1, db.string(), false, false, "");
  RebuildGapPropertiesTable(&main);
  if (calculated) {
    // The files a calculation writes by relative name go beside the library.
    const fs::path cwd = fs::current_path();
    fs::current_path(folder);
    const std::vector<int> systems = lib.SystemIds(), windows = lib.WindowIds();
    for (const auto& [type, ids] : {std::pair{kLibGlzSys, systems}, std::pair{kLibWindow, windows}}) {
      if (ids.empty()) continue;
      const librecords::BulkCalcResult done = librecords::BulkCalc(main, type, {ids.begin(), ids.end()}, {});
      if (calcs) {
        calcs->calculated += done.calculated;
        calcs->failed += done.failed;
      }
    }
    fs::current_path(cwd);
  }
  theApp.CloseDatabase();
  const std::vector<std::string> before = FullDump(db);
  main.Open(1, db.string(), false, false, "");
  std::string faults;
  if (switchUnitsTo >= 0) theUnitSystem = switchUnitsTo == 0 ? 1 : 0;
  {
    CMainFrame frame;
    frame.OnCreate();
    frame.show();
    frame.SwitchLibraryView(kLibWindow, -1, false);
    if (switchUnitsTo >= 0) {
      std::vector<std::pair<int, int>> open;
      std::set<int> types;
      for (const auto& record : DrawnRecords(lib))
        if (types.insert(record.first).second) open.push_back(record);
      const std::size_t asked = ui.CallsOf("AskYesNo").size();
      for (const auto& [type, id] : open) {
        frame.ShowDetailedView(type, id);
        QApplication::processEvents();
      }
      SwitchUnitsInThePreferences(frame, switchUnitsTo);
      if (theUnitSystem != switchUnitsTo) faults += "the preferences did not switch the unit system\n";
      for (const auto& [type, id] : open) {
        frame.ShowDetailedView(type, id);
        QApplication::processEvents();
        // In the window editor a frame section is looked at (selected in the picture, its panel
        // shown in the new units): looking is not typing either.
        if (auto* window = qobject_cast<CWindowEdit*>(frame.ActiveView()); window && window->Picture().nFrames > 0) {
          const int(&p)[8] = window->Picture().polygons[0];
          window->SelectComponentAt((p[0] + p[2] + p[4] + p[6]) / 4, (p[1] + p[3] + p[5] + p[7]) / 4);
          QApplication::processEvents();
        }
        frame.ShowListView(id, true);
        QApplication::processEvents();
      }
      const auto questions = ui.CallsOf("AskYesNo");
      for (std::size_t i = asked; i < questions.size(); ++i)
        faults += "open across the unit switch and left, untouched, asked: " + questions[i].text + "\n";
    }
    for (const auto& [type, id] : DrawnRecords(lib)) {
      const std::size_t asked = ui.CallsOf("AskYesNo").size();
      frame.ShowDetailedView(type, id);
      QApplication::processEvents();
      // Leaving it: the list of its library.
      frame.ShowListView(id, true);
      QApplication::processEvents();
      const auto questions = ui.CallsOf("AskYesNo");
      for (std::size_t i = asked; i < questions.size(); ++i)
        faults += LibraryName(type) + " " + std::to_string(id) + " asked, untouched: " + questions[i].text + "\n";
    }
    frame.close();
  }
  theApp.CloseDatabase();
  theUnitSystem = 1;
  const std::vector<std::string> after = FullDump(db);
  if (after != before) faults += "opening and leaving the records changed the library:\n" + Difference(before, after);
  return faults;
}

int Cases(int fallback) {
  const char* v = std::getenv("FENRIK_PROPERTY_SCALE");
  return v ? std::max(1, static_cast<int>(fallback * std::atof(v))) : fallback;
}

std::uint64_t Seed() {
  const char* v = std::getenv("FENRIK_PROPERTY_SEED");
  return v ? std::strtoull(v, nullptr, 10) : 20261224;
}

}  // namespace

namespace {
void StartApplication() {
  static int argc = 1;
  static char name[] = "app_editor_properties";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!QApplication::instance()) new QApplication(argc, argv);
  RegisterSubsystemServices();
  theUnitSystem = 1;
}
}  // namespace

// A chromogenic system never calculated (no state rows stored), its states numbered from 0 or
// from 1 and its chromogenic layer outdoors or indoors: shown in its editor (the state tabs and
// each state's glass in the layer grid) and left, it is stored as before, byte for byte.
TEST(EditorProperties, AnUncalculatedChromogenicSystemShownAndLeftChangesNoByte) {
  StartApplication();
  TempFolder folder("fenrik-editor-chromogenic-");
  struct Case {
    int firstState;
    int chromogenicAt;  // layer position of the chromogenic product
  } cases[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("states from " + std::to_string(c.firstState) + ", chromogenic layer " + std::to_string(c.chromogenicAt));
    GenLibrary lib;
    GenChromogenic product;
    product.productId = 7020;
    product.glazingId = 7520;
    product.firstState = c.firstState;
    product.states = {{0.6, 0.08}, {0.3, 0.1}, {0.05, 0.12}};
    lib.chromogenics.push_back(product);
    GenSystem sys;
    sys.id = 7100;
    sys.layers = {{102, false}, {102, false}};
    sys.layers[static_cast<std::size_t>(c.chromogenicAt)] = {product.productId, false};
    sys.gaps = {{1, 12.7}};
    lib.systems.push_back(sys);
    const fs::path here = folder.path / ("case" + std::to_string(c.firstState) + std::to_string(c.chromogenicAt));
    EXPECT_EQ(CheckOpeningRecordsChangesNothing(lib, here), "");
  }
}

// An electrochromic or thermochromic product numbered from 0 or from 1, with and without its
// switching row, a double on it and two windows on the double (one lite; the double as the
// second of two lites): the product, the system and the windows shown in their editors and left,
// never calculated and calculated, are stored as before, byte for byte.
TEST(EditorProperties, AChromogenicProductItsSystemAndItsWindowsShownAndLeftChangeNoByte) {
  StartApplication();
  TempFolder folder("fenrik-editor-chromogenic-window-");
  struct Case {
    int kind, firstState;
    double switchAt;
  } cases[] = {{9, 0, 2.5}, {9, 1, 1.25}, {9, 1, -1}, {10, 0, -1}, {10, 1, -1}, {10, 1, 3.5}};
  int n = 0;
  for (const Case& c : cases) {
    for (bool calculated : {false, true}) {
      SCOPED_TRACE((c.kind == 9 ? std::string("electrochromic") : std::string("thermochromic")) + " from " +
                   std::to_string(c.firstState) + (c.switchAt >= 0 ? ", switching row" : "") +
                   (calculated ? ", calculated" : ", never calculated"));
      GenLibrary lib;
      GenChromogenic product;
      product.productId = 7020;
      product.glazingId = 7520;
      product.kind = c.kind;
      product.firstState = c.firstState;
      product.switchAt = c.switchAt;
      product.states = {{0.7, 0.08}, {0.6, 0.08}, {0.45, 0.1}, {0.3, 0.1}, {0.2, 0.12}};
      lib.chromogenics.push_back(product);
      GenSystem sys;
      sys.id = 7100;
      sys.layers = {{product.productId, false}, {102, false}};
      sys.gaps = {{1, 12.7}};
      lib.systems.push_back(sys);
      GenSystem plain;
      plain.id = 7101;
      plain.layers = {{102, false}, {102, false}};
      plain.gaps = {{1, 12.7}};
      lib.systems.push_back(plain);
      for (const auto& [id, type, first, second] : {std::tuple{7700, 102, 7100, 0}, std::tuple{7701, 100, 7101, 7100}}) {
        GenWindow w;
        w.id = id;
        w.type = type;
        w.systemId = first;
        w.secondSystemId = second;
        for (int k = 0; k < (type == 100 ? 7 : 4); ++k) w.sections.push_back({1 + k % 4, 50.0 + 10 * k});
        lib.windows.push_back(w);
      }
      librecords::BulkCalcResult calcs;
      EXPECT_EQ(CheckOpeningRecordsChangesNothing(lib, folder.path / std::to_string(++n), calculated, &calcs), "");
      // Calculated, every system and window holds its results and state rows.
      EXPECT_EQ(calcs.calculated, calculated ? 4 : 0);
      EXPECT_EQ(calcs.failed, 0);
    }
  }
}

TEST(EditorProperties, OpeningAndLeavingAnyRecordInItsEditorChangesNoByte) {
  StartApplication();
  TempFolder folder("fenrik-editor-property-");
  int run = 0;
  rc::detail::TestMetadata metadata;
  metadata.id = "editors";
  metadata.description = "editors";
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  params.maxSuccess = Cases(12);
  params.seed = Seed();
  std::string firstFault, firstCase;
  const auto result = rc::detail::checkTestable(
      [&] {
        const GenLibrary lib = *GenGlazingLibrary(3, 4, 2, true);
        // Calculated first in one library of three: stored results and state rows to show.
        const bool calculated = *rc::gen::inRange(0, 3) == 0;
        const fs::path here = folder.path / std::to_string(++run);
        const std::string fault = CheckOpeningRecordsChangesNothing(lib, here, calculated);
        std::error_code ec;
        fs::remove_all(here, ec);
        if (!fault.empty() && firstFault.empty()) {
          firstFault = fault + (calculated ? "(calculated first)\n" : "");
          firstCase = LibraryText(lib);
        }
        RC_ASSERT(fault == "");
      },
      metadata, params);
  std::ostringstream report;
  rc::detail::printResultMessage(result, report);
  std::cout << "property editors: " << run << " libraries\n";
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << report.str() << "\n" << firstFault << "\n" << firstCase;
}

// Relation b: the unit system switched in the preferences (SI to IP or IP to SI) with every
// library's editor open on a drawn record, each of them shown again and left, and then every drawn
// record opened and left in the new units: nothing is asked and no byte changes. No shown
// (rounded, or other-unit) text is read back as if typed.
TEST(EditorProperties, SwitchingTheUnitSystemWithEveryEditorOpenAndLeavingEachChangesNoByte) {
  StartApplication();
  TempFolder folder("fenrik-editor-units-property-");
  int run = 0;
  rc::detail::TestMetadata metadata;
  metadata.id = "editor-units";
  metadata.description = "editor-units";
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  params.maxSuccess = Cases(8);
  params.seed = Seed() + 2;
  std::string firstFault, firstCase;
  const auto result = rc::detail::checkTestable(
      [&] {
        const GenLibrary lib = *GenGlazingLibrary(3, 4, 2, true);
        const bool calculated = *rc::gen::inRange(0, 3) == 0;
        const int to = *rc::gen::inRange(0, 2);
        const fs::path here = folder.path / std::to_string(++run);
        const std::string fault = CheckOpeningRecordsChangesNothing(lib, here, calculated, nullptr, to);
        std::error_code ec;
        fs::remove_all(here, ec);
        if (!fault.empty() && firstFault.empty()) {
          firstFault = fault + (to == 0 ? "(SI to IP" : "(IP to SI") + (calculated ? ", calculated first)\n" : ")\n");
          firstCase = LibraryText(lib);
        }
        RC_ASSERT(fault == "");
      },
      metadata, params);
  std::ostringstream report;
  rc::detail::printResultMessage(result, report);
  std::cout << "property editor-units: " << run << " libraries\n";
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << report.str() << "\n" << firstFault << "\n" << firstCase;
}
