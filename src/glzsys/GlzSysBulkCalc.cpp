#include "glzsys/GlzSysBulkCalc.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "base/BulkCalcPipeline.h"
#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"
#include "base/FileAppendQueue.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "platform/orvanta/StandardsFile.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsModel.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

struct Job : BulkCalcItem {
  void RunEngine() override { CGlzSysRS::doCalcEngine(steps); }
  std::unique_ptr<CGlzSysRS> row;
  CGlzSysRS::CalcSteps steps;
};

// Calc's output state for a system without chromogenic states, for the steps of its row.
struct OutputStateZero {
  int saved = thePreferences.ChromgenicStateIndex_OutputFile;
  OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = 0; }
  ~OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = saved; }
};

// Reads a system on the calling thread: its row, the checks before the calculation and, when
// the engine may run apart from the records, its model, all into the job's own state (bound by
// the run, which also holds its messages back for its turn).
void Read(fenrik::dao::DaoDatabase& db, Job& job, const GlzSysBulkOptions& options, bool workers) {
  job.row = std::make_unique<CGlzSysRS>(&db);
  CGlzSysRS& row = *job.row;
  if (!OpenWhere(row, "ID=" + std::to_string(job.id)) || !row.FindIndex(job.id, 0, false)) {
    job.kind = Job::Kind::Missing;
    job.result = -1;
    return;
  }
  if (row.GetChromogenicOption() || row.HasModelOption1() || row.HasShadingLayers()) {
    job.kind = Job::Kind::Whole;
    return;
  }
  UseGlzSysTexts();
  int layerID = -1;
  const int prepared = row.prepareCalc(&layerID);
  if (prepared != 0) {
    job.kind = Job::Kind::Done;
    job.result = prepared;
    return;
  }
  Log("CGlzSysRS::Calc starts");
  const OutputStateZero output;
  if (row.doCalcModel(options.interactive, options.angular, false, job.steps) != 0) {
    job.kind = Job::Kind::Done;
    job.result = -1;
    Log("CGlzSysRS::Calc failed");
    return;
  }
  job.kind = workers && row.CalcStepsStandAlone() ? Job::Kind::Worker : Job::Kind::InTurn;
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
      if (result >= 0) transaction.Commit();
      return result;
    }
    case Job::Kind::InTurn:
    case Job::Kind::Worker:
      break;
  }
  const CalcStateBinding state(job.state.get());
  const OutputStateZero output;
  CGlzSysRowTransaction transaction(&db);
  if (job.kind == Job::Kind::InTurn) CGlzSysRS::doCalcEngine(job.steps);
  if (job.error) std::rethrow_exception(job.error);
  const int result = job.row->doCalcWrite(job.steps, nullptr, transaction);
  Log(result == 0 ? "CGlzSysRS::Calc successed" : "CGlzSysRS::Calc failed");
  return result;
}

}  // namespace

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
  // The standards file is looked at once for the run, not for every average of every system.
  const orvanta::StandardsFileRun standards;
  int calculated = 0;
  steps.before = beforeSystem;
  steps.buildState = BuildGlzSysCalcState;
  steps.read = [&](Job& job) { Read(db, job, options, workers); };
  steps.write = [&](Job& job) {
    const int messagesBefore = GetCollectedMessagesLength();
    int result = -1;
    try {
      result = Write(db, job, options);
    } catch (const fenrik::dao::DaoException&) {
      throw;
    } catch (const std::exception& e) {
      ShowMessage("Glazing system " + std::to_string(job.id) + ": " + e.what());
      result = -1;
    }
    if (job.kind == Job::Kind::Whole) spectra.Clear();
    const bool found = job.kind != Job::Kind::Missing;
    if (found) ++calculated;
    if (afterSystem) afterSystem(job.id, result, messagesBefore, found ? job.row.get() : nullptr);
  };
  RunBulkCalc(ids, steps);
  return calculated;
}
