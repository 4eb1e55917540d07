/*
 * Checks the message routines against a scripted interface that records calls and hands back
 * queued answers. The collecting mode, its buffer and the Yes to All memory outlive a single call,
 * so the fixture resets them around its tests. A test queues its answers first, calls the routine,
 * then compares the result with the recorded calls or the collected text. The batch test does
 * without the scripted interface, and the last test follows unreadable settings into the collected
 * messages.
 */
#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "../../app/startup/TestFolders.h"

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
// The order of the members matters: installed refers to ui, so ui must be constructed before it
// and destroyed after it.
class MessageRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    ResetYesToAll();
  }
  // The buffer is emptied before it is shown, so ending the mode adds no message log.
  void TearDown() override {
    ClearCollectedMessages();
    ShowCollectedMessages();  // ends collecting mode with an empty buffer
    ResetYesToAll();
  }
  TempFolder root;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};
}  // namespace

TEST_F(MessageRoutinesTest, MessageBoxReturnsTrueOnlyWhenTheOfferedBoxIsTicked) {
  struct Case {
    bool offered;
    bool ticked;
    bool result;
  };
  // The first case ticks a box that was not offered, and the result must still be false.
  for (const Case c : {Case{false, true, false}, {true, true, true}, {true, false, false}}) {
    ui.dontShowAgainTicked.push_back(c.ticked);
    EXPECT_EQ(ShowMessage("text", "Title", c.offered), c.result);
  }
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 3u);
  EXPECT_EQ(ui.calls[0].title, "Title");
}

TEST_F(MessageRoutinesTest, VariantsBuildTheirTexts) {
  ShowMessageDetail("a", "b");
  // No text can be loaded for id 999999, so the fallback text takes its place. The number follows
  // after a space, while the detail in the next call is joined on directly.
  ShowMessageIdNumber(999999, 5);
  ShowMessageIdDetail(999999, "!");
  ASSERT_EQ(ui.calls.size(), 3u);
  EXPECT_EQ(ui.calls[0].text, "ab");
  EXPECT_EQ(ui.calls[1].text, "Unable to Load Resource String 5");
  EXPECT_EQ(ui.calls[2].text, "Unable to Load Resource String!");
}

TEST_F(MessageRoutinesTest, CollectingModeGathersInsteadOfShowing) {
  BeginCollectingMessages();
  EXPECT_TRUE(IsCollectingMessages());
  EXPECT_FALSE(ShowMessage("first\nsecond", nullptr, true));
  EXPECT_EQ(GetCollectedMessages(), "first\r\nsecond\r\n\r\n");
  // Each line feed became CR LF and an empty line closes the message: 5 + 2 + 6 + 2 + 2 = 17
  // characters.
  EXPECT_EQ(GetCollectedMessagesLength(), 17);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());

  // Questions are still asked in collecting mode.
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  EXPECT_EQ(AskYesNo("Go on?", true, false), 0);

  ShowCollectedMessages();
  EXPECT_FALSE(IsCollectingMessages());
  ASSERT_EQ(ui.CallsOf("MessageLog").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageLog")[0].text, "first\r\nsecond\r\n\r\n");
  EXPECT_EQ(GetCollectedMessagesLength(), 0);
}

TEST_F(MessageRoutinesTest, ShowingAnEmptyBufferShowsNothingAndEndsCollecting) {
  BeginCollectingMessages();
  ShowCollectedMessages();
  EXPECT_FALSE(IsCollectingMessages());
  EXPECT_TRUE(ui.CallsOf("MessageLog").empty());
}

TEST_F(MessageRoutinesTest, NestedBeginEmptiesTheBuffer) {
  BeginCollectingMessages();
  LogAndCollectMessage("outer");
  // There is no nesting level: a second begin drops "outer" instead of setting it aside.
  BeginCollectingMessages();
  LogAndCollectMessage("inner");
  EXPECT_EQ(GetCollectedMessages(), "inner\r\n\r\n");
}

