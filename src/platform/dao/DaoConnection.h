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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dao/DaoException.h"
#include "platform/dao/JetSqlTranslator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace fenrik::dao {

// What a recordset learns of its SELECT before it reads rows (defined by the recordsets).
struct DaoSelectShape;
// Rows a recordset read (defined by the recordsets).
struct DaoCachedRows;
struct DaoTableStamp;
// What a DaoKeyedRows of one table and set of columns made once (defined with it).
struct DaoKeyedPlan;
// The shapes that the readers of one connection describe once for all of them (each still
// prepares its own statements), by shape key, with the schema cookie they were described under.
struct DaoReaderShapes;

// A caller's handle of a statement the connection keeps (DaoConnection::CachedFor).
struct DaoKeptStatement {
    sqlite3_stmt* st = nullptr;
    std::uint64_t epoch = 0;
};

// A recordset's key with the key of its SELECT's shape (the values turned into parameters) and
// the values of those parameters.
struct DaoSelectValues {
    std::string shapeKey;
    std::vector<std::int64_t> values;
};

// Text of a result column; a NULL (or a damaged value) reads as absent.
std::optional<std::string> ColumnTextOrNull(sqlite3_stmt* st, int column);
// Text of a result column, "" for NULL.
std::string ColumnText(sqlite3_stmt* st, int column);

class DaoConnection {
public:
    // The connection of a canonical path, opened when no object holds it yet.
    static std::shared_ptr<DaoConnection> Acquire(const std::filesystem::path& canonical, bool readOnly,
                                                  bool exclusive, bool create);
    // A private, read-only connection to main's file, in no table, for one worker thread of a
    // bulk run. It reads what is committed, inside read transactions (BeginReading) that each
    // hold the file's shared lock for many statements; it keeps rows of its SELECTs across them
    // while no connection commits.
    static std::shared_ptr<DaoConnection> OpenReader(const DaoConnection& main);
    // A private writable copy of main's file in memory, under main's path: what is written to it
    // never reaches the file and is gone when it is closed.
    static std::shared_ptr<DaoConnection> OpenScratchCopy(const DaoConnection& main);
    void BeginReading();
    void EndReading();
    // A private reader of OpenReader.
    bool Reader() const { return reader_; }
    // Whether the file is held in exclusive locking mode: no other connection can read it.
    bool Exclusive() const { return exclusive_; }
    static bool IsOpenInProgram(const std::filesystem::path& canonical);
    // The canonical paths of the database files open in the program now.
    static std::vector<std::string> OpenFiles();

    ~DaoConnection();
    DaoConnection(const DaoConnection&) = delete;
    DaoConnection& operator=(const DaoConnection&) = delete;

    sqlite3* Db() const { return db_; }
    const std::string& Path() const { return path_; }
    // Opened read-only, or a file the engine could open for reading only (one its user may not
    // write): every write would be refused.
    bool ReadOnly() const;
    // The journal whose unfinished change the engine rolled back into the file when this
    // connection first read it, or "".
    const std::string& RolledBackJournal() const { return rolledBackJournal_; }
    // Writes SQLite refused as read-only so far (for a reader: the code that read tried to write).
    std::uint64_t RefusedWrites() const { return refusedWrites_; }
    void NoteRefusedWrite() const { ++refusedWrites_; }

    // Prepared statement kept for reuse (reset, bindings cleared); owned by the connection.
    sqlite3_stmt* Cached(const std::string& sql);
    // Cached's statement of sql taken through a handle its caller keeps, without looking the SQL
    // up again while the connection holds it: reset, its former bindings left (for a caller that
    // binds every parameter).
    sqlite3_stmt* CachedFor(DaoKeptStatement& kept, const std::string& sql);
    // A new statement the caller finalizes; throws DaoException on error.
    sqlite3_stmt* Prepare(const std::string& sql);
    // A statement for one reader at a time: an idle one of the same SQL when there is one (reset,
    // bindings cleared), else a new one; throws DaoException on error. Hand it back with
    // GiveBack, never finalize it.
    sqlite3_stmt* Borrow(const std::string& sql);
    // Keeps the statement for the next Borrow of its SQL, or finalizes it when the schema
    // changed since it was borrowed.
    void GiveBack(sqlite3_stmt* st);
    // Shapes of recordset SELECTs by the recordset's key, kept until the schema changes. A reader
    // inside a read transaction also finds those its fellow readers described under the schema
    // it reads, and shares those it describes.
    std::shared_ptr<const DaoSelectShape> SelectShape(const std::string& key);
    void KeepSelectShape(const std::string& key, std::shared_ptr<const DaoSelectShape> shape);
    // The shape key and values of a recordset's key, as the last open of that key found them
    // (the text alone decides them); null when not kept.
    const DaoSelectValues* SelectValues(const std::string& key) const;
    void KeepSelectValues(const std::string& key, DaoSelectValues values);
    // Plans of DaoKeyedRows by their table and columns, kept until the schema changes.
    std::shared_ptr<DaoKeyedPlan> KeyedPlan(const std::string& key) const;
    void KeepKeyedPlan(const std::string& key, std::shared_ptr<DaoKeyedPlan> plan);

