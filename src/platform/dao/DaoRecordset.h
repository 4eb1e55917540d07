#pragma once
// DaoRecordset: rows of a table, a saved query or a SELECT, read and written the way the
// program's table classes use DAO recordsets. A table class derives from it, binds its members
// in DoFieldExchange with the DFX_ helpers (DaoFieldExchange.h) and is then moved, found,
// edited and updated:
//
//   class CGapRS : public DaoRecordset {
//   public:
//       explicit CGapRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 2; }
//       std::int32_t m_ID = 0; std::string m_Name;
//       std::string GetDefaultSQL() override { return "[Gap]"; }
//       void DoFieldExchange(DaoFieldExchange* pFX) override {
//           DFX_Long(pFX, "ID", m_ID); DFX_Text(pFX, "Name", m_Name, 255);
//       }
//   };
//   CGapRS rs(&db); rs.Open();                      // dynaset on the default SQL
//   if (rs.FindFirst("ID=5")) { rs.Edit(); rs.m_Name = "Argon"; rs.Update(); }
//
// Dynasets and snapshots hold their rows from Open (or Requery) on; a dynaset whose rows come
// from one table (directly or through a single-table saved query) is updatable and writes to
// that table by its rowid. Rows come back in key order when the SQL gives no ORDER BY.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoVariant.h"

struct sqlite3_stmt;

namespace fenrik::dao {

// A field name as a recordset binds it: without brackets or table, and in upper case.
struct DaoBindingName {
    std::string name;
    std::string key;
};

class DaoFieldExchange;
struct DaoSelectShape;
struct DaoWritePlan;

struct DaoFieldInfo {
    std::string name;          // as the recordset returns it
    DaoFieldType type = DaoFieldType::Unknown;
    std::int32_t size = 0;     // characters of a text field
    std::string sourceTable;   // the base table of the column ("" for an expression)
    std::string sourceField;   // its name there
    bool updatable = false;
    bool autoIncrement = false;
};

// The fields of an open recordset: those of its SELECT's shape, shared by every recordset of
// that shape, until the recordset types an expression column of its own (copied then).
class DaoFieldList {
public:
    void Share(std::shared_ptr<const std::vector<DaoFieldInfo>> fields)
    {
        fields_ = std::move(fields);
        owned_ = false;
    }
    std::size_t size() const { return fields_ ? fields_->size() : 0; }
    const DaoFieldInfo& operator[](std::size_t i) const { return (*fields_)[i]; }
    void clear() { Share(nullptr); }
    // The field, made this recordset's own.
    DaoFieldInfo& Own(std::size_t i)
    {
        if (!owned_) {
            fields_ = std::make_shared<std::vector<DaoFieldInfo>>(*fields_);
            owned_ = true;
        }
        return const_cast<DaoFieldInfo&>((*fields_)[i]);
    }

private:
    std::shared_ptr<const std::vector<DaoFieldInfo>> fields_;
    bool owned_ = false;  // fields_ is a copy made by Own (non-const in fact)
};

struct DaoBookmark {
    std::uint64_t set = 0;
    std::int64_t row = -1;
    bool operator==(const DaoBookmark&) const = default;
};

// Edit modes
constexpr int dbEditNone = 0;
constexpr int dbEditInProgress = 1;
constexpr int dbEditAdd = 2;

class DaoRecordset : public DaoDatabaseChild {
public:
    explicit DaoRecordset(DaoDatabase* db);
    ~DaoRecordset() override;
    DaoRecordset(const DaoRecordset&) = delete;
    DaoRecordset& operator=(const DaoRecordset&) = delete;

