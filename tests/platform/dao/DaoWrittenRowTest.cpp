// The row a recordset holds after it wrote it is the row as the table holds it: values, their
// kinds and Null, for every declared type, through AddNew and Edit, with triggers and defaults,
// and with another recordset writing the same row in the same transaction.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoKeyedRows.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

namespace {

// Same kind and the same bits (a -0 is not a 0, a text is compared byte for byte).
::testing::AssertionResult SameValue(const DaoVariant& a, const DaoVariant& b) {
    if (a.GetKind() != b.GetKind())
        return ::testing::AssertionFailure() << "kinds " << static_cast<int>(a.GetKind()) << " and " << static_cast<int>(b.GetKind())
                                             << " (" << a.AsString() << ", " << b.AsString() << ")";
    switch (a.GetKind()) {
        case DaoVariant::Kind::Single: case DaoVariant::Kind::Double: case DaoVariant::Kind::Date: {
            const double x = a.RawDouble(), y = b.RawDouble();
            if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << "values " << x << " and " << y;
            break;
        }
        case DaoVariant::Kind::Text: case DaoVariant::Kind::Binary:
            if (a.RawText() != b.RawText()) return ::testing::AssertionFailure() << "texts '" << a.RawText() << "' and '" << b.RawText() << "'";
            break;
        default:
            if (a.RawInt() != b.RawInt()) return ::testing::AssertionFailure() << "values " << a.RawInt() << " and " << b.RawInt();
    }
    return ::testing::AssertionSuccess();
}

class DaoWrittenRowTest : public DaoTempDir {
protected:
    void SetUp() override {
        DaoTempDir::SetUp();
        path_ = PathOf("rows.db");
    }
    // Makes the file with SQLite's own statements (declared types as any program may write them).
    void MakeFile(const std::vector<std::string>& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        for (const std::string& sql : statements) {
            char* error = nullptr;
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
        }
        sqlite3_close(db);
    }
    // The row of key k as a recordset opened afresh reads it.
    std::vector<DaoVariant> StoredRow(DaoDatabase& db, const std::string& table, int k) {
        DaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE K=" + std::to_string(k) + " AND 1=1");
        std::vector<DaoVariant> r;
        if (rs.IsEOF()) return r;
        for (int i = 0; i < rs.GetFieldCount(); ++i) r.push_back(rs.GetFieldValue(i));
        return r;
    }
    std::vector<DaoVariant> CurrentRow(DaoRecordset& rs) {
        std::vector<DaoVariant> r;
        for (int i = 0; i < rs.GetFieldCount(); ++i) r.push_back(rs.GetFieldValue(i));
        return r;
    }
    std::string path_;
};

TEST_F(DaoWrittenRowTest, TheWrittenRowIsTheStoredRowForEveryTypeAndValue) {
    const std::vector<std::string> declared = {"SINGLE REAL", "DOUBLE REAL", "SHORT INTEGER", "LONG INTEGER", "BIT INTEGER",
                                               "BYTE INTEGER", "DATE REAL", "CURRENCY REAL", "TEXT(20)", "MEMO TEXT",
                                               "SINGLE", "DOUBLE", "NUMERIC", "DATETIME", "", "VARCHAR(20)", "LONGBINARY BLOB",
                                               "REAL", "GUID TEXT"};
    std::vector<std::string> statements;
    for (size_t t = 0; t < declared.size(); ++t)
        statements.push_back("CREATE TABLE T" + std::to_string(t) + " (K LONG INTEGER, V " + declared[t] +
                             ", W DOUBLE REAL DEFAULT 4.25, N TEXT(10) DEFAULT 'n')");
    MakeFile(statements);
    const std::vector<DaoVariant> values = {
        DaoVariant(), DaoVariant(0.1f), DaoVariant(3.0f), DaoVariant(-0.0), DaoVariant(0.0), DaoVariant(1e300),
        DaoVariant(std::numeric_limits<double>::quiet_NaN()), DaoVariant(std::numeric_limits<double>::infinity()),
        DaoVariant(2.5), DaoVariant(-3.0), DaoVariant(1e17), DaoVariant(std::int32_t{7}), DaoVariant(std::int32_t{-5}),
        DaoVariant(true), DaoVariant(false), DaoVariant(std::int16_t{300}), DaoVariant(std::uint8_t{200}), DaoVariant("12"),
        DaoVariant("2.75"), DaoVariant("abc"), DaoVariant("say \"no\", it's"), DaoVariant(""), DaoVariant(DaoDate{45000.5}),
        DaoVariant::Binary("\x01\x00\x02", 3), DaoVariant(std::string(5000, 'L')),
        DaoVariant(std::numeric_limits<float>::max()), DaoVariant(std::numeric_limits<float>::denorm_min()),
        DaoVariant(std::numeric_limits<double>::lowest()), DaoVariant(std::numeric_limits<double>::min())};
    DaoDatabase db;
    db.Open(path_);
    int checked = 0;
    // Outside a transaction and inside one, where a set that knows its rows are the table's
    // writes without reading the rest of the row back.
    for (const bool inTransaction : {false, true})
    for (size_t t = 0; t < declared.size(); ++t) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        const std::string table = "T" + std::to_string(t);
        if (inTransaction) db.Execute("DELETE FROM " + table, dbFailOnError);
        if (inTransaction) db.BeginTrans();
        DaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, "[" + table + "]");
        for (size_t v = 0; v < values.size(); ++v) {
            SCOPED_TRACE("declared '" + declared[t] + "', value " + std::to_string(v));
            const int k = static_cast<int>(v);
            // a new row with the value ...
            rs.AddNew();
            rs.SetFieldValue("K", DaoVariant(std::int32_t{k}));
            rs.SetFieldValue("V", values[v]);
            try {
                rs.Update();
            } catch (const DaoException&) {
                rs.CancelUpdate();  // refused (no such number, too long): nothing to compare
                continue;
            }
            rs.MoveLast();
            ASSERT_EQ(rs.GetFieldValue("K").AsLong(), k);
            std::vector<DaoVariant> held = CurrentRow(rs);
            std::vector<DaoVariant> stored = StoredRow(db, table, k);
            ASSERT_EQ(held.size(), stored.size());
            for (size_t f = 0; f < held.size(); ++f) EXPECT_TRUE(SameValue(held[f], stored[f])) << "added, field " << f;
            // ... and the value written again over another
            rs.Edit();
            rs.SetFieldValue("V", DaoVariant(std::int32_t{1}));
            try {
                rs.Update();
            } catch (const DaoException&) {
                rs.CancelUpdate();
            }
            rs.Edit();
            rs.SetFieldValue("V", values[v]);
            rs.SetFieldValue("W", DaoVariant(0.5f));
            rs.Update();
            held = CurrentRow(rs);
            stored = StoredRow(db, table, k);
            ASSERT_EQ(held.size(), stored.size());
            for (size_t f = 0; f < held.size(); ++f) EXPECT_TRUE(SameValue(held[f], stored[f])) << "edited, field " << f;
            // the same row written once more, a field of it back to what it held before
            rs.Edit();
            rs.SetFieldValue("W", DaoVariant(4.25));
            rs.Update();
            held = CurrentRow(rs);
            stored = StoredRow(db, table, k);
            ASSERT_EQ(held.size(), stored.size());
            for (size_t f = 0; f < held.size(); ++f) EXPECT_TRUE(SameValue(held[f], stored[f])) << "edited again, field " << f;
            ++checked;
        }
        if (inTransaction) db.CommitTrans();
    }
    EXPECT_GT(checked, 400);
}

