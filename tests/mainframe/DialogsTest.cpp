// The new-record ID dialog, the filter dialog, the record selector, the shared controls and
// the About box.
#include <sqlite3.h>
#include <QApplication>
#include <QCheckBox>
#include <filesystem>
#include <functional>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "GuiTestSupport.h"
#include "base/ui/AboutDlg.h"
#include "base/ui/PeekKeyboardMessage.h"
#include "base/ui/ResearchSplashDlg.h"
#include "base/ui/DataExchange.h"
#include "database/ui/FieldExchange.h"
#include "libraries/GlassRS.h"
#include <QKeyEvent>
#include "base/ui/SharedControls.h"
#include "database/ui/GetNewRecordID.h"
#include "libraries/GapRS.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/FilterDlg.h"
#include "mainframe/ui/KORVUpdateDlg.h"
#include "mainframe/ui/MyCug.h"
#include "mainframe/ui/SelectorDlg.h"

using mainframe_test::GuiTest;

namespace {
// Drives the shared dialogs, edit controls and the grid directly: a test sets public members or
// widget contents, acts as the user would, then reads back the member, the shown text or the
// stored value. The fixture adds nothing of its own to GuiTest, which supplies the recorded
// message boxes in ui, the temporary folder and the library database. Some tests set theUnitSystem
// to 0 part-way, so a value before that step and one after it are read in different units.
class DialogsTest : public GuiTest {};
}  // namespace

