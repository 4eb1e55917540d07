#pragma once
// Shared helpers of the library-editor tests: typing into a control as the user does, the
// messages shown, and pictures of the editors in the build's screenshots folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "database/ui/GetNewRecordID.h"
#include "libraries/ui/LibraryEditors.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"

#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "base/Preferences.h"
#include "database/ui/F5DaoRecordView.h"
#include "mainframe/GuiTestSupport.h"

namespace editors_test {

// Replaces the control's text by typing (the change notifications fire as for the user).
inline void Type(QWidget* control, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  else QTest::keyClicks(edit, text);
}

inline QString TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return control ? control->property("text").toString() : QString();
}

inline void Screenshot(QWidget* widget, const std::string& name) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  widget->show();
  QApplication::processEvents();
  EXPECT_TRUE(widget->grab().save(dir + "/" + QString::fromStdString(name) + ".png")) << name;
}

class EditorTest : public mainframe_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RunningProgram().m_IniFile.SetString(kSettingsSection, "VacuumMaxPressure", "13.3322");
    RunningProgram().m_IniFile.SetString(kSettingsSection, "PressureVacuumDefault", "0.132");
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& c : ui.CallsOf("MessageBox")) out.push_back(c.text);
    return out;
  }
  std::string LastMessage() const {
    const auto m = Messages();
    return m.empty() ? std::string() : m.back();
  }
  static double Number(const std::string& select) { return std::stod(mainframe_test::LibraryFixture::Text(select)); }
};

// The main window with the library editors on the fixture's library, as a user meets it.
class MainWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterLibraryEditors();
  }
  void TearDown() override {
    for (int type : {kLibGlass, kLibGap, kLibEnvCond, kLibFrame, kLibDivider, kLibShadeMaterial})
      UnregisterDetailedView(type);
    EditorTest::TearDown();
  }
  // The main window on the fixture's library, as a start-up leaves it.
  static std::unique_ptr<CMainFrame> Start() {
    auto frame = std::make_unique<CMainFrame>();
    EXPECT_TRUE(frame->OnCreate());
    frame->resize(1100, 760);
    frame->show();
    frame->SwitchLibraryView(kLibWindow, -1, false);
    return frame;
  }
  // The database closed and opened again, without a window.
  void Reopen() {
    CF5Database& db = GetMainDatabase();
    if (db.IsOpen()) db.Close();
    db.Open(1, fixture.file.string(), false, false, "");
  }
  // Closing the program: the window goes, then the database is closed and opened again.
  void Restart(std::unique_ptr<CMainFrame>& frame) {
    ASSERT_TRUE(frame->close());
    frame.reset();
    Reopen();
    frame = Start();
  }
  template <class Editor>
  static Editor* OpenDetailed(CMainFrame& frame, int type) {
    frame.LibraryAction(type)->trigger();
    frame.OnDetailedView();
    return dynamic_cast<Editor*>(frame.ActiveView());
  }
  static void Click(QWidget* view, const char* text) {
    for (QPushButton* b : view->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(text) && b->isVisible()) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << text;
  }
  // The list of the library, in list mode.
  static CLibraryList* List(CMainFrame& frame, int type) {
    frame.LibraryAction(type)->trigger();
    if (!frame.ActiveListView()) frame.OnListView();
    return frame.ActiveListView();
  }
  static void SelectRow(CLibraryList& list, std::int32_t id) {
    CLibraryGrid* g = list.Grid();
    g->clearSelection();
    for (long r = 0; r < g->GetNumberRows(); ++r)
      if (g->GetRowID(r) == id) {
        g->GotoRow(r);
        g->selectionModel()->select(g->model()->index(static_cast<int>(r), 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
  }
  // The detailed view of record id, chosen in the library's list as the user does.
  template <class Editor>
  static Editor* OpenRecord(CMainFrame& frame, int type, std::int32_t id) {
    CLibraryList* list = List(frame, type);
    if (!list) return nullptr;
    SelectRow(*list, id);
    list->OnDetailedView();
    return dynamic_cast<Editor*>(frame.ActiveView());
  }
  // The ID a view shows: its ID field, or the ID that leads the text of the window editor's ID
  // list ("1 Casement").
  static std::int32_t ShownID(QWidget* view) {
    auto* v = static_cast<CF5DaoRecordView*>(view);
    if (QWidget* field = v->FindControl(1002)) return TextOf(field).toInt();
    if (auto* ids = qobject_cast<QComboBox*>(v->FindControl(1121))) return ids->currentText().section(' ', 0, 0).toInt();
    return 0;
  }
  // Answers the new-record dialog with its suggested ID, or with id (and the overwrite box).
  static void AcceptNewId(std::int32_t id = -1, bool overwrite = false) {
    OnNextModal([id, overwrite](QWidget* w) {
      auto* dlg = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(dlg, nullptr);
      if (id > 0) dlg->IdEdit()->setText(QString::number(id));
      dlg->OverwriteBox()->setChecked(overwrite);
      dlg->accept();
    });
  }
};

}  // namespace editors_test
