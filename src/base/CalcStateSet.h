#pragma once
// The working state of one calculation (the model, the engine's and the optics' scratch
// records, message parameters, caches) as one set of objects, so that several calculations can
// run at once, each on its own set. The accessors of that state (TheF4Model(), ...) return the
// object of the set bound to the calling thread; a thread without a binding uses a set of its
// own. A bulk run binds a system's set on the thread that reads its records, then on the worker
// that calculates it, then again where its results are written.
#include <cstddef>
#include <memory>
#include <vector>

#include "base/ThreadBinding.h"

class CalcStateSet {
 public:
  CalcStateSet() = default;
  CalcStateSet(const CalcStateSet&) = delete;
  CalcStateSet& operator=(const CalcStateSet&) = delete;

  // The set's object of type T, default-constructed on first use.
  template <class T>
  T& Get() {
    const std::size_t slot = SlotOf<T>();
    if (slot >= objects_.size()) objects_.resize(slot + 1);
    Object& object = objects_[slot];
    if (!object) object = std::make_shared<T>();
    return *static_cast<T*>(object.get());
  }

 private:
  using Object = std::shared_ptr<void>;
  static std::size_t NextSlot();
  template <class T>
  static std::size_t SlotOf() {
    static const std::size_t slot = NextSlot();
    return slot;
  }
  std::vector<Object> objects_;
};

// The set bound to the calling thread, or the thread's own.
CalcStateSet& CurrentCalcStateSet();
// The set bound to the calling thread, null when none is.
CalcStateSet* BoundCalcStateSet();

// Binds a set to the calling thread for the scope's lifetime (null: the thread's own set).
using CalcStateBinding = ThreadBinding<CalcStateSet>;

// The calling thread's object of type T in its current set.
template <class T>
T& CurrentCalcState() {
  return CurrentCalcStateSet().Get<T>();
}
