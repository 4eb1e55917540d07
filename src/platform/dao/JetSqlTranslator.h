#pragma once
// Turns the Jet SQL that the program's statements are written in into SQLite SQL.
// It works on tokens (never by text replacement), so names, literals and keywords are
// each handled where they stand. Schema facts (tables, saved queries) come from a
// JetSchemaSource, which the database object implements.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {

struct JetToken {
    enum class Kind : std::uint8_t { Word, Ident, String, Number, Op, Param, End };
    Kind kind = Kind::End;
    std::string text;  // Word: as written; Ident: the name inside the quotes; String: the value
    bool IsWord(std::string_view upper) const;
    bool IsOp(std::string_view op) const { return kind == Kind::Op && text == op; }
    bool IsName() const { return kind == Kind::Word || kind == Kind::Ident; }
    // A number literal of digits alone that fits 18 of them (read the same way by SQLite and by
    // the criteria), with its value; false for anything else.
    bool IsWholeNumber(std::int64_t& value) const;
};

class JetSqlTokenizer {
public:
    // Throws DaoException (syntax error) on an unterminated literal or name.
    static std::vector<JetToken> Tokenize(std::string_view sql);
};

// A column as the layer declares it in SQLite.
struct JetColumnDef {
    std::string name;
    std::string declType;  // e.g. "LONG INTEGER", "TEXT(50)"
    bool notNull = false;
    std::string defaultSql;  // as SQLite stores it, empty when none
    bool autoIncrement = false;
};

struct JetTableInfo {
    std::string name;  // as stored
    std::vector<JetColumnDef> columns;
    std::vector<std::string> primaryKey;    // column names, in key order
    std::vector<std::string> indexSql;      // CREATE INDEX statements of the table's own indexes
    const JetColumnDef* Column(std::string_view name) const;
};

class JetSchemaSource {
public:
    virtual ~JetSchemaSource() = default;
    virtual std::optional<std::string> FindQueryDef(const std::string& name) = 0;  // its Jet SQL
    virtual std::optional<JetTableInfo> FindTable(const std::string& name) = 0;
    // The columns a SQLite SELECT returns, with the declared types of their source columns.
    virtual std::vector<JetColumnDef> DescribeSelect(const std::string& sqliteSelect) = 0;
};

// What a Jet type name stands for.
struct JetTypeInfo {
    DaoFieldType type = DaoFieldType::Unknown;
    std::int32_t size = 0;  // characters of a text column, bytes of a binary column
    bool autoIncrement = false;
};

// The DAO type of a column declared by SQLite's declared type (ours, or plain SQLite ones).
JetTypeInfo DaoTypeOfDeclared(std::string_view declType);
// The declared type the layer writes for a DAO type (text(n) carries n).
std::string DeclaredTypeFor(DaoFieldType type, std::int32_t size);
// A complete SQLite column definition: quoted name, type, NOCASE for text, limits.
std::string ColumnDefinitionSql(const JetColumnDef& col, bool inlinePrimaryKey = false);
std::string QuoteIdentifier(std::string_view name);
std::string QuoteLiteral(std::string_view text);
// A Jet string literal of any text ('it''s'), for criteria and filters built from user input.
inline std::string JetStringLiteral(std::string_view text) { return QuoteLiteral(text); }
// SQLite's physical index name for a Jet index name of a table, and back.
std::string PhysicalIndexName(std::string_view table, std::string_view index);
std::string LogicalIndexName(std::string_view physical);
// Jet wildcards (* ? # [..]) to a SQLite LIKE pattern with '\' as escape.
std::string JetLikeToSqlite(std::string_view pattern);
// ";PWD=..." and the like removed from a connect string.
std::string StripConnectPassword(std::string_view connect);

struct JetTranslation {
    std::vector<std::string> statements;  // run in order, in one transaction when more than one
    bool isSelect = false;
    bool isSchemaChange = false;
};

// Extra work when the SQL opens a recordset.
struct JetSelectPlan {
    std::string sql;             // SQLite SELECT
    bool hasRowid = false;       // first result column is the base table's rowid ("__rowid")
    std::string baseTable;       // the one table the rows come from, when there is one
};

// A SELECT and its filter with the integer literals that stand as values (after a comparison,
// in an IN list) turned into numbered parameters, so that SELECTs differing only in such values
// (an ID, a parent's ID) share one translation and one prepared statement.
struct JetSelectTemplate {
    std::vector<JetToken> select;
    std::vector<JetToken> filter;
    bool hasFilter = false;
    std::string key;                   // the SELECT and filter with the parameters in place
    std::vector<std::int64_t> values;  // the values of ?1, ?2, ...
};

class JetSqlTranslator {
public:
    // Throws DaoException (syntax error) as Tokenize does. SQL that has parameters of its own
    // keeps every literal.
    static JetSelectTemplate MakeSelectTemplate(std::string_view jetSql, const std::string& filter);
    // The key and values MakeSelectTemplate gives, for a text of a form met before on this
    // thread (the same text but for whole numbers standing alone) without reading it again;
    // made holds the template when it was made here.
    static void SelectTemplateKey(std::string_view jetSql, const std::string& filter, std::string& key,
                                  std::vector<std::int64_t>& values, std::optional<JetSelectTemplate>& made);

    explicit JetSqlTranslator(JetSchemaSource* schema) : schema_(schema) {}

    // One Jet statement. orIgnore: rows that break a constraint are skipped (Execute without
    // fail-on-error), as Jet does.
    JetTranslation Translate(std::string_view jetSql, bool orIgnore = false);
    // A Jet expression (criteria text, filter, sort list).
    std::string TranslateExpression(std::string_view jetExpr);
    // A SELECT (or table/query name) for a recordset: saved queries expanded, rows in key
    // order when the SQL gives none, and the base rowid added when the rows come from one table.
    JetSelectPlan PlanSelect(std::string_view jetSql, const std::string& filter, const std::string& sort,
                             bool wantRowid);
    // The same for a template: the plan's SQL has the template's parameters.
    JetSelectPlan PlanSelect(const JetSelectTemplate& select, const std::string& sort, bool wantRowid);

    // Table rebuild: statements that recreate `table` with new columns / key, keeping the rows.
    std::vector<std::string> RebuildTable(const JetTableInfo& oldInfo, const JetTableInfo& newInfo);

private:
    using Tokens = std::vector<JetToken>;
    std::string Emit(const Tokens& toks, size_t begin, size_t end);
    Tokens TranslateTokens(const Tokens& in, size_t begin, size_t end, int depth);
    JetTranslation TranslateCreateTable(const Tokens& t);
    JetTranslation TranslateCreateIndex(const Tokens& t);
    JetTranslation TranslateDropIndex(const Tokens& t);
    JetTranslation TranslateAlterTable(const Tokens& t);
    JetTranslation TranslateSelectInto(const Tokens& t, size_t intoPos);
    JetTranslation TranslateUpdate(const Tokens& t, bool orIgnore);
    JetTranslation TranslateInsert(const Tokens& t, bool orIgnore);
    JetTranslation TranslateDelete(const Tokens& t);
    JetColumnDef ParseColumnDef(const Tokens& t, size_t& pos, size_t end, bool& inlinePk);
    JetTableInfo RequireTable(const std::string& name);

    JetSchemaSource* schema_;
    int expandDepth_ = 0;
};

}  // namespace fenrik::dao
