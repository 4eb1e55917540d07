#pragma once
// The library database at schema version 59: every table with its key, the rows a new
// database starts with (default records with ID -1, their child rows with ParentID -1 and the
// fixed lookup rows) and the saved queries. The statements are kept as Jet SQL texts so that
// the schema upgrade and its tests can run and compare against the same definitions.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

namespace fenrik::database {

inline constexpr std::int32_t kSchemaVersion = 59;

struct SchemaTable {
    std::string_view name;
    std::string_view createSql;          // Jet CREATE TABLE statement
    std::vector<std::string_view> key;   // primary-key columns, in key order; empty: no key
};

struct SchemaRow {
    std::string_view table;
    std::string_view insertSql;          // Jet INSERT statement naming every column
};

struct SchemaQuery {
    std::string_view name;
    std::string sql;
};

// Every table, in creation order.
const std::vector<SchemaTable>& SchemaV59Tables();
// The table of that name (compared without case), or nullptr.
const SchemaTable* FindSchemaTable(std::string_view name);
// The rows of a new database, in insertion order.
const std::vector<SchemaRow>& SchemaV59Rows();
// The eight saved queries that every open of a main database rewrites, in rewrite order.
const std::vector<SchemaQuery>& SchemaV59OpenQueries();
// The saved queries the library lists read that the open leaves alone: GapQuery (its final
// form), EnvCondQuery, DividerQuery and WindowTypeQuery.
const std::vector<SchemaQuery>& SchemaV59LibraryQueries();

// The tables a library of the given schema version holds (version 59 and later: the tables
// above); the open refuses a library that lacks one of them.
std::vector<std::string> TablesOfVersion(int version);
// The tables of the version that the open database lacks, in list order.
std::vector<std::string> MissingTablesOfVersion(fenrik::dao::DaoDatabase& db, int version);
// What the open database lacks of version 59: "Table" for a missing table, "Table.Column" for
// a missing column. Empty when every table and column is there.
std::vector<std::string> MissingOfSchemaV59(fenrik::dao::DaoDatabase& db);

// Indexes that only speed up the program's look-ups (the spectral rows of one layer); they
// change no stored value. A new database gets them, and every upgrade adds the missing ones.
void EnsureLookupIndexes(fenrik::dao::DaoDatabase& db);

// Creates every table, row and saved query in an open, empty database and sets DBInfo to 59.
// All in one transaction: on any failure nothing stays and the DaoException is rethrown.
void CreateSchemaV59(fenrik::dao::DaoDatabase& db);

// Creates a new database file at version 59. An existing file is refused (std::runtime_error)
// unless overwrite is set, in which case it is replaced only once the new file is complete.
void CreateBlankDatabase(const std::filesystem::path& file, bool overwrite);

}  // namespace fenrik::database