// A table class: members written through the field exchange, flags by member.
class PaneRS : public DaoRecordset {
public:
    explicit PaneRS(DaoDatabase* db, std::string* outside = nullptr) : DaoRecordset(db), outside_(outside) {}
    std::int32_t m_K = 0;
    float m_V = 0;
    double m_W = 0;
    std::string m_N;
    std::string GetDefaultSQL() override { return "[Pane]"; }
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "K", m_K);
        DFX_Single(pFX, "V", m_V);
        DFX_Double(pFX, "W", m_W);
        // N is bound to a text outside the set when one is given
        DFX_Text(pFX, "N", outside_ ? *outside_ : m_N, 10);
    }
    std::string* outside_;
};

TEST_F(DaoWrittenRowTest, TriggersDefaultsAndASecondWriterShowInTheWrittenRow) {
    MakeFile({"CREATE TABLE Pane (K LONG INTEGER, V SINGLE REAL, W DOUBLE REAL DEFAULT 1.5, N TEXT(10) DEFAULT 'x')",
              "CREATE TABLE Frame (K LONG INTEGER, V SINGLE REAL, W DOUBLE REAL DEFAULT 1.5, N TEXT(10))",
              "CREATE TRIGGER Doubled AFTER UPDATE OF V ON Frame BEGIN UPDATE Frame SET V=V*2, N='trig' WHERE rowid=NEW.rowid; END"});
    DaoDatabase db;
    db.Open(path_);
    db.BeginTrans();
    {
        PaneRS first(&db), second(&db);
        first.Open();
        first.AddNew();
        first.m_K = 1;
        first.m_V = 0.25f;
        first.Update();  // W and N take their defaults
        first.MoveFirst();
        EXPECT_EQ(first.m_W, 1.5);
        EXPECT_EQ(first.m_N, "x");
        EXPECT_FALSE(first.IsFieldNull(&first.m_W));
        second.Open();
        ASSERT_FALSE(second.IsEOF());
        // the same row written twice in the transaction, by two sets
        first.Edit();
        first.m_W = 8.0;
        first.Update();
        second.Edit();
        second.m_V = 0.75f;
        second.Update();
        EXPECT_EQ(second.m_W, 8.0);  // the other set's write, as the table holds it
        EXPECT_EQ(second.m_V, 0.75f);
        // Null on purpose, and a member found by its flags after the write
        second.Edit();
        second.SetFieldNull(&second.m_V);
        EXPECT_TRUE(second.IsFieldDirty(&second.m_V));
        second.Update();
        EXPECT_TRUE(second.IsFieldNull(&second.m_V));
        EXPECT_TRUE(second.GetFieldValue("V").IsNull());
    }
    {
        // a trigger changes what was written and what was not
        DaoRecordset frame(&db);
        frame.Open(dbOpenDynaset, "[Frame]");
        frame.AddNew();
        frame.SetFieldValue("K", DaoVariant(std::int32_t{2}));
        frame.SetFieldValue("V", DaoVariant(1.25f));
        frame.Update();
        frame.MoveFirst();
        frame.Edit();
        frame.SetFieldValue("V", DaoVariant(3.5f));
        frame.Update();
        EXPECT_EQ(frame.GetFieldValue("V").AsDouble(), 7.0);
        EXPECT_EQ(frame.GetFieldValue("N").AsString(), "trig");
    }
    db.CommitTrans();
    PaneRS reread(&db);
    reread.Open();
    ASSERT_FALSE(reread.IsEOF());
    EXPECT_EQ(reread.m_W, 8.0);
    EXPECT_TRUE(reread.IsFieldNull(&reread.m_V));
}

