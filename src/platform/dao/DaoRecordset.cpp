#include "platform/dao/DaoRecordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>

#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoKeyedRows.h"
#include "platform/dao/JetCriteria.h"

namespace fenrik::dao {

namespace {
const char* kSource = "DAO.Recordset";

std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// "[Table].[Field]" or "Field" as a table class may write it in DFX_ calls.
std::string BareFieldName(const char* name) {
    std::string s(name);
    const size_t dot = s.rfind("].[");
    if (dot != std::string::npos) s = s.substr(dot + 2);
    else if (s.find('[') == std::string::npos && s.find('.') != std::string::npos) s = s.substr(s.rfind('.') + 1);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    return s;
}

size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A number for a new set of rows, unique in the process (what a bookmark tells its set by). Each
// thread counts its own sets above a base of its own, so that the bulk runs' readers, which open
// many sets each, share no counter that every open writes.
std::uint64_t NextSetId() {
    static std::atomic<std::uint64_t> threads{0};
    thread_local std::uint64_t next = (threads.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
    return ++next;
}

[[noreturn]] void Throw(std::int32_t code, const std::string& text) { throw DaoException(code, text, kSource); }
}  // namespace

DaoRecordset::DaoRecordset(DaoDatabase* db) : m_pDatabase(db) {}

DaoRecordset::~DaoRecordset() {
    try {
        Close();
    } catch (...) {
    }
}

DaoConnection* DaoRecordset::Conn() const {
    if (conn_) return conn_.get();
    return m_pDatabase ? m_pDatabase->Connection() : nullptr;
}

bool DaoRecordset::StaysOn(const DaoConnection* connection) const { return !conn_ || conn_.get() == connection; }

void DaoRecordset::OnDatabaseClosed() {
    // The database removes us from its list itself.
    ReleaseStatement();
    conn_.reset();
    open_ = false;
    rows_.clear();
    rowsStamp_.reset();
    editMode_ = dbEditNone;
}

void DaoRecordset::RequireOpen(const char* what) const {
    if (!open_) Throw(DaoErrorCode::ObjectInvalid, std::string("Object invalid or no longer set (") + what + " on a closed recordset).");
}

void DaoRecordset::RequireCurrent() const {
    RequireOpen("current row");
    if (bof_ || eof_ || pos_ < 0 || pos_ >= static_cast<std::int64_t>(rows_.size())) Throw(DaoErrorCode::NoCurrentRecord, "No current record.");
    if (rows_[static_cast<size_t>(pos_)].deleted) Throw(DaoErrorCode::RecordDeleted, "Record is deleted.");
}

bool DaoRecordset::CanUpdate() const { return open_ && updatable_ && !(options_ & dbAppendOnly); }
bool DaoRecordset::CanAppend() const { return open_ && updatable_; }

void DaoRecordset::Close() {
    if (!open_) return;
    ReleaseStatement();
    conn_.reset();
    open_ = false;
    rows_.clear();
    fields_.clear();
    fieldByName_.reset();
    shape_.reset();
    rowsStamp_.reset();
    editMode_ = dbEditNone;
    bof_ = eof_ = true;
    pos_ = -1;
    if (m_pDatabase) m_pDatabase->RemoveChild(this);
}

void DaoRecordset::Open(int openType, const std::string& sql, int options) {
    if (!m_pDatabase) Throw(DaoErrorCode::ObjectInvalid, "The recordset has no database.");
    try {
        m_pDatabase->RequireOpen(kSource);
        Close();
        conn_ = m_pDatabase->SharedConnection();
        type_ = openType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : openType;
        if (type_ == dbOpenTable) type_ = dbOpenDynaset;
        if (type_ != dbOpenDynaset && type_ != dbOpenSnapshot && type_ != dbOpenForwardOnly)
            Throw(DaoErrorCode::InvalidOperation, "Invalid recordset type " + std::to_string(openType) + ".");
        options_ = options;
        sql_ = sql.empty() ? GetDefaultSQL() : sql;
        if (sql_.empty()) Throw(DaoErrorCode::InvalidOperation, "The recordset has no SQL and no default SQL.");
        Execute();
        open_ = true;
        m_pDatabase->AddChild(this);
        SetPosition(NextLive(-1, 1));
    } catch (const DaoException& e) {
        ReleaseStatement();
        conn_.reset();
        open_ = false;
        rows_.clear();
        m_pDatabase->Fail(e);
    }
}

// What a SELECT gives a recordset before its rows: the translated SQL and its fields. Learnt at
// the first open of an SQL text (with its filter, sort and wish to write) on a connection and
// kept there until the schema changes, so that reopening skips translation and description.
struct DaoSelectShape {
    JetSelectPlan plan;
    std::vector<DaoFieldInfo> fields;
    std::vector<int> stmtCols;
    std::shared_ptr<const std::unordered_map<std::string, int>> fieldByName;
    // each field's name in upper case, and whether it is the first field of that name
    std::vector<std::string> upperNames;
    std::vector<bool> firstOfName;
    // The write side, made once per shape: each field's column quoted, the table quoted, and
    // the statement that reads back a written row's updatable fields (refreshFields).
    std::vector<std::string> quotedSource;
    std::string quotedTable;
    std::string refreshSql;
    std::vector<int> refreshFields;
    // Each field's column affinity ('I'nteger, 'N'umeric, 'R'eal, 'T'ext, 'B'lob; 0: the rowid
    // or not updatable), and whether a row written to the table holds exactly the values written
    // (no triggers, no generated columns, UTF-8 text): then a write need not read them back.
    std::vector<char> affinity;
    bool writesEcho = false;
    int rowidCol = -1;
    bool updatable = false;
    bool keysetCapable = false;
    std::string fetchSql;
    // what kept rows of it depend on: the tables it reads (null: not known)
    std::shared_ptr<const std::vector<std::string>> tables;
    bool mayVary = false;  // calls functions whose value changes from call to call
    // The bindings' names and fields of table classes bound on this shape, by the texts bound:
    // a recordset that binds the same texts in the same order finds its fields here.
    struct BoundNames {
        std::vector<const char*> texts;
        std::vector<std::string> copies;  // the texts themselves (a text's buffer may change)
        std::vector<const DaoBindingName*> names;
        std::vector<int> fields;
    };
    mutable std::mutex boundMutex;
    mutable std::vector<std::shared_ptr<const BoundNames>> bound;
    static constexpr std::size_t kBoundNamesKept = 8;
};

namespace {
// SQLite's affinity of a column of that declared type.
char AffinityOf(std::string_view decl) {
    const std::string u = Upper(decl);
    if (u.find("INT") != std::string::npos) return 'I';
    if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos || u.find("TEXT") != std::string::npos) return 'T';
    if (u.empty() || u.find("BLOB") != std::string::npos) return 'B';
    if (u.find("REAL") != std::string::npos || u.find("FLOA") != std::string::npos || u.find("DOUB") != std::string::npos) return 'R';
    return 'N';
}

// Whether a written row of the table holds the values as written: the table has no triggers and
// no generated columns, and the file keeps text as UTF-8.
bool WritesEcho(DaoConnection* conn, const std::string& table) {
    sqlite3* db = conn->Db();
    const auto any = [&](const char* sql, bool bindTable) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return true;  // not known: as if there were
        }
        if (bindTable) sqlite3_bind_text(st, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        return rc != SQLITE_DONE;
    };
    if (any("SELECT 1 FROM sqlite_master WHERE type='trigger' AND tbl_name=?1 COLLATE NOCASE", true)) return false;
    if (any("SELECT 1 FROM sqlite_temp_master WHERE type='trigger' AND tbl_name=?1 COLLATE NOCASE", true)) return false;
    if (any("SELECT 1 FROM pragma_table_xinfo(?1) WHERE hidden<>0", true)) return false;
    if (any("SELECT 1 FROM pragma_foreign_key_list(?1)", true)) return false;
    if (any("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE AND sql LIKE 'CREATE VIRTUAL%'", true))
        return false;
    return !any("SELECT 1 FROM pragma_encoding WHERE encoding<>'UTF-8'", false);
}

// The shape of a prepared SELECT of plan.
std::shared_ptr<DaoSelectShape> DescribeSelect(DaoConnection* conn, sqlite3_stmt* st, JetSelectPlan plan, bool wantWrite) {
    auto shape = std::make_shared<DaoSelectShape>();
    auto byName = std::make_shared<std::unordered_map<std::string, int>>();
    std::optional<JetTableInfo> base;
    if (plan.hasRowid) base = conn->Table(plan.baseTable);
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const char* rawName = sqlite3_column_name(st, i);
        const std::string name = rawName ? rawName : "";
        if (name == "__rowid") {
            if (shape->rowidCol < 0) shape->rowidCol = i;
            continue;
        }
        DaoFieldInfo f;
        f.name = name;
        const char* decl = sqlite3_column_decltype(st, i);
        const JetTypeInfo ti = DaoTypeOfDeclared(decl ? decl : "");
        f.type = ti.type;
        f.size = ti.size;
        const char* tbl = sqlite3_column_table_name(st, i);
        const char* org = sqlite3_column_origin_name(st, i);
        if (tbl) f.sourceTable = tbl;
        if (org) f.sourceField = org;
        char affinity = 0;
        if (base && tbl && org && sqlite3_stricmp(tbl, base->name.c_str()) == 0) {
            f.updatable = true;
            if (const JetColumnDef* c = base->Column(org)) f.autoIncrement = c->autoIncrement;
            // a column that is the rowid (INTEGER PRIMARY KEY) is always read back
            const bool rowidAlias = base->primaryKey.size() == 1 && sqlite3_stricmp(base->primaryKey[0].c_str(), org) == 0 &&
                                    Upper(decl ? decl : "") == "INTEGER";
            if (!rowidAlias) affinity = AffinityOf(decl ? decl : "");
        }
        shape->affinity.push_back(affinity);
        const bool first = byName->emplace(Upper(name), static_cast<int>(shape->fields.size())).second;
        shape->upperNames.push_back(Upper(name));
        shape->firstOfName.push_back(first);
        shape->fields.push_back(std::move(f));
        shape->stmtCols.push_back(i);
    }
    shape->updatable = wantWrite && shape->rowidCol >= 0;
    if (!shape->updatable)
        for (auto& f : shape->fields) f.updatable = false;
    shape->writesEcho = shape->updatable && base && WritesEcho(conn, base->name);
    shape->keysetCapable = shape->updatable;
    for (const auto& f : shape->fields) shape->keysetCapable = shape->keysetCapable && f.updatable;
    if (shape->keysetCapable) {
        // a large dynaset of one table keeps only the rowids and reads each row when it is current
        shape->fetchSql = "SELECT rowid";
        for (const auto& f : shape->fields) shape->fetchSql += ", " + QuoteIdentifier(f.sourceField);
        shape->fetchSql += " FROM " + QuoteIdentifier(plan.baseTable);
    }
    shape->quotedTable = QuoteIdentifier(plan.baseTable);
    std::string refreshCols;
    for (size_t f = 0; f < shape->fields.size(); ++f) {
        shape->quotedSource.push_back(QuoteIdentifier(shape->fields[f].sourceField));
        if (!shape->fields[f].updatable) continue;
        if (!refreshCols.empty()) refreshCols += ", ";
        refreshCols += shape->quotedSource.back();
        shape->refreshFields.push_back(static_cast<int>(f));
    }
    if (!refreshCols.empty()) shape->refreshSql = "SELECT " + refreshCols + " FROM " + shape->quotedTable + " WHERE rowid=?";
    shape->fieldByName = std::move(byName);
    // A reader writes nothing, and its kept rows all go at the file's next commit: it needs no
    // tables to drop them by, and finding them costs a second preparation of the SELECT.
    if (!conn->Reader()) shape->tables = conn->TablesRead(plan.sql);
    std::string lower = plan.sql;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"random", "'now'", "changes(", "last_insert_rowid"})
        shape->mayVary = shape->mayVary || lower.find(word) != std::string::npos;
    shape->plan = std::move(plan);
    return shape;
}

}  // namespace

// Rows read by one recordset, for the next open of the same SELECT in the same transaction.
struct DaoCachedRows {
    std::shared_ptr<const std::vector<DaoRecordset::Row>> rows;
};

namespace {
const DaoBindingName* BindingNameOf(const char* text);
// The statement was prepared again at its first step: the schema changed under the shape.
struct ShapeOutOfDate {};
}  // namespace

