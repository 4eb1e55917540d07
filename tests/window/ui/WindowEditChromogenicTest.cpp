// The window editor on windows glazed with chromogenic systems: electrochromic and thermochromic
// products whose states are the same five glasses, numbered from 0 (state 0 a glass of its own)
// or from 1, with and without a switching row. Shown and left, a window is stored as before,
// byte for byte, whether its system and the window itself were calculated or not; saved, it
// holds the state rows a calculation makes; the editor's Calc stores the digits the batch
// program stores for an identical window.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/SubsystemServices.h"
#include "base/Units.h"
#include "glzsys/GlzSysCalcFixture.h"
#include "support/ProgramRun.h"
#include "support/StoredRows.h"
#include "window/WindowTestLibrary.h"
#include "window/ui/WindowEdit.h"

using namespace glzsystest;

namespace {

constexpr float kStateT[5] = {0.7f, 0.6f, 0.45f, 0.3f, 0.2f};
constexpr int kFrame = 901;
constexpr int kOneLite = 102, kSideBySide = 100;
constexpr int kPlainDouble = 150;

// A chromogenic product: its glass, kind (9 electrochromic, 10 thermochromic), first state
// number, switching row value (< 0: none) and where its double puts it. Its states are glasses
// of its own, glass + 1 to glass + 5, of T 0.7, 0.6, 0.45, 0.3 and 0.2.
struct Product {
  const char* name;
  int glass, kind, first;
  float switching;
  bool indoors;
};
const Product kProducts[] = {
    {"electrochromic from 0, switching at 2.5 V", 60, 9, 0, 2.5f, false},
    {"electrochromic from 1, switching at 3.5 V", 66, 9, 1, 3.5f, true},
    {"electrochromic from 0, no switching row", 72, 9, 0, -1, true},
    {"electrochromic from 1, no switching row", 78, 9, 1, -1, false},
    {"thermochromic from 0", 84, 10, 0, -1, false},
    {"thermochromic from 1", 90, 10, 1, -1, true},
    {"thermochromic from 1, switching row stored", 96, 10, 1, 20.0f, false},
};

int SystemOf(const Product& p) { return p.glass + 100; }
// Windows on each product's double: 0 of one lite; 1 of two lites, the chromogenic one second
// beside the plain double; 2 and 3 the same again, for the batch program to calculate beside
// the editor.
int WindowOf(const Product& p, int which) { return p.glass * 10 + which; }

class WindowEditChromogenicTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  std::unique_ptr<CWindowEdit> editor;

  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "window_edit_chromogenic_ui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    RegisterSubsystemServices();
  }

  WindowEditChromogenicTest() {
    theUnitSystem = 1;
    lib.db.BeginTrans();
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, 0, 0.0f});
    AddWindowGlazing(kPlainDouble, {kFlatClear3, kFlatClear3}, -1);
    for (const Product& p : kProducts) {
      AddFlatGlass(p.glass, p.name, 6.0f, 0.7f, 0.1f, 0.84f, 45);
      for (int k = 0; k < 5; ++k)
        AddFlatGlass(p.glass + 1 + k, "State T " + std::to_string(kStateT[k]), 6.0f, kStateT[k], 0.1f, 0.84f, 45);
      lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(p.kind) +
              " WHERE NFRC_ID = " + std::to_string(p.glass));
      const char* type = p.kind == 9 ? "Volts" : "Temp";
      for (int k = 0; k < 5; ++k)
        AddRow(100 + p.glass, p.first + k, 100 + p.glass + 1 + k, p.kind == 9 ? p.first + k : 15.0f * k, type);
      if (p.switching >= 0) AddRow(100 + p.glass, -1, -1, p.switching, type);
      const int system = SystemOf(p);
      AddWindowGlazing(system, p.indoors ? std::vector<int>{kFlatClear3, p.glass} : std::vector<int>{p.glass, kFlatClear3},
                       -1);
      lib.Run("UPDATE GlzSys SET ModelOptions = " + std::string(p.switching >= 0 ? "6" : "2") +
              " WHERE ID = " + std::to_string(system));
      const auto frameOf = [](int s) { return kFrame + s % 4; };
      rows.AddWindowWithLites(WindowOf(p, 0), kOneLite, 920, 1420, {{system}}, 0, frameOf);
      rows.AddWindowWithLites(WindowOf(p, 1), kSideBySide, 1800, 1420, {{kPlainDouble}, {system}}, 0, frameOf);
      rows.AddWindowWithLites(WindowOf(p, 2), kOneLite, 920, 1420, {{system}}, 0, frameOf);
      rows.AddWindowWithLites(WindowOf(p, 3), kSideBySide, 1800, 1420, {{kPlainDouble}, {system}}, 0, frameOf);
    }
    lib.db.CommitTrans();
  }
  ~WindowEditChromogenicTest() override { editor.reset(); }

  void AddRow(int parent, int index, int glzID, float value, const char* type) {
    lib.Run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (" +
            std::to_string(parent) + ", " + std::to_string(index) + ", " + std::to_string(glzID) + ", " +
            std::to_string(value) + ", '" + type + "')");
  }

  std::filesystem::path File() const { return lib.dir.path / "lib.db"; }
  testing_support::ProgramRun Batch(const char* what, int id) {
    const std::string text = std::to_string(id);
    return testing_support::SpawnProgram(F7_PROGRAM,
                                         {"-db", File().string(), "-idStart", text, "-idStop", text, what, "-exit"},
                                         (lib.dir.path / "stderr.txt").string());
  }

  void Open(int id) {
    editor.reset();
    editor = std::make_unique<CWindowEdit>();
    editor->SetCurrentID(id);
    editor->resize(1100, 700);
    editor->show();
    editor->OnInitialUpdate();
    editor->GoToRecord(id);
    QApplication::processEvents();
    ASSERT_EQ(editor->Set()->m_ID, id);
  }
  // Leaving the editor for the list, the editor then closed.
  void Leave() {
    editor->OnList();
    QApplication::processEvents();
    editor.reset();
  }
  void Screenshot(const std::string& name) {
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    QApplication::processEvents();
    editor->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
  }
  QString Text(int control) {
    QWidget* w = editor->Control(control);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
  }

  // The window's state rows: every column but the keys, names and stamps, one text per row,
  // keyed by table, state and lite.
  std::map<std::tuple<std::string, int, int>, std::string> StateRows(int id) {
    std::map<std::tuple<std::string, int, int>, std::string> out;
    for (const char* table : {"Window", "GlzSysList"}) {
      const std::string owner = std::string(table) == "Window" ? "ID" : "ParentID";
      fenrik::dao::DaoRecordset rs(&lib.db);
      rs.Open(fenrik::dao::dbOpenSnapshot,
              std::string("SELECT * FROM ") + table + " WHERE " + owner + " = " + std::to_string(id));
      for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row;
        int state = 0, lite = 0;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
          const std::string name = rs.GetFieldInfo(i).name;
          const fenrik::dao::DaoVariant v = rs.GetFieldValue(i);
          if (name == "ChromicsIndex") state = static_cast<int>(v.AsInt64());
          if (name == "Index") lite = static_cast<int>(v.AsInt64());
          if (name == "ID" || name == "ParentID" || name == "Name" || name == "Timestamp") continue;
          row += name + "=" + (v.IsNull() ? std::string("NULL") : v.AsString()) + " ";
        }
        out[{table, state, lite}] = row;
      }
    }
    return out;
  }
  // The states whose window row is marked out of date.
  std::vector<int> OutOfDateStates(int id) {
    std::vector<int> states;
    fenrik::dao::DaoRecordset rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT ChromicsIndex, Status FROM Window WHERE ID = " + std::to_string(id));
    for (; !rs.IsEOF(); rs.MoveNext())
      if (rs.GetFieldValue(1).AsInt64() & 0x10) states.push_back(static_cast<int>(rs.GetFieldValue(0).AsInt64()));
    return states;
  }
  static std::set<std::tuple<std::string, int, int>> Keys(const std::map<std::tuple<std::string, int, int>, std::string>& m) {
    std::set<std::tuple<std::string, int, int>> keys;
    for (const auto& [key, row] : m) keys.insert(key);
    return keys;
  }
};

