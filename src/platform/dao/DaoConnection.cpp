#include "platform/dao/DaoConnection.h"

#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

namespace fenrik::dao {

namespace {

// The table of open files is never destroyed: database objects that live in static storage
// (the application's databases) may close their connections during the program's exit, after
// other statics are gone.
std::mutex& RegistryMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<std::string, std::weak_ptr<DaoConnection>>& Registry() {
    static auto* r = new std::map<std::string, std::weak_ptr<DaoConnection>>;
    return *r;
}

// Before SQLite's first use: no count of its memory, whose one lock every allocation of every
// connection would take (a bulk run's readers work on many threads at once).
void ConfigureSqlite() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused, harmlessly, when SQLite already runs
    });
}

// ASCII only, as SQLite matches the names of tables and columns; no call per character (table
// stamps look names up many times a record).
std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return r;
}

// fenrik_single(x): x rounded to a 4-byte float, as a single column of Jet holds it.
void SingleFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL: sqlite3_result_null(ctx); break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(sqlite3_value_double(argv[0])))); break;
        default: sqlite3_result_value(ctx, argv[0]); break;  // text stays for the column's affinity to judge
    }
}

}  // namespace

std::optional<std::string> ColumnTextOrNull(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (!p) return std::nullopt;  // out of memory
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, column)));
}

std::string ColumnText(sqlite3_stmt* st, int column) { return ColumnTextOrNull(st, column).value_or(std::string()); }

bool DaoConnection::ReadOnly() const { return readOnly_ || (db_ && sqlite3_db_readonly(db_, "main") == 1); }

