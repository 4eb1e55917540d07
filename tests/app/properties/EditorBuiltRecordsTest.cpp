// A relation between the editors and the batch: records built in the program's own editors
// (offscreen, New in each library, the fields typed or chosen as the user does, Save, and the
// editors' Calc) store the digits that the same records written as rows and calculated by the
// program file with -calcGlz and -calcWin store; and each record so built, opened again in its
// editor and left, changes no byte of the library. The records: a glass given by integrated
// values, a gas mixture or none, a woven shade with its material or none, a glazing system of
// one to three layers on them, and a window of one lite or two on the system, with bars or
// without. Before the records are built as drawn, a drawn sequence of the editors' own commands
// takes them elsewhere and back (the layer count up and down, layers flipped and moved, a
// layer's type changed and back, a shade added and removed, gaps and their gases changed, a
// window type of another number of lites, bars added and removed): the record saved at the
// end calculates as the one built directly does, and leaves no child row outside its layers,
// lites and frame sections.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LibraryGenerator.h"
#include "NextModal.h"
#include "ProgramRun.h"
#include "TestLibraryDatabase.h"
#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/ui/SharedControls.h"
#include "database/F5Database.h"
#include "database/ui/GetNewRecordID.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GasMixAddDlg.h"
#include "libraries/ui/GlassEdit.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MainFrame.h"
#include "shading/ui/ShadingLayerEdit.h"
#include "shading/ui/WovenShadeDlg.h"
#include "window/ui/WindowEdit.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// ---- What is compared ---------------------------------------------------------------------------

// Every row of every table of a library file, as text, sorted.
std::vector<std::string> WholeLibrary(const fs::path& file) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open " + file.string()};
  }
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& table : tables) {
    if (sqlite3_prepare_v2(db, ("SELECT * FROM [" + table + "]").c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row = table + ":";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* text = sqlite3_column_text(st, i);
        row += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(gone.size(), 6); ++i) text += "  was: " + gone[i].substr(0, 900) + "\n";
  for (size_t i = 0; i < std::min<size_t>(added.size(), 6); ++i) text += "  now: " + added[i].substr(0, 900) + "\n";
  return text;
}

// The text of each value a query selects, keyed "row column", as the file stores it.
std::map<std::string, std::string> StoredValues(const fs::path& file, const std::string& query) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {{"error", "cannot open " + file.string()}};
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out["error"] = query + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return out;
  }
  for (int row = 0; sqlite3_step(st) == SQLITE_ROW; ++row)
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* text = sqlite3_column_text(st, i);
      out[std::to_string(row) + " " + sqlite3_column_name(st, i)] = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The result columns of the system and the window, and of their child rows, in index order.
std::vector<std::string> ResultQueries(const GenLibrary& lib) {
  std::vector<std::string> queries;
  for (const GenSystem& s : lib.systems) {
    const std::string id = std::to_string(s.id);
    queries.push_back(
        "SELECT ChromicsIndex, UvalCenterWinter, UvalCenterSummer, SHGC, SCWinter, RelHeatGain, Tsol, Routsol, Rinsol,"
        " Tvis, Routvis, Rinvis, Tuv, Emishout, Emishin, Keff, Thickness, Status, Tilt, EnvConditions, NLayers FROM GlzSys WHERE ID = " + id +
        " ORDER BY ChromicsIndex");
    // A shade's layer row keeps the glass it was made from in the editor (the ShadeList row names
    // the shade), and the shade's ID as the generator writes it: no input of the calculation.
    queries.push_back("SELECT ChromicsIndex, [Index], CASE WHEN ShadeFlag <> 0 THEN NULL ELSE ID END AS ID, Flip, ShadeFlag, AbsSol, T1Uval, T2Uval, T1SHGC, T2SHGC, Keff FROM GlassList"
                      " WHERE ParentID = " + id + " ORDER BY ChromicsIndex, [Index]");
    queries.push_back("SELECT [Index], ID, Thickness FROM GapList WHERE ParentID = " + id + " ORDER BY [Index]");
    // The shade rows of the shading layers: a layer made a glass again keeps the shade it was
    // given, for the way back, as a shade keeps the glass it was made from.
    queries.push_back("SELECT [Index], ID, Flip, At, Ab, Ar, Al, ShadeGapKeff, ShadeEmisRatio, ShadeHcRatio, HcWithoutShade"
                      " FROM ShadeList WHERE ParentID = " + id + " AND [Index] IN (SELECT [Index] FROM GlassList WHERE"
                      " ChromicsIndex = 0 AND ShadeFlag <> 0 AND ParentID = " + id + ") ORDER BY [Index]");
  }
  for (const GenWindow& w : lib.windows) {
    const std::string id = std::to_string(w.id);
    queries.push_back("SELECT ChromicsIndex, UvalWinter, UvalSummer, SHGC, Tvis, Width, Height, Status, Tilt, WintypeID, EnvConditions"
                      " FROM Window"
                      " WHERE ID = " + id + " ORDER BY ChromicsIndex");
    queries.push_back("SELECT [Index], FrameID, Width, Area, EdgeArea, Uvalue, EdgeUvalue FROM FrameList WHERE ParentID = " +
                      id + " ORDER BY [Index]");
    queries.push_back("SELECT ChromicsIndex, [Index], GlzSysID, GlassArea, EdgeArea, Uvalue, SHGC, Tvis FROM GlzSysList"
                      " WHERE ParentID = " + id + " ORDER BY ChromicsIndex, [Index]");
    // The U-factors of a lite without bars are no result: the calculation leaves them as the row
    // held them (empty in a row the editor adds, 0 in the generator's).
    queries.push_back("SELECT [Index], DividerID, Width, NHorizontal, NVertical, Area, EdgeArea, CASE WHEN NHorizontal <> 0"
                      " OR NVertical <> 0 THEN Uvalue END AS Uvalue, CASE WHEN NHorizontal <> 0 OR NVertical <> 0 THEN"
                      " EdgeUvalue END AS EdgeUvalue FROM DividerList WHERE ParentID = " + id + " ORDER BY [Index]");
  }
  return queries;
}

// ---- The drawn records --------------------------------------------------------------------------

