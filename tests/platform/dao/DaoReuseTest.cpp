// What a connection keeps between recordset opens (prepared statements, translated SQL, field
// shapes, rows read earlier in a transaction) never shows an old value: every kind of write,
// a rollback, a trigger, another program's schema change and another program's commit
// between transactions are seen by the next open.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoKeyedRows.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/JetSqlTranslator.h"

using namespace fenrik::dao;

namespace {

class GlassRS : public DaoRecordset {
public:
    explicit GlassRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 3; }
    std::int32_t m_ID = 0;
    std::string m_Name;
    float m_Tsol = 0;
    std::string GetDefaultSQL() override { return "SELECT * FROM Glass"; }
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "ID", m_ID);
        DFX_Text(pFX, "Name", m_Name, 50);
        DFX_Single(pFX, "Tsol", m_Tsol);
    }
};

class DaoReuseTest : public DaoTempDir {
public:
    void SetUp() override {
        DaoTempDir::SetUp();
        path_ = PathOf("lib.db");
        db_.Create(path_);
        db_.Execute("CREATE TABLE Glass (ID long, Name text(50), Tsol single, CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
        db_.Execute("CREATE TABLE GlassList (ParentID long, ID long)", dbFailOnError);
        for (int id : {1, 2, 3}) {
            db_.Execute("INSERT INTO Glass (ID, Name, Tsol) VALUES (" + std::to_string(id) + ", 'g" + std::to_string(id) + "', 0.5)", dbFailOnError);
            db_.Execute("INSERT INTO GlassList (ParentID, ID) VALUES (7, " + std::to_string(id) + ")", dbFailOnError);
        }
    }
    void TearDown() override {
        db_.Close();
        DaoTempDir::TearDown();
    }
    // A fresh library for one case of a table; schema is run by another program first.
    void Fresh(const std::string& schema) {
        db_.Close();
        std::filesystem::remove_all(dir_);
        SetUp();
        if (!schema.empty()) Other(schema);
    }
    // Writes the case tables share: row 2 of Glass renamed, row 4 added and row 2 deleted through
    // a recordset, and row 2 of GlassList moved to another parent.
    static void EditGlass2(DaoReuseTest& t) {
        GlassRS rs(&t.db_);
        rs.Open();
        ASSERT_TRUE(rs.FindFirst("ID=2"));
        rs.Edit();
        rs.m_Name = "edited";
        rs.Update();
    }
    static void AddGlass4(DaoReuseTest& t) {
        GlassRS rs(&t.db_);
        rs.Open();
        rs.AddNew();
        rs.m_ID = 4;
        rs.m_Name = "new";
        rs.m_Tsol = 0.25f;
        rs.Update();
    }
    static void DeleteGlass2(DaoReuseTest& t) {
        GlassRS rs(&t.db_);
        rs.Open();
        ASSERT_TRUE(rs.FindFirst("ID=2"));
        rs.Delete();
    }
    static void MoveList2(DaoReuseTest& t) {
        DaoRecordset rs(&t.db_);
        rs.Open(dbOpenDynaset, "SELECT * FROM GlassList WHERE ID = 2");
        rs.Edit();
        rs.SetFieldValue("ParentID", DaoVariant(std::int32_t{9}));
        rs.Update();
    }
    // What a recordset opened now on sql reads: its rows' ID:Name:Tsol, in order.
    std::string Read(const std::string& sql, const std::string& filter = "") { return ReadOn(db_, sql, filter); }
    static std::string ReadOn(DaoDatabase& db, const std::string& sql, const std::string& filter = "") {
        GlassRS rs(&db);
        rs.m_strFilter = filter;
        rs.Open(dbOpenDynaset, sql);
        std::string text;
        for (; !rs.IsEOF(); rs.MoveNext()) text += std::to_string(rs.m_ID) + ":" + rs.m_Name + ":" + std::to_string(rs.m_Tsol) + " ";
        return text;
    }
    // Runs sql on a connection of another program.
    void Other(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    std::string path_;
    DaoDatabase db_;
};

}  // namespace

// Each write between two opens of the same SELECT inside one transaction shows in the second.
TEST_F(DaoReuseTest, EveryWriteInsideATransactionShowsAtTheNextOpen) {
    struct Case {
        const char* name;
        std::string sql, filter;
        std::function<void(DaoReuseTest&)> write;
        std::string after;
        std::string schema = "";  // run by another program before the transaction
    };
    const std::string one = "SELECT * FROM Glass WHERE ID = 2";
    const std::string fromList = "SELECT * FROM Glass WHERE ID IN (SELECT ID FROM GlassList WHERE ParentID = 7)";
    const Case cases[] = {
        {"an edit through another recordset", one, "", EditGlass2, "2:edited:0.500000 "},
        {"a row added through another recordset", "SELECT * FROM Glass", "ID > 2", AddGlass4,
         "3:g3:0.500000 4:new:0.250000 "},
        {"a row deleted through another recordset", one, "", DeleteGlass2, ""},
        {"an UPDATE statement", one, "", [](DaoReuseTest& t) { t.db_.Execute("UPDATE Glass SET Tsol = 0.75 WHERE ID = 2", dbFailOnError); },
         "2:g2:0.750000 "},
        {"an edit of the other table a sub-select reads", fromList, "",
         [](DaoReuseTest& t) {
             DaoRecordset rs(&t.db_);
             rs.Open(dbOpenDynaset, "SELECT * FROM GlassList WHERE ID = 3");
             rs.Edit();
             rs.SetFieldValue("ParentID", DaoVariant(std::int32_t{8}));
             rs.Update();
         },
         "1:g1:0.500000 2:g2:0.500000 "},
        {"a trigger writing the table read", one, "", MoveList2, "2:by trigger:0.500000 ",
         "CREATE TRIGGER rename AFTER UPDATE ON GlassList BEGIN UPDATE Glass SET Name = 'by trigger' WHERE ID = new.ID; END"},
        {"a nested transaction rolled back", one, "",
         [](DaoReuseTest& t) {
             t.db_.BeginTrans();
             t.db_.Execute("UPDATE Glass SET Name = 'undone' WHERE ID = 2", dbFailOnError);
             EXPECT_EQ(t.Read("SELECT * FROM Glass WHERE ID = 2"), "2:undone:0.500000 ");
             t.db_.Rollback();
         },
         "2:g2:0.500000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.schema);
        db_.BeginTrans();
        const std::string before = Read(c.sql, c.filter);
        EXPECT_EQ(Read(c.sql, c.filter), before);
        c.write(*this);
        EXPECT_EQ(Read(c.sql, c.filter), c.after);
        db_.CommitTrans();
        EXPECT_EQ(Read(c.sql, c.filter), c.after);
    }
}

// Another program may change the file whenever this one holds no transaction: a column it adds
// and a value it changes show at the next open of a SELECT opened before.
TEST_F(DaoReuseTest, AnotherProgramsChangesShowAtTheNextOpen) {
    DaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, "SELECT * FROM Glass WHERE ID = 1");
    EXPECT_EQ(rs.GetFieldCount(), 3);
    rs.Close();
    Other("ALTER TABLE Glass ADD COLUMN Extra DOUBLE REAL");
    Other("UPDATE Glass SET Extra = 2.5 WHERE ID = 1");
    rs.Open(dbOpenDynaset, "SELECT * FROM Glass WHERE ID = 1");
    ASSERT_EQ(rs.GetFieldCount(), 4);
    EXPECT_DOUBLE_EQ(rs.GetFieldValue("Extra").AsDouble(), 2.5);
    rs.Close();

    db_.BeginTrans();
    EXPECT_EQ(Read("SELECT * FROM Glass WHERE ID = 1"), "1:g1:0.500000 ");
    db_.CommitTrans();
    Other("UPDATE Glass SET Name = 'other' WHERE ID = 1");
    db_.BeginTrans();
    EXPECT_EQ(Read("SELECT * FROM Glass WHERE ID = 1"), "1:other:0.500000 ");
    db_.CommitTrans();
    Other("UPDATE Glass SET Name = 'again' WHERE ID = 1");
    EXPECT_EQ(Read("SELECT * FROM Glass WHERE ID = 1"), "1:again:0.500000 ");
}

// Two forward-only recordsets on one SQL text step through their rows each on its own, and a
// recordset opened on the same text while another reads keeps the other's place.
TEST_F(DaoReuseTest, OpenRecordsetsOfOneSqlTextReadIndependently) {
    GlassRS a(&db_), b(&db_);
    a.Open(dbOpenForwardOnly, "SELECT * FROM Glass");
    b.Open(dbOpenForwardOnly, "SELECT * FROM Glass");
    EXPECT_EQ(a.m_ID, 1);
    a.MoveNext();
    EXPECT_EQ(a.m_ID, 2);
    EXPECT_EQ(b.m_ID, 1);
    EXPECT_EQ(Read("SELECT * FROM Glass"), "1:g1:0.500000 2:g2:0.500000 3:g3:0.500000 ");
    a.MoveNext();
    b.MoveNext();
    EXPECT_EQ(a.m_ID, 3);
    EXPECT_EQ(b.m_ID, 2);
    a.Close();
    b.Close();
}

// SELECTs that differ only in the values they compare with share one prepared statement; each
// still reads its own rows, in and out of a transaction, while numbers that are not values (a
// column position in ORDER BY, a function's argument) keep their meaning.
TEST_F(DaoReuseTest, SelectsDifferingOnlyInValuesReadTheirOwnRows) {
    struct Case {
        const char* sql;
        const char* filter;
        const char* rows;
    };
    const Case cases[] = {
        {"SELECT * FROM Glass WHERE ID = 1", "", "1:g1:0.500000 "},
        {"SELECT * FROM Glass WHERE ID = 2", "", "2:g2:0.500000 "},
        {"SELECT * FROM Glass WHERE ID > 0", "ID=3", "3:g3:0.500000 "},
        {"SELECT * FROM Glass WHERE ID > 2", "ID=1", ""},
        {"SELECT * FROM Glass WHERE ID IN (1,3)", "", "1:g1:0.500000 3:g3:0.500000 "},
        {"SELECT * FROM Glass WHERE ID IN (2,3)", "", "2:g2:0.500000 3:g3:0.500000 "},
        {"SELECT * FROM Glass WHERE ID = 1 OR ID = 2", "", "1:g1:0.500000 2:g2:0.500000 "},
        {"SELECT * FROM Glass WHERE ID = 2 OR ID = 3", "", "2:g2:0.500000 3:g3:0.500000 "},
        {"SELECT ID, Name, Tsol FROM Glass ORDER BY 1 DESC", "", "3:g3:0.500000 2:g2:0.500000 1:g1:0.500000 "},
        {"SELECT ID, Name, Tsol FROM Glass WHERE ID > 1 ORDER BY 1 DESC", "", "3:g3:0.500000 2:g2:0.500000 "},
        {"SELECT * FROM Glass WHERE Mid(Name, 2, 1) = '2'", "", "2:g2:0.500000 "},
        {"SELECT * FROM Glass WHERE ID IN (SELECT ID FROM GlassList WHERE ParentID = 7 AND ID >= 3)", "", "3:g3:0.500000 "},
        {"SELECT * FROM Glass WHERE ID IN (SELECT ID FROM GlassList WHERE ParentID = 8 AND ID >= 3)", "", ""},
        {"SELECT * FROM Glass WHERE ID = -1", "", ""},
        {"SELECT * FROM Glass WHERE ID = 99999999999999999999", "", ""},
    };
    for (bool inTransaction : {false, true}) {
        if (inTransaction) db_.BeginTrans();
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases)
                EXPECT_EQ(Read(c.sql, c.filter), c.rows) << c.sql << " / " << c.filter << (inTransaction ? " (in a transaction)" : "");
        if (inTransaction) db_.Rollback();
    }
    // A find that runs as SQL over a large dynaset's SELECT gives the SELECT its own values.
    struct Limit {
        Limit() { DaoRecordset::s_materializeLimit = 2; }
        ~Limit() { DaoRecordset::s_materializeLimit = saved; }
        std::size_t saved = DaoRecordset::s_materializeLimit;
    } limit;
    for (const auto& [sql, name, found] : {std::tuple{"SELECT * FROM Glass WHERE ID >= 1", "g1", true},
                                          std::tuple{"SELECT * FROM Glass WHERE ID >= 2", "g1", false},
                                          std::tuple{"SELECT * FROM Glass WHERE ID >= 2", "g3", true}}) {
        GlassRS rs(&db_);
        rs.Open(dbOpenDynaset, sql);
        EXPECT_EQ(rs.FindFirst(std::string("Name = '") + name + "'"), found) << sql << " / " << name;
        if (found) {
            EXPECT_EQ(rs.m_Name, name);
        }
    }
}

