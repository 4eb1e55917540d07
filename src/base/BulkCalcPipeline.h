#pragma once
// The run of a bulk calculation over many records, several at once on the machine's cores. The
// calling thread owns the database: it reads each record into a calculation state of the
// record's own (CalcStateSet), workers run the engine on those states, and the calling thread
// writes the records' results in the records' order. The messages of a record are held back
// (DeferredMessages) until it is written, so they appear once and in order. A record whose
// engine cannot run apart from the records is calculated in its turn on the calling thread,
// with no record after it read before it is written. A calculation may also leave the costly
// part of a record's reading to the worker that runs its engine (workerRead), through a
// read-only connection of that worker's own; a record whose reading there finds it cannot be
// done apart (it would write) is read again in its turn on the calling thread, and so are the
// records after it that were read ahead of it.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"

// One record of a bulk run; a calculation's item type adds what its reading builds.
struct BulkCalcItem {
  BulkCalcItem() = default;
  BulkCalcItem(const BulkCalcItem&) = delete;
  BulkCalcItem& operator=(const BulkCalcItem&) = delete;
  virtual ~BulkCalcItem() = default;
  // The engine of a record read as Kind::Worker; runs on a worker with the item's state and
  // messages bound.
  virtual void RunEngine() = 0;

  // How the reading found the record, set by it.
  enum class Kind {
    Missing,  // no row with the ID
    Done,     // refused before the engine; result holds the outcome
    Whole,    // calculated whole in its turn
    InTurn,   // model built; engine and write-back in its turn on the calling thread
    Worker,   // model built; engine on a worker, write-back in its turn: the records after it
              // may be read before it is written
  };
  std::int32_t id = 0;
  // Set by the run before the reading: the record is read wholly on the calling thread (one
  // thread, or a record read again in its turn).
  bool readInTurn = false;
  // Set by the reading (of a Worker item, never when readInTurn): the rest of it runs on the
  // worker (BulkCalcSteps::workerRead) before the engine.
  bool readOnWorker = false;
  // Set by workerRead (or by a throw in it): the reading cannot be done on the worker; the
  // record and those after it are read again, on the calling thread in its turn.
  bool readAgain = false;
  // Set by the reading of a record calculated in its turn (not a Worker item) whose reading so
  // far wrote nothing and left nothing that the records after it read: the run reads on past it
  // and queues those for the workers. Before it is written, their engines have all run, so that
  // no worker runs while it is calculated; those read on workers before a write of its that
  // changed what they read are told apart by BulkCalcSteps::stale and read again: the reading
  // of a record past it is left to workerRead, or finds a record as this one. Without stale,
  // the run reads nothing past it.
  bool readPast = false;
  std::function<void()> workerRead;  // the run's workerRead for this item
  std::size_t position = 0;          // the record's place in the run
  std::unique_ptr<CalcStateSet> state;
  DeferredMessages messages;
  Kind kind = Kind::Missing;
  int result = 0;
  std::exception_ptr error;  // what RunEngine threw
  std::atomic<bool> computed{false};  // set by the pool when its engine has run
};

