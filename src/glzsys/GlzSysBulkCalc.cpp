#include "glzsys/GlzSysBulkCalc.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/BulkCalcPipeline.h"
#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"
#include "base/FileAppendQueue.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Preferences.h"
#include "database/F5Database.h"
#include "glzsys/GlassListRS.h"
#include "base/CalcOutputFileJournal.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "platform/orvanta/StandardsFile.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsModel.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoKeyedRows.h"

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

// A system row of the run. It notes, at each update of a row, the row's key and the stamp of
// the table then: while the table's stamp is the same and the row is current, the values it
// holds are the ones stored (nothing wrote the table since, and no transaction ended or rolled
// back).
class RunRow : public CGlzSysRS {
 public:
  // The run opens each system's rows once: they are not kept for another open.
  explicit RunRow(fenrik::dao::DaoDatabase* db) : CGlzSysRS(db) { m_bKeepRows = false; }
  void Update() override {
    const bool added = GetEditMode() == fenrik::dao::dbEditAdd;
    written_.reset();
    CGlzSysRS::Update();
    // An added row is not the current one after its update.
    if (!added) NoteWritten();
  }
  void NoteRowWritten() override {
    written_.reset();
    NoteWritten();
  }
  // Whether the base row of system id as stored carries the failure bit, when this row shows it:
  // it is the system's only row of that key and was written last by this object, with nothing
  // written to the table since. Empty when that cannot be said.
  std::optional<bool> StoredFailure(std::int32_t id) const {
    if (!single || !written_ || !written_->stamp || written_->id != id || written_->state != 0) return std::nullopt;
    if (!IsOpen() || IsBOF() || IsEOF() || GetEditMode() != fenrik::dao::dbEditNone) return std::nullopt;
    if (GetFieldValue(kIdField).AsInt64() != id || GetFieldValue(kStateField).AsInt64() != 0) return std::nullopt;
    if (m_pDatabase->TableStamp("GlzSys") != written_->stamp) return std::nullopt;
    return (GetFieldValue(kStatusField).AsInt64() & kStatusOutOfDate) != 0;
  }
  // As a row made new for the next system: the members and fields are those its open reads.
  void Recycle() {
    if (IsOpen()) Close();
    written_.reset();
    single = false;
    m_strFilter.clear();
    m_strSort.clear();
    m_nDefaultType = fenrik::dao::dbOpenDynaset;
    m_bCheckCacheForDirtyFields = true;
    m_lCurrentID = 1;
    m_bStampPending = false;
  }
  // The open found the system's rows to be its base row alone.
  bool single = false;

 private:
  void NoteWritten() {
    if (!IsBOF() && !IsEOF())
      written_ = Written{GetFieldValue(kIdField).AsInt64(), GetFieldValue(kStateField).AsInt64(),
                         m_pDatabase->TableStamp("GlzSys")};
  }
  static inline const std::string kIdField = "ID";
  static inline const std::string kStateField = "ChromicsIndex";
  static inline const std::string kStatusField = "Status";
  struct Written {
    std::int64_t id = 0, state = 0;
    std::optional<fenrik::dao::DaoTableStamp> stamp;
  };
  std::optional<Written> written_;
};

struct Job : BulkCalcItem {
  // The results file's block is formatted here too, apart from the calling thread.
  void RunEngine() override {
    CGlzSysRS::doCalcEngine(steps);
    CGlzSysRS::FormatResultsCsvAhead(steps);
  }
  std::unique_ptr<RunRow> row;
  CGlzSysRS::CalcSteps steps;
  // A system the calling thread sent to its worker on its keys alone: its base row's rowid (the
  // row not opened then), and the row as the worker read it (its fields and values), on which
  // the write-back's set opens.
  std::int64_t baseRowid = -1;
  std::vector<std::pair<std::string, fenrik::dao::DaoFieldType>> baseFields;
  std::vector<fenrik::dao::DaoVariant> baseValues;
};

