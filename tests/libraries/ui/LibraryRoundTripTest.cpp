// The component libraries as a user meets them in the main window: each library's detailed
// view and back to its list, then a glass, an argon gap and an environmental-conditions record
// made and saved, the program closed and started again on the same file, and every value found
// as it was typed.
#include <QPushButton>
#include <QTabBar>

#include "EditorTestSupport.h"
#include "libraries/ui/LibraryEditors.h"
#include "libraries/ui/DividerEdit.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "database/ui/GetNewRecordID.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"

namespace {

using editors_test::EditorTest;
using editors_test::Screenshot;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

using LibraryRoundTripTest = editors_test::MainWindowTest;

TEST_F(LibraryRoundTripTest, EveryEditorOpensFromItsLibraryAndGoesBackToTheList) {
  auto frame = Start();
  struct Case {
    int type;
    Qt::Key key;
    const char* name;
    std::function<bool(QWidget*)> isEditor;
  };
  const auto is = [](auto* sample) {
    return [](QWidget* w) { return dynamic_cast<decltype(sample)>(w) != nullptr; };
  };
  for (const Case& c : std::vector<Case>{{kLibGlass, Qt::Key_F3, "glass", is(static_cast<CGlassEdit*>(nullptr))},
                                         {kLibGap, Qt::Key_F4, "gap", is(static_cast<CGapEdit*>(nullptr))},
                                         {kLibEnvCond, Qt::Key_F6, "envcond", is(static_cast<CEnvCondEdit*>(nullptr))},
                                         {kLibFrame, Qt::Key_F7, "frame", is(static_cast<CFrameEdit*>(nullptr))},
                                         {kLibDivider, Qt::Key_F8, "divider", is(static_cast<CDividerEdit*>(nullptr))},
                                         {kLibShadeMaterial, Qt::Key_F12, "shade-material",
                                          is(static_cast<CGlassEdit*>(nullptr))}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame->LibraryAction(c.type)->shortcut(), QKeySequence(c.key));
    frame->LibraryAction(c.type)->trigger();
    ASSERT_NE(frame->ActiveListView(), nullptr);
    ASSERT_TRUE(frame->DetailedViewAction()->isEnabled());
    frame->DetailedViewAction()->trigger();
    ASSERT_TRUE(c.isEditor(frame->ActiveView()));
    Screenshot(frame.get(), std::string("main-window-detailed-") + c.name);
    // The editor's own List button goes back, and the library remembers the list mode.
    Click(frame->ActiveView(), "&List");
    ASSERT_NE(frame->ActiveListView(), nullptr);
    EXPECT_EQ(frame->ActiveListView()->GetLibraryType(), c.type);
    frame->LibraryAction(kLibWindow)->trigger();
    frame->LibraryAction(c.type)->trigger();
    EXPECT_NE(frame->ActiveListView(), nullptr);
    // The View menu's Detailed View command, and the library remembers that mode too.
    frame->DetailedViewAction()->trigger();
    frame->LibraryAction(kLibWindow)->trigger();
    frame->LibraryAction(c.type)->trigger();
    EXPECT_TRUE(c.isEditor(frame->ActiveView()));
    frame->OnListView();
    EXPECT_NE(frame->ActiveListView(), nullptr);
  }
}

TEST_F(LibraryRoundTripTest, RecordsMadeInTheEditorsAreFoundUnchangedAfterARestart) {
  auto frame = Start();

  // A clear 6 mm pane for a double glazing, as a new record of the glass library.
  auto* glass = OpenDetailed<CGlassEdit>(*frame, kLibGlass);
  ASSERT_NE(glass, nullptr);
  AcceptNewId();
  Click(glass, "&New");
  const std::string glassId = TextOf(glass->FindControl(1002)).toStdString();
  ASSERT_NE(glassId, "1");
  Type(glass->FindControl(1001), "Clear 6mm");
  Type(glass->FindControl(1003), "5.7");
  Type(glass->FindControl(1004), "0.771");
  Click(glass, "&Save");

  // An argon gap: a copy of the library's argon, renamed.
  frame->LibraryAction(kLibGap)->trigger();
  frame->OnListView();
  ASSERT_NE(frame->ActiveListView(), nullptr);
  frame->ActiveListView()->Grid()->SelectRecord(2);
  frame->OnDetailedView();
  auto* gap = dynamic_cast<CGapEdit*>(frame->ActiveView());
  ASSERT_NE(gap, nullptr);
  ASSERT_EQ(TextOf(gap->FindControl(1001)), "Argon");
  AcceptNewId();
  Click(gap, "&Copy");
  const std::string gapId = TextOf(gap->FindControl(1002)).toStdString();
  ASSERT_NE(gapId, "2");
  Type(gap->FindControl(1001), "Argon fill");
  Click(gap, "&Save");

  // Winter conditions with a milder wind outside.
  auto* conditions = OpenDetailed<CEnvCondEdit>(*frame, kLibEnvCond);
  ASSERT_NE(conditions, nullptr);
  const std::string envId = TextOf(conditions->Control(1002)).toStdString();
  Type(conditions->Control(1001), "Winter test");
  ASSERT_TRUE(conditions->SelectTab(1));
  Type(conditions->Control(1034), "5.0");
  Click(conditions, "&Save");
  EXPECT_TRUE(Messages().empty()) << LastMessage();

  Restart(frame);
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=" + glassId), "Clear 6mm");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Gap WHERE ID=" + gapId), "Argon fill");
  EXPECT_EQ(LibraryFixture::Text("SELECT AirSpeed FROM Conditions WHERE [Index]=2 AND ParentID=" + envId), "5");

  glass = OpenDetailed<CGlassEdit>(*frame, kLibGlass);
  ASSERT_NE(glass, nullptr);
  frame->OnListView();
  frame->ActiveListView()->Grid()->SelectRecord(std::stoi(glassId));
  frame->OnDetailedView();
  EXPECT_EQ(TextOf(glass->FindControl(1002)).toStdString(), glassId);
  EXPECT_EQ(TextOf(glass->FindControl(1001)), "Clear 6mm");
  EXPECT_EQ(TextOf(glass->FindControl(1003)), "5.700");
  EXPECT_EQ(TextOf(glass->FindControl(1004)), "0.771");
  Screenshot(frame.get(), "round-trip-glass");

  frame->LibraryAction(kLibGap)->trigger();
  frame->OnListView();
  frame->ActiveListView()->Grid()->SelectRecord(std::stoi(gapId));
  frame->OnDetailedView();
  gap = dynamic_cast<CGapEdit*>(frame->ActiveView());
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(TextOf(gap->FindControl(1002)).toStdString(), gapId);
  EXPECT_EQ(TextOf(gap->FindControl(1001)), "Argon fill");
  // Still argon: the molecular weight and the conductivity at 0 C (k = A + B T).
  EXPECT_NEAR(gap->Set()->m_MolecularWeight, 39.948, 1e-3);
  EXPECT_NEAR(gap->Set()->m_ConductivityA + gap->Set()->m_ConductivityB * 273.15, 0.01635, 2e-5);
  Screenshot(frame.get(), "round-trip-gap");

  conditions = OpenDetailed<CEnvCondEdit>(*frame, kLibEnvCond);
  ASSERT_NE(conditions, nullptr);
  EXPECT_EQ(TextOf(conditions->Control(1002)).toStdString(), envId);
  EXPECT_EQ(TextOf(conditions->Control(1001)), "Winter test");
  ASSERT_TRUE(conditions->SelectTab(1));
  EXPECT_EQ(TextOf(conditions->Control(1034)), "5.00");
  Screenshot(frame.get(), "round-trip-envcond");
  EXPECT_TRUE(Messages().empty()) << LastMessage();
}

}  // namespace