    // openType: dbOpenDynaset, dbOpenSnapshot, dbOpenForwardOnly (dbOpenTable acts as a
    // dynaset on a table); sql: a table name, [name], a saved query or a SELECT; empty takes
    // GetDefaultSQL(). options: dbReadOnly, dbAppendOnly.
    virtual void Open(int openType = AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = "", int options = 0);
    // Opens the set as Open(openType, sql) would, with its filter and sort, on one row given in
    // place of the rows its SELECT gives: for a caller that has read that row already (through
    // another connection) and knows the table holds it as read, the SELECT's only row. fields:
    // the fields it was read as (their names and types), values: its values. Only a dynaset
    // whose SELECT's shape this connection knows, with those fields, opens so; otherwise
    // nothing is opened (the set is closed) and the answer is false.
    bool OpenOnRow(int openType, const std::string& sql, std::int64_t rowid,
                   const std::vector<std::pair<std::string, DaoFieldType>>& fields, std::vector<DaoVariant> values);
    virtual void Close();
    bool IsOpen() const { return open_; }
    virtual std::string GetDefaultSQL() { return ""; }
    virtual void DoFieldExchange(DaoFieldExchange* pFX) {}

    int m_nDefaultType = dbOpenDynaset;
    int m_nFields = 0;                        // bound field count (informative)
    std::string m_strFilter;                  // Jet criteria added to the SQL at Open/Requery
    std::string m_strSort;                    // Jet ORDER BY list
    bool m_bCheckCacheForDirtyFields = true;  // Update also writes members that differ from the row
    // Whether an open's rows are kept on the connection for the next open of the same SELECT in
    // the transaction (false for a set whose SELECT is not opened again: keeping costs a copy).
    bool m_bKeepRows = true;
    DaoDatabase* m_pDatabase;

    std::string GetSQL() const { return sql_; }
    int GetType() const { return type_; }
    bool CanUpdate() const;
    bool CanAppend() const;
    bool CanBookmark() const { return open_ && type_ != dbOpenForwardOnly; }
    bool CanScroll() const { return open_ && type_ != dbOpenForwardOnly; }
    bool CanTransact() const { return open_; }

    // Navigation. Moving while editing drops the edit, as DAO does.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    void Move(std::int32_t rows);
    bool IsBOF() const;
    bool IsEOF() const;
    bool IsDeleted() const;
    std::int32_t GetRecordCount() const;
    std::int32_t GetAbsolutePosition() const;  // -1 without a current row
    void SetAbsolutePosition(std::int32_t position);
    DaoBookmark GetBookmark() const;
    void SetBookmark(const DaoBookmark& bookmark);
    // Runs the SQL again (with the current filter and sort); at the first row.
    void Requery();

    // Changes.
    void AddNew();
    void Edit();
    // Writes the changed fields. A text longer than its field's limit is refused with
    // DaoErrorCode::FieldTooSmall and nothing is written; the edit stays open.
    virtual void Update();
    void CancelUpdate();
    void Delete();
    int GetEditMode() const { return editMode_; }

    // Find with Jet criteria ("ID=5", "ParentID=3 and Index=2"); false when no row matches
    // (the current row then stays where it was).
    bool FindFirst(const std::string& criteria);
    // FindFirst of "Name1=v1 and Name2=v2 ..." for whole numbers, without making and reading
    // that text: the same rows match, the same row becomes current. The names are field names
    // the program writes in its code, kept as the names of bindings are.
    bool FindFirstEqual(std::initializer_list<std::pair<const char*, std::int64_t>> keys);
    bool FindNext(const std::string& criteria);
    bool FindPrev(const std::string& criteria);
    bool FindLast(const std::string& criteria);

    // Fields by position and by name (names compared without case).
    short GetFieldCount() const { return static_cast<short>(fields_.size()); }
    const DaoFieldInfo& GetFieldInfo(int index) const;
    const DaoFieldInfo& GetFieldInfo(const std::string& name) const;
    int GetFieldIndex(const std::string& name) const;  // -1 when there is no such field
    // What GetFieldIndex looks names up in: one object for every set of the same fields on the
    // connection (null when the set is not open), so that its address tells those sets apart.
    const std::shared_ptr<const std::unordered_map<std::string, int>>& FieldIndexes() const { return fieldByName_; }
    DaoVariant GetFieldValue(int index) const;
    DaoVariant GetFieldValue(const std::string& name) const;
    void SetFieldValue(int index, const DaoVariant& value);
    void SetFieldValue(const std::string& name, const DaoVariant& value);
    void SetFieldValueNull(int index) { SetFieldValue(index, DaoVariant()); }
    void SetFieldValueNull(const std::string& name) { SetFieldValue(name, DaoVariant()); }