TEST_F(DaoWrittenRowTest, FlagsOfMembersOutsideTheSetAndOfNoMember) {
    MakeFile({"CREATE TABLE Pane (K LONG INTEGER, V SINGLE REAL, W DOUBLE REAL, N TEXT(10))",
              "INSERT INTO Pane VALUES (1, 0.5, NULL, 'in')"});
    DaoDatabase db;
    db.Open(path_);
    std::string outside;
    PaneRS rs(&db, &outside);
    rs.Open();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(outside, "in");
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_W));
    rs.Edit();
    outside = "out";
    rs.SetFieldDirty(&outside);
    rs.m_W = 2.0;
    rs.SetFieldNull(&rs.m_W, false);
    rs.SetFieldDirty(&rs.m_W);
    EXPECT_TRUE(rs.IsFieldDirty(&outside));
    EXPECT_FALSE(rs.IsFieldDirty(&rs.m_V));
    // a member of the set that is not bound, and an address nowhere near it
    EXPECT_THROW(rs.IsFieldDirty(&rs.m_N), DaoException);
    int elsewhere = 0;
    EXPECT_THROW(rs.SetFieldNull(&elsewhere), DaoException);
    rs.Update();
    PaneRS reread(&db);
    reread.Open();
    EXPECT_EQ(reread.m_N, "out");
    EXPECT_EQ(reread.m_W, 2.0);
}

}  // namespace

