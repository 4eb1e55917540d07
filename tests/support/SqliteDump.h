#pragma once
// Every row of every table of a library file as text, read with plain SQLite (not through the
// program's own database layer), for comparing a library before and after a run. FullDump in
// StoredRows.h reads the same rows through the program's layer.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct SqliteDumpOptions {
  // Rows sorted; else table after table in name order, rows in rowid order.
  bool sorted = true;
  // The Timestamp column (the time of writing) as "-".
  bool withoutStamps = false;
  // The out-of-date bit 0x10 of an integer Status column taken off.
  bool withoutOutOfDate = false;
  // Each real at the precision its column holds: a single-precision column's value as a float
  // (9 digits), any other real with every digit (17); else as SQLite gives its text.
  bool atColumnPrecision = false;
  // The text of a Null value.
  const char* null = "NULL";
};

// "table:value|value|...|" for every row of every table; {"cannot open <file>"} when the file
// cannot be opened.
inline std::vector<std::string> SqliteDump(const std::filesystem::path& file, const SqliteDumpOptions& o = {}) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open " + file.string()};
  }
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::vector<std::string> rows;
  for (const std::string& table : tables) {
    const std::string sql = "SELECT * FROM [" + table + "]" + (o.sorted ? "" : " ORDER BY rowid");
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row = table + ":";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const std::string column = sqlite3_column_name(st, i);
        const int type = sqlite3_column_type(st, i);
        if (o.withoutStamps && column == "Timestamp") {
          row += "-";
        } else if (o.withoutOutOfDate && column == "Status" && type == SQLITE_INTEGER) {
          row += std::to_string(sqlite3_column_int64(st, i) & ~0x10LL);
        } else if (o.atColumnPrecision && type == SQLITE_FLOAT) {
          const char* decl = sqlite3_column_decltype(st, i);
          std::string declared = decl ? decl : "";
          for (char& c : declared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          const double v = sqlite3_column_double(st, i);
          char text[64];
          if (declared.find("SINGLE") != std::string::npos)
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(v)));
          else
            std::snprintf(text, sizeof text, "%.17g", v);
          row += text;
        } else {
          const unsigned char* text = sqlite3_column_text(st, i);
          row += text ? reinterpret_cast<const char*>(text) : o.null;
        }
        row += "|";
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  if (o.sorted) std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace testing_support
