#pragma once
// DaoDatabase: a library database (an SQLite 3 file) used the way the program's code uses a
// DAO database. Statements are written in Jet SQL and translated before they run.
//
// Usage:
//   using namespace fenrik::dao;
//   DaoDatabase db;
//   db.Create(path);                              // a new, empty file (fails if it exists)
//   db.Open(path, /*exclusive*/false, /*readOnly*/false, /*connect*/"");   // an existing file
//   db.Execute("CREATE TABLE Gap (ID long, Name text(255), Vacuum bit, "
//              "CONSTRAINT PrimaryKey PRIMARY KEY (ID))", dbFailOnError);
//   db.Execute("INSERT INTO Gap (ID, Name, Vacuum) VALUES (1, \"Air\", No)", dbFailOnError);
//   DaoQueryDef qd(&db);
//   qd.Create("GapQuery", "SELECT ID, Name FROM Gap WHERE ID > 0");
//   qd.Append();                                  // saved; later SetSQL calls save at once
//   qd.Close();                                   // DaoQueryDef::Open("GapQuery") reopens it
//   DaoRecordset rs(&db);
//   rs.Open(dbOpenDynaset, "GapQuery");           // a table name, a saved query or a SELECT
//   ... rs.Close(); db.Close();
// Every failure throws DaoException, whose Errors() holds (code, text, source) entries like
// DAO's Errors collection; the same list stays readable through db.Errors().
// Values never go into SQL text: recordsets bind them; names that come from outside are
// checked with CheckedTableName / CheckedFieldName before they are put into a statement.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dao/DaoException.h"
#include "platform/dao/DaoVariant.h"
#include "platform/dao/JetSqlTranslator.h"

namespace fenrik::dao {

// Execute options
constexpr int dbFailOnError = 128;
// Recordset types
constexpr int dbOpenTable = 1;
constexpr int dbOpenDynaset = 2;
constexpr int dbOpenSnapshot = 4;
constexpr int dbOpenForwardOnly = 8;
constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;
// Recordset options
constexpr int dbReadOnly = 4;
constexpr int dbAppendOnly = 8;

class DaoConnection;

// See DaoDatabase::TableStamp.
struct DaoTableStamp {
    std::uint64_t others = 0, schema = 0, transaction = 0, table = 0;
    std::int64_t otherChanges = 0;
    bool operator==(const DaoTableStamp&) const = default;
};

// Objects opened on a database (recordsets, table and query defs) close when it closes.
class DaoDatabaseChild {
public:
    virtual ~DaoDatabaseChild() = default;
    virtual void OnDatabaseClosed() = 0;
    // Whether the object may stay open on this connection of its database: the end of a scratch
    // copy closes those that read the copy and keeps those that read the file.
    virtual bool StaysOn(const DaoConnection* connection) const { return true; }
};

class DaoDatabase : private JetSchemaSource {
public:
    DaoDatabase();
    virtual ~DaoDatabase();
    DaoDatabase(const DaoDatabase&) = delete;
    DaoDatabase& operator=(const DaoDatabase&) = delete;

    // A new empty database file; refused when the file exists. The database is then open.
    virtual void Create(const std::string& path);
    // An existing database file. A file that is not an SQLite database is refused with an error
    // naming what it is, and nothing is written to it. ";PWD=..." in connect is ignored.
    virtual void Open(const std::string& path, bool exclusive = false, bool readOnly = false,
                      const std::string& connect = "");
    // A private, read-only connection to the file main has open, for one worker thread of a bulk
    // run (DaoConnection::OpenReader): it reads what is committed, inside read transactions of
    // its own (Reading). Its objects share no transaction with main.
    void OpenReaderOf(const DaoDatabase& main);
    // A database that cannot be updated and is in no transaction becomes a writable copy of its
    // file in memory until EndScratchCopy: work that writes for itself only (a report's own
    // calculation) runs on it, and nothing of it reaches the file. Recordsets open before stay
    // on the file (a list's, an editor's); what opens meanwhile opens on the copy. False, and
    // nothing changes, when the database can be updated or is in a transaction.
    bool BeginScratchCopy();
    // Back to the file as it was opened; whatever is still open on the copy is closed, what was
    // open on the file before stays open.
    void EndScratchCopy();
    bool OnScratchCopy() const { return scratchOf_ != nullptr; }
    // Whether other connections can read the file main has open (not in exclusive locking mode).
    static bool ReadableBesides(const DaoDatabase& main);
    // A reader's read transaction for as long as it lives: one shared lock of the file for all
    // its statements. Throws DaoException when the lock cannot be had.
    class Reading {
     public:
        explicit Reading(DaoDatabase& reader);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

