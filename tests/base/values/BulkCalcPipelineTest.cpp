// The bulk run: records read, calculated on the workers and written in their order; the
// calculation states built ahead on the workers are the ones the records then use, each built
// once, so that nothing of that building falls on the calling thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/BulkCalcPipeline.h"
#include "base/CalcStateSet.h"

namespace {

// What a calculation keeps in its state: built once per state, used by every record after.
struct Scratch {
  std::thread::id builtOn;
  int builds = 0;
  std::int64_t last = 0;
};

struct Item : BulkCalcItem {
  std::int64_t value = 0;
  CalcStateSet* usedState = nullptr;
  void RunEngine() override {
    Scratch& scratch = CurrentCalcState<Scratch>();
    scratch.last = value * value;
    value = scratch.last;
    usedState = &CurrentCalcStateSet();
  }
};

struct Outcome {
  std::vector<std::int32_t> written;
  std::vector<std::int64_t> values;
  std::set<CalcStateSet*> states;
  int buildsOnCaller = 0, buildsTotal = 0, statesBuiltTwice = 0;
};

Outcome RunRecords(int threads, bool build, int records) {
  std::vector<std::int32_t> ids;
  for (int i = 1; i <= records; ++i) ids.push_back(i * 3);
  Outcome out;
  std::mutex mutex;
  const std::thread::id caller = std::this_thread::get_id();
  BulkCalcSteps<Item> steps;
  steps.threads = threads;
  if (build)
    steps.buildState = [&] {
      Scratch& scratch = CurrentCalcState<Scratch>();
      std::lock_guard lock(mutex);
      ++scratch.builds;
      ++out.buildsTotal;
      scratch.builtOn = std::this_thread::get_id();
      if (scratch.builtOn == caller) ++out.buildsOnCaller;
    };
  steps.read = [](Item& item) {
    item.value = item.id;
    item.kind = BulkCalcItem::Kind::Worker;
  };
  steps.write = [&](Item& item) {
    if (item.kind == BulkCalcItem::Kind::InTurn) item.RunEngine();
    out.written.push_back(item.id);
    out.values.push_back(item.value);
    out.states.insert(item.usedState);
    const CalcStateBinding binding(item.state.get());
    if (CurrentCalcState<Scratch>().builds > 1) ++out.statesBuiltTwice;
  };
  RunBulkCalc(ids, steps);
  return out;
}

TEST(BulkCalcPipeline, StatesBuiltOnTheWorkersAreTheOnesTheRecordsUseInTheirOrder) {
  const Outcome one = RunRecords(1, true, 200);
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const Outcome many = RunRecords(threads, true, 200);
    EXPECT_EQ(many.written, one.written);
    EXPECT_EQ(many.values, one.values);
    // Built ahead for every record that can be in the run at once, none on the calling thread,
    // none twice; the records used no state besides those.
    const std::size_t inRun = BulkCalcReadAhead(threads) + 1;
    EXPECT_EQ(static_cast<std::size_t>(many.buildsTotal), inRun);
    EXPECT_EQ(many.buildsOnCaller, 0);
    EXPECT_EQ(many.statesBuiltTwice, 0);
    EXPECT_LE(many.states.size(), inRun);
  }
  // One thread builds nothing ahead: its one state is built where it is first used.
  EXPECT_EQ(one.buildsTotal, 0);
  for (std::size_t i = 0; i < one.written.size(); ++i)
    EXPECT_EQ(one.values[i], static_cast<std::int64_t>(one.written[i]) * one.written[i]);
}

TEST(BulkCalcPipeline, ARunWithoutABuildStepOrWithFewRecordsWritesEveryRecordOnce) {
  for (const int records : {0, 1, 3, 50}) {
    SCOPED_TRACE(records);
    const Outcome plain = RunRecords(8, false, records);
    const Outcome built = RunRecords(8, true, records);
    EXPECT_EQ(plain.written.size(), static_cast<std::size_t>(records));
    // No more states built than records.
    EXPECT_LE(built.buildsTotal, records);
    EXPECT_EQ(built.written, plain.written);
    EXPECT_EQ(built.values, plain.values);
  }
}

