// Recordsets, field exchange, finds, bookmarks, saved queries, shared connections, table defs
// and compaction.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <thread>
#include <sys/stat.h>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoTableDef.h"

using namespace fenrik::dao;

namespace {

// A table class as the program writes them.
class GlassRS : public DaoRecordset {
public:
    explicit GlassRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 11; }
    std::int32_t m_ID = 0;
    std::int16_t m_Flip = 0;
    std::uint8_t m_Scratch = 0;
    bool m_Vacuum = false;
    float m_Tsol = 0;
    double m_Thickness = 0;
    std::string m_Name;
    std::string m_Comment;
    DaoDate m_Created;
    std::vector<std::uint8_t> m_Blob;
    std::int32_t m_Status = 0;
    std::string GetDefaultSQL() override { return "[Glass]"; }
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "[ID]", m_ID);
        DFX_Short(pFX, "Flip", m_Flip);
        DFX_Byte(pFX, "Scratch", m_Scratch);
        DFX_Bool(pFX, "Vacuum", m_Vacuum);
        DFX_Single(pFX, "Tsol", m_Tsol);
        DFX_Double(pFX, "Thickness", m_Thickness);
        DFX_Text(pFX, "Name", m_Name, 10);
        DFX_Memo(pFX, "Comment", m_Comment);
        DFX_DateTime(pFX, "Created", m_Created);
        DFX_LongBinary(pFX, "Blob", m_Blob);
        DFX_Long(pFX, "Status", m_Status);
        ++exchanges;
    }
    int exchanges = 0;
};

class DaoRecordsetTest : public DaoTempDir {
protected:
    void SetUp() override {
        DaoTempDir::SetUp();
        path_ = PathOf("lib.db");
        db_.Create(path_);
        db_.Execute("CREATE TABLE Glass (ID long, Flip short, Scratch byte, Vacuum bit, Tsol single, Thickness double, "
                    "Name text(10), Comment Memo, Created Date, Blob longbinary, Status long, "
                    "CONSTRAINT PrimaryKey PRIMARY KEY (ID))", dbFailOnError);
        // inserted out of key order
        for (int id : {7, 3, 5, -1, 9})
            db_.Execute("INSERT INTO Glass (ID, Name, Tsol, Status) VALUES (" + std::to_string(id) + ", 'g" + std::to_string(id) + "', 0.5, 0)", dbFailOnError);
        db_.Execute("CREATE TABLE GlassList (ParentID long, Index Integer, ChromicsIndex short, ID long, "
                    "CONSTRAINT pk PRIMARY KEY (ParentID, [Index], ChromicsIndex))", dbFailOnError);
        for (int p = 1; p <= 3; ++p)
            for (int i = 1; i <= 3; ++i)
                for (int c = 0; c <= 1; ++c)
                    db_.Execute("INSERT INTO GlassList VALUES (" + std::to_string(p) + "," + std::to_string(i) + "," + std::to_string(c) + "," + std::to_string(p * 100 + i * 10 + c) + ")", dbFailOnError);
    }
    std::string Scalar(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        std::string r = "<error>";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW)
                r = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            else r = "<none>";
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return r;
    }
    std::string path_;
    DaoDatabase db_;
};

std::vector<std::int32_t> Ids(GlassRS& rs) {
    std::vector<std::int32_t> r;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) r.push_back(rs.m_ID);
    return r;
}

TEST_F(DaoRecordsetTest, NavigationInKeyOrder) {
    GlassRS rs(&db_);
    rs.Open();
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{-1, 3, 5, 7, 9}));
    EXPECT_EQ(rs.GetRecordCount(), 5);
    EXPECT_THROW(rs.MoveNext(), DaoException);  // past the end
    rs.MoveLast();
    EXPECT_EQ(rs.m_ID, 9);
    rs.MovePrev();
    EXPECT_EQ(rs.m_ID, 7);
    EXPECT_EQ(rs.GetAbsolutePosition(), 3);
    rs.MoveFirst();
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    rs.Close();
    // an empty result is at both ends; SQL text, filter and sort
    rs.Open(dbOpenDynaset, "Select * from Glass where ID > 100");
    EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    rs.Close();
    rs.m_strFilter = "ID > 0";
    rs.m_strSort = "ID DESC";
    rs.Open();
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{9, 7, 5, 3}));
    rs.m_strFilter = "ID < 5";
    rs.m_strSort.clear();
    rs.Requery();
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{-1, 3}));
    // the child table comes back in its three-column key order
    DaoRecordset list(&db_);
    list.Open(dbOpenSnapshot, "SELECT * FROM GlassList WHERE ParentID = 2");
    std::vector<std::int32_t> refs;
    for (; !list.IsEOF(); list.MoveNext()) refs.push_back(list.GetFieldValue("id").AsLong());
    EXPECT_EQ(refs, (std::vector<std::int32_t>{210, 211, 220, 221, 230, 231}));
}