     private:
        DaoConnection* conn_;
    };
    // The writes refused on this database's connection as read-only (a reader's: writes tried).
    std::uint64_t RefusedWrites() const;
    virtual void Close();
    bool IsOpen() const { return conn_ != nullptr; }
    bool CanUpdate() const;
    bool CanTransact() const { return IsOpen(); }
    std::string GetName() const { return name_; }          // the canonical path
    // The journal whose unfinished change the engine rolled back into the file when the last
    // Open first read it ("" when none was), kept after Close: a refusal that follows the open
    // says so instead of "not changed".
    const std::string& JournalRolledBackOnOpen() const { return rolledBackJournal_; }
    std::string GetConnect() const { return connect_; }    // without any password
    short GetVersion() const { return 59; }

    // One Jet statement (no SELECT). Without dbFailOnError rows that would break a key or a
    // limit are skipped, as Jet does; syntax and schema errors always throw.
    void Execute(const std::string& jetSql, int options = 0);
    std::int64_t GetRecordsAffected() const { return recordsAffected_; }
    // Errors of the last failed operation.
    const std::vector<DaoError>& Errors() const { return errors_; }

    // Transactions on the file's shared connection (nestable). A commit the file refuses (a full
    // disk, an input or output error) throws; when the engine undid the transaction for it, the
    // transaction is over, every level of it (InTransaction tells).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    // CommitTrans for a caller that goes on with the database after a refusal: a commit that
    // fails while the engine keeps the transaction open (the file held by another program for
    // longer than the commit waits) is rolled back before the error goes on, so that nothing
    // written afterwards runs inside a transaction that never reaches the file.
    void CommitTransOrRollback();
    bool InTransaction() const;
    // How deep the transactions of the file's connection are nested now (0: none).
    int TransactionDepth() const;

    // Tables and saved queries.
    std::vector<std::string> GetTableDefNames();
    std::vector<std::string> GetQueryDefNames();
    bool HasTable(const std::string& name);
    bool HasQueryDef(const std::string& name);
    void DeleteTableDef(const std::string& name);
    void DeleteQueryDef(const std::string& name);
    // The stored name of a table or saved query named from outside; throws when there is none.
    std::string CheckedTableName(const std::string& name);
    // The stored name of a column of a table; throws when there is none.
    std::string CheckedFieldName(const std::string& table, const std::string& field);
    // [Name] for Jet SQL, after the check above.
    std::string BracketedTableName(const std::string& name);

