#include "base/BulkCalcPipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {
// How long an idle worker watches the queue before it sleeps: about the time the calling thread
// takes to write a record and read the next.
constexpr auto kWatch = std::chrono::microseconds(1000);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The pool's lock is held only for a few instructions at a time; a thread that finds it taken
// tries again for a moment before it sleeps on it, as a sleeping thread's waking costs far more.
std::unique_lock<std::mutex> Lock(std::mutex& mutex) {
  for (int tries = 0; tries < 200; ++tries) {
    if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
    Pause();
  }
  return std::unique_lock<std::mutex>(mutex);
}

// Watches until ready() or the watch is over; whether ready() became true.
template <class Ready>
bool Watch(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (unsigned spins = 1; !ready(); ++spins) {
    Pause();
    if (spins % 64 == 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
  }
  return true;
}
}  // namespace

// Waking a sleeping thread costs the waker a system call and often an interrupt to another core;
// on the calling thread, which reads and writes every record, that cost limits the whole run.
// So one idle worker at a time watches the queue instead of sleeping, and the calling thread
// wakes a sleeping worker only when none watches. A worker that takes an item wakes a sleeping
// one to watch in its place: the workers pay for their own waking. The calling thread is woken
// only for the item it waits for, and watches for it a moment before it sleeps.
struct BulkCalcPool::Shared {
  std::mutex mutex;
  std::condition_variable queued, done;
  std::deque<BulkCalcItem*> queue;
  std::atomic<std::size_t> pending{0};  // queue.size(), for the watching worker
  std::atomic<bool> stopping{false};
  bool watching = false;                // a worker watches the queue (guarded by mutex)
  int sleeping = 0;                     // workers asleep on queued (guarded by mutex)
  std::atomic<const BulkCalcItem*> awaited{nullptr};  // what the calling thread sleeps for
  std::vector<std::thread> workers;
  std::function<std::shared_ptr<void>()> scope;
  std::vector<std::unique_ptr<CalcStateSet>> released;  // to free as the workers end (guarded by mutex)
  int running = 0;                                      // workers not yet ended (guarded by mutex)

  // The next item for a worker; null when the pool ends and nothing is queued.
  BulkCalcItem* Next() {
    std::unique_lock lock = Lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        BulkCalcItem* item = queue.front();
        queue.pop_front();
        pending.store(queue.size(), std::memory_order_relaxed);
        if (sleeping > 0 && !watching) queued.notify_one();
        return item;
      }
      if (stopping.load(std::memory_order_relaxed)) return nullptr;
      if (!watching) {
        watching = true;
        lock.unlock();
        Watch([this] {
          return pending.load(std::memory_order_acquire) != 0 || stopping.load(std::memory_order_acquire);
        });
        lock = Lock(mutex);
        watching = false;
        if (!queue.empty() || stopping.load(std::memory_order_relaxed)) continue;
      }
      ++sleeping;
      queued.wait(lock);
      --sleeping;
    }
  }

  void Work() {
    std::shared_ptr<void> held;
    if (scope) {
      try {
        held = scope();
      } catch (...) {
        held.reset();  // the worker's reading then finds nothing of its own and asks to be read again
      }
    }
    while (BulkCalcItem* item = Next()) {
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
      // The calling thread either sees the item computed or is seen to sleep for it; the lock
      // orders the waking after its last look.
      item->computed.store(true);
      if (awaited.load() == item) {
        Lock(mutex).unlock();
        done.notify_one();
      }
    }
    // The run's states are freed by the last worker to end, while the calling thread ends the
    // run: freeing returns their pages to the system, and while other threads of the process
    // run, each such return must wait for every core that runs them to flush its address cache.
    std::vector<std::unique_ptr<CalcStateSet>> states;
    {
      const std::unique_lock lock = Lock(mutex);
      if (--running > 0) return;
      states.swap(released);
    }
  }
};

BulkCalcPool::BulkCalcPool(int threads, std::function<std::shared_ptr<void>()> scope)
    : shared_(std::make_unique<Shared>()) {
  shared_->scope = std::move(scope);
  shared_->running = threads;
  for (int i = 0; i < threads; ++i) {
    try {
      shared_->workers.emplace_back([s = shared_.get()] { s->Work(); });
    } catch (const std::system_error& e) {
      // The workers started do the run; without any the run cannot be made, for that cause.
      {
        const std::unique_lock lock = Lock(shared_->mutex);
        shared_->running -= threads - i;
      }
      if (i > 0) break;
      throw std::runtime_error(std::string("No calculation thread could be started (") + e.what() + ").");
    }
  }
}

BulkCalcPool::~BulkCalcPool() {
  Stop();
  for (std::thread& t : shared_->workers) t.join();
}

void BulkCalcPool::Release(std::vector<std::unique_ptr<CalcStateSet>> states) {
  const std::unique_lock lock = Lock(shared_->mutex);
  for (auto& state : states)
    if (state) shared_->released.push_back(std::move(state));
}

void BulkCalcPool::Stop() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping.load(std::memory_order_relaxed)) return;
    shared_->stopping.store(true, std::memory_order_release);
  }
  shared_->queued.notify_all();
}

void BulkCalcPool::Queue(BulkCalcItem* item) {
  bool wake = false;
  {
    const std::unique_lock lock = Lock(shared_->mutex);
    shared_->queue.push_back(item);
    shared_->pending.store(shared_->queue.size(), std::memory_order_release);
    wake = !shared_->watching && shared_->sleeping > 0;
  }
  if (wake) shared_->queued.notify_one();
}

void BulkCalcPool::WaitFor(BulkCalcItem* item) {
  if (Watch([item] { return item->computed.load(std::memory_order_acquire); })) return;
  shared_->awaited.store(item);
  {
    std::unique_lock lock = Lock(shared_->mutex);
    shared_->done.wait(lock, [item] { return item->computed.load(); });
  }
  shared_->awaited.store(nullptr);
}

std::size_t BulkCalcReadAhead(int threads) {
  const auto workers = static_cast<std::size_t>(std::max(threads, 1));
  return std::max(workers + 2, std::min<std::size_t>(4 * workers, 64));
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