void DaoRecordset::ReleaseStatement() {
    if (!stmt_) return;
    if (DaoConnection* conn = Conn()) conn->GiveBack(stmt_);
    else sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void DaoRecordset::ApplyShape(std::shared_ptr<const DaoSelectShape> kept) {
    shape_ = std::move(kept);
    const DaoSelectShape& shape = *shape_;
    sqliteSql_ = shape.plan.sql;
    baseTable_ = shape.plan.baseTable;
    fields_.Share(std::shared_ptr<const std::vector<DaoFieldInfo>>(shape_, &shape.fields));
    fieldByName_ = shape.fieldByName;
    rowidCol_ = shape.rowidCol;
    updatable_ = shape.updatable;
    keysetCapable_ = shape.keysetCapable;
    fetchSql_ = shape.fetchSql;
}

std::string DaoRecordset::SelectKey(bool wantWrite) const {
    std::string key = sql_;
    key.append(1, '\x1f').append(m_strFilter).append(1, '\x1f').append(m_strSort).append(wantWrite ? "\x1fw" : "\x1fr");
    return key;
}

void DaoRecordset::Execute() {
    DaoConnection* conn = Conn();
    rowsStamp_.reset();
    const bool wantWrite =
        type_ == dbOpenDynaset && !(options_ & dbReadOnly) && m_pDatabase->CanUpdate() && !conn->ReadOnly();
    const char* mode = wantWrite ? "\x1fw" : "\x1fr";
    const std::string key = SelectKey(wantWrite);
    // The shape and statement serve every open that differs only in the values of the template.
    std::optional<JetSelectTemplate> select;
    std::string shapeKey;
    if (const DaoSelectValues* kept = conn->SelectValues(key)) {
        shapeKey = kept->shapeKey;
        params_ = kept->values;
    } else {
        JetSqlTranslator::SelectTemplateKey(sql_, m_strFilter, shapeKey, params_, select);
        shapeKey.append(1, '\x1f').append(m_strSort).append(mode);
        conn->KeepSelectValues(key, DaoSelectValues{shapeKey, params_});
    }
    // A schema changed by another program shows at the first step (SQLite prepares the
    // statement again): everything known of the schema is dropped and the open starts over.
    // Rows of the same SELECT read earlier in this transaction, with nothing written since, are
    // what the statement would give again.
    const bool cacheable = type_ != dbOpenForwardOnly && !(options_ & dbAppendOnly);
    for (int attempt = 0;; ++attempt) {
        ReleaseStatement();
        std::shared_ptr<const DaoSelectShape> shape = conn->SelectShape(shapeKey);
        if (shape && cacheable && !shape->mayVary) {
            if (auto kept = conn->CachedRows(key)) {
                ApplyShape(shape);
                ResetRows();
                rows_.Share(kept->rows);
                liveRows_ = static_cast<std::int32_t>(rows_.size());
                TypeExpressionColumns();
                break;
            }
        }
        if (shape) {
            stmt_ = conn->Borrow(shape->plan.sql);
        } else {
            if (!select) select = JetSqlTranslator::MakeSelectTemplate(sql_, m_strFilter);
            JetSelectPlan plan = m_pDatabase->Translator().PlanSelect(*select, m_strSort, wantWrite);
            stmt_ = conn->Borrow(plan.sql);
            auto described = DescribeSelect(conn, stmt_, std::move(plan), wantWrite);
            conn->KeepSelectShape(shapeKey, described);
            shape = std::move(described);
        }
        BindParameters(stmt_);
        ApplyShape(shape);
        reprepares_ = attempt < 2 ? sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0) : -1;
        try {
            ReadRows();
        } catch (const ShapeOutOfDate&) {
            conn->SchemaChanged();
            continue;
        }
        if (cacheable && !shape->mayVary && !keyset_ && m_bKeepRows) {
            auto kept = std::make_shared<DaoCachedRows>();
            kept->rows = rows_.Shared();
            conn->KeepRows(key, std::move(kept), rows_.size() * std::max<size_t>(1, fields_.size()), shape->tables);
        }
        break;
    }
    // the rows just read are the table's (a stamp is given inside a transaction only)
    if (updatable_ && !keyset_ && !baseTable_.empty()) rowsStamp_ = conn->TableStamp(baseTable_);
    ResolveBindings();
}

// The names and fields of bindings that bound the texts a recordset bound before on this shape.
bool DaoRecordset::BindKnownNames() {
    const DaoSelectShape& shape = *shape_;
    const size_t n = bindings_.size();
    std::shared_ptr<const DaoSelectShape::BoundNames> known;
    {
        std::lock_guard lock(shape.boundMutex);
        for (const auto& k : shape.bound)
            if (k->texts.size() == n && (n == 0 || k->texts[0] == bindings_[0].text)) {
                known = k;
                break;
            }
    }
    if (!known) return false;
    for (size_t i = 0; i < n; ++i)
        if (known->texts[i] != bindings_[i].text || std::strcmp(known->copies[i].c_str(), bindings_[i].text) != 0) return false;
    for (size_t i = 0; i < n; ++i) {
        bindings_[i].names = known->names[i];
        bindings_[i].field = known->fields[i];
    }
    return true;
}

void DaoRecordset::KeepBoundNames() const {
    auto known = std::make_shared<DaoSelectShape::BoundNames>();
    for (const Binding& b : bindings_) {
        known->texts.push_back(b.text);
        known->copies.emplace_back(b.text);
        known->names.push_back(b.names);
        known->fields.push_back(b.field);
    }
    const DaoSelectShape& shape = *shape_;
    std::lock_guard lock(shape.boundMutex);
    if (shape.bound.size() >= DaoSelectShape::kBoundNamesKept) shape.bound.erase(shape.bound.begin());
    shape.bound.push_back(std::move(known));
}

void DaoRecordset::ResolveBindings() {
    // bindings of the table class, made once per recordset (its members stay where they are)
    bool fresh = false;  // the texts bound are at hand
    if (!fieldExchangeBound_) {
        fresh = true;
        bindings_.clear();
        bindings_.reserve(fields_.size());
        bindingsIndexed_ = false;
        DaoFieldExchange fx(DaoFieldExchange::BindFieldInfo, this);
        DoFieldExchange(&fx);
        fieldExchangeBound_ = true;
        boundShape_.reset();
        if (BindKnownNames()) {
            boundShape_ = shape_;
            return;
        }
    }
    // The bindings' fields follow from the bindings and the shape alone: an open of the shape
    // they were resolved on finds them where they are.
    if (boundShape_ == shape_) return;
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (!b.names) b.names = BindingNameOf(b.text);
        // a table class binds its fields mostly in the order of the table's columns
        if (i < shape_->upperNames.size() && shape_->firstOfName[i] && shape_->upperNames[i] == b.names->key) {
            b.field = static_cast<int>(i);
            continue;
        }
        auto it = fieldByName_->find(b.names->key);
        if (it == fieldByName_->end()) {
            fieldExchangeBound_ = false;
            Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: the recordset has no field '" + b.names->name + "'.");
        }
        b.field = it->second;
    }
    boundShape_ = shape_;
    if (fresh) KeepBoundNames();
}

bool DaoRecordset::OpenOnRow(int openType, const std::string& sql, std::int64_t rowid,
                            const std::vector<std::pair<std::string, DaoFieldType>>& fields, std::vector<DaoVariant> values) {
    if (!m_pDatabase || !m_pDatabase->IsOpen()) return false;
    try {
        Close();
        type_ = openType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : openType;
        if (type_ == dbOpenTable) type_ = dbOpenDynaset;
        if (type_ != dbOpenDynaset || !m_pDatabase->CanUpdate()) return false;
        options_ = 0;
        sql_ = sql.empty() ? GetDefaultSQL() : sql;
        if (sql_.empty()) return false;
        conn_ = m_pDatabase->SharedConnection();
        DaoConnection* conn = Conn();
        rowsStamp_.reset();
        std::string shapeKey;
        std::vector<std::int64_t> params;
        if (const DaoSelectValues* kept = conn->SelectValues(SelectKey(true))) {
            shapeKey = kept->shapeKey;
            params = kept->values;
        } else {
            std::optional<JetSelectTemplate> select;
            JetSqlTranslator::SelectTemplateKey(sql_, m_strFilter, shapeKey, params, select);
            shapeKey.append(1, '\x1f').append(m_strSort).append("\x1fw");
        }
        std::shared_ptr<const DaoSelectShape> shape = conn->SelectShape(shapeKey);
        // The row must be one of the table the set writes, read as the set's fields.
        if (!shape || shape->mayVary || !shape->updatable || shape->rowidCol < 0 || shape->plan.baseTable.empty() ||
            fields.size() != shape->fields.size() || values.size() != fields.size())
            return false;
        for (size_t f = 0; f < fields.size(); ++f)
            if (fields[f].first != shape->fields[f].name || fields[f].second != shape->fields[f].type) return false;
        params_ = std::move(params);
        ApplyShape(shape);
        ResetRows();
        Row row;
        row.rowid = rowid;
        row.values = std::move(values);
        rows_.push_back(std::move(row));
        liveRows_ = 1;
        TypeExpressionColumns();
        rowsStamp_ = conn->TableStamp(baseTable_);
        ResolveBindings();
        open_ = true;
        m_pDatabase->AddChild(this);
        SetPosition(NextLive(-1, 1));
        return true;
    } catch (const DaoException& e) {
        ReleaseStatement();
        conn_.reset();
        open_ = false;
        rows_.clear();
        m_pDatabase->Fail(e);
    }
    return false;
}

// The values of the SELECT's numbered parameters (its template's) on a statement of its SQL.
void DaoRecordset::BindParameters(sqlite3_stmt* st) const {
    for (size_t i = 0; i < params_.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i + 1), params_[i]);
}

void DaoRecordset::ResetRows() {
    rows_.clear();
    liveRows_ = 0;
    setId_ = NextSetId();
    keyset_ = false;
    windowStart_ = -1;
    posByRowid_.clear();
}

// Expression columns take the type of their values.
void DaoRecordset::TypeExpressionColumns() {
    for (size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].type != DaoFieldType::Unknown) continue;
        for (const Row& r : std::as_const(rows_)) {
            const DaoVariant& v = r.values[f];
            if (v.IsNull()) continue;
            switch (v.GetKind()) {
                case DaoVariant::Kind::Long: fields_.Own(f).type = DaoFieldType::Long; break;
                case DaoVariant::Kind::Double: fields_.Own(f).type = DaoFieldType::Double; break;
                case DaoVariant::Kind::Text: fields_.Own(f).type = DaoFieldType::Memo; break;
                default: fields_.Own(f).type = DaoFieldType::LongBinary; break;
            }
            break;
        }
    }
}

// The rows of a fresh statement: all of them, or the first of a forward-only set.
void DaoRecordset::ReadRows() {
    ResetRows();
    if (type_ != dbOpenForwardOnly) {
        // an append-only dynaset shows only the rows it adds
        while (!(options_ & dbAppendOnly) && StepForward()) {
            if (keysetCapable_ && !keyset_ && rows_.size() * std::max<size_t>(1, fields_.size()) >= s_materializeLimit) {
                keyset_ = true;
                for (Row& r : rows_) {
                    r.values.clear();
                    r.values.shrink_to_fit();
                }
            }
        }
        ReleaseStatement();
        TypeExpressionColumns();
    } else {
        forwardMoved_ = false;
        StepForward();
    }
}

// Reads the next row of the statement into rows_ (forward-only: replaces the one row held).
bool DaoRecordset::StepForward() {
    const int rc = sqlite3_step(stmt_);
    if (reprepares_ >= 0) {
        const int before = reprepares_;
        reprepares_ = -1;
        if (sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0) != before) throw ShapeOutOfDate{};
    }
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) Conn()->Throw(rc, kSource);
    Row r;
    if (rowidCol_ >= 0) r.rowid = sqlite3_column_int64(stmt_, rowidCol_);
    if (!keyset_) r.values.reserve(fields_.size());
    if (!keyset_)
        for (size_t f = 0; f < fields_.size(); ++f) r.values.push_back(ReadColumn(stmt_, shape_->stmtCols[f], fields_[f].type));
    if (type_ == dbOpenForwardOnly) {
        rows_.clear();
        rows_.push_back(std::move(r));
        liveRows_++;
    } else {
        rows_.push_back(std::move(r));
        ++liveRows_;
    }
    return true;
}

