#pragma once
// Groups the rows of a run of many calculations into transactions: every calculated row is
// committed within about a quarter of a second, and a commit never falls inside a row, so a
// killed run leaves each row either as it was or fully calculated, at one disk sync per group
// instead of one per row. A row's own transaction inside a group is a savepoint of it, which
// rolls back alone.
#include <chrono>
#include <exception>

#include "base/FileAppendQueue.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"

class CBatchCommit {
 public:
  explicit CBatchCommit(fenrik::dao::DaoDatabase& db, std::chrono::milliseconds interval = std::chrono::milliseconds(250))
      : db_(db), interval_(interval) {
    Begin();
  }
  // A run that ends on an exception keeps what it committed and the whole rows of its group.
  ~CBatchCommit() {
    try {
      Commit();
    } catch (...) {
    }
  }
  CBatchCommit(const CBatchCommit&) = delete;
  CBatchCommit& operator=(const CBatchCommit&) = delete;

  // After a row: commits the group when the interval has passed and starts the next one.
  void RowDone() {
    if (!Due()) return;
    Commit();
    Begin();
  }
  // Commits the group now and starts the next one.
  void CommitNow() {
    Commit();
    Begin();
  }
  // Whether the group's interval has passed.
  bool Due() const { return std::chrono::steady_clock::now() - started_ >= interval_; }
  void Commit() {
    if (!open_) return;
    open_ = false;
    // The rows' results files first: a committed row always has its text.
    FlushFileAppends();
    // A group the file cannot take is undone: its rows are as they were, and the groups after
    // it commit for themselves.
    db_.CommitTransOrRollback();
  }

 private:
  void Begin() {
    if (!db_.IsOpen()) return;
    db_.BeginTrans();
    open_ = true;
    started_ = std::chrono::steady_clock::now();
  }
  // A group holds whatever rows its records write in its quarter of a second.
  fenrik::dao::LockLimitForRun limit_;
  fenrik::dao::DaoDatabase& db_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point started_;
  bool open_ = false;
};