// A glass of integrated values, a mixture of two pure gases or none, a woven shade or none, a
// system of one to three layers of that glass, the example's glasses and the shade, its gaps
// pure gases or the mixture, and a
// window on it, of one lite or two side by side, with a frame of the example's in each section
// and bars or none.
rc::Gen<GenLibrary> GenEditorRecords() {
  return rc::gen::exec([] {
    using gen_detail::Between;
    GenLibrary lib;
    const int base = *rc::gen::element(5000, 123456, 31415926, 987653000);
    GenGlass g = Bounded(*GenIntegratedGlass(base + 1));
    if (*rc::gen::inRange(0, 3) == 0) {
      g.rsol2 = g.rsol1;
      g.rvis2 = g.rvis1;
      g.emis2 = g.emis1;
    }
    lib.glasses.push_back(g);
    // A chromogenic product now and then, electrochromic or thermochromic, its states numbered
    // from 0 or from 1 and its state glasses of a plain type or of its own: a product imported
    // into the library (its rows written before the editors run), no record typed in an editor.
    if (*rc::gen::inRange(0, 3) == 0) {
      GenChromogenic c;
      c.productId = base + 20;
      c.glazingId = base + 520;
      c.kind = *rc::gen::element(9, 10);
      c.firstState = *rc::gen::element(0, 1);
      c.thickness = *Between(3.0, 10.0, 14);
      c.emis1 = *rc::gen::element(0.1, 0.5, 0.84);
      c.t = *Between(0.2, 0.8, 60);
      c.r = *Between(0.02, 0.15, 13);
      const int states = c.kind == 10 ? *rc::gen::inRange(5, 7) : *rc::gen::element(3, 4, 5);
      for (int k = 0; k < states; ++k) c.states.push_back({*Between(0.02, 0.8, 78), *Between(0.02, 0.15, 13)});
      // A thermochromic glass darkens as it warms (see the library generator).
      if (c.kind == 10)
        std::sort(c.states.begin(), c.states.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      c.stateType = *rc::gen::element(2, c.kind);
      lib.chromogenics.push_back(c);
    }
    // A vacuum gap record with a pillar of its own now and then, beside the example's (300).
    std::vector<int> vacuums = {300};
    if (*rc::gen::inRange(0, 3) == 0) {
      GenVacuum v;
      v.gapId = v.pillarId = base + 60;
      v.radius = *Between(0.1, 0.5, 8);
      v.spacing = *Between(10.0, 50.0, 8);
      v.conductivity = *rc::gen::element(1.0, 16.0, 58.0, 999.0);
      v.pressure = *rc::gen::element(0.001, 0.1, 0.133322);
      lib.vacuums.push_back(v);
      vacuums.push_back(v.gapId);
    }
    std::vector<int> gases = {1, 2, 3};
    if (*rc::gen::inRange(0, 2) == 0) {
      GenMixture m;
      m.id = base + 50;
      const int a = *rc::gen::element(1, 2);
      const int b = *rc::gen::element(3, 4);
      const int share = *rc::gen::inRange(5, 96);
      m.parts = {{a, share / 100.0}, {b, (100 - share) / 100.0}};
      lib.mixtures.push_back(m);
      gases.push_back(m.id);
    }
    GenSystem sys;
    sys.id = base + 100;
    sys.env = *rc::gen::element(1, 2);
    sys.tilt = *rc::gen::element(0.0, 45.0, 90.0, 120.0);
    const int n = *rc::gen::inRange(1, 4);
    for (int l = 0; l < n; ++l) sys.layers.push_back({*rc::gen::element(g.id, 102, 111), *rc::gen::arbitrary<bool>()});
    // A woven shade at any position of a system of two layers or more, next to air outdoors or
    // indoors and between the same gas on both sides inside.
    int shadeAt = -1;
    if (n > 1 && *rc::gen::inRange(0, 2) == 0) {
      GenShade sh;
      sh.id = base + 300;
      sh.type = 3;
      sh.tsol = 0;
      sh.rsol = *Between(0.05, 0.8, 15);
      sh.emis = *rc::gen::element(0.1, 0.5, 0.9);
      sh.a = *Between(0.1, 1.0, 9);
      sh.b = sh.a * *Between(1.2, 5.0, 19);
      lib.shades.push_back(sh);
      shadeAt = *rc::gen::inRange(0, n);
      sys.layers[static_cast<size_t>(shadeAt)] = {sh.id, false, true};
    }
    // The built glass in one glass layer at least.
    std::vector<size_t> glassAt;
    for (int l = 0; l < n; ++l)
      if (l != shadeAt) glassAt.push_back(static_cast<size_t>(l));
    // The product in one glass layer now and then, the built glass in another.
    if (!lib.chromogenics.empty() && glassAt.size() > 1 && *rc::gen::inRange(0, 2) == 0) {
      const size_t at = *rc::gen::inRange<size_t>(0, glassAt.size());
      sys.layers[glassAt[at]].glassId = lib.chromogenics.front().productId;
      glassAt.erase(glassAt.begin() + static_cast<std::ptrdiff_t>(at));
    }
    sys.layers[*rc::gen::elementOf(glassAt)].glassId = g.id;
    const int shadeGas = shadeAt == 0 || shadeAt == n - 1 ? 1 : *rc::gen::element(1, 2);
    for (int k = 0; k + 1 < n; ++k)
      if (k == shadeAt || k + 1 == shadeAt) sys.gaps.push_back({shadeGas, *Between(20.0, 60.0, 40)});
      // A vacuum gap's tenths of a mm as the library stores them (single precision), as typed.
      else if (*rc::gen::inRange(0, 4) == 0)
        sys.gaps.push_back({*rc::gen::elementOf(vacuums), static_cast<double>(static_cast<float>(*Between(0.1, 1.0, 9)))});
      else sys.gaps.push_back({*rc::gen::elementOf(gases), *Between(3.0, 25.0, 44)});
    lib.systems.push_back(sys);
    GenWindow w;
    w.id = base + 700;
    w.type = *rc::gen::element(102, 102, 100);
    w.systemId = sys.id;
    w.secondSystemId = w.type == 100 ? sys.id : 0;
    w.width = *rc::gen::element(600.0, 1200.0, 2400.0);
    w.height = *rc::gen::element(400.0, 1500.0, 3000.0);
    w.tilt = *rc::gen::element(90.0, 45.0, 0.0);
    for (int k = 0; k < (w.type == 100 ? 7 : 4); ++k) w.sections.push_back({*rc::gen::inRange(1, 5), 0});
    // Bars need glazing of two layers or more.
    if (n > 1 && *rc::gen::inRange(0, 2) == 0) {
      w.dividerId = *rc::gen::element(1, 2);
      w.nHorizontal = *rc::gen::inRange(0, 3);
      w.nVertical = *rc::gen::inRange(1, 3);
    }
    lib.windows.push_back(w);
    lib.orderSeed = 1;
    return lib;
  });
}

// ---- The drawn command sequences ------------------------------------------------------------------

// One command of a sequence that takes a record elsewhere before it is built as drawn.
struct EditorStep {
  enum Kind {
    kLayerCount,  // the layer count to a (by typing it when b, else by the arrows), then back
    kFlip,        // layer a flipped
    kMove,        // layer a given glass b (the glass moved there from another layer)
    kLayerType,   // layer a made a shade and a glass again
    kShade,       // a shade added in layer a, its openings c mm, and taken out again
    kGap,         // gap a given gas b, c mm wide
    kWindowType,  // the window given type a (another number of lites)
    kBars,        // a x b bars of divider c added in every lite, and taken out again
    kChromogenic,  // layer a given the chromogenic product b (refused by name beside another)
    kVacuum,       // gap a given the vacuum gap b, c tenths of a mm wide
    kDeflection,   // the deflection option turned on and off (refused by name on a chromogenic system)
  };
  int kind = 0, a = 0, b = 0, c = 0;
};

// A sequence for the drawn records: none to four commands on the system and none to two on
// the window, in drawn order.
rc::Gen<std::vector<EditorStep>> GenEditorSteps(const GenLibrary& lib) {
  return rc::gen::exec([lib] {
    std::vector<EditorStep> steps;
    for (const GenSystem& s : lib.systems) {
      const int n = static_cast<int>(s.layers.size());
      std::vector<int> glassLayers;
      for (int k = 0; k < n; ++k)
        if (!s.layers[static_cast<size_t>(k)].shade) glassLayers.push_back(k);
      std::vector<int> gases = {1, 2, 3};
      for (const GenMixture& m : lib.mixtures) gases.push_back(m.id);
      std::vector<int> vacuums = {300};
      for (const GenVacuum& v : lib.vacuums) vacuums.push_back(v.gapId);
      const int count = *rc::gen::inRange(0, 5);
      for (int i = 0; i < count; ++i) {
        EditorStep step;
        step.kind = *rc::gen::element<int>(EditorStep::kLayerCount, EditorStep::kLayerCount, EditorStep::kFlip, EditorStep::kMove,
                                           EditorStep::kLayerType, EditorStep::kShade, EditorStep::kGap,
                                           EditorStep::kChromogenic, EditorStep::kVacuum, EditorStep::kDeflection);
        if ((step.kind == EditorStep::kGap || step.kind == EditorStep::kVacuum) && n < 2) step.kind = EditorStep::kLayerCount;
        if (step.kind == EditorStep::kChromogenic && lib.chromogenics.empty()) step.kind = EditorStep::kMove;
        switch (step.kind) {
          case EditorStep::kLayerCount: {
            std::vector<int> others;
            for (int m = 1; m <= 4; ++m)
              if (m != n) others.push_back(m);
            step.a = *rc::gen::elementOf(others);
            step.b = *rc::gen::inRange(0, 2);
            break;
          }
          case EditorStep::kFlip:
          case EditorStep::kLayerType:
            step.a = *rc::gen::elementOf(glassLayers);
            break;
          case EditorStep::kMove:
            step.a = *rc::gen::elementOf(glassLayers);
            step.b = *rc::gen::element(lib.glasses.front().id, 102, 111);
            break;
          case EditorStep::kShade:
            step.a = *rc::gen::elementOf(glassLayers);
            step.c = *rc::gen::element(0, 5, 10);
            break;
          case EditorStep::kGap:
            step.a = *rc::gen::inRange(0, n - 1);
            step.b = *rc::gen::elementOf(gases);
            step.c = *rc::gen::inRange(3, 31);
            break;
          case EditorStep::kChromogenic:
            step.a = *rc::gen::elementOf(glassLayers);
            step.b = lib.chromogenics.front().productId;
            break;
          case EditorStep::kVacuum:
            step.a = *rc::gen::inRange(0, n - 1);
            step.b = *rc::gen::elementOf(vacuums);
            step.c = *rc::gen::inRange(1, 11);
            break;
        }
        steps.push_back(step);
      }
    }
    for (const GenWindow& w : lib.windows) {
      const int count = *rc::gen::inRange(0, 3);
      for (int i = 0; i < count; ++i) {
        EditorStep step;
        step.kind = *rc::gen::element<int>(EditorStep::kWindowType, EditorStep::kBars);
        if (step.kind == EditorStep::kWindowType) {
          step.a = w.type == 102 ? *rc::gen::element(100, 101) : *rc::gen::element(102, 100 + 101 - w.type);
        } else {
          step.a = *rc::gen::inRange(0, 3);
          step.b = *rc::gen::inRange(1, 3);
          step.c = *rc::gen::element(1, 2);
        }
        steps.push_back(step);
      }
    }
    return steps;
  });
}

// A step as the property's report shows it.
void showValue(const EditorStep& step, std::ostream& os) {
  os << "editor-step " << step.kind << " " << step.a << " " << step.b << " " << step.c;
}

// The steps as lines of a kept case ("editor-step kind a b c"), and read back from one.
std::string StepsText(const std::vector<EditorStep>& steps) {
  std::string text;
  for (const EditorStep& s : steps)
    text += "editor-step " + std::to_string(s.kind) + " " + std::to_string(s.a) + " " + std::to_string(s.b) + " " +
            std::to_string(s.c) + "\n";
  return text;
}

std::vector<EditorStep> ParseSteps(const std::string& text) {
  std::vector<EditorStep> steps;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string kind;
    EditorStep step;
    if (ls >> kind && kind == "editor-step" && ls >> step.kind >> step.a >> step.b >> step.c) steps.push_back(step);
  }
  return steps;
}

