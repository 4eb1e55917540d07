#include "mainframe/BulkCalc.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>

#include "base/BatchCommit.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/ParallelFor.h"
#include "base/Utilities.h"
#include "mainframe/LibraryTableInfo.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"

namespace librecords {
namespace {

const StringTableRegistrar kBulkCalcTexts = {{239, "Calculating..."}};

constexpr std::size_t kChunk = 1000;
constexpr std::int32_t kOutOfDate = 0x10;

std::map<int, RecordCalc>& Calcs() {
  static std::map<int, RecordCalc> calcs;
  return calcs;
}

std::map<int, RecordErrorCheck>& ErrorChecks() {
  static std::map<int, RecordErrorCheck> checks;
  return checks;
}

std::map<int, RecordBulkCalc>& BulkCalcs() {
  static std::map<int, RecordBulkCalc> calcs;
  return calcs;
}

std::map<int, StaleReasonCheck>& StaleChecks() {
  static std::map<int, StaleReasonCheck> checks;
  return checks;
}

std::map<std::pair<int, std::int32_t>, std::string>& Failures() {
  static std::map<std::pair<int, std::int32_t>, std::string> failures;
  return failures;
}

// Marks a record whose calculation failed as out of date.
void MarkOutOfDate(fenrik::dao::DaoDatabase& db, const std::string& table, bool states, std::int32_t id) {
  std::string sql = "SELECT * FROM [";
  sql += table;
  sql += "] WHERE [ID]=";
  sql += std::to_string(id);
  if (states) sql += " AND [ChromicsIndex]=0";
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenDynaset, sql);
  if (!rs.IsEOF()) {
    const fenrik::dao::DaoVariant status = rs.GetFieldValue("Status");
    rs.Edit();
    rs.SetFieldValue("Status", fenrik::dao::DaoVariant((status.IsNull() ? 0 : status.AsLong()) | kOutOfDate));
    rs.Update();
  }
}

}  // namespace

void SetRecordCalc(int type, RecordCalc calc) { Calcs()[type] = std::move(calc); }

void SetStaleReason(int type, StaleReasonCheck check) { StaleChecks()[type] = std::move(check); }

void RememberCalcFailure(int type, std::int32_t id, const std::string& message) {
  if (message.empty()) Failures().erase({type, id});
  else Failures()[{type, id}] = message;
}

std::string CalcFailure(int type, std::int32_t id) {
  const auto it = Failures().find({type, id});
  return it == Failures().end() ? std::string() : it->second;
}

void ForgetCalcFailures() { Failures().clear(); }

std::string StaleReason(fenrik::dao::DaoDatabase& db, int type, std::int32_t id) {
  if (std::string failed = CalcFailure(type, id); !failed.empty()) return "The last calculation failed: " + failed;
  const auto it = StaleChecks().find(type);
  if (it != StaleChecks().end() && it->second) {
    try {
      if (std::string changed = it->second(db, id); !changed.empty()) return "The results are out of date: " + changed;
    } catch (const std::exception& e) {
      AddInfoToDefaultLog(std::string("Finding why a record is out of date failed: ") + e.what());
    }
  }
  return "The results are out of date: the record, or a record it uses, changed after its last calculation, or "
         "the calculation was not finished. Calc (F9) calculates them.";
}

void SetRecordBulkCalc(int type, RecordBulkCalc calc) { BulkCalcs()[type] = std::move(calc); }

void SetRecordErrorCheck(int type, RecordErrorCheck check) { ErrorChecks()[type] = std::move(check); }

bool HasRecordCalc(int type) {
  const auto it = Calcs().find(type);
  return it != Calcs().end() && it->second;
}

namespace {

// The message a failed calculation is remembered by: what it threw, else what it said while it
// ran, else its error code.
std::string FailureMessage(const std::string& thrown, const std::string& said, int code) {
  std::string message = thrown.empty() ? said : thrown;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  while (!message.empty() && (message.front() == '\n' || message.front() == '\r')) message.erase(0, 1);
  if (message.empty()) message = "the calculation returned error " + std::to_string(code) + ".";
  return message;
}

}  // namespace