// SQL with parameters of its own keeps its literal values in the text: two such SELECTs that
// differ in a value are never mistaken for one.
TEST_F(DaoReuseTest, OwnParametersKeepTheLiterals) {
    const auto tokens = JetSqlTranslator::MakeSelectTemplate("SELECT * FROM Glass WHERE ID = 1 AND Name = ?", "");
    EXPECT_TRUE(tokens.values.empty());
    EXPECT_NE(tokens.key, JetSqlTranslator::MakeSelectTemplate("SELECT * FROM Glass WHERE ID = 2 AND Name = ?", "").key);
    const auto numbered = JetSqlTranslator::MakeSelectTemplate("SELECT * FROM Glass WHERE ID = 1", "ParentID IN (4, 5)");
    EXPECT_EQ(numbered.values, (std::vector<std::int64_t>{1, 4, 5}));
    EXPECT_EQ(numbered.key, JetSqlTranslator::MakeSelectTemplate("SELECT * FROM Glass WHERE ID = 9", "ParentID IN (6, 7)").key);
}

// A reader of the file (a bulk run's worker) reads what is committed, in read transactions of
// its own: the rows it keeps across them never hide a commit of the program's connection or of
// another program, nor a change of the schema, and it writes nothing.
TEST_F(DaoReuseTest, AReaderSeesEveryCommitAndWritesNothing) {
    DaoDatabase reader;
    reader.OpenReaderOf(db_);
    EXPECT_TRUE(DaoDatabase::ReadableBesides(db_));
    const std::string one = "SELECT * FROM Glass WHERE ID = 1";
    const auto read = [&] {
        const DaoDatabase::Reading reading(reader);
        const std::string first = ReadOn(reader, one);
        EXPECT_EQ(ReadOn(reader, one), first);  // again inside the same read transaction
        return first;
    };
    EXPECT_EQ(read(), "1:g1:0.500000 ");
    // The program's group transaction: not seen before its commit, seen after it.
    db_.BeginTrans();
    db_.Execute("UPDATE Glass SET Name = 'mine' WHERE ID = 1", dbFailOnError);
    EXPECT_EQ(read(), "1:g1:0.500000 ");
    db_.CommitTrans();
    EXPECT_EQ(read(), "1:mine:0.500000 ");
    // A row transaction through a recordset, committed.
    db_.BeginTrans();
    {
        GlassRS rs(&db_);
        rs.Open(dbOpenDynaset, one);
        rs.Edit();
        rs.m_Tsol = 0.25f;
        rs.Update();
    }
    db_.CommitTrans();
    EXPECT_EQ(read(), "1:mine:0.250000 ");
    Other("UPDATE Glass SET Name = 'other' WHERE ID = 1");
    EXPECT_EQ(read(), "1:other:0.250000 ");
    Other("ALTER TABLE Glass ADD COLUMN Extra DOUBLE REAL");
    {
        const DaoDatabase::Reading reading(reader);
        DaoRecordset rs(&reader);
        rs.Open(dbOpenDynaset, one);
        EXPECT_EQ(rs.GetFieldCount(), 4);
    }
    // A write through it is refused and counted.
    const std::uint64_t refused = reader.RefusedWrites();
    {
        const DaoDatabase::Reading reading(reader);
        GlassRS rs(&reader);
        rs.Open(dbOpenDynaset, one);
        EXPECT_THROW(rs.Edit(), DaoException);
        EXPECT_THROW(reader.Execute("UPDATE Glass SET Name = 'x'", dbFailOnError), DaoException);
    }
    EXPECT_EQ(reader.RefusedWrites(), refused + 2);
    reader.Close();
    // The program's connection goes on as before.
    EXPECT_EQ(Read(one), "1:other:0.250000 ");
}

