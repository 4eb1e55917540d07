// What the status lines say, and how the editors' New stores a record, on the example library,
// whose glazing systems calculate.
#include <QStatusBar>

#include "EditorTestSupport.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "mainframe/LibraryFixture.h"
#include <filesystem>

#ifdef EXAMPLE_LIBRARY
namespace {

using editors_test::MainWindowTest;
using mainframe_test::LibraryFixture;

class ViewStatusLinesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    GetMainDatabase().Close();
    std::filesystem::copy_file(EXAMPLE_LIBRARY, fixture.file, std::filesystem::copy_options::overwrite_existing);
    Reopen();
    RegisterGlzSysEditorViews();
  }
  void TearDown() override {
    UnregisterDetailedView(kLibGlzSys);
    MainWindowTest::TearDown();
  }
  static std::string Text(const std::string& select) { return LibraryFixture::Text(select); }
};

// The status lines speak of what is shown: the main window's "Glass 102 saved." goes with the
// view it was said in, and the glazing-system editor's "Glazing system 2 calculated." with the
// record it was said of, not the next one the editor shows.
TEST_F(ViewStatusLinesTest, TheStatusLinesSpeakOnlyOfTheViewAndTheRecordShown) {
  auto frame = Start();
  auto* glass = OpenRecord<CGlassEdit>(*frame, kLibGlass, 102);
  ASSERT_NE(glass, nullptr);
  Click(glass, "&Save");
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "Glass 102 saved.");
  auto* system = OpenRecord<CGlzSysEdit>(*frame, kLibGlzSys, 2);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "") << "said in the glass editor";
  ASSERT_EQ(ShownID(system), 2);
  Click(system, "Calc (F9)");
  ASSERT_TRUE(system->StatusText().startsWith(QStringLiteral("Glazing system 2 calculated.")))
      << system->StatusText().toStdString() << " / " << [&] {
           std::string all;
           for (const auto& c : ui.calls) all += c.kind + ": " + c.text + "\n";
           return all;
         }();
  ASSERT_EQ(OpenRecord<CGlzSysEdit>(*frame, kLibGlzSys, 1), system);
  ASSERT_EQ(ShownID(system), 1);
  EXPECT_FALSE(system->StatusText().contains(QStringLiteral("glazing system 2"), Qt::CaseInsensitive))
      << system->StatusText().toStdString();
  frame->close();
}

// A glazing system made by the editor's New is stored as the list's New stores one: out of
// date (it has never been calculated; the template's zeros are no results) and stamped.
TEST_F(ViewStatusLinesTest, TheEditorsNewStoresAGlazingSystemAsTheListsNewDoes) {
  auto frame = Start();
  CLibraryList* list = List(*frame, kLibGlzSys);
  ASSERT_NE(list, nullptr);
  AcceptNewId(60);
  list->OnNewRecord();
  auto* editor = OpenRecord<CGlzSysEdit>(*frame, kLibGlzSys, 1);
  ASSERT_NE(editor, nullptr);
  AcceptNewId(61);
  Click(editor, "&New");
  ASSERT_EQ(ShownID(editor), 61);
  const auto status = [](int id) {
    return std::stoll(Text("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)));
  };
  const auto stamp = [](int id) {
    return std::stoll(Text("SELECT Timestamp FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)));
  };
  EXPECT_NE(status(60) & kStatusOutOfDate, 0) << "the list's New";
  EXPECT_NE(status(61) & kStatusOutOfDate, 0) << "the editor's New";
  EXPECT_EQ(status(61), status(60));
  EXPECT_GT(stamp(60), 0);
  EXPECT_GT(stamp(61), 0);
  frame->close();
}

}  // namespace
#endif