TEST_F(DaoRecordsetTest, FieldExchangeRoundTrip) {
    GlassRS rs(&db_);
    rs.Open();
    rs.AddNew();
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_Name));
    rs.m_ID = 42;
    rs.m_Flip = -2;
    rs.m_Scratch = 200;
    rs.m_Vacuum = true;
    rs.m_Tsol = 0.1f;
    rs.m_Thickness = 3.2;
    rs.m_Name = "Clear";
    rs.m_Comment = "0012";
    rs.m_Created = DaoDate{36527.5};
    rs.m_Blob = {1, 2, 3};
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Flip||','||Scratch||','||Vacuum||','||Tsol||','||Name||','||typeof(Comment)||Comment||','||Created||','||hex(Blob) FROM Glass WHERE ID=42"),
              "-2,200,-1,0.100000001490116,Clear,text0012,36527.5,010203");
    // a field never assigned stays Null
    EXPECT_EQ(Scalar("SELECT Status IS NULL FROM Glass WHERE ID=42"), "1");
    ASSERT_TRUE(rs.FindFirst("ID=42"));
    EXPECT_EQ(rs.m_Name, "Clear");
    EXPECT_FLOAT_EQ(rs.m_Tsol, 0.1f);
    EXPECT_TRUE(rs.m_Vacuum);
    EXPECT_EQ(rs.m_Blob, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_Status));
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_Name));
    EXPECT_EQ(rs.GetFieldInfo("tsol").type, DaoFieldType::Single);
    EXPECT_EQ(rs.GetFieldInfo(6).size, 10);
    EXPECT_EQ(rs.GetFieldValue("VACUUM").GetKind(), DaoVariant::Kind::Bool);
    // Edit: a changed member is written, SetFieldNull empties a field
    rs.Edit();
    rs.m_Thickness = 6;
    rs.SetFieldNull(&rs.m_Comment);
    EXPECT_TRUE(rs.IsFieldDirty(&rs.m_Comment));
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Thickness||','||ifnull(Comment,'NULL') FROM Glass WHERE ID=42"), "6.0,NULL");
    EXPECT_TRUE(rs.IsFieldNull(&rs.m_Comment));
    // an emptied text made Null on purpose is written as Null, not as ""
    rs.Edit();
    rs.m_Name.clear();
    rs.SetFieldNull(&rs.m_Name);
    rs.Update();
    EXPECT_EQ(Scalar("SELECT ifnull(Name,'NULL') FROM Glass WHERE ID=42"), "NULL");
    rs.Edit();
    rs.m_Name = "Clear";
    rs.Update();
    // CancelUpdate puts the row back into the members
    rs.Edit();
    rs.m_Name = "changed";
    rs.CancelUpdate();
    EXPECT_EQ(rs.m_Name, "Clear");
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=42"), "Clear");
}

TEST_F(DaoRecordsetTest, ExplicitDirtyMarkingWritesOnlyMarkedFields) {
    GlassRS rs(&db_);
    rs.m_bCheckCacheForDirtyFields = false;
    rs.Open();
    ASSERT_TRUE(rs.FindFirst("ID=5"));
    rs.Edit();
    rs.m_Name = "marked";
    rs.m_Thickness = 99;  // assigned but not marked: not written
    rs.SetFieldNull(&rs.m_Name, false);
    rs.SetFieldDirty(&rs.m_Name);
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Name||','||ifnull(Thickness,'NULL') FROM Glass WHERE ID=5"), "marked,NULL");
}