std::shared_ptr<DaoConnection> DaoConnection::Acquire(const std::filesystem::path& canonical, bool readOnly,
                                                      bool exclusive, bool create) {
    ConfigureSqlite();
    const std::string key = canonical.string();
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto& reg = Registry();
        if (auto it = reg.find(key); it != reg.end()) {
            if (auto existing = it->second.lock()) {
                if (existing->readOnly_ && !readOnly)
                    throw DaoException(DaoErrorCode::FileInUse,
                                       "The database '" + key + "' is already open read-only in this program.", "DAO.Database");
                return existing;
            }
        }
    }
    // The file is opened and proved outside the registry's lock: a failure destroys the new
    // connection, and its destructor takes that lock.
    std::shared_ptr<DaoConnection> c(new DaoConnection());
    c->path_ = key;
    c->readOnly_ = readOnly;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create) flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    // A side file that is a pipe or a device would keep the open waiting or be written into: every
    // new connection of Open and Create is refused here, before the file is opened.
    if (const std::string side = DaoDatabase::DescribeSideFileProblem(key); !side.empty())
        throw DaoException(DaoErrorCode::FileInUse, "Cannot open '" + key + "': " + side + ". The library was not opened.",
                           "DAO.Database");
    // A journal of an unfinished change is rolled back into the file by its first read: a
    // refusal after it must not say the file was not changed.
    const bool hotJournal = !create && DaoDatabase::HasHotJournal(key);
    int rc = sqlite3_open_v2(key.c_str(), &c->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        DaoError e = c->LastError(rc, "DAO.Database");
        throw DaoException({e});
    }
    sqlite3_extended_result_codes(c->db_, 1);
    // Another program's lock is waited for a short while only: the open reports it instead.
    sqlite3_busy_timeout(c->db_, kOpenBusyMilliseconds);
    sqlite3_create_function(c->db_, "fenrik_single", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SingleFunction, nullptr, nullptr);
    // Reading the whole schema proves the file is a database before anything is written.
    rc = sqlite3_exec(c->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (hotJournal && !DaoDatabase::HasHotJournal(key)) c->rolledBackJournal_ = key + "-journal";
    if (rc != SQLITE_OK) {
        const int base = rc & 0xff;
        if (base == SQLITE_NOTADB || base == SQLITE_CORRUPT)
            throw DaoException(DaoErrorCode::UnrecognizedFormat,
                               "'" + key + "' is not an SQLite database or is damaged; it was not opened" +
                                   (c->rolledBackJournal_.empty() ? std::string()
                                                                  : " (" + DaoDatabase::RolledBackNote(c->rolledBackJournal_) + ")") +
                                   ".",
                               "DAO.Database");
        if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
            throw DaoException(DaoErrorCode::FileInUse,
                               "The database '" + key + "' is in use by another program; it was not opened.", "DAO.Database");
        if (base == SQLITE_CANTOPEN || base == SQLITE_PERM || base == SQLITE_AUTH)
            throw DaoException(DaoErrorCode::FileNotFound,
                               "The database '" + key + "' cannot be read: " + sqlite3_errmsg(c->db_) + ".", "DAO.Database");
        c->Throw(rc, "DAO.Database");
    }
    if (!create) c->RefuseDamagedFile();
    c->CheckQueryDefTable();
    if (exclusive && !readOnly) {
        sqlite3_exec(c->db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        c->exclusive_ = true;
    }
    sqlite3_busy_timeout(c->db_, kBusyMilliseconds);

    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& reg = Registry();
    if (auto it = reg.find(key); it != reg.end())
        if (auto existing = it->second.lock()) return existing;  // another thread opened it meanwhile
    reg[key] = c;
    return c;
}

void DaoConnection::RefuseDamagedFile() {
    // A page the schema does not reach may still be damaged: the quick check reads every page
    // of the file (cheap at library sizes), so a damaged library is refused before anything is
    // written into it, not found out by a later read.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK && verdict == "ok") return;
    const int base = rc & 0xff;
    if (rc != SQLITE_OK && base != SQLITE_CORRUPT && base != SQLITE_NOTADB) {
        if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
            throw DaoException(DaoErrorCode::FileInUse,
                               "The database '" + path_ + "' is in use by another program; it was not opened.", "DAO.Database");
        Throw(rc, "DAO.Database");
    }
    if (verdict.empty()) verdict = sqlite3_errmsg(db_);
    // The check names the schema ("*** in database main ***") on a line of its own.
    if (verdict.rfind("***", 0) == 0 && verdict.find('\n') != std::string::npos)
        verdict.erase(0, verdict.find('\n') + 1);
    while (!verdict.empty() && (verdict.back() == '\n' || verdict.back() == ' ')) verdict.pop_back();
    for (char& ch : verdict)
        if (ch == '\n') ch = ';';
    throw DaoException(DaoErrorCode::UnrecognizedFormat,
                       "'" + path_ + "' is damaged (" + verdict + "); it was not opened and " +
                           (rolledBackJournal_.empty() ? std::string("was not changed")
                                                       : "was changed only by the engine: " + DaoDatabase::RolledBackNote(rolledBackJournal_)) +
                           ".",
                       "DAO.Database");
}

struct DaoReaderShapes {
    // A value with the schema cookie it was learnt under.
    template <class T>
    struct Kept {
        std::int64_t cookie = 0;
        T value;
    };
    template <class T>
    using Map = std::unordered_map<std::string, Kept<T>>;
    std::mutex mutex;
    Map<std::shared_ptr<const DaoSelectShape>> shapes;
    // The tables' columns and indexes (DaoConnection::Table), by upper-case name.
    Map<std::optional<JetTableInfo>> tables;

    // What a reader kept under key for the schema of cookie; none when it was kept for another.
    template <class T>
    std::optional<T> Take(const Map<T>& map, const std::string& key, std::int64_t cookie) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = map.find(key);
        if (it == map.end() || it->second.cookie != cookie) return std::nullopt;
        return it->second.value;
    }
    // Keeps value for the readers that read under cookie, the map emptied first when it holds
    // limit values.
    template <class T>
    void Share(Map<T>& map, const std::string& key, std::int64_t cookie, T value, std::size_t limit) {
        std::lock_guard<std::mutex> lock(mutex);
        if (map.size() >= limit) map.clear();
        map[key] = Kept<T>{cookie, std::move(value)};
    }
};

std::shared_ptr<DaoConnection> DaoConnection::OpenReader(const DaoConnection& main) {
    std::shared_ptr<DaoConnection> c(new DaoConnection());
    c->path_ = main.path_;
    c->readOnly_ = true;
    c->reader_ = true;
    {
        // Readers are opened on the threads they read on.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        if (!main.readerShapes_) main.readerShapes_ = std::make_shared<DaoReaderShapes>();
        c->sharedShapes_ = main.readerShapes_;
    }
    static std::atomic<std::uint64_t> readers{0};
    c->readerSerial_ = ++readers;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (const std::string side = DaoDatabase::DescribeSideFileProblem(c->path_); !side.empty())
        throw DaoException(DaoErrorCode::FileInUse, "Cannot open '" + c->path_ + "': " + side + ".", "DAO.Database");
    const int rc = sqlite3_open_v2(c->path_.c_str(), &c->db_, flags, nullptr);
    if (rc != SQLITE_OK) throw DaoException({c->LastError(rc, "DAO.Database")});
    sqlite3_extended_result_codes(c->db_, 1);
    sqlite3_busy_timeout(c->db_, kBusyMilliseconds);
    sqlite3_create_function(c->db_, "fenrik_single", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SingleFunction, nullptr, nullptr);
    return c;
}

