// Database object: create/open/close, Execute of Jet statements, query defs, errors.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "DaoTestSupport.h"
#include "FailingWritesVfs.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoTableDef.h"

using namespace fenrik::dao;

namespace {

// Reads one value with plain SQLite, beside the layer.
std::string Scalar(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string r = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) r = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else r = "<none>";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DaoDatabaseTest : public DaoTempDir {
protected:
    void SetUp() override {
        DaoTempDir::SetUp();
        path_ = PathOf("lib.db");
        db_.Create(path_);
    }
    std::string Q(const std::string& sql) {
        db_.Close();
        std::string r = Scalar(path_, sql);
        db_.Open(path_);
        return r;
    }
    std::string path_;
    DaoDatabase db_;
};

TEST_F(DaoDatabaseTest, CreateOpenClose) {
    EXPECT_TRUE(db_.IsOpen());
    EXPECT_TRUE(db_.CanUpdate());
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
    db_.Open(path_, false, true);
    EXPECT_FALSE(db_.CanUpdate());
    EXPECT_THROW(db_.Execute("CREATE TABLE T (ID long)", dbFailOnError), DaoException);
    db_.Close();
    // Create refuses an existing file; Open refuses a missing one.
    DaoDatabase other;
    EXPECT_THROW(other.Create(path_), DaoException);
    try {
        other.Open(PathOf("missing.db"));
        FAIL();
    } catch (const DaoException& e) {
        EXPECT_EQ(e.Code(), DaoErrorCode::FileNotFound);
        EXPECT_EQ(other.Errors().size(), 1u);
    }
}

// A read-only database works on a writable copy in memory until it is ended: what is written
// there is read back there, never reaches the file, and is gone after. A recordset open on the
// file before (a list's, an editor's) stays open on the file throughout and after, and reads
// the file's rows; one opened on the copy is closed with it. A writable database is left as it is.
TEST_F(DaoDatabaseTest, AReadOnlyDatabaseWorksOnACopyInMemoryUntilItEnds) {
    db_.Execute("CREATE TABLE T (ID long, V long)", dbFailOnError);
    db_.Execute("INSERT INTO T (ID, V) VALUES (1, 10)", dbFailOnError);
    EXPECT_FALSE(db_.BeginScratchCopy());  // writable
    db_.Close();
    const std::string before = ReadAll(path_);
    db_.Open(path_, false, true);
    const auto sum = [](DaoRecordset& rs) {
        rs.Requery();
        return rs.GetFieldValue(0).AsInt64();
    };
    for (int type : {dbOpenSnapshot, dbOpenDynaset}) {
        SCOPED_TRACE(type);
        DaoRecordset held(&db_);
        held.Open(type, "SELECT SUM(V) FROM T");
        DaoRecordset row(&db_);
        row.Open(type, "SELECT * FROM T WHERE ID = 1");
        ASSERT_TRUE(db_.BeginScratchCopy());
        EXPECT_TRUE(db_.OnScratchCopy());
        EXPECT_TRUE(db_.CanUpdate());
        db_.Execute("UPDATE T SET V = 20 WHERE ID = 1", dbFailOnError);
        db_.Execute("INSERT INTO T (ID, V) VALUES (2, 30)", dbFailOnError);
        DaoRecordset onCopy(&db_);
        onCopy.Open(dbOpenSnapshot, "SELECT SUM(V) FROM T");
        EXPECT_EQ(onCopy.GetFieldValue(0).AsInt64(), 50);
        EXPECT_EQ(sum(held), 10);
        // The set open on the file writes nothing there.
        EXPECT_FALSE(row.CanUpdate());
        EXPECT_EQ(Scalar(path_, "SELECT SUM(V) FROM T"), "10");
        db_.EndScratchCopy();
        EXPECT_FALSE(onCopy.IsOpen());
        ASSERT_TRUE(held.IsOpen());
        ASSERT_TRUE(row.IsOpen());
        EXPECT_FALSE(db_.OnScratchCopy());
        EXPECT_FALSE(db_.CanUpdate());
        EXPECT_EQ(sum(held), 10);
        EXPECT_EQ(row.GetFieldValue("V").AsInt64(), 10);
        {
            DaoRecordset rs(&db_);
            rs.Open(dbOpenSnapshot, "SELECT SUM(V) FROM T");
            EXPECT_EQ(rs.GetFieldValue(0).AsInt64(), 10);
        }
    }
    db_.Close();
    EXPECT_EQ(ReadAll(path_), before);
    db_.Open(path_);
}

// Table and query definitions follow the same rule as recordsets: one opened on the scratch copy
// (of a table or a query only the copy holds) is closed when the copy ends, one opened on the file
// before stays open and reads the file. Definitions opened on the copy used to stay open after it
// and then read the file in its place.
TEST_F(DaoDatabaseTest, DefinitionsOpenedOnAScratchCopyCloseWithIt) {
    db_.Execute("CREATE TABLE T (ID long, V long)", dbFailOnError);
    db_.Execute("INSERT INTO T (ID, V) VALUES (1, 10)", dbFailOnError);
    db_.Close();
    db_.Open(path_, false, true);
    DaoTableDef onFile(&db_);
    onFile.Open("T");
    ASSERT_TRUE(db_.BeginScratchCopy());
    db_.Execute("CREATE TABLE OnlyOnCopy (ID long)", dbFailOnError);
    db_.Execute("INSERT INTO T (ID, V) VALUES (2, 20)", dbFailOnError);
    DaoTableDef tableOnCopy(&db_);
    tableOnCopy.Open("OnlyOnCopy");
    DaoTableDef fileTableOnCopy(&db_);
    fileTableOnCopy.Open("T");
    EXPECT_EQ(fileTableOnCopy.GetRecordCount(), 2);
    DaoQueryDef made(&db_);
    made.Create("QOnCopy", "SELECT ID FROM T");
    made.Append();
    DaoQueryDef queryOnCopy(&db_);
    queryOnCopy.Open("QOnCopy");
    db_.EndScratchCopy();
    EXPECT_FALSE(tableOnCopy.IsOpen());
    EXPECT_FALSE(fileTableOnCopy.IsOpen());
    EXPECT_FALSE(made.IsOpen());
    EXPECT_FALSE(queryOnCopy.IsOpen());
    ASSERT_TRUE(onFile.IsOpen());
    EXPECT_EQ(onFile.GetRecordCount(), 1);
    db_.Close();
    db_.Open(path_);
}

// Each Jet statement form, what the file holds afterwards.
TEST_F(DaoDatabaseTest, JetStatementsTranslateAndRun) {
    struct Case {
        const char* jet;
        const char* check;   // plain SQLite query on the file
        const char* expect;  // its first value
    };
    const Case cases[] = {
        {"CREATE TABLE Gap (ID long, Name text(50), Vacuum bit, Pressure single, Cnt short, B byte, "
         "Dt Date, Cmt Memo, D double, Path char 255, CONSTRAINT PrimaryKey PRIMARY KEY (ID))",
         "SELECT group_concat(type, '|') FROM pragma_table_info('Gap')",
         "LONG INTEGER|TEXT(50)|BIT INTEGER|SINGLE REAL|SHORT INTEGER|BYTE INTEGER|DATE REAL|MEMO TEXT|DOUBLE REAL|TEXT(255)"},
        {"CREATE INDEX ByName ON Gap (Name DESC)", "SELECT count(*) FROM sqlite_master WHERE name='Gap$ByName'", "1"},
        {"INSERT INTO Gap (ID, Name, Vacuum, Pressure, Cmt) VALUES (1, \"Air\", Yes, 0.1, '0012')",
         "SELECT Name || ',' || Vacuum || ',' || typeof(Cmt) || Cmt FROM Gap WHERE ID=1", "Air,-1,text0012"},
        {"INSERT INTO Gap VALUES (2, 'it''s', No, 101325, 3, 4, #1/2/2000#, Null, 1.5, 'p')",
         "SELECT Vacuum || ',' || Dt FROM Gap WHERE ID=2", "0,36527.0"},
        {"UPDATE Gap SET Gap.Pressure = 0.3 WHERE Name = \"AIR\"", "SELECT Pressure FROM Gap WHERE ID=1", "0.300000011920929"},
        {"ALTER TABLE Gap ADD COLUMN A1 long, A2 text(10)", "SELECT group_concat(name) FROM pragma_table_info('Gap') WHERE name LIKE 'A_'", "A1,A2"},
        {"ALTER TABLE Gap DROP COLUMN A1, A2", "SELECT count(*) FROM pragma_table_info('Gap') WHERE name LIKE 'A_'", "0"},
        {"ALTER TABLE Gap ALTER COLUMN Cnt long", "SELECT type FROM pragma_table_info('Gap') WHERE name='Cnt'", "LONG INTEGER"},
        {"SELECT * INTO Gap2 FROM Gap WHERE 1=0", "SELECT group_concat(type, '|') FROM pragma_table_info('Gap2')",
         "LONG INTEGER|TEXT(50)|BIT INTEGER|SINGLE REAL|LONG INTEGER|BYTE INTEGER|DATE REAL|MEMO TEXT|DOUBLE REAL|TEXT(255)"},
        {"INSERT INTO Gap2 SELECT * FROM Gap", "SELECT count(*) FROM Gap2", "2"},
        {"ALTER TABLE Gap2 ADD PRIMARY KEY (ID, Name)", "SELECT group_concat(name) FROM pragma_table_info('Gap2') WHERE pk>0", "ID,Name"},
        {"CREATE TABLE Wintypes (ID long, Type text(50))", "SELECT count(*) FROM Wintypes", "0"},
        {"INSERT INTO Wintypes VALUES (5, \"Sliding Glass Door\")", "SELECT count(*) FROM Wintypes", "1"},
        {"CREATE TABLE Win (ID long, WintypeID short)", "SELECT count(*) FROM Win", "0"},
        {"INSERT INTO Win VALUES (1, 5)", "SELECT count(*) FROM Win", "1"},
        {"UPDATE Win AS A INNER JOIN Wintypes AS B ON A.WintypeID=B.ID SET A.WintypeID = 17 WHERE B.Type = \"sliding glass door\";",
         "SELECT WintypeID FROM Win", "17"},
        {"CREATE TABLE L (ParentID long, Index Integer, V single)", "SELECT count(*) FROM L", "0"},
        {"INSERT INTO L (ParentID, [Index], V) VALUES (1, 1, 1), (1, 2, 2)", "SELECT count(*) FROM L", "2"},
        {"DELETE * FROM L WHERE ParentID=1 AND (Index < 0 OR Index > 1)", "SELECT group_concat(\"Index\") FROM L", "1"},
        {"Update Gap set Name=RTRIM(Name) WHERE Name like \"a*\"", "SELECT Name FROM Gap WHERE ID=1", "Air"},
        {"Update Gap set Cmt=IIF(ID=1, 'one', 'two')", "SELECT Cmt FROM Gap WHERE ID=2", "two"},
        {"UPDATE (SELECT * FROM Gap WHERE ID = 2) SET Cnt = 7", "SELECT group_concat(ifnull(Cnt, 'n')) FROM Gap", "n,7"},
        {"UPDATE (SELECT G.ID, G.Cnt FROM Gap AS G WHERE G.ID > 0) AS Q SET Cnt = 8 WHERE ID = 1 OR ID = 5",
         "SELECT group_concat(ifnull(Cnt, 'n')) FROM Gap", "8,7"},
        {"UPDATE (Win AS A INNER JOIN Wintypes AS B ON A.WintypeID=B.ID) SET A.WintypeID = 5", "SELECT WintypeID FROM Win", "17"},
        // a left join updates every row, with the joined columns Null where nothing matches
        {"INSERT INTO Win VALUES (2, 5)", "SELECT count(*) FROM Win", "2"},
        {"UPDATE Win AS A LEFT JOIN Wintypes AS B ON A.WintypeID = B.ID SET A.WintypeID = B.ID + 1 WHERE A.ID > 0;",
         "SELECT group_concat(ifnull(WintypeID, 'n')) FROM Win", "n,6"},
        {"CREATE TABLE Auto (ID counter, Name text(20))", "SELECT count(*) FROM Auto", "0"},
        {"INSERT INTO Auto (Name) VALUES ('a'), ('b')", "SELECT group_concat(ID) FROM Auto", "1,2"},
        {"DROP INDEX ByName ON Gap", "SELECT count(*) FROM sqlite_master WHERE name='Gap$ByName'", "0"},
        {"DROP TABLE Gap2", "SELECT count(*) FROM sqlite_master WHERE name='Gap2'", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jet);
        ASSERT_NO_THROW(db_.Execute(c.jet, dbFailOnError));
        EXPECT_EQ(Q(c.check), c.expect);
    }
    // the rows survived the column rebuild and the key order is kept
    EXPECT_EQ(Q("SELECT group_concat(ID) FROM Gap"), "1,2");
}

TEST_F(DaoDatabaseTest, FailingStatementsLeaveTheFileAsItWas) {
    db_.Execute("CREATE TABLE T (ID long, Name text(5), CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
    db_.Execute("INSERT INTO T VALUES (1, 'abc')", dbFailOnError);
    struct Case { const char* jet; std::int32_t code; };
    const Case cases[] = {
        {"INSERT INTO T VALUES (2, 'abcdef')", DaoErrorCode::FieldTooSmall},
        {"INSERT INTO T VALUES (1, 'x')", DaoErrorCode::DuplicateKey},
        {"SELECT * FROM T", DaoErrorCode::CannotExecuteSelect},
        {"ALTER TABLE T ADD COLUMN Name text(5)", DaoErrorCode::EngineError},
        {"ALTER TABLE T ALTER COLUMN Name text(2)", DaoErrorCode::FieldTooSmall},  // would cut 'abc'
        {"ALTER TABLE Nope ALTER COLUMN Name text(2)", DaoErrorCode::ObjectNotFound},
        {"UPDATE T SET Name = 'a' WHERE", DaoErrorCode::SyntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jet);
        try {
            db_.Execute(c.jet, dbFailOnError);
            ADD_FAILURE() << "no error";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), c.code) << e.what();
            ASSERT_FALSE(db_.Errors().empty());
            EXPECT_EQ(db_.Errors().front().code, c.code);
        }
    }
    EXPECT_EQ(Q("SELECT group_concat(ID || Name) FROM T"), "1abc");
    EXPECT_EQ(Q("SELECT type FROM pragma_table_info('T') WHERE name='Name'"), "TEXT(5)");
    // without fail-on-error the offending rows are skipped
    db_.Execute("INSERT INTO T VALUES (2, 'abcdefgh')");
    EXPECT_EQ(db_.GetRecordsAffected(), 0);
    EXPECT_EQ(Q("SELECT count(*) FROM T"), "1");
}