// Calc's output state for a system without chromogenic states, for the steps of its row.
struct OutputStateZero {
  int saved = thePreferences.ChromgenicStateIndex_OutputFile;
  OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = 0; }
  ~OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = saved; }
};

// What a worker reads systems through: a read-only connection of its own to the library (which
// GetMainDatabase gives there too), and the run's glass-spectra cache.
struct WorkerReader {
  explicit WorkerReader(GlassSpectraScope* spectra) : spectra(spectra) {}
  CF5Database db;
  CF5Database closed;  // GetMainDatabase on the worker when the run's library is not the main one
  std::unique_ptr<MainDatabaseOnThread> main;
  GlassSpectraScope::OnThread spectra;
  // The checked condition rows of the systems' conditions, kept until another connection commits
  // (made on the worker, which it serves).
  EnvCondScope envConds;
};
thread_local WorkerReader* workerReader = nullptr;

// Which systems of the run may have shading layers, asked of the layer rows of many systems
// ahead at once: the calling thread reads every system's row and would otherwise read its layers
// for this alone. A system none of whose base-state layer rows has a shade flag has none; one that
// has such a row is asked as before (CGlzSysRS::HasShadingLayers, which also looks at the
// layers' places). What was read serves only until a system is written that was not read on a
// worker: the write-back of a system read on a worker writes only its own layer rows, and never
// their parent, state or shade flag; anything else (a system calculated whole, a refusal that
// marks its row) may write any. Inside the transaction it was read in it serves while the
// schema is the same; past the run's commits, while besides those write-backs nothing wrote
// the layer rows through this connection, nothing wrote what the connection cannot put down to
// one table, nothing was rolled back, and no other connection has committed to the file.
class ShadingCandidates {
 public:
  ShadingCandidates(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids) : db_(db), ids_(ids) {}
  // Whether the system at position of the run (ID id) may have shading layers.
  bool Maybe(std::size_t position, std::int32_t id) {
    if (!Current(position) && !Load(position)) return true;
    return all_ || candidates_.count(id) != 0;
  }
  void Forget() { loaded_ = false; }
  // Around the write-back of a system read on a worker: the layer rows' stamp before it, and
  // after it what the write-back wrote to them (its own layer rows).
  std::optional<fenrik::dao::DaoTableStamp> BeforeWriteBack() const {
    return loaded_ ? db_.TableStamp(kTable) : std::nullopt;
  }
  void AfterWriteBack(const std::optional<fenrik::dao::DaoTableStamp>& before) {
    if (!loaded_) return;
    const std::optional<fenrik::dao::DaoTableStamp> now = db_.TableStamp(kTable);
    // Writes that cannot be counted keep what was read to its transaction.
    if (!before || !now || now->schema != before->schema || now->transaction != before->transaction ||
        now->table < before->table) {
      acrossCommits_ = false;
      return;
    }
    writtenBack_ += now->table - before->table;
  }

