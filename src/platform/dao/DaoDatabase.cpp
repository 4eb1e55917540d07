#include "platform/dao/DaoDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/dao/DaoConnection.h"

namespace fenrik::dao {

namespace fs = std::filesystem;

namespace {
const char* kSource = "DAO.Database";

// The compacted copy of a library is built beside it under this name.
fs::path CompactedCopyOf(const fs::path& canonical) {
    return canonical.parent_path() / (canonical.filename().string() + ".compacted.tmp");
}

// Removes the compacted copy (and its journal) a compaction left behind when it was stopped
// (killed, the machine switched off). A copy that a compaction is still writing is locked by
// it and stays.
void RemoveStaleCompactedCopy(const fs::path& canonical) {
    const fs::path tmp = CompactedCopyOf(canonical);
    const fs::path journal = tmp.string() + "-journal";
    std::error_code ec;
    const bool copy = fs::exists(tmp, ec);
    if (!copy && !fs::exists(journal, ec)) return;
    if (copy) {
        sqlite3* db = nullptr;
        bool inUse = true;
        if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 0);
            inUse = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (db) sqlite3_close_v2(db);
        if (inUse) return;
    }
    fs::remove(tmp, ec);
    fs::remove(journal, ec);
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool StartsWithKeyword(const std::string& sql, const char* word) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    const size_t n = std::char_traits<char>::length(word);
    return sql.size() >= i + n && IEquals(std::string_view(sql).substr(i, n), word) &&
           (sql.size() == i + n || !std::isalnum(static_cast<unsigned char>(sql[i + n])));
}

std::string SavepointName(int depth) {
    std::string r = "fenrik_t";
    r += std::to_string(depth);
    return r;
}

void SyncFile(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // never waits on a pipe put in its place
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

DaoDatabase::DaoDatabase() = default;

DaoDatabase::~DaoDatabase() {
    try {
        Close();
    } catch (...) {
    }
}

[[noreturn]] void DaoDatabase::Fail(const DaoException& e) {
    errors_ = e.Errors();
    throw e;
}

void DaoDatabase::RequireOpen(const char* source) const {
    if (!conn_) throw DaoException(DaoErrorCode::ObjectInvalid, "The database is not open.", source);
}

void DaoDatabase::RequireWritable(const char* source) const {
    RequireOpen(source);
    if (!CanUpdate()) {
        conn_->NoteRefusedWrite();
        throw DaoException(DaoErrorCode::ReadOnly, "Cannot update. Database or object is read-only (" + conn_->Path() + ").", source);
    }
}

bool DaoDatabase::CanUpdate() const { return conn_ && !readOnly_ && !conn_->ReadOnly(); }

std::string DaoDatabase::DescribeForeignFile(const fs::path& path) {
    // O_NONBLOCK: a pipe put in the file's place is not waited on (it then reads as empty).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) return "a file this user may not read (no read permission)";
        return std::string("a file that cannot be read (") + std::strerror(error) + ")";
    }
    char head[32] = {0};
    ssize_t n = 0;
    while (n < static_cast<ssize_t>(sizeof head)) {
        const ssize_t got = ::read(fd, head + n, sizeof head - static_cast<size_t>(n));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += got;
    }
    ::close(fd);
    if (n >= 16 && std::string_view(head, 16) == std::string_view("SQLite format 3\0", 16)) return "";
    if (n == 0) return "an empty file, not a database";
    if (n >= 19 && std::string_view(head + 4, 15) == "Standard Jet DB")
        return "a Jet (Access .mdb) database file; libraries are kept in SQLite database files";
    if (n >= 19 && std::string_view(head + 4, 15) == "Standard ACE DB")
        return "an Access (.accdb) database file; libraries are kept in SQLite database files";
    return "not a database file of a known format";
}

void DaoDatabase::Create(const std::string& path) {
    try {
        if (IsOpen()) Close();
        errors_.clear();
        const fs::path p(path);
        std::error_code ec;
        if (fs::exists(p, ec))
            throw DaoException(3204, "Database '" + path + "' already exists.", kSource);
        const fs::path parent = fs::absolute(p).parent_path();
        if (!fs::is_directory(parent, ec))
            throw DaoException(3044, "'" + parent.string() + "' is not a valid path.", kSource);
        const fs::path canonical = fs::weakly_canonical(fs::absolute(p));
        conn_ = DaoConnection::Acquire(canonical, false, false, true);
        conn_->EnsureQueryDefTable();  // writes the header, so the file is a database from now on
        readOnly_ = false;
        name_ = canonical.string();
        connect_.clear();
    } catch (const DaoException& e) {
        conn_.reset();
        Fail(e);
    }
}

void DaoDatabase::Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect) {
    try {
        if (IsOpen()) Close();
        errors_.clear();
        rolledBackJournal_.clear();
        const fs::path p(path);
        std::error_code ec;
        if (path.empty() || !fs::is_regular_file(p, ec))
            throw DaoException(DaoErrorCode::FileNotFound, "Could not find file '" + path + "'.", kSource);
        const std::string foreign = DescribeForeignFile(p);
        if (!foreign.empty())
            throw DaoException(DaoErrorCode::UnrecognizedFormat,
                               "Cannot open '" + path + "': it is " + foreign + ". The file was not changed.", kSource);
        const fs::path canonical = fs::canonical(p, ec);
        if (ec) throw DaoException(DaoErrorCode::FileNotFound, "Could not find file '" + path + "'.", kSource);
        // Acquire refuses a file whose side file is no regular file before it opens anything.
        conn_ = DaoConnection::Acquire(canonical, readOnly, exclusive, false);
        rolledBackJournal_ = conn_->RolledBackJournal();
        if (!readOnly) RemoveStaleCompactedCopy(canonical);
        readOnly_ = readOnly;
        name_ = canonical.string();
        connect_ = StripConnectPassword(connect);  // passwords are not kept (files have none)
    } catch (const DaoException& e) {
        conn_.reset();
        Fail(e);
    }
}