TEST_F(DaoRecordsetTest, TextLimitIsRefusedOnUpdate) {
    GlassRS rs(&db_);
    rs.Open();
    ASSERT_TRUE(rs.FindFirst("ID=3"));
    rs.Edit();
    rs.m_Name = "eleven chrs";
    try {
        rs.Update();
        FAIL() << "no error";
    } catch (const DaoException& e) {
        EXPECT_EQ(e.Code(), DaoErrorCode::FieldTooSmall);
        EXPECT_NE(std::string(e.what()).find("Name"), std::string::npos);
    }
    EXPECT_EQ(rs.GetEditMode(), dbEditInProgress);
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=3"), "g3");
    rs.m_Name = "ten chars!";  // exactly the limit, in characters
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=3"), "ten chars!");
    rs.Edit();
    rs.m_Name = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4";  // 10 characters, 20 bytes
    EXPECT_NO_THROW(rs.Update());
    // the other limits of the column types
    rs.Edit();
    rs.SetFieldValue("Flip", DaoVariant(std::int32_t(40000)));
    EXPECT_THROW(rs.Update(), DaoException);
    rs.CancelUpdate();
}

// A number that only rounds past a column's range (or is no number) must not wrap around.
TEST_F(DaoRecordsetTest, NumbersRoundingPastTheColumnRangeAreRefused) {
    const struct {
        const char* field;
        double value;
    } cases[] = {
        {"Flip", 32767.5}, {"Flip", -32768.5}, {"Flip", std::nan("")}, {"Scratch", 255.5},
        {"Scratch", -0.5}, {"Status", 2147483647.5}, {"Status", -2147483648.5}, {"Status", std::nan("")},
    };
    GlassRS rs(&db_);
    rs.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        ASSERT_TRUE(rs.FindFirst("ID=3"));
        const std::string before = Scalar(std::string("SELECT ") + c.field + " FROM Glass WHERE ID=3");
        rs.Edit();
        rs.SetFieldValue(c.field, DaoVariant(c.value));
        EXPECT_THROW(rs.Update(), DaoException);
        rs.CancelUpdate();
        EXPECT_EQ(Scalar(std::string("SELECT ") + c.field + " FROM Glass WHERE ID=3"), before);
    }
    // a value that rounds to the limit itself is taken
    ASSERT_TRUE(rs.FindFirst("ID=3"));
    rs.Edit();
    rs.SetFieldValue("Flip", DaoVariant(32766.6));
    rs.SetFieldValue("Scratch", DaoVariant(-0.4));
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Flip FROM Glass WHERE ID=3"), "32767");
    EXPECT_EQ(Scalar("SELECT Scratch FROM Glass WHERE ID=3"), "0");
}

// Criteria, text values and numbers held as text read and write a decimal point whatever the
// program's locale.
TEST_F(DaoRecordsetTest, NumbersKeepTheDecimalPointInADecimalCommaLocale) {
    db_.Execute("UPDATE Glass SET Thickness = ID / 2.0", dbFailOnError);  // 1.5, 2.5, 3.5, 4.5 and -0.5
    CommaLocaleScope comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    GlassRS rs(&db_);
    rs.Open();
    ASSERT_TRUE(rs.FindFirst("Thickness > 2.6"));
    EXPECT_EQ(rs.m_ID, 7);
    ASSERT_TRUE(rs.FindFirst("Thickness = 2.5"));
    EXPECT_EQ(rs.m_ID, 5);
    rs.Edit();
    rs.SetFieldValue("Comment", DaoVariant(0.25));  // a number into a text column
    rs.SetFieldValue("Thickness", DaoVariant("6.75"));  // a text into a number column
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Comment FROM Glass WHERE ID=5"), "0.25");
    EXPECT_EQ(Scalar("SELECT Thickness FROM Glass WHERE ID=5"), "6.75");
    ASSERT_TRUE(rs.FindFirst("Comment = 0.25"));
    EXPECT_EQ(rs.m_ID, 5);
}