// Shown and left, each window is stored as it was, byte for byte: never calculated, with its
// system calculated, and calculated itself; the editor shows the product's states all the same
// (the Light and Dark columns of an electrochromic window, its Dark results once calculated).
TEST_F(WindowEditChromogenicTest, ShowingAndLeavingAWindowChangesNoByte) {
  for (const Product& p : kProducts) {
    const bool electro = p.kind == 9;
    for (const char* stage : {"never calculated", "system calculated", "window calculated"}) {
      if (std::string(stage) == "system calculated") {
        const auto run = Batch("-calcGlz", SystemOf(p));
        ASSERT_EQ(run.exitCode, 0) << p.name << "\n" << run.errors;
      } else if (std::string(stage) == "window calculated") {
        for (int which : {0, 1}) {
          const auto run = Batch("-calcWin", WindowOf(p, which));
          ASSERT_LE(run.exitCode, 1) << p.name << "\n" << run.errors;
        }
      }
      for (int which : {0, 1}) {
        const int id = WindowOf(p, which);
        SCOPED_TRACE(std::string(p.name) + ", " + stage + ", window " + std::to_string(id));
        const auto before = testing_support::FullDump(File());
        Open(id);
        EXPECT_EQ(editor->m_ChromogenicKind, p.kind);
        EXPECT_EQ(editor->m_ChromogenicLite, which);
        if (electro) {
          std::vector<std::int32_t> states;  // once per lite
          for (int lite = 0; lite <= which; ++lite)
            for (int k = 0; k < 5; ++k) states.push_back(p.first + k);
          EXPECT_EQ(editor->m_StateIndexes, states);
          EXPECT_EQ(Text(1470), QStringLiteral("Dark"));
          EXPECT_EQ(Text(1027) == QStringLiteral("?"), std::string(stage) != "window calculated") << Text(1027).toStdString();
        }
        if (std::string(stage) == "window calculated" && which == 1)
          Screenshot("window_editor_" + std::to_string(id) + "_" + (electro ? "electrochromic" : "thermochromic") +
                     "_from_" + std::to_string(p.first));
        Leave();
        EXPECT_EQ(testing_support::FullDump(File()), before);
      }
    }
  }
}