void DaoDatabase::OpenReaderOf(const DaoDatabase& main) {
    try {
        if (IsOpen()) Close();
        errors_.clear();
        main.RequireOpen(kSource);
        conn_ = DaoConnection::OpenReader(*main.conn_);
        readOnly_ = true;
        name_ = main.name_;
        connect_ = main.connect_;
    } catch (const DaoException& e) {
        conn_.reset();
        Fail(e);
    }
}

bool DaoDatabase::ReadableBesides(const DaoDatabase& main) { return main.conn_ && !main.conn_->Exclusive(); }

DaoDatabase::Reading::Reading(DaoDatabase& reader) : conn_(reader.conn_.get()) {
    reader.RequireOpen(kSource);
    conn_->BeginReading();
}

DaoDatabase::Reading::~Reading() { conn_->EndReading(); }

std::uint64_t DaoDatabase::RefusedWrites() const { return conn_ ? conn_->RefusedWrites() : 0; }

bool DaoDatabase::BeginScratchCopy() {
    if (!conn_ || scratchOf_ || CanUpdate() || conn_->transactionDepth > 0) return false;
    try {
        std::shared_ptr<DaoConnection> copy = DaoConnection::OpenScratchCopy(*conn_);
        scratchOf_ = std::move(conn_);
        scratchReadOnly_ = readOnly_;
        conn_ = std::move(copy);
        readOnly_ = false;
        return true;
    } catch (const DaoException& e) {
        errors_ = e.Errors();
        return false;
    }
}

void DaoDatabase::EndScratchCopy() {
    if (!scratchOf_) return;
    auto children = children_;
    for (DaoDatabaseChild* c : children) {
        if (!c->StaysOn(scratchOf_.get())) {
            c->OnDatabaseClosed();
            children_.erase(c);
        }
    }
    conn_ = std::move(scratchOf_);
    scratchOf_.reset();
    readOnly_ = scratchReadOnly_;
    // What was read from the copy is not taken for the file's rows.
    ++conn_->dataGeneration;
}