std::shared_ptr<DaoConnection> DaoConnection::OpenScratchCopy(const DaoConnection& main) {
    std::shared_ptr<DaoConnection> c(new DaoConnection());
    c->path_ = main.path_;
    c->readOnly_ = false;
    int rc = sqlite3_open_v2(":memory:", &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) throw DaoException({c->LastError(rc, "DAO.Database")});
    sqlite3_extended_result_codes(c->db_, 1);
    sqlite3_backup* copy = sqlite3_backup_init(c->db_, "main", main.db_, "main");
    if (!copy) c->Throw(sqlite3_errcode(c->db_), "DAO.Database");
    sqlite3_backup_step(copy, -1);
    rc = sqlite3_backup_finish(copy);
    if (rc != SQLITE_OK) c->Throw(rc, "DAO.Database");
    sqlite3_create_function(c->db_, "fenrik_single", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SingleFunction, nullptr, nullptr);
    c->CheckQueryDefTable();
    return c;
}

bool DaoConnection::IsOpenInProgram(const std::filesystem::path& canonical) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& reg = Registry();
    auto it = reg.find(canonical.string());
    return it != reg.end() && !it->second.expired();
}

std::vector<std::string> DaoConnection::OpenFiles() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<std::string> files;
    for (const auto& [path, connection] : Registry())
        if (!connection.expired()) files.push_back(path);
    return files;
}

DaoConnection::~DaoConnection() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    for (auto& [sql, st] : idle_) sqlite3_finalize(st);
    if (db_) sqlite3_close_v2(db_);
    if (reader_) return;  // never in the table of open files
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& reg = Registry();
    if (auto it = reg.find(path_); it != reg.end() && it->second.expired()) reg.erase(it);
}

DaoError DaoConnection::LastError(int rc, const std::string& source) const {
    const std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    DaoError e;
    e.source = source;
    const int base = rc & 0xff;
    switch (base) {
        case SQLITE_READONLY: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_FULL: case SQLITE_NOTADB:
        case SQLITE_CANTOPEN: case SQLITE_IOERR: case SQLITE_NOMEM: case SQLITE_CORRUPT: case SQLITE_INTERRUPT:
        case SQLITE_PERM: case SQLITE_PROTOCOL: case SQLITE_NOLFS:
            e.engine = true;
            break;
        default:
            break;
    }
    switch (base) {
        case SQLITE_CONSTRAINT:
            if (rc == SQLITE_CONSTRAINT_CHECK) {
                e.code = DaoErrorCode::FieldTooSmall;
                e.text = "The field is too small to accept the amount of data you attempted to add (" + msg + ").";
            } else if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
                e.code = DaoErrorCode::DuplicateKey;
                e.text = "The change would create duplicate values in the index or primary key (" + msg + ").";
            } else {
                e.code = DaoErrorCode::Constraint;
                e.text = "The change breaks a rule of the table (" + msg + ").";
            }
            break;
        case SQLITE_READONLY:
            ++refusedWrites_;
            e.code = DaoErrorCode::ReadOnly;
            e.text = "Cannot update. Database or object is read-only (" + path_ + ").";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            e.code = DaoErrorCode::FileInUse;
            e.text = "The database is locked by another program (" + msg + ").";
            break;
        case SQLITE_FULL:
            e.code = 3026;  // DAO's "Not enough space on disk"
            e.text = "The disk is full: the database '" + path_ + "' could not be written (" + msg + ").";
            break;
        case SQLITE_NOTADB:
            e.code = DaoErrorCode::UnrecognizedFormat;
            e.text = "Unrecognized database format (" + msg + ").";
            break;
        case SQLITE_CANTOPEN:
            e.code = DaoErrorCode::FileNotFound;
            e.text = "Could not open the database file '" + path_ + "' (" + msg + ").";
            break;
        case SQLITE_IOERR: {
            // The file and what was being done with it, not the engine's bare words.
            const bool reading = rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
            const bool writing = rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_DIR_FSYNC ||
                                 rc == SQLITE_IOERR_TRUNCATE || rc == SQLITE_IOERR_DELETE;
            e.code = DaoErrorCode::EngineError;
            e.text = std::string("The database file '") + path_ + "' could not be " +
                     (reading ? "read" : writing ? "written" : "read or written") + " (" + msg + ").";
            break;
        }
        default:
            if (msg.find("no such table") != std::string::npos) e.code = DaoErrorCode::ObjectNotFound;
            else if (msg.find("no such column") != std::string::npos) e.code = DaoErrorCode::ItemNotFound;
            else if (msg.find("syntax error") != std::string::npos) e.code = DaoErrorCode::SyntaxError;
            else if (msg.find("already exists") != std::string::npos) e.code = DaoErrorCode::TableExists;
            else e.code = DaoErrorCode::EngineError;
            e.text = msg;
            break;
    }
    return e;
}