namespace {
bool IsTextField(DaoFieldType type) { return type == DaoFieldType::Text || type == DaoFieldType::Memo; }

// A whole number stored in a column of a field of that type (not a text field), as it reads.
DaoVariant FromStoredInteger(std::int64_t v, DaoFieldType type) {
    // A whole number outside its column's type is kept as stored (as a real number stored
    // there is): a check of the value sees it, not a wrapped-around one.
    const bool fits = type == DaoFieldType::Byte      ? (v >= 0 && v <= 255)
                      : type == DaoFieldType::Integer ? (v >= INT16_MIN && v <= INT16_MAX)
                      : type == DaoFieldType::Long    ? (v >= INT32_MIN && v <= INT32_MAX)
                                                      : true;
    if (!fits) return DaoVariant(static_cast<double>(v));
    switch (type) {
        case DaoFieldType::Boolean: return DaoVariant(v != 0);
        case DaoFieldType::Byte: return DaoVariant(static_cast<std::uint8_t>(v));
        case DaoFieldType::Integer: return DaoVariant(static_cast<std::int16_t>(v));
        case DaoFieldType::Single: return DaoVariant(static_cast<float>(v));
        case DaoFieldType::Double: case DaoFieldType::Currency: return DaoVariant(static_cast<double>(v));
        case DaoFieldType::Date: return DaoVariant(DaoDate{static_cast<double>(v)});
        default: return DaoVariant::FromInt64(v);
    }
}

// A real number stored in a column of a field of that type (not a text field), as it reads.
DaoVariant FromStoredReal(double v, DaoFieldType type) {
    switch (type) {
        case DaoFieldType::Single: return DaoVariant(static_cast<float>(v));
        case DaoFieldType::Date: return DaoVariant(DaoDate{v});
        case DaoFieldType::Boolean: return DaoVariant(v != 0.0);
        case DaoFieldType::Long: case DaoFieldType::Integer: case DaoFieldType::Byte:
            return DaoVariant(v);  // kept as stored; members convert
        default: return DaoVariant(v);
    }
}

// What a column of that affinity holds, read as a field of that type, after v (checked by
// CheckValue) was written to it; nothing when that is not plain (text in a number column,
// numbers in a text column, NaN, -0, whole numbers beyond 2^53, blobs): then it is read back.
std::optional<DaoVariant> EchoOf(const DaoVariant& v, char affinity, DaoFieldType type) {
    if (affinity == 0) return std::nullopt;
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // the common case, a single in a real column: it reads as written
    if (v.GetKind() == DaoVariant::Kind::Single && affinity == 'R' && type == DaoFieldType::Single) {
        const double d = v.RawDouble();
        if (std::isfinite(d) && !(d == 0.0 && std::signbit(d)) && std::fabs(d) < kExact) return v;
    }
    const bool numberColumn = affinity == 'I' || affinity == 'N' || affinity == 'R';
    switch (v.GetKind()) {
        case DaoVariant::Kind::Null: return DaoVariant();
        case DaoVariant::Kind::Text:
            if (affinity == 'T') return DaoVariant(v.RawText());
            return std::nullopt;
        case DaoVariant::Kind::Binary: return std::nullopt;
        case DaoVariant::Kind::Single: case DaoVariant::Kind::Double: case DaoVariant::Kind::Date: {
            const double d = v.RawDouble();
            if (!numberColumn || IsTextField(type) || !std::isfinite(d) || (d == 0.0 && std::signbit(d)) || std::fabs(d) >= kExact)
                return std::nullopt;
            // number columns keep a whole real number as an integer; a real column reads it as real
            if (affinity != 'R' && d == std::trunc(d)) return FromStoredInteger(static_cast<std::int64_t>(d), type);
            return FromStoredReal(d, type);
        }
        default: {
            const std::int64_t i = v.RawInt();
            if (!numberColumn || IsTextField(type) || i >= static_cast<std::int64_t>(kExact) || i <= -static_cast<std::int64_t>(kExact))
                return std::nullopt;
            if (affinity == 'R') return FromStoredReal(static_cast<double>(i), type);
            return FromStoredInteger(i, type);
        }
    }
}
}  // namespace