TEST_F(DaoRecordsetTest, FindWithJetCriteria) {
    DaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, "GlassList");
    struct Case { const char* criteria; std::int32_t id; };
    const Case first[] = {
        {"ID=211", 211},
        {"ParentID=3 and Index=2", 320},
        {"ParentID=3 and Index=2 and ChromicsIndex = 1", 321},
        {"ID >= 300 AND ChromicsIndex=0", 310},
        {"[GlassList].[ParentID] = 2 AND NOT ([Index] < 3)", 230},
        {"ParentID IN (2, 3) AND ID BETWEEN 215 AND 225", 220},
        {"(ParentID=1 OR ParentID=3) AND Index=3", 130},
        {"ID = 100 + 2*10 + 1", 121},
    };
    for (const Case& c : first) {
        SCOPED_TRACE(c.criteria);
        ASSERT_TRUE(rs.FindFirst(c.criteria));
        EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), c.id);
    }
    ASSERT_TRUE(rs.FindLast("ParentID=1"));
    EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 131);
    ASSERT_TRUE(rs.FindPrev("ParentID=1"));
    EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 130);
    ASSERT_TRUE(rs.FindNext("ChromicsIndex=1"));
    EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 131);
    // a miss keeps the row
    EXPECT_FALSE(rs.FindNext("ParentID=1"));
    EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 131);
    EXPECT_THROW(rs.FindFirst("Nope=1"), DaoException);
    EXPECT_THROW(rs.FindFirst("ID = "), DaoException);
    // an integer beyond 64 bits is a large number, not a crash
    EXPECT_FALSE(rs.FindFirst("ID = 99999999999999999999999"));
    EXPECT_TRUE(rs.FindFirst("ID < 99999999999999999999999"));

    // text compares without case; like wildcards; Null never equals
    GlassRS g(&db_);
    g.Open();
    EXPECT_TRUE(g.FindFirst("Name = 'G7'"));
    EXPECT_EQ(g.m_ID, 7);
    EXPECT_TRUE(g.FindFirst("Name like \"G?\" and ID > 5"));
    EXPECT_EQ(g.m_ID, 7);
    EXPECT_TRUE(g.FindFirst("Comment is null and Name like '*9'"));
    EXPECT_EQ(g.m_ID, 9);
    EXPECT_FALSE(g.FindFirst("Comment = ''"));
    // user text goes in as a literal, whatever it holds
    EXPECT_FALSE(g.FindFirst("Name = " + JetStringLiteral("x' OR ID > 0 OR Name = '")));
    EXPECT_TRUE(g.FindFirst("Name = " + JetStringLiteral("G3")));
    EXPECT_TRUE(g.FindFirst("Vacuum = No OR Vacuum Is Null"));
}

TEST_F(DaoRecordsetTest, CaseInsensitiveSqlAndSingleRounding) {
    db_.Execute("UPDATE Glass SET Tsol = 0.7 WHERE Name = 'G5'", dbFailOnError);
    EXPECT_EQ(Scalar("SELECT Tsol FROM Glass WHERE ID=5"), "0.699999988079071");
    GlassRS rs(&db_);
    rs.m_strFilter = "Name = \"g5\" OR Name LIKE 'G3'";
    rs.Open();
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{3, 5}));
    rs.MoveFirst();
    rs.Edit();
    rs.SetFieldValue("Tsol", DaoVariant(0.3));
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Tsol FROM Glass WHERE ID=3"), "0.300000011920929");
    EXPECT_FLOAT_EQ(rs.m_Tsol, 0.3f);
}

// A bookmark belongs to its set alone, also where two threads each open their first set (the sets
// of every thread are told apart).
TEST_F(DaoRecordsetTest, ABookmarkOfASetOpenedOnAnotherThreadIsRefused) {
    GlassRS a(&db_), b(&db_);
    DaoBookmark fromA;
    std::thread([&] {
        a.Open();
        ASSERT_TRUE(a.FindFirst("ID=5"));
        fromA = a.GetBookmark();
    }).join();
    std::thread([&] { b.Open(); }).join();
    ASSERT_TRUE(b.FindFirst("ID=5"));
    EXPECT_NE(b.GetBookmark(), fromA);
    b.MoveFirst();
    EXPECT_THROW(b.SetBookmark(fromA), DaoException);
    a.SetBookmark(fromA);
    EXPECT_EQ(a.m_ID, 5);
}