void DaoConnection::Throw(int rc, const std::string& source) const { throw DaoException({LastError(rc, source)}); }

sqlite3_stmt* DaoConnection::Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        DaoError e = LastError(rc, "DAO.Database");
        throw DaoException({e});
    }
    return st;
}

sqlite3_stmt* DaoConnection::Cached(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    if (cache_.size() > 200) {
        for (auto& [s, st] : cache_) sqlite3_finalize(st);
        cache_.clear();
        cacheEpoch_ = NextCacheEpoch();
    }
    sqlite3_stmt* st = Prepare(sql);
    cache_.emplace(sql, st);
    return st;
}

std::uint64_t DaoConnection::NextCacheEpoch() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

sqlite3_stmt* DaoConnection::CachedFor(DaoKeptStatement& kept, const std::string& sql) {
    if (kept.st && kept.epoch == cacheEpoch_) {
        if (sqlite3_stmt_busy(kept.st)) sqlite3_reset(kept.st);
        return kept.st;
    }
    kept.st = Cached(sql);
    kept.epoch = cacheEpoch_;  // Cached may have begun a new epoch
    return kept.st;
}

namespace {
// Idle statements and shapes kept per connection; a full store starts again empty, so the SQL
// of many one-off lookups (a parent's ID in the text) never grows it without bound.
constexpr std::size_t kIdleStatements = 256;
constexpr std::size_t kSelectShapes = 1024;
constexpr std::size_t kSelectValues = 4096;
constexpr std::size_t kCachedRowValues = 200000;
constexpr std::size_t kCachedRowValuesPerSet = 20000;
}  // namespace

sqlite3_stmt* DaoConnection::Borrow(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (auto it = idle_.find(sql); it != idle_.end()) {
        st = it->second;
        idle_.erase(it);
    } else {
        st = Prepare(sql);
    }
    borrowed_[st] = schemaGeneration_;
    return st;
}

void DaoConnection::GiveBack(sqlite3_stmt* st) {
    if (!st) return;
    auto it = borrowed_.find(st);
    const bool current = it != borrowed_.end() && it->second == schemaGeneration_;
    if (it != borrowed_.end()) borrowed_.erase(it);
    sqlite3_reset(st);
    if (!current) {
        sqlite3_finalize(st);
        return;
    }
    sqlite3_clear_bindings(st);
    if (idle_.size() >= kIdleStatements) {
        for (auto& [s, idle] : idle_) sqlite3_finalize(idle);
        idle_.clear();
    }
    idle_.emplace(sqlite3_sql(st), st);
}

std::optional<std::int64_t> DaoConnection::ReadingCookie() {
    if (!reading_ || sqlite3_get_autocommit(db_)) return std::nullopt;
    if (!readingCookie_) {
        sqlite3_stmt* st = Cached("PRAGMA schema_version");
        if (sqlite3_step(st) == SQLITE_ROW) readingCookie_ = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
    }
    return readingCookie_;
}

std::shared_ptr<const DaoSelectShape> DaoConnection::SelectShape(const std::string& key) {
    if (auto it = shapes_.find(key); it != shapes_.end()) return it->second;
    if (!sharedShapes_) return nullptr;
    const std::optional<std::int64_t> cookie = ReadingCookie();
    if (!cookie) return nullptr;
    std::optional<std::shared_ptr<const DaoSelectShape>> shape = sharedShapes_->Take(sharedShapes_->shapes, key, *cookie);
    if (!shape) return nullptr;
    if (shapes_.size() >= kSelectShapes) shapes_.clear();
    shapes_[key] = *shape;
    return *shape;
}

void DaoConnection::KeepSelectShape(const std::string& key, std::shared_ptr<const DaoSelectShape> shape) {
    if (shapes_.size() >= kSelectShapes) shapes_.clear();
    if (sharedShapes_)
        if (const std::optional<std::int64_t> cookie = ReadingCookie())
            sharedShapes_->Share(sharedShapes_->shapes, key, *cookie, shape, kSelectShapes);
    shapes_[key] = std::move(shape);
}

