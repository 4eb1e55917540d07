// DaoKeyedRows::UpdateFirst on a table whose primary key is the filter and the match column finds
// its row by that key; on a table without a key it takes the first row in rowid order. Two tables
// with the same rows, one of each kind, the keyless one's rows in the key's order, must be written
// alike: the same answer, the same row written, for rows whose match column holds a whole number,
// a real number near it, text, a blob or NULL.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <string>
#include <vector>

#include "DaoTestSupport.h"
#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoKeyedRows.h"

using namespace fenrik::dao;
using Holds = DaoKeyedRows::Holds;

namespace {

// Columns: ParentID, Idx, State, Flag, V; the filter ParentID and State, the match Idx.
constexpr int kIdx = 1, kV = 4;

struct Case {
    const char* name;
    std::int64_t parent, state, idx;
    std::vector<Holds> holds;
};

const Case kCases[] = {
    {"a plain row", 7, 0, 1, {Holds::Any, Holds::Long, Holds::Any, Holds::ZeroShort}},
    {"a row after one whose index is a real number", 7, 0, 3, {Holds::Any, Holds::Long, Holds::Any, Holds::ZeroShort}},
    {"no row of the index, text and a blob after", 7, 0, 5, {Holds::Any, Holds::Long}},
    {"a row whose flag the test refuses", 7, 0, 4, {Holds::Any, Holds::Long, Holds::Any, Holds::ZeroShort}},
    {"the same row of the other state", 7, 2, 1, {Holds::Any, Holds::Short}},
    {"only text in the index", 8, 0, 1, {Holds::Any, Holds::Long}},
    {"only text in the index, the index not tested", 8, 0, 1, {}},
    {"a plain row, the index not tested", 7, 2, 4, {Holds::Any, Holds::Any, Holds::Any, Holds::NonZeroShort}},
};

class DaoKeyedFirstTest : public DaoTempDir, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override {
        DaoTempDir::SetUp();
        db_.Create(PathOf("lib.db"));
        db_.Execute("CREATE TABLE Keyed (ParentID long, Idx long, State short, Flag short, V single, "
                    "CONSTRAINT pk PRIMARY KEY (ParentID, Idx, State))",
                    dbFailOnError);
        db_.Execute("CREATE TABLE Loose (ParentID long, Idx long, State short, Flag short, V single)", dbFailOnError);
        // in the key's order (NULL, numbers, text, blobs) into the keyless table, out of it into the other
        const char* rows[] = {"7, NULL, 0, 0", "7, 1, 0, 0",     "7, 1, 2, 0",     "7, 2.6, 0, 0",   "7, 3, 0, 0",   "7, 4, 0, 1",
                              "7, 4, 2, 2",    "7, 'two', 0, 0", "7, X'03', 0, 0", "8, NULL, 0, 0", "8, 'one', 0, 0"};
        for (const char* r : rows) Exec(std::string("INSERT INTO Loose (ParentID, Idx, State, Flag) VALUES (") + r + ")");
        for (const int k : {5, 7, 2, 4, 8, 3, 1, 0, 10, 6, 9})
            Exec(std::string("INSERT INTO Keyed (ParentID, Idx, State, Flag) VALUES (") + rows[k] + ")");
    }
    void TearDown() override {
        db_.Close();
        DaoTempDir::TearDown();
    }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_.Connection()->Db(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    }
    // Every row of the table in the key's order, each value with its storage class.
    std::string Dump(const std::string& table) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT ParentID, Idx, typeof(Idx), State, Flag, V, typeof(V) FROM " + table + " ORDER BY ParentID, Idx, State";
        EXPECT_EQ(sqlite3_prepare_v2(db_.Connection()->Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
                out += c + 1 < sqlite3_column_count(st) ? "|" : "\n";
            }
        }
        sqlite3_finalize(st);
        return out;
    }
    DaoDatabase db_;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TEST_P(DaoKeyedFirstTest, AKeyedTableIsWrittenAsOneWithoutAKey) {
    const Case& c = GetParam();
    const std::vector<std::string> columns = {"ParentID", "Idx", "State", "Flag", "V"};
    bool answer[2] = {};
    std::vector<DaoVariant> written[2];
    // twice: the second time through the statement kept from the first
    for (int pass = 0; pass < 2; ++pass) {
        for (int t = 0; t < 2; ++t) {
            DaoKeyedRows rows(&db_, t == 0 ? "Keyed" : "Loose", {"ParentID", "State"}, columns);
            ASSERT_TRUE(rows.IsUsable());
            written[t] = {DaoVariant(0.25f + static_cast<float>(pass))};
            answer[t] = rows.UpdateFirst({c.parent, c.state}, kIdx, c.idx, c.holds, {kV}, written[t]);
        }
        EXPECT_EQ(answer[0], answer[1]) << "pass " << pass;
        EXPECT_EQ(written[0][0].AsSingle(), written[1][0].AsSingle());
        EXPECT_EQ(Dump("Keyed"), Dump("Loose")) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DaoKeyedFirstTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// A kept statement survives the connection's dropping of its statements: the write after a
// schema change and after many other statements still writes the row.
TEST_F(DaoTempDir, KeyedFirstWritesAfterTheStatementsWereDropped) {
    DaoDatabase db;
    db.Create(PathOf("lib.db"));
    db.Execute("CREATE TABLE Keyed (ParentID long, Idx long, V single, CONSTRAINT pk PRIMARY KEY (ParentID, Idx))", dbFailOnError);
    db.Execute("INSERT INTO Keyed (ParentID, Idx) VALUES (1, 1)", dbFailOnError);
    const auto write = [&](float v) {
        DaoKeyedRows rows(&db, "Keyed", {"ParentID"}, {"ParentID", "Idx", "V"});
        std::vector<DaoVariant> values = {DaoVariant(v)};
        return rows.UpdateFirst({1}, 1, 1, {Holds::Any, Holds::Long}, {2}, values);
    };
    const auto stored = [&] {
        DaoKeyedRows rows(&db, "Keyed", {"ParentID"}, {"V"});
        return rows.Select({1}).at(0).values.at(0).AsSingle();
    };
    ASSERT_TRUE(write(1.5f));
    EXPECT_EQ(stored(), 1.5f);
    // more statements than the connection keeps
    for (int k = 0; k < 300; ++k) db.Connection()->Cached("SELECT " + std::to_string(k));
    ASSERT_TRUE(write(2.5f));
    EXPECT_EQ(stored(), 2.5f);
    db.Execute("CREATE TABLE Other (A long)", dbFailOnError);
    ASSERT_TRUE(write(3.5f));
    EXPECT_EQ(stored(), 3.5f);
    db.Close();
}

}  // namespace
