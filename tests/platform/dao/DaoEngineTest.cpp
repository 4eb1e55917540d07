// The engine option dbMaxLocksPerFile: the most rows one transaction may change. A write that
// would go beyond it is refused with error 3052 and leaves nothing of itself; rolling the
// transaction back leaves the file as it was.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The option as the program starts with it, put back after each test.
class DaoEngineTest : public DaoTempDir {
protected:
    void SetUp() override {
        DaoTempDir::SetUp();
        path_ = PathOf("lib.db");
        db_.Create(path_);
        db_.Execute("CREATE TABLE T (ID long, V long, CONSTRAINT pk PRIMARY KEY (ID))", dbFailOnError);
        for (int i = 1; i <= 4; ++i)
            db_.Execute("INSERT INTO T VALUES (" + std::to_string(i) + ", 0)", dbFailOnError);
    }
    void TearDown() override {
        DaoEngine::SetOption(dbMaxLocksPerFile, DaoEngine::kDefaultMaxLocksPerFile);
        if (db_.IsOpen()) db_.Close();
        DaoTempDir::TearDown();
    }
    long long Rows(const std::string& where = "1=1") {
        DaoRecordset rs(&db_);
        rs.Open(dbOpenSnapshot, "SELECT COUNT(*) FROM T WHERE " + where);
        return rs.GetFieldValue(0).AsInt64();
    }
    std::string path_;
    DaoDatabase db_;
};

TEST_F(DaoEngineTest, TheOptionStartsAt9500AndRefusesWhatItCannotBe) {
    EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 9500);
    DaoEngine::SetOption(dbMaxLocksPerFile, 50000);
    EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 50000);
    struct Case {
        std::int32_t option, value;
    };
    for (const Case c : {Case{61, 10}, Case{dbMaxLocksPerFile, 0}, Case{dbMaxLocksPerFile, -5}}) {
        SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.value));
        try {
            DaoEngine::SetOption(c.option, c.value);
            ADD_FAILURE() << "set";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), 3001);
            EXPECT_EQ(e.Source(), "DAO.DBEngine");
        }
    }
    EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 50000);
    EXPECT_THROW(DaoEngine::GetOption(61), DaoException);
}

// With a limit of 6 rows, 4 rows are changed in a transaction; then each kind of write that
// would take the count beyond 6 is refused with 3052 and leaves no change of its own, while the
// rows changed before stay in the transaction. Rolled back, the file is as it was.
TEST_F(DaoEngineTest, AWriteBeyondTheLimitIsRefusedAndLeavesNothingOfItself) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const std::vector<Case> cases = {
        {"a statement of three rows", [&] { db_.Execute("INSERT INTO T SELECT ID + 100, 1 FROM T WHERE ID <= 3", dbFailOnError); }},
        {"a statement of every row", [&] { db_.Execute("UPDATE T SET V = 9", dbFailOnError); }},
        {"a recordset's add, one row too many",
         [&] {
             db_.Execute("INSERT INTO T VALUES (50, 1)", dbFailOnError);
             db_.Execute("INSERT INTO T VALUES (51, 1)", dbFailOnError);
             DaoRecordset rs(&db_);
             rs.Open(dbOpenDynaset, "SELECT * FROM T");
             rs.AddNew();
             rs.SetFieldValue("ID", DaoVariant(static_cast<std::int32_t>(52)));
             rs.SetFieldValue("V", DaoVariant(static_cast<std::int32_t>(1)));
             rs.Update();
         }},
        {"a recordset's edit",
         [&] {
             db_.Execute("UPDATE T SET V = 2 WHERE ID <= 2", dbFailOnError);
             DaoRecordset rs(&db_);
             rs.Open(dbOpenDynaset, "SELECT * FROM T WHERE ID = 3");
             rs.Edit();
             rs.SetFieldValue("V", DaoVariant(static_cast<std::int32_t>(7)));
             rs.Update();
         }},
        {"a recordset's delete",
         [&] {
             db_.Execute("UPDATE T SET V = 2 WHERE ID <= 2", dbFailOnError);
             DaoRecordset rs(&db_);
             rs.Open(dbOpenDynaset, "SELECT * FROM T WHERE ID = 4");
             rs.Delete();
         }},
    };
    db_.Close();
    const std::string before = ReadAll(path_);
    db_.Open(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaoEngine::SetOption(dbMaxLocksPerFile, 6);
        db_.BeginTrans();
        db_.Execute("UPDATE T SET V = 1", dbFailOnError);  // 4 rows
        try {
            c.write();
            ADD_FAILURE() << "written";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), 3052);
            EXPECT_EQ(e.Description(), "File sharing lock count exceeded. Increase MaxLocksPerFile registry entry.");
            ASSERT_FALSE(db_.Errors().empty());
            EXPECT_EQ(db_.Errors().front().code, 3052);
        }
        EXPECT_TRUE(db_.InTransaction());
        // Nothing of the refused write: no row added, none changed to 7 or 9, none deleted.
        EXPECT_EQ(Rows("ID < 50"), 4);
        EXPECT_EQ(Rows("V IN (7, 9)"), 0);
        EXPECT_EQ(Rows("ID > 100 OR ID = 52"), 0);
        db_.Rollback();
        db_.Close();
        EXPECT_TRUE(ReadAll(path_) == before);
        db_.Open(path_);
    }
}