// The readers of one connection (a bulk run's workers) share the shapes of the SELECTs they
// describe, but each only under the schema it reads: a shape described before a schema change,
// by another program or by the program's connection, is never taken by a reader after it.
TEST_F(DaoReuseTest, ReadersShareTheirShapesOnlyUnderTheSchemaTheyRead) {
    const std::string one = "SELECT * FROM Glass WHERE ID = 1";
    // The fields and the rows a reader reads in a read transaction of its own.
    const auto readOn = [](DaoDatabase& reader, const std::string& sql, const std::string& filter = "") {
        const DaoDatabase::Reading reading(reader);
        DaoRecordset rs(&reader);
        rs.m_strFilter = filter;
        rs.Open(dbOpenDynaset, sql);
        std::string text;
        for (int f = 0; f < rs.GetFieldCount(); ++f) text += rs.GetFieldInfo(f).name + ",";
        for (; !rs.IsEOF(); rs.MoveNext()) text += " " + rs.GetFieldValue(0).AsString() + ":" + rs.GetFieldValue(1).AsString();
        return text;
    };
    DaoDatabase a, b;
    a.OpenReaderOf(db_);
    b.OpenReaderOf(db_);
    EXPECT_EQ(readOn(a, one), "ID,Name,Tsol, 1:g1");
    EXPECT_EQ(readOn(a, "SELECT * FROM Glass", "ID=3"), "ID,Name,Tsol, 3:g3");
    // The shape a described, with b's own values.
    EXPECT_EQ(readOn(b, "SELECT * FROM Glass WHERE ID = 2"), "ID,Name,Tsol, 2:g2");
    Other("ALTER TABLE Glass ADD COLUMN Extra DOUBLE");
    // b never described the second shape; a new reader none.
    EXPECT_EQ(readOn(b, "SELECT * FROM Glass", "ID=2"), "ID,Name,Tsol,Extra, 2:g2");
    DaoDatabase c;
    c.OpenReaderOf(db_);
    EXPECT_EQ(readOn(c, "SELECT * FROM Glass WHERE ID = 3"), "ID,Name,Tsol,Extra, 3:g3");
    EXPECT_EQ(readOn(a, one), "ID,Name,Tsol,Extra, 1:g1");
    // The program's own connection changes the schema: described under the new schema since.
    EXPECT_EQ(readOn(c, "SELECT * FROM Glass", "ID=1"), "ID,Name,Tsol,Extra, 1:g1");
    db_.Execute("ALTER TABLE Glass ADD COLUMN More DOUBLE", dbFailOnError);
    DaoDatabase d;
    d.OpenReaderOf(db_);
    EXPECT_EQ(readOn(d, "SELECT * FROM Glass", "ID=2"), "ID,Name,Tsol,Extra,More, 2:g2");
    EXPECT_EQ(readOn(b, "SELECT * FROM Glass WHERE ID = 1"), "ID,Name,Tsol,Extra,More, 1:g1");
    EXPECT_EQ(readOn(c, "SELECT * FROM Glass", "ID=3"), "ID,Name,Tsol,Extra,More, 3:g3");
}

