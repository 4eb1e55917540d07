#pragma once
// Stamps that what was read of a table is kept under, also on a bulk run's workers: their
// read-only connections read inside read transactions of their own, where the connection gives
// no table stamps.
#include <cstdint>
#include <optional>

#include "base/ThreadBinding.h"
#include "platform/dao/DaoDatabase.h"

// While one lives on a thread, db is read there inside one read transaction of a read-only
// connection: nothing but a refused write of this thread can change what it reads, so what is
// kept under a stamp of ReadingTableStamp serves until the transaction ends.
class ReadOnlyReadingScope {
 public:
  explicit ReadOnlyReadingScope(fenrik::dao::DaoDatabase& db);
  ReadOnlyReadingScope(const ReadOnlyReadingScope&) = delete;
  ReadOnlyReadingScope& operator=(const ReadOnlyReadingScope&) = delete;

 private:
  friend std::optional<fenrik::dao::DaoTableStamp> ReadingTableStamp(fenrik::dao::DaoDatabase* db, const char* table);
  fenrik::dao::DaoDatabase* db_;
  std::uint64_t serial_;
  ThreadBinding<ReadOnlyReadingScope> bound_{this};
};

// The stamp of table on db: DaoDatabase::TableStamp, or inside a ReadOnlyReadingScope of db one
// of its transaction and of the writes refused so far. Null when neither says the rows stay.
std::optional<fenrik::dao::DaoTableStamp> ReadingTableStamp(fenrik::dao::DaoDatabase* db, const char* table);