// The limit counts the rows of the present transaction alone: rows written outside one, rows of a
// transaction ended, and rows of an inner level rolled back count no more.
TEST_F(DaoEngineTest, OnlyTheRowsOfThePresentTransactionCount) {
    DaoEngine::SetOption(dbMaxLocksPerFile, 4);
    for (int k = 0; k < 3; ++k) db_.Execute("UPDATE T SET V = V + 1", dbFailOnError);  // no transaction
    db_.BeginTrans();
    db_.Execute("UPDATE T SET V = V + 1", dbFailOnError);
    db_.CommitTrans();
    db_.BeginTrans();
    db_.Execute("UPDATE T SET V = V + 1 WHERE ID <= 2", dbFailOnError);
    db_.BeginTrans();
    db_.Execute("UPDATE T SET V = V + 1 WHERE ID <= 2", dbFailOnError);
    db_.Rollback();
    db_.Execute("UPDATE T SET V = V + 1 WHERE ID >= 3", dbFailOnError);  // 2 + 2: at the limit
    EXPECT_THROW(db_.Execute("UPDATE T SET V = V + 1 WHERE ID = 1", dbFailOnError), DaoException);
    db_.CommitTrans();
    EXPECT_EQ(Rows("V = 5"), 4);
}

// A run raises the limit for its life and puts back what was there on every way out; work that
// may run inside another run's transaction (a glass imported by the KORV update) leaves that
// run's limit in force, so that what truly passes it is still refused with 3052.
TEST_F(DaoEngineTest, ARunRaisesTheLimitForItsLifeButNotInsideAnotherRunsTransaction) {
    DaoEngine::SetOption(dbMaxLocksPerFile, 6);
    {
        const LockLimitForRun run;
        db_.BeginTrans();
        for (int i = 0; i < 3; ++i) db_.Execute("UPDATE T SET V = V + 1", dbFailOnError);  // 12 rows
        db_.CommitTrans();
    }
    EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 6);
    EXPECT_EQ(Rows("V = 3"), 4);
    try {
        const LockLimitForRun run(&db_);
        throw std::runtime_error("a run that fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 6);

    db_.BeginTrans();
    db_.Execute("UPDATE T SET V = 4", dbFailOnError);
    {
        const LockLimitForRun nested(&db_);
        EXPECT_EQ(DaoEngine::GetOption(dbMaxLocksPerFile), 6);
        try {
            db_.Execute("UPDATE T SET V = 5", dbFailOnError);
            ADD_FAILURE() << "written";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), 3052);
            EXPECT_TRUE(e.EngineFailure());
        }
    }
    db_.Rollback();
    EXPECT_EQ(Rows("V = 3"), 4);
}

}  // namespace
