/*
 * Reads and changes the structure of one SQLite table through an open database. Open checks that
 * the table exists and registers the object with the database, and Close undoes that registration.
 * Reads go through Info, which fetches the table's description anew on each call, so a change made
 * by one method is seen by the next. Changes are first checked against that description, then
 * handed as SQL to RunSchema, which applies them all or not at all. Primary keys go another way
 * than other indexes: the whole table is rebuilt for them.
 */
#include "platform/dao/DaoTableDef.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>

#include "platform/dao/DaoConnection.h"

namespace fenrik::dao {

namespace {
const char* kSource = "DAO.TableDef";
// Raises the exception directly, whereas m_pDatabase->Fail hands it to the database first.
[[noreturn]] void Throw(std::int32_t code, const std::string& text) { throw DaoException(code, text, kSource); }
}  // namespace

DaoTableDef::DaoTableDef(DaoDatabase* db) : m_pDatabase(db) {}
DaoTableDef::~DaoTableDef() { Close(); }

// The database is tested as well as open_, because it can be closed while this object still counts
// itself open.
void DaoTableDef::RequireOpen() const {
    if (!open_ || !m_pDatabase || !m_pDatabase->IsOpen()) Throw(DaoErrorCode::ObjectInvalid, "Object invalid or no longer set (closed table definition).");
}

void DaoTableDef::Open(const std::string& name) {
    if (!m_pDatabase) Throw(DaoErrorCode::ObjectInvalid, "The table definition has no database.");
    m_pDatabase->RequireOpen(kSource);
    // Drops an earlier registration before a new one is made, so an object opened twice is not
    // added twice. It comes before the lookup, so a name that is not found leaves the object
    // closed.
    Close();
    auto info = m_pDatabase->Connection()->Table(name);
    if (!info) m_pDatabase->Fail(DaoException(DaoErrorCode::ObjectNotFound, "Cannot find table '" + name + "'.", kSource));
    // Keeps the name as the table description gives it, not as the caller typed it; later lookups
    // and SQL use this form.
    name_ = info->name;
    open_ = true;
    conn_ = m_pDatabase->Connection();
    m_pDatabase->AddChild(this);
}

// Can be called repeatedly: the open_ test lets RemoveChild run only for an object that Open
// registered. The destructor and Open both rely on this.
void DaoTableDef::Close() {
    if (open_ && m_pDatabase) m_pDatabase->RemoveChild(this);
    open_ = false;
}

// Returns a copy, so the column pointers the callers take from it stay valid only as long as their
// own local copy does.
JetTableInfo DaoTableDef::Info() {
    RequireOpen();
    auto info = m_pDatabase->Connection()->Table(name_);
    if (!info) Throw(DaoErrorCode::ObjectNotFound, "Cannot find table '" + name_ + "'.");
    return *info;
}

// Runs the statements inside a savepoint, which works whether or not a transaction is already
// open. If one fails, those before it are undone too, which matters for a table rebuild made of
// several statements.
void DaoTableDef::RunSchema(const std::vector<std::string>& statements) {
    try {
        m_pDatabase->RequireWritable(kSource);
        DaoConnection* c = m_pDatabase->Connection();
        c->Run("SAVEPOINT fenrik_tabledef");
        try {
            for (const auto& s : statements) c->Run(s);
        } catch (...) {
            // ROLLBACK TO undoes the work but leaves the savepoint on the stack, hence the RELEASE
            // after it. The result is ignored so that the first error is the one passed on.
            sqlite3_exec(c->Db(), "ROLLBACK TO fenrik_tabledef; RELEASE fenrik_tabledef", nullptr, nullptr, nullptr);
            c->SchemaChanged();
            throw;
        }
        c->Run("RELEASE fenrik_tabledef");
        c->SchemaChanged();
    } catch (const DaoException& e) {
        // Only a DaoException is reported through the database; other exceptions leave unchanged.
        m_pDatabase->Fail(e);
    }
}

void DaoTableDef::SetName(const std::string& newName) {
    RequireOpen();
    if (m_pDatabase->HasTable(newName) && sqlite3_stricmp(newName.c_str(), name_.c_str()) != 0)
        m_pDatabase->Fail(DaoException(DaoErrorCode::TableExists, "Table '" + newName + "' already exists.", kSource));
    RunSchema({"ALTER TABLE " + QuoteIdentifier(name_) + " RENAME TO " + QuoteIdentifier(newName)});
    // Reached only when the rename went through, so a failed one leaves the object on the old
    // name.
    name_ = newName;
}

std::int32_t DaoTableDef::GetRecordCount() {
    RequireOpen();
    sqlite3_stmt* st = m_pDatabase->Connection()->Cached("SELECT count(*) FROM " + QuoteIdentifier(name_));
    std::int32_t n = 0;
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    // The statement belongs to the connection's cache, so it is reset and not finalized; the reset
    // also ends its read of the table.
    sqlite3_reset(st);
    return n;
}

short DaoTableDef::GetFieldCount() { return static_cast<short>(Info().columns.size()); }

namespace {
// Type and size are worked out from the column's declared type text. The source names repeat the
// table and column, since no query stands between them.
DaoFieldInfo FieldOf(const JetTableInfo& t, const JetColumnDef& c) {
    DaoFieldInfo f;
    f.name = c.name;
    const JetTypeInfo ti = DaoTypeOfDeclared(c.declType);
    f.type = ti.type;
    f.size = ti.size;
    f.sourceTable = t.name;
    f.sourceField = c.name;
    f.updatable = true;
    f.autoIncrement = c.autoIncrement;
    return f;
}
}  // namespace

DaoFieldInfo DaoTableDef::GetFieldInfo(int index) {
    const JetTableInfo t = Info();
    // Positions count from zero: a table with 3 columns accepts 0 to 2.
    if (index < 0 || index >= static_cast<int>(t.columns.size())) Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: field " + std::to_string(index) + ".");
    return FieldOf(t, t.columns[static_cast<size_t>(index)]);
}

DaoFieldInfo DaoTableDef::GetFieldInfo(const std::string& name) {
    const JetTableInfo t = Info();
    const JetColumnDef* c = t.Column(name);
    if (!c) Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: field '" + name + "'.");
    return FieldOf(t, *c);
}

void DaoTableDef::CreateField(const std::string& name, DaoFieldType type, std::int32_t size) {
    const JetTableInfo t = Info();
    if (t.Column(name)) m_pDatabase->Fail(DaoException(3191, "Field '" + name + "' is already in table '" + name_ + "'.", kSource));
    JetColumnDef c;
    c.name = name;
    c.declType = DeclaredTypeFor(type, size);
    RunSchema({"ALTER TABLE " + QuoteIdentifier(name_) + " ADD COLUMN " + ColumnDefinitionSql(c)});
}

void DaoTableDef::DeleteField(const std::string& name) {
    const JetTableInfo t = Info();
    const JetColumnDef* c = t.Column(name);
    if (!c) m_pDatabase->Fail(DaoException(DaoErrorCode::ItemNotFound, "Item not found in this collection: field '" + name + "'.", kSource));
    // Uses the stored spelling of the column. SQLite refuses to drop a column that belongs to the
    // primary key or an index, so such an index has to be deleted first.
    RunSchema({"ALTER TABLE " + QuoteIdentifier(name_) + " DROP COLUMN " + QuoteIdentifier(c->name)});
}

void DaoTableDef::RenameField(const std::string& oldName, const std::string& newName) {
    const JetTableInfo t = Info();
    const JetColumnDef* c = t.Column(oldName);
    if (!c) m_pDatabase->Fail(DaoException(DaoErrorCode::ItemNotFound, "Item not found in this collection: field '" + oldName + "'.", kSource));
    // Both pointers lead into the same description t, so equal pointers mean the new name finds
    // the very column being renamed, which is no clash.
    if (const JetColumnDef* n = t.Column(newName); n && n != c)
        m_pDatabase->Fail(DaoException(3191, "Field '" + newName + "' is already in table '" + name_ + "'.", kSource));
    RunSchema({"ALTER TABLE " + QuoteIdentifier(name_) + " RENAME COLUMN " + QuoteIdentifier(c->name) + " TO " + QuoteIdentifier(newName)});
}

std::vector<DaoIndexInfo> DaoTableDef::Indexes() {
    const JetTableInfo t = Info();
    DaoConnection* conn = m_pDatabase->Connection();
    std::vector<DaoIndexInfo> r;
    bool havePk = false;
    // SQLite numbers the newest index 0, so descending order gives creation order: with A made
    // before B, B has seq 0 and A has seq 1, and A is listed first.
    sqlite3_stmt* st = conn->Prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC");
    sqlite3_bind_text(st, 1, name_.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::tuple<std::string, bool, std::string>> list;
    while (sqlite3_step(st) == SQLITE_ROW)
        list.emplace_back(ColumnText(st, 0), sqlite3_column_int(st, 1) != 0, ColumnText(st, 2));
    sqlite3_finalize(st);
    for (const auto& [physical, unique, origin] : list) {
        DaoIndexInfo info;
        info.primary = origin == "pk";
        info.unique = unique;
        // An index from a UNIQUE constraint keeps its SQLite name, while one made by CREATE INDEX
        // has its stored name turned back into the logical one. The stored name is kept beside it
        // because DeleteIndex needs it for DROP INDEX.
        info.name = info.primary ? "PrimaryKey" : (origin == "u" ? physical : LogicalIndexName(physical));
        info.storedName = physical;
        // The condition key=1 leaves out the extra columns, such as the rowid, that SQLite appends
        // to an index. An indexed expression has no column name and gives an empty one.
        sqlite3_stmt* x = conn->Prepare("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno");
        sqlite3_bind_text(x, 1, physical.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(x) == SQLITE_ROW) {
            const unsigned char* n = sqlite3_column_text(x, 0);
            info.fields.push_back({n ? reinterpret_cast<const char*>(n) : "", sqlite3_column_int(x, 1) != 0});
        }
        sqlite3_finalize(x);
        havePk = havePk || info.primary;
        r.push_back(std::move(info));
    }
    if (!havePk && !t.primaryKey.empty()) {  // an INTEGER PRIMARY KEY has no index of its own
        // No stored name is set here, as no index object exists; DeleteIndex takes its primary
        // branch for this entry and never reads it.
        DaoIndexInfo info;
        info.name = "PrimaryKey";
        info.primary = info.unique = true;
        for (const auto& k : t.primaryKey) info.fields.push_back({k, false});
        r.insert(r.begin(), std::move(info));
    }
    // the key first, then the others as created
    std::stable_partition(r.begin(), r.end(), [](const DaoIndexInfo& i) { return i.primary; });
    return r;
}

short DaoTableDef::GetIndexCount() { return static_cast<short>(Indexes().size()); }

// Positions follow the order of Indexes, so the primary key, if there is one, is at 0.
DaoIndexInfo DaoTableDef::GetIndexInfo(int index) {
    auto list = Indexes();
    if (index < 0 || index >= static_cast<int>(list.size())) Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: index " + std::to_string(index) + ".");
    return list[static_cast<size_t>(index)];
}

DaoIndexInfo DaoTableDef::GetIndexInfo(const std::string& name) {
    for (auto& i : Indexes())
        if (sqlite3_stricmp(i.name.c_str(), name.c_str()) == 0) return i;
    Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: index '" + name + "'.");
}

void DaoTableDef::CreateIndex(const DaoIndexInfo& index) {
    const JetTableInfo t = Info();
    if (index.fields.empty()) m_pDatabase->Fail(DaoException(DaoErrorCode::InvalidOperation, "An index needs at least one field.", kSource));
    for (const auto& f : index.fields)
        if (!t.Column(f.name)) m_pDatabase->Fail(DaoException(DaoErrorCode::ItemNotFound, "Item not found in this collection: field '" + f.name + "'.", kSource));
    // SQLite cannot add a primary key to an existing table, so the table is rebuilt with the new
    // key. The key takes the columns' stored spelling; the index's name, unique flag and
    // descending flags play no part.
    if (index.primary) {
        JetTableInfo neu = t;
        neu.primaryKey.clear();
        for (const auto& f : index.fields) neu.primaryKey.push_back(t.Column(f.name)->name);
        RunSchema(m_pDatabase->Translator().RebuildTable(t, neu));
        return;
    }
    // Index names are shared by a whole SQLite database, so the physical name is made from the
    // table name and the logical name together. A unique index on Name, descending, gives CREATE
    // UNIQUE INDEX, that name, ON the table, then (Name DESC) with the identifiers quoted.
    std::string sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteIdentifier(PhysicalIndexName(name_, index.name)) + " ON " + QuoteIdentifier(name_) + " (";
    for (size_t k = 0; k < index.fields.size(); ++k) {
        if (k) sql += ", ";
        sql += QuoteIdentifier(index.fields[k].name) + (index.fields[k].descending ? " DESC" : "");
    }
    RunSchema({sql + ")"});
}

void DaoTableDef::DeleteIndex(const std::string& name) {
    const DaoIndexInfo info = GetIndexInfo(name);
    const JetTableInfo t = Info();
    if (info.primary) {
        JetTableInfo neu = t;
        neu.primaryKey.clear();
        // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the flag has to go along
        // with the key.
        for (auto& c : neu.columns) c.autoIncrement = false;
        RunSchema(m_pDatabase->Translator().RebuildTable(t, neu));
        return;
    }
    RunSchema({"DROP INDEX " + QuoteIdentifier(info.storedName)});
}

}  // namespace fenrik::dao
