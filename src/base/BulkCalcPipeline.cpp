#include "base/BulkCalcPipeline.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct BulkCalcPool::Shared {
  std::mutex mutex;
  std::condition_variable queued, done;
  std::deque<BulkCalcItem*> queue;
  bool stopping = false;
  std::vector<std::thread> workers;
  std::function<std::shared_ptr<void>()> scope;

  void Work() {
    std::shared_ptr<void> held;
    if (scope) {
      try {
        held = scope();
      } catch (...) {
        held.reset();  // the worker's reading then finds nothing of its own and asks to be read again
      }
    }
    for (;;) {
      BulkCalcItem* item = nullptr;
      {
        std::unique_lock lock(mutex);
        queued.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return;
        item = queue.front();
        queue.pop_front();
      }
      {
        const CalcStateBinding state(item->state.get());
        const DeferredMessagesBinding messages(&item->messages);
        if (item->workerRead) {
          try {
            item->workerRead();
          } catch (...) {
            item->readAgain = true;  // read in its turn, where the same throw finds its place
          }
        }
        if (!item->readAgain) {
          try {
            item->RunEngine();
          } catch (...) {
            item->error = std::current_exception();
          }
        }
      }
      {
        std::lock_guard lock(mutex);
        item->computed = true;
      }
      done.notify_all();
    }
  }
};

BulkCalcPool::BulkCalcPool(int threads, std::function<std::shared_ptr<void>()> scope)
    : shared_(std::make_unique<Shared>()) {
  shared_->scope = std::move(scope);
  for (int i = 0; i < threads; ++i) shared_->workers.emplace_back([s = shared_.get()] { s->Work(); });
}

BulkCalcPool::~BulkCalcPool() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->queued.notify_all();
  for (std::thread& t : shared_->workers) t.join();
}

void BulkCalcPool::Queue(BulkCalcItem* item) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(item);
  }
  shared_->queued.notify_one();
}

void BulkCalcPool::WaitFor(BulkCalcItem* item) {
  std::unique_lock lock(shared_->mutex);
  shared_->done.wait(lock, [item] { return item->computed; });
}

std::vector<std::unique_ptr<CalcStateSet>> BuildCalcStates(BulkCalcPool& pool, std::size_t count,
                                                           const std::function<void()>& build) {
  struct Build : BulkCalcItem {
    const std::function<void()>* build = nullptr;
    void RunEngine() override { (*build)(); }
  };
  std::vector<std::unique_ptr<Build>> builds;
  for (std::size_t i = 0; i < count; ++i) {
    auto item = std::make_unique<Build>();
    item->build = &build;
    item->state = std::make_unique<CalcStateSet>();
    pool.Queue(item.get());
    builds.push_back(std::move(item));
  }
  std::vector<std::unique_ptr<CalcStateSet>> states;
  for (auto& item : builds) {
    pool.WaitFor(item.get());
    // A state whose building failed is left out: the run builds a new one where it needs it.
    if (!item->error) states.push_back(std::move(item->state));
  }
  return states;
}