    // Flags of bound members (nullptr: every bound member).
    bool IsFieldNull(const void* member) const;
    bool IsFieldDirty(const void* member) const;
    void SetFieldNull(const void* member, bool null = true);
    void SetFieldDirty(const void* member, bool dirty = true);
    // SetFieldNull(member, null) and then SetFieldDirty(member, dirty), finding the member once.
    void SetFieldFlags(const void* member, bool null, bool dirty);
    // The value the current stored row holds for a bound member (Null on a new row).
    DaoVariant StoredValueOf(const void* member) const;

private:
    friend class DaoFieldExchange;
    friend struct DaoCachedRows;
    friend class DaoKeyedRows;
    struct Row {
        std::int64_t rowid = 0;
        bool deleted = false;
        std::vector<DaoVariant> values;
    };
    // The rows a set holds: shared with the connection's kept rows (and other sets served from
    // them) until the set changes them, copied then (not when no one else holds them).
    class RowList {
    public:
        std::size_t size() const { return rows_ ? rows_->size() : 0; }
        bool empty() const { return size() == 0; }
        const Row& operator[](std::size_t i) const { return (*rows_)[i]; }
        Row& operator[](std::size_t i) { return Own()[i]; }
        std::vector<Row>::const_iterator begin() const { return View().begin(); }
        std::vector<Row>::const_iterator end() const { return View().end(); }
        std::vector<Row>::iterator begin() { return Own().begin(); }
        std::vector<Row>::iterator end() { return Own().end(); }
        void clear()
        {
            if (rows_.use_count() == 1) Own().clear();
            else rows_.reset();
        }
        void push_back(Row&& row) { Own().push_back(std::move(row)); }
        void Share(std::shared_ptr<const std::vector<Row>> rows) { rows_ = std::move(rows); }
        const std::shared_ptr<const std::vector<Row>>& Shared() const { return rows_; }
        // The rows, this set's alone.
        std::vector<Row>& Own()
        {
            if (!rows_) rows_ = std::make_shared<std::vector<Row>>();
            else if (rows_.use_count() != 1) rows_ = std::make_shared<std::vector<Row>>(*rows_);
            // made non-const by this set (make_shared above, or ReadRows' rows it shared)
            return const_cast<std::vector<Row>&>(*rows_);
        }

    private:
        const std::vector<Row>& View() const
        {
            static const std::vector<Row> kNone;
            return rows_ ? *rows_ : kNone;
        }
        std::shared_ptr<const std::vector<Row>> rows_;
    };
    struct Binding {
        const char* text;             // as bound (valid while the bindings are made)
        const DaoBindingName* names;  // kept for the life of the program; null until resolved
        DaoFieldType type;
        void* member;
        int field = -1;
        bool null = false;
        bool dirty = false;
    };

    void OnDatabaseClosed() override;
    bool StaysOn(const DaoConnection* connection) const override;
    void RequireOpen(const char* what) const;
    void RequireCurrent() const;
    // Throws NotUpdatable, noting the refused write on the database's connection.
    [[noreturn]] void RefuseWrite() const;
    void Execute();
    // The key of the set's SELECT (with filter, sort and the wish to write) on the connection.
    std::string SelectKey(bool wantWrite) const;
    // Resolves the bindings of the table class on the shape applied (once per shape).
    void ResolveBindings();
    bool BindKnownNames();
    void KeepBoundNames() const;
    void ApplyShape(std::shared_ptr<const DaoSelectShape> shape);
    void ReleaseStatement();
    void ReadRows();
    void ResetRows();
    void TypeExpressionColumns();
    bool StepForward();
    static DaoVariant ReadColumn(sqlite3_stmt* st, int col, DaoFieldType type);
    const std::vector<DaoVariant>& RowValues(std::int64_t pos) const;
    bool FindBySql(const std::string& criteria, int direction, std::int64_t start);
    void LoadMembers();
    void ClearMembers();
    void SetPosition(std::int64_t pos);
    std::int64_t NextLive(std::int64_t from, int dir) const;
    void DropEdit();
    bool Find(const std::string& criteria, int direction, std::int64_t start);
    void RefreshRow(Row& row);
    // The row as the table now holds it after a write of the dirty fields, when that follows
    // from the values written; false when the row must be read back (RefreshRow).
    // unwrittenAsStored: the row's other fields are known to hold what the table holds, so they
    // need not be read back.
    bool EchoWrite(Row& row, const std::vector<int>& dirty, const DaoWritePlan& plan, bool unwrittenAsStored = false);
    // Whether the rows held are as the table holds them, by the table's stamp taken before a
    // write of this set (stampBefore); after the write, what the set knows then.
    bool RowsAsStored(const std::optional<DaoTableStamp>& stampBefore) const;
    void NoteOwnWrite(const std::optional<DaoTableStamp>& stampBefore, bool asStoredBefore);
    void CheckValue(int field, DaoVariant& value) const;
    const DaoVariant& CurrentValue(int field) const;
    int Field(const std::string& name) const;  // throws when there is none

