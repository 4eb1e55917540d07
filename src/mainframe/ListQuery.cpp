/*
 * Runs a list query twice to apply a filter: first it is only prepared, to learn its column names,
 * then it is executed with the WHERE clause built from those names. ComposeListSql fits the clause
 * into the text, and Run translates, binds and reads for both passes. The clause and its values
 * are produced together by the filter array and must stay in step, because values are bound by
 * position.
 */
#include "mainframe/ListQuery.h"

#include <sqlite3.h>

#include <cctype>

#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoVariant;

namespace {

// Position of the query's own trailing ORDER BY (outside brackets, quotes and parentheses),
// npos when it has none.
std::size_t TrailingOrderBy(const std::string& sql) {
  // Later matches overwrite earlier ones, so the last ORDER BY at depth 0 wins.
  std::size_t found = std::string::npos;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // quote holds the character that closes the current section, ']' for a bracketed name. A
    // doubled quote as in 'it''s' closes and at once reopens, so the scan stays right.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (depth == 0 && (i == 0 || std::isspace(static_cast<unsigned char>(sql[i - 1])))) {
      // Compares without regard to case, provided w is lower case; running past the end of the
      // text counts as no match.
      auto word = [&](std::size_t at, const char* w) {
        for (std::size_t k = 0; w[k]; ++k)
          if (at + k >= sql.size() || std::tolower(static_cast<unsigned char>(sql[at + k])) != w[k]) return false;
        return true;
      };
      if (word(i, "order")) {
        std::size_t j = i + 5;
        while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
        // At least one space must separate the words. In "select * from T order by ID" the match
        // is at 16.
        if (j > i + 5 && word(j, "by")) found = i;
      }
    }
  }
  return found;
}

// Finalizes on every way out of Run, including a throw while binding or stepping.
struct Statement {
  sqlite3_stmt* st = nullptr;
  ~Statement() {
    if (st) sqlite3_finalize(st);
  }
};

ListQueryResult Run(DaoDatabase& db, const std::string& jetSql, const std::vector<FilterParam>& params,
                    bool rows) {
  // Binding and stepping work on a single prepared statement, so any other number is refused.
  const std::vector<std::string> statements = db.Translate(jetSql);
  if (statements.size() != 1)
    throw fenrik::dao::DaoException(3000, "The list query is not one statement.", "ListQuery");
  auto* conn = db.Connection();
  Statement s;
  s.st = conn->Prepare(statements[0]);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it take its own copy of the text.
    const int rc = params[i].isText ? sqlite3_bind_text(s.st, at, params[i].text.c_str(), -1, SQLITE_TRANSIENT)
                                    : sqlite3_bind_double(s.st, at, params[i].number);
    if (rc != SQLITE_OK) conn->Throw(rc, "ListQuery");
  }
  ListQueryResult out;
  const int n = sqlite3_column_count(s.st);
  for (int c = 0; c < n; ++c) out.columns.emplace_back(sqlite3_column_name(s.st, c));
  // Column names are known once the statement is prepared, so this path never steps it.
  if (!rows) return out;
  for (;;) {
    const int rc = sqlite3_step(s.st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) conn->Throw(rc, "ListQuery");
    std::vector<DaoVariant> row(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(s.st, c)) {
        case SQLITE_INTEGER: {
          const sqlite3_int64 v = sqlite3_column_int64(s.st, c);
          // Integers beyond 32 bits become doubles: 3000000000 exceeds 2147483647 and is stored as
          // a double.
          row[c] = (v >= INT32_MIN && v <= INT32_MAX) ? DaoVariant(static_cast<std::int32_t>(v))
                                                     : DaoVariant(static_cast<double>(v));
          break;
        }
        case SQLITE_FLOAT: row[c] = DaoVariant(sqlite3_column_double(s.st, c)); break;
        // A NULL leaves the default-constructed DaoVariant in place.
        case SQLITE_NULL: break;
        default: row[c] = DaoVariant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.st, c))));
      }
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace

std::string ComposeListSql(const std::string& listSql, const std::string& where) {
  std::string base = listSql;
  while (!base.empty() && (base.back() == ';' || std::isspace(static_cast<unsigned char>(base.back()))))
    base.pop_back();
  const std::size_t at = TrailingOrderBy(base);
  if (at == std::string::npos) return base + where;
  std::string head = base.substr(0, at);
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.pop_back();
  // The head has lost its trailing spaces, so where must bring its own leading space; one is added
  // only before ORDER BY.
  return head + where + " " + base.substr(at);
}

std::vector<std::string> ListQueryColumns(DaoDatabase& db, const std::string& listSql) {
  return Run(db, ComposeListSql(listSql, ""), {}, false).columns;
}

ListQueryResult RunListQuery(DaoDatabase& db, const std::string& listSql, const CFilterArray& filters) {
  const std::vector<std::string> fields = ListQueryColumns(db, listSql);
  std::string where;
  std::vector<FilterParam> params;
  filters.BuildWhereClause(where, params, fields);
  return Run(db, ComposeListSql(listSql, where), params, true);
}