 private:
  static constexpr std::size_t kAhead = 64;
  static inline const std::string kTable = "GlassList";
  bool Current(std::size_t position) {
    if (!loaded_ || position < from_ || position >= to_) return false;
    const std::optional<fenrik::dao::DaoTableStamp> now = db_.TableStamp(kTable);
    if (!now || now->schema != stamp_.schema) return false;
    // Layer rows written through this connection besides the write-backs.
    const bool counted = acrossCommits_ && now->table == stamp_.table + writtenBack_;
    if (acrossCommits_ && !counted) return false;
    if (now->transaction == stamp_.transaction) return true;
    if (!counted || now->others != stamp_.others || now->otherChanges != stamp_.otherChanges) return false;
    // Another program may have committed between two of the run's transactions.
    if (now->transaction != checkedTransaction_) {
      const std::optional<std::uint64_t> commits = db_.OthersCommitCount();
      if (!commits || *commits != othersCommits_) return false;
      checkedTransaction_ = now->transaction;
    }
    return true;
  }
  bool Load(std::size_t position) {
    loaded_ = false;
    const std::optional<fenrik::dao::DaoTableStamp> stamp = db_.TableStamp(kTable);
    const std::optional<std::uint64_t> commits = db_.OthersCommitCount();
    if (!stamp || !commits) return false;
    from_ = position;
    to_ = std::min(ids_.size(), position + kAhead);
    const auto first = ids_.begin() + static_cast<std::ptrdiff_t>(from_);
    const auto last = ids_.begin() + static_cast<std::ptrdiff_t>(to_);
    const std::unordered_set<std::int32_t> block(first, last);
    const auto [low, high] = std::minmax_element(first, last);
    // The block's IDs as a range when they are about that many (one statement serves every
    // such block), else listed.
    std::string sql = "SELECT ParentID FROM GlassList WHERE ChromicsIndex = 0 AND ShadeFlag <> 0 AND ";
    if (static_cast<std::int64_t>(*high) - *low < static_cast<std::int64_t>(2 * kAhead)) {
      sql += "ParentID >= " + std::to_string(*low) + " AND ParentID <= " + std::to_string(*high);
    } else {
      sql += "ParentID IN (";
      bool firstId = true;
      for (const std::int32_t id : block) {
        if (!firstId) sql += ",";
        firstId = false;
        sql += std::to_string(id);
      }
      sql += ")";
    }
    candidates_.clear();
    all_ = false;
    fenrik::dao::DaoRecordset rows(&db_);
    rows.Open(fenrik::dao::dbOpenForwardOnly, sql);
    for (; !rows.IsEOF(); rows.MoveNext()) {
      const fenrik::dao::DaoVariant parent = rows.GetFieldValue(0);
      const auto kind = parent.GetKind();
      const bool whole = kind == fenrik::dao::DaoVariant::Kind::Long || kind == fenrik::dao::DaoVariant::Kind::Short ||
                         kind == fenrik::dao::DaoVariant::Kind::Byte;
      // A row whose parent is not told apart (a value of another form) leaves every system open.
      if (!whole) {
        all_ = true;
        continue;
      }
      const std::int64_t value = parent.RawInt();
      if (value >= INT32_MIN && value <= INT32_MAX && block.count(static_cast<std::int32_t>(value)) != 0)
        candidates_.insert(static_cast<std::int32_t>(value));
    }
    rows.Close();
    stamp_ = *stamp;
    othersCommits_ = *commits;
    checkedTransaction_ = stamp->transaction;
    writtenBack_ = 0;
    acrossCommits_ = true;
    loaded_ = true;
    return true;
  }
  fenrik::dao::DaoDatabase& db_;
  const std::vector<std::int32_t>& ids_;
  bool loaded_ = false;
  bool all_ = false;
  std::size_t from_ = 0, to_ = 0;
  fenrik::dao::DaoTableStamp stamp_;
  std::uint64_t othersCommits_ = 0;
  std::uint64_t checkedTransaction_ = 0;
  // Layer-row writes of write-backs of systems read on workers since the load.
  std::uint64_t writtenBack_ = 0;
  bool acrossCommits_ = true;
  std::unordered_set<std::int32_t> candidates_;
};

// Whether v is the whole number value, stored as one.
bool HoldsWhole(const fenrik::dao::DaoVariant& v, std::int64_t value) {
  const auto kind = v.GetKind();
  const bool whole = kind == fenrik::dao::DaoVariant::Kind::Long || kind == fenrik::dao::DaoVariant::Kind::Short ||
                     kind == fenrik::dao::DaoVariant::Kind::Byte;
  return whole && v.RawInt() == value;
}

