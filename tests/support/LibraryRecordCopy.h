#pragma once
// A library's stored numbers read straight from its file, and one record copied from a library
// into another as the copy does it when every question gets its first answer.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"

namespace testing_support {

// The first value of the first row sql gives in db, as a number; -999 when there is none.
inline double StoredNumber(const std::filesystem::path& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_stmt* st = nullptr;
  double value = -999;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = sqlite3_column_double(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return value;
}

// The copy's questions answered as a test wants them: No to each overwrite, the proposed ID for
// each one taken.
inline librecords::CopyQuestions NoOverwriteAnswers() {
  librecords::CopyQuestions q;
  q.askOverwrite = [](const std::string&) { return 0; };
  q.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
  return q;
}

// Copies record id of library type `type` (kLibWindow, kLibGlzSys, ...) from the library from
// into to with those answers; as an import into the open library when intoOpenLibrary. The ID the
// copier returns.
inline std::int32_t CopyLibraryRecord(const std::filesystem::path& from, const std::filesystem::path& to, int type,
                                      std::int32_t id, bool intoOpenLibrary = false) {
  fenrik::dao::DaoDatabase src, dst;
  src.Open(from.string());
  dst.Open(to.string());
  const librecords::CopyQuestions q = NoOverwriteAnswers();
  librecords::RecordCopier copier(src, dst, from.string(), to.string(), true, q);
  copier.m_intoOpenLibrary = intoOpenLibrary;
  const std::int32_t copied = copier.CopyLibraryRecord(type, id);
  src.Close();
  dst.Close();
  return copied;
}

}  // namespace testing_support