    // Rows of a recordset's SELECT read earlier in the present transaction, by the recordset's
    // key; null when there are none. They are dropped at every write of this connection, schema
    // change, commit and rollback; none are kept outside a transaction. Inside one, no other
    // program can change what a read gives (its read lock or snapshot lasts to the commit).
    std::shared_ptr<const DaoCachedRows> CachedRows(const std::string& key);
    // values: rows times fields, to keep the memory small; tables: the upper-case names of the
    // tables the SELECT reads (null when not known: then any write drops the rows).
    void KeepRows(const std::string& key, std::shared_ptr<const DaoCachedRows> rows, std::size_t values,
                  std::shared_ptr<const std::vector<std::string>> tables);
    // After one statement of a recordset wrote rows of table (changesBefore: the connection's
    // total change count before it): when nothing else changed (no trigger or cascade), only
    // the kept rows that read that table are dropped.
    void RowsWritten(const std::string& table, std::int64_t changesBefore);
    std::int64_t TotalChanges() const;
    // What a cache of a table's values kept past one read compares before it serves (see
    // DaoDatabase::TableStamp): null outside a transaction (for a reader: a read transaction).
    std::optional<DaoTableStamp> TableStamp(const std::string& table) const;
    // DaoDatabase::OthersCommitCount.
    std::optional<std::uint64_t> OthersCommitCount();
    // DaoDatabase::StampBesides.
    std::optional<DaoTableStamp> StampBesides(const std::vector<std::string>& tables) const;
    // The upper-case names of the tables a SELECT reads, from its program; null when some
    // cursor cannot be told (a temporary or virtual table).
    std::shared_ptr<const std::vector<std::string>> TablesRead(const std::string& sql);

    // Runs one statement without rows; returns the changed row count.
    std::int64_t Run(const std::string& sql);
    // Runs one of the few statements that come back again and again (BEGIN, COMMIT, a
    // savepoint), on a statement kept for it.
    void RunKept(const std::string& sql);

    // Error of the last SQLite call, in DAO form.
    DaoError LastError(int rc, const std::string& source) const;
    [[noreturn]] void Throw(int rc, const std::string& source) const;

    // Schema facts, cached until the schema changes.
    std::optional<JetTableInfo> Table(const std::string& name);
    // Whether Table(name) has a value, without reading the table's columns and indexes.
    bool HasTable(const std::string& name);
    std::optional<std::string> QueryDefSql(const std::string& name);
    void SchemaChanged();
    std::uint64_t SchemaGeneration() const { return schemaGeneration_; }
    bool HasQueryDefTable();
    void EnsureQueryDefTable();
    // Throws DaoException (unrecognized format) when the table of saved queries is damaged:
    // its columns missing, or a row without a name or SQL text.
    void CheckQueryDefTable();
    // Refuses a file the quick integrity check finds damaged.
    void RefuseDamagedFile();

    // Nested transactions of the program (DAO allows nesting).
    int transactionDepth = 0;
    // Bumped on every write through the layer, so row caches know when to read again.
    std::uint64_t dataGeneration = 0;
    // Bumped when the program's outermost transaction begins and when it ends.
    std::uint64_t transactionSerial = 0;
    // The total change count at the outermost BeginTrans, raised by the rows of every nested
    // level rolled back since: the rows changed in the transaction are TotalChanges() minus it.
    std::int64_t transactionChangesBase = 0;
    // The total change count at the start of each nested level (the outermost first).
    std::vector<std::int64_t> levelChangesStart;
    // Refuses with error 3052, inside a transaction, a write of `rows` more rows that would take
    // the rows changed in it beyond the engine's dbMaxLocksPerFile (DaoEngine).
    void CheckLockRoom(std::int64_t rows, const char* source) const;
    // Whether the rows changed in the present transaction are beyond dbMaxLocksPerFile.
    bool LockCountExceeded() const;
    [[noreturn]] static void ThrowLockCountExceeded(const char* source);

