#include "window/WindowBulkCalc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/BulkCalcPipeline.h"
#include "base/DeferredMessages.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ThreadBinding.h"
#include "database/F5Database.h"
#include "database/ResultCurrency.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/GlzSysRS.h"
#include "platform/orvanta/StandardsFile.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GlassRS.h"
#include "window/F5Set.h"
#include "window/WindowEngineMapping.h"
#include "window/WindowLog.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"

namespace {

// The areas a window's reading on a worker computed, stored in its turn.
struct HeldAreas {
  float frame[8] = {}, edge[8] = {};
  float divider[2] = {}, dividerEdge[2] = {}, glass[2] = {}, glassEdge[2] = {};
  void From(const CF5Set& row) {
    std::copy(row.frame_areas, row.frame_areas + 8, frame);
    std::copy(row.edge_areas, row.edge_areas + 8, edge);
    std::copy(row.div_areas, row.div_areas + 2, divider);
    std::copy(row.div_edge_areas, row.div_edge_areas + 2, dividerEdge);
    std::copy(row.glass_areas, row.glass_areas + 2, glass);
    std::copy(row.glass_edge_areas, row.glass_edge_areas + 2, glassEdge);
  }
  void To(CF5Set& row) const {
    std::copy(frame, frame + 8, row.frame_areas);
    std::copy(edge, edge + 8, row.edge_areas);
    std::copy(divider, divider + 2, row.div_areas);
    std::copy(dividerEdge, dividerEdge + 2, row.div_edge_areas);
    std::copy(glass, glass + 2, row.glass_areas);
    std::copy(glassEdge, glassEdge + 2, row.glass_edge_areas);
  }
};

struct Job;
void ComputeEdgesAhead(Job& job);

struct Job : BulkCalcItem {
  void RunEngine() override {
    CF5Set::doCalcEngine(steps);
    if (readOnWorker) ComputeEdgesAhead(*this);
  }
  std::unique_ptr<CF5Set> row;
  CF5Set::CalcSteps steps;
  std::exception_ptr readError;  // thrown again in the window's turn, where Calc would have thrown it
  HeldAreas areas;                 // read on a worker: the areas its turn stores
  std::uint64_t readAfter = 0;     // read on a worker: the run's commits of shared rows it saw
  std::optional<std::string> warnings;  // read on a worker: its glazing systems' warnings
  // Read on a worker: the condensation index of its write-back, evaluated ahead with what it
  // said.
  struct HeldCI {
    CF5Set::CIEvaluation evaluation;
    DeferredMessages messages;
  };
  std::optional<HeldCI> ci;
  // Read on a worker: the frame and divider values of its write-back, computed after its engine.
  std::optional<CF5Set::HeldEdgeValues> edges;
  // Read in its turn without row transactions: what its reading wrote is in a transaction level
  // of its own until its turn, which undoes it when the window is refused.
  bool readingOpen = false;
};

// The tables whose rows a window's write-back writes only for the window itself: no other
// window's reading reads them.
const std::vector<std::string> kWindowOwnTables = {"window", "FrameList", "GlzSysList", "DividerList",
                                                   "WindowDeflectionResults"};

// What a worker reads windows through: a read-only connection of its own to the library (which
// GetMainDatabase gives there too) and caches of its own, which it forgets when the run has
// committed rows that other windows share since it last read.
struct WorkerReader {
  CF5Database db;
  CF5Database closed;  // GetMainDatabase on the worker when the run's library is not the main one
  std::unique_ptr<MainDatabaseOnThread> main;
  std::optional<GlassSpectraScope> spectra;
  std::optional<EnvCondScope> envConds;
  std::optional<WindowComponentsScope> components;
  std::uint64_t seen = 0;  // the commits of shared rows its caches were read after
  void Fresh(std::uint64_t commits) {
    if (spectra && seen == commits) return;
    // Made on the worker: each scope serves the thread it was made on.
    components.reset();
    envConds.reset();
    spectra.reset();
    spectra.emplace();
    envConds.emplace();
    components.emplace();
    seen = commits;
  }
  ~WorkerReader() {
    components.reset();
    envConds.reset();
    spectra.reset();
  }
};
thread_local WorkerReader* workerReader = nullptr;

// The frame and divider values of a window's write-back, computed on the worker after its
// engine through the worker's own connection: what they read is what its turn would read (the
// run's commits of shared rows since its reading make it read again).
void ComputeEdgesAhead(Job& job) {
  WorkerReader* reader = workerReader;
  if (!reader || !reader->db.IsOpen()) return;
  try {
    const fenrik::dao::DaoDatabase::Reading transaction(reader->db);
    const std::uint64_t refused = reader->db.RefusedWrites();
    CF5Set row(&reader->db);
    if (!OpenWhere(row, "ID=" + std::to_string(job.id)) || !row.FindIndex(job.id, 0, false)) return;
    CF5Set::HeldEdgeValues edges;
    if (row.ComputeHeldEdgeValues(edges) && reader->db.RefusedWrites() == refused) job.edges = std::move(edges);
  } catch (...) {
    job.edges.reset();
  }
}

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

// Sets the state's model up for the run and opens the window's row on the calling thread; false
// (the job marked missing) when there is no such window.
bool OpenWindowRow(fenrik::dao::DaoDatabase& db, Job& job, const SessionModel& session) {
  session.CopyTo(TheF4Model());
  job.row = std::make_unique<CF5Set>(&db);
  if (OpenWhere(*job.row, "ID=" + std::to_string(job.id)) && job.row->FindIndex(job.id, 0, false)) return true;
  job.kind = Job::Kind::Missing;
  job.result = -1;
  return false;
}

// Evaluates on the worker the condensation index of the window's write-back (CICalc(false)),
// from the areas its turn will have read back from the rows it stores them in; the turn takes
// it when those are its row's areas then and its write has changed no row but the window's own.
// One that would write a missing row is left to the turn.
void EvaluateCIAhead(fenrik::dao::DaoDatabase& db, CF5Set& row, Job& job) {
  try {
    // The areas as the write-back's rows give them back (StoreAreas stores each times 1e6).
    const auto stored = [](float& area) { area = (area * 1e6f) * 1e-6f; };
    for (int s = 0; s < std::min<int>(TheF4Model().Window.NFrames, 8); ++s) {
      stored(row.frame_areas[s]);
      stored(row.edge_areas[s]);
    }
    for (int l = 0; l < std::min(job.steps.systems, 2); ++l) {
      stored(row.glass_areas[l]);
      stored(row.div_areas[l]);
      stored(row.div_edge_areas[l]);
    }
    const std::uint64_t refused = db.RefusedWrites();
    Job::HeldCI held;
    {
      const DeferredMessagesBinding messages(&held.messages);
      LogEntry("Begin CF5Set::CICalc(0)");
      held.evaluation = row.EvaluateCI();
    }
    if (db.RefusedWrites() == refused) job.ci = std::move(held);
  } catch (...) {
    job.ci.reset();
  }
}

// Reads a window on the calling thread, with its state bound and its messages held back: the
// row, Calc's checks and doCalc's model. A chromogenic window is only found out: its states
// are made and calculated in its turn.
void ReadRows(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options, const SessionModel& session,
              bool workers) {
  try {
    // What the reading's steps open of the frames and glazing systems, for this window alone.
    const WindowReadingStore store;
    if (!OpenWindowRow(db, job, session)) return;
    CF5Set& row = *job.row;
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
          bool workers);

// Whether a frame or divider of the window is a modelled one (its wetted length and its fit
// with the glazing come from its model file, which the program's own settings are read with):
// such a window is read on the calling thread.
bool HasModelledComponents(fenrik::dao::DaoDatabase& db, std::int32_t window) {
  for (const auto& [table, list, column] : {std::tuple{"frame", "FrameList", "FrameID"},
                                            std::tuple{"divider", "DividerList", "DividerID"}}) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT COUNT(*) FROM ") + table +
                                             " WHERE Source = " + std::to_string(kFrameSourceKalde) + " AND ID IN (SELECT " +
                                             column + " FROM " + list + " WHERE ParentID = " + std::to_string(window) + ")");
    const bool modelled = rs.IsEOF() || rs.GetFieldValue(0).AsInt64() != 0;
    rs.Close();
    if (modelled) return true;
  }
  return false;
}

