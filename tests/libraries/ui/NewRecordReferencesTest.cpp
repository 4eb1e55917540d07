// New records on the example library, made from the lists as a user makes them: what they point
// at is in the library, and an ID typed for a shade material that a glass holds is never changed
// without a word.
#include <QComboBox>
#include <QPlainTextEdit>
#include <filesystem>

#include "EditorTestSupport.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ui/ShadingLayerEdit.h"

#ifdef EXAMPLE_LIBRARY
namespace {

using editors_test::MainWindowTest;
using mainframe_test::LibraryFixture;

class NewRecordReferencesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    CF5Database& db = GetMainDatabase();
    db.Close();
    std::filesystem::copy_file(EXAMPLE_LIBRARY, fixture.file, std::filesystem::copy_options::overwrite_existing);
    Reopen();
    RegisterGlzSysEditorViews();
    RegisterShadingEditors();
  }
  void TearDown() override {
    for (int type : {kLibGlzSys, kLibShadingLayer}) UnregisterDetailedView(type);
    MainWindowTest::TearDown();
  }
  static long Count(const std::string& select) { return LibraryFixture::Count(select); }
};

// The template rows name glass 1 and shade material 1, which the example library does not hold.
// Made by the list's New, a glazing system, a window and a shading layer name only records the
// library holds, as New in their editors gives.
TEST_F(NewRecordReferencesTest, TheListsNewRecordsNameOnlyRecordsTheLibraryHolds) {
  ASSERT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID=-1 AND ID NOT IN (SELECT ID FROM Glass)"), 1);
  ASSERT_EQ(Count("SELECT COUNT(*) FROM ShadingLayer WHERE ID=-1 AND ShadeMaterialID NOT IN (SELECT ID FROM ShadeMaterial)"), 1);
  struct Case {
    int type;
    const char* table;
    // Rows of the new record (ID ?) that name a record missing from its library.
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {kLibGlzSys, "GlzSys",
       {"SELECT COUNT(*) FROM GlassList WHERE ParentID=? AND ShadeFlag=0 AND ID NOT IN (SELECT ID FROM Glass WHERE ID>0)",
        "SELECT COUNT(*) FROM GapList WHERE ParentID=? AND ID NOT IN (SELECT ID FROM Gap WHERE ID>0)",
        "SELECT COUNT(*) FROM GlzSys WHERE ID=? AND EnvConditions NOT IN (SELECT ID FROM EnvCond WHERE ID>0)"}},
      {kLibWindow, "Window",
       {"SELECT COUNT(*) FROM GlzSysList WHERE ParentID=? AND GlzSysID NOT IN (SELECT ID FROM GlzSys WHERE ID>0)",
        "SELECT COUNT(*) FROM FrameList WHERE ParentID=? AND FrameID NOT IN (SELECT ID FROM frame WHERE ID>0)",
        "SELECT COUNT(*) FROM DividerList WHERE ParentID=? AND DividerID NOT IN (SELECT ID FROM divider WHERE ID>0)",
        "SELECT COUNT(*) FROM Window WHERE ID=? AND EnvConditions NOT IN (SELECT ID FROM EnvCond WHERE ID>0)"}},
      {kLibShadingLayer, "ShadingLayer",
       {"SELECT COUNT(*) FROM ShadingLayer WHERE ID=? AND ShadeMaterialID NOT IN (SELECT ID FROM ShadeMaterial WHERE ID>0)"}},
  };
  auto frame = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    CLibraryList* list = List(*frame, c.type);
    ASSERT_NE(list, nullptr);
    AcceptNewId();
    list->OnNewRecord();
    const std::int32_t id = list->Grid()->GetCurrentID();
    ASSERT_GT(id, 0);
    ASSERT_EQ(Count(std::string("SELECT COUNT(*) FROM [") + c.table + "] WHERE ID=" + std::to_string(id)), 1);
    for (std::string select : c.missing) {
      select.replace(select.find('?'), 1, std::to_string(id));
      EXPECT_EQ(Count(select), 0) << select;
    }
    // The detailed view opens it as the list made it.
    list->OnDetailedView();
    if (c.type != kLibWindow) EXPECT_NE(frame->ActiveView(), static_cast<QWidget*>(list));
    if (c.type == kLibGlzSys) ASSERT_NE(dynamic_cast<CGlzSysEdit*>(frame->ActiveView()), nullptr);
    if (c.type == kLibShadingLayer) ASSERT_NE(dynamic_cast<CShadingLayerEdit*>(frame->ActiveView()), nullptr);
    if (auto* edit = dynamic_cast<CGlzSysEdit*>(frame->ActiveView())) {
      EXPECT_EQ(edit->Set()->m_ID, id);
      EXPECT_EQ(edit->LayerGrid()->QuickGetText(kColName, 0), "Clear float 3 mm");
    } else if (auto* layer = dynamic_cast<CShadingLayerEdit*>(frame->ActiveView())) {
      EXPECT_EQ(layer->LayerSet()->m_ID, id);
      auto* material = qobject_cast<QComboBox*>(layer->FindControl(1003));
      ASSERT_NE(material, nullptr);
      EXPECT_EQ(material->currentText().toStdString(), "White slat (example)");
    }
    frame->OnListView();
  }
  // The glazing system's layer is the library's first glass, as the editor's New gives it.
  const std::int32_t system = Count("SELECT MAX(ID) FROM GlzSys");
  EXPECT_EQ(Count("SELECT ID FROM GlassList WHERE [Index]=1 AND ChromicsIndex=0 AND ParentID=" + std::to_string(system)), 101);
  // A new window's frame sections are as wide as the frames they name.
  const std::int32_t window = Count("SELECT MAX(ID) FROM Window");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameList INNER JOIN frame ON frame.ID = FrameList.FrameID WHERE ParentID=" +
                  std::to_string(window) + " AND ABS(FrameList.Width - frame.Pfd) > 1e-6"),
            0);
}

