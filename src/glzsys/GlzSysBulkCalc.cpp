#include "glzsys/GlzSysBulkCalc.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

struct Job {
  enum class Kind {
    Missing,  // no base row with the ID
    Done,     // refused before the engine; result holds the outcome
    Whole,    // calculated whole by CGlzSysRS::Calc in its turn
    InTurn,   // model built; engine and write-back in its turn on the calling thread
    Worker,   // model built; engine on a worker, write-back in its turn
  };
  std::int32_t id = 0;
  Kind kind = Kind::Missing;
  int result = 0;
  std::unique_ptr<CGlzSysRS> row;
  std::unique_ptr<CalcStateSet> state;
  DeferredMessages messages;
  CGlzSysRS::CalcSteps steps;
  bool computed = false;  // guarded by the pool's mutex
  std::exception_ptr error;
};

// The workers: each takes the next queued job, binds its state and runs the engine.
class EnginePool {
 public:
  explicit EnginePool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~EnginePool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  void Queue(Job* job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(job);
    }
    queued_.notify_one();
  }
  void WaitFor(Job* job) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [job] { return job->computed; });
  }

 private:
  void Work() {
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = queue_.front();
        queue_.pop_front();
      }
      {
        const CalcStateBinding state(job->state.get());
        const DeferredMessagesBinding messages(&job->messages);
        try {
          CGlzSysRS::doCalcEngine(job->steps);
        } catch (...) {
          job->error = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex_);
        job->computed = true;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_, done_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Calc's output state for a system without chromogenic states, for the steps of its row.
struct OutputStateZero {
  int saved = thePreferences.ChromgenicStateIndex_OutputFile;
  OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = 0; }
  ~OutputStateZero() { thePreferences.ChromgenicStateIndex_OutputFile = saved; }
};

// Reads a system on the calling thread: its row, the checks before the calculation and, when
// the engine may run apart from the records, its model, all into the job's own state. Its
// messages are held back for its turn.
void Read(fenrik::dao::DaoDatabase& db, Job& job, const GlzSysBulkOptions& options, bool workers) {
  const CalcStateBinding state(job.state.get());
  const DeferredMessagesBinding messages(&job.messages);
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

int CalcGlzSysBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const GlzSysBulkOptions& options,
                   const std::function<bool(std::int32_t id)>& beforeSystem,
                   const std::function<void(std::int32_t id, int result, int messagesBefore, const CGlzSysRS* row)>& afterSystem) {
  const int threads = std::max(1, options.threads);
  // One thread: each system read, calculated and written before the next, as Calc does.
  const bool workers = threads > 1;
  std::unique_ptr<EnginePool> pool = workers ? std::make_unique<EnginePool>(threads) : nullptr;
  // Systems read ahead: enough to keep every worker busy while the calling thread writes.
  const std::size_t ahead = workers ? static_cast<std::size_t>(threads) + 2 : 1;
  std::deque<std::unique_ptr<Job>> window;
  // The calculation states of finished systems, used again: building one (the model, the
  // optics' spectral tables) costs more than a simple system's calculation. Each system's
  // model building sets what its calculation reads, as for the one state of a serial run.
  std::vector<std::unique_ptr<CalcStateSet>> spareStates;
  // The glasses' spectra are read once for the run; a system calculated whole (chromogenic
  // states may write glass data) makes them read again.
  GlassSpectraScope spectra;
  std::size_t next = 0;
  bool stopped = false;
  int calculated = 0;
  // Jobs still queued when something throws are waited for before their states go.
  struct Drain {
    EnginePool* pool;
    std::deque<std::unique_ptr<Job>>& window;
    ~Drain() {
      if (!pool) return;
      for (auto& job : window)
        if (job->kind == Job::Kind::Worker) pool->WaitFor(job.get());
    }
  } drain{pool.get(), window};

  while (true) {
    // Read ahead while the systems in the window all run apart from the records: a system that
    // is calculated in its turn is a barrier, nothing after it is read before it is written.
    while (!stopped && next < ids.size() && window.size() < ahead &&
           (window.empty() || window.back()->kind == Job::Kind::Worker)) {
      const std::int32_t id = ids[next];
      if (beforeSystem && !beforeSystem(id)) {
        stopped = true;
        break;
      }
      ++next;
      auto job = std::make_unique<Job>();
      job->id = id;
      if (spareStates.empty()) {
        job->state = std::make_unique<CalcStateSet>();
      } else {
        job->state = std::move(spareStates.back());
        spareStates.pop_back();
      }
      Read(db, *job, options, workers);
      if (job->kind == Job::Kind::Worker) pool->Queue(job.get());
      window.push_back(std::move(job));
    }
    if (window.empty()) break;
    std::unique_ptr<Job> job = std::move(window.front());
    window.pop_front();
    if (job->kind == Job::Kind::Worker) pool->WaitFor(job.get());
    const int messagesBefore = GetCollectedMessagesLength();
    int result = -1;
    try {
      result = Write(db, *job, options);
    } catch (const fenrik::dao::DaoException&) {
      throw;
    } catch (const std::exception& e) {
      ShowMessage("Glazing system " + std::to_string(job->id) + ": " + e.what());
      result = -1;
    }
    if (job->kind == Job::Kind::Whole) spectra.Clear();
    const bool found = job->kind != Job::Kind::Missing;
    if (found) ++calculated;
    if (afterSystem) afterSystem(job->id, result, messagesBefore, found ? job->row.get() : nullptr);
    spareStates.push_back(std::move(job->state));
  }
  return calculated;
}
