#pragma once
// The factory of a component that tests can replace: by default it makes the built-in
// implementation; a replacement function may hand out another one or nothing (a component
// that cannot be created).
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace fenrik {

template <typename Interface, typename BuiltIn>
class ReplaceableFactory {
 public:
  using Function = std::function<std::unique_ptr<Interface>()>;

  std::unique_ptr<Interface> Create() {
    Function function;
    {
      std::lock_guard lock(mutex_);
      function = function_;
    }
    if (function) return function();
    return std::make_unique<BuiltIn>();
  }

  // An empty function restores the built-in implementation. Returns the previous function.
  Function Replace(Function function) {
    std::lock_guard lock(mutex_);
    std::swap(function_, function);
    return function;
  }

 private:
  std::mutex mutex_;
  Function function_;
};

}  // namespace fenrik