DaoVariant DaoRecordset::ReadColumn(sqlite3_stmt* st, int c, DaoFieldType type) {
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER:
            if (IsTextField(type)) return DaoVariant(ColumnText(st, c));
            return FromStoredInteger(sqlite3_column_int64(st, c), type);
        case SQLITE_FLOAT:
            if (IsTextField(type)) return DaoVariant(ColumnText(st, c));
            return FromStoredReal(sqlite3_column_double(st, c), type);
        case SQLITE_TEXT: {
            return DaoVariant(ColumnText(st, c));
        }
        default: {
            const void* p = sqlite3_column_blob(st, c);
            const int n = sqlite3_column_bytes(st, c);
            return DaoVariant::Binary(p, static_cast<size_t>(n));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Position

std::int64_t DaoRecordset::NextLive(std::int64_t from, int dir) const {
    const auto n = static_cast<std::int64_t>(rows_.size());
    for (std::int64_t i = from + dir; i >= 0 && i < n; i += dir)
        if (!rows_[static_cast<size_t>(i)].deleted) return i;
    return dir > 0 ? n : -1;
}

void DaoRecordset::SetPosition(std::int64_t pos) {
    const auto n = static_cast<std::int64_t>(rows_.size());
    pos_ = pos;
    if (liveRows_ == 0) {
        bof_ = eof_ = true;
        pos_ = pos < 0 ? -1 : n;
        return;
    }
    bof_ = pos < 0;
    eof_ = pos >= n;
    if (!bof_ && !eof_) LoadMembers();
}

void DaoRecordset::DropEdit() {
    if (editMode_ != dbEditNone) {
        editMode_ = dbEditNone;
        editValues_.clear();
        editDirty_.clear();
        for (auto& b : bindings_) b.dirty = false;
    }
}

void DaoRecordset::MoveFirst() {
    RequireOpen("MoveFirst");
    DropEdit();
    if (type_ == dbOpenForwardOnly) {
        // still on the first row: nothing to do; a forward-only set cannot go back
        if (!forwardMoved_) return;
        Throw(DaoErrorCode::InvalidOperation, "Operation is not supported for this type of object (MoveFirst on a forward-only recordset).");
    }
    SetPosition(NextLive(-1, 1));
}

void DaoRecordset::MoveLast() {
    RequireOpen("MoveLast");
    DropEdit();
    if (type_ == dbOpenForwardOnly) Throw(DaoErrorCode::InvalidOperation, "Operation is not supported for this type of object (MoveLast on a forward-only recordset).");
    SetPosition(NextLive(static_cast<std::int64_t>(rows_.size()), -1));
}

void DaoRecordset::MoveNext() {
    RequireOpen("MoveNext");
    DropEdit();
    if (eof_) Throw(DaoErrorCode::NoCurrentRecord, "No current record.");
    if (type_ == dbOpenForwardOnly) {
        forwardMoved_ = true;
        if (stmt_ && StepForward()) {
            pos_ = 0;
            LoadMembers();
        } else {
            rows_.clear();
            ReleaseStatement();
            pos_ = 0;
            eof_ = true;
            bof_ = false;
        }
        return;
    }
    SetPosition(NextLive(pos_, 1));
}

void DaoRecordset::MovePrev() {
    RequireOpen("MovePrev");
    DropEdit();
    if (type_ == dbOpenForwardOnly) Throw(DaoErrorCode::InvalidOperation, "Operation is not supported for this type of object (MovePrev on a forward-only recordset).");
    if (bof_) Throw(DaoErrorCode::NoCurrentRecord, "No current record.");
    SetPosition(NextLive(pos_, -1));
}

void DaoRecordset::Move(std::int32_t rows) {
    if (rows == 0) { RequireCurrent(); LoadMembers(); return; }
    for (std::int32_t k = 0; k < std::abs(rows); ++k) {
        if (rows > 0) { if (eof_) Throw(DaoErrorCode::NoCurrentRecord, "No current record."); MoveNext(); }
        else { if (bof_) Throw(DaoErrorCode::NoCurrentRecord, "No current record."); MovePrev(); }
    }
}

bool DaoRecordset::IsBOF() const { RequireOpen("IsBOF"); return bof_; }
bool DaoRecordset::IsEOF() const { RequireOpen("IsEOF"); return eof_; }
bool DaoRecordset::IsDeleted() const {
    RequireOpen("IsDeleted");
    return !bof_ && !eof_ && pos_ >= 0 && pos_ < static_cast<std::int64_t>(rows_.size()) && rows_[static_cast<size_t>(pos_)].deleted;
}

std::int32_t DaoRecordset::GetRecordCount() const {
    RequireOpen("GetRecordCount");
    return liveRows_;
}

std::int32_t DaoRecordset::GetAbsolutePosition() const {
    RequireOpen("GetAbsolutePosition");
    if (bof_ || eof_ || type_ == dbOpenForwardOnly) return -1;
    std::int32_t n = 0;
    for (std::int64_t i = 0; i < pos_; ++i) n += rows_[static_cast<size_t>(i)].deleted ? 0 : 1;
    return n;
}

void DaoRecordset::SetAbsolutePosition(std::int32_t position) {
    RequireOpen("SetAbsolutePosition");
    DropEdit();
    if (position < 0 || position >= liveRows_) Throw(DaoErrorCode::NoCurrentRecord, "No current record.");
    std::int64_t i = NextLive(-1, 1);
    for (std::int32_t k = 0; k < position; ++k) i = NextLive(i, 1);
    SetPosition(i);
}

DaoBookmark DaoRecordset::GetBookmark() const {
    RequireCurrent();
    if (type_ == dbOpenForwardOnly) Throw(DaoErrorCode::InvalidOperation, "A forward-only recordset has no bookmarks.");
    return DaoBookmark{setId_, pos_};
}

void DaoRecordset::SetBookmark(const DaoBookmark& b) {
    RequireOpen("SetBookmark");
    if (b.set != setId_ || b.row < 0 || b.row >= static_cast<std::int64_t>(rows_.size()))
        Throw(3159, "Not a valid bookmark.");
    if (std::as_const(rows_)[static_cast<size_t>(b.row)].deleted) Throw(DaoErrorCode::RecordDeleted, "Record is deleted.");
    DropEdit();
    SetPosition(b.row);
}

void DaoRecordset::Requery() {
    RequireOpen("Requery");
    try {
        DropEdit();
        Execute();
        SetPosition(NextLive(-1, 1));
    } catch (const DaoException& e) {
        ReleaseStatement();
        rows_.clear();
        liveRows_ = 0;
        bof_ = eof_ = true;
        m_pDatabase->Fail(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Field exchange

namespace {
// The bare and upper-case forms of a bound name text, made once for each text the program binds
// and kept for the life of the program (table classes bind a fixed set of names).
const DaoBindingName* BindingNameOf(const char* text) {
    // by the text's address on this thread (a slot per address, checked against the text
    // itself), then by the text
    struct Slot {
        const char* address = nullptr;
        std::string text;
        const DaoBindingName* names = nullptr;
    };
    thread_local std::vector<Slot> byAddress(4096);
    Slot& slot = byAddress[(reinterpret_cast<std::uintptr_t>(text) >> 3) & 4095];
    if (slot.address == text && std::strcmp(slot.text.c_str(), text) == 0) return slot.names;
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<const DaoBindingName>> byText;
    const DaoBindingName* names = nullptr;
    {
        std::lock_guard lock(mutex);
        auto& kept = byText[text];
        if (!kept) {
            std::string bare = BareFieldName(text);
            std::string key = Upper(bare);
            kept = std::make_unique<const DaoBindingName>(DaoBindingName{std::move(bare), std::move(key)});
        }
        names = kept.get();
    }
    slot.address = text;
    slot.text = text;
    slot.names = names;
    return names;
}
}  // namespace

void DaoRecordset::AddBinding(const char* name, DaoFieldType type, void* member) {
    Binding b;
    b.text = name;  // its names are found when the bindings are resolved
    b.names = nullptr;
    b.type = type;
    b.member = member;
    bindingsIndexed_ = false;
    bindings_.push_back(b);
}

const DaoVariant& DaoRecordset::CurrentValue(int field) const {
    if (editMode_ != dbEditNone) return editValues_[static_cast<size_t>(field)];
    return RowValues(pos_)[static_cast<size_t>(field)];
}

void DaoRecordset::LoadMembers() {
    if (bindings_.empty() && !fieldExchangeBound_) return;
    DaoFieldExchange fx(DaoFieldExchange::Load, this);
    DoFieldExchange(&fx);
}

void DaoRecordset::ClearMembers() {
    // AddNew: every member takes its empty value and is Null until assigned
    DaoFieldExchange fx(DaoFieldExchange::Load, this);
    DoFieldExchange(&fx);
}

namespace {
template <class T>
void AssignMember(T& m, const DaoVariant& v) {
    if constexpr (std::is_same_v<T, bool>) m = v.AsBool();
    else if constexpr (std::is_same_v<T, std::uint8_t>) m = v.AsByte();
    // a value of the member's own kind is taken as it is (what the conversion would give)
    else if constexpr (std::is_same_v<T, std::int16_t>)
        m = v.GetKind() == DaoVariant::Kind::Short ? static_cast<std::int16_t>(v.RawInt()) : v.AsShort();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        m = v.GetKind() == DaoVariant::Kind::Long ? static_cast<std::int32_t>(v.RawInt()) : v.AsLong();
    else if constexpr (std::is_same_v<T, float>)
        m = v.GetKind() == DaoVariant::Kind::Single ? static_cast<float>(v.RawDouble()) : v.AsSingle();
    else if constexpr (std::is_same_v<T, double>) m = v.AsDouble();
    else if constexpr (std::is_same_v<T, DaoDate>) m = v.AsDate();
    else if constexpr (std::is_same_v<T, std::string>) {
        if (v.GetKind() == DaoVariant::Kind::Text) m = v.RawText();
        else m = v.AsString();
    } else m.assign(v.RawText().begin(), v.RawText().end());
}

template <class T>
bool SameAsStored(const T& m, const DaoVariant& v) {
    if constexpr (std::is_same_v<T, std::string>) return v.IsNull() ? m.empty() : (v.GetKind() == DaoVariant::Kind::Text ? v.RawText() == m : v.AsString() == m);
    else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>)
        return v.RawText().size() == m.size() && std::equal(m.begin(), m.end(), v.RawText().begin(),
                                                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    else if constexpr (std::is_same_v<T, DaoDate>) return v.AsDouble() == m.oleDays;
    else if constexpr (std::is_same_v<T, float>) return v.AsSingle() == m;
    else if constexpr (std::is_same_v<T, double>) return v.AsDouble() == m;
    else if constexpr (std::is_same_v<T, bool>) return v.AsBool() == m;
    else return v.AsInt64() == static_cast<std::int64_t>(m);
}

template <class T>
DaoVariant ToVariant(const T& m) {
    if constexpr (std::is_same_v<T, bool>) return DaoVariant(m);
    else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) return DaoVariant(m);
    else return DaoVariant(m);
}
}  // namespace

template <class T>
void DaoFieldExchange::Exchange(const char* name, T& member, DaoFieldType type) {
    DaoRecordset* rs = m_prs;
    switch (m_nOperation) {
        case BindFieldInfo:
            rs->AddBinding(name, type, &member);
            return;
        case Load: {
            if (next_ >= rs->bindings_.size()) return;
            DaoRecordset::Binding& b = rs->bindings_[next_++];
            if (rs->editMode_ == dbEditAdd) {
                member = T{};
                b.null = true;
            } else {
                const auto pos = static_cast<size_t>(rs->pos_);
                const DaoVariant& v = (rs->keyset_ ? rs->RowValues(rs->pos_) : std::as_const(rs->rows_)[pos].values)[static_cast<size_t>(b.field)];
                AssignMember(member, v);
                b.null = v.IsNull();
            }
            b.dirty = false;
            return;
        }
        case Store: {
            if (next_ >= rs->bindings_.size()) return;
            DaoRecordset::Binding& b = rs->bindings_[next_++];
            const size_t f = static_cast<size_t>(b.field);
            bool changed = false;
            // a member marked dirty is written whatever it holds: no need to compare it
            if (rs->m_bCheckCacheForDirtyFields && !b.dirty) {
                if (rs->editMode_ == dbEditAdd) changed = !(member == T{});
                else changed = !SameAsStored(member, rs->RowValues(rs->pos_)[f]);
            }
            if (!b.dirty && !changed) return;
            // Null when it was made Null on purpose (SetFieldNull marks it dirty), or it was
            // Null and the member was left alone.
            const bool null = b.null && (b.dirty || !changed);
            rs->editValues_[f] = null ? DaoVariant() : ToVariant(member);
            rs->editDirty_[f] = true;
            return;
        }
    }
}

void DFX_Bool(DaoFieldExchange* pFX, const char* name, bool& value) { pFX->Exchange(name, value, DaoFieldType::Boolean); }
void DFX_Byte(DaoFieldExchange* pFX, const char* name, std::uint8_t& value) { pFX->Exchange(name, value, DaoFieldType::Byte); }
void DFX_Short(DaoFieldExchange* pFX, const char* name, std::int16_t& value) { pFX->Exchange(name, value, DaoFieldType::Integer); }
void DFX_Long(DaoFieldExchange* pFX, const char* name, std::int32_t& value) { pFX->Exchange(name, value, DaoFieldType::Long); }
void DFX_Single(DaoFieldExchange* pFX, const char* name, float& value) { pFX->Exchange(name, value, DaoFieldType::Single); }
void DFX_Double(DaoFieldExchange* pFX, const char* name, double& value) { pFX->Exchange(name, value, DaoFieldType::Double); }
void DFX_DateTime(DaoFieldExchange* pFX, const char* name, DaoDate& value) { pFX->Exchange(name, value, DaoFieldType::Date); }
void DFX_Text(DaoFieldExchange* pFX, const char* name, std::string& value, int) { pFX->Exchange(name, value, DaoFieldType::Text); }
void DFX_Memo(DaoFieldExchange* pFX, const char* name, std::string& value) { pFX->Exchange(name, value, DaoFieldType::Memo); }
void DFX_Binary(DaoFieldExchange* pFX, const char* name, std::vector<std::uint8_t>& value) { pFX->Exchange(name, value, DaoFieldType::Binary); }
void DFX_LongBinary(DaoFieldExchange* pFX, const char* name, std::vector<std::uint8_t>& value) { pFX->Exchange(name, value, DaoFieldType::LongBinary); }

size_t DaoRecordset::BindingOf(const void* member) const {
    // Bound members are mostly this object's own: found by their offset in it.
    constexpr std::uintptr_t kMaxOffset = 1 << 16;
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    if (!bindingsIndexed_) {
        bindingByOffset_.clear();
        bindingByMember_.clear();
        std::uintptr_t span = 0;
        for (const Binding& b : bindings_) {
            const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(b.member) - self;
            if (offset < kMaxOffset) span = std::max(span, offset + 1);
        }
        bindingByOffset_.assign(static_cast<size_t>(span), 0);
        // the last binding of a member holds
        for (size_t i = 0; i < bindings_.size(); ++i) {
            const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(bindings_[i].member) - self;
            if (offset < kMaxOffset && i + 1 < 0x10000) bindingByOffset_[static_cast<size_t>(offset)] = static_cast<std::uint16_t>(i + 1);
            else bindingByMember_[bindings_[i].member] = i;
        }
        bindingsIndexed_ = true;
    }
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(member) - self;
    if (offset < bindingByOffset_.size() && bindingByOffset_[static_cast<size_t>(offset)] != 0)
        return bindingByOffset_[static_cast<size_t>(offset)] - 1u;
    auto it = bindingByMember_.find(member);
    if (it == bindingByMember_.end()) Throw(DaoErrorCode::ItemNotFound, "The member is not bound to a field.");
    return it->second;
}

bool DaoRecordset::IsFieldNull(const void* member) const {
    if (!member) {
        for (const auto& b : bindings_) if (!b.null) return false;
        return true;
    }
    return bindings_[BindingOf(member)].null;
}

bool DaoRecordset::IsFieldDirty(const void* member) const {
    if (!member) {
        for (const auto& b : bindings_) if (b.dirty) return true;
        return false;
    }
    return bindings_[BindingOf(member)].dirty;
}

void DaoRecordset::SetFieldNull(const void* member, bool null) {
    auto apply = [&](Binding& b) {
        b.null = null;
        if (null) b.dirty = true;
    };
    if (!member) { for (auto& b : bindings_) apply(b); return; }
    apply(bindings_[BindingOf(member)]);
}

void DaoRecordset::SetFieldDirty(const void* member, bool dirty) {
    if (!member) { for (auto& b : bindings_) b.dirty = dirty; return; }
    bindings_[BindingOf(member)].dirty = dirty;
}

void DaoRecordset::SetFieldFlags(const void* member, bool null, bool dirty) {
    auto apply = [&](Binding& b) {
        b.null = null;
        b.dirty = dirty;
    };
    if (!member) { for (auto& b : bindings_) apply(b); return; }
    apply(bindings_[BindingOf(member)]);
}

// ---------------------------------------------------------------------------------------------
// Fields

int DaoRecordset::GetFieldIndex(const std::string& name) const {
    if (!fieldByName_) return -1;
    auto it = fieldByName_->find(Upper(BareFieldName(name.c_str())));
    return it == fieldByName_->end() ? -1 : it->second;
}

int DaoRecordset::Field(const std::string& name) const {
    const int f = GetFieldIndex(name);
    if (f < 0) Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: no field '" + name + "'.");
    return f;
}

const DaoFieldInfo& DaoRecordset::GetFieldInfo(int index) const {
    RequireOpen("GetFieldInfo");
    if (index < 0 || index >= static_cast<int>(fields_.size())) Throw(DaoErrorCode::ItemNotFound, "Item not found in this collection: field " + std::to_string(index) + ".");
    return fields_[static_cast<size_t>(index)];
}

const DaoFieldInfo& DaoRecordset::GetFieldInfo(const std::string& name) const {
    RequireOpen("GetFieldInfo");
    return fields_[static_cast<size_t>(Field(name))];
}

DaoVariant DaoRecordset::GetFieldValue(int index) const {
    if (editMode_ == dbEditAdd) {
        GetFieldInfo(index);
        return editValues_[static_cast<size_t>(index)];
    }
    RequireCurrent();
    GetFieldInfo(index);
    return CurrentValue(index);
}

DaoVariant DaoRecordset::GetFieldValue(const std::string& name) const {
    RequireOpen("GetFieldValue");
    return GetFieldValue(Field(name));
}

void DaoRecordset::SetFieldValue(int index, const DaoVariant& value) {
    RequireOpen("SetFieldValue");
    if (editMode_ == dbEditNone) Throw(3020, "Update or CancelUpdate without AddNew or Edit.");
    const DaoFieldInfo& f = GetFieldInfo(index);
    if (!f.updatable) Throw(3164, "Field '" + f.name + "' can't be updated.");
    editValues_[static_cast<size_t>(index)] = value;
    editDirty_[static_cast<size_t>(index)] = true;
}

void DaoRecordset::SetFieldValue(const std::string& name, const DaoVariant& value) {
    RequireOpen("SetFieldValue");
    SetFieldValue(Field(name), value);
}

// ---------------------------------------------------------------------------------------------
// Changes

void DaoRecordset::RefuseWrite() const {
    if (m_pDatabase && Conn()) Conn()->NoteRefusedWrite();
    Throw(DaoErrorCode::NotUpdatable, "Cannot update. Database or object is read-only.");
}

void DaoRecordset::AddNew() {
    RequireOpen("AddNew");
    if (!CanAppend()) RefuseWrite();
    DropEdit();
    editMode_ = dbEditAdd;
    editValues_.assign(fields_.size(), DaoVariant());
    editDirty_.assign(fields_.size(), false);
    ClearMembers();
}

void DaoRecordset::Edit() {
    RequireCurrent();
    if (!CanUpdate()) RefuseWrite();
    DropEdit();
    editMode_ = dbEditInProgress;
    editValues_ = RowValues(pos_);
    editDirty_.assign(fields_.size(), false);
    for (auto& b : bindings_) b.dirty = false;
}

void DaoRecordset::CancelUpdate() {
    RequireOpen("CancelUpdate");
    if (editMode_ == dbEditNone) Throw(3020, "Update or CancelUpdate without AddNew or Edit.");
    DropEdit();
    if (!bof_ && !eof_ && pos_ >= 0 && pos_ < static_cast<std::int64_t>(rows_.size())) LoadMembers();
}

namespace {
// The value as the column of f keeps it: range of integer types, single rounding, text limit.
void CheckFieldValue(const DaoFieldInfo& f, DaoVariant& v) {
    if (!f.updatable) Throw(3164, "Field '" + f.name + "' can't be updated.");
    if (v.IsNull()) return;
    // a value of the field's own kind is kept as it is
    if ((f.type == DaoFieldType::Single && v.GetKind() == DaoVariant::Kind::Single) ||
        (f.type == DaoFieldType::Long && v.GetKind() == DaoVariant::Kind::Long))
        return;
    // The value rounded as it will be stored; it must fit after rounding (NaN never fits).
    auto range = [&](std::int64_t lo, std::int64_t hi) -> std::int64_t {
        double d = v.AsDouble();
        if (v.GetKind() == DaoVariant::Kind::Text) {
            char* end = nullptr;
            d = StrtodC(v.RawText().c_str(), &end);
            if (!end || *end) Throw(3421, "Data type conversion error: '" + v.RawText() + "' for field '" + f.name + "'.");
        }
        const double r = std::round(d);
        if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi)))
            Throw(3349, "Numeric field overflow: " + v.AsString() + " does not fit field '" + f.name + "'.");
        return static_cast<std::int64_t>(r);
    };
    switch (f.type) {
        case DaoFieldType::Boolean: v = DaoVariant(v.AsBool()); break;
        case DaoFieldType::Byte: v = DaoVariant(static_cast<std::uint8_t>(range(0, 255))); break;
        case DaoFieldType::Integer: v = DaoVariant(static_cast<std::int16_t>(range(-32768, 32767))); break;
        case DaoFieldType::Long: {
            const std::int64_t r = range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
            if (v.GetKind() != DaoVariant::Kind::Long) v = DaoVariant(static_cast<std::int32_t>(r));
            break;
        }
        case DaoFieldType::Single: v = DaoVariant(v.AsSingle()); break;
        case DaoFieldType::Double: case DaoFieldType::Currency: case DaoFieldType::Date:
            if (v.GetKind() == DaoVariant::Kind::Text) {
                char* end = nullptr;
                const double d = StrtodC(v.RawText().c_str(), &end);
                if (!end || *end) Throw(3421, "Data type conversion error: '" + v.RawText() + "' for field '" + f.name + "'.");
                v = DaoVariant(d);
            }
            break;
        case DaoFieldType::Text:
        case DaoFieldType::Memo: {
            if (v.GetKind() != DaoVariant::Kind::Text) v = DaoVariant(v.AsString());
            const size_t n = Utf8Length(v.RawText());
            if (f.type == DaoFieldType::Text && f.size > 0 && n > static_cast<size_t>(f.size))
                Throw(DaoErrorCode::FieldTooSmall, "The field '" + f.name + "' is too small to accept the amount of data you attempted to add: " +
                                                       std::to_string(n) + " characters, at most " + std::to_string(f.size) + ".");
            break;
        }
        default: break;
    }
}
}  // namespace

void DaoRecordset::CheckValue(int field, DaoVariant& v) const { CheckFieldValue(fields_[static_cast<size_t>(field)], v); }

namespace {
void Bind(sqlite3_stmt* st, int i, const DaoVariant& v) {
    switch (v.GetKind()) {
        case DaoVariant::Kind::Null: sqlite3_bind_null(st, i); break;
        case DaoVariant::Kind::Single: case DaoVariant::Kind::Double: case DaoVariant::Kind::Date:
            sqlite3_bind_double(st, i, v.RawDouble());
            break;
        case DaoVariant::Kind::Text: sqlite3_bind_text(st, i, v.RawText().data(), static_cast<int>(v.RawText().size()), SQLITE_TRANSIENT); break;
        case DaoVariant::Kind::Binary:
            sqlite3_bind_blob(st, i, v.RawText().data(), static_cast<int>(v.RawText().size()), SQLITE_TRANSIENT);
            break;
        default: sqlite3_bind_int64(st, i, v.RawInt()); break;
    }
}
}  // namespace

// The statements of a write of one set of fields through a shape.
struct DaoWritePlan {
    std::string writeSql;
    mutable DaoKeptStatement write;  // writeSql's statement
    // reads back the updatable fields not written (their defaults in a new row); "" when none
    std::string refreshSql;
    std::vector<int> refreshFields;
};

namespace {
// The plan of writing the dirty fields (in field order) through shape, made once per thread for
// each shape, kind of write and set of fields: the table classes write the same fields again and
// again. An entry holds its shape, so the shape's address stays its own while the entry lives.
const DaoWritePlan& WritePlanOf(const std::shared_ptr<const DaoSelectShape>& shape, bool insert, const std::vector<int>& dirty) {
    struct Entry {
        std::shared_ptr<const DaoSelectShape> shape;
        DaoWritePlan plan;
    };
    thread_local std::unordered_map<std::string, Entry> kept;
    const DaoSelectShape* address = shape.get();
    std::string key(sizeof address + 1 + (shape->fields.size() + 7) / 8, '\0');
    std::memcpy(key.data(), &address, sizeof address);
    key[sizeof address] = insert ? 'i' : 'u';
    for (int f : dirty) key[sizeof address + 1 + static_cast<size_t>(f) / 8] |= static_cast<char>(1 << (f % 8));
    if (auto it = kept.find(key); it != kept.end()) return it->second.plan;
    DaoWritePlan plan;
    const std::string& table = shape->quotedTable;
    if (insert) {
        if (dirty.empty()) plan.writeSql = "INSERT INTO " + table + " DEFAULT VALUES";
        else {
            std::string names, marks;
            for (int f : dirty) {
                if (!names.empty()) { names += ", "; marks += ", "; }
                names += shape->quotedSource[static_cast<size_t>(f)];
                marks += "?";
            }
            plan.writeSql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        std::string sets;
        for (int f : dirty) {
            if (!sets.empty()) sets += ", ";
            sets += shape->quotedSource[static_cast<size_t>(f)];
            sets += "=?";
        }
        plan.writeSql = "UPDATE " + table + " SET " + sets + " WHERE rowid=?";
    }
    std::string cols;
    size_t next = 0;
    for (int f : shape->refreshFields) {
        while (next < dirty.size() && dirty[next] < f) ++next;
        if (next < dirty.size() && dirty[next] == f) continue;
        if (!cols.empty()) cols += ", ";
        cols += shape->quotedSource[static_cast<size_t>(f)];
        plan.refreshFields.push_back(f);
    }
    if (!cols.empty()) plan.refreshSql = "SELECT " + cols + " FROM " + table + " WHERE rowid=?";
    if (kept.size() >= 1024) kept.clear();
    return kept.emplace(std::move(key), Entry{shape, std::move(plan)}).first->second.plan;
}
}  // namespace

bool DaoRecordset::RowsAsStored(const std::optional<DaoTableStamp>& stampBefore) const {
    return stampBefore && rowsStamp_ && *stampBefore == *rowsStamp_;
}

void DaoRecordset::NoteOwnWrite(const std::optional<DaoTableStamp>& stampBefore, bool asStoredBefore) {
    std::optional<DaoTableStamp> after = asStoredBefore ? Conn()->TableStamp(baseTable_) : std::nullopt;
    // One statement of this set that changed the table's rows alone (no trigger, no cascade):
    // an update or delete by rowid or an insert leaves the set's other rows as they were.
    const bool ownOnly = after && after->others == stampBefore->others && after->otherChanges == stampBefore->otherChanges &&
                         after->schema == stampBefore->schema && after->transaction == stampBefore->transaction &&
                         after->table == stampBefore->table + 1;
    if (ownOnly) rowsStamp_ = after;
    else rowsStamp_.reset();
}

bool DaoRecordset::EchoWrite(Row& row, const std::vector<int>& dirty, const DaoWritePlan& plan, bool unwrittenAsStored) {
    if (keyset_ || !shape_ || !shape_->writesEcho) return false;
    std::vector<DaoVariant> echoes;
    echoes.reserve(dirty.size());
    for (int f : dirty) {
        const auto fu = static_cast<size_t>(f);
        std::optional<DaoVariant> echo = EchoOf(row.values[fu], shape_->affinity[fu], fields_[fu].type);
        if (!echo) return false;
        echoes.push_back(std::move(*echo));
    }
    windowStart_ = -1;
    for (size_t k = 0; k < dirty.size(); ++k) row.values[static_cast<size_t>(dirty[k])] = std::move(echoes[k]);
    // the fields not written as the table holds them: defaults of a new row, another set's writes
    if (plan.refreshFields.empty() || unwrittenAsStored) return true;
    DaoConnection* conn = Conn();
    sqlite3_stmt* st = conn->Cached(plan.refreshSql);
    sqlite3_bind_int64(st, 1, row.rowid);
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (size_t k = 0; k < plan.refreshFields.size(); ++k) {
            const auto f = static_cast<size_t>(plan.refreshFields[k]);
            row.values[f] = ReadColumn(st, static_cast<int>(k), fields_[f].type);
        }
    }
    sqlite3_reset(st);
    return true;
}

void DaoRecordset::RefreshRow(Row& row) {
    windowStart_ = -1;
    if (keyset_) {
        row.values.clear();  // read again when it is next current
        return;
    }
    // What the table now holds for the row (defaults, auto numbers, affinity), read by the
    // statement of the recordset's shape.
    std::string ownSql;
    std::vector<int> ownFields;
    if (!shape_) {
        std::string cols;
        for (size_t f = 0; f < fields_.size(); ++f) {
            if (!fields_[f].updatable) continue;
            if (!cols.empty()) cols += ", ";
            cols += QuoteIdentifier(fields_[f].sourceField);
            ownFields.push_back(static_cast<int>(f));
        }
        if (!cols.empty()) ownSql = "SELECT " + cols + " FROM " + QuoteIdentifier(baseTable_) + " WHERE rowid=?";
    }
    const std::vector<int>& which = shape_ ? shape_->refreshFields : ownFields;
    if (which.empty()) return;
    DaoConnection* conn = Conn();
    sqlite3_stmt* st = conn->Cached(shape_ ? shape_->refreshSql : ownSql);
    sqlite3_bind_int64(st, 1, row.rowid);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        for (size_t k = 0; k < which.size(); ++k)
            row.values[static_cast<size_t>(which[k])] = ReadColumn(st, static_cast<int>(k), fields_[static_cast<size_t>(which[k])].type);
    }
    sqlite3_reset(st);
}

