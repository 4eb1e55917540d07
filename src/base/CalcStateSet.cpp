#include "base/CalcStateSet.h"

#include <atomic>
#include <thread>

namespace {
// Static initialisation runs on the program's main thread. Its set lives as long as the
// process (objects destroyed at exit may still reach it); other threads' sets end with them.
const std::thread::id theMainThread = std::this_thread::get_id();
}  // namespace

std::size_t CalcStateSet::NextSlot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1);
}

CalcStateSet& CurrentCalcStateSet() {
  if (CalcStateSet* bound = CalcStateBinding::Current()) return *bound;
  if (std::this_thread::get_id() == theMainThread) {
    static CalcStateSet* const process = new CalcStateSet;
    return *process;
  }
  thread_local CalcStateSet own;
  return own;
}

CalcStateSet* BoundCalcStateSet() { return CalcStateBinding::Current(); }