// What a reader learned of a table (its key, which orders a SELECT without an order of its own)
// serves its fellow readers only under the schema it was read under: a table made again by another
// program with another key is learned anew, by a reader that never read it and by the one that did.
TEST_F(DaoReuseTest, ReadersShareWhatTheyLearnedOfATableOnlyUnderTheSchemaTheyRead) {
    Other("CREATE TABLE Keyed (A LONG, B LONG, PRIMARY KEY (A))");
    Other("INSERT INTO Keyed VALUES (1, 20), (2, 10)");
    const auto readOn = [](DaoDatabase& reader) {
        const DaoDatabase::Reading reading(reader);
        DaoRecordset rs(&reader);
        rs.Open(dbOpenDynaset, "SELECT * FROM Keyed");
        std::string text;
        for (; !rs.IsEOF(); rs.MoveNext()) text += rs.GetFieldValue(0).AsString() + " ";
        return text;
    };
    DaoDatabase a, b, c;
    a.OpenReaderOf(db_);
    b.OpenReaderOf(db_);
    c.OpenReaderOf(db_);
    EXPECT_EQ(readOn(a), "1 2 ");
    EXPECT_EQ(readOn(c), "1 2 ");
    Other("DROP TABLE Keyed");
    Other("CREATE TABLE Keyed (A LONG, B LONG, PRIMARY KEY (B))");
    Other("INSERT INTO Keyed VALUES (1, 20), (2, 10)");
    EXPECT_EQ(readOn(b), "2 1 ");
    EXPECT_EQ(readOn(a), "2 1 ");
    EXPECT_EQ(readOn(c), "2 1 ");
}

