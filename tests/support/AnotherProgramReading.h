#pragma once
// Another program on the same library file, through SQLite directly: it holds a read lock while
// it reads (a commit of the program waits for it, then fails with the file busy), or reads one
// value as stored in the file.
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace testing_support {

// Holds the file's read lock from construction until it goes.
class HeldReadLock {
 public:
  explicit HeldReadLock(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
      held_ = sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldReadLock() {
    if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  HeldReadLock(const HeldReadLock&) = delete;
  HeldReadLock& operator=(const HeldReadLock&) = delete;
  bool Held() const { return held_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

// The first column of the first row of sql as stored in the file, as text; "<unread>" when the
// file cannot be read now (another connection holds it for its commit), "<none>" without a row.
inline std::string StoredText(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text = "<unread>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(st, 0);
        text = value ? reinterpret_cast<const char*>(value) : "<null>";
      } else if (rc == SQLITE_DONE) {
        text = "<none>";
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return text;
}

}  // namespace testing_support