    // Compaction (VACUUM INTO a temporary file beside the target, then an atomic rename).
    // CompactDatabase writes a compacted copy to dst (which must not exist).
    static void CompactDatabase(const std::string& src, const std::string& dst);
    // Compacts a closed database file in place; the original stays whole until the compacted
    // copy has replaced it.
    static void CompactInPlace(const std::string& path);
    // The canonical paths of the library database files open in the program now.
    static std::vector<std::string> OpenDatabaseFiles();
    // What the file is when it is not an SQLite database ("" when it is one).
    static std::string DescribeForeignFile(const std::filesystem::path& path);
    // Why the side files of the database file path (its -journal, -wal and -shm) keep it from
    // being opened, or "": one that is there and is not a regular file (a pipe would keep the open
    // waiting for ever, a device would be written into and then deleted), a link to one or a link
    // to nothing. Neither opens nor waits on them.
    static std::string DescribeSideFileProblem(const std::filesystem::path& path);
    // Why the rollback journal beside the database file path (path + "-journal") is not the
    // journal of that file, or "" when it may be (or there is none, or it holds no unfinished
    // change). The engine rolls any such journal into the file it lies beside when the file is
    // next read: one of another database would write that database's pages into this one. A
    // journal that holds an unfinished change and is not a journal of this file's pages (its
    // page size differs, or the first page it saved is no page 1 of this file as it was when the
    // change began: another change count), or is no journal at all, is named here.
    static std::string DescribeForeignJournal(const std::filesystem::path& path);
    // Whether the journal beside path holds an unfinished change that the engine rolls back into
    // the file when it is next read.
    static bool HasHotJournal(const std::filesystem::path& path);
    // How a message says that the unfinished change of journal was rolled back into its file.
    static std::string RolledBackNote(const std::string& journal) {
        return "the unfinished change its journal " + journal + " held was rolled back into it when it was read";
    }

    // A stamp of what may have changed the rows of a table (named in any case): equal stamps, taken
    // inside a transaction, say nothing changed them in between. Any write this layer cannot put
    // down to one table (a statement run by Execute, a trigger), a schema change, and the end of
    // the transaction (after which another program may commit) move every table's stamp. Null
    // outside a transaction, when nothing can be said. A reader's (OpenReaderOf) stamp holds
    // inside its read transactions (Reading): it moves when another connection has committed to
    // the file since its last one, or when it refused a write; null outside them.
    std::optional<DaoTableStamp> TableStamp(const std::string& table) const;
    // A stamp of the writes to every table but those named, as TableStamp's: equal stamps, taken
    // inside a transaction, say nothing but rows of those tables was written in between.
    std::optional<DaoTableStamp> StampBesides(const std::vector<std::string>& tables) const;
    // A number that moves whenever another connection (another program, or another connection
    // of this one) has committed to the file; this connection's own commits leave it. Read
    // inside a transaction, it is that of the file the transaction reads. Null outside one.
    std::optional<std::uint64_t> OthersCommitCount() const;

    // The SQLite text of a Jet statement (for tests and traces).
    std::vector<std::string> Translate(const std::string& jetSql);

    // For the layer's own objects.
    DaoConnection* Connection() const { return conn_.get(); }
    std::shared_ptr<DaoConnection> SharedConnection() const { return conn_; }
    JetSqlTranslator Translator() { return JetSqlTranslator(this); }
    void AddChild(DaoDatabaseChild* c) { children_.insert(c); }
    void RemoveChild(DaoDatabaseChild* c) { children_.erase(c); }
    void SetErrors(std::vector<DaoError> e) { errors_ = std::move(e); }
    [[noreturn]] void Fail(const DaoException& e);
    void RequireOpen(const char* source) const;
    void RequireWritable(const char* source) const;
    // Query defs store (used by DaoQueryDef).
    void StoreQueryDef(const std::string& name, const std::string& sql, bool create);
    void RenameQueryDef(const std::string& oldName, const std::string& newName);

private:
    std::optional<std::string> FindQueryDef(const std::string& name) override;
    std::optional<JetTableInfo> FindTable(const std::string& name) override;
    std::vector<JetColumnDef> DescribeSelect(const std::string& sqliteSelect) override;
    void RunStatements(const std::vector<std::string>& statements, bool schemaChange);
    // A level of a transaction the engine undid itself (after a full disk, an input or output
    // error) ends with it.
    void EndLevelUndoneByEngine();

    std::shared_ptr<DaoConnection> conn_;
    bool readOnly_ = false;
    std::shared_ptr<DaoConnection> scratchOf_;  // the file's connection while on a scratch copy
    bool scratchReadOnly_ = false;
    std::string name_;
    std::string connect_;
    std::string rolledBackJournal_;
    std::vector<DaoError> errors_;
    std::int64_t recordsAffected_ = 0;
    std::set<DaoDatabaseChild*> children_;
};

}  // namespace fenrik::dao