// A reader's stamp of a table (what a bulk run's worker keeps what it read under) holds inside
// its read transactions: it moves when another connection committed to the file between two of
// them, or when it refused a write, and stays otherwise. Outside its read transactions it has
// none, and it is never the stamp of another connection, reader or not.
TEST_F(DaoReuseTest, AReadersStampMovesWithACommitOfAnotherConnectionOrARefusedWriteOnly) {
    DaoDatabase reader, second;
    reader.OpenReaderOf(db_);
    second.OpenReaderOf(db_);
    EXPECT_FALSE(reader.TableStamp("Glass"));
    const auto stamp = [&] {
        const DaoDatabase::Reading reading(reader);
        const std::optional<DaoTableStamp> first = reader.TableStamp("Glass");
        EXPECT_TRUE(first);
        ReadOn(reader, "SELECT * FROM Glass WHERE ID = 1");
        EXPECT_EQ(reader.TableStamp("glass"), first);  // the same inside the read transaction
        return first;
    };
    struct Case {
        const char* between;
        std::function<void()> act;
        bool moves;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a read of the program's connection", [&] { Read("SELECT * FROM Glass"); }, false},
        {"a transaction of the program's connection, rolled back",
         [&] {
             db_.BeginTrans();
             db_.Execute("UPDATE Glass SET Name = 'undone' WHERE ID = 1", dbFailOnError);
             db_.Rollback();
         },
         false},
        {"a commit of the program's connection",
         [&] {
             db_.BeginTrans();
             db_.Execute("UPDATE Glass SET Name = 'mine' WHERE ID = 1", dbFailOnError);
             db_.CommitTrans();
         },
         true},
        {"a commit of another program", [&] { Other("UPDATE Glass SET Name = 'other' WHERE ID = 2"); }, true},
        {"a commit to another table", [&] { Other("UPDATE GlassList SET ParentID = 8 WHERE ID = 3"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        const std::optional<DaoTableStamp> before = stamp();
        c.act();
        EXPECT_EQ(stamp() != before, c.moves);
    }
    {
        const DaoDatabase::Reading reading(reader);
        const std::optional<DaoTableStamp> before = reader.TableStamp("Glass");
        EXPECT_THROW(reader.Execute("UPDATE Glass SET Name = 'x'", dbFailOnError), DaoException);
        const std::optional<DaoTableStamp> refused = reader.TableStamp("Glass");
        ASSERT_TRUE(refused);
        EXPECT_NE(*refused, *before);
        // Another reader of the same file state, and the program's connection inside a
        // transaction, have stamps of their own.
        const DaoDatabase::Reading other(second);
        EXPECT_NE(second.TableStamp("Glass"), refused);
        EXPECT_TRUE(second.TableStamp("Glass"));
        db_.BeginTrans();
        EXPECT_TRUE(db_.TableStamp("Glass"));
        EXPECT_NE(db_.TableStamp("Glass"), refused);
        EXPECT_NE(db_.TableStamp("Glass"), second.TableStamp("Glass"));
        db_.CommitTrans();
    }
    EXPECT_FALSE(reader.TableStamp("Glass"));
    second.Close();
    reader.Close();
}

// A table's stamp moves with every write that may have changed its rows and stays with writes
// the layer can put down to another table; outside a transaction there is none.
TEST_F(DaoReuseTest, ATablesStampMovesWithEveryWriteThatMayChangeItsRows) {
    struct Case {
        const char* name;
        std::function<void(DaoReuseTest&)> write;
        bool glassMoves, listMoves;
        std::string schema = "";  // run by another program before the transaction
    };
    const Case cases[] = {
        {"an edit through a recordset", EditGlass2, true, false},
        {"a row added through a recordset", AddGlass4, true, false},
        {"a row deleted through a recordset", DeleteGlass2, true, false},
        {"an edit of the other table", MoveList2, false, true},
        {"an UPDATE statement", [](DaoReuseTest& t) { t.db_.Execute("UPDATE GlassList SET ID = 5 WHERE ID = 3", dbFailOnError); },
         true, true},
        {"a trigger writing the other table", MoveList2, true, true,
         "CREATE TRIGGER rename AFTER UPDATE ON GlassList BEGIN UPDATE Glass SET Name = 'by trigger' WHERE ID = new.ID; END"},
        {"a nested transaction rolled back",
         [](DaoReuseTest& t) {
             t.db_.BeginTrans();
             t.db_.Execute("UPDATE Glass SET Name = 'undone' WHERE ID = 2", dbFailOnError);
             t.db_.Rollback();
         },
         true, true},
        {"the transaction committed and another begun",
         [](DaoReuseTest& t) {
             t.db_.CommitTrans();
             t.Other("UPDATE Glass SET Name = 'other' WHERE ID = 2");
             t.db_.BeginTrans();
         },
         true, true},
        {"a read", [](DaoReuseTest& t) { EXPECT_FALSE(t.Read("SELECT * FROM Glass").empty()); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.schema);
        EXPECT_FALSE(db_.TableStamp("Glass"));
        db_.BeginTrans();
        const auto glass = db_.TableStamp("Glass"), list = db_.TableStamp("GLASSLIST");
        ASSERT_TRUE(glass && list);
        c.write(*this);
        EXPECT_EQ(db_.TableStamp("glass") != glass, c.glassMoves);
        EXPECT_EQ(db_.TableStamp("GlassList") != list, c.listMoves);
        db_.CommitTrans();
        EXPECT_FALSE(db_.TableStamp("Glass"));
    }
}

// The count of other connections' commits moves with another program's commit between two
// transactions and with nothing this connection does itself; it is told inside a transaction only.
TEST_F(DaoReuseTest, TheCountOfOthersCommitsMovesWithAnotherProgramsCommitOnly) {
    EXPECT_FALSE(db_.OthersCommitCount());
    db_.BeginTrans();
    const auto first = db_.OthersCommitCount();
    ASSERT_TRUE(first);
    EditGlass2(*this);
    db_.Execute("UPDATE GlassList SET ID = 5 WHERE ID = 3", dbFailOnError);
    EXPECT_EQ(db_.OthersCommitCount(), first);
    db_.CommitTrans();
    EXPECT_FALSE(db_.OthersCommitCount());
    db_.BeginTrans();
    EXPECT_EQ(db_.OthersCommitCount(), first) << "after its own commit";
    db_.CommitTrans();
    // Another program reads only, then writes.
    Other("SELECT COUNT(*) FROM Glass");
    db_.BeginTrans();
    EXPECT_EQ(db_.OthersCommitCount(), first) << "after another program's read";
    db_.CommitTrans();
    Other("UPDATE Glass SET Name = 'other' WHERE ID = 1");
    db_.BeginTrans();
    const auto after = db_.OthersCommitCount();
    EXPECT_NE(after, first);
    EXPECT_EQ(Read("SELECT * FROM Glass", "ID=1"), "1:other:0.500000 ");
    EXPECT_EQ(db_.OthersCommitCount(), after);
    db_.CommitTrans();
}

// One recordset object opened again and again on SELECTs whose fields stand in other orders
// (and on a table another program made anew with its columns in another order) loads each
// member from its own field every time.
TEST_F(DaoReuseTest, OneRecordsetReopenedOnOtherShapesLoadsEveryMemberFromItsField) {
    db_.Execute("UPDATE Glass SET Tsol = ID / 10.0", dbFailOnError);
    GlassRS rs(&db_);
    const auto read = [&rs](const std::string& sql, const std::string& filter) {
        if (rs.IsOpen()) rs.Close();
        rs.m_strFilter = filter;
        rs.Open(dbOpenDynaset, sql);
        return rs.IsEOF() ? std::string("none")
                          : std::to_string(rs.m_ID) + ":" + rs.m_Name + ":" + std::to_string(rs.m_Tsol);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as created" : "made anew by another program");
        EXPECT_EQ(read("SELECT * FROM Glass", "ID=1"), "1:g1:0.100000");
        EXPECT_EQ(read("SELECT * FROM Glass", "ID=2"), "2:g2:0.200000");
        EXPECT_EQ(read("SELECT Tsol, Name, ID FROM Glass", "ID=3"), "3:g3:0.300000");
        EXPECT_EQ(read("SELECT Name, ID, Tsol FROM Glass", "ID=2"), "2:g2:0.200000");
        EXPECT_EQ(read("SELECT * FROM Glass", "ID=3"), "3:g3:0.300000");
        EXPECT_EQ(read("SELECT Tsol, Name, ID FROM Glass", "ID=1"), "1:g1:0.100000");
        rs.Close();
        if (round == 0)
            Other("CREATE TABLE G2 (Tsol single, Name text(50), ID long, CONSTRAINT pk2 PRIMARY KEY (ID));"
                  "INSERT INTO G2 (Tsol, Name, ID) SELECT Tsol, Name, ID FROM Glass; DROP TABLE Glass;"
                  "ALTER TABLE G2 RENAME TO Glass;");
    }
}

// A set opened on a row another connection read is the set its own open gives: the same fields,
// members and values, and it writes the row it stands on. It opens only on the shape this
// connection knows and on the fields that shape has: after another program's schema change the
// fields read anew refuse it, and the next open reads the new shape.
TEST_F(DaoReuseTest, ASetOpenedOnARowAReaderReadIsTheSetItsOwnOpenGives) {
    DaoDatabase reader;
    reader.OpenReaderOf(db_);
    using Fields = std::vector<std::pair<std::string, DaoFieldType>>;
    // The row of Glass with that ID as the reader reads it.
    const auto readRow = [&](int id, Fields& fields, std::vector<DaoVariant>& values) {
        const DaoDatabase::Reading reading(reader);
        GlassRS rs(&reader);
        rs.m_strFilter = "ID=" + std::to_string(id);
        rs.Open();
        ASSERT_EQ(rs.GetRecordCount(), 1);
        fields.clear();
        values.clear();
        for (int f = 0; f < rs.GetFieldCount(); ++f) {
            fields.emplace_back(rs.GetFieldInfo(f).name, rs.GetFieldInfo(f).type);
            values.push_back(rs.GetFieldValue(f));
        }
    };
    const auto rowidOf = [&](int id) {
        DaoKeyedRows rows(&db_, "Glass", {"ID"}, {"ID"});
        return rows.Select({id}).at(0).rowid;
    };
    Fields fields;
    std::vector<DaoVariant> values;
    readRow(2, fields, values);
    GlassRS given(&db_);
    given.m_strFilter = "ID=2";
    // Not before this connection knows the shape.
    EXPECT_FALSE(given.OpenOnRow(AFX_DAO_USE_DEFAULT_TYPE, "", rowidOf(2), fields, values));
    EXPECT_FALSE(given.IsOpen());
    EXPECT_EQ(ReadOn(db_, "", "ID=3"), "3:g3:0.500000 ");

    db_.BeginTrans();
    ASSERT_TRUE(given.OpenOnRow(AFX_DAO_USE_DEFAULT_TYPE, "", rowidOf(2), fields, values));
    GlassRS opened(&db_);
    opened.m_strFilter = "ID=2";
    opened.Open();
    ASSERT_EQ(given.GetFieldCount(), opened.GetFieldCount());
    for (int f = 0; f < opened.GetFieldCount(); ++f) {
        EXPECT_EQ(given.GetFieldInfo(f).name, opened.GetFieldInfo(f).name);
        EXPECT_EQ(given.GetFieldValue(f).AsString(), opened.GetFieldValue(f).AsString()) << f;
    }
    EXPECT_EQ(given.GetRecordCount(), 1);
    EXPECT_EQ(given.m_ID, 2);
    EXPECT_EQ(given.m_Name, "g2");
    EXPECT_EQ(given.m_Tsol, 0.5f);
    opened.Close();
    given.Edit();
    given.m_Name = "written";
    given.Update();
    EXPECT_EQ(given.m_Name, "written");
    db_.CommitTrans();
    EXPECT_EQ(Read("SELECT * FROM Glass"), "1:g1:0.500000 2:written:0.500000 3:g3:0.500000 ");
    given.Requery();
    EXPECT_EQ(given.m_Name, "written");
    given.Close();

    // Another program adds a column: the row read anew has a field the known shape lacks, the
    // row read before lacks one of the shape learnt since.
    Fields before = fields;
    std::vector<DaoVariant> beforeValues = values;
    Other("ALTER TABLE Glass ADD COLUMN Extra DOUBLE REAL");
    Other("UPDATE Glass SET Extra = 2.5");
    readRow(2, fields, values);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_FALSE(given.OpenOnRow(AFX_DAO_USE_DEFAULT_TYPE, "", rowidOf(2), fields, values));
    EXPECT_FALSE(given.IsOpen());
    DaoRecordset plain(&db_);
    plain.Open(dbOpenDynaset, "SELECT * FROM Glass WHERE ID = 2");
    ASSERT_EQ(plain.GetFieldCount(), 4);
    EXPECT_DOUBLE_EQ(plain.GetFieldValue("Extra").AsDouble(), 2.5);
    plain.Close();
    given.m_strFilter = "ID=1";
    given.Open();
    ASSERT_EQ(given.GetFieldCount(), 4);
    given.Close();
    given.m_strFilter = "ID=2";
    EXPECT_FALSE(given.OpenOnRow(AFX_DAO_USE_DEFAULT_TYPE, "", rowidOf(2), before, beforeValues));
    ASSERT_TRUE(given.OpenOnRow(AFX_DAO_USE_DEFAULT_TYPE, "", rowidOf(2), fields, values));
    EXPECT_DOUBLE_EQ(given.GetFieldValue("Extra").AsDouble(), 2.5);
    EXPECT_EQ(given.m_Name, "written");
}

namespace {
// Table classes that bind the fields of Glass differently: another subset and order, the
// bracketed form, and a name written into one buffer that holds another name for each object.
class TsolIdRS : public DaoRecordset {
public:
    explicit TsolIdRS(DaoDatabase* db) : DaoRecordset(db) {}
    float m_A = 0;
    std::int32_t m_B = 0;
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Single(pFX, "Tsol", m_A);
        DFX_Long(pFX, "[Glass].[ID]", m_B);
    }
};
class NameIdRS : public DaoRecordset {
public:
    explicit NameIdRS(DaoDatabase* db) : DaoRecordset(db) {}
    std::string m_A;
    std::int32_t m_B = 0;
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Text(pFX, "[Name]", m_A, 50);
        DFX_Long(pFX, "ID", m_B);
    }
};
class NamedFieldRS : public DaoRecordset {
public:
    NamedFieldRS(DaoDatabase* db, const char* field) : DaoRecordset(db) { std::snprintf(s_name, sizeof s_name, "%s", field); }
    static inline char s_name[16] = "";
    double m_Value = 0;
    std::int32_t m_ID = 0;
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "ID", m_ID);
        DFX_Double(pFX, s_name, m_Value);
    }
};
}  // namespace