// A set writes its rows again and again in one transaction; between its writes something else
// changes fields it does not write, of its row and of its other row. Each written row is still
// the stored one, whichever way the change came.
TEST_F(DaoWrittenRowTest, ChangesBetweenASetsOwnWritesShowInItsRows) {
    struct Case {
        const char* name;
        std::string sql;  // run between the set's writes; "" for another set's edit of W, "-" none
    };
    const std::vector<Case> cases = {
        {"nothing", "-"},
        {"a statement", "UPDATE Pane SET W=W+1, N='sql'"},
        {"another set", ""},
        {"another set, of the other row", "other row"},
        {"a nested transaction rolled back", "rollback"},
        {"a trigger of another table", "INSERT INTO Log (K) VALUES (7)"},
        {"another table only", "UPDATE Log SET K=K+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path_);
        MakeFile({"CREATE TABLE Pane (K LONG INTEGER, V SINGLE REAL, W DOUBLE REAL DEFAULT 1.5, N TEXT(10) DEFAULT 'x')",
                  "INSERT INTO Pane (K, V) VALUES (1, 0.5)", "INSERT INTO Pane (K, V, W) VALUES (2, 0.5, 4)",
                  "CREATE TABLE Log (K LONG INTEGER)",
                  "CREATE TRIGGER Noted AFTER INSERT ON Log BEGIN UPDATE Pane SET N='trig', W=NEW.K; END"});
        DaoDatabase db;
        db.Open(path_);
        db.BeginTrans();
        DaoRecordset set(&db);
        set.Open(dbOpenDynaset, "SELECT * FROM [Pane] ORDER BY K");
        ASSERT_FALSE(set.IsEOF());
        const auto writeV = [&](float v) {
            set.Edit();
            set.SetFieldValue("V", DaoVariant(v));
            set.Update();
        };
        if (c.sql == "rollback") db.BeginTrans();
        writeV(0.25f);
        EXPECT_EQ(CurrentRow(set).size(), StoredRow(db, "Pane", 1).size());
        if (c.sql == "rollback") {
            // the write is undone: the set's row holds a V the table no longer has
            db.Rollback();
            set.Edit();
            set.SetFieldValue("W", DaoVariant(9.0));
            set.Update();
            const std::vector<DaoVariant> held = CurrentRow(set), stored = StoredRow(db, "Pane", 1);
            ASSERT_EQ(held.size(), stored.size());
            for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(SameValue(held[i], stored[i])) << "after the rollback, field " << i;
            EXPECT_EQ(set.GetFieldValue("V").AsDouble(), 0.5);
        } else if (c.sql == "other row") {
            DaoRecordset other(&db);
            other.Open(dbOpenDynaset, "SELECT * FROM [Pane] WHERE K=2");
            other.Edit();
            other.SetFieldValue("W", DaoVariant(6.0));
            other.SetFieldValue("N", DaoVariant("o"));
            other.Update();
        } else if (c.sql.empty()) {
            DaoRecordset other(&db);
            other.Open(dbOpenDynaset, "SELECT * FROM [Pane] WHERE K=1");
            other.Edit();
            other.SetFieldValue("W", DaoVariant(6.0));
            other.Update();
        } else if (c.sql != "-") {
            db.Execute(c.sql, dbFailOnError);
        }
        writeV(0.75f);
        const std::vector<DaoVariant> first = CurrentRow(set), stored1 = StoredRow(db, "Pane", 1);
        ASSERT_EQ(first.size(), stored1.size());
        for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(SameValue(first[i], stored1[i])) << "K=1 field " << i;
        set.MoveNext();
        ASSERT_FALSE(set.IsEOF());
        writeV(1.25f);
        const std::vector<DaoVariant> second = CurrentRow(set), stored2 = StoredRow(db, "Pane", 2);
        ASSERT_EQ(second.size(), stored2.size());
        for (size_t i = 0; i < second.size(); ++i) EXPECT_TRUE(SameValue(second[i], stored2[i])) << "K=2 field " << i;
        db.CommitTrans();
        db.Close();
    }
}

// A keyed write stores what a recordset's Update of the same field stores, for every declared
// type and value: the same storage class and bytes, the same refusals, and the value it hands
// back is the one the recordset then holds.
TEST_F(DaoWrittenRowTest, AKeyedWriteStoresWhatAnUpdateStores) {
    const std::vector<std::string> declared = {"SINGLE REAL", "DOUBLE REAL", "SHORT INTEGER", "LONG INTEGER", "BIT INTEGER",
                                               "BYTE INTEGER", "DATE REAL", "TEXT(20)", "MEMO TEXT", "NUMERIC", "REAL",
                                               "VARCHAR(20)", "DATETIME"};
    std::vector<std::string> statements;
    for (size_t t = 0; t < declared.size(); ++t)
        statements.push_back("CREATE TABLE T" + std::to_string(t) + " (K LONG INTEGER, V " + declared[t] +
                             ", PRIMARY KEY (K))");
    MakeFile(statements);
    const std::vector<DaoVariant> values = {
        DaoVariant(), DaoVariant(0.1f), DaoVariant(3.0f), DaoVariant(-0.0f), DaoVariant(-0.0), DaoVariant(1e300),
        DaoVariant(std::numeric_limits<double>::quiet_NaN()), DaoVariant(2.5), DaoVariant(1e17), DaoVariant(std::int32_t{7}),
        DaoVariant(std::int32_t{-70000}), DaoVariant(true), DaoVariant(std::int16_t{300}), DaoVariant("12"), DaoVariant("abc"),
        DaoVariant(std::string(30, 'L')), DaoVariant(std::numeric_limits<float>::max()),
        DaoVariant(std::numeric_limits<float>::denorm_min()), DaoVariant(-std::numeric_limits<float>::min())};
    DaoDatabase db;
    db.Open(path_);
    const auto storedBytes = [&](const std::string& table, int k) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT typeof(V), quote(V), V FROM " + table + " WHERE K=" + std::to_string(k);
        EXPECT_EQ(sqlite3_prepare_v2(db.Connection()->Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        std::string r = "<none>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (sqlite3_column_type(st, 2) == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(st, 2);
                r.append(reinterpret_cast<const char*>(&d), sizeof d);
            } else if (const unsigned char* q = sqlite3_column_text(st, 1)) {
                r += reinterpret_cast<const char*>(q);
            }
        }
        sqlite3_finalize(st);
        return r;
    };
    for (const bool inTransaction : {false, true})
    for (size_t t = 0; t < declared.size(); ++t) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        const std::string table = "T" + std::to_string(t);
        db.Execute("DELETE FROM " + table, dbFailOnError);
        db.Execute("INSERT INTO " + table + " (K, V) VALUES (1, 5)", dbFailOnError);
        db.Execute("INSERT INTO " + table + " (K, V) VALUES (2, 5)", dbFailOnError);
        if (inTransaction) db.BeginTrans();
        DaoKeyedRows keyed(&db, table, {"K"}, {"V"});
        ASSERT_TRUE(keyed.IsUsable());
        for (size_t v = 0; v < values.size(); ++v) {
            SCOPED_TRACE("declared '" + declared[t] + "', value " + std::to_string(v));
            DaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, "SELECT * FROM [" + table + "] WHERE K=1");
            ASSERT_FALSE(rs.IsEOF());
            rs.Edit();
            rs.SetFieldValue("V", values[v]);
            bool refused = false;
            try {
                rs.Update();
            } catch (const DaoException&) {
                refused = true;
                rs.CancelUpdate();
            }
            ASSERT_EQ(keyed.Select({2}).size(), 1u);
            std::vector<DaoVariant> written = {values[v]};
            bool keyedRefused = false;
            try {
                keyed.Update(keyed.Select({2})[0].rowid, {0}, written);
            } catch (const DaoException&) {
                keyedRefused = true;
            }
            EXPECT_EQ(keyedRefused, refused);
            EXPECT_EQ(storedBytes(table, 2), storedBytes(table, 1));
            if (!refused && !keyedRefused) {
                EXPECT_TRUE(SameValue(written[0], rs.GetFieldValue("V")));
                EXPECT_TRUE(SameValue(keyed.Select({2})[0].values[0], StoredRow(db, table, 1)[1]));
            }
        }
        if (inTransaction) db.CommitTrans();
    }
}