TEST_F(DaoRecordsetTest, BookmarksAndDelete) {
    GlassRS rs(&db_);
    rs.Open();
    ASSERT_TRUE(rs.FindFirst("ID=5"));
    const DaoBookmark five = rs.GetBookmark();
    rs.MoveLast();
    rs.SetBookmark(five);
    EXPECT_EQ(rs.m_ID, 5);
    rs.Delete();
    EXPECT_TRUE(rs.IsDeleted());
    EXPECT_THROW(rs.GetFieldValue("ID"), DaoException);
    EXPECT_THROW(rs.SetBookmark(five), DaoException);
    rs.MoveNext();
    EXPECT_EQ(rs.m_ID, 7);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{-1, 3, 7, 9}));
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass"), "4");
    // a bookmark of an earlier run of the SQL is refused
    rs.MoveFirst();
    const DaoBookmark first = rs.GetBookmark();
    rs.Requery();
    EXPECT_THROW(rs.SetBookmark(first), DaoException);
    // delete everything the way the table classes do it
    while (!rs.IsEOF()) {
        rs.Delete();
        rs.MoveFirst();
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass"), "0");
    // a new row goes to the end; the current row stays
    rs.AddNew();
    rs.m_ID = 1;
    rs.Update();
    rs.AddNew();
    rs.m_ID = 2;
    rs.Update();
    EXPECT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{1, 2}));
}

// Past the materialize limit a dynaset keeps rowids only; it must behave the same.
TEST_F(DaoRecordsetTest, LargeDynasetsBehaveTheSame) {
    struct Limit {
        Limit() { DaoRecordset::s_materializeLimit = 2; }
        ~Limit() { DaoRecordset::s_materializeLimit = saved; }
        std::size_t saved = DaoRecordset::s_materializeLimit;
    } limit;
    GlassRS rs(&db_);
    rs.Open();
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{-1, 3, 5, 7, 9}));
    rs.MoveLast();
    rs.MovePrev();
    EXPECT_EQ(rs.m_ID, 7);
    ASSERT_TRUE(rs.FindFirst("Name = 'G5' and Tsol > 0.4"));
    EXPECT_EQ(rs.m_ID, 5);
    const DaoBookmark five = rs.GetBookmark();
    ASSERT_TRUE(rs.FindNext("ID > 0"));
    EXPECT_EQ(rs.m_ID, 7);
    ASSERT_TRUE(rs.FindPrev("ID > 0"));
    EXPECT_EQ(rs.m_ID, 5);
    ASSERT_TRUE(rs.FindLast("Name like 'g*'"));
    EXPECT_EQ(rs.m_ID, 9);
    EXPECT_FALSE(rs.FindFirst("ID = 4"));
    EXPECT_EQ(rs.m_ID, 9);
    rs.SetBookmark(five);
    rs.Edit();
    rs.m_Name = "five";
    rs.Update();
    EXPECT_EQ(rs.m_Name, "five");
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=5"), "five");
    rs.Delete();
    rs.AddNew();
    rs.m_ID = 20;
    rs.m_Name = "twenty";
    rs.Update();
    ASSERT_TRUE(rs.FindFirst("ID=20"));
    EXPECT_EQ(rs.m_Name, "twenty");
    EXPECT_EQ(Ids(rs), (std::vector<std::int32_t>{-1, 3, 7, 9, 20}));
    // an append-only dynaset shows only its own rows, and many added rows are kept as rowids
    {
        GlassRS add(&db_);
        add.Open(dbOpenDynaset, "", dbAppendOnly);
        EXPECT_EQ(add.GetRecordCount(), 0);
        for (std::int32_t id = 30; id < 40; ++id) {
            add.AddNew();
            add.m_ID = id;
            add.m_Name = "n" + std::to_string(id);
            add.Update();
        }
        EXPECT_EQ(add.GetRecordCount(), 10);
        add.MoveLast();
        EXPECT_EQ(add.m_Name, "n39");
    }
    // a change made through another recordset shows when the row becomes current
    db_.Execute("UPDATE Glass SET Name = 'other' WHERE ID = 3", dbFailOnError);
    ASSERT_TRUE(rs.FindFirst("ID=3"));
    EXPECT_EQ(rs.m_Name, "other");
    rs.Edit();
    rs.m_Name = "eleven chrs";
    EXPECT_THROW(rs.Update(), DaoException);
}

