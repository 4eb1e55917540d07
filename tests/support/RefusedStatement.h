#pragma once
// A table rule on every table of a library that refuses one statement of a command: once armed
// with N, the Nth statement run on the connection that writes a row of the library (an insert,
// an update or a delete, counted from the arming) is refused as a trigger's RAISE(ABORT) refuses
// it: the statement is undone and fails, the transaction around it stays open. Armed with 0 it
// refuses nothing and only counts, so that a test can first learn which statements a command
// runs and then refuse each of them in turn (RowWritingStatements).
//
// The rule lives on the connection only (temporary triggers and a function of the connection):
// the file keeps no trace of it, and the dump of the file compares as it is.
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

class RefusedStatement {
 public:
  explicit RefusedStatement(sqlite3* db) : db_(db) {
    sqlite3_create_function(db_, "fenrik_test_rule", 0, SQLITE_UTF8, this, &Rule, nullptr, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    int n = 0;
    std::string sql;
    for (const std::string& table : tables)
      for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        sql += "CREATE TEMP TRIGGER fenrik_test_rule_" + std::to_string(n++) + " BEFORE " + event + " ON main.\"" +
               table + "\" BEGIN SELECT fenrik_test_rule(); END;";
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    triggers_ = n;
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Trace, this);
  }
  ~RefusedStatement() {
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    std::string sql;
    for (int i = 0; i < triggers_; ++i) sql += "DROP TRIGGER IF EXISTS temp.fenrik_test_rule_" + std::to_string(i) + ";";
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  RefusedStatement(const RefusedStatement&) = delete;
  RefusedStatement& operator=(const RefusedStatement&) = delete;

  // Refuse the nth writing statement from now on (0: none); the counts start again. With an
  // error code (SQLITE_IOERR, say) the refusal fails the statement as the file would.
  void Arm(int nth, int errorCode = 0) {
    nth_ = nth;
    errorCode_ = errorCode;
    statement_ = 0;
    writing_.clear();
    texts_.clear();
    refused_ = false;
  }
  // The numbers (since Arm) of the statements that wrote or tried to write a row.
  const std::set<int>& RowWritingStatements() const { return writing_; }
  // The SQL of a statement RowWritingStatements names, for messages.
  std::string Text(int statement) const {
    const auto it = texts_.find(statement);
    return it == texts_.end() ? std::string() : it->second.substr(0, 200);
  }
  // Whether the armed statement was reached and refused.
  bool Refused() const { return refused_; }

  static constexpr const char* kReason = "refused by the table rule";

 private:
  static int Trace(unsigned, void* self, void* stmt, void* text) {
    auto* me = static_cast<RefusedStatement*>(self);
    const char* sql = static_cast<const char*>(text);
    // A trigger's own program is announced as "-- TRIGGER ..."; transaction control and reads
    // count as read-only.
    if (sql && sql[0] == '-' && sql[1] == '-') return 0;
    if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(stmt))) {
      ++me->statement_;
      me->sql_ = sql ? sql : "";
    }
    return 0;
  }
  static void Rule(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* me = static_cast<RefusedStatement*>(sqlite3_user_data(ctx));
    if (me->writing_.insert(me->statement_).second) me->texts_[me->statement_] = me->sql_;
    if (me->nth_ > 0 && me->statement_ == me->nth_) {
      me->refused_ = true;
      sqlite3_result_error(ctx, kReason, -1);
      if (me->errorCode_) sqlite3_result_error_code(ctx, me->errorCode_);
      return;
    }
    sqlite3_result_null(ctx);
  }

  sqlite3* db_;
  int triggers_ = 0;
  int nth_ = 0;
  int errorCode_ = 0;
  int statement_ = 0;
  bool refused_ = false;
  std::set<int> writing_;
  std::string sql_;
  std::map<int, std::string> texts_;
};

}  // namespace testing_support