TEST_F(DialogsTest, NewRecordIdMessageLinesAndRange) {
  // 35 characters is the longest line: a word of exactly 35 stays whole, and one of 36 has no
  // space to break at, so it is cut after the 35th.
  EXPECT_EQ(CGetNewRecordID::BreakMessage(std::string(35, 'a')), std::string(35, 'a'));
  EXPECT_EQ(CGetNewRecordID::BreakMessage(std::string(36, 'a')), std::string(35, 'a') + "\r\na");
  // Lines break between words: the import's and export's prompts keep every word whole.
  struct Message {
    std::string text, shown;
  };
  // "Enter a new ID for the Glazing" has 30 characters and " System" would make 37, so the break
  // comes before "System". The space at a break is dropped, which the 35 a's followed by "b" show;
  // 33 a's and " b" make exactly 35 and stay on one line.
  const Message messages[] = {
      {"Enter a new ID for the Glazing System record in the export database:",
       "Enter a new ID for the Glazing\r\nSystem record in the export\r\ndatabase:"},
      {"Enter a new ID for the Environmental Conditions record in the export database:",
       "Enter a new ID for the\r\nEnvironmental Conditions record in\r\nthe export database:"},
      {std::string(33, 'a') + " b", std::string(33, 'a') + " b"},
      {std::string(35, 'a') + " b", std::string(35, 'a') + "\r\nb"},
      {"x " + std::string(40, 'a'), "x\r\n" + std::string(35, 'a') + "\r\naaaaa"},
  };
  for (const Message& m : messages) {
    const std::string shown = CGetNewRecordID::BreakMessage(m.text);
    EXPECT_EQ(shown, m.shown) << m.text;
    std::size_t start = 0;
    // start is the first character after the previous break, and the step of 2 skips the "\r\n".
    // The last line has no break after it, so it is measured after the loop.
    for (std::size_t end; (end = shown.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 35u) << shown;
    EXPECT_LE(shown.size() - start, 35u) << shown;
  }
  struct Case {
    const char* text;
    bool accepted;
  };
  // The accepted range is 1 to 999999999; 0 and 1000000000 are its nearest neighbours outside, and
  // text that is no number is refused too.
  for (const Case& c : std::vector<Case>{{"0", false}, {"1000000000", false}, {"abc", false}, {"1", true}, {"999999999", true}}) {
    // With false the dialog offers the overwrite box and hides the auto-increment box.
    CGetNewRecordID dlg(false);
    dlg.m_ID = 5;
    dlg.show();
    EXPECT_TRUE(dlg.AutoIncrementBox()->isHidden());
    EXPECT_FALSE(dlg.OverwriteBox()->isHidden());
    dlg.IdEdit()->setText(c.text);
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.text;
    // The result reads Rejected both before any answer and after a refused one, so visibility is
    // what shows that a refused ID keeps the dialog open.
    EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.text;
    if (c.accepted) {
      // m_ID began as 5, which no case types, so a match proves the typed text was stored.
      EXPECT_EQ(std::to_string(dlg.m_ID), c.text);
    }
    EXPECT_FALSE(dlg.m_autoIncrement);
  }
}

TEST_F(DialogsTest, FilterDialogStoresOnApplyAndCancelAfterClearAllKeepsTheListEmpty) {
  CFilterArray filters;
  // This filter on Name is there before either dialog opens; the second dialog must show its value
  // and then clear it.
  filters.SetFilter("Name", true, "a", 1, "", 0, 0);
  {
    CFilterDlg dlg;
    dlg.m_fields = {"ID", "Name", "Tvis"};
    // m_textFields runs parallel to m_fields: only index 1, Name, is a text field.
    dlg.m_textFields = {false, true, false};
    dlg.m_filters = &filters;
    // The index into m_fields of the field shown first, here Tvis, which has no filter yet and so
    // starts at operator 0.
    dlg.m_firstField = 2;
    dlg.show();
    EXPECT_EQ(dlg.FieldList()->currentText(), "Tvis");
    EXPECT_EQ(dlg.Operator1()->currentIndex(), 0);
    dlg.Operator1()->setCurrentIndex(3);
    dlg.Value1()->setText("0.7");
    dlg.accept();
  }
  ASSERT_NE(filters.FindFilter("Tvis"), nullptr);
  // The operator is stored as its index in the combo box.
  EXPECT_EQ(filters.FindFilter("Tvis")->m_operator1, 3);
  // The text flag is taken from the m_textFields entry of the chosen field.
  EXPECT_FALSE(filters.FindFilter("Tvis")->m_textField);
  {
    CFilterDlg dlg;
    dlg.m_fields = {"ID", "Name", "Tvis"};
    dlg.m_textFields = {false, true, false};
    dlg.m_filters = &filters;
    dlg.m_firstField = 1;
    dlg.show();
    EXPECT_EQ(dlg.Value1()->text(), "a");
    dlg.ClearAllFields();
    // Cancel does not bring back what Clear All removed: both the Name filter and the Tvis filter
    // stored by the first dialog are gone.
    dlg.reject();
  }
  EXPECT_EQ(filters.GetSize(), 0);
}

TEST_F(DialogsTest, SelectorFindsByATypedPrefixOfIdOrName) {
  CSelectorDlg dlg(kLibGlzSys, 999, nullptr);
  ASSERT_TRUE(dlg.Initialise());
  EXPECT_EQ(dlg.Grid()->GetCurrentID(), 1);  // a missing record: the first row
  EXPECT_EQ(dlg.CountText()->text().toStdString(), "4 records found.");
  // The ID is matched as text from its start, so "10" finds 101 although there is no record 10.
  dlg.FindBox()->setText("10");
  EXPECT_EQ(dlg.Grid()->GetCurrentID(), 101);
  // Column 1 of the find list searches names instead of IDs, and stays chosen for the keys typed
  // into the grid below.
  dlg.FindColumn()->setCurrentIndex(1);
  dlg.FindBox()->setText("double l");
  EXPECT_EQ(dlg.Grid()->GetCurrentID(), 2);
  // Typing into the grid goes to the find box.
  dlg.FindBox()->clear();
  dlg.show();
  dlg.Grid()->setFocus();
  QTest::keyClicks(dlg.Grid(), "si");
  EXPECT_EQ(dlg.FindBox()->text(), "si");
  EXPECT_EQ(dlg.Grid()->GetCurrentID(), 3);
  // Accepting hands the grid's current ID to the caller through m_chosenID.
  dlg.accept();
  EXPECT_EQ(dlg.m_chosenID, 3);
}

TEST_F(DialogsTest, SelectorOnAnEmptyLibraryCountsZero) {
  // The third argument is the window title.
  CSelectorDlg dlg(kLibShadingLayer, -1, "Shading layers");
  ASSERT_TRUE(dlg.Initialise());
  EXPECT_EQ(dlg.CountText()->text().toStdString(), "0 records found.");
  EXPECT_EQ(dlg.windowTitle(), "Shading layers");
}

TEST_F(DialogsTest, SharedControls) {
  CEditSetTextWithoutNotify edit;
  QSignalSpy spy(&edit, &CEditSetTextWithoutNotify::changed);
  // Text set by the program must not count as a change, or filling a form would look like an edit
  // by the user; setText below does emit changed.
  edit.SetWindowTextNoNotify("abc");
  EXPECT_EQ(edit.text(), "abc");
  EXPECT_EQ(spy.count(), 0);
  edit.setText("typed");
  EXPECT_EQ(spy.count(), 1);

  CIDComboBox combo;
  // -1 stands for no selection, in an empty box as well as after an ID that is not listed.
  EXPECT_EQ(combo.GetSelectedID(), -1);
  GetMainDatabase().Execute("INSERT INTO [Gap] ([ID],[Name]) VALUES (4,'Argon')");
  GetMainDatabase().Execute("INSERT INTO [Gap] ([ID],[Name]) VALUES (9,'Krypton')");
  CGapRS gaps;
  combo.Fill(&gaps, false);
  EXPECT_FALSE(gaps.IsOpen());  // a closed recordset is closed again
  // Fill opened the closed recordset itself and took its rows unfiltered, so there may be gaps
  // besides the two inserted.
  EXPECT_GE(combo.count(), 2);
  // Opened by the caller with its own query, the recordset gives exactly the two gaps in ID order
  // and must still be open after Fill.
  gaps.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [Gap] WHERE [ID] IN (4,9) ORDER BY [ID]");
  combo.Fill(&gaps, false);
  EXPECT_TRUE(gaps.IsOpen());
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(1), "9 Krypton");
  combo.SelectID(9);
  EXPECT_EQ(combo.GetSelectedID(), 9);
  // Selecting an unknown ID clears the earlier choice of 9 rather than keeping it.
  combo.SelectID(77);
  EXPECT_EQ(combo.GetSelectedID(), -1);

  QLineEdit buddy;
  CVRSpinButtonCtrl spin;
  spin.SetBuddy(&buddy);
  spin.SetRange32(0, 10);
  spin.SetPos32(10);
  // The arrow state follows the position: 1 at the maximum, 0 between the limits, and 3 when both
  // limits are equal and the position is at both ends.
  EXPECT_EQ(spin.ArrowState(), 1);
  spin.SetPos32(5);
  EXPECT_EQ(spin.ArrowState(), 0);
  QTest::keyClicks(&buddy, "12");  // a typed value beyond the range ends at the maximum
  EXPECT_EQ(spin.GetPos32(), 10);
  EXPECT_EQ(spin.ArrowState(), 1);
  spin.SetRange32(5, 5);
  EXPECT_EQ(spin.ArrowState(), 3);
}

