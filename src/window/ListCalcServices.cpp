// The calculations the library lists run for many records at once: glazing systems and
// windows of the main database, each found by its ID and calculated as its editor would; and
// the clearing of their results for the CSV export of records whose results are out of date.
#include <memory>

#include "database/F5Database.h"
#include "base/BatchCommit.h"
#include "base/MessageRoutines.h"
#include "base/ParallelFor.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "window/F5Set.h"
#include "window/WindowBulkCalc.h"
#include "window/WindowServices.h"

namespace {

// What the calculations said since the collected messages were `length` long.
std::string SaidSince(int length) {
  const std::string collected = GetCollectedMessages();
  return length >= 0 && static_cast<std::size_t>(length) < collected.size() ? collected.substr(length) : std::string();
}

}  // namespace

void RegisterListCalcServices() {
  librecords::SetRecordCalc(kLibGlzSys, [](std::int32_t id) {
    CGlzSysRS rs(&GetMainDatabase());
    rs.Open();
    if (!rs.FindID(id)) return -1;
    return rs.Calc(true, false, nullptr);
  });
  // Each system's rows in a transaction of their own inside the list's group, which commits
  // between systems and whenever a system read on the calling thread wrote what the workers'
  // readings of the systems after it read.
  librecords::SetRecordBulkCalc(kLibGlzSys, [](const std::vector<std::int32_t>& ids, CBatchCommit* commits,
                                                const std::function<bool(std::int32_t)>& beforeRecord,
                                                const librecords::BulkRecordAfter& afterRecord) {
    GlzSysBulkOptions options;
    options.interactive = true;
    options.threads = BulkCalcThreadCount();
    options.wholeInTransaction = true;
    if (commits) options.commitGroup = [commits] { commits->CommitNow(); };
    CalcGlzSysBulk(GetMainDatabase(), ids, options, beforeRecord,
                   [&](std::int32_t id, int result, int messagesBefore, const CGlzSysRS*) {
                     afterRecord(id, result, {{}, SaidSince(messagesBefore)});
                     if (commits) commits->RowDone();
                   });
  });
  // Windows as well: each in a transaction of its own inside the list's group, stored as one
  // after the other would be.
  librecords::SetRecordBulkCalc(kLibWindow, [](const std::vector<std::int32_t>& ids, CBatchCommit* commits,
                                               const std::function<bool(std::int32_t)>& beforeRecord,
                                               const librecords::BulkRecordAfter& afterRecord) {
    WindowBulkOptions options;
    options.threads = BulkCalcThreadCount();
    options.rowTransactions = true;
    // A window whose calculation throws fails alone, as one after the other; the next goes on.
    std::string thrown;
    options.thrown = [&](std::int32_t, const std::string& what) { thrown = what; };
    CalcWindowBulk(GetMainDatabase(), ids, options, commits, beforeRecord,
                   [&](std::int32_t id, int result, int messagesBefore) {
                     afterRecord(id, result, {std::move(thrown), SaidSince(messagesBefore)});
                     thrown.clear();
                   });
  });
  // The list's Calc reads a record's errors, then its reference errors, before it calculates.
  // It runs for every record of the list: only the record's own row is read, not its table.
  librecords::SetRecordErrorCheck(kLibGlzSys, [](std::int32_t id) {
    CGlzSysRS rs(&GetMainDatabase());
    if (!OpenOnID(rs, id)) return std::string();
    const std::string errors = rs.GetRecordErrorsForID(id);
    return errors.empty() ? rs.GetReferenceErrorsForID(id) : errors;
  });
  // A window found has no record errors of its own (they say only that it is missing): its
  // errors are those of its glazing systems, read from the window row found here.
  librecords::SetRecordErrorCheck(kLibWindow, [](std::int32_t id) {
    CF5Set rs(&GetMainDatabase());
    if (!OpenOnID(rs, id)) return std::string();
    return rs.CheckGlazingSystems().second;
  });
  // On one thread: the window's own rows (its states too), not the whole table, for each window.
  librecords::SetRecordCalc(kLibWindow, [](std::int32_t id) {
    CF5Set rs(&GetMainDatabase());
    if (!OpenOnID(rs, id)) return -1;
    return rs.Calc(false, nullptr);
  });
  // Frames and dividers taken from KALDE model files are read from their files again ("Update");
  // others are left as they are, and so is a record whose file cannot be read (its message
  // says why).
  for (const int type : {kLibFrame, kLibDivider}) {
    librecords::SetRecordCalc(type, [type](std::int32_t id) {
      std::unique_ptr<CFrameRS> rs = type == kLibFrame ? std::make_unique<CFrameRS>(&GetMainDatabase())
                                                       : std::make_unique<CDividerRS>(&GetMainDatabase());
      rs->Open();
      if (!rs->FindID(id)) return -1;
      if (rs->GetSource() != 2) return 0;
      rs->Edit();
      if (rs->ImportKaldeFile(true) != 0) {
        rs->CancelUpdate();
        return 0;
      }
      rs->Update();
      return 0;
    });
  }
  // Why a record's results read "?": the record it uses that changed after its calculation.
  librecords::SetStaleReason(kLibGlzSys, [](fenrik::dao::DaoDatabase& db, std::int32_t id) {
    CGlzSysRS rs(&db);
    rs.Open();
    return rs.FindID(id) ? rs.ChangedReference() : std::string();
  });
  librecords::SetStaleReason(kLibWindow, [](fenrik::dao::DaoDatabase& db, std::int32_t id) {
    CF5Set rs(&db);
    rs.Open();
    return rs.FindIndex(id, 0, false) ? rs.ChangedComponent() : std::string();
  });
  // The CSV export writes rows whose results are out of date with their results cleared, and
  // the record copy writes them so into the target.
  librecords::SetResultClearer(kLibGlzSys,
                               [](fenrik::dao::DaoDatabase& db, std::int32_t id, std::int32_t state, bool recursive) {
                                 CGlzSysRS rs(&db);
                                 rs.Open();
                                 if (rs.FindID(id, state)) rs.ClearResults(recursive);
                               });
  librecords::SetResultClearer(kLibWindow,
                               [](fenrik::dao::DaoDatabase& db, std::int32_t id, std::int32_t state, bool recursive) {
                                 CF5Set rs(&db);
                                 rs.Open();
                                 if (rs.FindID(id, state)) rs.ClearResults(recursive);
                               });
}