void DaoDatabase::Close() {
    scratchOf_.reset();
    if (!conn_) return;
    // Children remove themselves from the set while they close.
    auto children = children_;
    for (DaoDatabaseChild* c : children) c->OnDatabaseClosed();
    children_.clear();
    conn_.reset();
    name_.clear();
    connect_.clear();
}

std::vector<std::string> DaoDatabase::Translate(const std::string& jetSql) {
    RequireOpen(kSource);
    return Translator().Translate(jetSql).statements;
}

void DaoDatabase::RunStatements(const std::vector<std::string>& statements, bool schemaChange) {
    // Inside a transaction a statement is undone when it takes the rows changed in it beyond the
    // engine's lock limit, so it runs in a savepoint of its own there.
    const bool wrap = statements.size() > 1 || schemaChange || conn_->transactionDepth > 0;
    ++conn_->dataGeneration;
    if (wrap) conn_->RunKept("SAVEPOINT fenrik_exec");
    const std::int64_t changesBefore = conn_->TotalChanges();
    std::int64_t changes = 0;
    try {
        for (const auto& s : statements) changes += conn_->Run(s);
        if (conn_->LockCountExceeded()) DaoConnection::ThrowLockCountExceeded(kSource);
    } catch (...) {
        if (wrap) {
            sqlite3_exec(conn_->Db(), "ROLLBACK TO fenrik_exec; RELEASE fenrik_exec", nullptr, nullptr, nullptr);
            // the rows undone no longer count against the lock limit
            conn_->transactionChangesBase += conn_->TotalChanges() - changesBefore;
            ++conn_->dataGeneration;  // rows written before the failure are gone again
            if (schemaChange) conn_->SchemaChanged();
        }
        throw;
    }
    if (wrap) conn_->RunKept("RELEASE fenrik_exec");
    if (schemaChange) conn_->SchemaChanged();
    recordsAffected_ = changes;
}

void DaoDatabase::Execute(const std::string& jetSql, int options) {
    try {
        RequireOpen(kSource);
        errors_.clear();
        recordsAffected_ = 0;
        if (StartsWithKeyword(jetSql, "SELECT")) {
            // SELECT ... INTO makes a table; a plain SELECT is refused as DAO does.
            JetTranslation tr = Translator().Translate(jetSql, false);
            if (tr.isSelect) throw DaoException(DaoErrorCode::CannotExecuteSelect, "Cannot execute a select query.", kSource);
            RequireWritable(kSource);
            RunStatements(tr.statements, tr.isSchemaChange);
            return;
        }
        RequireWritable(kSource);
        JetTranslation tr = Translator().Translate(jetSql, (options & dbFailOnError) == 0);
        RunStatements(tr.statements, tr.isSchemaChange);
    } catch (const DaoException& e) {
        Fail(e);
    }
}

void DaoDatabase::BeginTrans() {
    try {
        RequireOpen(kSource);
        const int d = conn_->transactionDepth;
        if (d == 0) conn_->RunKept("BEGIN");
        else conn_->RunKept(std::string("SAVEPOINT ").append(SavepointName(d)));
        const std::int64_t changes = conn_->TotalChanges();
        if (d == 0) {
            conn_->transactionChangesBase = changes;
            conn_->levelChangesStart.clear();
        }
        conn_->levelChangesStart.push_back(changes);
        ++conn_->transactionDepth;
        if (d == 0) ++conn_->transactionSerial;
    } catch (const DaoException& e) {
        Fail(e);
    }
}