TEST_F(DialogsTest, AboutBoxLines) {
  CAboutDlg dlg(CF5Database::GetCurrentVersion());
  dlg.m_programLine = "VARNHOLT LAB FENRIK v7.6.0.0";
  dlg.show();
  EXPECT_EQ(dlg.Line(1283)->text(), "VARNHOLT LAB FENRIK v7.6.0.0");
  // No line names a file the program does not load: the calculation libraries are built in,
  // and the shared libraries line gives the versions loaded.
  for (int id : {1284, 1285, 1286}) {
    EXPECT_FALSE(dlg.Line(id)->text().contains(".dll")) << dlg.Line(id)->text().toStdString();
    EXPECT_TRUE(dlg.Line(id)->text().endsWith("(built into this program)")) << dlg.Line(id)->text().toStdString();
  }
  EXPECT_TRUE(dlg.Line(1284)->text().startsWith("KELVOR90: v"));
  // Both versions are asked of the libraries at run time, so the expected text follows whichever
  // ones are loaded.
  EXPECT_EQ(dlg.SharedLibrariesLine()->text(),
            QStringLiteral("Qt %1, SQLite %2").arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion())));
  EXPECT_EQ(dlg.Line(1591)->text(), "VARNHOLT LAB FENRIK Database: v59");
}