// With workers reading: the window's row on the calling thread; the rest of it is read by its
// worker (ReadOnWorker), which finds a window calculated whole read again. One read again in its
// turn is read here whole and calculated in its turn (with row transactions, calculated whole):
// what it wrote is committed before any window after it is read.
void ReadFirst(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options, const SessionModel& session) {
  if (job.readInTurn && options.rowTransactions) {
    // Read and written in its turn with no window read in between: calculated whole in its row
    // transaction, as one after the other is, with nothing of its reading to undo.
    try {
      if (OpenWindowRow(db, job, session)) job.kind = Job::Kind::Whole;
    } catch (...) {
      job.readError = std::current_exception();
      job.kind = Job::Kind::Done;
    }
    return;
  }
  if (job.readInTurn) {
    // Calculated in its turn: no engine of its on a worker.
    Read(db, job, options, session, false);
    if (job.kind == Job::Kind::Worker) job.kind = Job::Kind::InTurn;
    return;
  }
  // The state's model as ReadRows leaves it: a window calculated whole in its turn uses it.
  try {
    if (!OpenWindowRow(db, job, session)) return;
    if (!options.logBeforeCalc.empty()) AddInfoToDefaultLog(options.logBeforeCalc);
    // With row transactions, a window of modelled components is calculated whole in its turn,
    // after the windows before it are written: found here, before its worker would find it and
    // have it read again with the windows after it. Its reading so far wrote nothing: the
    // windows after it are read on the workers while it waits for its turn, and read again
    // when its turn wrote rows they read.
    if (options.rowTransactions && HasModelledComponents(db, job.id)) {
      job.kind = Job::Kind::Whole;
      job.readPast = true;
      return;
    }
  } catch (...) {
    job.readError = std::current_exception();
    job.kind = Job::Kind::Done;
    return;
  }
  // The shading devices a window calculated in its turn left in the state hold recordsets of
  // this thread's database: they go here, not on the worker.
  ClearShadeDeviceTables();
  job.kind = Job::Kind::Worker;
  job.readOnWorker = true;
}

