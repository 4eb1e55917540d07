// The bulk run: records read, calculated on the workers and written in their order; the
// calculation states built ahead on the workers are the ones the records then use, each built
// once, so that nothing of that building falls on the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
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
    EXPECT_EQ(many.buildsTotal, threads + 3);
    EXPECT_EQ(many.buildsOnCaller, 0);
    EXPECT_EQ(many.statesBuiltTwice, 0);
    EXPECT_LE(many.states.size(), static_cast<std::size_t>(threads + 3));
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

}  // namespace
