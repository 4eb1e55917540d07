#pragma once
// Messages and log lines held back while a calculation runs off the user-interface thread (or
// ahead of its turn): they are kept in order and shown, collected and logged later, when the
// calculation's results are written, so every message appears once, in the order of the
// calculations, and never from a worker thread.
#include <optional>
#include <string>
#include <vector>

#include "base/ThreadBinding.h"

class DeferredMessages {
 public:
  enum class Kind { Show, ShowOkCancel, Collect, Log };
  struct Entry {
    Kind kind = Kind::Show;
    std::string text;
    std::optional<std::string> title;
    bool flag = false;  // Show: offer "don't show again"; Log: add a time stamp
  };

  void Add(Entry entry) { entries_.push_back(std::move(entry)); }
  bool Empty() const { return entries_.empty(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  // Shows, collects and logs the held entries in order on the calling thread (which must have
  // no deferral of its own bound), then forgets them.
  void Release();

 private:
  std::vector<Entry> entries_;
};

// The deferral bound to the calling thread, null when messages go out at once.
DeferredMessages* BoundDeferredMessages();

// Holds back the calling thread's messages in the list for the scope's lifetime (null: none).
// While one is bound, PumpMessages does nothing: the thread is no user-interface thread.
using DeferredMessagesBinding = ThreadBinding<DeferredMessages>;