// The rest of a window's reading on its worker, through the worker's own connection inside one
// read transaction: whether it is chromogenic, Calc's checks and doCalc's model, as ReadRows
// does them, with the areas held in the row rather than stored. A window whose reading would
// write (a refusal that marks a row, a glazing system calculated and stored, a frame's stamp),
// that is chromogenic, refused or throws, or whose engine cannot run apart is read again in its
// turn.
void ReadOnWorker(Job& job, const WindowBulkOptions& options, const SessionModel& session,
                  const std::atomic<std::uint64_t>& sharedCommits) {
  WorkerReader* reader = workerReader;
  if (!reader || !reader->db.IsOpen()) {
    job.readAgain = true;
    return;
  }
  // Taken before the read transaction begins: a commit counted later may not have been seen.
  job.readAfter = sharedCommits.load();
  reader->Fresh(job.readAfter);
  session.CopyTo(TheF4Model());
  {
    const fenrik::dao::DaoDatabase::Reading transaction(reader->db);
    // What the reading's steps open of the frames and glazing systems, for this window alone
    // and inside its read transaction.
    const WindowReadingStore store;
    const std::uint64_t refused = reader->db.RefusedWrites();
    std::uint64_t readingRefused = refused;  // what the reading refused, the evaluation ahead aside
    try {
      CF5Set row(&reader->db);
      if (!OpenWhere(row, "ID=" + std::to_string(job.id)) || !row.FindIndex(job.id, 0, false)) {
        job.readAgain = true;
      } else {
        row.m_HoldAreas = true;
        int chromicLite = -1;
        long chromicGlzSys = -1;
        // A chromogenic window is calculated whole, in its turn.
        if (row.hasChromicsGlazing(chromicLite, chromicGlzSys) || HasModelledComponents(reader->db, job.id) ||
            row.CalcChecks(false, nullptr) != 0) {
          job.readAgain = true;
        } else {
          LogEntry("if(!hasChromicsGlazing(glzIndexHasChromics, glzIDHasChromics))");
          if (row.doCalcModel(false, false, job.steps) != 0 || row.m_AreasNotHeld ||
              !CF5Set::CalcStepsStandAlone(job.steps))
            job.readAgain = true;
          else
            job.areas.From(row);
        }
        // The warnings read what the window's own write leaves as it is; a window whose write
        // changes rows others share finds them again in its turn.
        if (!job.readAgain && options.warnings) {
          const std::uint64_t messages = MessagesOfThisThread();
          try {
            // GetCalcWarnings on the window's row as read here, rather than opened again.
            job.warnings = row.CheckGlazingSystems(false).first;
          } catch (...) {
            job.warnings.reset();
          }
          // What they said would be shown out of its place.
          if (MessagesOfThisThread() != messages) job.readAgain = true;
        }
        readingRefused = reader->db.RefusedWrites();
        if (!job.readAgain && readingRefused == refused) EvaluateCIAhead(reader->db, row, job);
      }
    } catch (...) {
      job.readAgain = true;
    }
    if (readingRefused != refused) job.readAgain = true;
  }
  // Nothing read here is left in the state for another thread.
  if (job.readAgain) ClearShadeDeviceTables();
}