// A keyed write names its row by rowid: a row gone since is refused as an Update of it is. Tables
// and columns it cannot take as a recordset does are refused at once.
TEST_F(DaoWrittenRowTest, AKeyedWriteOfARowDeletedSinceIsRefused) {
    MakeFile({"CREATE TABLE T (K LONG INTEGER, V SINGLE REAL, U)", "INSERT INTO T VALUES (1, 0.5, 1)"});
    DaoDatabase db;
    db.Open(path_);
    DaoKeyedRows keyed(&db, "t", {"k"}, {"v"});
    ASSERT_TRUE(keyed.IsUsable());
    const std::int64_t rowid = keyed.Select({1}).at(0).rowid;
    db.Execute("DELETE FROM T", dbFailOnError);
    std::vector<DaoVariant> written = {DaoVariant(0.25f)};
    try {
        keyed.Update(rowid, {0}, written);
        FAIL() << "written";
    } catch (const DaoException& e) {
        EXPECT_EQ(e.Errors().at(0).code, DaoErrorCode::RecordDeleted);
    }
    EXPECT_FALSE(DaoKeyedRows(&db, "T", {"K"}, {"NoSuchColumn"}).IsUsable());
    EXPECT_FALSE(DaoKeyedRows(&db, "NoSuchTable", {"K"}, {"V"}).IsUsable());
    // a column without a type takes the type of the values a recordset reads
    EXPECT_FALSE(DaoKeyedRows(&db, "T", {"K"}, {"V", "U"}).IsUsable());
}