// What the caller does at the run's end (its last commit) follows the last record's write, once,
// on the calling thread, while the workers end; a run that throws ends without it.
TEST(BulkCalcPipeline, TheFinishFollowsTheLastWriteOnceAndNotARunThatThrows) {
  for (const int threads : {1, 3, 8}) {
    for (const int records : {0, 1, 40}) {
      for (const int throwAt : {0, 1, 17}) {
        if (throwAt > records) continue;
        SCOPED_TRACE(testing::Message() << threads << " threads, " << records << " records, throw at " << throwAt);
        std::vector<std::int32_t> ids;
        for (int i = 1; i <= records; ++i) ids.push_back(i * 5);
        std::vector<std::int32_t> written;
        std::vector<std::size_t> writtenAtFinish;
        std::thread::id finishedOn;
        BulkCalcSteps<Item> steps;
        steps.threads = threads;
        steps.read = [](Item& item) {
          item.value = item.id;
          item.kind = BulkCalcItem::Kind::Worker;
        };
        steps.write = [&](Item& item) {
          if (item.kind == BulkCalcItem::Kind::InTurn) item.RunEngine();
          if (static_cast<int>(written.size()) + 1 == throwAt) throw std::runtime_error("write failed");
          written.push_back(item.id);
        };
        steps.finished = [&] {
          writtenAtFinish.push_back(written.size());
          finishedOn = std::this_thread::get_id();
        };
        if (throwAt == 0) {
          RunBulkCalc(ids, steps);
          EXPECT_EQ(written, ids);
          EXPECT_EQ(writtenAtFinish, std::vector<std::size_t>{ids.size()});
          EXPECT_EQ(finishedOn, std::this_thread::get_id());
        } else {
          EXPECT_THROW(RunBulkCalc(ids, steps), std::runtime_error);
          EXPECT_EQ(written.size(), static_cast<std::size_t>(throwAt - 1));
          EXPECT_TRUE(writtenAtFinish.empty());
        }
      }
    }
  }
}

// A state's object that notes the thread it is freed on.
struct FreedOn {
  static inline std::mutex mutex;
  static inline std::vector<std::thread::id> threads;
  ~FreedOn() {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
  }
};

// At the run's end each state is let go of on the calling thread with it bound, then freed by
// one worker, the last to end; a run that gives nothing to let go of frees its states on the
// calling thread.
TEST(BulkCalcPipeline, TheStatesAreFreedByTheLastWorkerOnceLetGoOfOnTheCallingThread) {
  for (const int threads : {2, 8}) {
    for (const bool release : {true, false}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << (release ? "released" : "not released"));
      FreedOn::threads.clear();
      std::vector<std::int32_t> ids;
      for (int i = 1; i <= 60; ++i) ids.push_back(i);
      std::set<CalcStateSet*> released;
      int releasedUnbound = 0;
      BulkCalcSteps<Item> steps;
      steps.threads = threads;
      steps.buildState = [] { CurrentCalcState<FreedOn>(); };
      steps.read = [](Item& item) {
        item.value = item.id;
        item.kind = BulkCalcItem::Kind::Worker;
      };
      steps.write = [](Item&) {};
      if (release)
        steps.release = [&] {
          if (!BoundCalcStateSet()) ++releasedUnbound;
          released.insert(BoundCalcStateSet());
        };
      RunBulkCalc(ids, steps);
      const auto caller = std::this_thread::get_id();
      const auto onCaller = std::count(FreedOn::threads.begin(), FreedOn::threads.end(), caller);
      // one state for every record that can be in the run at once
      EXPECT_EQ(FreedOn::threads.size(), std::min(BulkCalcReadAhead(threads) + 1, ids.size()));
      if (release) {
        EXPECT_EQ(released.size(), FreedOn::threads.size());
        EXPECT_EQ(releasedUnbound, 0);
        EXPECT_EQ(onCaller, 0);
        EXPECT_EQ(std::set<std::thread::id>(FreedOn::threads.begin(), FreedOn::threads.end()).size(), 1u);
      } else {
        EXPECT_EQ(onCaller, static_cast<std::ptrdiff_t>(FreedOn::threads.size()));
      }
    }
  }
}

