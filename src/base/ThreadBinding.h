#pragma once
// A pointer bound to the calling thread for a scope's lifetime: the binding sets the thread's
// pointer and gives back the one it found when it ends, so bindings nest. Tag tells apart two
// bindings of one type that mean different things. A scope that binds itself holds its binding
// as its last member, so that the binding ends before the scope's other members do.

template <class T, class Tag = T>
class ThreadBinding {
 public:
  explicit ThreadBinding(T* bound) noexcept : previous_(current_) { current_ = bound; }
  ~ThreadBinding() { current_ = previous_; }
  ThreadBinding(const ThreadBinding&) = delete;
  ThreadBinding& operator=(const ThreadBinding&) = delete;

  // The pointer bound to the calling thread, null when none is.
  static T* Current() noexcept { return current_; }

 private:
  static inline thread_local T* current_ = nullptr;
  T* previous_;
};