    // binding registry for DaoFieldExchange
    void AddBinding(const char* name, DaoFieldType type, void* member);
    void BindParameters(sqlite3_stmt* st) const;

    bool open_ = false;
    int type_ = dbOpenDynaset;
    int options_ = 0;
    bool updatable_ = false;
    std::string sql_;
    std::string sqliteSql_;
    std::vector<std::int64_t> params_;  // values of sqliteSql_'s parameters ?1, ?2, ...
    std::string baseTable_;
    sqlite3_stmt* stmt_ = nullptr;  // forward-only cursor
    // The connection the set was opened on, for as long as it is open: a database that moves to
    // a scratch copy meanwhile (DaoDatabase::BeginScratchCopy) leaves the set on its file.
    std::shared_ptr<DaoConnection> conn_;
    DaoConnection* Conn() const;
    int rowidCol_ = -1;
    DaoFieldList fields_;
    // field positions by upper-case name, shared with the connection's shape of the SELECT
    std::shared_ptr<const std::unordered_map<std::string, int>> fieldByName_;
    int reprepares_ = -1;  // the statement's re-prepare count before its first step, -1 after
    RowList rows_;
    std::int64_t pos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    std::int32_t liveRows_ = 0;
    std::uint64_t setId_ = 0;

    int editMode_ = dbEditNone;
    std::vector<DaoVariant> editValues_;
    std::vector<bool> editDirty_;

    std::vector<Binding> bindings_;
    // the binding of each member, made at the first question about a member: by the member's
    // offset in this object (binding + 1, 0: none), members elsewhere by their address
    mutable std::vector<std::uint16_t> bindingByOffset_;
    mutable std::unordered_map<const void*, size_t> bindingByMember_;
    mutable bool bindingsIndexed_ = false;
    size_t BindingOf(const void* member) const;  // throws when the member is not bound
    std::shared_ptr<const DaoSelectShape> shape_;
    // The base table's stamp while the rows held are those the table holds (set by a read of
    // the rows inside a transaction, kept across this set's own writes of single rows, dropped
    // when anything else may have written the table): null when that is not known.
    std::optional<DaoTableStamp> rowsStamp_;
    bool fieldExchangeBound_ = false;
    // The shape the bindings' fields were resolved on (held, so that no other shape takes its
    // place in memory).
    std::shared_ptr<const DaoSelectShape> boundShape_;
    bool forwardMoved_ = false;

    // large updatable dynasets hold rowids only (see s_materializeLimit)
    bool keyset_ = false;
    bool keysetCapable_ = false;
    std::string fetchSql_;
    mutable std::int64_t windowStart_ = -1;
    mutable std::uint64_t windowGeneration_ = 0;
    mutable std::vector<std::vector<DaoVariant>> window_;
    std::unordered_map<std::int64_t, std::int64_t> posByRowid_;

public:
    // Values (rows times fields) a dynaset of one table reads at Open before it keeps only the
    // rowids and reads rows a window at a time as they become current, so memory stays small
    // for whole-table dynasets of large tables.
    static std::size_t s_materializeLimit;
};

}  // namespace fenrik::dao
