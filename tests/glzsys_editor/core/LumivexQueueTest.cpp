/*
 * Drives the Lumivex queue end to end against a temporary library: rows are written to
 * LumivexRunInfo, the queue's timer handler is called by hand in place of a real timer, and an
 * engine program does the runs. A run takes two ticks, one that starts it and a later one that
 * stores its outcome, so a test must wait for the engine between them. Outcomes are read back from
 * the database, the Results folder and the calls recorded by a scripted user interface. Two tests
 * skip the queue and check the argument, name and list helpers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestLibraryDatabase.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "glzsys_editor/LumivexQueue.h"
#include "glzsys_editor/LumivexRunInfo.h"
#include "tools/lumivex/LumivexFixture.h"

namespace fs = std::filesystem;
using testing_support::LibraryDb;

namespace {

// The queue and RunningProgram() are shared by the whole process, so the fixture resets the queue
// on both sides of a test and points the settings at its own temporary folders. Runs or paths of
// one test would otherwise carry over into the next.
class LumivexQueueTest : public testing::Test {
 protected:
  LumivexQueueTest() : scoped(ui) {
    TheLumivexQueue().Reset();
    bsdfFolder = lib.dir.path / "BSDFs";
    engineFolder = lib.dir.path / "Lumivex";
    fs::create_directories(bsdfFolder);
    fs::create_directories(engineFolder);
    std::ofstream(engineFolder / "runlvx").put('\n');
    RunningProgram().m_strBSDFFolder = bsdfFolder.string() + "/";
    EXPECT_TRUE(lumivex_fixture::WriteSpecularGlazing((bsdfFolder / "double.xml").string(), 0.78));
    // The element is left unclosed, so the file exists inside the BSDF folder and passes the
    // queue's path check, but the engine cannot read it. That makes a run that starts and then
    // fails.
    std::ofstream(bsdfFolder / "broken.xml") << "<WindowElement>";
    IniFile& ini = RunningProgram().m_IniFile;
    ini.SetString(kSettingsSection, "cmdPath", LUMIVEX_PROGRAM);
    ini.SetString(kSettingsSection, "LumivexBatchPath", "-c runlvx");
    ini.SetString(kSettingsSection, "LumivexDirectory", engineFolder.string());
    // With the lists empty the built-in choices apply: SimpleRoom and Low are accepted, while a
    // room such as Cave is refused until a test configures it.
    for (const char* key : {"LumivexRoomGeometry", "LumivexCalculationDetail"}) ini.SetString(kSettingsSection, key, "");
    ini.SetString(kSettingsSection, "LumivexView", "Fisheye;Plan");
  }
  // This body runs before the members are destroyed, so the queue lets go of its run while the
  // library and the scripted interface still exist.
  ~LumivexQueueTest() override {
    TheLumivexQueue().Reset();
    RunningProgram().m_strBSDFFolder.clear();
  }

  // A queued run of system id with manual sun angles.
  void Queue(std::int32_t id, std::int32_t index, const std::string& bsdf, const std::string& sky = "+s",
             const std::string& room = "SimpleRoom", bool session = true, float altitude = 42, float azimuth = 0) {
    CLumivexRunInfo run;
    run.Open();
    run.AddNew();
    run.m_ParentID = id;
    run.m_Index = index;
    run.m_Status = kLumivexQueued;
    run.m_SkyType = sky;
    run.m_CalcDetail = "Low";
    run.m_SolarBasis = "Angle";
    run.m_RoomGeometry = room;
    run.m_View = "Plan";
    run.m_SolarAltitude = altitude;
    run.m_SolarAzimuth = azimuth;
    run.m_BSDFPath = bsdf;
    for (void* f : std::initializer_list<void*>{&run.m_ParentID, &run.m_Index, &run.m_Status, &run.m_SkyType,
                                                &run.m_CalcDetail, &run.m_SolarBasis, &run.m_RoomGeometry,
                                                &run.m_View, &run.m_SolarAltitude, &run.m_SolarAzimuth,
                                                &run.m_BSDFPath})
      run.MarkFieldDirty(f, false);
    run.Update();
    run.Close();
    // Tells the queue that the row was queued in this session. Without this call the row counts as
    // found in the library, and the queue asks the user before it starts it.
    if (session) TheLumivexQueue().AddSessionRun(id, index);
  }
  long long Status(std::int32_t id, std::int32_t index) {
    // The brackets are needed because INDEX is an SQL keyword.
    return lib.Count("SELECT Status FROM LumivexRunInfo WHERE ParentID=" + std::to_string(id) +
                     " AND [Index]=" + std::to_string(index));
  }
  std::string ImageName(std::int32_t id, std::int32_t index) {
    return lib.Text("SELECT LumivexImagePath FROM LumivexRunInfo WHERE ParentID=" + std::to_string(id) +
                    " AND [Index]=" + std::to_string(index));
  }
  // One tick, then the end of the run it started or polled.
  void TickAndWait() {
    // On return the engine has ended but the row still holds its old status. One more OnTimer is
    // needed before a test may check the outcome.
    LumivexQueue& q = TheLumivexQueue();
    q.OnTimer();
    q.WaitForRun();
  }

  // Declaration order matters: ui must be built before scoped, which takes it in its constructor,
  // and scoped must be destroyed before ui. lib comes first so that its folder outlives the rest.
  LibraryDb lib;
  ScriptedUserInterface ui;
  ScopedUserInterface scoped;
  fs::path bsdfFolder, engineFolder;
};

}  // namespace

TEST_F(LumivexQueueTest, ThreeRunsStartOneAfterTheOtherAndAFailedRunIsMarked) {
  const std::string bsdf = (bsdfFolder / "double.xml").string();
  Queue(12, 1, bsdf);
  Queue(12, 2, (bsdfFolder / "broken.xml").string());  // the engine refuses it (exit 2)
  Queue(65535, 1, "./double.xml", "-c");               // relative to the BSDF folder
  LumivexQueue& q = TheLumivexQueue();
  int refreshes = 0;
  q.m_refresh = [&] { ++refreshes; };
  q.Start();
  // First tick: run 12/1 starts, nothing else.
  q.OnTimer();
  ASSERT_EQ(q.GetState(), LumivexQueue::State::Running);
  EXPECT_EQ(q.CurrentParentID(), 12);
  EXPECT_EQ(q.CurrentIndex(), 1);
  // The angles fill three characters, with underscores as padding: 42 becomes _42 and 0 becomes
  // __0, which with the separators gives angle__42___0. The view is not part of the name.
  EXPECT_EQ(ImageName(12, 1), "12_1_angle__42___0_+s_SimpleRoom_Low");
  EXPECT_EQ(Status(12, 2), 0);
  // Ticks while it runs change nothing; after its end the next tick stores the outcome.
  q.WaitForRun();
  q.OnTimer();
  EXPECT_EQ(Status(12, 1), kLumivexDone);
  // The tick that stores an outcome does not start the next run; the queue waits for another tick
  // to do that.
  EXPECT_EQ(q.GetState(), LumivexQueue::State::Waiting);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Lumivex run complete! ");
  EXPECT_EQ(refreshes, 1);
  // Run 12/2: the engine exits non-zero; it is marked and the next one starts.
  TickAndWait();
  q.OnTimer();
  EXPECT_EQ(Status(12, 2), kLumivexFailed);
  // The text is compared letter for letter, so a change to the queue's wording or spelling must be
  // made here too.
  EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Lumivex run complete! (Errors were encounterd)");
  // The system with ID 65535 runs like any other.
  TickAndWait();
  EXPECT_EQ(q.CurrentParentID(), 65535);
  q.OnTimer();
  EXPECT_EQ(Status(65535, 1), kLumivexDone);
  // Nothing left: the next tick rests the queue.
  q.OnTimer();
  EXPECT_EQ(q.GetState(), LumivexQueue::State::Resting);
  EXPECT_FALSE(q.Enabled());
  for (const char* suffix : {".bmp", "_f.bmp", "_thumb.bmp", "_f_thumb.bmp"})
    EXPECT_TRUE(fs::exists(engineFolder / "Results" / ("12_1_angle__42___0_+s_SimpleRoom_Low" + std::string(suffix))));
  // One refresh for each finished run, the failed one included; the tick that found nothing left
  // added none.
  EXPECT_EQ(refreshes, 3);
}

TEST_F(LumivexQueueTest, RunsThatCannotBeBuiltSafelyAreRefusedAndTheQueueGoesOn) {
  const std::string bsdf = (bsdfFolder / "double.xml").string();
  // Outside the BSDF folder (by a climb and absolutely), an unknown sky, a room not configured,
  // a shell's metacharacters in the room name.
  const fs::path outside = lib.dir.path / "outside.xml";
  ASSERT_TRUE(lumivex_fixture::WriteSpecularGlazing(outside.string(), 0.5));
  Queue(1, 1, "./../outside.xml");
  Queue(1, 2, outside.string());
  Queue(1, 3, bsdf, "+s; rm -rf ~");
  Queue(1, 4, bsdf, "+s", "Cave");
  Queue(1, 5, bsdf, "+s", "SimpleRoom $(touch hacked)");
  Queue(1, 6, bsdf);
  LumivexQueue& q = TheLumivexQueue();
  q.m_notify = false;
  q.Start();
  // A single tick gets through all five refused rows and starts the sixth, because a refusal
  // launches no engine to wait for.
  TickAndWait();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Status(1, i), kLumivexFailed) << i;
  EXPECT_EQ(q.CurrentIndex(), 6);
  q.OnTimer();
  EXPECT_EQ(Status(1, 6), kLumivexDone);
  const auto messages = ui.CallsOf("MessageBox");
  // m_notify is off, yet each refusal still shows its message; the setting silences just the
  // completion notice, so run 6 adds no sixth box.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_NE(messages[0].text.find("not inside the BSDF folder"), std::string::npos) << messages[0].text;
  EXPECT_NE(messages[1].text.find("not inside the BSDF folder"), std::string::npos);
  EXPECT_NE(messages[2].text.find("sky type"), std::string::npos);
  EXPECT_NE(messages[3].text.find("room geometry"), std::string::npos);
  // Had a shell expanded the room name of run 5 in the engine folder, touch would have created
  // this file.
  EXPECT_FALSE(fs::exists(engineFolder / "hacked"));
  // A configured list admits its entries.
  RunningProgram().m_IniFile.SetString(kSettingsSection, "LumivexRoomGeometry", "SimpleRoom;Cave");
  // Read after the list was changed, so that these settings include Cave.
  LumivexSettings settings = LumivexSettings::Read();
  CLumivexRunInfo run;
  run.m_SkyType = "-c";
  run.m_RoomGeometry = "Cave";
  run.m_CalcDetail = "Low";
  run.m_View = "Fisheye";
  run.m_BSDFPath = "./double.xml";
  run.m_ParentID = 3;
  run.m_Index = 1;
  std::vector<std::string> args;
  std::string name, error;
  ASSERT_TRUE(BuildLumivexArguments(run, settings, RunningProgram().m_strBSDFFolder, &args, &name, &error)) << error;
  // LumivexBatchPath is split at its space into the first two arguments, so the first -c belongs
  // to the batch command and the second is the sky type. The relative BSDF path arrives in
  // canonical form, and the angles are unpadded here although the image name pads them.
  const std::vector<std::string> expected = {"-c", "runlvx", fs::canonical(bsdf).string(), "angle", "0", "0", "-c",
                                             "Cave", "Low", "Fisheye", "3_1_angle___0___0_-c_Cave_Low"};
  EXPECT_EQ(args, expected);
}

TEST_F(LumivexQueueTest, TimeRunsFormatTheirNumbersFromTheFields) {
  CLumivexRunInfo run;
  run.m_ParentID = 7;
  run.m_Index = 2;
  run.m_SolarBasis = "time";
  run.m_Month = 6;
  run.m_Day = 21;
  run.m_Hour = 12.25f;
  run.m_Latitude = -33.9f;
  run.m_Longitude = 151.2f;
  run.m_SkyType = "-s";
  run.m_RoomGeometry = "SimpleRoom";
  run.m_CalcDetail = "Low";
  // Latitude and longitude are rounded to whole degrees, -33.9 to -34 and 151.2 to 151, while the
  // hour keeps its fraction. The image name holds the same text with underscores for spaces.
  EXPECT_EQ(LumivexSkyText(run), "time 6 21 12.25 -34 151");
  EXPECT_EQ(LumivexSkyArguments(run), (std::vector<std::string>{"time", "6", "21", "12.25", "-34", "151"}));
  EXPECT_EQ(LumivexImageName(run), "7_2_time_6_21_12.25_-34_151_-s_SimpleRoom_Low");
}

TEST_F(LumivexQueueTest, RunsFoundQueuedInALibraryStartOnlyWhenTheUserAgrees) {
  const std::string bsdf = (bsdfFolder / "double.xml").string();
  Queue(5, 1, bsdf, "+s", "SimpleRoom", false);
  LumivexQueue& q = TheLumivexQueue();
  q.m_notify = false;
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  q.Start();  // as the start-up does with LumivexAutoStart on
  q.OnTimer();
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_EQ(q.GetState(), LumivexQueue::State::Resting);
  // A No leaves the row queued rather than failed, so it can still be offered later.
  EXPECT_EQ(Status(5, 1), kLumivexQueued);
  // A run queued now starts; the old one still waits, and nobody is asked twice.
  Queue(5, 2, bsdf);
  q.Start();
  TickAndWait();
  q.OnTimer();
  // Run 2 is done although run 1 has the lower index and is still queued: the refused row is
  // passed over and does not block the session's own runs.
  EXPECT_EQ(Status(5, 2), kLumivexDone);
  EXPECT_EQ(Status(5, 1), kLumivexQueued);
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  // Another library opened: asked again; Yes starts its runs.
  q.Reset();
  q.m_notify = false;
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  q.Start();
  TickAndWait();
  q.OnTimer();
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 2u);
  EXPECT_EQ(Status(5, 1), kLumivexDone);
}

TEST_F(LumivexQueueTest, NoticeCanBeSilencedAndEmptyQueueRests) {
  LumivexQueue& q = TheLumivexQueue();
  q.Start();
  q.OnTimer();
  EXPECT_FALSE(q.Enabled());
  const std::string bsdf = (bsdfFolder / "double.xml").string();
  Queue(2, 1, bsdf);
  Queue(2, 2, bsdf);
  // The tick box is answered on the first completion notice. That turns m_notify off, so two
  // finished runs show one box.
  ui.dontShowAgainTicked.push_back(true);
  q.Start();
  TickAndWait();
  q.OnTimer();
  TickAndWait();
  q.OnTimer();
  EXPECT_EQ(Status(2, 2), kLumivexDone);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_FALSE(q.m_notify);
}

TEST_F(LumivexQueueTest, AnEngineThatCannotStartAsksForItAndGivingUpHoldsTheQueue) {
  RunningProgram().m_IniFile.SetString(kSettingsSection, "cmdPath", (engineFolder / "missing").string());
  Queue(3, 1, (bsdfFolder / "double.xml").string());
  Queue(3, 2, (bsdfFolder / "double.xml").string());
  LumivexQueue& q = TheLumivexQueue();
  q.Start();
  q.OnTimer();
  EXPECT_EQ(Status(3, 1), kLumivexFailed);
  EXPECT_EQ(ui.CallsOf("MessageBox").at(0).text, "Trouble finding Lumivex batch file. Please browse to the correct file.");
  EXPECT_EQ(ui.CallsOf("ChooseOpenFile").size(), 1u);
  // No file was scripted for the chooser, and the queue ends Held instead of going on to run 2,
  // which would meet the same missing program. Ticks do nothing in this state; Start leaves it.
  EXPECT_EQ(q.GetState(), LumivexQueue::State::Held);
  q.OnTimer();
  EXPECT_EQ(Status(3, 2), kLumivexQueued);
  // Start again with the engine back: the next run goes.
  RunningProgram().m_IniFile.SetString(kSettingsSection, "cmdPath", LUMIVEX_PROGRAM);
  q.m_notify = false;
  q.Start();
  TickAndWait();
  q.OnTimer();
  EXPECT_EQ(Status(3, 2), kLumivexDone);
}

TEST_F(LumivexQueueTest, DeletingASystemsRunsSkipsTheRunningOneAndDeletesOnlyImagesInsideResults) {
  const std::string bsdf = (bsdfFolder / "double.xml").string();
  Queue(9, 1, bsdf);
  Queue(9, 2, bsdf);
  LumivexQueue& q = TheLumivexQueue();
  q.m_notify = false;
  q.Start();
  TickAndWait();
  q.OnTimer();  // run 1 done
  q.OnTimer();  // run 2 starts
  ASSERT_TRUE(q.IsRunning(9, 2));
  const std::string first = ImageName(9, 1);
  ASSERT_TRUE(fs::exists(engineFolder / "Results" / (first + ".bmp")));
  // A row whose image name climbs out of the Results folder.
  const fs::path victim = engineFolder / "victim.bmp";
  std::ofstream(victim) << "keep";
  Queue(9, 3, bsdf, "+s", "SimpleRoom", false);
  // Joined to the Results folder, this name leads to victim.bmp in the engine folder, so a delete
  // that trusted the stored name would remove that file.
  lib.Run("UPDATE LumivexRunInfo SET Status=1, LumivexImagePath='../victim' WHERE ParentID=9 AND [Index]=3");
  DeleteLumivexRuns(&lib.db, 9, true);
  // Rows 1 and 3 are gone, row 3 even though its image was left alone. Row 2 stays because the
  // engine is still working on it, and it reads as queued until a tick stores its outcome.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM LumivexRunInfo WHERE ParentID=9"), 1);
  EXPECT_EQ(Status(9, 2), kLumivexQueued);
  for (const char* suffix : {".bmp", "_f.bmp", "_thumb.bmp", "_f_thumb.bmp"})
    EXPECT_FALSE(fs::exists(engineFolder / "Results" / (first + suffix))) << suffix;
  EXPECT_TRUE(fs::exists(victim));
  q.WaitForRun();
  q.OnTimer();
  EXPECT_EQ(Status(9, 2), kLumivexDone);
  // The next index is one above the highest left, not the row count plus one: with just row 2
  // remaining, the count would give 2 and collide with it. A system without runs starts at 1.
  EXPECT_EQ(NextLumivexRunIndex(&lib.db, 9), 3);
  EXPECT_EQ(NextLumivexRunIndex(&lib.db, 10), 1);
}

TEST(LumivexImages, NamesOfTheRunsPage) {
  // Both endings are stripped, whatever their case, before the suffixes are added. A path that
  // does not end in .bmp comes back unchanged.
  const LumivexImageFiles f = LumivexImageFilesOf("/x/Results/a.Bmp.bmp");
  EXPECT_EQ(f.thumb, "/x/Results/a_thumb.bmp");
  EXPECT_EQ(f.image, "/x/Results/a.bmp");
  EXPECT_EQ(f.falseThumb, "/x/Results/a_f_thumb.bmp");
  EXPECT_EQ(f.falseImage, "/x/Results/a_f.bmp");
  const LumivexImageFiles none = LumivexImageFilesOf("/x/Results/a.png");
  EXPECT_EQ(none.thumb, "/x/Results/a.png");
  EXPECT_EQ(none.falseImage, "/x/Results/a.png");
  // Spaces around an entry are trimmed and empty entries dropped, so the trailing semicolons add
  // nothing.
  EXPECT_EQ(SplitSettingList(" Fisheye ; Plan;;"), (std::vector<std::string>{"Fisheye", "Plan"}));
}