// Whether the row the open set stands on holds the base row's keys of system id as whole numbers.
bool StandsOnBaseRow(const CGlzSysRS& row, std::int32_t id) {
  return HoldsWhole(row.GetFieldValue(std::string("ID")), id) && HoldsWhole(row.GetFieldValue(std::string("ChromicsIndex")), 0);
}

// Opens row on the system's rows and positions on its base state, as OpenWhere and FindIndex
// do, finding the row by its keys' numbers.
bool OpenBaseRow(CGlzSysRS& row, std::int32_t id) {
  if (!OpenWhere(row, "ID=" + std::to_string(id))) return false;
  const std::initializer_list<std::pair<const char*, std::int64_t>> keys = {{"ID", id}, {"ChromicsIndex", 0}};
  // The open stands on the set's first row, its members loaded: when that row holds the keys as
  // whole numbers, it is the row the find finds, which would load the same members again.
  if (StandsOnBaseRow(row, id)) return true;
  if (row.FindFirstEqual(keys)) return true;
  row.Requery();
  return row.FindFirstEqual(keys);
}

// What the reading of a system on the calling thread needs of its rows, read by one kept
// statement instead of the whole rows: present when the system's rows are its base row alone
// (as OpenBaseRow finds it), with that row's rowid and model options as the set's member holds them.
struct BaseKeys {
  std::int64_t rowid = 0;
  std::int16_t modelOptions = 0;
};
std::optional<BaseKeys> ReadBaseKeys(fenrik::dao::DaoDatabase& db, std::int32_t id) {
  fenrik::dao::DaoKeyedRows rows(&db, "GlzSys", {"ID"}, {"ID", "ChromicsIndex", "ModelOptions"});
  if (!rows.IsUsable()) return std::nullopt;
  const std::vector<fenrik::dao::DaoKeyedRows::Row>& found = rows.Select({id});
  if (found.size() != 1 || !HoldsWhole(found[0].values[0], id) || !HoldsWhole(found[0].values[1], 0)) return std::nullopt;
  return BaseKeys{found[0].rowid, found[0].values[2].AsShort()};
}

// The base row of a system sent to its worker on its keys, opened for the write-back: on the row
// the worker read, which the table still holds (a system's own rows are written in its turn
// alone), else read here. False when the system has no base row.
bool OpenSentRow(Job& job) {
  RunRow& row = *job.row;
  if (!job.baseValues.empty()) {
    row.m_strFilter = "ID=" + std::to_string(job.id);
    if (row.OpenOnRow(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, "", job.baseRowid, job.baseFields, std::move(job.baseValues)) &&
        StandsOnBaseRow(row, job.id)) {
      row.single = true;
      return true;
    }
  }
  if (!OpenBaseRow(row, job.id)) return false;
  row.single = row.GetRecordCount() == 1;
  return true;
}