void Read(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options, const SessionModel& session,
          bool workers) {
  if (!options.rowTransactions) {
    // A window written in its turn is written right after its reading: what the reading writes
    // (areas, marks) waits in a transaction level for its turn, which undoes it with a refused
    // write-back. One whose engine runs on a worker has windows read after it before its turn.
    db.BeginTrans();
    ReadRows(db, job, options, session, workers);
    if (job.kind == Job::Kind::Worker) db.CommitTrans();
    else job.readingOpen = true;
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

// With row transactions and workers reading: whether the rows a window's turn committed include
// rows other windows read (rows of other tables than the window's own). Set around a window's
// write on the calling thread.
struct SharedRowWrites {
  bool written = false;
};
using SharedRowWritesBinding = ThreadBinding<SharedRowWrites>;

// The rows of a window's turn in a transaction of their own, rolled back unless the window
// calculates.
class RowTransaction {
 public:
  RowTransaction(fenrik::dao::DaoDatabase& db, bool active) : db_(active ? &db : nullptr) {
    if (!db_) return;
    db_->BeginTrans();
    if (SharedRowWritesBinding::Current()) begun_ = db_->StampBesides(kWindowOwnTables);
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
    if (!db_) return;
    // Stamps are only comparable inside the transaction: the last one is taken before it ends.
    SharedRowWrites* shared = SharedRowWritesBinding::Current();
    if (shared && (!begun_ || db_->StampBesides(kWindowOwnTables) != begun_)) shared->written = true;
    db_->CommitTrans();
    db_ = nullptr;
  }
  // Undoes the rows now; false when there was no transaction to undo them with.
  bool Rollback() {
    if (!db_) return false;
    fenrik::dao::DaoDatabase* db = db_;
    db_ = nullptr;
    db->Rollback();
    return true;
  }
  RowTransaction(const RowTransaction&) = delete;
  RowTransaction& operator=(const RowTransaction&) = delete;

 private:
  fenrik::dao::DaoDatabase* db_;
  std::optional<fenrik::dao::DaoTableStamp> begun_;
};

// Writes a window in its turn on the calling thread; its result.
// The transaction level of a window's reading in its turn (Job::readingOpen), ended with its
// write-back: committed, or undone for a refused window and for a write-back that threw.
class ReadingRows {
 public:
  ReadingRows(fenrik::dao::DaoDatabase& db, Job& job)
      : db_(job.readingOpen ? &db : nullptr), exceptions_(std::uncaught_exceptions()) {
    job.readingOpen = false;
  }
  ~ReadingRows() {
    const bool thrown = std::uncaught_exceptions() > exceptions_;
    try {
      if (thrown) Rollback();
      else Commit();
    } catch (const std::exception& e) {
      AddInfoToDefaultLog(std::string("A window's rows could not be ") + (thrown ? "undone: " : "committed: ") + e.what());
    }
  }
  void Commit() {
    if (!db_) return;
    fenrik::dao::DaoDatabase* db = db_;
    db_ = nullptr;
    db->CommitTrans();
  }
  void Rollback() {
    if (!db_) return;
    fenrik::dao::DaoDatabase* db = db_;
    db_ = nullptr;
    db->Rollback();
  }
  ReadingRows(const ReadingRows&) = delete;
  ReadingRows& operator=(const ReadingRows&) = delete;

 private:
  fenrik::dao::DaoDatabase* db_;
  int exceptions_;
};

// A refused window's rows as they were but for its out-of-date bit (for the batch; the list's
// Calc undoes its whole turn and marks it itself).
void KeepRefusedRows(Job& job, const WindowBulkOptions& options, bool marked) {
  if (marked && !options.rowTransactions && job.row && job.row->IsOpen()) job.row->MarkRefusedRun();
}

// Whether the run marked the window's row out of date (or it was so before).
bool MarkedOutOfDate(const Job& job) { return job.row && (job.row->m_Status & kStatusOutOfDate) != 0; }

int Write(fenrik::dao::DaoDatabase& db, Job& job, const WindowBulkOptions& options) {
  ReadingRows reading(db, job);
  job.messages.Release();
  if (job.readError) std::rethrow_exception(job.readError);
  const CalcStateBinding state(job.state.get());
  switch (job.kind) {
    case Job::Kind::Missing:
      return job.result;
    case Job::Kind::Done:
      if (job.result < 0) {
        const bool marked = MarkedOutOfDate(job);
        reading.Rollback();
        KeepRefusedRows(job, options, marked);
      }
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
  // What the rows were before its write: the condensation index evaluated ahead stands while
  // the write changes none but the window's own.
  const std::optional<fenrik::dao::DaoTableStamp> ownWritesFrom =
      job.readOnWorker && job.ci ? db.StampBesides(kWindowOwnTables) : std::nullopt;
  if (ownWritesFrom) {
    job.row->m_HeldCI = [&db, &job, ownWritesFrom](CF5Set& row) {
      const std::array<float, 22> areas = row.CIAreas();
      if (db.StampBesides(kWindowOwnTables) != ownWritesFrom ||
          std::memcmp(areas.data(), job.ci->evaluation.areas.data(), sizeof(float) * areas.size()) != 0)
        return false;
      job.ci->messages.Release();
      row.StoreCI(job.ci->evaluation, false);
      return true;
    };
  }
  // A refused write-back leaves the library as it was but for the window's out-of-date bit:
  // its rows are written in a transaction of their own, undone unless the window calculates.
  RowTransaction rows(db, true);
  // The areas its reading on a worker computed and held, stored with the results in one write
  // of each row (its engine has run: nothing reads them before).
  if (job.readOnWorker) {
    job.areas.To(*job.row);
    job.row->m_AreasWithResults = true;
    if (job.edges) job.row->m_HeldEdges = &*job.edges;
  }
  // The areas its reading wrote and undid, or held.
  if (options.rowTransactions || job.readOnWorker) {
    job.row->StoreAreas();
    job.row->CalcArea();
  }
  if (job.kind == Job::Kind::InTurn) CF5Set::doCalcEngine(job.steps);
  if (job.error) {
    job.row->StorePendingAreas();
    job.row->StorePendingProjectedArea();
    std::rethrow_exception(job.error);
  }
  int result = -1;
  try {
    result = job.row->doCalcWrite(job.steps, nullptr);
  } catch (...) {
    job.row->StorePendingProjectedArea();
    throw;
  }
  // A write-back refused before the row's last write.
  job.row->StorePendingProjectedArea();
  job.row->CalcFinish();
  if (result >= 0) {
    rows.Commit();
    reading.Commit();
  } else {
    const bool marked = MarkedOutOfDate(job);
    rows.Rollback();
    reading.Rollback();
    KeepRefusedRows(job, options, marked);
  }
  return result;
}

}  // namespace

namespace {
// The glazing systems of the windows' lites whose results a changed record made stale (every
// state of a chromogenic one) are calculated first, one by one on this thread, before anything of the run is read: the windows'
// condensation indexes and reports read those systems' results. One the lists have marked out of
// date already is as stale; one only marked (a refused run, its records unchanged) is left to the
// window's own checks, as a single window's calculation leaves it. A refused system stays stale:
// the windows on it are refused by name (CF5Set::CalcStaleLiteSystems), and not tried again.
void CalcStaleLiteSystems(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids,
                          CF5Set::StaleSystemsTried& tried) {
  if (ids.empty()) return;
  const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
  std::vector<std::int32_t> systems;
  {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [ParentID], [GlzSysID] FROM [GlzSysList] WHERE [ChromicsIndex]=0 AND "
                                         "[ParentID]>=" + std::to_string(*lo) + " AND [ParentID]<=" +
                                         std::to_string(*hi));
    const std::set<std::int32_t> windows(ids.begin(), ids.end());
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.GetFieldValue(0).IsNull() || rs.GetFieldValue(1).IsNull()) continue;
      if (windows.count(rs.GetFieldValue(0).AsLong()) && rs.GetFieldValue(1).AsLong() > 0)
        systems.push_back(rs.GetFieldValue(1).AsLong());
    }
  }
  if (systems.empty()) return;
  // Each looked at here: the windows' own checks take what this found.
  tried.looked.insert(systems.begin(), systems.end());
  for (const resultcurrency::StaleRow& row : resultcurrency::StaleRows(db, resultcurrency::ResultTable::GlazingSystem, systems)) {
    if (row.state != 0) continue;
    CGlzSysRS glzsys(&db);
    if (!glzsys.SelectState(row.id, 0)) continue;
    // The stored bit hides the reason: the referenced records tell.
    const std::string changed = row.marked ? glzsys.ChangedReference() : row.reason;
    if (changed.empty()) continue;
    LogEntry("The glazing system " + std::to_string(row.id) + " is calculated first: " + changed);
    glzsys.Calc(!RunningProgram().m_bCommandLineMode, false, nullptr);
    if (std::string stale = glzsys.ChangedReference(); !stale.empty()) tried.stale[row.id] = std::move(stale);
  }
}
}  // namespace

int CalcWindowBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const WindowBulkOptions& options,
                   CBatchCommit* commits, const std::function<bool(std::int32_t id)>& beforeWindow,
                   const std::function<void(std::int32_t id, int result, int messagesBefore)>& afterWindow) {
  CF5Set::StaleSystemsTried tried;
  CalcStaleLiteSystems(db, ids, tried);
  BulkCalcSteps<Job> steps;
  steps.threads = options.threads < 1 ? 1 : options.threads;
  // The windows' rows land in transactions, however many rows they hold.
  const fenrik::dao::LockLimitForRun wholeWindows;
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
  // Workers read the windows they calculate when what the run writes is committed as it goes,
  // inside no transaction of the caller's, on a file others may read: the run commits its own
  // groups (the command line's, and the list's, whose windows' row transactions are savepoints
  // of the group) or each window's turn commits its rows (row transactions with no transaction
  // open around the run). Nothing of the reading may need the
  // calling thread either (no matrix or debug output, GetMainDatabase of the reading is the
  // run's library). Their connections see what is committed: a window read and written on the
  // calling thread, and one whose write-back wrote rows other windows share, are committed
  // before the windows after it are read, and those read before such a commit are read again.
  CF5Database& mainDatabase = GetMainDatabase();
  const bool runOnMain = &mainDatabase == &db;
  const bool commitsAsItGoes = commits ? db.TransactionDepth() == 1 : options.rowTransactions && db.TransactionDepth() == 0;
  const bool workersRead = workers && commitsAsItGoes && !thePreferences.SpecularMatrixOpticalCalc &&
                           !theDebugOutputFile && session.kelvorDebug == 0 && (runOnMain || !mainDatabase.IsOpen()) &&
                           fenrik::dao::DaoDatabase::ReadableBesides(db);
  // The commits of rows the windows share (a window's reading or write-back may write a glazing
  // system, a frame, a failure mark): a window read on a worker before the last of them is read again.
  std::atomic<std::uint64_t> sharedCommits{0};
  if (workersRead) {
    steps.read = [&](Job& job) { ReadFirst(db, job, options, session); };
    steps.workerRead = [&](Job& job) { ReadOnWorker(job, options, session, sharedCommits); };
    steps.stale = [&](const Job& job) { return job.readAfter != sharedCommits.load(); };
    steps.workerScope = [&db, runOnMain]() -> std::shared_ptr<void> {
      auto* reader = new WorkerReader;
      std::shared_ptr<void> held(reader, [](void* p) {
        workerReader = nullptr;
        delete static_cast<WorkerReader*>(p);
      });
      reader->db.OpenReaderOf(db);
      reader->main = std::make_unique<MainDatabaseOnThread>(runOnMain ? &reader->db : &reader->closed);
      workerReader = reader;
      return held;
    };
  } else {
    steps.read = [&](Job& job) { Read(db, job, options, session, workers); };
  }
  steps.write = [&](Job& job) {
    const int messagesBefore = GetCollectedMessagesLength();
    // The writes of the window's turn to rows others read: with row transactions, as its row
    // transactions find them; otherwise from the stamps before and after inside the group's.
    SharedRowWrites rowWrites;
    const bool watchRows = workersRead && options.rowTransactions;
    const std::optional<fenrik::dao::DaoTableStamp> before =
        workersRead && !watchRows && job.readOnWorker ? db.StampBesides(kWindowOwnTables) : std::nullopt;
    const SharedRowWritesBinding watching(watchRows ? &rowWrites : nullptr);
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
    // read again, inside a transaction or not, unless its row transaction wrote only the window's
    // own rows.
    if (job.kind == Job::Kind::Whole && !(watchRows && !rowWrites.written)) spectra.Clear();
    if (job.kind != Job::Kind::Missing) ++calculated;
    const auto sharedWritten = [&] {
      return watchRows ? rowWrites.written : !before || db.StampBesides(kWindowOwnTables) != before;
    };
    if (options.warnings && result == 0) {
      const bool held = job.readOnWorker && job.warnings && !(workersRead && sharedWritten());
      std::string warnings;
      try {
        warnings = held ? *job.warnings : CF5Set(&db).GetCalcWarnings(job.id);
      } catch (const std::exception& e) {
        // A system the checks cannot read is said, never the end of the run.
        warnings = "Window " + std::to_string(job.id) + ": " + e.what();
      }
      options.warnings(job.id, warnings);
    }
    if (afterWindow) afterWindow(job.id, result, messagesBefore);
    // With row transactions, what a window read on the calling thread read and wrote ahead of its
    // turn was undone, and its turn wrote in its row transaction only: what others read changed
    // when that wrote rows they share.
    const bool sharedChanged = watchRows ? rowWrites.written : !job.readOnWorker || sharedWritten();
    if (workersRead && job.kind != Job::Kind::Missing && sharedChanged) {
      // Without a group, each row transaction has committed itself already.
      if (commits) commits->CommitNow();
      ++sharedCommits;
    }
  };
  if (commits) {
    steps.settleDue = [commits] { return commits->Due(); };
    steps.settled = [commits] { commits->RowDone(); };
  }
  steps.finished = options.finished;
  // What a window calculated in its turn left in a state holds recordsets of this thread's database.
  steps.release = ClearShadeDeviceTables;
  RunBulkCalc(ids, steps);
  return calculated;
}