void DaoDatabase::CommitTrans() {
    try {
        RequireOpen(kSource);
        const int d = conn_->transactionDepth;
        if (d == 0) throw DaoException(DaoErrorCode::InvalidOperation, "Commit or rollback without a transaction.", kSource);
        if (sqlite3_get_autocommit(conn_->Db()) != 0) {
            // Nothing left to commit: an error inside the transaction made the engine roll all
            // of it back. What it held is not in the file, which the caller must hear.
            EndLevelUndoneByEngine();
            throw DaoException(DaoErrorCode::EngineError,
                               "The changes were not written: after an error (a full disk, an input or output "
                               "error) the database '" + conn_->Path() + "' undid the whole transaction.",
                               kSource);
        }
        if (d == 1) {
            try {
                conn_->RunKept("COMMIT");
            } catch (const DaoException&) {
                // A commit the file refused (a full disk, an input or output error) makes the
                // engine undo the whole transaction: it is over, nothing of it is in the file.
                if (sqlite3_get_autocommit(conn_->Db()) != 0) EndLevelUndoneByEngine();
                throw;
            }
        } else {
            conn_->RunKept(std::string("RELEASE ").append(SavepointName(d - 1)));
        }
        --conn_->transactionDepth;
        if (!conn_->levelChangesStart.empty()) conn_->levelChangesStart.pop_back();
        if (d == 1) ++conn_->transactionSerial;
    } catch (const DaoException& e) {
        Fail(e);
    }
}

void DaoDatabase::EndLevelUndoneByEngine() {
    // What the transaction held is gone from the file and from the connection, schema changes
    // included: the kept statements and shapes are made again.
    --conn_->transactionDepth;
    if (!conn_->levelChangesStart.empty()) conn_->levelChangesStart.pop_back();
    ++conn_->dataGeneration;
    ++conn_->transactionSerial;
    conn_->SchemaChanged();
}