// The value as typed: the digits of the single-precision number the library stores for it (the
// rows hold the drawn double, read as that number), so that both paths read one value.
std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(static_cast<float>(v)));
  return buf;
}

// ---- Driving the editors ------------------------------------------------------------------------

// Replaces an edit's text by typing, as the user does.
void Type(QWidget* control, const std::string& text) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit) return;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

void Click(QWidget* view, const char* text) {
  for (QPushButton* b : view->findChildren<QPushButton*>())
    if (b->text() == QLatin1String(text) && b->isVisible()) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button " << text;
}

// Answers the new-record dialog with id.
void AnswerNewId(std::int32_t id) {
  OnNextModal([id](QWidget* w) {
    auto* dlg = qobject_cast<CGetNewRecordID*>(w);
    if (!dlg) return;
    dlg->IdEdit()->setText(QString::number(id));
    dlg->OverwriteBox()->setChecked(false);
    dlg->accept();
  });
}

// The editor of a library, New on it answered with id.
template <class Editor>
Editor* NewRecordIn(CMainFrame& frame, int type, std::int32_t id, std::string& faults) {
  frame.LibraryAction(type)->trigger();
  frame.OnDetailedView();
  auto* editor = dynamic_cast<Editor*>(frame.ActiveView());
  if (!editor) {
    faults += "no editor of " + LibraryName(type) + " (the view shown: " +
              (frame.ActiveView() ? frame.ActiveView()->metaObject()->className() : "none") + ")\n";
    return nullptr;
  }
  AnswerNewId(id);
  Click(editor, "&New");
  QApplication::processEvents();
  if (EndPendingModals() != 0) faults += LibraryName(type) + ": New asked for no ID\n";
  return editor;
}

