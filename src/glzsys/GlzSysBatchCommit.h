#pragma once
// Groups the rows of a batch calculation into transactions: every calculated row is committed
// within about a quarter of a second, and a commit never falls inside a row, so a killed batch
// leaves each row either as it was or fully calculated, at one disk sync per group instead of
// one per row.
#include <chrono>
#include <exception>

#include "base/FileAppendQueue.h"
#include "platform/dao/DaoDatabase.h"

// One transaction around the results of a row: a killed or failed run leaves the row as it was.
class CGlzSysRowTransaction {
 public:
  explicit CGlzSysRowTransaction(fenrik::dao::DaoDatabase* db) : db_(db) {
    if (db_ && db_->IsOpen()) {
      db_->BeginTrans();
      open_ = true;
    }
  }
  ~CGlzSysRowTransaction() { Rollback(); }
  CGlzSysRowTransaction(const CGlzSysRowTransaction&) = delete;
  CGlzSysRowTransaction& operator=(const CGlzSysRowTransaction&) = delete;
  void Commit() {
    if (!open_) return;
    open_ = false;
    db_->CommitTrans();
  }
  void Rollback() {
    if (!open_) return;
    open_ = false;
    try {
      db_->Rollback();
    } catch (const std::exception&) {
    }
  }

 private:
  fenrik::dao::DaoDatabase* db_;
  bool open_ = false;
};

class CGlzSysBatchCommit {
 public:
  explicit CGlzSysBatchCommit(fenrik::dao::DaoDatabase& db, std::chrono::milliseconds interval = std::chrono::milliseconds(250))
      : db_(db), interval_(interval) {
    Begin();
  }
  ~CGlzSysBatchCommit() {
    try {
      Commit();
    } catch (...) {
    }
  }
  CGlzSysBatchCommit(const CGlzSysBatchCommit&) = delete;
  CGlzSysBatchCommit& operator=(const CGlzSysBatchCommit&) = delete;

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
    db_.CommitTrans();
  }

 private:
  void Begin() {
    if (!db_.IsOpen()) return;
    db_.BeginTrans();
    open_ = true;
    started_ = std::chrono::steady_clock::now();
  }
  fenrik::dao::DaoDatabase& db_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point started_;
  bool open_ = false;
};