// A library of values that records read and write, its statements one at a time (as the
// database serialises them). A record's reading reads the value of its own ID; a record of the
// kind that writes while it is read (ID a multiple of 7) adds its ID to the values of the next
// three records' IDs, which are then read ahead of it and must be read again after it.
struct Library {
  std::mutex mutex;
  std::map<std::int32_t, std::int64_t> values;
  std::int64_t Get(std::int32_t id) {
    std::lock_guard lock(mutex);
    return values[id];
  }
  void Add(std::int32_t id, std::int64_t delta) {
    std::lock_guard lock(mutex);
    values[id] += delta;
  }
};

struct ReadOutcome {
  std::vector<std::int32_t> asked, written;
  std::vector<std::int64_t> values;
  std::vector<int> results;
  int readOnWorkers = 0, readOnCaller = 0, scopesMade = 0, scopesLetGoElsewhere = 0;
};

ReadOutcome RunReadingRecords(int threads, int records) {
  std::vector<std::int32_t> ids;
  for (int i = 1; i <= records; ++i) ids.push_back(i);
  Library library;
  for (std::int32_t id : ids) library.values[id] = 10 * id;
  ReadOutcome out;
  std::mutex mutex;
  const std::thread::id caller = std::this_thread::get_id();
  const auto writesWhileRead = [](std::int32_t id) { return id % 7 == 0; };
  // A read in full: the record's value; one that writes does so and is refused (a barrier).
  const auto readFully = [&](Item& item) {
    if (writesWhileRead(item.id)) {
      for (std::int32_t later = item.id + 1; later <= item.id + 3; ++later) library.Add(later, item.id);
      item.kind = BulkCalcItem::Kind::Done;
      item.result = -static_cast<int>(item.id);
      return;
    }
    item.value = library.Get(item.id);
    item.kind = BulkCalcItem::Kind::Worker;
  };
  BulkCalcSteps<Item> steps;
  steps.threads = threads;
  steps.before = [&](std::int32_t id) {
    out.asked.push_back(id);
    return true;
  };
  steps.read = [&](Item& item) {
    if (item.readInTurn) {
      readFully(item);
      std::lock_guard lock(mutex);
      ++out.readOnCaller;
      return;
    }
    item.kind = BulkCalcItem::Kind::Worker;
    item.readOnWorker = true;
  };
  steps.workerRead = [&](Item& item) {
    {
      std::lock_guard lock(mutex);
      if (std::this_thread::get_id() != caller) ++out.readOnWorkers;
    }
    // Its reading would write: the worker leaves it to the calling thread.
    if (writesWhileRead(item.id)) {
      item.readAgain = true;
      return;
    }
    item.value = library.Get(item.id);
  };
  steps.workerScope = [&]() -> std::shared_ptr<void> {
    {
      std::lock_guard lock(mutex);
      ++out.scopesMade;
    }
    const std::thread::id madeOn = std::this_thread::get_id();
    return std::shared_ptr<void>(new int(0), [&out, &mutex, madeOn](void* p) {
      delete static_cast<int*>(p);
      std::lock_guard lock(mutex);
      if (std::this_thread::get_id() != madeOn) ++out.scopesLetGoElsewhere;
    });
  };
  steps.write = [&](Item& item) {
    if (item.kind == BulkCalcItem::Kind::InTurn) item.RunEngine();
    out.written.push_back(item.id);
    out.values.push_back(item.kind == BulkCalcItem::Kind::Done ? 0 : item.value);
    out.results.push_back(item.result);
    // Writing a record changes its own value only, which nothing after it reads.
    library.Add(item.id, 1);
  };
  RunBulkCalc(ids, steps);
  return out;
}