// Keyed rows come in the order a dynaset of the same selection gives them: the key's, or the
// rowid's in a table without one, also where an index on the filter runs in another order.
TEST_F(DaoWrittenRowTest, KeyedRowsComeInTheOrderOfADynaset) {
    MakeFile({"CREATE TABLE L (P LONG INTEGER, I LONG INTEGER, V SINGLE REAL)", "CREATE INDEX LPI ON L (P, I)",
              "CREATE TABLE K (P LONG INTEGER, I LONG INTEGER, V SINGLE REAL, PRIMARY KEY (P, I))",
              "INSERT INTO L VALUES (1, 3, 0.1), (2, 1, 0.2), (1, 1, 0.3), (1, 2, 0.4), (1, 1, 0.5), (1, 0, 0.6)",
              "INSERT INTO K VALUES (1, 3, 0.1), (2, 1, 0.2), (1, 1, 0.3), (1, 2, 0.4), (1, 0, 0.6)"});
    DaoDatabase db;
    db.Open(path_);
    for (const char* table : {"L", "K"}) {
        SCOPED_TRACE(table);
        DaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, std::string("SELECT * FROM ") + table + " WHERE P = 1");
        std::vector<float> expected;
        for (; !rs.IsEOF(); rs.MoveNext()) expected.push_back(rs.GetFieldValue("V").AsSingle());
        rs.Close();
        DaoKeyedRows keyed(&db, table, {"P"}, {"I", "V"});
        ASSERT_TRUE(keyed.IsUsable());
        std::vector<float> got;
        for (const DaoKeyedRows::Row& r : keyed.Select({1})) got.push_back(r.values[1].AsSingle());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got.size(), std::string(table) == "L" ? 5u : 4u);
    }
}