// Reads a system on the calling thread: its row, the checks before the calculation and, when
// the engine may run apart from the records, its model, all into the job's own state (bound by
// the run, which also holds its messages back for its turn). With workers reading, a system
// found to be calculated apart is read no further here: its worker reads it.
void Read(fenrik::dao::DaoDatabase& db, Job& job, const GlzSysBulkOptions& options, bool workers,
          bool workersRead, ShadingCandidates* shading, std::vector<std::unique_ptr<RunRow>>& spareRows) {
  if (spareRows.empty()) {
    job.row = std::make_unique<RunRow>(&db);
  } else {
    job.row = std::move(spareRows.back());
    spareRows.pop_back();
  }
  RunRow& row = *job.row;
  // A system that goes to its worker whole is told by its keys and options (with the shading
  // candidates); its row is opened for its write-back on what the worker reads.
  if (workers && workersRead && !job.readInTurn && shading) {
    if (const std::optional<BaseKeys> keys = ReadBaseKeys(db, job.id);
        keys && (keys->modelOptions & (kModelOptionChromogenic | kModelOptionDeflection)) == 0 &&
        !shading->Maybe(job.position, job.id)) {
      ClearShadeDeviceTables();
      job.kind = Job::Kind::Worker;
      job.readOnWorker = true;
      job.baseRowid = keys->rowid;
      return;
    }
  }
  if (!OpenBaseRow(row, job.id)) {
    job.kind = Job::Kind::Missing;
    job.result = -1;
    return;
  }
  row.single = row.GetRecordCount() == 1;
  if (row.GetChromogenicOption() || row.HasModelOption1() ||
      ((!shading || shading->Maybe(job.position, job.id)) && row.HasShadingLayers())) {
    job.kind = Job::Kind::Whole;
    return;
  }
  if (workers && workersRead && !job.readInTurn) {
    // The shading devices a system calculated whole left in the state hold recordsets of this
    // thread's database: they go here, not on the worker.
    ClearShadeDeviceTables();
    job.kind = Job::Kind::Worker;
    job.readOnWorker = true;
    return;
  }
  // The reading below may write (a failure marks the row).
  if (shading) shading->Forget();
  UseGlzSysTexts();
  int layerID = -1;
  // A refused reading leaves the rows as they were (rows its readers would add), but for the
  // system's out-of-date bit.
  CGlzSysRowTransaction reading(row.m_pDatabase);
  const int prepared = row.prepareCalc(&layerID);
  if (prepared != 0) {
    reading.Rollback();
    row.MarkRolledBackFailure();
    job.kind = Job::Kind::Done;
    job.result = prepared;
    return;
  }
  Log("CGlzSysRS::Calc starts");
  const OutputStateZero output;
  if (row.doCalcModel(options.interactive, options.angular, false, job.steps) != 0) {
    reading.Rollback();
    row.MarkRolledBackFailure();
    job.kind = Job::Kind::Done;
    job.result = -1;
    Log("CGlzSysRS::Calc failed");
    return;
  }
  reading.Commit();
  job.kind = workers && row.CalcStepsStandAlone() ? Job::Kind::Worker : Job::Kind::InTurn;
}

// The rest of the reading of a system on its worker, through the worker's own connection inside
// one read transaction: the checks before the calculation and the model, as Read does them. A
// system whose reading would write (a failure marks its row), whose engine cannot run apart or
// whose file cannot be read now is read again in its turn.
void ReadOnWorker(Job& job, const GlzSysBulkOptions& options) {
  WorkerReader* reader = workerReader;
  if (!reader || !reader->db.IsOpen()) {
    job.readAgain = true;
    return;
  }
  const fenrik::dao::DaoDatabase::Reading transaction(reader->db);
  const std::uint64_t refused = reader->db.RefusedWrites();
  CGlzSysRS row(&reader->db);
  if (!OpenBaseRow(row, job.id)) {
    job.readAgain = true;
    return;
  }
  // The row as read, for the write-back's set of a system sent on its keys.
  if (job.baseRowid >= 0 && row.GetRecordCount() == 1) {
    const int fields = row.GetFieldCount();
    job.baseFields.reserve(static_cast<std::size_t>(fields));
    job.baseValues.reserve(static_cast<std::size_t>(fields));
    for (int f = 0; f < fields; ++f) {
      const fenrik::dao::DaoFieldInfo& info = row.GetFieldInfo(f);
      job.baseFields.emplace_back(info.name, info.type);
      job.baseValues.push_back(row.GetFieldValue(f));
    }
  }
  UseGlzSysTexts();
  int layerID = -1;
  if (row.prepareCalc(&layerID) != 0) {
    job.readAgain = true;
    return;
  }
  Log("CGlzSysRS::Calc starts");
  // No OutputStateZero here: a global, and the model of a system calculated apart never reads it.
  if (row.doCalcModel(options.interactive, options.angular, false, job.steps) != 0 || !row.CalcStepsStandAlone() ||
      reader->db.RefusedWrites() != refused)
    job.readAgain = true;
}