TEST_F(DaoRecordsetTest, SnapshotsAndForwardOnlyAreReadOnly) {
    GlassRS snap(&db_);
    snap.Open(dbOpenSnapshot);
    EXPECT_FALSE(snap.CanUpdate());
    EXPECT_THROW(snap.Edit(), DaoException);
    GlassRS fwd(&db_);
    fwd.Open(dbOpenForwardOnly, "SELECT * from Glass where ID > 0");
    std::vector<std::int32_t> ids;
    fwd.MoveFirst();  // allowed while on the first row
    for (; !fwd.IsEOF(); fwd.MoveNext()) ids.push_back(fwd.m_ID);
    EXPECT_THROW(fwd.MoveFirst(), DaoException);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 5, 7, 9}));
    EXPECT_THROW(fwd.MovePrev(), DaoException);
    EXPECT_THROW(fwd.FindFirst("ID=3"), DaoException);
    // joins are read-only, their columns keep their sources
    DaoRecordset join(&db_);
    join.Open(dbOpenDynaset, "SELECT G.ID, L.ParentID FROM Glass G INNER JOIN GlassList L ON G.ID = L.ParentID");
    EXPECT_FALSE(join.CanUpdate());
    EXPECT_EQ(join.GetFieldInfo("ParentID").sourceTable, "GlassList");
}

// A row of an aggregate stands for no row of the table: such a set cannot change the table.
// An edit of a row that another recordset has deleted meanwhile is an error, not a silent no-op.
TEST_F(DaoRecordsetTest, UpdateOfARowDeletedElsewhereFails) {
    GlassRS editor(&db_), remover(&db_);
    editor.Open();
    remover.Open();
    ASSERT_TRUE(editor.FindFirst("ID=3"));
    ASSERT_TRUE(remover.FindFirst("ID=3"));
    remover.Delete();
    editor.Edit();
    editor.m_Name = "lost";
    try {
        editor.Update();
        FAIL() << "no error";
    } catch (const DaoException& e) {
        EXPECT_EQ(e.Code(), DaoErrorCode::RecordDeleted);
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass WHERE ID=3 OR Name='lost'"), "0");
}

TEST_F(DaoRecordsetTest, AggregateSetsAreReadOnly) {
    for (const char* sql : {"SELECT Count(*) AS N FROM Glass", "SELECT Max(ID) FROM Glass WHERE ID > 0",
                            "SELECT Sum(Status) + 1 AS S FROM Glass"}) {
        SCOPED_TRACE(sql);
        DaoRecordset rs(&db_);
        rs.Open(dbOpenDynaset, sql);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_FALSE(rs.CanUpdate());
        EXPECT_THROW(rs.Delete(), DaoException);
        EXPECT_THROW(rs.AddNew(), DaoException);
        EXPECT_EQ(Scalar("SELECT count(*) FROM Glass"), "5");
    }
}

TEST_F(DaoRecordsetTest, UpdatesThroughSingleTableQueryGoToItsTable) {
    DaoQueryDef qd(&db_);
    qd.Create("GlassQuery", "SELECT A.ID, A.Name AS Title, A.Tsol FROM Glass A WHERE A.ID>0");
    qd.Append();
    DaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, "GlassQuery");
    ASSERT_TRUE(rs.CanUpdate());
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_EQ(rs.GetFieldValue(0).AsLong(), 3);  // key order through the query
    ASSERT_TRUE(rs.FindFirst("Title = 'g7'"));
    rs.Edit();
    rs.SetFieldValue("Title", DaoVariant("seven"));
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=7"), "seven");
    rs.AddNew();
    rs.SetFieldValue("ID", DaoVariant(std::int32_t(11)));
    rs.SetFieldValue("Title", DaoVariant("eleven"));
    rs.Update();
    EXPECT_EQ(Scalar("SELECT Name FROM Glass WHERE ID=11"), "eleven");
    ASSERT_TRUE(rs.FindFirst("ID=3"));
    rs.Delete();
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass WHERE ID=3"), "0");
    // and through a query on a query, with its own filter
    DaoQueryDef q2(&db_);
    q2.Create("Bright", "select * from GlassQuery where Tsol >= 0.5");
    q2.Append();
    DaoRecordset r2(&db_);
    r2.m_strFilter = "Title like 's*'";
    r2.Open(dbOpenDynaset, "Bright");
    ASSERT_EQ(r2.GetRecordCount(), 1);
    r2.Edit();
    r2.SetFieldValue("Tsol", DaoVariant(0.25f));
    r2.Update();
    EXPECT_EQ(Scalar("SELECT Tsol FROM Glass WHERE ID=7"), "0.25");
}