TEST(BulkCalcPipeline, RecordsReadOnTheWorkersGetWhatTheCallingThreadWouldHaveRead) {
  const ReadOutcome one = RunReadingRecords(1, 100);
  // One thread reads everything itself.
  EXPECT_EQ(one.readOnWorkers, 0);
  EXPECT_EQ(one.readOnCaller, 100);
  EXPECT_EQ(one.scopesMade, 0);
  // The records after one that writes while it is read see its writes (the engine squares).
  EXPECT_EQ(one.values[7], (80 + 7) * (80 + 7));
  EXPECT_EQ(one.values[15], (160 + 14) * (160 + 14));
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const ReadOutcome many = RunReadingRecords(threads, 100);
    EXPECT_EQ(many.written, one.written);
    EXPECT_EQ(many.values, one.values);
    EXPECT_EQ(many.results, one.results);
    // Each record let through once, in order, though some were read twice.
    EXPECT_EQ(many.asked, one.asked);
    // The plain records were read on the workers; those that write, on the calling thread.
    EXPECT_GE(many.readOnWorkers, 100 - 14);
    EXPECT_GE(many.readOnCaller, 14);
    EXPECT_LT(many.readOnCaller, 100);
    // One scope a worker, let go where it was made.
    EXPECT_EQ(many.scopesMade, threads);
    EXPECT_EQ(many.scopesLetGoElsewhere, 0);
  }
}

}  // namespace

// The pool's workers sleep when nothing is queued for a while and watch the queue otherwise; an
// item queued in either case, alone or in a burst, is computed once, off the calling thread, and
// waiting for it returns whichever item is waited for first.
TEST(BulkCalcPool, ItemsQueuedInBurstsOrAfterTheWorkersSleptAreEachComputedOnce) {
  struct Counted : BulkCalcItem {
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    void RunEngine() override {
      ++runs;
      ranOn = std::this_thread::get_id();
    }
  };
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::vector<std::unique_ptr<Counted>> items;
    {
      BulkCalcPool pool(threads);
      for (int round = 0; round < 24; ++round) {
        const std::size_t first = items.size();
        const int burst = round % 4 == 0 ? 1 : 3 * round;
        for (int i = 0; i < burst; ++i) {
          items.push_back(std::make_unique<Counted>());
          items.back()->state = std::make_unique<CalcStateSet>();
          pool.Queue(items.back().get());
        }
        // Long enough for every idle worker to stop watching and sleep.
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (round % 2 == 1) pool.WaitFor(items.back().get());
        for (std::size_t i = first; i < items.size(); ++i) pool.WaitFor(items[i].get());
      }
      // Queued and not waited for: the pool computes them before it ends.
      for (int i = 0; i < 5; ++i) {
        items.push_back(std::make_unique<Counted>());
        items.back()->state = std::make_unique<CalcStateSet>();
        pool.Queue(items.back().get());
      }
      // Told to stop, it still computes what was queued, and can be waited for.
      const std::size_t beforeStop = items.size();
      for (int i = 0; i < 2 * threads + 1; ++i) {
        items.push_back(std::make_unique<Counted>());
        items.back()->state = std::make_unique<CalcStateSet>();
        pool.Queue(items.back().get());
      }
      pool.Stop();
      pool.Stop();
      for (std::size_t i = beforeStop; i < items.size(); ++i) pool.WaitFor(items[i].get());
    }
    for (const auto& item : items) {
      EXPECT_EQ(item->runs.load(), 1);
      EXPECT_TRUE(item->computed);
      EXPECT_NE(item->ranOn, std::this_thread::get_id());
    }
  }
}

