/*
 * Carries the stored lighting runs through their lives, driven by timer ticks. A tick polls the
 * running child or, when the queue waits, lists the rows with Status 0 and tries them in turn
 * until one starts. Between ticks only the parent ID and index of the running row are kept, so the
 * row is looked up again when its child has ended. The session's keys and the user's answer about
 * older runs belong to one library and are dropped once the main database path differs.
 */
#include "glzsys_editor/LumivexQueue.h"

#include <filesystem>
#include <vector>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "glzsys_editor/LumivexRunInfo.h"
#include "platform/dao/DaoException.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoException;

namespace {

const StringTableRegistrar kLumivexQueueTexts = {
    {267, "Trouble finding Lumivex batch file. Please browse to the correct file."},
};

// Leaves the recordset open on the matching row, so the caller can read and edit it at once. Index
// stands in brackets because it is a reserved word in Access SQL.
bool FindRun(CLumivexRunInfo& runs, std::int32_t parentID, std::int32_t index) {
  runs.m_strFilter = "ParentID=" + std::to_string(parentID) + " and [Index]=" + std::to_string(index);
  runs.Open();
  return !runs.IsEOF();
}

}  // namespace

LumivexQueue& TheLumivexQueue() {
  static LumivexQueue queue;
  return queue;
}

void LumivexQueue::Start() {
  if (m_startTimer) m_startTimer();
  m_enabled = true;
  // A running child is left alone; a resting or held queue goes back to waiting.
  if (m_state != State::Running) m_state = State::Waiting;
}

void LumivexQueue::AddSessionRun(std::int32_t parentID, std::int32_t index) {
  const std::string library = RunningProgram().m_strMainDatabasePath;
  if (library != m_library) {
    m_library = library;
    m_session.clear();
    m_asked = false;
    m_foundRunsAllowed = false;
  }
  m_session.insert({parentID, index});
}

void LumivexQueue::Reset() {
  if (m_child.Started()) m_child.Terminate();
  m_state = State::Resting;
  m_enabled = false;
  m_inTimer = false;
  m_parentID = 0;
  m_index = 0;
  m_notify = true;
  m_refresh = nullptr;
  m_startTimer = nullptr;
  m_tick = nullptr;
  m_session.clear();
  m_library.clear();
  m_asked = false;
  m_foundRunsAllowed = false;
}

void LumivexQueue::WaitForRun() {
  if (m_state == State::Running) m_child.Wait();
}

void LumivexQueue::OnTimer() {
  // Dispatch and Finish can show dialogs. A tick that arrives while one is open must not start a
  // second run or finish the same one twice.
  if (m_inTimer) return;
  m_inTimer = true;
  if (m_state == State::Running) {
    const int code = m_child.Poll();
    if (code != ChildProcess::kStillActive) Finish(code);
  } else if (m_state == State::Waiting && m_enabled) {
    // False means that no queued run could start, so the queue switches itself off instead of
    // searching the table on each tick. A held queue returns true and keeps m_enabled; its state
    // is what stops further starts.
    if (!Dispatch()) {
      m_enabled = false;
      if (m_state == State::Waiting) m_state = State::Resting;
    }
  }
  m_inTimer = false;
  if (m_tick) m_tick();
}

bool LumivexQueue::MayStartFoundRuns(int found) {
  const std::string library = RunningProgram().m_strMainDatabasePath;
  if (library != m_library) {
    m_library = library;
    m_session.clear();
    m_asked = false;
    m_foundRunsAllowed = false;
  }
  if (!m_asked) {
    m_asked = true;
    m_foundRunsAllowed =
        AskYesNo("This library holds " + std::to_string(found) +
                     (found == 1 ? " lighting run that was" : " lighting runs that were") +
                     " queued earlier and not run. Do you want to run " + (found == 1 ? "it" : "them") + " now?",
                 false, false, "Lumivex run info") == 1;
  }
  return m_foundRunsAllowed;
}