void DaoDatabase::CommitTransOrRollback() {
    const int depth = TransactionDepth();
    try {
        CommitTrans();
    } catch (...) {
        if (IsOpen() && depth > 0 && TransactionDepth() == depth) {
            try {
                Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

void DaoDatabase::Rollback() {
    try {
        RequireOpen(kSource);
        const int d = conn_->transactionDepth;
        if (d == 0) throw DaoException(DaoErrorCode::InvalidOperation, "Commit or rollback without a transaction.", kSource);
        if (sqlite3_get_autocommit(conn_->Db()) != 0) {
            // The engine has already rolled the whole transaction back itself (a full disk or
            // an I/O error does that): this level is gone with it.
            EndLevelUndoneByEngine();
            return;
        }
        if (d == 1) conn_->RunKept("ROLLBACK");
        else {
            conn_->RunKept(std::string("ROLLBACK TO ").append(SavepointName(d - 1)));
            conn_->RunKept(std::string("RELEASE ").append(SavepointName(d - 1)));
            // the rows of the level undone no longer count against the lock limit
            if (!conn_->levelChangesStart.empty())
                conn_->transactionChangesBase += conn_->TotalChanges() - conn_->levelChangesStart.back();
        }
        --conn_->transactionDepth;
        if (!conn_->levelChangesStart.empty()) conn_->levelChangesStart.pop_back();
        ++conn_->dataGeneration;
        ++conn_->transactionSerial;
        conn_->SchemaChanged();  // DDL may have been undone
    } catch (const DaoException& e) {
        Fail(e);
    }
}

int DaoDatabase::TransactionDepth() const { return conn_ ? conn_->transactionDepth : 0; }

std::optional<DaoTableStamp> DaoDatabase::TableStamp(const std::string& table) const {
    return conn_ ? conn_->TableStamp(table) : std::nullopt;
}

std::optional<std::uint64_t> DaoDatabase::OthersCommitCount() const {
    return conn_ ? conn_->OthersCommitCount() : std::nullopt;
}

std::optional<DaoTableStamp> DaoDatabase::StampBesides(const std::vector<std::string>& tables) const {
    return conn_ ? conn_->StampBesides(tables) : std::nullopt;
}

bool DaoDatabase::InTransaction() const { return conn_ && conn_->transactionDepth > 0; }

std::vector<std::string> DaoDatabase::GetTableDefNames() {
    RequireOpen(kSource);
    std::vector<std::string> r;
    sqlite3_stmt* st = conn_->Cached(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND name NOT LIKE '\\_\\_fenrik\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE");
    while (sqlite3_step(st) == SQLITE_ROW) r.push_back(ColumnText(st, 0));
    sqlite3_reset(st);
    return r;
}

std::vector<std::string> DaoDatabase::GetQueryDefNames() {
    RequireOpen(kSource);
    std::vector<std::string> r;
    if (!conn_->HasQueryDefTable()) return r;
    sqlite3_stmt* st = conn_->Cached(std::string("SELECT \"Name\" FROM \"") + DaoConnection::kQueryDefTable + "\" ORDER BY \"Name\"");
    while (sqlite3_step(st) == SQLITE_ROW)
        if (auto name = ColumnTextOrNull(st, 0)) r.push_back(std::move(*name));
    sqlite3_reset(st);
    return r;
}

bool DaoDatabase::HasTable(const std::string& name) { RequireOpen(kSource); return conn_->HasTable(name); }
bool DaoDatabase::HasQueryDef(const std::string& name) { RequireOpen(kSource); return conn_->QueryDefSql(name).has_value(); }

void DaoDatabase::DeleteTableDef(const std::string& name) {
    try {
        RequireWritable(kSource);
        const std::string stored = CheckedTableName(name);
        if (!conn_->Table(stored)) throw DaoException(DaoErrorCode::ObjectNotFound, "Cannot find table '" + name + "'.", kSource);
        RunStatements({"DROP TABLE " + QuoteIdentifier(stored)}, true);
    } catch (const DaoException& e) {
        Fail(e);
    }
}

void DaoDatabase::DeleteQueryDef(const std::string& name) {
    try {
        RequireWritable(kSource);
        if (!conn_->QueryDefSql(name)) throw DaoException(DaoErrorCode::ItemNotFound, "Item '" + name + "' not found in this collection.", kSource);
        sqlite3_stmt* st = conn_->Cached(std::string("DELETE FROM \"") + DaoConnection::kQueryDefTable + "\" WHERE \"Name\"=?");
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) conn_->Throw(rc, kSource);
        conn_->SchemaChanged();
    } catch (const DaoException& e) {
        Fail(e);
    }
}

void DaoDatabase::StoreQueryDef(const std::string& name, const std::string& sql, bool create) {
    RequireWritable("DAO.QueryDef");
    if (name.empty() || name.find_first_of("[]") != std::string::npos)
        throw DaoException(DaoErrorCode::InvalidOperation, "'" + name + "' is not a valid name for a saved query.", "DAO.QueryDef");
    if (create && (conn_->QueryDefSql(name) || conn_->Table(name)))
        throw DaoException(DaoErrorCode::ObjectExists, "Object '" + name + "' already exists.", "DAO.QueryDef");
    conn_->EnsureQueryDefTable();
    sqlite3_stmt* st = conn_->Cached(std::string("INSERT INTO \"") + DaoConnection::kQueryDefTable +
                                     "\" (\"Name\", \"SQL\") VALUES (?, ?) ON CONFLICT(\"Name\") DO UPDATE SET \"SQL\"=excluded.\"SQL\"");
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, sql.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) conn_->Throw(rc, "DAO.QueryDef");
    conn_->SchemaChanged();
}

void DaoDatabase::RenameQueryDef(const std::string& oldName, const std::string& newName) {
    RequireWritable("DAO.QueryDef");
    if (!IEquals(oldName, newName) && (conn_->QueryDefSql(newName) || conn_->Table(newName)))
        throw DaoException(DaoErrorCode::ObjectExists, "Object '" + newName + "' already exists.", "DAO.QueryDef");
    sqlite3_stmt* st = conn_->Cached(std::string("UPDATE \"") + DaoConnection::kQueryDefTable + "\" SET \"Name\"=? WHERE \"Name\"=?");
    sqlite3_bind_text(st, 1, newName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, oldName.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) conn_->Throw(rc, "DAO.QueryDef");
    conn_->SchemaChanged();
}

std::string DaoDatabase::CheckedTableName(const std::string& name) {
    RequireOpen(kSource);
    if (auto t = conn_->Table(name)) return t->name;
    if (conn_->QueryDefSql(name)) {
        for (const auto& q : GetQueryDefNames())
            if (IEquals(q, name)) return q;
    }
    errors_ = {DaoError{DaoErrorCode::ObjectNotFound, "Cannot find the input table or query '" + name + "'.", kSource}};
    throw DaoException(errors_);
}

std::string DaoDatabase::CheckedFieldName(const std::string& table, const std::string& field) {
    RequireOpen(kSource);
    auto t = conn_->Table(table);
    if (!t) {
        errors_ = {DaoError{DaoErrorCode::ObjectNotFound, "Cannot find table '" + table + "'.", kSource}};
        throw DaoException(errors_);
    }
    if (const JetColumnDef* c = t->Column(field)) return c->name;
    errors_ = {DaoError{DaoErrorCode::ItemNotFound, "Field '" + field + "' is not in table '" + t->name + "'.", kSource}};
    throw DaoException(errors_);
}

std::string DaoDatabase::BracketedTableName(const std::string& name) {
    std::string r = "[";
    r += CheckedTableName(name);
    r += ']';
    return r;
}

std::optional<std::string> DaoDatabase::FindQueryDef(const std::string& name) { return conn_->QueryDefSql(name); }
std::optional<JetTableInfo> DaoDatabase::FindTable(const std::string& name) { return conn_->Table(name); }

std::vector<JetColumnDef> DaoDatabase::DescribeSelect(const std::string& sqliteSelect) {
    sqlite3_stmt* st = conn_->Prepare(sqliteSelect);
    std::vector<JetColumnDef> cols;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        JetColumnDef c;
        const char* name = sqlite3_column_name(st, i);
        c.name = name ? name : "";
        const char* decl = sqlite3_column_decltype(st, i);
        c.declType = decl ? decl : "";
        cols.push_back(std::move(c));
    }
    sqlite3_finalize(st);
    return cols;
}

// ---------------------------------------------------------------------------------------------
// Compaction

std::string DaoDatabase::DescribeSideFileProblem(const std::filesystem::path& path) {
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        const std::string file = path.string() + side;
        struct stat own {};
        if (::lstat(file.c_str(), &own) != 0) continue;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return "its side file " + file + " is a link to nothing";
        if (S_ISDIR(st.st_mode)) return "its side file " + file + " is a folder, not a file";
        if (!S_ISREG(st.st_mode)) return "its side file " + file + " is not a regular file (a device, a pipe or a socket)";
    }
    return DescribeForeignJournal(path);
}

namespace {
// A big-endian number of the file formats.
std::uint32_t BigEndian(const unsigned char* p, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Up to n bytes of the file at offset (fewer at its end); empty when it cannot be read.
std::string ReadAt(int fd, off_t offset, std::size_t n) {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, bytes.data() + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

// The page size a database header gives (bytes 16 and 17; 1 stands for 65536), 0 when the
// bytes are no database header.
std::uint32_t HeaderPageSize(const std::string& header) {
    if (header.size() < 100 || header.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0) return 0;
    const std::uint32_t size = BigEndian(reinterpret_cast<const unsigned char*>(header.data()) + 16, 2);
    return size == 1 ? 65536 : size;
}

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// The journal's file, opened without waiting on a pipe; -1 when there is no regular file.
int OpenJournal(const std::filesystem::path& path) {
    const std::string journal = path.string() + "-journal";
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

bool DaoDatabase::HasHotJournal(const std::filesystem::path& path) {
    // The engine takes a journal whose first byte is not zero for one to roll back (a finished
    // change leaves none, an empty one or one whose header is zeroed).
    const int fd = OpenJournal(path);
    if (fd < 0) return false;
    const std::string first = ReadAt(fd, 0, 1);
    ::close(fd);
    return !first.empty() && first[0] != '\0';
}

std::string DaoDatabase::DescribeForeignJournal(const std::filesystem::path& path) {
    if (!HasHotJournal(path)) return {};
    const std::string journal = path.string() + "-journal";
    const int fd = OpenJournal(path);
    if (fd < 0) return {};
    const int db = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const std::string header = ReadAt(fd, 0, 28);
    const std::string page1 = db >= 0 ? ReadAt(db, 0, 100) : std::string();
    if (db >= 0) ::close(db);
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    std::string why;
    const std::uint32_t pageSize = HeaderPageSize(page1);
    if (header.size() < 8 || std::memcmp(h, kJournalMagic, 8) != 0) {
        // The engine would take it for a journal that never got its header and delete it.
        ::close(fd);
        return "the file " + journal + " in the place of its journal is no rollback journal (its first bytes are not "
               "a journal's header), and opening the library would delete it";
    } else if (header.size() == 28 && pageSize != 0) {
        // Header: magic, record count, checksum seed, the database's size in pages when the
        // change began, sector size, page size; the records follow at the first sector boundary.
        const std::uint32_t records = BigEndian(h + 8, 4);
        const std::uint32_t sector = BigEndian(h + 20, 4);
        const std::uint32_t journalPage = BigEndian(h + 24, 4);
        if (journalPage != pageSize) {
            why = "it holds pages of " + std::to_string(journalPage) + " bytes, and this library's pages are of " +
                  std::to_string(pageSize) + " bytes";
        } else if (sector >= 32 && sector <= 65536 && (sector & (sector - 1)) == 0) {
            // A change saves each page of the file before it first writes it, page 1 too. When
            // the journal holds page 1, the library's page 1 carries the change count of the
            // saved one (raised by each change): that count, or the next when the change wrote
            // page 1 back. When it holds none, page 1 was never written, and the database size
            // it gives is the one the journal was written for. The records follow each header
            // at a sector boundary; a journal made safe more than once holds several headers.
            const std::uint32_t had = BigEndian(h + 16, 4);
            const auto* now = reinterpret_cast<const unsigned char*>(page1.data());
            const std::uint32_t nowCount = BigEndian(now + 24, 4);
            struct stat js {};
            const off_t size = ::fstat(fd, &js) == 0 ? js.st_size : 0;
            const off_t record = 4 + static_cast<off_t>(pageSize) + 4;
            std::string saved1;
            bool whole = true;  // every record was looked at
            off_t at = 0;
            std::uint32_t count = records;
            for (int headers = 0; headers < 1024 && saved1.empty(); ++headers) {
                off_t first = at + sector;
                // Without a count (the journal is never made safe) the records run to the end.
                const off_t end = count == 0xFFFFFFFFu ? size : std::min<off_t>(size, first + count * record);
                for (off_t r = first; r + record <= end && saved1.empty(); r += record) {
                    const std::string number = ReadAt(fd, r, 4);
                    if (number.size() < 4) break;
                    if (BigEndian(reinterpret_cast<const unsigned char*>(number.data()), 4) == 1) saved1 = ReadAt(fd, r + 4, 100);
                }
                if (count == 0xFFFFFFFFu) break;
                // The next header, if any, at the first sector boundary after the records.
                at = ((first + count * record + sector - 1) / sector) * sector;
                const std::string next = ReadAt(fd, at, 12);
                if (next.size() < 12 || std::memcmp(next.data(), kJournalMagic, 8) != 0) break;
                count = BigEndian(reinterpret_cast<const unsigned char*>(next.data()) + 8, 4);
                whole = headers + 1 < 1024;
            }
            if (!saved1.empty()) {
                const std::uint32_t wasCount = BigEndian(reinterpret_cast<const unsigned char*>(saved1.data()) + 24, 4);
                if (HeaderPageSize(saved1) != pageSize)
                    why = "the page 1 it saved is no page 1 of a database of this library's page size";
                else if (nowCount != wasCount && nowCount != wasCount + 1)
                    why = "it was written when its database had been changed " + std::to_string(wasCount) +
                          " times, and this library has been changed " + std::to_string(nowCount) + " times";
            } else if (whole && BigEndian(now + 92, 4) == nowCount) {
                // (The size in page 1 holds when it was written with the change count.)
                const std::uint32_t pages = BigEndian(now + 28, 4);
                if (pages != had)
                    why = "it was written for a database of " + std::to_string(had) + (had == 1 ? " page" : " pages") +
                          ", and this library has " + std::to_string(pages);
            }
        }
    }
    ::close(fd);
    if (why.empty()) return {};
    return "its journal " + journal + " holds an unfinished change of another database (" + why +
           "); rolling it back would write that database's pages into this library";
}

void DaoDatabase::CompactDatabase(const std::string& src, const std::string& dst) {
    std::error_code ec;
    for (const std::string& file : {src, dst})
        if (const std::string side = DescribeSideFileProblem(file); !side.empty())
            throw DaoException(DaoErrorCode::FileInUse, "Cannot compact '" + src + "': " + side + ".", "DAO.DBEngine");
    if (!fs::is_regular_file(src, ec))
        throw DaoException(DaoErrorCode::FileNotFound, "Could not find file '" + src + "'.", "DAO.DBEngine");
    const std::string foreign = DescribeForeignFile(src);
    if (!foreign.empty())
        throw DaoException(DaoErrorCode::UnrecognizedFormat, "Cannot compact '" + src + "': it is " + foreign + ".", "DAO.DBEngine");
    if (fs::exists(dst, ec)) throw DaoException(3204, "Database '" + dst + "' already exists.", "DAO.DBEngine");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(src.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](int code) {
        DaoError e{code == SQLITE_NOTADB ? DaoErrorCode::UnrecognizedFormat : DaoErrorCode::EngineError,
                   std::string("Compaction failed: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)), "DAO.DBEngine"};
        if (db) sqlite3_close_v2(db);
        std::error_code ec2;
        fs::remove(dst, ec2);
        throw DaoException({e});
    };
    if (rc != SQLITE_OK) fail(rc);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    sqlite3_bind_text(st, 1, dst.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) fail(rc);
    sqlite3_close_v2(db);
    SyncFile(dst);
}

std::vector<std::string> DaoDatabase::OpenDatabaseFiles() { return DaoConnection::OpenFiles(); }

void DaoDatabase::CompactInPlace(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) throw DaoException(DaoErrorCode::FileNotFound, "Could not find file '" + path + "'.", "DAO.DBEngine");
    if (DaoConnection::IsOpenInProgram(canonical))
        throw DaoException(DaoErrorCode::FileInUse, "The database '" + path + "' is open; close it before compacting.", "DAO.DBEngine");
    const fs::path tmp = CompactedCopyOf(canonical);
    RemoveStaleCompactedCopy(canonical);
    if (fs::exists(tmp, ec))
        throw DaoException(DaoErrorCode::FileInUse, "The database '" + path + "' is being compacted by another program.", "DAO.DBEngine");
    CompactDatabase(canonical.string(), tmp.string());
    // The copy keeps the original's permissions (a private library stays private).
    fs::permissions(tmp, fs::status(canonical).permissions(), fs::perm_options::replace, ec);
    // The compacted copy replaces the original in one step; the original stays until then.
    fs::rename(tmp, canonical, ec);
    if (ec) {
        std::error_code ec2;
        fs::remove(tmp, ec2);
        throw DaoException(DaoErrorCode::EngineError, "Could not replace '" + path + "' by its compacted copy: " + ec.message(), "DAO.DBEngine");
    }
    SyncFile(canonical.parent_path());
}

}  // namespace fenrik::dao