// Every row of a system in the tables of its own rows, as text, sorted.
std::vector<std::string> SystemRows(const fs::path& db, int id) {
  std::vector<std::string> rows;
  for (const char* table : {"GlzSys", "GlassList", "GapList", "ShadeList"}) {
    const std::string key = std::string(table) == "GlzSys" ? "ID" : "ParentID";
    std::map<std::string, std::vector<std::string>> byRow;
    for (const auto& [cell, value] : StoredValues(db, "SELECT * FROM " + std::string(table) + " WHERE " + key + " = " + std::to_string(id)))
      byRow[cell.substr(0, cell.find(' '))].push_back(cell.substr(cell.find(' ') + 1) + "=" + value);
    for (const auto& [row, cells] : byRow) {
      std::string text = table + std::string(":");
      for (const std::string& cell : cells) text += cell + "|";
      rows.push_back(text);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string GapName(const fs::path& db, int id) {
  const auto v = StoredValues(db, "SELECT Name FROM Gap WHERE ID = " + std::to_string(id));
  return v.empty() ? std::string() : v.begin()->second;
}

// Builds the records in the editors of the main window on db, each taken through the drawn
// steps and built as drawn again, calculating the system and the window with the editors'
// Calc. The faults met ("" when none).
std::string BuildInEditors(const GenLibrary& lib, const std::vector<EditorStep>& steps, const fs::path& db,
                           ScriptedUserInterface& ui) {
  std::string faults;
  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1200, 800);
  frame.show();
  QApplication::setActiveWindow(&frame);
  frame.SwitchLibraryView(kLibWindow, -1, false);
  // What the editors said (a calculation's warnings among it), told with any fault.
  std::string messages;
  const auto said = [&](const std::string& what) {
    // The events the editor's last step left (focus, the window's activation) handled first.
    QApplication::processEvents();
    for (const auto& call : ui.calls)
      if (call.kind == "MessageBox" || call.kind == "AskYesNo" || call.kind == "MessageLog")
        messages += what + " said: " + call.text + "\n";
    ui.calls.clear();
  };
  // An editor not reached: what was said on the way to it, with the faults.
  const auto stop = [&] {
    said("on the way to the next editor");
    return faults + messages;
  };
  for (const GenGlass& g : lib.glasses) {
    auto* edit = NewRecordIn<CGlassEdit>(frame, kLibGlass, g.id, faults);
    if (!edit) return stop();
    Type(edit->FindControl(1001), "Built glass " + std::to_string(g.id));
    for (const auto& [control, value] :
         std::vector<std::pair<int, double>>{{1003, g.thickness}, {1019, g.conductivity}, {1004, g.tsol}, {1017, g.tsol},
                                             {1005, g.rsol1},     {1006, g.rsol2},        {1007, g.tvis}, {1018, g.tvis},
                                             {1008, g.rvis1},     {1009, g.rvis2},        {1010, 0},      {1011, g.emis1},
                                             {1012, g.emis2}})
      Type(edit->FindControl(control), Num(value));
    Click(edit, "&Save");
    said("glass " + std::to_string(g.id));
  }
  for (const GenMixture& m : lib.mixtures) {
    auto* edit = NewRecordIn<CGapEdit>(frame, kLibGap, m.id, faults);
    if (!edit) return stop();
    Type(edit->FindControl(1001), "Built mixture " + std::to_string(m.id));
    qobject_cast<QAbstractButton*>(edit->FindControl(1151))->click();
    for (const auto& [gas, fraction] : m.parts) {
      const QString name = QString::fromStdString(GapName(db, gas));
      const std::string percent = Num(fraction * 100);
      OnNextModal([name, percent](QWidget* w) {
        auto* dlg = qobject_cast<CGasMixAddDlg*>(w);
        if (!dlg) return;
        dlg->Combo()->setCurrentIndex(dlg->Combo()->findText(name));
        dlg->PercentageEdit()->setText(QString::fromStdString(percent));
        dlg->accept();
      });
      Click(edit, "Add");
    }
    Click(edit, "&Save");
    said("mixture " + std::to_string(m.id));
  }
  for (const GenShade& sh : lib.shades) {
    // Its material: opaque threads reflecting rsol, of the threads' thickness.
    auto* material = NewRecordIn<CGlassEdit>(frame, kLibShadeMaterial, sh.MaterialId(), faults);
    if (!material) return stop();
    Type(material->FindControl(1001), "Built material " + std::to_string(sh.id));
    for (const auto& [control, value] :
         std::vector<std::pair<int, double>>{{1003, sh.a},    {1019, 160},     {1004, sh.tsol}, {1017, sh.tsol},
                                             {1005, sh.rsol}, {1006, sh.rsol}, {1007, sh.tsol}, {1018, sh.tsol},
                                             {1008, sh.rsol}, {1009, sh.rsol}, {1010, 0},       {1011, sh.emis},
                                             {1012, sh.emis}})
      Type(material->FindControl(control), Num(value));
    Click(material, "&Save");
    said("shade material " + std::to_string(sh.MaterialId()));
    auto* edit = NewRecordIn<CShadingLayerEdit>(frame, kLibShadingLayer, sh.id, faults);
    if (!edit) return stop();
    Type(edit->FindControl(1001), "Built shade " + std::to_string(sh.id));
    auto* type = qobject_cast<QComboBox*>(edit->FindControl(1000));
    type->setCurrentIndex(CShadingLayerEdit::ListPositionOfType(sh.type));
    emit type->activated(type->currentIndex());
    auto* materials = qobject_cast<QComboBox*>(edit->FindControl(1003));
    materials->setCurrentIndex(materials->findData(sh.MaterialId()));
    emit materials->activated(materials->currentIndex());
    Type(edit->WovenPage()->Edit(1318), Num(sh.b));
    Type(edit->WovenPage()->Edit(1332), Num(sh.a));
    Type(edit->WovenPage()->Edit(1319), Num(sh.a));
    Type(edit->FindControl(1001), "Built shade " + std::to_string(sh.id));
    Click(edit, "&Save");
    said("shading layer " + std::to_string(sh.id));
  }
  for (const GenSystem& s : lib.systems) {
    auto* edit = NewRecordIn<CGlzSysEdit>(frame, kLibGlzSys, s.id, faults);
    if (!edit) return stop();
    const std::string parent = std::to_string(s.id);
    const auto stored = [&](const std::string& column, int k) {
      const auto rows = QueryRows(db, "SELECT " + column + " FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + parent +
                                          " AND [Index] = " + std::to_string(k + 1));
      return !rows.empty() && rows.front().front() != 0;
    };
    // The layer count as the user gives it: by the arrows, or typed into "# Layers" and Tab.
    const auto layerCount = [&](int count, bool typed) {
      if (!typed) {
        edit->OnLayerCountSpin(count - edit->Set()->m_NLayers);
        return;
      }
      Type(edit->Control(1073), std::to_string(count));
      QTest::keyClick(edit->Control(1073), Qt::Key_Tab);
      // The field left, as Tab leaves it on a screen: the offscreen window, never active, is
      // sent no focus change of its own.
      QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(edit->Control(1073), &left);
      QApplication::processEvents();
    };
    const auto layerType = [&](int k, bool shade) {
      if (stored("ShadeFlag", k) != shade) edit->LayerGrid()->ChooseDropListItem(2 * k, shade ? "Shade or frit" : "Glass");
    };
    // A command refused by name: the editor said so, and no row of the system changed.
    const auto refused = [&](const std::string& text, const std::vector<std::string>& before) {
      QApplication::processEvents();
      const bool told = std::any_of(ui.calls.begin(), ui.calls.end(),
                                    [&](const auto& call) { return call.text.find(text) != std::string::npos; });
      if (!told) faults += "system " + parent + ": not refused with \"" + text + "\"\n";
      const auto after = SystemRows(db, s.id);
      if (after != before) faults += "system " + parent + ": the refused command changed the system:\n" + Difference(before, after);
    };
    // The records as drawn, chosen, typed and ticked in the layer grid.
    const auto build = [&] {
      const int n = static_cast<int>(s.layers.size());
      layerCount(n, false);
      // The chromogenic layer last: a product a command moved into another layer is replaced
      // there first (two chromogenic layers are refused).
      std::vector<int> order;
      for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k)
          if (lib.Chromogenic(s.layers[static_cast<size_t>(k)].glassId) == (pass == 1)) order.push_back(k);
      for (int k : order) {
        // A shade: the layer's type chosen in its drop list first.
        const bool shade = s.layers[static_cast<size_t>(k)].shade;
        layerType(k, shade);
        edit->OnRecordChosen(2 * k, s.layers[static_cast<size_t>(k)].glassId);
        // The shade's top and bottom openings, 10 mm each, typed into their cells.
        for (int c = kColOpenings; shade && c < kColOpenings + 2; ++c) {
          edit->LayerGrid()->QuickSetText(c, 2 * k, "10");
          edit->OnLayerCellEdited(c, 2 * k);
        }
      }
      for (int k = 0; k + 1 < n; ++k) {
        edit->OnRecordChosen(2 * k + 1, s.gaps[static_cast<size_t>(k)].gasId);
        // The width typed into the gap's cell, as the grid's edit hands it over.
        edit->LayerGrid()->QuickSetText(kColThick, 2 * k + 1, Num(s.gaps[static_cast<size_t>(k)].thickness));
        edit->OnLayerCellEdited(kColThick, 2 * k + 1);
      }
      // Flipped where drawn: the Flip check of the layer's row.
      for (int k = 0; k < n; ++k)
        if (!s.layers[static_cast<size_t>(k)].shade && stored("Flip", k) != s.layers[static_cast<size_t>(k)].flip)
          edit->LayerGrid()->ToggleCheck(kColFlip, 2 * k);
    };
    build();
    // The drawn sequence, then the records as drawn again.
    bool stepped = false;
    for (const EditorStep& step : steps) {
      const int layers = edit->Set()->m_NLayers;
      switch (step.kind) {
        case EditorStep::kLayerCount: {
          // A chromogenic first layer: a layer added is refused by name (it would take that
          // layer's glass), and the way back to the drawn count makes it a plain glass first,
          // as the refusal asks.
          const auto chromogenicFirst = [&] {
            const auto rows = QueryRows(db, "SELECT ID FROM GlassList WHERE ChromicsIndex = 0 AND ShadeFlag = 0 AND [Index] = 1"
                                            " AND ParentID = " + parent);
            return !rows.empty() && lib.Chromogenic(static_cast<int>(rows.front().front()));
          };
          const int drawn = static_cast<int>(s.layers.size());
          if (step.a > layers && chromogenicFirst()) {
            const auto before = SystemRows(db, s.id);
            layerCount(step.a, step.b != 0);
            refused("Glazing System cannot have more than 1 layer of glass (Id = ", before);
          } else {
            layerCount(step.a, step.b != 0);
            if (edit->Set()->m_NLayers != step.a)
              faults += "system " + parent + ": the layer count " + (step.b ? "typed" : "stepped") + " to " +
                        std::to_string(step.a) + " is " + std::to_string(edit->Set()->m_NLayers) + "\n";
          }
          if (drawn > edit->Set()->m_NLayers && chromogenicFirst()) edit->OnRecordChosen(0, lib.glasses.front().id);
          layerCount(drawn, step.b == 0);
          if (edit->Set()->m_NLayers != drawn)
            faults += "system " + parent + ": the layer count " + (step.b ? "stepped" : "typed") + " back to " +
                      std::to_string(drawn) + " is " + std::to_string(edit->Set()->m_NLayers) + "\n";
          break;
        }
        case EditorStep::kFlip:
          if (step.a < layers) edit->LayerGrid()->ToggleCheck(kColFlip, 2 * step.a);
          break;
        case EditorStep::kMove:
          if (step.a < layers) edit->OnRecordChosen(2 * step.a, step.b);
          break;
        case EditorStep::kLayerType:
          if (step.a < layers) {
            layerType(step.a, true);
            layerType(step.a, false);
          }
          break;
        case EditorStep::kShade:
          if (step.a < layers) {
            layerType(step.a, true);
            for (int c = kColOpenings; c < kColOpenings + 2; ++c) {
              edit->LayerGrid()->QuickSetText(c, 2 * step.a, std::to_string(step.c));
              edit->OnLayerCellEdited(c, 2 * step.a);
            }
            layerType(step.a, false);
          }
          break;
        case EditorStep::kGap:
          if (step.a + 1 < layers) {
            edit->OnRecordChosen(2 * step.a + 1, step.b);
            edit->LayerGrid()->QuickSetText(kColThick, 2 * step.a + 1, std::to_string(step.c));
            edit->OnLayerCellEdited(kColThick, 2 * step.a + 1);
          }
          break;
        case EditorStep::kChromogenic:
          if (step.a < layers) {
            // Another layer holding a chromogenic glass: the choice is refused by name and
            // changes nothing.
            bool other = false;
            for (const auto& row : QueryRows(db, "SELECT ID FROM GlassList WHERE ChromicsIndex = 0 AND ShadeFlag = 0 AND ParentID = " +
                                                     parent + " AND [Index] <> " + std::to_string(step.a + 1)))
              other = other || lib.Chromogenic(static_cast<int>(row.front()));
            const auto before = SystemRows(db, s.id);
            edit->OnRecordChosen(2 * step.a, step.b);
            if (other) refused("Error: only one chromogenic layer is allowed in a glazing system", before);
          }
          break;
        case EditorStep::kVacuum:
          if (step.a + 1 < layers) {
            edit->OnRecordChosen(2 * step.a + 1, step.b);
            edit->LayerGrid()->QuickSetText(kColThick, 2 * step.a + 1, Num(step.c / 10.0));
            edit->OnLayerCellEdited(kColThick, 2 * step.a + 1);
          }
          break;
        case EditorStep::kDeflection: {
          // The box is hidden while a gap is a vacuum gap: nothing to click then.
          auto* box = qobject_cast<QCheckBox*>(edit->Control(1458));
          if (!box || box->isHidden() || !box->isEnabled()) continue;
          bool chromogenic = false;
          for (const auto& row : QueryRows(db, "SELECT ID FROM GlassList WHERE ChromicsIndex = 0 AND ShadeFlag = 0 AND ParentID = " + parent))
            chromogenic = chromogenic || lib.Chromogenic(static_cast<int>(row.front()));
          const auto before = SystemRows(db, s.id);
          box->click();
          if (chromogenic) {
            refused("Deflection model cannot be selected for a Dynamic Glazing", before);
            if (box->isChecked()) faults += "system " + parent + ": the refused deflection option stays ticked\n";
          }
          if (box->isChecked()) box->click();
          break;
        }
        default:
          continue;
      }
      stepped = true;
    }
    if (stepped) {
      said("system " + parent + ", the drawn commands");
      build();
    }
    auto* env = static_cast<CIDComboBox*>(edit->Control(1192));
    env->SelectID(s.env);
    emit env->activated(env->currentIndex());
    // The tilt typed, then the name field: leaving the tilt's field stores it.
    Type(edit->Control(1003), Num(s.tilt));
    Type(edit->Control(1001), "Built system " + parent);
    if (edit->OnCalc() != 0) faults += "system " + parent + ": the editor's Calc failed\n";
    said("system " + parent);
  }
  for (const GenWindow& w : lib.windows) {
    auto* edit = NewRecordIn<CWindowEdit>(frame, kLibWindow, w.id, faults);
    if (!edit) return stop();
    auto* type = static_cast<QComboBox*>(edit->Control(1000));
    const auto windowType = [&](int id) {
      type->setCurrentIndex(type->findData(id));
      emit type->activated(type->currentIndex());
    };
    windowType(w.type);
    const int lites = w.type == 100 ? 2 : 1;
    // The components as drawn, chosen for each lite and section.
    const auto build = [&] {
      for (int k = 0; k < lites; ++k) {
        edit->SelectComponent(kCompGlzSys, k);
        edit->ApplyComponentChoice(k ? w.secondSystemId : w.systemId);
      }
      for (size_t k = 0; k < w.sections.size(); ++k) {
        edit->SelectComponent(kCompFrame, static_cast<int>(k));
        edit->ApplyComponentChoice(w.sections[k].frameId);
      }
      for (int k = 0; w.dividerId && k < lites; ++k) {
        edit->ApplyDividerCounts(k, w.nHorizontal, w.nVertical);
        edit->SelectComponent(kCompDivider, k);
        edit->ApplyComponentChoice(w.dividerId);
      }
    };
    // The drawn sequence on the components chosen, before the sizes are typed (the offscreen
    // window has no focus to leave a typed field by, as a click on the type's list does).
    bool stepped = false;
    for (const EditorStep& step : steps) {
      if (step.kind != EditorStep::kWindowType && step.kind != EditorStep::kBars) continue;
      if (!stepped) build();
      stepped = true;
      if (step.kind == EditorStep::kWindowType) {
        windowType(step.a);
        windowType(w.type);
      } else {
        edit->ApplyDividerCounts(-1, step.a, step.b);
        for (int k = 0; k < lites; ++k) {
          edit->SelectComponent(kCompDivider, k);
          edit->ApplyComponentChoice(step.c);
        }
        edit->ApplyDividerCounts(-1, 0, 0);
      }
    }
    if (stepped) said("window " + std::to_string(w.id) + ", the drawn commands");
    auto* env = static_cast<QComboBox*>(edit->Control(1192));
    env->setCurrentIndex(env->findData(1));
    emit env->activated(env->currentIndex());
    Type(edit->Control(1006), Num(w.width));
    Type(edit->Control(1008), Num(w.height));
    Type(edit->Control(1003), Num(w.tilt));
    Type(edit->Control(1001), "Built window " + std::to_string(w.id));
    build();
    if (!edit->OnCalc()) faults += "window " + std::to_string(w.id) + ": the editor's Calc failed: " + edit->m_StatusText + "\n";
    said("window " + std::to_string(w.id));
  }
  frame.ShowListView(lib.windows.empty() ? -1 : lib.windows.front().id, true);
  QApplication::processEvents();
  frame.close();
  return faults.empty() ? faults : faults + messages;
}

// Opens each built record in its editor and leaves it.
void OpenAndLeave(const GenLibrary& lib) {
  CMainFrame frame;
  frame.OnCreate();
  frame.show();
  frame.SwitchLibraryView(kLibWindow, -1, false);
  std::vector<std::pair<int, int>> records;
  for (const GenGlass& g : lib.glasses) records.emplace_back(kLibGlass, g.id);
  for (const GenMixture& m : lib.mixtures) records.emplace_back(kLibGap, m.id);
  for (const GenShade& sh : lib.shades) {
    records.emplace_back(kLibShadeMaterial, sh.MaterialId());
    records.emplace_back(kLibShadingLayer, sh.id);
  }
  for (const GenSystem& s : lib.systems) records.emplace_back(kLibGlzSys, s.id);
  for (const GenWindow& w : lib.windows) records.emplace_back(kLibWindow, w.id);
  for (const auto& [type, id] : records) {
    frame.ShowDetailedView(type, id);
    QApplication::processEvents();
    frame.ShowListView(id, true);
    QApplication::processEvents();
  }
  frame.close();
}

void OpenLibrary(const fs::path& db) {
  RunningProgram().m_strMainDatabasePath = db.string();
  thePreferences.DBIntegrityCheck = 1;
  CF5Database& main = GetMainDatabase();
  if (main.IsOpen()) main.Close();
  main.Open(1, db.string(), false, false, "");
}

// The relation for one drawn set of records, in folder: "" when it holds.
std::string CheckEditorsBuildWhatTheBatchCalculates(GenLibrary lib, const fs::path& folder,
                                                    const std::vector<EditorStep>& steps = {}) {
  fs::create_directories(folder / "editors");
  fs::create_directories(folder / "rows");
  const fs::path built = folder / "editors" / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, built, fs::copy_options::overwrite_existing);
  std::string faults;
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
  // The chromogenic products and vacuum gaps as a library holds them when imported: rows.
  GenLibrary imported;
  imported.chromogenics = lib.chromogenics;
  imported.vacuums = lib.vacuums;
  if (!imported.chromogenics.empty() || !imported.vacuums.empty()) ApplySql(built, LibrarySql(imported, {}));
  OpenLibrary(built);
  faults += BuildInEditors(lib, steps, built, ui);
  theApp.CloseDatabase();
  if (!faults.empty()) return faults;
  // The frame sections are as wide as the frames the editor chose for them, and the bars are
  // those the editor stored (its divider named also where there are none).
  for (GenWindow& w : lib.windows) {
    for (size_t k = 0; k < w.sections.size(); ++k) {
      const auto rows = QueryRows(built, "SELECT Width FROM FrameList WHERE ParentID = " + std::to_string(w.id) +
                                             " AND [Index] = " + std::to_string(k + 1));
      if (!rows.empty()) w.sections[k].width = rows.front().front();
    }
    const auto bars = QueryRows(built, "SELECT DividerID, Width FROM DividerList WHERE ParentID = " + std::to_string(w.id) +
                                           " AND [Index] = 1");
    if (!bars.empty()) {
      w.dividerId = static_cast<int>(bars.front()[0]);
      w.dividerWidth = bars.front()[1];
    }
  }

  // The second path: the same records as rows, calculated by the program file.
  const fs::path rows = folder / "rows" / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, rows, fs::copy_options::overwrite_existing);
  ApplySql(rows, LibrarySql(lib, {}));
  std::vector<std::string> args = {"-log", "run.log", "-db", rows.string()};
  for (const GenSystem& s : lib.systems)
    args.insert(args.end(), {"-idStart", std::to_string(s.id), "-idStop", std::to_string(s.id), "-calcGlz"});
  for (const GenWindow& w : lib.windows)
    args.insert(args.end(), {"-idStart", std::to_string(w.id), "-idStop", std::to_string(w.id), "-calcWin"});
  args.push_back("-exit");
  const int code = RunF7InFolder(folder / "rows", args);
  // A warning (exit code 1) stores the results too.
  if (code != 0 && code != 1)
    return "the batch calculation of the rows ended with " + std::to_string(code) + ":\n" +
           TextWithoutBanner(folder / "rows" / "stderr.txt");
  // Calculated, not only copied: results up to date, U-factors above 0.
  for (const GenSystem& s : lib.systems)
    for (const auto& row : QueryRows(built, "SELECT UvalCenterWinter, Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                                std::to_string(s.id)))
      if (!(row[0] > 0) || (static_cast<int>(row[1]) & 0x10)) faults += "system " + std::to_string(s.id) + " not calculated\n";
  for (const GenWindow& w : lib.windows)
    for (const auto& row : QueryRows(built, "SELECT UvalWinter, Status FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                                std::to_string(w.id)))
      if (!(row[0] > 0) || (static_cast<int>(row[1]) & 0x10)) faults += "window " + std::to_string(w.id) + " not calculated\n";
  // No child row lies outside the layers, lites and frame sections of its record.
  for (const GenSystem& s : lib.systems) {
    const std::string id = std::to_string(s.id), n = std::to_string(s.layers.size());
    for (const auto& [table, last] : std::vector<std::pair<std::string, std::string>>{
             {"GlassList", n}, {"ShadeList", n}, {"GapList", std::to_string(s.layers.size() - 1)}})
      for (const auto& row : QueryRows(built, "SELECT [Index] FROM " + table + " WHERE ParentID = " + id +
                                                  " AND ([Index] < 1 OR [Index] > " + last + ")"))
        faults += "system " + id + " of " + n + " layers: the table " + table + " holds a row of index " +
                  std::to_string(static_cast<int>(row.front())) + "\n";
  }
  for (const GenWindow& w : lib.windows) {
    const int lites = w.type == 100 || w.type == 101 ? 2 : 1;
    const std::string id = std::to_string(w.id);
    for (const auto& [table, last] : std::vector<std::pair<std::string, int>>{
             {"GlzSysList", lites}, {"DividerList", lites}, {"FrameList", lites == 2 ? 7 : 4}})
      for (const auto& row : QueryRows(built, "SELECT [Index] FROM " + table + " WHERE ParentID = " + id +
                                                  " AND ([Index] < 1 OR [Index] > " + std::to_string(last) + ")"))
        faults += "window " + id + " of " + std::to_string(lites) + " lites: the table " + table + " holds a row of index " +
                  std::to_string(static_cast<int>(row.front())) + "\n";
  }
  for (const std::string& query : ResultQueries(lib)) {
    const auto editor = StoredValues(built, query), batch = StoredValues(rows, query);
    if (editor == batch) continue;
    faults += query + "\n";
    for (const auto& [key, value] : editor) {
      const auto it = batch.find(key);
      const std::string other = it == batch.end() ? "(none)" : it->second;
      if (other != value) faults += "  " + key + ": editors " + value + ", batch " + other + "\n";
    }
    for (const auto& [key, value] : batch)
      if (!editor.count(key)) faults += "  " + key + ": editors (none), batch " + value + "\n";
  }

  // Each built record opened again in its editor and left: not a byte changes.
  OpenLibrary(built);
  RebuildGapPropertiesTable(&GetMainDatabase());
  theApp.CloseDatabase();
  const auto before = WholeLibrary(built);
  OpenLibrary(built);
  const std::size_t asked = ui.CallsOf("AskYesNo").size();
  OpenAndLeave(lib);
  theApp.CloseDatabase();
  const auto questions = ui.CallsOf("AskYesNo");
  for (std::size_t i = asked; i < questions.size(); ++i) faults += "reopened and left, asked: " + questions[i].text + "\n";
  const auto after = WholeLibrary(built);
  if (after != before) faults += "reopening and leaving the built records changed the library:\n" + Difference(before, after);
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

TEST(EditorProperties, RecordsBuiltInTheEditorsStoreTheDigitsOfTheSameRowsCalculatedByTheBatch) {
  StartApplication();
  TempFolder folder("fenrik-editor-built-");
  int run = 0;
  rc::detail::TestMetadata metadata;
  metadata.id = "editor-built";
  metadata.description = "editor-built";
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  params.maxSuccess = Cases(8);
  params.seed = Seed();
  std::string firstFault, firstCase;
  const auto start = std::chrono::steady_clock::now();
  const auto result = rc::detail::checkTestable(
      [&] {
        const GenLibrary lib = *GenEditorRecords();
        const std::vector<EditorStep> steps = *GenEditorSteps(lib);
        const fs::path here = folder.path / std::to_string(++run);
        const std::string fault = CheckEditorsBuildWhatTheBatchCalculates(lib, here, steps);
        std::error_code ec;
        if (fault.empty()) fs::remove_all(here, ec);
        if (!fault.empty() && firstFault.empty()) {
          firstFault = fault;
          firstCase = LibraryText(lib) + StepsText(steps);
        }
        RC_ASSERT(fault == "");
      },
      metadata, params);
  std::ostringstream report;
  rc::detail::printResultMessage(result, report);
  std::cout << "property editor-built: " << run << " cases in "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
            << " s\n";
  // A long run keeps the first failing case for the kept cases (editor-regressions).
  if (const char* failures = std::getenv("FENRIK_PROPERTY_FAILURES"); failures && !firstCase.empty()) {
    fs::create_directories(failures);
    std::ofstream(fs::path(failures) / "editor-built.case") << firstCase;
  }
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << report.str() << "\n" << firstFault << "\n" << firstCase;
}

// The cases the property found, kept in the test data's editor-regressions folder and replayed.
TEST(EditorProperties, KeptEditorBuiltCasesHold) {
  StartApplication();
  const char* data = std::getenv("FENRIK_TEST_DATA");
  if (!data) GTEST_SKIP() << "FENRIK_TEST_DATA names no test data";
  const fs::path kept = fs::path(data) / "editor-regressions";
  if (!fs::exists(kept)) GTEST_SKIP() << "no kept cases";
  for (const auto& entry : fs::directory_iterator(kept)) {
    if (entry.path().extension() != ".case") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TempFolder folder("fenrik-editor-kept-");
    EXPECT_EQ(CheckEditorsBuildWhatTheBatchCalculates(ParseLibraryText(text), folder.path / "case", ParseSteps(text)), "")
        << entry.path();
  }
}