bool LumivexQueue::Dispatch() {
  // The keys are collected and the recordset closed first, because starting a run edits rows of
  // the same table and may wait for the user.
  std::vector<std::pair<std::int32_t, std::int32_t>> queued;
  try {
    CLumivexRunInfo runs;
    runs.m_strFilter = "Status=0";
    runs.Open();
    for (; !runs.IsEOF(); runs.MoveNext()) queued.push_back({runs.m_ParentID, runs.m_Index});
    runs.Close();
  } catch (const DaoException&) {
    return false;
  }
  if (RunningProgram().m_strMainDatabasePath != m_library) {
    m_library = RunningProgram().m_strMainDatabasePath;
    m_session.clear();
    m_asked = false;
    m_foundRunsAllowed = false;
  }
  int found = 0;
  // With three queued runs, two of them from this session, found is 1 and the question uses the
  // singular.
  for (const auto& key : queued) found += m_session.count(key) == 0;
  const bool foundAllowed = found > 0 && MayStartFoundRuns(found);
  for (const auto& key : queued) {
    if (!foundAllowed && m_session.count(key) == 0) continue;
    try {
      CLumivexRunInfo row;
      // The row is read again because a dialog shown for an earlier key leaves time for it to be
      // deleted or changed.
      if (!FindRun(row, key.first, key.second) || row.m_Status != kLumivexQueued) continue;
      if (StartRun(row)) return true;
      if (m_state == State::Held) return true;
    } catch (const DaoException&) {
    }
  }
  return false;
}

bool LumivexQueue::StartRun(CLumivexRunInfo& row) {
  LumivexSettings settings = LumivexSettings::Read();
  // A run queued in an earlier session may start before the editor readied the engine's folder.
  PrepareLumivexEngine(settings, RunningProgram().m_IniFile.GetFileName());
  // The status has to leave 0, or the next search would pick the same run again.
  const auto markFailed = [&row] {
    row.Edit();
    row.m_Status = kLumivexFailed;
    row.MarkFieldDirty(&row.m_Status, true);
    row.Update();
  };
  // Each pass builds the arguments anew, since a newly chosen script changes the batch text that
  // they contain.
  for (;;) {
    std::vector<std::string> args;
    std::string imageName, error;
    if (!BuildLumivexArguments(row, settings, RunningProgram().GetBSDFFolder(), &args, &imageName, &error)) {
      // A run that can never start is marked and the queue goes on with the next one.
      markFailed();
      ShowMessage("Lumivex run " + std::to_string(row.m_Index) + " of glazing system " + std::to_string(row.m_ParentID) +
                      " cannot start: " + error,
                  "Lumivex run info");
      return false;
    }
    row.SetTextField(&row.m_LumivexImagePath, imageName, true);
    std::error_code ec;
    fs::create_directories(LumivexResultsFolder(settings.directory), ec);
    std::string startError;
    if (m_child.Start(settings.program, args, settings.directory, "", true, &startError)) {
      m_parentID = row.m_ParentID;
      m_index = row.m_Index;
      m_state = State::Running;
      // Stored only after a successful start. GetResultImagePath reads LumivexDirectory from here,
      // so Finish looks for the image in the folder the user chose.
      IniFile& ini = RunningProgram().m_IniFile;
      ini.SetString(kSettingsSection, "LumivexBatchPath", settings.batch);
      ini.SetString(kSettingsSection, "LumivexDirectory", settings.directory);
      return true;
    }
    ShowMessageId(267);
    FileDialogOptions options;
    options.filter = "Lumivex (runlvx) |runlvx||";
    const auto chosen = GetUserInterface().ChooseOpenFile(options);
    if (!chosen) {
      markFailed();
      m_state = State::Held;
      return false;
    }
    const fs::path file(*chosen);
    settings.directory = file.parent_path().string();
    settings.batch = "-c " + file.filename().string();
  }
}

void LumivexQueue::Finish(int exitCode) {
  int status = exitCode == 0 ? kLumivexDone : kLumivexFailed;
  try {
    CLumivexRunInfo row;
    if (FindRun(row, m_parentID, m_index)) {
      std::error_code ec;
      // An exit code of 0 is not enough: without the image file the run counts as failed.
      if (!fs::is_regular_file(row.GetResultImagePath(), ec)) status = kLumivexFailed;
      row.Edit();
      row.m_Status = status;
      row.MarkFieldDirty(&row.m_Status, true);
      row.Update();
    }
  } catch (const DaoException&) {
  }
  m_parentID = 0;
  m_index = 0;
  m_state = m_enabled ? State::Waiting : State::Resting;
  if (m_notify) {
    const std::string text =
        std::string("Lumivex run complete! ") + (status == kLumivexFailed ? "(Errors were encounterd)" : "");
    if (ShowMessage(text, "Lumivex run info", true)) m_notify = false;
  }
  // Comes last, so that the refreshed page finds the stored status and no running run.
  if (m_refresh) m_refresh();
}

void StartLumivexQueueAtStartUp() {
  if (SettingInt("LumivexAutoStart", 1) != 0) TheLumivexQueue().Start();
}
