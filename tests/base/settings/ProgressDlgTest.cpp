/*
 * Drives the progress window through its text lines, range, disabled state and cancelling, with a
 * scripted interface standing in for the real window. Tests read the state back from the dialog
 * and, where it matters, check what reached the interface.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/ProgressDlg.h"
#include "base/ScriptedUserInterface.h"

namespace {
class ProgressDlgTest : public ::testing::Test {
 protected:
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};
}  // namespace

TEST_F(ProgressDlgTest, EachLineEmptiesTheNextOneExceptTheFourth) {
  ProgressDlg dlg;
  dlg.SetLine4("four");
  dlg.SetLine3("three");
  EXPECT_EQ(dlg.GetLine4(), "");
  dlg.SetLine4("four");
  dlg.SetLine2("two");
  EXPECT_EQ(dlg.GetLine3(), "");
  dlg.SetLine3("three");
  dlg.SetLine1("one");
  EXPECT_EQ(dlg.GetLine2(), "");
  EXPECT_EQ(dlg.GetLine3(), "three");
  dlg.SetLine4("x");
  EXPECT_EQ(dlg.GetLine1(), "one");
  EXPECT_TRUE(ui.progressVisible);
}

TEST_F(ProgressDlgTest, StartWithAnEmptyRangeHasNoBarAndKeepsTheCaption) {
  ProgressDlg dlg;
  dlg.Start("Working", 0, 10);
  // Id 0 leaves "Working" as the caption, and the range 0 to 0 hides the bar while the window
  // stays visible.
  dlg.StartId(0, 0, 0);
  EXPECT_TRUE(dlg.IsVisible());
  EXPECT_FALSE(dlg.IsBarVisible());
  EXPECT_EQ(dlg.GetCaption(), "Working");
  dlg.StartId(0, 0, 10);
  dlg.SetPos(5);
  EXPECT_TRUE(dlg.IsBarVisible());
  EXPECT_EQ(dlg.GetLower(), 0);
  EXPECT_EQ(dlg.GetUpper(), 10);
  EXPECT_EQ(dlg.GetPos(), 5);
}

TEST_F(ProgressDlgTest, DisabledShowsNothingButStoresTexts) {
  ProgressDlg dlg;
  dlg.Enable(false);
  dlg.Start("Batch", 0, 10);
  dlg.SetLine1("line");
  dlg.SetPos(3);
  dlg.SetLine4("kept");
  dlg.SetNote("note");
  dlg.Hide();
  EXPECT_FALSE(dlg.IsCreated());
  EXPECT_FALSE(dlg.IsVisible());
  EXPECT_FALSE(dlg.IsCancelled());
  EXPECT_TRUE(ui.CallsOf("ProgressCreate").empty());
  EXPECT_EQ(dlg.GetLine1(), "");
  EXPECT_EQ(dlg.GetLine4(), "kept");
  EXPECT_EQ(dlg.GetNote(), "note");
}

TEST_F(ProgressDlgTest, CancelRunsTheCallbackEachTimeAndShowClearsTheFlag) {
  ProgressDlg dlg;
  int calls = 0;
  dlg.SetCancelCallback([&] { ++calls; });
  dlg.Show();
  dlg.OnCancel();
  dlg.OnCancel();
  EXPECT_TRUE(dlg.IsCancelled());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(dlg.IsVisible());  // Cancel never closes the window
  dlg.Show();
  EXPECT_FALSE(dlg.IsCancelled());
  dlg.OnCancel();
  dlg.Hide();
  EXPECT_FALSE(dlg.IsCancelled());
  dlg.ClearCancelCallback();
  // With the callback cleared this cancel is not counted: two before the second Show and one after
  // it make 3.
  dlg.OnCancel();
  EXPECT_EQ(calls, 3);
}

// An empty function that was stored is still called, unlike a cleared callback, so cancelling
// throws.
TEST_F(ProgressDlgTest, AStoredEmptyCallbackRaisesOnCancel) {
  ProgressDlg dlg;
  dlg.SetCancelCallback(std::function<void()>());
  EXPECT_THROW(dlg.OnCancel(), std::bad_function_call);
}