TEST_F(DialogsTest, SplashTextIsCutAt999BytesAndTildesBreakLines) {
  const auto file = fixture.folder / "splash.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::string text = "First~Second";
    // Fills the 12 bytes of "First~Second" up to 1500, well past the cut.
    text += std::string(1500 - text.size(), 'x');
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::string shown = CResearchSplashDlg::ReadSplashText(file.string());
  EXPECT_EQ(shown.substr(0, 13), "First\r\nSecond");
  EXPECT_EQ(shown.size(), 999u + 1u);  // 999 bytes, the tilde become two
  // A missing file gives an empty text, not an error.
  EXPECT_EQ(CResearchSplashDlg::ReadSplashText((fixture.folder / "missing.txt").string()), "");
}

TEST_F(DialogsTest, FieldExchangeShowsDisplayUnitsAndMarksOnlyRealChanges) {
  QWidget form;
  // The exchange finds its control by ID within the form, so the edit must be a child of it and
  // carry the ID passed to DDX_FieldUnitFloat.
  auto* edit = new QLineEdit(&form);
  SetControlId(edit, 1100);
  SetDialogFormat(&form, 1100, 3, 6, 0);  // mm / inches with 3 decimals
  CGlassRS glass;
  glass.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [Glass] WHERE [ID]=2");
  {
    // false carries the record's value into the control; true, further down, carries the control's
    // text back into the record.
    CDataExchange load(&form, false);
    DDX_FieldUnitFloat(&load, 1100, glass.m_Thickness, &glass);
  }
  EXPECT_EQ(edit->text(), "6.000");
  {
    CDataExchange save(&form, true);
    DDX_FieldUnitFloat(&save, 1100, glass.m_Thickness, &glass);
  }
  EXPECT_FALSE(glass.IsFieldDirty(&glass.m_Thickness));  // the shown text was not changed
  // From here the text is read as inches: 0.5 × 25.4 = 12.7 mm, the value the record must hold.
  theUnitSystem = 0;
  edit->setText("0.5");
  {
    CDataExchange save(&form, true);
    DDX_FieldUnitFloat(&save, 1100, glass.m_Thickness, &glass);
  }
  EXPECT_NEAR(glass.m_Thickness, 12.7f, 1e-4);
  EXPECT_TRUE(glass.IsFieldDirty(&glass.m_Thickness));
  // Drops the pending edit, so the changed thickness is not written to the library.
  glass.CancelUpdate();
  // Without a current row nothing is shown.
  CGlassRS none;
  none.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [Glass] WHERE [ID]=999");
  // Old text is put in first, so the empty edit afterwards proves the load cleared it.
  edit->setText("left over");
  {
    CDataExchange load(&form, false);
    DDX_FieldUnitFloat(&load, 1100, none.m_Thickness, &none);
  }
  EXPECT_EQ(edit->text(), "");
}

TEST_F(DialogsTest, PeekKeyboardMessageTakesAWaitingKeyAway) {
  QLineEdit edit;
  edit.show();
  EXPECT_EQ(PeekKeyboardMessage(), 0);
  // The event queue takes ownership of the posted event, so the test must not delete it.
  QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_NE(PeekKeyboardMessage(), 0);
  EXPECT_EQ(edit.text(), "");
}