TEST_F(DaoRecordsetTest, OneConnectionPerFileSoTransactionsSpanRecordsets) {
    DaoDatabase other;
    other.Open(PathOf("./lib.db"));  // another spelling of the same file
    GlassRS a(&db_);
    GlassRS b(&other);
    a.Open();
    b.Open();
    db_.BeginTrans();
    a.AddNew();
    a.m_ID = 100;
    a.Update();
    b.AddNew();
    b.m_ID = 101;
    b.Update();  // no lock wait: the same connection
    EXPECT_TRUE(other.InTransaction());
    db_.Rollback();
    b.Requery();
    EXPECT_FALSE(b.FindFirst("ID=100 OR ID=101"));
    db_.BeginTrans();
    a.AddNew();
    a.m_ID = 102;
    a.Update();
    other.CommitTrans();
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass WHERE ID=102"), "1");
    // nested transactions: the inner one rolls back alone
    db_.BeginTrans();
    db_.Execute("INSERT INTO Glass (ID) VALUES (103)", dbFailOnError);
    other.BeginTrans();
    db_.Execute("INSERT INTO Glass (ID) VALUES (104)", dbFailOnError);
    other.Rollback();
    db_.CommitTrans();
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(Scalar("SELECT group_concat(ID) FROM Glass WHERE ID > 102"), "103");
    EXPECT_THROW(db_.CommitTrans(), DaoException);
    // a read-only object on the same file writes nothing
    DaoDatabase reader;
    reader.Open(path_, false, true);
    GlassRS ro(&reader);
    ro.Open();
    EXPECT_FALSE(ro.CanUpdate());
    EXPECT_THROW(reader.Execute("DELETE FROM Glass", dbFailOnError), DaoException);
    // closing a database closes what was opened on it, not the others
    db_.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_THROW(a.MoveFirst(), DaoException);
    EXPECT_TRUE(b.IsOpen());
    b.Requery();
    EXPECT_TRUE(b.FindFirst("ID=102"));
}

TEST_F(DaoRecordsetTest, TableDefFieldsIndexesAndRename) {
    db_.Execute("CREATE INDEX ByName ON Glass (Name)", dbFailOnError);
    DaoTableDef td(&db_);
    td.Open("glass");
    EXPECT_EQ(td.GetName(), "Glass");
    EXPECT_EQ(td.GetRecordCount(), 5);
    ASSERT_EQ(td.GetFieldCount(), 11);
    const DaoFieldType types[] = {DaoFieldType::Long, DaoFieldType::Integer, DaoFieldType::Byte, DaoFieldType::Boolean,
                                  DaoFieldType::Single, DaoFieldType::Double, DaoFieldType::Text, DaoFieldType::Memo,
                                  DaoFieldType::Date, DaoFieldType::LongBinary, DaoFieldType::Long};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(td.GetFieldInfo(i).type, types[i]) << i;
    ASSERT_EQ(td.GetIndexCount(), 2);
    EXPECT_TRUE(td.GetIndexInfo(0).primary);
    EXPECT_EQ(td.GetIndexInfo(0).fields[0].name, "ID");
    EXPECT_EQ(td.GetIndexInfo(1).name, "ByName");
    td.RenameField("Tsol", "Tsol1");
    EXPECT_EQ(Scalar("SELECT Tsol1 FROM Glass WHERE ID=7"), "0.5");
    EXPECT_THROW(td.RenameField("Missing", "X"), DaoException);
    EXPECT_THROW(td.RenameField("Name", "Tsol1"), DaoException);
    EXPECT_EQ(Scalar("SELECT count(*) FROM pragma_table_info('Glass')"), "11");
    // the indexes of a table copied onto an empty copy of it
    db_.Execute("SELECT * INTO GlassCopy FROM Glass WHERE 1=0;", dbFailOnError);
    DaoTableDef copy(&db_);
    copy.Open("GlassCopy");
    EXPECT_EQ(copy.GetIndexCount(), 0);
    for (int i = 0; i < td.GetIndexCount(); ++i) copy.CreateIndex(td.GetIndexInfo(i));
    EXPECT_EQ(copy.GetIndexCount(), 2);
    EXPECT_TRUE(copy.GetIndexInfo("PrimaryKey").primary);
    EXPECT_THROW(db_.Execute("INSERT INTO GlassCopy (ID) VALUES (1), (1)", dbFailOnError), DaoException);
    copy.DeleteIndex("ByName");
    EXPECT_EQ(copy.GetIndexCount(), 1);
    // a table def closes with its database
    db_.Close();
    EXPECT_FALSE(td.IsOpen());
}