void DaoRecordset::Update() {
    RequireOpen("Update");
    if (editMode_ == dbEditNone) Throw(3020, "Update or CancelUpdate without AddNew or Edit.");
    try {
        // changed members into the edit buffer
        {
            DaoFieldExchange fx(DaoFieldExchange::Store, this);
            DoFieldExchange(&fx);
        }
        std::vector<int> dirty;
        for (size_t f = 0; f < fields_.size(); ++f)
            if (editDirty_[f]) {
                CheckValue(static_cast<int>(f), editValues_[f]);
                dirty.push_back(static_cast<int>(f));
            }
        DaoConnection* conn = Conn();
        // a write through a shape: its statements made once; else (no shape) made here
        const DaoWritePlan* plan = shape_ && (editMode_ == dbEditAdd || !dirty.empty()) ? &WritePlanOf(shape_, editMode_ == dbEditAdd, dirty) : nullptr;
        const std::string table = shape_ ? shape_->quotedTable : QuoteIdentifier(baseTable_);
        const auto column = [&](int f) {
            return shape_ ? shape_->quotedSource[static_cast<size_t>(f)] : QuoteIdentifier(fields_[static_cast<size_t>(f)].sourceField);
        };
        if (editMode_ == dbEditAdd) {
            std::string sql;
            if (plan) {
                // the plan's statement
            } else if (dirty.empty()) {
                sql = "INSERT INTO " + table + " DEFAULT VALUES";
            } else {
                std::string names, marks;
                for (int f : dirty) {
                    if (!names.empty()) { names += ", "; marks += ", "; }
                    names += column(f);
                    marks += "?";
                }
                sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
            }
            sqlite3_stmt* st = conn->Cached(plan ? plan->writeSql : sql);
            int i = 1;
            for (int f : dirty) Bind(st, i++, editValues_[static_cast<size_t>(f)]);
            const std::optional<DaoTableStamp> stampBefore = conn->TableStamp(baseTable_);
            const bool asStored = RowsAsStored(stampBefore);
            rowsStamp_.reset();
            conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
            conn->RowsWritten(baseTable_, changesBefore);
            NoteOwnWrite(stampBefore, asStored);
            Row r;
            r.rowid = sqlite3_last_insert_rowid(conn->Db());
            r.values = editValues_;
            if (!plan || !EchoWrite(r, dirty, *plan)) RefreshRow(r);
            DropEdit();
            if (type_ == dbOpenDynaset) {
                // the new row joins the end of the dynaset; the current row stays as it was
                const bool wasEof = eof_;
                if (!posByRowid_.empty()) posByRowid_[r.rowid] = static_cast<std::int64_t>(rows_.size());
                rows_.push_back(std::move(r));
                ++liveRows_;
                if (keysetCapable_ && !keyset_ && rows_.size() * std::max<size_t>(1, fields_.size()) >= s_materializeLimit) {
                    // many rows added through one dynaset: keep rowids only from now on
                    keyset_ = true;
                    windowStart_ = -1;
                    for (Row& k : rows_) {
                        k.values.clear();
                        k.values.shrink_to_fit();
                    }
                }
                if (liveRows_ == 1) { bof_ = true; eof_ = true; pos_ = -1; }
                else if (wasEof) pos_ = static_cast<std::int64_t>(rows_.size());  // stays past the end
            }
            if (!bof_ && !eof_) LoadMembers();
        } else {
            const std::int64_t rowid = std::as_const(rows_)[static_cast<size_t>(pos_)].rowid;
            if (!dirty.empty()) {
                std::string sets;
                if (!plan)
                    for (int f : dirty) {
                        if (!sets.empty()) sets += ", ";
                        sets += column(f);
                        sets += "=?";
                    }
                sqlite3_stmt* st = plan ? conn->Cached(plan->writeSql) : conn->Cached("UPDATE " + table + " SET " + sets + " WHERE rowid=?");
                int i = 1;
                for (int f : dirty) Bind(st, i++, editValues_[static_cast<size_t>(f)]);
                sqlite3_bind_int64(st, i, rowid);
                // Nothing but this set's writes of single rows since it read its rows: the fields
                // of the row not written hold what the table holds.
                const std::optional<DaoTableStamp> stampBefore = conn->TableStamp(baseTable_);
                const bool asStored = RowsAsStored(stampBefore);
                rowsStamp_.reset();
                conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
                const int rc = sqlite3_step(st);
                sqlite3_reset(st);
                if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
                // no row matched: it was deleted since this set read it, and the edit went nowhere
                if (sqlite3_changes(conn->Db()) == 0) Throw(DaoErrorCode::RecordDeleted, "Record is deleted.");
                conn->RowsWritten(baseTable_, changesBefore);
                NoteOwnWrite(stampBefore, asStored);
                // the row made the set's own after the write dropped the kept rows of the table
                Row& row = rows_[static_cast<size_t>(pos_)];
                row.values = editValues_;
                if (!plan || !EchoWrite(row, dirty, *plan, asStored)) RefreshRow(row);
            }
            DropEdit();
            LoadMembers();
        }
    } catch (const DaoException& e) {
        m_pDatabase->Fail(e);
    }
}