// The workers: each takes the next queued item, binds its state and messages, reads the rest of
// the record when that falls to the worker and runs its engine. scope, when given, is made on
// each worker when it starts and let go on it when the pool ends (what the worker's reading uses).
class BulkCalcPool {
 public:
  explicit BulkCalcPool(int threads, std::function<std::shared_ptr<void>()> scope = {});
  ~BulkCalcPool();
  BulkCalcPool(const BulkCalcPool&) = delete;
  BulkCalcPool& operator=(const BulkCalcPool&) = delete;
  void Queue(BulkCalcItem* item);
  void WaitFor(BulkCalcItem* item);  // by one thread at a time
  // Lets the workers end once nothing is queued, without waiting for them (the pool's end does).
  void Stop();
  // States for the last worker to end to free (given before Stop).
  void Release(std::vector<std::unique_ptr<CalcStateSet>> states);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

template <class Item>
struct BulkCalcSteps {
  // The threads that run the engine; 1 reads, calculates and writes each record before the next.
  int threads = 1;
  // On the calling thread before a record is read; false ends the run there (the records read
  // ahead are still written).
  std::function<bool(std::int32_t id)> before;
  // Reads the record on the calling thread, with the item's state and messages bound.
  std::function<void(Item& item)> read;
  // With workers: the rest of the reading of a record whose read set readOnWorker, on the worker
  // before its engine, with the item's state and messages bound. It must read what the calling
  // thread would read at that point and write nothing; when it cannot, it sets readAgain. It
  // leaves the item's kind as it is (the calling thread looks at it meanwhile).
  std::function<void(Item& item)> workerRead;
  // With workers: asked in a record's turn, after its engine ran, of a record read on a worker:
  // true when what it read may since have been changed by the records written before it (as
  // the calling thread found when writing them); it and those after it are then read again as
  // for readAgain.
  std::function<bool(const Item& item)> stale;
  // With workers: made on each worker as it starts, let go on it at the end of the run (the
  // worker's own database connection for workerRead).
  std::function<std::shared_ptr<void>()> workerScope;
  // Writes the record in its turn on the calling thread (after its engine ran, for a Worker
  // item); shows its messages.
  std::function<void(Item& item)> write;
  // For a calculation whose reading writes rows: when settleDue says so, no record is read until
  // every record read has been written, then settled runs (a commit that falls between records).
  std::function<bool()> settleDue;
  std::function<void()> settled;
  // With workers: builds the objects of a calculation state (bound) that every record's
  // calculation uses. The run's states are so built on the workers, all at once, before the first
  // record is read: their first use costs more than a simple record's calculation, and would
  // otherwise fall on the calling thread, which reads and writes every record.
  std::function<void()> buildState;
  // On the calling thread once every record is written (not when the run ends on a throw),
  // while the workers end and let go of what they hold (their connections): what the caller
  // does at the run's end can fall there.
  std::function<void()> finished;
  // With workers: on the calling thread with each of the run's states bound, at the run's end,
  // before the last worker to end frees the states (freeing them costs more than writing a few
  // records): lets go of what in the state belongs to the calling thread. Without it the states
  // are freed on the calling thread.
  std::function<void()> release;
};

// How many records a run on threads workers reads ahead of the one it writes. The records are
// written in their order, so a worker that is late with the first of them (its core taken by
// another program for a few milliseconds, a record that costs more) holds up the writing; while
// it does, the other workers go on with the records read after it. A few records a worker keep
// them busy through such a wait, up to 64 records in all (each holds its calculation state).
std::size_t BulkCalcReadAhead(int threads);

// Builds count calculation states with build bound to each, on the pool's workers at once.
std::vector<std::unique_ptr<CalcStateSet>> BuildCalcStates(BulkCalcPool& pool, std::size_t count,
                                                           const std::function<void()>& build);

// Runs the steps over the records of ids, in that order.
template <class Item>
void RunBulkCalc(const std::vector<std::int32_t>& ids, const BulkCalcSteps<Item>& steps) {
  const int threads = steps.threads < 1 ? 1 : steps.threads;
  const bool workers = threads > 1;
  std::unique_ptr<BulkCalcPool> pool =
      workers ? std::make_unique<BulkCalcPool>(threads, steps.workerScope) : nullptr;
  // Records read ahead: enough to keep every worker busy while the calling thread writes, or
  // waits for a record that is late.
  const std::size_t ahead = workers ? BulkCalcReadAhead(threads) : 1;
  std::deque<std::unique_ptr<Item>> window;
  // The calculation states of written records, used again: building one (the model, the optics'
  // spectral tables) can cost more than a simple record's calculation. Each record's reading
  // sets what its calculation reads, as for the one state of a serial run.
  std::vector<std::unique_ptr<CalcStateSet>> spareStates;
  // As many as can be in the run at once: the records read ahead and the one being written.
  if (pool && steps.buildState)
    spareStates = BuildCalcStates(*pool, std::min(ahead + 1, ids.size()), steps.buildState);
  std::size_t next = 0;
  std::size_t asked = 0;  // the records before were let through by before
  // The record to be read wholly in its turn on the calling thread (one read again).
  std::size_t inTurn = ids.size();
  bool stopped = false;
  // Items still queued when something throws are waited for before they go.
  struct Drain {
    BulkCalcPool* pool;
    std::deque<std::unique_ptr<Item>>& window;
    ~Drain() {
      if (!pool) return;
      for (auto& item : window)
        if (item->kind == BulkCalcItem::Kind::Worker) pool->WaitFor(item.get());
    }
  } drain{pool.get(), window};

  while (true) {
    if (window.empty() && steps.settleDue && steps.settled && steps.settleDue()) steps.settled();
    // Read ahead while the records read all run apart from the records: one calculated in its
    // turn is a barrier, unless its reading lets the run read past it.
    // Once stopped, the records let through before are still read (again, after one read again).
    const auto readsPast = [&steps](const Item& item) {
      return item.kind == BulkCalcItem::Kind::Worker || (item.readPast && steps.stale);
    };
    while (next < ids.size() && window.size() < ahead &&
           (window.empty() || (readsPast(*window.back()) && !(steps.settleDue && steps.settleDue())))) {
      const std::int32_t id = ids[next];
      if (next >= asked) {
        if (stopped) break;
        if (steps.before && !steps.before(id)) {
          stopped = true;
          break;
        }
        asked = next + 1;
      }
      auto item = std::make_unique<Item>();
      item->id = id;
      item->position = next;
      item->readInTurn = !workers || next == inTurn;
      ++next;
      if (spareStates.empty()) {
        item->state = std::make_unique<CalcStateSet>();
      } else {
        item->state = std::move(spareStates.back());
        spareStates.pop_back();
      }
      {
        const CalcStateBinding state(item->state.get());
        const DeferredMessagesBinding messages(&item->messages);
        steps.read(*item);
      }
      if (!workers && item->kind == BulkCalcItem::Kind::Worker) item->kind = BulkCalcItem::Kind::InTurn;
      if (item->kind != BulkCalcItem::Kind::Worker || item->readInTurn || !steps.workerRead) item->readOnWorker = false;
      if (item->readOnWorker) {
        Item* read = item.get();
        item->workerRead = [&steps, read] { steps.workerRead(*read); };
      }
      if (item->kind == BulkCalcItem::Kind::Worker) pool->Queue(item.get());
      window.push_back(std::move(item));
    }
    if (window.empty()) break;
    std::unique_ptr<Item> item = std::move(window.front());
    window.pop_front();
    if (item->kind == BulkCalcItem::Kind::Worker) pool->WaitFor(item.get());
    if (item->readAgain || (item->readOnWorker && steps.stale && steps.stale(*item))) {
      // What was read ahead of it may depend on what it writes: read again after it.
      for (auto& later : window) {
        if (later->kind == BulkCalcItem::Kind::Worker) pool->WaitFor(later.get());
        spareStates.push_back(std::move(later->state));
      }
      window.clear();
      spareStates.push_back(std::move(item->state));
      next = item->position;
      inTurn = next;
      continue;
    }
    // A record calculated in its turn with records read past it: no worker runs while it is.
    if (pool && item->kind != BulkCalcItem::Kind::Worker)
      for (auto& later : window)
        if (later->kind == BulkCalcItem::Kind::Worker) pool->WaitFor(later.get());
    steps.write(*item);
    spareStates.push_back(std::move(item->state));
  }
  if (pool) {
    if (steps.release) {
      for (auto& state : spareStates) {
        const CalcStateBinding bound(state.get());
        steps.release();
      }
      pool->Release(std::move(spareStates));
      spareStates.clear();
    }
    pool->Stop();
  }
  if (steps.finished) steps.finished();
}