TEST_F(DialogsTest, GridEditingChecksNumbersStoresSIAndMovesAlongTheRow) {
  MyCug grid;
  grid.SetNumberCols(4);
  grid.SetNumberRows(1);
  grid.SetColumnCode(1, 3);           // U-factor
  grid.SetColumnCode(2, kCodeColour);  // skipped by the editor
  grid.SetColumnCode(3, 8);           // a fraction shown as percent
  grid.SetColumnFormat(1, kAlignRight, 3, 3, 0);
  grid.SetColumnFormat(3, kAlignRight, 1, 1, 0);
  // Column 0 holds the record ID that GetRowID reads back at the end.
  grid.QuickSetText(0, 0, "7");
  grid.QuickSetText(1, 0, "2.0000000000");
  grid.QuickSetText(3, 0, "0.5");
  grid.show();
  EXPECT_EQ(grid.DisplayText(3, 0).toStdString(), "50.0%");
  std::vector<int> ended;
  QObject::connect(&grid, &MyCug::editEnded, [&](int col, long) { ended.push_back(col); });
  const QModelIndex u = grid.model()->index(0, 1);
  grid.setCurrentIndex(u);
  grid.edit(u);
  // Editors are children of the grid's viewport, and a closed one can linger there until it is
  // deleted, so only a visible one counts as open.
  const auto openEditor = [&]() -> QLineEdit* {
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  auto* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "2.000000");
  editor->setText("abc");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Please enter a number.");
  EXPECT_TRUE(editor->isVisible());  // the editor stays open with the text
  EXPECT_EQ(editor->text(), "abc");
  // The unit system changes while the editor is open, so the typed number is converted by the
  // units in force when the edit is committed.
  theUnitSystem = 0;
  editor->setText("0.5");  // Btu/h-ft2-F
  QTest::keyClick(editor, Qt::Key_Tab);
  // The cell keeps SI: 0.5 × 5.678263 is about 2.839.
  EXPECT_NEAR(std::stod(grid.QuickGetText(1, 0)), 0.5 * 5.678263, 1e-3);
  EXPECT_EQ(grid.GetCurrentCol(), 3);  // the colour column was skipped
  // Tab moved on to another cell of the row, which does not count as the end of the edit.
  EXPECT_TRUE(ended.empty());
  auto* second = openEditor();
  ASSERT_NE(second, nullptr);
  // The editor works in percent as the cell does: the stored 0.5 is offered as 50.00.
  EXPECT_EQ(second->text(), "50.00");
  QTest::keyClick(second, Qt::Key_Tab);  // no column further right: the edit ends
  EXPECT_EQ(ended, (std::vector<int>{3}));
  EXPECT_EQ(grid.GetRowID(0), 7);
}

// A non-number typed into a numeric cell is refused also when the user clicks another cell or
// leaves the grid: the message, the editor open on its cell with the text, nothing stored.
TEST_F(DialogsTest, GridRefusesANonNumberWhenTheEditEndsByLeavingTheCell) {
  struct Case {
    const char* name;
    // Performs one way of leaving the cell, given the grid and its open editor.
    std::function<void(MyCug&, QLineEdit*)> leave;
  };
  const std::vector<Case> cases = {
      {"another cell clicked",
       [](MyCug& grid, QLineEdit*) {
         const QRect other = grid.visualRect(grid.model()->index(0, 2));
         QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, other.center());
       }},
      {"focus left the grid",
       [](MyCug&, QLineEdit* editor) {
         // Sent straight to the editor, so the case does not depend on the desktop really moving
         // the focus.
         QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
         QApplication::sendEvent(editor, &out);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls recorded for the previous case would otherwise be counted in the check for exactly one
    // message.
    ui.calls.clear();
    MyCug grid;
    grid.SetNumberCols(3);
    grid.SetNumberRows(1);
    grid.SetColumnCode(1, 3);  // U-factor
    grid.SetColumnCode(2, 3);
    grid.QuickSetText(0, 0, "7");
    grid.QuickSetText(1, 0, "2.5");
    grid.QuickSetText(2, 0, "1.5");
    grid.show();
    const QModelIndex u = grid.model()->index(0, 1);
    grid.setCurrentIndex(u);
    grid.edit(u);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText("two");
    c.leave(grid, editor);
    // Lets work queued by leaving the cell run before the outcome is checked.
    QApplication::processEvents();
    ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
    EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Please enter a number.");
    // Keeping the editor open must not set off the refusal a second time.
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "two");
    // The click on column 2 must not move the current cell away from the refused text.
    EXPECT_EQ(grid.currentIndex(), u);
    EXPECT_EQ(grid.QuickGetText(1, 0), "2.5");
    // Corrected, the edit ends as usual.
    editor->setText("3.25");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // Return commits through a queued call
    EXPECT_NEAR(std::stod(grid.QuickGetText(1, 0)), 3.25, 1e-9);
  }
}