// Saved without a change, or edited, a window never calculated holds the state rows a
// calculation of it makes (each lite's and the window's, keyed by the same states); its
// identical twin is calculated by the batch program. A window on a plain system keeps no state
// rows.
TEST_F(WindowEditChromogenicTest, SavedAWindowHoldsTheStateRowsItsCalculationMakes) {
  for (const Product& p : kProducts) {
    SCOPED_TRACE(p.name);
    Open(WindowOf(p, 0));
    editor->OnSaveRecord();
    Leave();
    const auto run = Batch("-calcWin", WindowOf(p, 2));
    ASSERT_LE(run.exitCode, 1) << run.errors;
    const auto saved = StateRows(WindowOf(p, 0)), calculated = StateRows(WindowOf(p, 2));
    EXPECT_GT(saved.size(), 2u);
    EXPECT_EQ(Keys(saved), Keys(calculated));
  }
  // An edit (bars put in) makes them too, marked out of date with the window.
  for (const Product& p : {kProducts[1], kProducts[5]}) {
    SCOPED_TRACE(std::string(p.name) + ", edited");
    const int id = WindowOf(p, 1), twin = WindowOf(p, 3);
    Open(id);
    editor->ApplyDividerCounts(-1, 1, 1);
    Leave();
    const auto run = Batch("-calcWin", twin);
    ASSERT_LE(run.exitCode, 1) << run.errors;
    const auto edited = StateRows(id);
    EXPECT_EQ(Keys(edited), Keys(StateRows(twin)));
    std::vector<int> states;
    for (const auto& [key, row] : edited)
      if (std::get<0>(key) == "Window") states.push_back(std::get<1>(key));
    EXPECT_EQ(OutOfDateStates(id), states);
  }
  // Stale state rows of a window whose lite now holds a plain system go when it is saved.
  const int id = WindowOf(kProducts[0], 0);
  lib.Run("UPDATE GlzSysList SET GlzSysID = " + std::to_string(kPlainDouble) + " WHERE ParentID = " +
          std::to_string(id) + " AND ChromicsIndex = 0");
  Open(id);
  editor->OnSaveRecord();
  Leave();
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ChromicsIndex <> 0 AND ParentID = " + std::to_string(id)), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ChromicsIndex <> 0 AND ID = " + std::to_string(id)), 0);
}

// The editor's Calc of a window stores the digits the batch program's -calcWin stores for an
// identical window on the same system, in every state row of the window and of its lites (the
// chromogenic lite alone, and beside a plain lite): with the system never calculated before (the
// editor's Calc calculates it first) and calculated. Every state's row holds current results.
TEST_F(WindowEditChromogenicTest, CalcStoresTheDigitsOfTheBatchCalculation) {
  for (bool systemFirst : {false, true}) {
    for (const Product& p : kProducts) {
      if (systemFirst) {
        for (int which : {0, 1, 2, 3}) {
          const std::string id = std::to_string(WindowOf(p, which));
          lib.Run("DELETE FROM Window WHERE ChromicsIndex <> 0 AND ID = " + id);
          lib.Run("DELETE FROM GlzSysList WHERE ChromicsIndex <> 0 AND ParentID = " + id);
        }
        const auto run = Batch("-calcGlz", SystemOf(p));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
      }
      for (int which : {0, 1}) {
        SCOPED_TRACE(std::string(p.name) + (systemFirst ? ", system calculated first" : ", system never calculated") +
                     ", window " + std::to_string(WindowOf(p, which)));
        Open(WindowOf(p, which));
        ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText << "\n" << Messages();
        if (p.kind == 9) EXPECT_NE(Text(1027), QStringLiteral("?"));  // the Dark column
        Leave();
        const auto run = Batch("-calcWin", WindowOf(p, which + 2));
        ASSERT_LE(run.exitCode, 1) << run.errors;
        const auto editorRows = StateRows(WindowOf(p, which)), batchRows = StateRows(WindowOf(p, which + 2));
        EXPECT_GE(editorRows.size(), 4u);  // a thermochromic one-lite window: base and switching rows
        EXPECT_EQ(editorRows, batchRows);
        // The output names state 0 unless set; an electrochromic window numbered from 1 has no
        // such state, and its base row is the window with the product's own glass, as its
        // glazing system's base row is: every row is current, in the editor as in the batch.
        EXPECT_EQ(OutOfDateStates(WindowOf(p, which)), std::vector<int>{});
      }
    }
  }
}

}  // namespace
