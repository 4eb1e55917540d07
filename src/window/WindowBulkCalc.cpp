#include "window/WindowBulkCalc.h"

#include <exception>
#include <memory>
#include <vector>

#include "base/BulkCalcPipeline.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/RecordLookup.h"
#include "platform/orvanta/StandardsFile.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GlassRS.h"
#include "window/F5Set.h"
#include "window/WindowEngineMapping.h"
#include "window/WindowLog.h"

namespace {

struct Job : BulkCalcItem {
  void RunEngine() override { CF5Set::doCalcEngine(steps); }
  std::unique_ptr<CF5Set> row;
  CF5Set::CalcSteps steps;
  std::exception_ptr readError;  // thrown again in the window's turn, where Calc would have thrown it
};

// What the model of the calling thread holds for the whole session rather than for one
// calculation: the edge correlations read when the library was opened, the debug switch.
struct SessionModel {
  std::vector<F4FrameEdgeRecord> frameEdges;
  std::vector<F4DividerEdgeRecord> dividerEdges;
  int kelvorDebug = 0;
  explicit SessionModel(const F4Model& model)
      : frameEdges(model.FrameEdges), dividerEdges(model.DividerEdges), kelvorDebug(model.KelvorDebug) {}
  void CopyTo(F4Model& model) const {
    model.FrameEdges = frameEdges;
    model.DividerEdges = dividerEdges;
    model.KelvorDebug = kelvorDebug;
  }
};

// Reads a window on the calling thread, with its state bound and its messages held back: the
// row, Calc's checks and doCalc's model. A chromogenic window is only found out: its states
// are made and calculated in its turn.
void ReadRows(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options, const SessionModel& session,
              bool workers) {
  session.CopyTo(TheF4Model());
  job.row = std::make_unique<CF5Set>(&db);
  CF5Set& row = *job.row;
  try {
    if (!OpenWhere(row, "ID=" + std::to_string(job.id)) || !row.FindIndex(job.id, 0, false)) {
      job.kind = Job::Kind::Missing;
      job.result = -1;
      return;
    }
    int chromicLite = -1;
    long chromicGlzSys = -1;
    if (row.hasChromicsGlazing(chromicLite, chromicGlzSys)) {
      job.kind = Job::Kind::Whole;
      return;
    }
    if (!options.logBeforeCalc.empty()) AddInfoToDefaultLog(options.logBeforeCalc);
    job.result = row.CalcChecks(false, nullptr);
    if (job.result != 0) {
      job.kind = Job::Kind::Done;
      return;
    }
    LogEntry("if(!hasChromicsGlazing(glzIndexHasChromics, glzIDHasChromics))");
    if (row.doCalcModel(false, false, job.steps) != 0) {
      job.kind = Job::Kind::Done;
      job.result = -1;
      row.CalcFinish();
      return;
    }
    job.kind = workers && CF5Set::CalcStepsStandAlone(job.steps) ? Job::Kind::Worker : Job::Kind::InTurn;
  } catch (...) {
    job.readError = std::current_exception();
    job.kind = Job::Kind::Done;
  }
}

void Read(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options, const SessionModel& session,
          bool workers) {
  if (!options.rowTransactions) {
    ReadRows(db, job, options, session, workers);
    return;
  }
  // What the reading writes is undone: the window's turn writes it again.
  db.BeginTrans();
  try {
    ReadRows(db, job, options, session, workers);
  } catch (...) {
    db.Rollback();
    throw;
  }
  db.Rollback();
  if (job.kind == Job::Kind::Done) {
    // Calculated whole in its turn, with what it says then.
    job.kind = Job::Kind::Whole;
    job.readError = nullptr;
    job.messages = DeferredMessages();
  }
}

// The rows of a window's turn in a transaction of their own, rolled back unless the window
// calculates.
class RowTransaction {
 public:
  RowTransaction(fenrik::dao::DaoDatabase& db, bool active) : db_(active ? &db : nullptr) {
    if (db_) db_->BeginTrans();
  }
  ~RowTransaction() {
    if (!db_) return;
    try {
      db_->Rollback();
    } catch (const std::exception& e) {
      AddInfoToDefaultLog(std::string("A failed window's rows could not be rolled back: ") + e.what());
    }
  }
  void Commit() {
    if (db_) db_->CommitTrans();
    db_ = nullptr;
  }
  RowTransaction(const RowTransaction&) = delete;
  RowTransaction& operator=(const RowTransaction&) = delete;

 private:
  fenrik::dao::DaoDatabase* db_;
};

// Writes a window in its turn on the calling thread; its result.
int Write(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options) {
  job.messages.Release();
  if (job.readError) std::rethrow_exception(job.readError);
  const CalcStateBinding state(job.state.get());
  switch (job.kind) {
    case Job::Kind::Missing:
    case Job::Kind::Done:
      return job.result;
    case Job::Kind::Whole: {
      if (!options.logBeforeCalc.empty()) AddInfoToDefaultLog(options.logBeforeCalc);
      RowTransaction rows(db, options.rowTransactions);
      const int result = job.row->Calc(false, nullptr);
      if (result >= 0) rows.Commit();
      return result;
    }
    case Job::Kind::InTurn:
    case Job::Kind::Worker:
      break;
  }
  RowTransaction rows(db, options.rowTransactions);
  // The areas its reading wrote and undid.
  if (options.rowTransactions) {
    job.row->StoreAreas();
    job.row->CalcArea();
  }
  if (job.kind == Job::Kind::InTurn) CF5Set::doCalcEngine(job.steps);
  if (job.error) std::rethrow_exception(job.error);
  const int result = job.row->doCalcWrite(job.steps, nullptr);
  job.row->CalcFinish();
  if (result >= 0) rows.Commit();
  return result;
}

}  // namespace

int CalcWindowBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const WindowBulkOptions& options,
                   CGlzSysBatchCommit* commits, const std::function<bool(std::int32_t id)>& beforeWindow,
                   const std::function<void(std::int32_t id, int result, int messagesBefore)>& afterWindow) {
  BulkCalcSteps<Job> steps;
  steps.threads = options.threads < 1 ? 1 : options.threads;
  const bool workers = steps.threads > 1;
  int calculated = 0;
  const SessionModel session(TheF4Model());
  const orvanta::StandardsFileRun standards;
  // What the windows share is read once for the run while its tables are unchanged: the
  // glasses' spectra, the environmental conditions, the frames' and dividers' being there and
  // their projected widths.
  GlassSpectraScope spectra(true);
  const EnvCondScope envConds;
  const WindowComponentsScope components;
  steps.before = beforeWindow;
  steps.buildState = [] {
    BuildGlzSysCalcState();
    TheWindowMapping();
  };
  steps.read = [&](Job& job) { Read(db, job, options, session, workers); };
  steps.write = [&](Job& job) {
    const int messagesBefore = GetCollectedMessagesLength();
    int result = -1;
    if (!options.thrown) {
      result = Write(db, job, options);
    } else {
      try {
        result = Write(db, job, options);
      } catch (const std::exception& e) {
        options.thrown(job.id, e.what());
      }
    }
    // A window calculated whole (its chromogenic states may write glass data) makes the spectra
    // read again, inside a transaction or not.
    if (job.kind == Job::Kind::Whole) spectra.Clear();
    if (job.kind != Job::Kind::Missing) ++calculated;
    if (afterWindow) afterWindow(job.id, result, messagesBefore);
  };
  if (commits) {
    steps.settleDue = [commits] { return commits->Due(); };
    steps.settled = [commits] { commits->RowDone(); };
  }
  RunBulkCalc(ids, steps);
  return calculated;
}