std::shared_ptr<DaoKeyedPlan> DaoConnection::KeyedPlan(const std::string& key) const {
    auto it = keyedPlans_.find(key);
    return it == keyedPlans_.end() ? nullptr : it->second;
}

void DaoConnection::KeepKeyedPlan(const std::string& key, std::shared_ptr<DaoKeyedPlan> plan) {
    if (keyedPlans_.size() >= 64) keyedPlans_.clear();
    keyedPlans_[key] = std::move(plan);
}

const DaoSelectValues* DaoConnection::SelectValues(const std::string& key) const {
    auto it = selectValues_.find(key);
    return it == selectValues_.end() ? nullptr : &it->second;
}

void DaoConnection::KeepSelectValues(const std::string& key, DaoSelectValues values) {
    if (selectValues_.size() >= kSelectValues) selectValues_.clear();
    selectValues_[key] = std::move(values);
}

DaoConnection::RowsStamp DaoConnection::CurrentStamp() const {
    RowsStamp now{dataGeneration, schemaGeneration_, transactionSerial, sqlite3_total_changes64(db_), 0};
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &now.file);
    return now;
}

std::int64_t DaoConnection::TotalChanges() const { return sqlite3_total_changes64(db_); }

std::optional<DaoTableStamp> DaoConnection::TableStamp(const std::string& table) const {
    if (reader_) {
        if (!reading_ || sqlite3_get_autocommit(db_)) return std::nullopt;
        // A reader writes nothing: what it reads changes only with another connection's commit,
        // which moves the file's data version between two of its read transactions, or by a
        // write it tried and was refused. Marked apart from the stamps of write transactions.
        DaoTableStamp stamp;
        stamp.transaction = readerSerial_ | (std::uint64_t{1} << 63);
        stamp.table = readingVersion_;
        stamp.others = refusedWrites_;
        stamp.schema = schemaGeneration_;
        stamp.otherChanges = -1;
        return stamp;
    }
    if (transactionDepth == 0 || sqlite3_get_autocommit(db_)) return std::nullopt;
    DaoTableStamp stamp;
    // Every other write moves dataGeneration or the change count past what is put down to tables.
    stamp.others = dataGeneration - attributedWrites_;
    stamp.otherChanges = sqlite3_total_changes64(db_) - attributedChanges_;
    stamp.schema = schemaGeneration_;
    stamp.transaction = transactionSerial;
    const auto it = writesByTable_.find(Upper(table));
    stamp.table = it == writesByTable_.end() ? 0 : it->second;
    return stamp;
}

std::optional<std::uint64_t> DaoConnection::OthersCommitCount() {
    if (transactionDepth == 0 || sqlite3_get_autocommit(db_)) return std::nullopt;
    // PRAGMA data_version takes the file's read lock first: its value is that of the file the
    // transaction reads from then on.
    sqlite3_stmt* st = Cached("PRAGMA data_version");
    const int rc = sqlite3_step(st);
    const std::optional<std::uint64_t> version =
        rc == SQLITE_ROW ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(sqlite3_column_int64(st, 0))) : std::nullopt;
    sqlite3_reset(st);
    return version;
}

std::optional<DaoTableStamp> DaoConnection::StampBesides(const std::vector<std::string>& tables) const {
    if (transactionDepth == 0 || sqlite3_get_autocommit(db_)) return std::nullopt;
    std::uint64_t own = 0;
    for (const std::string& table : tables)
        if (const auto it = writesByTable_.find(Upper(table)); it != writesByTable_.end()) own += it->second;
    DaoTableStamp stamp;
    // Every write moves dataGeneration; those put down to the tables named are taken off.
    stamp.others = dataGeneration - own;
    stamp.otherChanges = sqlite3_total_changes64(db_) - attributedChanges_;
    stamp.schema = schemaGeneration_;
    stamp.transaction = transactionSerial;
    return stamp;
}

void DaoConnection::DropRows() {
    rows_.clear();
    rowKeysByTable_.clear();
    rowValues_ = 0;
}

namespace {
const std::string kAnyTable;
}  // namespace