void DaoRecordset::Delete() {
    RequireCurrent();
    if (!CanUpdate()) RefuseWrite();
    try {
        DropEdit();
        DaoConnection* conn = Conn();
        sqlite3_stmt* st = conn->Cached("DELETE FROM " + QuoteIdentifier(baseTable_) + " WHERE rowid=?");
        sqlite3_bind_int64(st, 1, std::as_const(rows_)[static_cast<size_t>(pos_)].rowid);
        const std::optional<DaoTableStamp> stampBefore = conn->TableStamp(baseTable_);
        const bool asStored = RowsAsStored(stampBefore);
        rowsStamp_.reset();
        conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
        conn->RowsWritten(baseTable_, changesBefore);
        NoteOwnWrite(stampBefore, asStored);
        rows_[static_cast<size_t>(pos_)].deleted = true;
        --liveRows_;
        windowStart_ = -1;
    } catch (const DaoException& e) {
        m_pDatabase->Fail(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Find

std::size_t DaoRecordset::s_materializeLimit = 1000000;

const std::vector<DaoVariant>& DaoRecordset::RowValues(std::int64_t pos) const {
    const Row& row = rows_[static_cast<size_t>(pos)];
    if (!keyset_) return row.values;
    DaoConnection* conn = Conn();
    if (windowGeneration_ != conn->dataGeneration) windowStart_ = -1;
    if (windowStart_ >= 0 && pos >= windowStart_ && pos < windowStart_ + static_cast<std::int64_t>(window_.size()))
        return window_[static_cast<size_t>(pos - windowStart_)];
    // Rows are read a window at a time in the direction of travel: one statement for many rows.
    constexpr std::int64_t kWindow = 256;
    const auto n = static_cast<std::int64_t>(rows_.size());
    std::int64_t first = pos;
    if (windowStart_ >= 0 && pos < windowStart_) first = std::max<std::int64_t>(0, pos - kWindow + 1);
    const std::int64_t last = std::min(n, first + kWindow);
    window_.resize(static_cast<size_t>(last - first));
    for (auto& w : window_) {
        w.resize(fields_.size());
        for (auto& v : w) v = DaoVariant();
    }
    windowStart_ = first;
    windowGeneration_ = conn->dataGeneration;
    std::unordered_map<std::int64_t, size_t> slot;
    for (std::int64_t i = first; i < last; ++i) slot.emplace(rows_[static_cast<size_t>(i)].rowid, static_cast<size_t>(i - first));
    std::string sql = fetchSql_ + " WHERE rowid IN (";
    for (std::int64_t i = 0; i < kWindow; ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* st = conn->Cached(sql);
    for (std::int64_t i = 0; i < kWindow; ++i)
        sqlite3_bind_int64(st, static_cast<int>(i + 1), rows_[static_cast<size_t>(std::min(first + i, last - 1))].rowid);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto it = slot.find(sqlite3_column_int64(st, 0));
        if (it == slot.end()) continue;
        auto& values = window_[it->second];
        for (size_t f = 0; f < fields_.size(); ++f) values[f] = ReadColumn(st, static_cast<int>(f + 1), fields_[f].type);
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        windowStart_ = -1;
        conn->Throw(rc, kSource);
    }
    // a row deleted elsewhere since the rows were read stays Null
    return window_[static_cast<size_t>(pos - first)];
}

bool DaoRecordset::FindBySql(const std::string& criteria, int direction, std::int64_t start) {
    if (posByRowid_.empty())
        for (size_t i = 0; i < rows_.size(); ++i) posByRowid_[std::as_const(rows_)[i].rowid] = static_cast<std::int64_t>(i);
    const std::string expr = m_pDatabase->Translator().TranslateExpression(criteria);
    DaoConnection* conn = Conn();
    sqlite3_stmt* st = conn->Prepare("SELECT \"__rowid\" FROM (" + sqliteSql_ + ") WHERE (" + expr + ")");
    BindParameters(st);
    std::int64_t best = -1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto it = posByRowid_.find(sqlite3_column_int64(st, 0));
        if (it == posByRowid_.end()) continue;
        const std::int64_t p = it->second;
        if (std::as_const(rows_)[static_cast<size_t>(p)].deleted) continue;
        if (direction > 0 && p >= start && (best < 0 || p < best)) best = p;
        if (direction < 0 && p <= start && p > best) best = p;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
    if (best < 0) return false;
    DropEdit();
    SetPosition(best);
    return true;
}

namespace {
// Find criteria parsed for the fields of one SELECT shape, per thread: a calculation looks up
// the same rows by the same criteria many times. An entry holds its shape, so the shape's
// address stays its own while the entry lives.
std::optional<JetCriteria> SimpleCriteria(const std::shared_ptr<const DaoSelectShape>& shape, const std::string& text,
                                          const std::function<int(const std::string&)>& resolveField);

const JetCriteria& ParsedCriteria(const std::shared_ptr<const DaoSelectShape>& shape, const std::string& text,
                                  const std::function<int(const std::string&)>& resolveField) {
    struct Entry {
        std::shared_ptr<const DaoSelectShape> shape;
        std::unique_ptr<const JetCriteria> criteria;
    };
    thread_local std::unordered_map<std::string, Entry> kept;
    std::string key = text;
    key.append(1, '\x1f').append(std::to_string(reinterpret_cast<std::uintptr_t>(shape.get())));
    if (auto it = kept.find(key); it != kept.end()) return *it->second.criteria;
    // the comparisons of a simple form without the parser
    std::unique_ptr<const JetCriteria> criteria;
    if (std::optional<JetCriteria> simple = SimpleCriteria(shape, text, resolveField))
        criteria = std::make_unique<const JetCriteria>(std::move(*simple));
    else
        criteria = std::make_unique<const JetCriteria>(text, resolveField);
    if (kept.size() >= 1024) kept.clear();
    return *kept.emplace(std::move(key), Entry{shape, std::move(criteria)}).first->second.criteria;
}
}  // namespace

namespace {
// "Name op digits [and Name op digits ...]" with plain names, one-space-or-more between the
// comparisons, read without the tokenizer: the names and operators (the key of the form) and
// the numbers. False for anything else (which the parser reads); what it accepts the parser
// reads as the same comparisons.
bool SplitSimpleCriteria(const std::string& text, std::string& form, std::vector<std::int64_t>& values) {
    static const char* keywords[] = {"NOT", "NULL", "TRUE", "YES", "FALSE", "NO", "AND", "OR", "LIKE",
                                     "IN", "BETWEEN", "IS", "MOD"};
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && space(text[i])) ++i;
    for (;;) {
        // name
        const size_t nameStart = i;
        if (i >= n || !alpha(text[i])) return false;
        while (i < n && (alpha(text[i]) || digit(text[i]))) ++i;
        const std::string_view name(text.data() + nameStart, i - nameStart);
        for (const char* k : keywords)
            if (name.size() == std::strlen(k) && sqlite3_strnicmp(name.data(), k, static_cast<int>(name.size())) == 0) return false;
        while (i < n && space(text[i])) ++i;
        // operator
        int op = -1;
        if (i + 1 < n && text[i] == '<' && text[i + 1] == '>') op = 1, i += 2;
        else if (i + 1 < n && text[i] == '!' && text[i + 1] == '=') op = 1, i += 2;
        else if (i + 1 < n && text[i] == '<' && text[i + 1] == '=') op = 4, i += 2;
        else if (i + 1 < n && text[i] == '>' && text[i + 1] == '=') op = 5, i += 2;
        else if (i < n && text[i] == '=') op = 0, ++i;
        else if (i < n && text[i] == '<') op = 2, ++i;
        else if (i < n && text[i] == '>') op = 3, ++i;
        else return false;
        if (i < n && (text[i] == '=' || text[i] == '<' || text[i] == '>' || text[i] == '!')) return false;
        while (i < n && space(text[i])) ++i;
        // whole number of at most 18 digits, then a space or the end
        const size_t numberStart = i;
        std::int64_t value = 0;
        while (i < n && digit(text[i])) value = value * 10 + (text[i++] - '0');
        if (i == numberStart || i - numberStart > 18) return false;
        form.append(name).append(1, '\x1e').append(1, static_cast<char>('0' + op)).append(1, '\x1f');
        values.push_back(value);
        if (i == n) return true;
        if (!space(text[i])) return false;
        while (i < n && space(text[i])) ++i;
        if (i == n) return true;
        // "and" between comparisons
        if (i + 3 >= n || sqlite3_strnicmp(text.data() + i, "and", 3) != 0 || !space(text[i + 3])) return false;
        i += 3;
        while (i < n && space(text[i])) ++i;
    }
}

// Criteria of the simple form for the fields of one shape, per thread: the fields of a form are
// resolved once, the numbers differ from find to find (the ID of a parent, an index). Nothing
// when the text is not of that form or names no field of the shape (the parser says why).
std::optional<JetCriteria> SimpleCriteria(const std::shared_ptr<const DaoSelectShape>& shape, const std::string& text,
                                          const std::function<int(const std::string&)>& resolveField) {
    std::string form;
    std::vector<std::int64_t> values;
    if (!SplitSimpleCriteria(text, form, values)) return std::nullopt;
    struct Entry {
        std::shared_ptr<const DaoSelectShape> shape;
        std::vector<std::pair<int, int>> fieldsAndOps;
    };
    thread_local std::unordered_map<std::string, Entry> kept;
    const DaoSelectShape* address = shape.get();
    form.append(reinterpret_cast<const char*>(&address), sizeof address);
    auto it = kept.find(form);
    if (it == kept.end()) {
        Entry entry{shape, {}};
        size_t at = 0;
        while (at < form.size() - sizeof address) {
            const size_t sep = form.find('\x1e', at);
            const int field = resolveField(form.substr(at, sep - at));
            if (field < 0) return std::nullopt;
            entry.fieldsAndOps.emplace_back(field, form[sep + 1] - '0');
            at = sep + 3;
        }
        if (kept.size() >= 1024) kept.clear();
        it = kept.emplace(std::move(form), std::move(entry)).first;
    }
    std::vector<JetCriteria::Comparison> comparisons;
    comparisons.reserve(values.size());
    for (size_t k = 0; k < values.size(); ++k)
        comparisons.push_back({it->second.fieldsAndOps[k].first, it->second.fieldsAndOps[k].second, values[k]});
    return JetCriteria(comparisons);
}
}  // namespace

bool DaoRecordset::Find(const std::string& criteria, int direction, std::int64_t start) {
    RequireOpen("Find");
    if (type_ == dbOpenForwardOnly) Throw(DaoErrorCode::InvalidOperation, "Find is not supported on a forward-only recordset.");
    try {
        if (keyset_) return FindBySql(criteria, direction, start);
        const auto resolve = [this](const std::string& n) { return GetFieldIndex(n); };
        std::optional<JetCriteria> own;
        const JetCriteria& c = shape_ ? ParsedCriteria(shape_, criteria, resolve) : own.emplace(criteria, resolve);
        const auto n = static_cast<std::int64_t>(rows_.size());
        for (std::int64_t i = start; i >= 0 && i < n; i += direction) {
            const Row& r = std::as_const(rows_)[static_cast<size_t>(i)];
            if (!r.deleted && c.Matches(r.values)) {
                DropEdit();
                SetPosition(i);
                return true;
            }
        }
        return false;
    } catch (const DaoException& e) {
        m_pDatabase->Fail(e);
    }
}

bool DaoRecordset::FindFirst(const std::string& criteria) { return Find(criteria, 1, 0); }

bool DaoRecordset::FindFirstEqual(std::initializer_list<std::pair<const char*, std::int64_t>> keys) {
    RequireOpen("Find");
    if (type_ == dbOpenForwardOnly) Throw(DaoErrorCode::InvalidOperation, "Find is not supported on a forward-only recordset.");
    // The comparisons Find makes of the text for a set with a shape; anything else (rowids only,
    // a negative number, a name that is no field) goes the way of the text.
    std::vector<JetCriteria::Comparison> comparisons;
    comparisons.reserve(keys.size());
    bool direct = shape_ && !keyset_;
    for (const auto& [name, value] : keys) {
        // the name's upper-case key as a bound name's, made once for each name text
        int field = -1;
        if (direct && value >= 0 && fieldByName_) {
            const auto it = fieldByName_->find(BindingNameOf(name)->key);
            if (it != fieldByName_->end()) field = it->second;
        }
        if (field < 0) direct = false;
        else comparisons.push_back({field, 0, value});
    }
    if (!direct) {
        std::string text;
        for (const auto& [name, value] : keys) {
            if (!text.empty()) text += " and ";
            text.append(name).append(1, '=').append(std::to_string(value));
        }
        return Find(text, 1, 0);
    }
    try {
        const JetCriteria c(comparisons);
        for (size_t i = 0; i < rows_.size(); ++i) {
            const Row& r = std::as_const(rows_)[i];
            if (!r.deleted && c.Matches(r.values)) {
                DropEdit();
                SetPosition(static_cast<std::int64_t>(i));
                return true;
            }
        }
        return false;
    } catch (const DaoException& e) {
        m_pDatabase->Fail(e);
    }
}
bool DaoRecordset::FindLast(const std::string& criteria) { return Find(criteria, -1, static_cast<std::int64_t>(rows_.size()) - 1); }
bool DaoRecordset::FindNext(const std::string& criteria) { return Find(criteria, 1, bof_ ? 0 : pos_ + 1); }
bool DaoRecordset::FindPrev(const std::string& criteria) {
    return Find(criteria, -1, eof_ ? static_cast<std::int64_t>(rows_.size()) - 1 : pos_ - 1);
}


// ---------------------------------------------------------------------------------------------
// DaoKeyedRows

struct DaoKeyedPlan {
    std::string table;  // as stored
    std::string quotedTable;
    std::vector<DaoFieldInfo> fields;  // of the columns, typed by their declared types
    std::vector<std::string> quoted;
    std::vector<char> affinity;        // as a dynaset's shape has them (0: always read back)
    bool writesEcho = false;
    bool sortByRowid = false;  // the rows are put in rowid order after the statement
    std::string selectSql;
    DaoKeptStatement select;  // selectSql's statement
    std::string filterSql;  // " WHERE ...=? AND ...=?" of the filter columns ("" without)
    std::string orderSql;   // " ORDER BY ..." of Select
    // UpdateFirst's statements, by the columns it writes and tests
    struct First {
        int match = 0;
        std::vector<int> which;
        std::vector<DaoKeyedRows::Holds> holds;
        std::string sql;  // "-" when the tests cannot be made
        DaoKeptStatement st;
    };
    std::vector<First> firsts;
    // The column of columns that, with the filter's, makes up the table's primary key; -1 when
    // none does. The key's columns are all numbers' (INTEGER or NUMERIC affinity).
    int keyRest = -1;
    std::size_t filterCount = 0;
    struct Write {
        std::string sql;
        DaoKeptStatement st;
    };
    std::unordered_map<std::uint64_t, Write> updates;  // by the set of columns written
    std::unordered_map<std::uint64_t, std::string> readBackSql;
};

namespace {
std::string KeyedPlanKey(const std::string& table, const std::vector<std::string>& filter, const std::vector<std::string>& columns) {
    std::string key = table;
    for (const std::string& f : filter) key.append(1, '\x1').append(f);
    key.append(1, '\x2');
    for (const std::string& c : columns) key.append(1, '\x1').append(c);
    return key;
}
}  // namespace

DaoKeyedRows::Spec::Spec(std::string table, std::vector<std::string> filter, std::vector<std::string> columns)
    : table(std::move(table)), filter(std::move(filter)), columns(std::move(columns)) {
    key = KeyedPlanKey(this->table, this->filter, this->columns);
}

DaoKeyedRows::DaoKeyedRows(DaoDatabase* db, const std::string& table, const std::vector<std::string>& filter,
                           const std::vector<std::string>& columns)
    : db_(db) {
    Plan(table, filter, columns, KeyedPlanKey(table, filter, columns));
}

DaoKeyedRows::DaoKeyedRows(DaoDatabase* db, const Spec& spec) : db_(db) { Plan(spec.table, spec.filter, spec.columns, spec.key); }

void DaoKeyedRows::Plan(const std::string& table, const std::vector<std::string>& filter, const std::vector<std::string>& columns,
                        const std::string& key) {
    if (!db_ || !db_->IsOpen() || !db_->CanUpdate() || columns.size() > 64) return;
    DaoConnection* conn = db_->Connection();
    if ((plan_ = conn->KeyedPlan(key))) return;
    const std::optional<JetTableInfo> info = conn->Table(table);
    if (!info) return;
    auto plan = std::make_shared<DaoKeyedPlan>();
    plan->table = info->name;
    plan->quotedTable = QuoteIdentifier(info->name);
    const bool hasRowidAlias = info->primaryKey.size() == 1;
    std::string cols = "rowid";
    for (const std::string& c : columns) {
        const JetColumnDef* def = info->Column(c);
        if (!def) return;
        // a column that is the rowid (INTEGER PRIMARY KEY) is read back after a write, as a dynaset does
        const bool rowidAlias = hasRowidAlias && sqlite3_stricmp(info->primaryKey[0].c_str(), def->name.c_str()) == 0 &&
                                Upper(def->declType) == "INTEGER";
        DaoFieldInfo f;
        f.name = def->name;
        const JetTypeInfo ti = DaoTypeOfDeclared(def->declType);
        // a column of no known type is typed by the values a recordset reads: left to recordsets
        if (ti.type == DaoFieldType::Unknown) return;
        f.type = ti.type;
        f.size = ti.size;
        f.sourceTable = info->name;
        f.sourceField = def->name;
        f.updatable = true;
        f.autoIncrement = def->autoIncrement;
        plan->affinity.push_back(rowidAlias ? 0 : AffinityOf(def->declType));
        plan->quoted.push_back(QuoteIdentifier(def->name));
        cols += ", " + plan->quoted.back();
        plan->fields.push_back(std::move(f));
    }
    std::string where;
    std::vector<std::string> keyLeft = info->primaryKey;  // the key's columns not in the filter
    bool numericKey = true;
    for (const std::string& f : filter) {
        const JetColumnDef* def = info->Column(f);
        if (!def) return;
        where += where.empty() ? " WHERE " : " AND ";
        where += QuoteIdentifier(def->name) + "=?";
        const auto k = std::find_if(keyLeft.begin(), keyLeft.end(),
                                    [&](const std::string& c) { return sqlite3_stricmp(c.c_str(), def->name.c_str()) == 0; });
        if (k == keyLeft.end()) numericKey = false;
        else keyLeft.erase(k);
    }
    for (const std::string& c : info->primaryKey) {
        const JetColumnDef* def = info->Column(c);
        const char a = def ? AffinityOf(def->declType) : 0;
        if (a != 'I' && a != 'N') numericKey = false;
    }
    if (numericKey && keyLeft.size() == 1)
        for (std::size_t c = 0; c < plan->fields.size(); ++c)
            if (sqlite3_stricmp(plan->fields[c].name.c_str(), keyLeft[0].c_str()) == 0) plan->keyRest = static_cast<int>(c);
    // A table without a key gives its rows in rowid order: sorted here, which spares the
    // statement a sorter of its own for the few rows of an index's range.
    std::string order;
    plan->sortByRowid = info->primaryKey.empty();
    for (std::size_t k = 0; k < info->primaryKey.size(); ++k) order += (k ? ", " : " ORDER BY ") + QuoteIdentifier(info->primaryKey[k]);
    plan->selectSql = "SELECT " + cols + " FROM " + plan->quotedTable + where + order;
    plan->filterSql = where;
    plan->orderSql = order;
    plan->filterCount = filter.size();
    plan->writesEcho = WritesEcho(conn, info->name);
    conn->KeepKeyedPlan(key, plan);
    plan_ = std::move(plan);
}

DaoKeyedRows::~DaoKeyedRows() = default;

const std::vector<DaoKeyedRows::Row>& DaoKeyedRows::Select(std::initializer_list<std::int64_t> values) {
    rows_.clear();
    try {
        if (!plan_ || values.size() != plan_->filterCount) Throw(DaoErrorCode::InvalidOperation, "The keyed rows cannot be read.");
        db_->RequireOpen(kSource);
        DaoConnection* conn = db_->Connection();
        sqlite3_stmt* st = conn->CachedFor(plan_->select, plan_->selectSql);
        int i = 1;
        for (std::int64_t v : values) sqlite3_bind_int64(st, i++, v);
        int rc;
        const int n = static_cast<int>(plan_->fields.size());
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row r;
            r.rowid = sqlite3_column_int64(st, 0);
            r.values.reserve(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) r.values.push_back(DaoRecordset::ReadColumn(st, c + 1, plan_->fields[static_cast<size_t>(c)].type));
            rows_.push_back(std::move(r));
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            rows_.clear();
            conn->Throw(rc, kSource);
        }
        if (plan_->sortByRowid)
            std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.rowid < b.rowid; });
    } catch (const DaoException& e) {
        db_->Fail(e);
    }
    return rows_;
}

