#pragma once
// One SQLite connection per database file, shared by every database object and recordset of
// the program that opens the same file (so transactions span them and no object of ours ever
// waits on a lock held by another). Internal to the layer.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dao/DaoException.h"
#include "platform/dao/JetSqlTranslator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fenrik::dao {

// Text of a result column; a NULL (or a damaged value) reads as absent.
std::optional<std::string> ColumnTextOrNull(sqlite3_stmt* st, int column);
// Text of a result column, "" for NULL.
std::string ColumnText(sqlite3_stmt* st, int column);

class DaoConnection {
public:
    // The connection of a canonical path, opened when no object holds it yet.
    static std::shared_ptr<DaoConnection> Acquire(const std::filesystem::path& canonical, bool readOnly,
                                                  bool exclusive, bool create);
    static bool IsOpenInProgram(const std::filesystem::path& canonical);

    ~DaoConnection();
    DaoConnection(const DaoConnection&) = delete;
    DaoConnection& operator=(const DaoConnection&) = delete;

    sqlite3* Db() const { return db_; }
    const std::string& Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }

    // Prepared statement kept for reuse (reset, bindings cleared); owned by the connection.
    sqlite3_stmt* Cached(const std::string& sql);
    // A new statement the caller finalizes; throws DaoException on error.
    sqlite3_stmt* Prepare(const std::string& sql);
    // Runs one statement without rows; returns the changed row count.
    std::int64_t Run(const std::string& sql);

    // Error of the last SQLite call, in DAO form.
    DaoError LastError(int rc, const std::string& source) const;
    [[noreturn]] void Throw(int rc, const std::string& source) const;

    // Schema facts, cached until the schema changes.
    std::optional<JetTableInfo> Table(const std::string& name);
    std::optional<std::string> QueryDefSql(const std::string& name);
    void SchemaChanged();
    std::uint64_t SchemaGeneration() const { return schemaGeneration_; }
    bool HasQueryDefTable();
    void EnsureQueryDefTable();
    // Throws DaoException (unrecognized format) when the table of saved queries is damaged:
    // its columns missing, or a row without a name or SQL text.
    void CheckQueryDefTable();

    // Nested transactions of the program (DAO allows nesting).
    int transactionDepth = 0;
    // Bumped on every write through the layer, so row caches know when to read again.
    std::uint64_t dataGeneration = 0;

    static constexpr const char* kQueryDefTable = "__fenrik_querydefs";
    // How long a statement waits for another program's lock: at the open, and afterwards.
    static constexpr int kOpenBusyMilliseconds = 2000;
    static constexpr int kBusyMilliseconds = 5000;

private:
    DaoConnection() = default;
    sqlite3* db_ = nullptr;
    std::string path_;
    bool readOnly_ = false;
    std::uint64_t schemaGeneration_ = 0;
    std::map<std::string, sqlite3_stmt*> cache_;
    std::map<std::string, std::optional<JetTableInfo>> tables_;
    std::map<std::string, std::optional<std::string>> queries_;
    std::optional<bool> hasQueryDefTable_;
};

}  // namespace fenrik::dao