TEST_F(DaoRecordsetTest, CompactionReplacesTheFileAndKeepsEveryRow) {
    db_.Execute("CREATE TABLE Big (ID long, Payload Memo, CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
    {
        DaoRecordset rs(&db_);
        rs.Open(dbOpenDynaset, "Big");
        db_.BeginTrans();
        for (std::int32_t i = 0; i < 2000; ++i) {
            rs.AddNew();
            rs.SetFieldValue("ID", DaoVariant(i));
            rs.SetFieldValue("Payload", DaoVariant(std::string(500, 'x')));
            rs.Update();
        }
        db_.CommitTrans();
    }
    db_.Execute("DELETE FROM Big WHERE ID >= 100", dbFailOnError);
    DaoQueryDef qd(&db_);
    qd.Create("BigQuery", "SELECT * FROM Big");
    qd.Append();
    EXPECT_THROW(DaoDatabase::CompactInPlace(path_), DaoException);  // still open
    db_.Close();
    ::chmod(path_.c_str(), 0600);
    struct stat before{};
    ::stat(path_.c_str(), &before);
    DaoDatabase::CompactInPlace(path_);
    struct stat after{};
    ::stat(path_.c_str(), &after);
    EXPECT_LT(after.st_size, before.st_size / 4);
    EXPECT_EQ(after.st_mode & 0777, 0600u);  // the permissions of the original
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
    EXPECT_EQ(Scalar("SELECT count(*) || ',' || sum(length(Payload)) FROM Big"), "100,50000");
    EXPECT_EQ(Scalar("SELECT count(*) FROM Glass"), "5");
    db_.Open(path_);
    EXPECT_TRUE(db_.HasQueryDef("BigQuery"));
    // a compacted copy beside the file
    db_.Close();
    DaoDatabase::CompactDatabase(path_, PathOf("copy.db"));
    EXPECT_THROW(DaoDatabase::CompactDatabase(path_, PathOf("copy.db")), DaoException);
}

}  // namespace

namespace {
// The IDs of every row a criteria finds, first to last; "error" when the find refuses it.
std::vector<std::string> Finds(DaoRecordset& rs, const std::string& criteria) {
    std::vector<std::string> ids;
    try {
        for (bool found = rs.FindFirst(criteria); found; found = rs.FindNext(criteria)) ids.push_back(rs.GetFieldValue("ID").AsString());
    } catch (const DaoException& e) {
        ids.push_back("error " + std::to_string(e.Code()));
    }
    return ids;
}
}  // namespace

// Criteria of comparisons with whole numbers find what the same criteria in parentheses (read by
// the parser) find, whatever the spacing, case, operator and numbers; near forms too.
TEST_F(DaoRecordsetTest, NumberCriteriaFindWhatTheParserFinds) {
    DaoRecordset list(&db_), glass(&db_);
    list.Open(dbOpenDynaset, "[GlassList]");
    glass.Open(dbOpenDynaset, "[Glass]");
    const std::vector<std::string> texts = {
        "ID=211", "id = 211", " ID=211 ", "ParentID=1 and Index=2", "ParentID=2 AND Index=3 and ChromicsIndex = 1",
        "ParentID=3\tand\tIndex=1", "Index<>2", "Index != 2", "Index<=2", "Index>=2", "Index<2", "Index>2",
        "Index = 002", "ParentID=1  and   Index=3", "ID=999999999999999999", "ID=9999999999999999999", "ParentID=1 and",
        "ID=-1", "ID=111.0", "ID=1e2", "ParentID=1 or Index=2", "Index=2and ParentID=1", "[Index]=2", "Index==2",
        "Index=<2", "Nope=1", "ParentID=1 and Nope=2", "and=1", "Index=2 andParentID=1", "Index =2 AND  ParentID= 3"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::vector<std::string> parsed = Finds(list, "(" + text + ")");
        // the first time (the form is new) and again (known)
        EXPECT_EQ(Finds(list, text), parsed);
        EXPECT_EQ(Finds(list, text), parsed);
    }
    // a text field compared with a number, and a set of another shape with a field of the same name
    for (const std::string& text : {"Name=7", "Status=0 and ID>3", "ID=5", "id<>5"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Finds(glass, text), Finds(glass, "(" + std::string(text) + ")"));
    }
    EXPECT_EQ(Finds(list, "ParentID=2 and Index=3 and ChromicsIndex=1"), std::vector<std::string>{"231"});
}