// Shade material New with the ID of a glass (101): the user is told that a glass holds it and is
// asked again with the free ID proposed; the shade material is stored with the ID accepted then,
// and glass 101 keeps its ID alone. Typed again after the word, an ID that is free is kept.
TEST_F(NewRecordReferencesTest, AShadeMaterialIdTakenByAGlassIsNamedAndTheFreeOneProposed) {
  ASSERT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=101"), 1);
  ASSERT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=106"), 0);
  auto frame = Start();
  CLibraryList* list = List(*frame, kLibShadeMaterial);
  ASSERT_NE(list, nullptr);
  QString askedAgain, proposedAgain;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGetNewRecordID*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->IdEdit()->setText("101");
    OnNextModal([&](QWidget* again) {
      auto* second = qobject_cast<CGetNewRecordID*>(again);
      ASSERT_NE(second, nullptr);
      askedAgain = second->MessageBox()->toPlainText();
      proposedAgain = second->IdEdit()->text();
      second->accept();
    });
    dlg->accept();
  });
  list->OnNewRecord();
  testing_support::EndPendingModals();
  EXPECT_NE(askedAgain.simplified().indexOf("ID 101 is taken by a glass"), -1) << askedAgain.toStdString();
  EXPECT_NE(askedAgain.simplified().indexOf("106"), -1) << askedAgain.toStdString();
  EXPECT_EQ(proposedAgain, "106");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID=101"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID=106"), 1);
  EXPECT_EQ(list->Grid()->GetCurrentID(), 106);

  // The same for the glass list and a shade material's ID (201), this time with an ID typed
  // in answer that neither library holds: it is the one stored.
  CLibraryList* glass = List(*frame, kLibGlass);
  ASSERT_NE(glass, nullptr);
  askedAgain.clear();
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGetNewRecordID*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->IdEdit()->setText("201");
    OnNextModal([&](QWidget* again) {
      auto* second = qobject_cast<CGetNewRecordID*>(again);
      ASSERT_NE(second, nullptr);
      askedAgain = second->MessageBox()->toPlainText();
      second->IdEdit()->setText("150");
      second->accept();
    });
    dlg->accept();
  });
  glass->OnNewRecord();
  testing_support::EndPendingModals();
  EXPECT_NE(askedAgain.simplified().indexOf("ID 201 is taken by a shade material"), -1) << askedAgain.toStdString();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=201"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=150"), 1);
}

}  // namespace
#endif