void DaoConnection::ForgetRows(std::unordered_map<std::string, KeptRows>::iterator it) {
    const auto forget = [&](const std::string& table) {
        auto keys = rowKeysByTable_.find(table);
        if (keys == rowKeysByTable_.end()) return;
        keys->second.erase(it->first);
        if (keys->second.empty()) rowKeysByTable_.erase(keys);
    };
    if (const auto& tables = it->second.tables) {
        for (const std::string& table : *tables) forget(table);
    } else {
        forget(kAnyTable);
    }
    rowValues_ -= it->second.values;
    rows_.erase(it);
}

// Whether kept rows may serve: inside a transaction, with nothing written, no schema change and
// no transaction ended since they were read. Rows of another time are dropped here.
bool DaoConnection::RowsCurrent() {
    if (sqlite3_get_autocommit(db_) || transactionDepth == 0) {
        if (!rows_.empty()) DropRows();
        return false;
    }
    const RowsStamp now = CurrentStamp();
    if (!(now == rowsStamp_)) {
        DropRows();
        rowsStamp_ = now;
    }
    return true;
}

// A reader's rows serve inside its read transactions while no connection has committed since
// they were read (the file's data version) and the schema is the same.
bool DaoConnection::ReaderRowsCurrent() {
    if (!reading_) {
        if (!rows_.empty()) DropRows();
        return false;
    }
    // Once looked at in a read transaction, the file's data version holds until it ends: its
    // shared lock or snapshot keeps every commit out.
    if (readingChecked_ && rowsStamp_.schema == schemaGeneration_ && !sqlite3_get_autocommit(db_)) return true;
    RowsStamp now{0, schemaGeneration_, 0, 0, 0};
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &now.file);
    if (!(now == rowsStamp_)) {
        DropRows();
        rowsStamp_ = now;
    }
    readingChecked_ = !sqlite3_get_autocommit(db_);
    return true;
}

void DaoConnection::BeginReading() {
    RunKept("BEGIN");
    try {
        // The file's shared lock now, so that its data version is current before rows are served.
        RunKept("SELECT count(*) FROM sqlite_master WHERE 0");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    readingVersion_ = 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &readingVersion_);
    reading_ = true;
    readingChecked_ = false;
    readingCookie_.reset();
}