const DaoKeyedRows::Row* DaoKeyedRows::FindFirstEqual(std::initializer_list<std::pair<int, std::int64_t>> columnValues) const {
    std::vector<JetCriteria::Comparison> comparisons;
    comparisons.reserve(columnValues.size());
    for (const auto& [column, value] : columnValues) comparisons.push_back({column, 0, value});
    try {
        const JetCriteria c(comparisons);
        for (const Row& r : rows_)
            if (c.Matches(r.values)) return &r;
    } catch (const DaoException& e) {
        db_->Fail(e);
    }
    return nullptr;
}

void DaoKeyedRows::Update(std::int64_t rowid, const std::vector<int>& which, std::vector<DaoVariant>& values) {
    try {
        if (!plan_ || which.size() != values.size() || which.empty()) Throw(DaoErrorCode::InvalidOperation, "The keyed rows cannot be written.");
        db_->RequireWritable(kSource);
        std::uint64_t mask = 0;
        for (size_t k = 0; k < which.size(); ++k) {
            if (which[k] < 0 || static_cast<size_t>(which[k]) >= plan_->fields.size() || (k && which[k] <= which[k - 1]))
                Throw(DaoErrorCode::InvalidOperation, "The columns to write must be given once each, in ascending order.");
            mask |= std::uint64_t{1} << which[k];
        }
        DaoKeyedPlan::Write& write = plan_->updates[mask];
        std::string& sql = write.sql;
        if (sql.empty()) {
            std::string sets;
            for (int f : which) sets += (sets.empty() ? "" : ", ") + plan_->quoted[static_cast<size_t>(f)] + "=?";
            sql = "UPDATE " + plan_->quotedTable + " SET " + sets + " WHERE rowid=?";
        }
        for (size_t k = 0; k < which.size(); ++k) CheckFieldValue(plan_->fields[static_cast<size_t>(which[k])], values[k]);
        DaoConnection* conn = db_->Connection();
        sqlite3_stmt* st = conn->CachedFor(write.st, sql);
        int i = 1;
        for (const DaoVariant& v : values) Bind(st, i++, v);
        sqlite3_bind_int64(st, i, rowid);
        conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
        if (sqlite3_changes(conn->Db()) == 0) Throw(DaoErrorCode::RecordDeleted, "Record is deleted.");
        conn->RowsWritten(plan_->table, changesBefore);
        // the values as the row now holds them: what the write gives when that is plain, else read back
        bool echoed = plan_->writesEcho;
        std::vector<DaoVariant> echoes;
        echoes.reserve(values.size());
        for (size_t k = 0; echoed && k < which.size(); ++k) {
            const auto f = static_cast<size_t>(which[k]);
            std::optional<DaoVariant> echo = EchoOf(values[k], plan_->affinity[f], plan_->fields[f].type);
            if (echo) echoes.push_back(std::move(*echo));
            else echoed = false;
        }
        if (echoed) {
            for (size_t k = 0; k < values.size(); ++k) values[k] = std::move(echoes[k]);
            return;
        }
        std::string& readSql = plan_->readBackSql[mask];
        if (readSql.empty()) {
            std::string cols;
            for (int f : which) cols += (cols.empty() ? "" : ", ") + plan_->quoted[static_cast<size_t>(f)];
            readSql = "SELECT " + cols + " FROM " + plan_->quotedTable + " WHERE rowid=?";
        }
        sqlite3_stmt* back = conn->Cached(readSql);
        sqlite3_bind_int64(back, 1, rowid);
        if (sqlite3_step(back) == SQLITE_ROW)
            for (size_t k = 0; k < which.size(); ++k)
                values[k] = DaoRecordset::ReadColumn(back, static_cast<int>(k), plan_->fields[static_cast<size_t>(which[k])].type);
        sqlite3_reset(back);
    } catch (const DaoException& e) {
        db_->Fail(e);
    }
}

namespace {
// Calls f with the member as the field exchange of its binding's type binds it; false for a type
// no DFX_ helper binds.
template <class F>
bool WithBoundMember(void* member, DaoFieldType type, F&& f) {
    switch (type) {
        case DaoFieldType::Boolean: f(*static_cast<bool*>(member)); return true;
        case DaoFieldType::Byte: f(*static_cast<std::uint8_t*>(member)); return true;
        case DaoFieldType::Integer: f(*static_cast<std::int16_t*>(member)); return true;
        case DaoFieldType::Long: f(*static_cast<std::int32_t*>(member)); return true;
        case DaoFieldType::Single: f(*static_cast<float*>(member)); return true;
        case DaoFieldType::Double: f(*static_cast<double*>(member)); return true;
        case DaoFieldType::Date: f(*static_cast<DaoDate*>(member)); return true;
        case DaoFieldType::Text: case DaoFieldType::Memo: f(*static_cast<std::string*>(member)); return true;
        case DaoFieldType::Binary: case DaoFieldType::LongBinary: f(*static_cast<std::vector<std::uint8_t>*>(member)); return true;
        default: return false;
    }
}
}  // namespace