// Records calculated whole in their turn (every fifth) whose reading lets the run read past
// them. Every record's value is its own plus a shared one, which the turn of every tenth adds
// its ID to: the records after it read on the workers before then hold the old shared value
// and must be read again. Whatever the threads, the values are those of one thread; the records
// after a record calculated whole are calculated on the workers while it waits for its turn,
// but no worker runs while it is calculated. Without a way to tell stale readings apart the run
// reads nothing past it.
struct PastItem : Item {
  std::uint64_t readAfter = 0;
};

struct PastOutcome {
  std::vector<std::int32_t> written;
  std::vector<std::int64_t> values;
  int computedAheadOfWhole = 0;  // records after a whole one calculated before its turn, in all
  int workersBusyAtWhole = 0;
  int readAgain = 0;
};

PastOutcome RunReadingPast(int threads, bool tellsStale) {
  std::vector<std::int32_t> ids;
  for (int i = 1; i <= 120; ++i) ids.push_back(i);
  Library library;
  for (std::int32_t id : ids) library.values[id] = 10 * id;
  std::atomic<std::int64_t> shared{1000};
  std::atomic<std::uint64_t> sharedCommits{0};
  std::atomic<int> busy{0};
  std::vector<PastItem*> inRun;  // the records read and not yet written, in the run's order
  PastOutcome out;
  const auto whole = [](std::int32_t id) { return id % 5 == 0; };
  BulkCalcSteps<PastItem> steps;
  steps.threads = threads;
  steps.read = [&](PastItem& item) {
    inRun.push_back(&item);
    if (threads > 1 && item.readInTurn && !whole(item.id)) ++out.readAgain;
    if (whole(item.id)) {
      item.kind = BulkCalcItem::Kind::Whole;
      item.readPast = true;
    } else if (item.readInTurn) {
      item.value = library.Get(item.id) + shared.load();
      item.kind = BulkCalcItem::Kind::Worker;
    } else {
      item.kind = BulkCalcItem::Kind::Worker;
      item.readOnWorker = true;
    }
  };
  steps.workerRead = [&](PastItem& item) {
    ++busy;
    item.readAfter = sharedCommits.load();
    item.value = library.Get(item.id) + shared.load();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --busy;
  };
  if (tellsStale) steps.stale = [&](const PastItem& item) { return item.readAfter != sharedCommits.load(); };
  steps.write = [&](PastItem& item) {
    inRun.erase(std::find(inRun.begin(), inRun.end(), &item));
    if (item.kind == BulkCalcItem::Kind::Whole) {
      if (busy.load() != 0) ++out.workersBusyAtWhole;
      for (const PastItem* later : inRun)
        if (later->kind == BulkCalcItem::Kind::Worker && later->computed.load()) ++out.computedAheadOfWhole;
      item.value = library.Get(item.id) + shared.load();
      item.value *= item.value;
      if (item.id % 10 == 0) {
        shared += item.id;
        ++sharedCommits;
      }
    } else if (item.kind == BulkCalcItem::Kind::InTurn) {
      item.RunEngine();
    }
    out.written.push_back(item.id);
    out.values.push_back(item.value);
  };
  RunBulkCalc(ids, steps);
  return out;
}

TEST(BulkCalcPipeline, TheRecordsAfterOneCalculatedWholeThatLetsTheRunReadPastItRunMeanwhileAndAreReadAgainWhenItChangedThem) {
  const PastOutcome one = RunReadingPast(1, true);
  ASSERT_EQ(one.written.size(), 120u);
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const PastOutcome many = RunReadingPast(threads, true);
    EXPECT_EQ(many.written, one.written);
    EXPECT_EQ(many.values, one.values);
    EXPECT_EQ(many.workersBusyAtWhole, 0);
    EXPECT_GT(many.computedAheadOfWhole, 0);
    // Read again after each record whose turn changed the shared value.
    EXPECT_GT(many.readAgain, 0);
    const PastOutcome barrier = RunReadingPast(threads, false);
    EXPECT_EQ(barrier.values, one.values);
    EXPECT_EQ(barrier.computedAheadOfWhole, 0);
    EXPECT_EQ(barrier.workersBusyAtWhole, 0);
  }
}
