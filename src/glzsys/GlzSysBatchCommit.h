#pragma once
// The transactions of a batch calculation's rows: the run's groups (CBatchCommit) and each
// row's own inside them.
#include <exception>

#include "base/BatchCommit.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"

// One transaction around the results of a row: a killed or failed run leaves the row as it was.
class CGlzSysRowTransaction {
 public:
  explicit CGlzSysRowTransaction(fenrik::dao::DaoDatabase* db) : limit_(db), db_(db) {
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
    db_->CommitTransOrRollback();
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
  fenrik::dao::LockLimitForRun limit_;  // a system's rows, however many
  fenrik::dao::DaoDatabase* db_;
  bool open_ = false;
};