// The dialogs as a user sees them, rendered into the build folder's screenshots.
TEST_F(DialogsTest, DialogPicturesAreRendered) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const auto save = [](QWidget& w, const char* name) {
    w.show();
    // Pending layout and paint events are handled first, so the picture shows the finished dialog.
    QApplication::processEvents();
    // Only the writing of the picture is checked, not its content.
    EXPECT_TRUE(w.grab().save(QString(SCREENSHOT_DIR) + "/" + name)) << name;
  };
  CAboutDlg about(CF5Database::GetCurrentVersion());
  about.m_programLine = "VARNHOLT LAB FENRIK v7.6.0.0";
  save(about, "dialog-about.png");
  CGetNewRecordID newId(true);
  save(newId, "dialog-new-record-id.png");
  CFilterDlg filter;
  save(filter, "dialog-filter.png");
  CSelectorDlg selector(kLibGlzSys, 1, "Glazing systems");
  ASSERT_TRUE(selector.Initialise());
  save(selector, "dialog-selector.png");
  // The splash dialog is given a path, so the file must be written and closed before it is built.
  const auto splashFile = fixture.folder / "splash.txt";
  {
    std::FILE* f = std::fopen(splashFile.c_str(), "wb");
    const std::string text = "Research version~Not for rating";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  CResearchSplashDlg splash(splashFile.string());
  save(splash, "dialog-splash.png");
}

// The KORV confirmation: counts on the three choices, each ticked only when it has records,
// the removal grid with exactly the records scheduled for removal, and rows that open nothing.
TEST_F(DialogsTest, KorvUpdateDialogCountsChoicesAndRemovalGrid) {
  {
    // After the version come the IDs to add, to remove and to update, then the conflicts: here two
    // additions and one conflict.
    CKORVUpdateDlg dlg("14.2.3", {7, 8}, {}, {}, {2}, nullptr);
    EXPECT_EQ(dlg.VersionText()->text().toStdString(), "About to update to KORV version 14.2.3.");
    EXPECT_EQ(dlg.AddBox()->text().toStdString(), "2 records will be added");
    EXPECT_EQ(dlg.UpdateBox()->text().toStdString(), "0 records will be updated");
    EXPECT_EQ(dlg.RemoveBox()->text().toStdString(), "0 records will be removed");
    EXPECT_TRUE(dlg.AddBox()->isChecked());
    // Conflicts alone leave update unticked.
    EXPECT_FALSE(dlg.UpdateBox()->isChecked());
    EXPECT_FALSE(dlg.RemoveBox()->isChecked());
    // With nothing to remove, a sentence takes the place of the grid, and RemovalGrid returns
    // null.
    ASSERT_NE(dlg.NothingRemovedText(), nullptr);
    EXPECT_EQ(dlg.NothingRemovedText()->text().toStdString(), "No records have been removed in this update.");
    EXPECT_EQ(dlg.RemovalGrid(), nullptr);
    // Both ticks are turned round from their defaults, so the members after accept must come from
    // the boxes and not from the counts.
    dlg.UpdateBox()->setChecked(true);
    dlg.AddBox()->setChecked(false);
    dlg.accept();
    EXPECT_TRUE(dlg.m_update);
    EXPECT_FALSE(dlg.m_add);
    EXPECT_FALSE(dlg.m_remove);
  }
  CKORVUpdateDlg dlg("14.2.3", {}, {5, 1}, {3}, {}, nullptr);
  EXPECT_TRUE(dlg.RemoveBox()->isChecked());
  EXPECT_TRUE(dlg.UpdateBox()->isChecked());
  EXPECT_EQ(dlg.RemoveBox()->text().toStdString(), "2 records will be removed");
  ASSERT_NE(dlg.RemovalGrid(), nullptr);
  CGridNoDetailedView* grid = dlg.RemovalGrid();
  ASSERT_EQ(grid->GetNumberRows(), 2);
  // The IDs were passed as 5, 1; the grid lists them in ascending order.
  EXPECT_EQ(grid->GetRowID(0), 1);
  EXPECT_EQ(grid->GetRowID(1), 5);
  dlg.resize(dlg.sizeHint());
  dlg.show();
  QApplication::processEvents();
  std::filesystem::create_directories(SCREENSHOT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(SCREENSHOT_DIR) + "/dialog-korv-update.png"));
  // A double click opens no detailed view: the dialog stays, the rows stay.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(grid->GetNumberRows(), 2);
}