    static constexpr const char* kQueryDefTable = "__fenrik_querydefs";
    // How long a statement waits for another program's lock: at the open, and afterwards.
    static constexpr int kOpenBusyMilliseconds = 2000;
    static constexpr int kBusyMilliseconds = 5000;

private:
    // The name a table is stored under (found without regard to case); "" when there is none.
    std::string StoredTableName(const std::string& name);
    void StepToEnd(sqlite3_stmt* st, bool kept);
    DaoConnection() = default;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string rolledBackJournal_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    bool reader_ = false;
    bool reading_ = false;  // a reader inside BeginReading
    bool readingChecked_ = false;  // the file's data version looked at in this read transaction
    std::uint64_t readerSerial_ = 0;  // a reader's own number, apart from every other connection's
    unsigned int readingVersion_ = 0;  // the file's data version its read transaction reads
    mutable std::uint64_t refusedWrites_ = 0;
    std::uint64_t schemaGeneration_ = 0;
    std::map<std::string, sqlite3_stmt*> cache_;
    // Marks the statements of cache_ as they are now: a new number, unique to the process, each
    // time they are finalized.
    std::uint64_t cacheEpoch_ = NextCacheEpoch();
    static std::uint64_t NextCacheEpoch();
    std::unordered_multimap<std::string, sqlite3_stmt*> idle_;
    std::unordered_map<sqlite3_stmt*, std::uint64_t> borrowed_;  // with the schema generation of the time
    std::unordered_map<std::string, std::shared_ptr<const DaoSelectShape>> shapes_;
    // A reader: the shapes it shares with the other readers of its connection (none once its
    // own schema changed under it); the schema cookie of its present read transaction, once read.
    std::shared_ptr<DaoReaderShapes> sharedShapes_;
    std::optional<std::int64_t> readingCookie_;
    std::optional<std::int64_t> ReadingCookie();
    // Not a reader: what its readers share, made by the first of them (under the registry's
    // lock); each shape serves the schema cookie it was described under.
    mutable std::shared_ptr<DaoReaderShapes> readerShapes_;
    std::unordered_map<std::string, DaoSelectValues> selectValues_;
    std::unordered_map<std::string, std::shared_ptr<DaoKeyedPlan>> keyedPlans_;
    struct RowsStamp {
        std::uint64_t data = 0, schema = 0, transaction = 0;
        std::int64_t changes = -1;
        unsigned int file = 0;  // the file's data version: another program's commit changes it
        bool operator==(const RowsStamp&) const = default;
    };
    bool RowsCurrent();
    RowsStamp CurrentStamp() const;
    void DropRows();
    struct KeptRows {
        std::shared_ptr<const DaoCachedRows> rows;
        std::shared_ptr<const std::vector<std::string>> tables;
        std::size_t values = 0;
    };
    bool ReaderRowsCurrent();
    RowsStamp rowsStamp_;
    std::unordered_map<std::string, KeptRows> rows_;
    // the keys of rows_ by the tables they read ("": not known, dropped at every write)
    std::unordered_map<std::string, std::unordered_set<std::string>> rowKeysByTable_;
    void ForgetRows(std::unordered_map<std::string, KeptRows>::iterator it);
    // Writes RowsWritten could put down to one table (no trigger or cascade changed more): their
    // number, their changed rows, and their number by upper-case table name.
    std::uint64_t attributedWrites_ = 0;
    std::int64_t attributedChanges_ = 0;
    std::unordered_map<std::string, std::uint64_t> writesByTable_;
    std::unordered_map<std::int64_t, std::string> rootTables_;  // root page to upper-case table name
    std::size_t rowValues_ = 0;
    std::map<std::string, std::optional<JetTableInfo>> tables_;
    std::map<std::string, std::optional<std::string>> queries_;
    std::optional<bool> hasQueryDefTable_;
};

}  // namespace fenrik::dao