BulkCalcResult BulkCalc(fenrik::dao::DaoDatabase& db, int type, const std::vector<std::int32_t>& ids,
                        const std::function<bool(std::int32_t id, std::size_t left)>& beforeRecord,
                        std::chrono::milliseconds groupInterval) {
  BulkCalcResult result;
  // The records' rows land in groups of transactions, however many rows a group holds.
  const fenrik::dao::LockLimitForRun wholeGroups;
  const std::string table = LibraryMainTable(type);
  if (!HasRecordCalc(type) || table.empty()) return result;
  const RecordCalc& calc = Calcs()[type];
  const bool states = type == kLibWindow || type == kLibGlzSys;
  const std::string word = LibraryName(type);
  const auto checkIt = ErrorChecks().find(type);
  const RecordErrorCheck check = checkIt == ErrorChecks().end() ? RecordErrorCheck() : checkIt->second;
  auto errorsOf = [&](std::int32_t id) {
    if (!check) return std::string();
    try {
      return check(id);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  // A record with errors is reported and marked, and not calculated.
  auto refuse = [&](std::int32_t id, const std::string& errors) {
    ShowMessageText("Error in " + word + " " + std::to_string(id) + ": " + errors);
    RememberCalcFailure(type, id, errors);
    ++result.failed;
    MarkOutOfDate(db, table, states, id);
  };
  // A calculation that failed without throwing has said why (its messages come before this line):
  // the line names the record.
  auto failedLine = [&](std::int32_t id) {
    ShowMessageText("Error in " + word + " " + std::to_string(id) +
                    ": the calculation failed (see the messages before this one); its stored results are as they "
                    "were, marked out of date.");
  };
  AddInfoToDefaultLog("Begin doBulkCalc");
  // Windows and glazing systems: each record's transaction is a savepoint of the run's group,
  // which commits at one disk sync for many records.
  std::optional<CBatchCommit> group;
  if (states) group.emplace(db, groupInterval);
  const auto recordDone = [&] {
    if (group) group->RowDone();
  };
  std::size_t done = 0;
  // Whether the run goes on to record id. What beforeRecord writes to the library is committed
  // before the record is read: workers of the bulk calculation read what is committed.
  auto goOn = [&](std::int32_t id) {
    if (!beforeRecord) return true;
    const auto before = group ? db.StampBesides({}) : std::nullopt;
    const bool on = beforeRecord(id, ids.size() - done);
    if (group && db.StampBesides({}) != before) group->CommitNow();
    return on;
  };
  for (std::size_t start = 0; start < ids.size() && !result.cancelled; start += kChunk) {
    // The chunk's records that still exist, in ID order.
    std::string list;
    for (std::size_t i = start; i < std::min(ids.size(), start + kChunk); ++i)
    {
      if (!list.empty()) list += ',';
      list += std::to_string(ids[i]);
    }
    std::vector<std::int32_t> chunk;
    {
      fenrik::dao::DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [ID] FROM [" + table + "] WHERE [ID] IN (" + list + ")" +
                                               (states ? " AND [ChromicsIndex]=0" : "") + " ORDER BY [ID]");
      for (; !rs.IsEOF(); rs.MoveNext()) chunk.push_back(rs.GetFieldValue(0).AsLong());
    }
    const auto bulk = BulkCalcs().find(type);
    if (bulk != BulkCalcs().end() && bulk->second && BulkCalcThreadCount() > 1) {
      // The records go in order: each run of sound records goes to the threads, and a record
      // with errors is settled in its place between two runs, so that its message and mark come
      // where one thread gives them.
      std::vector<std::int32_t> sound;
      const auto calcSound = [&] {
        if (sound.empty()) return;
        AddInfoToDefaultLog("Calling Recordset Calc() from doBulkCalc");
        // Several records at once; each is written in its own transaction by the calculation,
        // inside the group.
        bulk->second(
            sound, group ? &*group : nullptr,
            [&](std::int32_t id) {
              if (!goOn(id)) {
                result.cancelled = true;
                return false;
              }
              ++done;
              return true;
            },
            [&](std::int32_t id, int calculated, const BulkRecordOutcome& outcome) {
              if (calculated >= 0 && outcome.thrown.empty()) {
                ++result.calculated;
                RememberCalcFailure(type, id, {});
                return;
              }
              // As one record after the other: the record's own rows were rolled back.
              RememberCalcFailure(type, id, FailureMessage(outcome.thrown, outcome.said, calculated));
              ++result.failed;
              if (!outcome.thrown.empty())
                ShowMessageText("Error in " + word + " " + std::to_string(id) + ": " + outcome.thrown);
              else
                failedLine(id);
              MarkOutOfDate(db, table, states, id);
            });
        sound.clear();
      };
      for (std::int32_t id : chunk) {
        const std::string errors = errorsOf(id);
        if (errors.empty()) {
          sound.push_back(id);
          continue;
        }
        calcSound();
        if (result.cancelled) break;
        if (!goOn(id)) {
          result.cancelled = true;
          break;
        }
        ++done;
        refuse(id, errors);
        recordDone();
      }
      if (!result.cancelled) calcSound();
      continue;
    }
    for (std::int32_t id : chunk) {
      if (!goOn(id)) {
        result.cancelled = true;
        break;
      }
      ++done;
      if (const std::string errors = errorsOf(id); !errors.empty()) {
        refuse(id, errors);
        recordDone();
        continue;
      }
      AddInfoToDefaultLog("Calling Recordset Calc() from doBulkCalc");
      bool ok = false;
      int code = 0;
      std::string error;
      // What the calculation says while it runs is its message when it fails.
      const std::size_t said = GetCollectedMessages().size();
      db.BeginTrans();
      try {
        code = calc(id);
        ok = code >= 0;
      } catch (const std::exception& e) {
        error = e.what();
      } catch (...) {
        // Nothing of the record goes with the group the run commits as it ends.
        db.Rollback();
        throw;
      }
      if (ok) {
        db.CommitTrans();
        ++result.calculated;
        RememberCalcFailure(type, id, {});
        recordDone();
        continue;
      }
      {
        const std::string collected = GetCollectedMessages();
        RememberCalcFailure(type, id,
                            FailureMessage(error, collected.size() > said ? collected.substr(said) : std::string(), code));
      }
      // Nothing of a failed calculation stays; the record is marked out of date.
      db.Rollback();
      ++result.failed;
      if (!error.empty()) ShowMessageText("Error in " + word + " " + std::to_string(id) + ": " + error);
      else failedLine(id);
      MarkOutOfDate(db, table, states, id);
      recordDone();
    }
  }
  // What the run calculated, finished or cancelled, is stored; a failed commit is the caller's
  // to hear.
  if (group) group->Commit();
  AddInfoToDefaultLog("End doBulkCalc");
  return result;
}

}  // namespace librecords
