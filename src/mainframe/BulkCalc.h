#pragma once
// Calculating many records of a library from the list: the records go in chunks of 1,000 IDs,
// each record in a transaction of its own, so that a record is either as it was or fully
// calculated; a failed record is marked out of date (Status bit 0x10). Windows and glazing
// systems are committed in groups (CBatchCommit): each record's transaction is a savepoint of
// the run's group, which commits every quarter of a second, at the end of the run, at Cancel
// and when the run stops on an exception.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

class CBatchCommit;

namespace librecords {

// Calculates record id of the main database: 0 on success, negative on failure. The subsystem
// that owns the library's calculation registers it at start-up.
using RecordCalc = std::function<int(std::int32_t id)>;
void SetRecordCalc(int type, RecordCalc calc);
bool HasRecordCalc(int type);

// Calculates many records of the main database at once, on several threads (the subsystem that
// owns the library's calculation registers it): beforeRecord(id) before each record is started
// (false stops the run there), afterRecord(id, result) after each is written, in the order of
// ids; result 0 on success, negative on failure. Each record is written in a transaction of
// its own, inside the run's group when commits is given (the calculation commits the group
// early, CommitNow, where the records after need to see what it wrote, and may commit it
// between records, RowDone); a failed one is left as it was or marked failed. A record whose
// calculation throws fails alone: it is reported with what it threw and the run goes on.
// The record errors of record id of the main database, then (when there are none) its
// reference errors: a record with any is reported and not calculated. The subsystem that owns
// the library's calculation registers it with the calculation.
using RecordErrorCheck = std::function<std::string(std::int32_t id)>;
void SetRecordErrorCheck(int type, RecordErrorCheck check);

// What a record's calculation left to say about it: the text of the exception it threw (the
// record then failed), and what it said while it was written.
struct BulkRecordOutcome {
  std::string thrown;
  std::string said;
};
using BulkRecordAfter = std::function<void(std::int32_t id, int result, const BulkRecordOutcome& outcome)>;
using RecordBulkCalc = std::function<void(const std::vector<std::int32_t>& ids, CBatchCommit* commits,
                                          const std::function<bool(std::int32_t id)>& beforeRecord,
                                          const BulkRecordAfter& afterRecord)>;
void SetRecordBulkCalc(int type, RecordBulkCalc calc);

// Why a record's results are out of date, as the list and the editors say it: the last failed
// calculation's message when one is remembered (RememberCalcFailure), else the changed record the
// library's registered check names (SetStaleReason), else a general text. Read when the user
// points at a result that reads "?".
using StaleReasonCheck = std::function<std::string(fenrik::dao::DaoDatabase& db, std::int32_t id)>;
void SetStaleReason(int type, StaleReasonCheck check);
// The failed calculation's message of record id, kept until the record calculates or the
// library is closed; an empty message forgets it.
void RememberCalcFailure(int type, std::int32_t id, const std::string& message);
std::string CalcFailure(int type, std::int32_t id);
void ForgetCalcFailures();
std::string StaleReason(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);

struct BulkCalcResult {
  int calculated = 0;
  int failed = 0;
  bool cancelled = false;
};

// beforeRecord(id, left) runs before each record (left: the records still to do, this one
// included); false cancels the run there. A record whose errors (SetRecordErrorCheck) are not
// empty is reported as "Error in <library> <ID>: <errors>", marked out of date and not
// calculated. A library with a registered bulk calculation is
// calculated by it when more than one calculation thread is allowed (CalcThreads).
// groupInterval: the time after which a group of windows or glazing systems commits at the end
// of the next record.
BulkCalcResult BulkCalc(fenrik::dao::DaoDatabase& db, int type, const std::vector<std::int32_t>& ids,
                        const std::function<bool(std::int32_t id, std::size_t left)>& beforeRecord,
                        std::chrono::milliseconds groupInterval = std::chrono::milliseconds(250));

}  // namespace librecords