// Writes a system in its turn on the calling thread; its result.
int Write(fenrik::dao::DaoDatabase& db, Job& job, const GlzSysBulkOptions& options) {
  job.messages.Release();
  // A system that may write its files directly (matrix dumps) finds them as written before it.
  if (job.kind != Job::Kind::Worker) FlushFileAppends();
  switch (job.kind) {
    case Job::Kind::Missing:
    case Job::Kind::Done:
      return job.result;
    case Job::Kind::Whole: {
      const CalcStateBinding state(job.state.get());
      if (!options.wholeInTransaction) return job.row->Calc(options.interactive, options.angular, nullptr);
      CGlzSysRowTransaction transaction(&db);
      const int result = job.row->Calc(options.interactive, options.angular, nullptr);
      if (result >= 0) {
        transaction.Commit();
      } else {
        // The refusal's out-of-date mark went with the rollback: set again, alone.
        transaction.Rollback();
        job.row->MarkRolledBackFailure();
      }
      return result;
    }
    case Job::Kind::InTurn:
    case Job::Kind::Worker:
      break;
  }
  const CalcStateBinding state(job.state.get());
  const OutputStateZero output;
  CGlzSysRowTransaction transaction(&db);
  // The results CSV line of a refused row goes with its rows, as in Calc.
  CCalcOutputFileJournal files;
  if (job.kind == Job::Kind::InTurn) CGlzSysRS::doCalcEngine(job.steps);
  if (job.error) std::rethrow_exception(job.error);
  const int result = job.row->doCalcWrite(job.steps, nullptr, transaction);
  if (result == 0) files.Commit();
  Log(result == 0 ? "CGlzSysRS::Calc successed" : "CGlzSysRS::Calc failed");
  return result;
}

}  // namespace

std::optional<bool> GlzSysStoredFailure(const CGlzSysRS& row, std::int32_t id) {
  if (row.GetChromogenicOption()) return std::nullopt;
  const auto* runRow = dynamic_cast<const RunRow*>(&row);
  return runRow ? runRow->StoredFailure(id) : std::nullopt;
}

void BuildGlzSysCalcState() {
  TheF4Model();
  TheF4Engine();
  TheEngineState();
  TheOpticsModel();
  TheOpticsContext();
}

int CalcGlzSysBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const GlzSysBulkOptions& options,
                   const std::function<bool(std::int32_t id)>& beforeSystem,
                   const std::function<void(std::int32_t id, int result, int messagesBefore, const CGlzSysRS* row)>& afterSystem) {
  BulkCalcSteps<Job> steps;
  steps.threads = std::max(1, options.threads);
  // One thread: each system read, calculated and written before the next, as Calc does.
  const bool workers = steps.threads > 1;
  // The glasses' spectra are read once for the run; a system calculated whole (chromogenic
  // states may write glass data) makes them read again.
  GlassSpectraScope spectra;
  // The environmental conditions' rows are read and checked once for the systems that share
  // them, while their table is unchanged.
  const EnvCondScope envConds;
  // The standards file is looked at once for the run, not for every average of every system.
  const orvanta::StandardsFileRun standards;
  int calculated = 0;
  steps.before = beforeSystem;
  steps.buildState = BuildGlzSysCalcState;
  // Workers read the systems they calculate when nothing of the run's reading needs the calling
  // thread (no matrix or debug output, GetMainDatabase of the reading is the run's library) and
  // their connections see what it would: the run commits its groups itself, inside no
  // transaction of the caller's, or, with no group commits and no transaction open around the
  // run (the list's Calc), every row it writes is committed as it is written (each system's
  // write-back in its row transaction); and the file is not locked for the program alone. What
  // they do not see are the systems' own results written since the last commit, which no other
  // system's reading reads.
  CF5Database& mainDatabase = GetMainDatabase();
  const bool runOnMain = &mainDatabase == &db;
  const bool commitsAsItGoes = db.TransactionDepth() == (options.commitGroup ? 1 : 0);
  const bool workersRead = workers && commitsAsItGoes && !thePreferences.SpecularMatrixOpticalCalc &&
                           !theDebugOutputFile && (runOnMain || !mainDatabase.IsOpen()) &&
                           fenrik::dao::DaoDatabase::ReadableBesides(db);
  // With workers reading, the calling thread reads no more of a system than its row and whether
  // it is calculated whole: it asks the layers of many systems at once whether they may be
  // shading systems.
  std::optional<ShadingCandidates> shading;
  if (workersRead) shading.emplace(db, ids);
  // The rows of systems written, opened again for systems read after them: a row object binds
  // its members to the fields once. Rows the calculation of a whole system used are not kept.
  std::vector<std::unique_ptr<RunRow>> spareRows;
  // Each system's state takes the session's debug switch: with it the engine traces its solver
  // calls into the debug output file, as a window's calculation does.
  const int kelvorDebug = TheF4Model().KelvorDebug;
  steps.read = [&, kelvorDebug](Job& job) {
    TheF4Model().KelvorDebug = kelvorDebug;
    Read(db, job, options, workers, workersRead, shading ? &*shading : nullptr, spareRows);
  };
  if (workersRead) {
    steps.workerRead = [&, kelvorDebug](Job& job) {
      TheF4Model().KelvorDebug = kelvorDebug;
      ReadOnWorker(job, options);
    };
    steps.workerScope = [&db, runOnMain, &spectra]() -> std::shared_ptr<void> {
      auto* reader = new WorkerReader(&spectra);
      std::shared_ptr<void> held(reader, [](void* p) {
        workerReader = nullptr;
        delete static_cast<WorkerReader*>(p);
      });
      reader->db.OpenReaderOf(db);
      reader->main = std::make_unique<MainDatabaseOnThread>(runOnMain ? &reader->db : &reader->closed);
      workerReader = reader;
      return held;
    };
  }
  steps.write = [&](Job& job) {
    const int messagesBefore = GetCollectedMessagesLength();
    int result = -1;
    const std::optional<fenrik::dao::DaoTableStamp> shadingBefore =
        shading && job.readOnWorker ? shading->BeforeWriteBack() : std::nullopt;
    try {
      if (job.readOnWorker && job.row && !job.row->IsOpen() && !OpenSentRow(job)) {
        job.kind = Job::Kind::Missing;
        job.result = -1;
      }
      result = Write(db, job, options);
    } catch (const fenrik::dao::DaoException&) {
      throw;
    } catch (const std::exception& e) {
      ShowMessage("Glazing system " + std::to_string(job.id) + ": " + e.what());
      result = -1;
    }
    // What the write-back wrote, before anything else writes or commits.
    if (shading && job.readOnWorker) shading->AfterWriteBack(shadingBefore);
    // No system is being read then: one calculated whole is read and written before the next.
    if (job.kind == Job::Kind::Whole) spectra.Clear();
    const bool found = job.kind != Job::Kind::Missing;
    if (found) ++calculated;
    if (afterSystem) afterSystem(job.id, result, messagesBefore, found ? job.row.get() : nullptr);
    // What it wrote (a chromogenic system's glass data, a failure mark) is there for the workers
    // that read the systems after it.
    if (workersRead && found && !job.readOnWorker && options.commitGroup) options.commitGroup();
    if (shading && !job.readOnWorker) shading->Forget();
    if (job.row && (job.kind == Job::Kind::Worker || job.kind == Job::Kind::InTurn)) {
      job.row->Recycle();
      spareRows.push_back(std::move(job.row));
    }
  };
  steps.finished = options.finished;
  // What a system calculated whole left in a state holds recordsets of this thread's database.
  steps.release = ClearShadeDeviceTables;
  RunBulkCalc(ids, steps);
  return calculated;
}
