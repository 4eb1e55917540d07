// An editor on a library that cannot be written says so once, when it first shows a record of
// it; its fields are read-only, so keys typed into them change nothing and bring no message, and
// Save says why it saves nothing. The file is not written.
#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "EditorTestSupport.h"
#include "app/F5App.h"
#include "database/F5DaoRecordset.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/ui/LibraryList.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::Screenshot;
using editors_test::TextOf;

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReadOnlyLibraryTest : public MainWindowTest {};

TEST_F(ReadOnlyLibraryTest, AnEditorSaysOnceThatTheLibraryIsReadOnlyAndItsFieldsTakeNoKeys) {
  CF5Database& db = GetMainDatabase();
  // A record of each library, unprotected, for the editors to show.
  const int types[] = {kLibGlass, kLibGap, kLibEnvCond, kLibFrame, kLibDivider, kLibShadeMaterial};
  const char* tables[] = {"Glass", "Gap", "EnvCond", "frame", "divider", "ShadeMaterial"};
  // Glasses and shade materials share their IDs.
  const std::int32_t ids[] = {901, 901, 901, 901, 901, 905};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(librecords::DuplicateLibraryRecord(db, types[i], -1, ids[i], false), ids[i]) << tables[i];
    db.Execute(std::string("UPDATE [") + tables[i] + "] SET [Status] = 0 WHERE [ID] = " + std::to_string(ids[i]),
               fenrik::dao::dbFailOnError);
  }
  db.Close();
  db.Open(1, fixture.file.string(), false, true, "");
  const std::string bytes = Bytes(fixture.file);
  for (int units : {1, 0}) {
    theUnitSystem = units;
    ui.calls.clear();
    auto frame = Start();
    // The window editor, the first view, says it as the program opens.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(LastMessage().find("is read-only: the Window editor"), std::string::npos) << LastMessage();
    for (int i = 0; i < 6; ++i) {
      const int type = types[i];
      SCOPED_TRACE(std::to_string(type) + (units ? " SI" : " IP"));
      ui.calls.clear();
      auto* editor = OpenRecord<CF5DaoRecordView>(*frame, type, ids[i]);
      ASSERT_NE(editor, nullptr);
      QApplication::processEvents();
      // Said once, on opening.
      ASSERT_EQ(Messages().size(), 1u) << LastMessage();
      EXPECT_NE(LastMessage().find("is read-only"), std::string::npos) << LastMessage();
      // Every field is read-only; keys typed change nothing and say nothing.
      for (QLineEdit* e : editor->findChildren<QLineEdit*>())
        if (e->isVisible()) EXPECT_TRUE(e->isReadOnly()) << e->property("fenrikControlId").toInt();
      for (QPlainTextEdit* t : editor->findChildren<QPlainTextEdit*>()) EXPECT_TRUE(t->isReadOnly());
      for (QComboBox* c : editor->findChildren<QComboBox*>())
        if (c->isVisible()) EXPECT_FALSE(c->isEnabled()) << c->property("fenrikControlId").toInt();
      auto* name = qobject_cast<QLineEdit*>(editor->FindControl(1001));
      ASSERT_NE(name, nullptr);
      const QString shown = name->text();
      name->setFocus();
      QTest::keyClicks(name, "xyz");
      QTest::keyClick(name, Qt::Key_Tab);
      QApplication::processEvents();
      EXPECT_EQ(name->text(), shown);
      EXPECT_EQ(Messages().size(), 1u) << LastMessage();
      if (type == kLibGlass) Screenshot(frame.get(), std::string("read-only-glass-") + (units ? "si" : "ip"));
      // Save says why it saves nothing.
      Click(editor, "&Save");
      ASSERT_EQ(Messages().size(), 2u);
      EXPECT_NE(LastMessage().find("cannot be saved"), std::string::npos) << LastMessage();
      EXPECT_NE(LastMessage().find("read-only"), std::string::npos) << LastMessage();
      // Back to the list and to the editor again: nothing more is said.
      Click(editor, "&List");
      frame->OnDetailedView();
      QApplication::processEvents();
      EXPECT_EQ(Messages().size(), 2u) << LastMessage();
    }
    frame->close();
    frame.reset();
    if (db.IsOpen()) db.Close();
    db.Open(1, fixture.file.string(), false, true, "");
  }
  theUnitSystem = 1;
  db.Close();
  EXPECT_TRUE(Bytes(fixture.file) == bytes) << "the read-only file was written";
  db.Open(1, fixture.file.string(), false, false, "");
}