// A commit the file refuses (the disk has no room for the database's pages) throws and ends the
// transaction, inner savepoints and all: the file holds what it held, and the next transaction
// is one of its own, which rolls back and commits as a first one does.
TEST_F(DaoDatabaseTest, ACommitTheFileRefusesEndsTheTransactionAndLeavesTheFileAsItWas) {
    db_.Execute("CREATE TABLE T (ID long, Name text(5), CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
    db_.Execute("INSERT INTO T VALUES (1, 'abc')", dbFailOnError);
    const testing_support::FailingWritesVfs vfs;
    db_.Close();
    db_.Open(path_);
    db_.BeginTrans();
    db_.Execute("UPDATE T SET Name = 'new' WHERE ID = 1", dbFailOnError);
    db_.BeginTrans();
    db_.Execute("INSERT INTO T VALUES (2, 'two')", dbFailOnError);
    db_.CommitTrans();
    testing_support::FailingWritesVfs::FailNextDatabaseWrite();
    try {
        db_.CommitTrans();
        ADD_FAILURE() << "committed";
    } catch (const DaoException& e) {
        EXPECT_EQ(e.Code(), 3026) << e.what();
    }
    EXPECT_EQ(vfs.Failures(), 1);
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(db_.TransactionDepth(), 0);
    EXPECT_FALSE(db_.TableStamp("T"));
    db_.BeginTrans();
    db_.Execute("INSERT INTO T VALUES (3, 'three')", dbFailOnError);
    db_.Rollback();
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(Q("SELECT group_concat(ID || Name) FROM T"), "1abc");
    db_.BeginTrans();
    db_.Execute("INSERT INTO T VALUES (3, 'three')", dbFailOnError);
    db_.CommitTrans();
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(Q("SELECT group_concat(ID || Name) FROM T"), "1abc,3three");
}

// A write the disk fails names the library's file and that it could not be written, not only
// the engine's "disk I/O error"; a full disk is named as such.
TEST_F(DaoDatabaseTest, AWriteTheDiskFailsNamesTheFile) {
    db_.Execute("CREATE TABLE T (ID long, Name text(5), CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
    db_.Execute("INSERT INTO T VALUES (1, 'abc')", dbFailOnError);
    const testing_support::FailingWritesVfs vfs;
    db_.Close();
    db_.Open(path_);
    const std::string file = db_.GetName();
    struct Case {
        int code;
        std::string says;
    };
    const Case cases[] = {{SQLITE_IOERR_WRITE, "The database file '" + file + "' could not be written (disk I/O error)."},
                          {SQLITE_FULL, "The disk is full: the database '" + file + "' could not be written"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        testing_support::FailingWritesVfs::FailNextDatabaseWrite(c.code);
        try {
            db_.Execute("UPDATE T SET Name = 'new' WHERE ID = 1", dbFailOnError);
            ADD_FAILURE() << "written";
        } catch (const DaoException& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(Q("SELECT Name FROM T"), "abc");
    }
}

TEST_F(DaoDatabaseTest, QueryDefsAreStoredAndExpanded) {
    db_.Execute("CREATE TABLE Gap (ID long, Name text(50))", dbFailOnError);
    db_.Execute("INSERT INTO Gap VALUES (-1, 'default')", dbFailOnError);
    db_.Execute("INSERT INTO Gap VALUES (1, 'Air')", dbFailOnError);
    {
        DaoQueryDef qd(&db_);
        EXPECT_THROW(qd.Open("GapQuery"), DaoException);
        qd.Create("GapQuery", "");
        qd.Append();
        qd.SetSQL("SELECT ID, Name FROM Gap WHERE ID > 0;");
        EXPECT_THROW(qd.SetSQL("SELECT FROM WHERE"), DaoException);
        // a query that names a table that does not exist yet is accepted
        DaoQueryDef later(&db_);
        later.Create("Later", "SELECT * FROM NotYet");
        later.Append();
    }
    EXPECT_FALSE(db_.HasTable("GapQuery"));
    EXPECT_TRUE(db_.HasQueryDef("gapquery"));
    EXPECT_EQ(Q("SELECT count(*) FROM sqlite_master WHERE type='view'"), "0");
    db_.Close();
    db_.Open(path_);
    DaoQueryDef qd(&db_);
    qd.Open("GAPQUERY");
    EXPECT_EQ(qd.GetName(), "GapQuery");
    EXPECT_EQ(qd.GetSQL(), "SELECT ID, Name FROM Gap WHERE ID > 0;");
    qd.SetName("GapQuery2");
    EXPECT_FALSE(db_.HasQueryDef("GapQuery"));
    // a saved query inside Jet SQL becomes a sub-select
    db_.Execute("SELECT * INTO Copy FROM GapQuery2", dbFailOnError);
    EXPECT_EQ(Q("SELECT group_concat(ID || Name) FROM Copy"), "1Air");
    db_.DeleteQueryDef("GapQuery2");
    EXPECT_FALSE(db_.HasQueryDef("GapQuery2"));
    EXPECT_EQ(db_.GetQueryDefNames(), std::vector<std::string>{"Later"});
}

TEST_F(DaoDatabaseTest, NamesFromOutsideAreChecked) {
    db_.Execute("CREATE TABLE Glass (ID long, Name text(50))", dbFailOnError);
    EXPECT_EQ(db_.CheckedTableName("GLASS"), "Glass");
    EXPECT_EQ(db_.BracketedTableName("glass"), "[Glass]");
    EXPECT_EQ(db_.CheckedFieldName("glass", "name"), "Name");
    EXPECT_THROW(db_.CheckedTableName("Glass; DROP TABLE Glass"), DaoException);
    EXPECT_THROW(db_.CheckedFieldName("Glass", "x"), DaoException);
    EXPECT_EQ(db_.GetTableDefNames(), std::vector<std::string>{"Glass"});
}

TEST_F(DaoDatabaseTest, ForeignFilesAreRefusedUntouched) {
    struct Case { const char* name; std::string bytes; const char* says; };
    std::string jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    std::string ace(2048, '\x01');
    ace.replace(4, 15, "Standard ACE DB");
    const Case cases[] = {
        {"old.mdb", jet, "Jet"},
        {"new.accdb", ace, "accdb"},
        {"text.db", "just some text, not a database at all", "not a database"},
        {"empty.db", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = PathOf(c.name);
        { std::ofstream(p, std::ios::binary) << c.bytes; }
        const auto before = std::filesystem::last_write_time(p);
        DaoDatabase db;
        try {
            db.Open(p);
            ADD_FAILURE() << "opened";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), DaoErrorCode::UnrecognizedFormat);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(ReadAll(p), c.bytes);
        EXPECT_EQ(std::filesystem::last_write_time(p), before);
        EXPECT_FALSE(std::filesystem::exists(p + "-journal"));
        EXPECT_THROW(DaoDatabase::CompactInPlace(p), DaoException);
        EXPECT_EQ(ReadAll(p), c.bytes);
    }
}

// A compaction that was stopped leaves its copy beside the library: the next opening of the
// library, or the next compaction, removes it with its journal, unless a compaction still
// writes it.
TEST_F(DaoDatabaseTest, TheCopyOfAStoppedCompactionIsRemovedUnlessACompactionWritesIt) {
    db_.Execute("CREATE TABLE T (ID long)", dbFailOnError);
    db_.Execute("INSERT INTO T (ID) VALUES (7)", dbFailOnError);
    db_.Close();
    const std::string copy = path_ + ".compacted.tmp";
    const std::string journal = copy + "-journal";
    const auto leaveCopy = [&] {
        std::filesystem::copy_file(path_, copy, std::filesystem::copy_options::overwrite_existing);
        std::ofstream(journal, std::ios::binary) << std::string(512, '\0');
    };
    // Still being written: a compaction holds the copy.
    leaveCopy();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO T (ID) VALUES (8)", nullptr, nullptr, nullptr), SQLITE_OK);
    db_.Open(path_);
    db_.Close();
    EXPECT_TRUE(std::filesystem::exists(copy));
    try {
        DaoDatabase::CompactInPlace(path_);
        ADD_FAILURE() << "a second compaction of the same file";
    } catch (const DaoException& e) {
        EXPECT_NE(e.Description().find("is being compacted"), std::string::npos) << e.Description();
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(writer);
    // Left by a stopped compaction: opening the library removes it ...
    std::filesystem::remove(journal);
    leaveCopy();
    db_.Open(path_);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(journal));
    db_.Close();
    // ... and so does the next compaction, which leaves the library alone beside nothing.
    leaveCopy();
    DaoDatabase::CompactInPlace(path_);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(Scalar(path_, "SELECT ID FROM T"), "7");
    db_.Open(path_);
}

TEST_F(DaoDatabaseTest, ConnectPasswordIsDroppedAndNeverKept) {
    db_.Close();
    db_.Open(path_, false, false, ";PWD=secret;LANGID=0x0409");
    EXPECT_EQ(db_.GetConnect().find("secret"), std::string::npos);
    EXPECT_EQ(StripConnectPassword(";pwd=abc"), "");
    EXPECT_EQ(StripConnectPassword("ODBC;PWD=x;UID=me"), "ODBC;UID=me;");
    EXPECT_EQ(StripConnectPassword("ODBC; PWD = x ;\tPassword\t=y;UID=me"), "ODBC;UID=me;");
}

}  // namespace

namespace {
// OLE dates: day 0 is 1899-12-30, 1970-01-01 is day 25569.
TEST(DaoDateTest, OleDaysAndTimePoints) {
    using namespace std::chrono;
    EXPECT_DOUBLE_EQ(DaoDate::FromTimePoint(system_clock::time_point{}).oleDays, 25569.0);
    const auto noon = system_clock::time_point{} + hours(24 * 10957 + 12);  // 2000-01-01 12:00 UTC
    EXPECT_DOUBLE_EQ(DaoDate::FromTimePoint(noon).oleDays, 36526.5);
    EXPECT_EQ(DaoDate{36526.5}.ToTimePoint(), noon);
}
}  // namespace
