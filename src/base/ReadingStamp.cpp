#include "base/ReadingStamp.h"

#include <atomic>

ReadOnlyReadingScope::ReadOnlyReadingScope(fenrik::dao::DaoDatabase& db) : db_(&db) {
  static std::atomic<std::uint64_t> serials{0};
  serial_ = ++serials;
}

std::optional<fenrik::dao::DaoTableStamp> ReadingTableStamp(fenrik::dao::DaoDatabase* db, const char* table) {
  if (!db) return std::nullopt;
  if (std::optional<fenrik::dao::DaoTableStamp> stamp = db->TableStamp(table)) return stamp;
  const ReadOnlyReadingScope* reading = ThreadBinding<ReadOnlyReadingScope>::Current();
  if (!reading || reading->db_ != db) return std::nullopt;
  // Marked apart from the stamps of the connection's own transactions.
  fenrik::dao::DaoTableStamp stamp;
  stamp.transaction = reading->serial_ | (std::uint64_t{1} << 63);
  stamp.others = db->RefusedWrites();
  stamp.otherChanges = -1;
  return stamp;
}