TEST_F(MessageRoutinesTest, WriteCollectedMessagesAppendsOrReplacesOnlyInCollectingMode) {
  const auto file = root.path() / "out.log";
  WriteFile(file, "before\r\n");
  LogAndCollectMessage("m");  // collected, but the mode is off
  WriteCollectedMessages(file.string(), true);
  EXPECT_EQ(ReadFile(file), "before\r\n");

  // Beginning also discards the "m" collected above, which is why it does not turn up in the file
  // below.
  BeginCollectingMessages();
  LogAndCollectMessage("one");
  WriteCollectedMessages(file.string(), true);
  EXPECT_EQ(ReadFile(file), "before\r\none\r\n\r\n");
  // Writing leaves the buffer as it was, so the same message can be written again, this time
  // replacing the file.
  WriteCollectedMessages(file.string(), false);
  EXPECT_EQ(ReadFile(file), "one\r\n\r\n");
  WriteCollectedMessages("", true);                          // ignored
  WriteCollectedMessages("/nonexistent-dir/x.log", true);   // skipped silently
}

TEST_F(MessageRoutinesTest, AskYesNoMapsAnswersAndRemembersYesToAll) {
  struct Case {
    YesNoAnswer answer;
    int result;
  };
  for (const Case c : {Case{YesNoAnswer::Yes, 1}, {YesNoAnswer::No, 0}, {YesNoAnswer::Cancel, -1},
                       {YesNoAnswer::Closed, -1}}) {
    ui.yesNoAnswers.push_back(c.answer);
    EXPECT_EQ(AskYesNo("q", true, false), c.result);
  }

  // Forgets the four questions above so that the counts below start from zero.
  ui.calls.clear();
  ui.yesNoAnswers.push_back(YesNoAnswer::YesToAll);
  EXPECT_EQ(AskYesNo("first", true, true), 1);
  EXPECT_EQ(AskYesNo("second", true, true), 1);  // answered from memory
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 1u);

  // A question without Yes to All clears the memory.
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  EXPECT_EQ(AskYesNo("plain", false, false), 0);
  // The queued No shows that the question was really asked; a remembered Yes to All would have
  // given 1.
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  EXPECT_EQ(AskYesNo("third", true, true), 0);
  // Three of the four questions reached the interface: "first", "plain" and "third".
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 3u);

  ui.yesNoAnswers.push_back(YesNoAnswer::YesToAll);
  AskYesNo("again", true, true);
  ResetYesToAll();
  EXPECT_FALSE(IsYesToAllSet());
}

// A plain test without the fixture, so no scripted interface is in place. The question gives -1,
// the same result as a closed box, and the timed box returns at once with 2 or 1 depending on its
// flag.
TEST(BatchUserInterface, NeverBlocksAndAnswersAsClosed) {
  TempFolder root;
  testing_support::PointFoldersAt(root.path());
  // No interface installed: the batch one answers.
  EXPECT_EQ(AskYesNo("Overwrite?", true, false), -1);
  EXPECT_FALSE(ShowMessage("plain message", nullptr, true));
  EXPECT_FALSE(GetUserInterface().ChooseOpenFile(FileDialogOptions{}).has_value());
  EXPECT_EQ(ShowTimedMessageBox("run?", false, 10), 2);
  EXPECT_EQ(ShowTimedMessageBox("run?", true, 10), 1);
}

// A setting read at its use that cannot be read gives its default and is named once, with the
// default, however often it is read: in the collected messages of a batch run.
TEST_F(MessageRoutinesTest, AnUnreadableSettingIsNamedOnceWithItsDefault) {
  IniFile& store = RunningProgram().m_IniFile;
  store.SetString(kSettingsSection, "HoneycombLvxScatRayCount", "abc");
  store.SetString(kSettingsSection, "CIDELTADEWPOINT", "warm");
  BeginCollectingMessages();
  // Six reads of two settings must leave just two messages, one for each setting.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SettingInt("HoneycombLvxScatRayCount", 1000), 1000);
    EXPECT_FLOAT_EQ(SettingFloat("CIDELTADEWPOINT", 0.3f), 0.3f);
  }
  EXPECT_EQ(GetCollectedMessages(),
            "The setting HoneycombLvxScatRayCount in section FENRIK7 holds \"abc\", which cannot be read; its default "
            "1000 is used.\r\n\r\n"
            "The setting CIDELTADEWPOINT in section FENRIK7 holds \"warm\", which cannot be read; its default 0.300000 "
            "is used.\r\n\r\n");
  // a readable value is used as it is, without a word
  const int before = GetCollectedMessagesLength();
  // The same setting now parses, so the stored 2000 wins over the default, and the unchanged
  // length proves that nothing was added.
  store.SetString(kSettingsSection, "HoneycombLvxScatRayCount", "2000");
  EXPECT_EQ(SettingInt("HoneycombLvxScatRayCount", 1000), 2000);
  EXPECT_EQ(GetCollectedMessagesLength(), before);
}
