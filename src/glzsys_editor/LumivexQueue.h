#pragma once
// The one lighting-run queue of the program: a timer (every 10 s on the user-interface thread)
// calls OnTimer, which starts the queued runs of LumivexRunInfo one at a time as child
// processes, polls the running one, and stores its outcome: done when the engine exits with 0
// and its result image exists, failed otherwise. Runs queued in this session start by
// themselves; runs found queued in a library (left from an earlier session) start only after
// the user agrees.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/process/ChildProcess.h"

class CLumivexRunInfo;

class LumivexQueue {
 public:
  enum class State {
    Resting,  // nothing to do until Start
    Waiting,  // the next tick looks for a queued run
    Running,  // a run's process is active
    Held,     // a start was given up; nothing starts until Start
  };

  // Enables the queue; a held queue waits again.
  void Start();
  // A run queued by the user in this session (it may start without asking).
  void AddSessionRun(std::int32_t parentID, std::int32_t index);
  void OnTimer();
  // Starts a run: builds its argument vector, stores its image name and starts the engine.
  // False when it could not start (the row is then marked failed).
  bool StartRun(CLumivexRunInfo& row);

  State GetState() const { return m_state; }
  bool Enabled() const { return m_enabled; }
  bool IsRunning(std::int32_t parentID, std::int32_t index) const {
    return m_state == State::Running && parentID == m_parentID && index == m_index;
  }
  std::int32_t CurrentParentID() const { return m_parentID; }
  std::int32_t CurrentIndex() const { return m_index; }  // stored Index
  bool m_notify = true;
  // Called after a run ended (the editor shows its results page again).
  std::function<void()> m_refresh;
  // Called by Start: the user interface makes sure its timer ticks.
  std::function<void()> m_startTimer;
  // Called after every tick (the open run dialog moves its progress bar).
  std::function<void()> m_tick;
  // A run is running, or one is waiting to be started.
  bool HasWork() const { return m_state == State::Running || (m_state == State::Waiting && m_enabled); }
  // Waits for the running child (tests and shutdown).
  void WaitForRun();
  // Forgets everything (tests).
  void Reset();

 private:
  bool Dispatch();
  void Finish(int exitCode);
  // Whether runs found queued in the library may start; asks once per library.
  bool MayStartFoundRuns(int found);

  State m_state = State::Resting;
  bool m_enabled = false;
  bool m_inTimer = false;
  std::int32_t m_parentID = 0;
  std::int32_t m_index = 0;
  ChildProcess m_child;
  std::set<std::pair<std::int32_t, std::int32_t>> m_session;
  std::string m_library;        // the library the session's runs and the answer belong to
  bool m_asked = false;
  bool m_foundRunsAllowed = false;
};

LumivexQueue& TheLumivexQueue();

// Start-up: starts the queue when the setting LumivexAutoStart (default 1, written when missing)
// is on. Runs found queued in the library then wait for the user's word.
void StartLumivexQueueAtStartUp();
