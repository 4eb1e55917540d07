// FindFirstEqual finds the row FindFirst finds for the same whole-number criteria, whatever the
// stored values look like (Null, text, real numbers, out-of-range numbers), with rows deleted,
// duplicate keys and rows held as rowids only.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

namespace {

class ListRS : public DaoRecordset {
public:
    explicit ListRS(DaoDatabase* db) : DaoRecordset(db) { m_nFields = 4; }
    std::int32_t m_ParentID = 0;
    std::int32_t m_Index = 0;
    std::int16_t m_ChromicsIndex = 0;
    std::int32_t m_ID = 0;
    std::string GetDefaultSQL() override { return "[List]"; }
    void DoFieldExchange(DaoFieldExchange* pFX) override {
        DFX_Long(pFX, "ParentID", m_ParentID);
        DFX_Long(pFX, "Index", m_Index);
        DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
        DFX_Long(pFX, "ID", m_ID);
    }
};

class DaoFindByKeysTest : public DaoTempDir {
protected:
    void SetUp() override {
        DaoTempDir::SetUp();
        db_.Create(PathOf("lib.db"));
        // no key: duplicates allowed; states not in order
        db_.Execute("CREATE TABLE List (ParentID long, Index long, ChromicsIndex short, ID long)", dbFailOnError);
        const char* rows[] = {
            "7, 2, 3, 1",    "7, 1, 0, 2",     "7, 2, 0, 3",     "7, 2, 0, 4",  // a duplicate key after its first
            "7, 3, NULL, 5", "8, NULL, 0, 6",  "8, '1', 0, 7",   "8, 'x', 0, 8",
            "8, 2.0, 0, 9",  "8, 2.5, 0, 10",  "9, 1, 0, 11",    "9, 1, 0, 12",
            "4294967303, 1, 0, 13", "9, 3, -1, 14", "9, 1, 2, 15"};
        for (const char* r : rows) db_.Execute(std::string("INSERT INTO List VALUES (") + r + ")", dbFailOnError);
    }
    DaoDatabase db_;
};

// (ParentID, Index, ChromicsIndex) to look up; negative values and unknown fields included.
const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> kKeys = {
    {7, 2, 0}, {7, 2, 3}, {7, 1, 0}, {7, 3, 0}, {7, 4, 0}, {8, 0, 0}, {8, 1, 0}, {8, 2, 0}, {8, 3, 0},
    {9, 1, 0}, {9, 1, 2}, {9, 3, -1}, {7, 4294967303LL, 0}, {4294967303LL, 1, 0}, {7, 0, 0}, {0, 0, 0}};

std::string Text(std::int64_t p, std::int64_t i, std::int64_t c) {
    return "ParentID=" + std::to_string(p) + " and Index=" + std::to_string(i) + " and ChromicsIndex = " + std::to_string(c);
}

// Where each find leaves the set: found or not, and the current row.
std::vector<std::int32_t> Outcomes(ListRS& rs, bool byKeys) {
    std::vector<std::int32_t> r;
    for (const auto& [p, i, c] : kKeys) {
        const bool found = byKeys ? rs.FindFirstEqual({{"ParentID", p}, {"Index", i}, {"ChromicsIndex", c}})
                                  : rs.FindFirst(Text(p, i, c));
        r.push_back(found ? rs.m_ID : -1);
        r.push_back(rs.GetAbsolutePosition());
    }
    return r;
}

TEST_F(DaoFindByKeysTest, FindsWhatTheTextFinds) {
    ListRS rs(&db_);
    rs.Open();
    // a deleted row is passed over: the duplicate after it is found
    ASSERT_TRUE(rs.FindFirst("ID=3"));
    rs.Delete();
    const std::vector<std::int32_t> text = Outcomes(rs, false);
    EXPECT_EQ(Outcomes(rs, true), text);
    // the rows the table holds: the deleted key finds its duplicate, Null and text match nothing
    EXPECT_EQ(text[0], 4);
    EXPECT_EQ(text[2], 1);
    EXPECT_EQ(text[10], -1);  // 8, 0, 0: Null Index
}

TEST_F(DaoFindByKeysTest, FindsWhatTheTextFindsWhenTheSetHoldsRowidsOnly) {
    struct Limit {
        Limit() { DaoRecordset::s_materializeLimit = 2; }
        ~Limit() { DaoRecordset::s_materializeLimit = saved; }
        std::size_t saved = DaoRecordset::s_materializeLimit;
    } limit;
    ListRS rs(&db_);
    rs.Open();
    EXPECT_EQ(Outcomes(rs, true), Outcomes(rs, false));
}

TEST_F(DaoFindByKeysTest, AFieldThatIsNotThereFailsAsTheTextDoes) {
    ListRS rs(&db_);
    rs.Open();
    EXPECT_THROW(rs.FindFirst("Parent=7 and Index=1"), DaoException);
    EXPECT_THROW(rs.FindFirstEqual({{"Parent", 7}, {"Index", 1}}), DaoException);
    ListRS forward(&db_);
    forward.Open(dbOpenForwardOnly, "SELECT * FROM List");
    EXPECT_THROW(forward.FindFirstEqual({{"ParentID", 7}}), DaoException);
}

}  // namespace
