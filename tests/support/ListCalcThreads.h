#pragma once
// The list's Calc of some records in this process, once on one thread on the main database and
// once on eight threads on a copy of it taken before, so that the two runs' stored rows, counts
// and messages can be compared. The main database is the one installed again afterwards.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "mainframe/BulkCalc.h"

namespace testing_support {

using ListCalcRun = std::pair<librecords::BulkCalcResult, std::string>;  // the counts, the messages

// Runs `work` on the library `file`, opened as the main database for it, with `threads` calculation
// threads and the messages collected; the main database before is installed again afterwards.
// Returns the messages the work said.
inline std::string OnLibraryAsMain(const std::filesystem::path& file, int threads,
                                   const std::function<void(CF5Database& library)>& work) {
  CF5Database library;
  library.fenrik::dao::DaoDatabase::Open(file.string());
  CF5Database& main = GetMainDatabase();
  const std::string mainPath = RunningProgram().m_strMainDatabasePath;
  SetMainDatabase(&library);
  RunningProgram().m_strMainDatabasePath = file.string();
  thePreferences.CalcThreads = threads;
  BeginCollectingMessages();
  work(library);
  const std::string messages = GetCollectedMessages();
  ShowCollectedMessages();
  SetMainDatabase(&main);
  RunningProgram().m_strMainDatabasePath = mainPath;
  library.Close();
  return messages;
}

// The list's Calc of some records of the library `file`, opened as the main database for the run,
// on `threads` threads, asking `beforeRecord` before each record; its groups of records commit
// after `groupInterval`.
inline ListCalcRun ListCalcOn(const std::filesystem::path& file, int threads, int table,
                              const std::vector<std::int32_t>& ids,
                              const std::function<bool(std::int32_t id, std::size_t left)>& beforeRecord,
                              std::chrono::milliseconds groupInterval = std::chrono::milliseconds(250)) {
  librecords::BulkCalcResult result;
  std::string messages = OnLibraryAsMain(file, threads, [&](CF5Database& library) {
    result = librecords::BulkCalc(library, table, ids, beforeRecord, groupInterval);
  });
  return {result, std::move(messages)};
}

// `beforeEight` runs with the copy installed, before the eight-thread run (e.g. to empty caches).
inline std::pair<ListCalcRun, ListCalcRun> ListCalcOnOneAndEightThreads(const std::filesystem::path& library,
                                                                        const std::filesystem::path& copy, int table,
                                                                        const std::vector<std::int32_t>& ids,
                                                                        const std::function<void()>& beforeEight = {}) {
  std::filesystem::copy_file(library, copy, std::filesystem::copy_options::overwrite_existing);
  const auto calcAll = [&](int threads) {
    thePreferences.CalcThreads = threads;
    BeginCollectingMessages();
    const librecords::BulkCalcResult result = librecords::BulkCalc(GetMainDatabase(), table, ids, {});
    const std::string messages = GetCollectedMessages();
    ShowCollectedMessages();
    return ListCalcRun(result, messages);
  };
  const ListCalcRun one = calcAll(1);
  CF5Database second;
  second.fenrik::dao::DaoDatabase::Open(copy.string());
  CF5Database& first = GetMainDatabase();
  const std::string firstPath = RunningProgram().m_strMainDatabasePath;
  SetMainDatabase(&second);
  RunningProgram().m_strMainDatabasePath = copy.string();
  if (beforeEight) beforeEight();
  const ListCalcRun eight = calcAll(8);
  SetMainDatabase(&first);
  RunningProgram().m_strMainDatabasePath = firstPath;
  second.Close();
  return {one, eight};
}

}  // namespace testing_support