// On a library that cannot be written, the commands of the lists that write it (Calc, New, Copy,
// Delete, Import) and the editors' Calc say so once, before anything is asked or calculated,
// and write nothing.
TEST_F(ReadOnlyLibraryTest, CommandsThatWriteSayOnceBeforeAnythingIsAskedThatTheLibraryIsReadOnly) {
  CF5Database& db = GetMainDatabase();
  // A record in each list.
  for (int type : {kLibGlass, kLibGap, kLibFrame})
    ASSERT_EQ(librecords::DuplicateLibraryRecord(db, type, -1, 901, false), 901) << type;
  db.Close();
  db.Open(1, fixture.file.string(), false, true, "");
  const std::string bytes = Bytes(fixture.file);
  // Every dialog a command opens is asked of the user: noted and closed.
  QStringList asked;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      asked << modal->windowTitle();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    }
  });
  closer.start();
  for (int units : {1, 0}) {
    theUnitSystem = units;
    auto frame = Start();
    for (int type : {kLibGlass, kLibGap, kLibGlzSys, kLibWindow, kLibFrame}) {
      CLibraryList* list = List(*frame, type);
      ASSERT_NE(list, nullptr);
      ASSERT_GT(list->Grid()->GetNumberRows(), 0);
      SelectRow(*list, list->Grid()->GetRowID(0));
      // The list's Calc is named after its library's calculation.
      const std::string calc = LoadResString(type == kLibFrame ? 247 : 246);
      for (const char* button : {calc.c_str(), "&New", "&Copy", "Delete", "&Import"}) {
        if (button == calc.c_str() && (!librecords::HasRecordCalc(type) || type == kLibGlass || type == kLibGap)) continue;
        SCOPED_TRACE(std::to_string(type) + " " + button + (units ? " SI" : " IP"));
        ui.calls.clear();
        asked.clear();
        Click(list, button);
        QApplication::processEvents();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
        EXPECT_EQ(ui.calls.size(), 1u);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(LastMessage().find(" is read-only."), std::string::npos) << LastMessage();
      }
      if (type == kLibGlass && units == 0) Screenshot(frame.get(), "read-only-list-new-ip");
    }
    for (int type : {kLibGlzSys, kLibWindow}) {
      SCOPED_TRACE(std::to_string(type) + " editor" + (units ? " SI" : " IP"));
      auto* editor = OpenRecord<CF5DaoRecordView>(*frame, type, 1);
      ASSERT_NE(editor, nullptr);
      QApplication::processEvents();
      ui.calls.clear();
      asked.clear();
      Click(editor, "Calc (F9)");
      QApplication::processEvents();
      EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_NE(LastMessage().find("cannot be calculated (its results cannot be stored): the library "),
                std::string::npos)
          << LastMessage();
      EXPECT_EQ(LastMessage().find("failed"), std::string::npos) << LastMessage();
    }
    frame->close();
    frame.reset();
    if (db.IsOpen()) db.Close();
    db.Open(1, fixture.file.string(), false, true, "");
  }
  theUnitSystem = 1;
  db.Close();
  EXPECT_TRUE(Bytes(fixture.file) == bytes) << "the read-only file was written";
  db.Open(1, fixture.file.string(), false, false, "");
}

}  // namespace