void DaoConnection::EndReading() {
    reading_ = false;
    readingChecked_ = false;
    readingCookie_.reset();
    // On a kept statement, as BEGIN: every record's read transaction ends here.
    try {
        RunKept("COMMIT");
    } catch (...) {
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::shared_ptr<const DaoCachedRows> DaoConnection::CachedRows(const std::string& key) {
    if (reader_ ? !ReaderRowsCurrent() : !RowsCurrent()) return nullptr;
    auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : it->second.rows;
}

void DaoConnection::KeepRows(const std::string& key, std::shared_ptr<const DaoCachedRows> rows, std::size_t values,
                             std::shared_ptr<const std::vector<std::string>> tables) {
    if (values > kCachedRowValuesPerSet || (reader_ ? !ReaderRowsCurrent() : !RowsCurrent())) return;
    if (rowValues_ + values > kCachedRowValues) DropRows();
    if (auto old = rows_.find(key); old != rows_.end()) ForgetRows(old);
    if (tables) {
        for (const std::string& table : *tables) rowKeysByTable_[table].insert(key);
    } else {
        rowKeysByTable_[kAnyTable].insert(key);
    }
    rowValues_ += values;
    rows_.emplace(key, KeptRows{std::move(rows), std::move(tables), values});
}

void DaoConnection::RowsWritten(const std::string& table, std::int64_t changesBefore) {
    const RowsStamp before = rowsStamp_;
    ++dataGeneration;
    if (const std::int64_t direct = sqlite3_changes64(db_); sqlite3_total_changes64(db_) == changesBefore + direct) {
        ++attributedWrites_;
        attributedChanges_ += direct;
        ++writesByTable_[Upper(table)];
    }
    if (rows_.empty()) return;
    RowsStamp now = CurrentStamp();
    const std::int64_t direct = sqlite3_changes64(db_);
    // The kept rows were current before the write, and the write changed its own rows only.
    const bool onlyTable = before.data + 1 == now.data && before.schema == now.schema &&
                           before.transaction == now.transaction && before.changes == changesBefore &&
                           now.changes == changesBefore + direct && !sqlite3_get_autocommit(db_);
    if (!onlyTable) return;  // the stamp no longer matches: every set is dropped at the next look
    for (const std::string& name : {Upper(table), kAnyTable}) {
        auto keys = rowKeysByTable_.find(name);
        if (keys == rowKeysByTable_.end()) continue;
        const std::vector<std::string> drop(keys->second.begin(), keys->second.end());
        for (const std::string& key : drop)
            if (auto it = rows_.find(key); it != rows_.end()) ForgetRows(it);
    }
    // Inside the transaction the file's data version moves only with this connection's writes.
    rowsStamp_ = now;
}

std::shared_ptr<const std::vector<std::string>> DaoConnection::TablesRead(const std::string& sql) {
    if (rootTables_.empty()) {
        rootTables_[1] = "SQLITE_MASTER";
        sqlite3_stmt* st = Prepare("SELECT rootpage, tbl_name FROM sqlite_master WHERE rootpage > 0");
        while (sqlite3_step(st) == SQLITE_ROW) rootTables_[sqlite3_column_int64(st, 0)] = Upper(ColumnText(st, 1));
        sqlite3_finalize(st);
    }
    auto tables = std::make_shared<std::vector<std::string>>();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ("EXPLAIN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    bool known = true;
    int rc = SQLITE_DONE;
    while (known && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string op = ColumnText(st, 1);
        if (op == "OpenRead" || op == "ReopenIdx") {
            auto it = rootTables_.find(sqlite3_column_int64(st, 3));
            // p3 names the database (0: the main file); p5 flag 0x10: p2 is a register, not a root page
            if (sqlite3_column_int(st, 4) != 0 || (sqlite3_column_int(st, 6) & 0x10) || it == rootTables_.end()) known = false;
            else if (std::find(tables->begin(), tables->end(), it->second) == tables->end()) tables->push_back(it->second);
        } else if (op == "OpenWrite" || op == "VOpen") {
            known = false;
        }
    }
    if (known && rc != SQLITE_DONE) known = false;
    sqlite3_finalize(st);
    return known ? tables : nullptr;
}

// Steps st to its end, then resets a kept statement or finalizes a new one; throws the step's error.
void DaoConnection::StepToEnd(sqlite3_stmt* st, bool kept) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    std::optional<DaoError> error;
    if (rc != SQLITE_DONE) {
        error = LastError(rc, "DAO.Database");
        error->whileRunning = true;
    }
    if (kept) sqlite3_reset(st);
    else sqlite3_finalize(st);
    if (error) throw DaoException({*error});
}

void DaoConnection::ThrowLockCountExceeded(const char* source) {
    throw DaoException({DaoError{DaoErrorCode::LockCountExceeded,
                                 "File sharing lock count exceeded. Increase MaxLocksPerFile registry entry.", source,
                                 true}});
}

void DaoConnection::CheckLockRoom(std::int64_t rows, const char* source) const {
    if (transactionDepth == 0) return;
    const std::int64_t changed = sqlite3_total_changes64(db_) - transactionChangesBase;
    if (changed + rows > DaoEngine::GetOption(dbMaxLocksPerFile)) ThrowLockCountExceeded(source);
}

bool DaoConnection::LockCountExceeded() const {
    return transactionDepth > 0 &&
           sqlite3_total_changes64(db_) - transactionChangesBase > DaoEngine::GetOption(dbMaxLocksPerFile);
}

std::int64_t DaoConnection::Run(const std::string& sql) {
    StepToEnd(Prepare(sql), false);
    return sqlite3_changes64(db_);
}

void DaoConnection::RunKept(const std::string& sql) { StepToEnd(Cached(sql), true); }

void DaoConnection::SchemaChanged() {
    ++schemaGeneration_;
    tables_.clear();
    queries_.clear();
    hasQueryDefTable_.reset();
    for (auto& [s, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
    cacheEpoch_ = NextCacheEpoch();
    for (auto& [s, st] : idle_) sqlite3_finalize(st);
    idle_.clear();
    shapes_.clear();
    // A reader whose schema changed under it describes its shapes alone from then on.
    sharedShapes_.reset();
    readingCookie_.reset();
    keyedPlans_.clear();
    DropRows();
    rootTables_.clear();
}

bool DaoConnection::HasQueryDefTable() {
    if (!hasQueryDefTable_) {
        sqlite3_stmt* st = Cached("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
        sqlite3_bind_text(st, 1, kQueryDefTable, -1, SQLITE_STATIC);
        hasQueryDefTable_ = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
    }
    return *hasQueryDefTable_;
}

void DaoConnection::EnsureQueryDefTable() {
    if (HasQueryDefTable()) return;
    Run(std::string("CREATE TABLE IF NOT EXISTS \"") + kQueryDefTable +
        "\" (\"Name\" TEXT COLLATE NOCASE PRIMARY KEY, \"SQL\" TEXT NOT NULL)");
    SchemaChanged();
}

void DaoConnection::CheckQueryDefTable() {
    if (!HasQueryDefTable()) return;
    const std::string sql = std::string("SELECT count(*) FROM \"") + kQueryDefTable +
                            "\" WHERE typeof([Name])<>'text' OR typeof([SQL])<>'text'";  // [..]: never a literal
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    std::int64_t bad = -1;
    std::string why;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) bad = sqlite3_column_int64(st, 0);
    }
    if (bad < 0) why = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (bad == 0) return;
    if (bad > 0) why = std::to_string(bad) + (bad == 1 ? " saved query without" : " saved queries without") + " a name or SQL text";
    throw DaoException(DaoErrorCode::UnrecognizedFormat,
                       "'" + path_ + "' has a damaged table of saved queries (" + why + "); it was not opened.", "DAO.Database");
}

std::optional<std::string> DaoConnection::QueryDefSql(const std::string& name) {
    const std::string key = Upper(name);
    if (auto it = queries_.find(key); it != queries_.end()) return it->second;
    std::optional<std::string> r;
    if (HasQueryDefTable()) {
        sqlite3_stmt* st = Cached(std::string("SELECT \"SQL\" FROM \"") + kQueryDefTable + "\" WHERE \"Name\"=?");
        sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) r = ColumnTextOrNull(st, 0);
        sqlite3_reset(st);
    }
    queries_[key] = r;
    return r;
}

namespace {
// The program's own tables and SQLite's are no tables of the library.
bool IsLibraryTable(const std::string& stored) {
    return !stored.empty() && stored.rfind("sqlite_", 0) != 0 && stored.rfind("__fenrik_", 0) != 0;
}
}  // namespace

std::string DaoConnection::StoredTableName(const std::string& name) {
    std::string stored;
    sqlite3_stmt* st = Cached("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) stored = ColumnText(st, 0);
    sqlite3_reset(st);
    return stored;
}

bool DaoConnection::HasTable(const std::string& name) {
    if (auto it = tables_.find(Upper(name)); it != tables_.end()) return it->second.has_value();
    return IsLibraryTable(StoredTableName(name));
}

std::optional<JetTableInfo> DaoConnection::Table(const std::string& name) {
    const std::string key = Upper(name);
    if (auto it = tables_.find(key); it != tables_.end()) return it->second;
    // A reader inside a read transaction takes what a fellow reader read under the same schema.
    const std::optional<std::int64_t> cookie = sharedShapes_ ? ReadingCookie() : std::nullopt;
    if (cookie)
        if (auto shared = sharedShapes_->Take(sharedShapes_->tables, key, *cookie)) return tables_[key] = std::move(*shared);
    std::optional<JetTableInfo> r;
    const std::string stored = StoredTableName(name);
    if (IsLibraryTable(stored)) {
        JetTableInfo info;
        info.name = stored;
        std::vector<std::pair<int, std::string>> pk;
        // Both statements are kept prepared: a library's open reads every table this way.
        sqlite3_stmt* st = Cached("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
        sqlite3_bind_text(st, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            JetColumnDef c;
            c.name = ColumnText(st, 1);
            c.declType = ColumnText(st, 2);
            c.notNull = sqlite3_column_int(st, 3) != 0;
            const unsigned char* dflt = sqlite3_column_text(st, 4);
            if (dflt) c.defaultSql = reinterpret_cast<const char*>(dflt);
            const int pkPos = sqlite3_column_int(st, 5);
            if (pkPos > 0) pk.emplace_back(pkPos, c.name);
            info.columns.push_back(std::move(c));
        }
        sqlite3_reset(st);
        std::sort(pk.begin(), pk.end());
        for (auto& p : pk) info.primaryKey.push_back(p.second);
        if (info.primaryKey.size() == 1)
            if (auto* c = const_cast<JetColumnDef*>(info.Column(info.primaryKey[0])); c && Upper(c->declType) == "INTEGER")
                c->autoIncrement = true;
        st = Cached("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL ORDER BY rowid");
        sqlite3_bind_text(st, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) info.indexSql.push_back(ColumnText(st, 0));
        sqlite3_reset(st);
        r = std::move(info);
    }
    // Bounded by the file's tables: a name is kept once, for the schema last read.
    if (cookie) sharedShapes_->Share(sharedShapes_->tables, key, *cookie, r, std::numeric_limits<std::size_t>::max());
    tables_[key] = r;
    return r;
}

}  // namespace fenrik::dao