bool DaoKeyedRows::UpdateMembers(DaoRecordset& rs, const std::vector<const void*>& members) {
    if (!rs.open_ || rs.editMode_ != dbEditNone || !rs.CanUpdate() || rs.keyset_ || !rs.shape_ || !rs.shape_->writesEcho ||
        !rs.fieldExchangeBound_ || rs.boundShape_ != rs.shape_ || members.empty() || !rs.m_pDatabase)
        return false;
    if (rs.bof_ || rs.eof_ || rs.pos_ < 0 || rs.pos_ >= static_cast<std::int64_t>(rs.rows_.size())) return false;
    const DaoRecordset::Row& heldRow = std::as_const(rs.rows_)[static_cast<size_t>(rs.pos_)];
    if (heldRow.deleted) return false;
    const size_t fieldCount = rs.fields_.size();
    // 1: bound, 2: bound to a member written
    std::vector<char> bound(fieldCount, 0);
    for (const DaoRecordset::Binding& b : rs.bindings_) {
        if (b.field < 0 || static_cast<size_t>(b.field) >= fieldCount || bound[static_cast<size_t>(b.field)]) return false;
        bound[static_cast<size_t>(b.field)] = 1;
    }
    std::vector<size_t> bindingOfField(fieldCount, 0);
    for (const void* member : members) {
        size_t b = 0;
        try {
            b = rs.BindingOf(member);
        } catch (const DaoException&) {
            return false;
        }
        const auto f = static_cast<size_t>(rs.bindings_[b].field);
        if (bound[f] == 2) return false;
        bound[f] = 2;
        bindingOfField[f] = b;
    }
    // A member not given that differs from the row would be written by Update as well.
    if (rs.m_bCheckCacheForDirtyFields) {
        for (const DaoRecordset::Binding& b : rs.bindings_) {
            const auto f = static_cast<size_t>(b.field);
            if (bound[f] == 2) continue;
            bool same = false;
            if (!WithBoundMember(b.member, b.type, [&](auto& m) { same = SameAsStored(m, heldRow.values[f]); }) || !same) return false;
        }
    }
    // The values as Update would write them and as the row then holds them, in field order: a
    // single in a real column and a long in an integer one straight from their members (checked
    // as EchoOf's plain cases), any other through its variant.
    enum class Way : char { Single, Long, Variant };
    thread_local std::vector<int> dirty;
    thread_local std::vector<Way> ways;  // of the fields written, by field
    std::vector<DaoVariant> values, echoes;
    dirty.clear();
    ways.assign(fieldCount, Way::Variant);
    constexpr double kExact = 9007199254740992.0;  // 2^53
    for (size_t f = 0; f < fieldCount; ++f) {
        if (bound[f] != 2) continue;
        const DaoRecordset::Binding& b = rs.bindings_[bindingOfField[f]];
        const DaoFieldType type = rs.fields_[f].type;
        const char affinity = rs.shape_->affinity[f];
        dirty.push_back(static_cast<int>(f));
        const bool updatable = rs.fields_[f].updatable;
        if (updatable && b.type == DaoFieldType::Single && type == DaoFieldType::Single && affinity == 'R') {
            const double d = *static_cast<const float*>(b.member);
            if (!std::isfinite(d) || (d == 0.0 && std::signbit(d)) || std::fabs(d) >= kExact) return false;
            ways[f] = Way::Single;
            continue;
        }
        if (updatable && b.type == DaoFieldType::Long && type == DaoFieldType::Long && (affinity == 'I' || affinity == 'N')) {
            ways[f] = Way::Long;
            continue;
        }
        DaoVariant v;
        if (!WithBoundMember(b.member, b.type, [&](auto& m) { v = ToVariant(m); })) return false;
        try {
            CheckFieldValue(rs.fields_[f], v);
        } catch (const DaoException&) {
            return false;
        }
        std::optional<DaoVariant> echo = EchoOf(v, affinity, type);
        if (!echo) return false;
        values.push_back(std::move(v));
        echoes.push_back(std::move(*echo));
    }
    bool refreshed = false;  // the fields not written read again
    try {
        const DaoWritePlan& plan = WritePlanOf(rs.shape_, false, dirty);
        DaoConnection* conn = rs.Conn();
        sqlite3_stmt* st = conn->CachedFor(plan.write, plan.writeSql);
        size_t other = 0;
        for (size_t k = 0; k < dirty.size(); ++k) {
            const auto f = static_cast<size_t>(dirty[k]);
            const void* member = rs.bindings_[bindingOfField[f]].member;
            const int i = static_cast<int>(k + 1);
            switch (ways[f]) {
                case Way::Single: sqlite3_bind_double(st, i, *static_cast<const float*>(member)); break;
                case Way::Long: sqlite3_bind_int64(st, i, *static_cast<const std::int32_t*>(member)); break;
                case Way::Variant: Bind(st, i, values[other++]); break;
            }
        }
        sqlite3_bind_int64(st, static_cast<int>(dirty.size() + 1), heldRow.rowid);
        const std::optional<DaoTableStamp> stampBefore = conn->TableStamp(rs.baseTable_);
        const bool asStored = rs.RowsAsStored(stampBefore);
        rs.rowsStamp_.reset();
        conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
        if (sqlite3_changes(conn->Db()) == 0) Throw(DaoErrorCode::RecordDeleted, "Record is deleted.");
        conn->RowsWritten(rs.baseTable_, changesBefore);
        rs.NoteOwnWrite(stampBefore, asStored);
        rs.windowStart_ = -1;
        // the row now the set's own (the write dropped the connection's kept rows of the table)
        DaoRecordset::Row& row = rs.rows_[static_cast<size_t>(rs.pos_)];
        other = 0;
        for (size_t k = 0; k < dirty.size(); ++k) {
            const auto f = static_cast<size_t>(dirty[k]);
            const void* member = rs.bindings_[bindingOfField[f]].member;
            switch (ways[f]) {
                case Way::Single: row.values[f] = DaoVariant(*static_cast<const float*>(member)); break;
                case Way::Long: row.values[f] = DaoVariant(*static_cast<const std::int32_t*>(member)); break;
                case Way::Variant: row.values[f] = std::move(echoes[other++]); break;
            }
        }
        // the fields not written as the table holds them, unless nothing else wrote the table since the read
        if (!plan.refreshFields.empty() && !asStored) {
            refreshed = true;
            sqlite3_stmt* back = conn->Cached(plan.refreshSql);
            sqlite3_bind_int64(back, 1, row.rowid);
            if (sqlite3_step(back) == SQLITE_ROW) {
                for (size_t k = 0; k < plan.refreshFields.size(); ++k) {
                    const auto f = static_cast<size_t>(plan.refreshFields[k]);
                    row.values[f] = DaoRecordset::ReadColumn(back, static_cast<int>(k), rs.fields_[f].type);
                }
            }
            sqlite3_reset(back);
        }
    } catch (const DaoException& e) {
        rs.m_pDatabase->Fail(e);
    }
    // The members as the load after an update leaves them: those written straight from their
    // members hold what they read as.
    for (DaoRecordset::Binding& b : rs.bindings_) {
        const auto f = static_cast<size_t>(b.field);
        b.dirty = false;
        if (bound[f] == 2 && ways[f] != Way::Variant) {
            b.null = false;
            continue;
        }
        const DaoVariant& v = std::as_const(rs.rows_)[static_cast<size_t>(rs.pos_)].values[f];
        b.null = v.IsNull();
        // a text member found above to hold the stored text already holds what the load gives
        if (bound[f] != 2 && !refreshed && rs.m_bCheckCacheForDirtyFields && IsTextField(b.type)) continue;
        WithBoundMember(b.member, b.type, [&](auto& m) { AssignMember(m, v); });
    }
    return true;
}

bool DaoKeyedRows::UpdateFirst(std::initializer_list<std::int64_t> filterValues, int match, std::int64_t matchValue,
                               const std::vector<Holds>& holds, const std::vector<int>& which, std::vector<DaoVariant>& values) {
    if (!plan_ || filterValues.size() != plan_->filterCount || which.size() != values.size() || which.empty() || matchValue < 0 ||
        match < 0 || static_cast<size_t>(match) >= plan_->fields.size() || holds.size() > plan_->fields.size())
        return false;
    // the tests and their SQL, by the columns written and tested
    DaoKeyedPlan::First* first = nullptr;
    for (DaoKeyedPlan::First& f : plan_->firsts)
        if (f.match == match && f.which == which && f.holds == holds) {
            first = &f;
            break;
        }
    if (!first) {
        for (size_t k = 0; k < which.size(); ++k)
            if (which[k] < 0 || static_cast<size_t>(which[k]) >= plan_->fields.size() || (k && which[k] <= which[k - 1])) return false;
        first = &plan_->firsts.emplace_back();
        first->match = match;
        first->which = which;
        first->holds = holds;
    }
    std::string& sql = first->sql;
    if (sql.empty()) {
        // Comparisons only (no function, no IN list: they cost at every step). Numbers sort before
        // text and blobs, so a range or "< ''" holds numbers alone; a number read as a field
        // compares as its value rounded to the nearest (llround).
        std::string tests;
        for (size_t c = 0; c < holds.size(); ++c) {
            const std::string& q = plan_->quoted[c];
            const DaoFieldType type = plan_->fields[c].type;
            // a number read as a field of another type may not compare as the member
            bool known = true;
            switch (holds[c]) {
                case Holds::Any: break;
                case Holds::Long:
                    known = type == DaoFieldType::Long;
                    tests += " AND (" + q + " IS NULL OR " + q + " BETWEEN -2147483648 AND 2147483647)";
                    break;
                case Holds::Short:
                    known = type == DaoFieldType::Integer;
                    tests += " AND (" + q + " IS NULL OR " + q + " BETWEEN -32768 AND 32767)";
                    break;
                case Holds::ZeroShort:
                    known = type == DaoFieldType::Integer;
                    tests += " AND (" + q + " IS NULL OR (" + q + ">-0.5 AND " + q + "<0.5))";
                    break;
                case Holds::NonZeroShort:
                    known = type == DaoFieldType::Integer;
                    tests += " AND " + q + " BETWEEN -32768 AND 32767 AND (" + q + ">=0.5 OR " + q + "<=-0.5)";
                    break;
                case Holds::Single:
                    known = type == DaoFieldType::Single;
                    tests += " AND (" + q + " IS NULL OR " + q + "<'')";
                    break;
            }
            if (!known) {
                sql = "-";
                break;
            }
        }
        if (sql.empty()) {
            std::string sets;
            for (int f : which) sets += (sets.empty() ? "" : ", ") + plan_->quoted[static_cast<size_t>(f)] + "=?";
            const std::string& m = plan_->quoted[static_cast<size_t>(match)];
            // When the filter and the match column make up the primary key, at most one row has
            // that number there and no row before it holds a number of it. The others in front of
            // it hold text or a blob in the match column, which the test of a column that holds a
            // number refuses: the row is found by the key's index alone.
            const Holds matchHolds = static_cast<size_t>(match) < holds.size() ? holds[static_cast<size_t>(match)] : Holds::Any;
            if (match == plan_->keyRest && matchHolds != Holds::Any)
                sql = "UPDATE " + plan_->quotedTable + " SET " + sets + plan_->filterSql + (plan_->filterSql.empty() ? " WHERE " : " AND ") + m +
                      "=?" + tests;
            else
                // the first row of the key, or the first whose key column holds text or a blob
                sql = "UPDATE " + plan_->quotedTable + " SET " + sets + " WHERE rowid=(SELECT rowid FROM " + plan_->quotedTable +
                      plan_->filterSql + (plan_->filterSql.empty() ? " WHERE (" : " AND (") + m + "=? OR " + m + ">='')" + plan_->orderSql +
                      " LIMIT 1)" + tests;
        }
    }
    if (sql == "-") return false;
    try {
        db_->RequireWritable(kSource);
        std::vector<DaoVariant> echoes;
        echoes.reserve(values.size());
        for (size_t k = 0; k < which.size(); ++k) {
            const auto f = static_cast<size_t>(which[k]);
            try {
                CheckFieldValue(plan_->fields[f], values[k]);
            } catch (const DaoException&) {
                return false;
            }
            std::optional<DaoVariant> echo = EchoOf(values[k], plan_->affinity[f], plan_->fields[f].type);
            if (!echo) return false;
            echoes.push_back(std::move(*echo));
        }
        DaoConnection* conn = db_->Connection();
        sqlite3_stmt* st = conn->CachedFor(first->st, sql);
        // the values written, then the filter's and the key's
        int i = 1;
        for (const DaoVariant& v : values) Bind(st, i++, v);
        for (std::int64_t v : filterValues) sqlite3_bind_int64(st, i++, v);
        sqlite3_bind_int64(st, i, matchValue);
        conn->CheckLockRoom(1, kSource);
        const std::int64_t changesBefore = conn->TotalChanges();
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) conn->Throw(rc, kSource);
        if (sqlite3_changes(conn->Db()) == 0) return false;
        conn->RowsWritten(plan_->table, changesBefore);
        for (size_t k = 0; k < values.size(); ++k) values[k] = std::move(echoes[k]);
        return true;
    } catch (const DaoException& e) {
        db_->Fail(e);
    }
}

DaoVariant DaoRecordset::StoredValueOf(const void* member) const {
    if (editMode_ == dbEditAdd || pos_ < 0) return DaoVariant();
    size_t index = 0;
    try {
        index = BindingOf(member);
    } catch (const DaoException&) {
        return DaoVariant();
    }
    const Binding& b = bindings_[index];
    const std::vector<DaoVariant>& stored = RowValues(pos_);
    if (b.field < 0 || static_cast<size_t>(b.field) >= stored.size()) return DaoVariant();
    return stored[static_cast<size_t>(b.field)];
}

}  // namespace fenrik::dao