// New recordsets of classes that bind the same SELECT with other members, in other orders or
// with a name text whose buffer now holds another name, each load every member from its own
// field: on every shape, from rows read and from rows kept, before and after another program
// made the table anew with its columns in another order.
TEST_F(DaoReuseTest, NewSetsOfClassesBindingOneSelectOtherwiseLoadEachMemberFromItsField) {
    db_.Execute("UPDATE Glass SET Tsol = ID / 10.0", dbFailOnError);
    const auto readAll = [this](const std::string& sql, const std::string& filter) {
        std::string text;
        const auto open = [&](DaoRecordset& rs) {
            rs.m_strFilter = filter;
            rs.Open(dbOpenDynaset, sql);
            return !rs.IsEOF();
        };
        {
            GlassRS rs(&db_);
            if (open(rs)) text += std::to_string(rs.m_ID) + ":" + rs.m_Name + ":" + std::to_string(rs.m_Tsol) + " ";
        }
        {
            TsolIdRS rs(&db_);
            if (open(rs)) text += std::to_string(rs.m_B) + ":" + std::to_string(rs.m_A) + " ";
        }
        {
            NameIdRS rs(&db_);
            if (open(rs)) text += std::to_string(rs.m_B) + ":" + rs.m_A + " ";
        }
        for (const char* field : {"Tsol", "ID", "Tsol"}) {
            NamedFieldRS rs(&db_, field);
            if (open(rs)) text += std::to_string(rs.m_ID) + ":" + std::to_string(rs.m_Value) + " ";
        }
        return text;
    };
    const char* expected2 = "2:g2:0.200000 2:0.200000 2:g2 2:0.200000 2:2.000000 2:0.200000 ";
    const char* expected3 = "3:g3:0.300000 3:0.300000 3:g3 3:0.300000 3:3.000000 3:0.300000 ";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as created" : "made anew by another program");
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
            if (inTransaction) db_.BeginTrans();
            for (int twice = 0; twice < 2; ++twice) {
                EXPECT_EQ(readAll("SELECT * FROM Glass", "ID=2"), expected2);
                EXPECT_EQ(readAll("SELECT Tsol, Name, ID FROM Glass", "ID=3"), expected3);
                EXPECT_EQ(readAll("SELECT Name, ID, Tsol FROM Glass WHERE ID = 2", ""), expected2);
                EXPECT_EQ(readAll("SELECT Name, ID, Tsol FROM Glass WHERE ID = 3", ""), expected3);
            }
            if (inTransaction) db_.CommitTrans();
        }
        if (round == 0)
            Other("CREATE TABLE G2 (Name text(50), Tsol single, ID long, CONSTRAINT pk2 PRIMARY KEY (ID));"
                  "INSERT INTO G2 (Tsol, Name, ID) SELECT Tsol, Name, ID FROM Glass; DROP TABLE Glass;"
                  "ALTER TABLE G2 RENAME TO Glass;");
    }
}

// Sets served from the rows kept for one SELECT hold those rows each as its own: an edit, an
// addition and a deletion through one of them leave what the others hold as they read it, the
// rows kept are not changed (the next open reads the table), and a transaction rolled back
// leaves the rows as they were before it.
TEST_F(DaoReuseTest, SetsServedFromKeptRowsHoldThemEachAsItsOwn) {
    const std::string sql = "SELECT * FROM Glass";
    const std::string all = "1:g1:0.500000 2:g2:0.500000 3:g3:0.500000 ";
    const auto held = [](GlassRS& rs) {
        std::string text;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            if (!rs.IsDeleted()) text += std::to_string(rs.m_ID) + ":" + rs.m_Name + ":" + std::to_string(rs.m_Tsol) + " ";
        return text;
    };
    db_.BeginTrans();
    GlassRS a(&db_), b(&db_), c(&db_);
    a.Open(dbOpenDynaset, sql);
    b.Open(dbOpenDynaset, sql);  // from the rows a read
    c.Open(dbOpenDynaset, sql);
    ASSERT_TRUE(b.FindFirst("ID=2"));
    b.Edit();
    b.m_Name = "edited";
    b.Update();
    EXPECT_EQ(held(a), all);
    EXPECT_EQ(held(c), all);
    EXPECT_EQ(held(b), "1:g1:0.500000 2:edited:0.500000 3:g3:0.500000 ");
    const std::string edited = "1:g1:0.500000 2:edited:0.500000 3:g3:0.500000 ";
    EXPECT_EQ(Read(sql), edited);
    {
        GlassRS d(&db_), e(&db_);
        d.Open(dbOpenDynaset, sql);
        e.Open(dbOpenDynaset, sql);  // from the rows d read
        ASSERT_TRUE(d.FindFirst("ID=3"));
        d.Delete();
        d.AddNew();
        d.m_ID = 4;
        d.m_Name = "new";
        d.Update();
        EXPECT_EQ(held(e), edited);
        EXPECT_EQ(e.GetRecordCount(), 3);
        EXPECT_EQ(held(d), "1:g1:0.500000 2:edited:0.500000 4:new:0.000000 ");
    }
    EXPECT_EQ(Read(sql), "1:g1:0.500000 2:edited:0.500000 4:new:0.000000 ");
    EXPECT_EQ(held(a), all);
    db_.Rollback();
    EXPECT_EQ(Read(sql), all);
    db_.BeginTrans();
    EXPECT_EQ(Read(sql), all);
    EXPECT_EQ(Read(sql), all);
    db_.CommitTrans();
}
