// The base recordsets: Timestamp stamping, child-row find-or-create, delete with renumbering,
// record copies, ID navigation (empty tables included), content comparison and the CSV writer.
#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Utilities.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::dbFailOnError;

namespace {

// A table class over Gap with a few of its columns, written the way the table classes are.
class GapSet : public CF5DaoRecordset {
 public:
  explicit GapSet(DaoDatabase* db) : CF5DaoRecordset(db) {}
  std::int32_t m_ID = 0, m_Status = 0, m_Timestamp = 0;
  std::string m_Name, m_Comment;

  using CF5DaoRecordset::GetDefaultSQL;
  // The positive form leaves out rows with an ID of 0 or below, such as the -2 row of the writer
  // tests. Tests that need the whole table open the set with their own SQL.
  std::string GetDefaultSQL(bool positive) override {
    return positive ? "Select * from Gap where ID > 0" : "Select * from Gap";
  }
  // The members are bound by reference, and MarkFieldDirty later names a column by the address of
  // the same member.
  void DoFieldExchange(DaoFieldExchange* pFX) override {
    fenrik::dao::DFX_Long(pFX, "ID", m_ID);
    fenrik::dao::DFX_Long(pFX, "Status", m_Status);
    fenrik::dao::DFX_Long(pFX, "Timestamp", m_Timestamp);
    fenrik::dao::DFX_Text(pFX, "Name", m_Name);
    fenrik::dao::DFX_Text(pFX, "Comment", m_Comment);
  }
  std::int32_t GetID() override { return m_ID; }
  // Begins an edit only when none is in progress. Inside a caller's edit, the value joins that
  // edit and the caller's Update writes it.
  void SetID(std::int32_t id) override {
    const bool began = GetEditMode() == fenrik::dao::dbEditNone;
    if (began) Edit();
    m_ID = id;
    MarkFieldDirty(&m_ID, true);
    if (began) Update();
  }
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  // Unlike SetID, this starts no edit, so the stamp reaches the row only as part of an edit the
  // caller has begun and will finish.
  void SetTimestamp(std::int32_t t) override {
    m_Timestamp = t;
    MarkFieldDirty(&m_Timestamp, true);
  }
};

// A child-table class over GapMixtures.
class MixSet : public CF5ListDaoRecordset {
 public:
  explicit MixSet(DaoDatabase* db) : CF5ListDaoRecordset(db) {}
  std::int32_t m_ParentID = 0, m_Index = 0, m_GapID = 0;
  float m_Percentage = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[GapMixtures]"; }
  void DoFieldExchange(DaoFieldExchange* pFX) override {
    fenrik::dao::DFX_Long(pFX, "ParentID", m_ParentID);
    fenrik::dao::DFX_Long(pFX, "Index", m_Index);
    fenrik::dao::DFX_Long(pFX, "GapID", m_GapID);
    fenrik::dao::DFX_Single(pFX, "Percentage", m_Percentage);
  }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_GapID; }
  // The table counts Index from 1 and the callers count from 0: a stored 2 is index 1 here, and
  // SetIndex adds the 1 back.
  int GetIndex() override { return m_Index - 1; }
  // The member comes by reference because its address tells MarkFieldDirty which column changed;
  // pass a field bound in DoFieldExchange, not a copy. As in SetID, an edit already in progress is
  // joined and left open for its owner to finish.
  void Set(std::int32_t& member, std::int32_t value) {
    const bool began = GetEditMode() == fenrik::dao::dbEditNone;
    if (began) Edit();
    member = value;
    MarkFieldDirty(&member, true);
    if (began) Update();
  }
  void SetParentID(std::int32_t id) override { Set(m_ParentID, id); }
  void SetIndex(int index) override { Set(m_Index, index + 1); }
  void SetRefID(std::int32_t id) override { Set(m_GapID, id); }
  // Resets the members alone: no edit is begun and nothing is marked dirty.
  void ClearFields() override {
    m_ParentID = m_Index = m_GapID = 0;
    m_Percentage = 0;
  }
};

// (stored Index, GapID) of a mixture's rows in key order.
std::vector<std::pair<int, int>> MixRows(DaoDatabase& db, int parent) {
  // A recordset of its own reads what the table holds, without moving the set under test. The
  // brackets in the SQL are needed because Index is a reserved word.
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [Index], GapID FROM GapMixtures WHERE ParentID = " +
                                           std::to_string(parent) + " ORDER BY [Index]");
  std::vector<std::pair<int, int>> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) rows.emplace_back(rs.GetFieldValue(0).AsLong(), rs.GetFieldValue(1).AsLong());
  return rows;
}

// Each test gets a new folder and database, so rows changed in one do not reach another. The
// folder is declared first and so destroyed last, after the database in it.
struct Fixture : ::testing::Test {
  dbtest::TempFolder dir;
  DaoDatabase db;
  void SetUp() override { db.Open(dir.Blank().string()); }
};

}  // namespace

using BaseRecordset = Fixture;

TEST_F(BaseRecordset, TimestampIsStampedOnlyForStampedFieldsAndNotWhileSuspended) {
  struct Case {
    bool stamp, suspended, stamped;
  };
  // The cases share row 100, so a later case starts from the timestamp an earlier one left; that
  // is why the old value is read anew in each pass.
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.stamp) + std::to_string(c.suspended));
    GapSet rs(&db);
    rs.Open();
    ASSERT_TRUE(rs.FindID(100));
    const std::int32_t before = rs.m_Timestamp;
    theTimestampsSuspended = c.suspended;
    // Taken before the write, so a new stamp cannot be smaller; the 5 seconds above it allow for a
    // slow run.
    const auto now = static_cast<std::int32_t>(GetTime64());
    rs.SetTextField(&rs.m_Name, "renamed", c.stamp);
    // The flag is global: left set, it would suspend stamping in the cases and tests that follow.
    theTimestampsSuspended = false;
    EXPECT_FALSE(rs.m_bStampPending);
    // Reads the row again, so the checks see what was stored and not the members SetTextField has
    // just assigned.
    rs.Requery();
    ASSERT_TRUE(rs.FindID(100));
    EXPECT_EQ(rs.m_Name, "renamed");
    if (c.stamped) {
      EXPECT_GE(rs.m_Timestamp, now);
      EXPECT_LE(rs.m_Timestamp, now + 5);
    } else {
      EXPECT_EQ(rs.m_Timestamp, before);
    }
  }
  // An empty text is stored as Null.
  GapSet rs(&db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(100));
  rs.SetTextField(&rs.m_Name, "", false);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(100));
  // Asked of the column itself, because a std::string member cannot tell Null from an empty text.
  EXPECT_TRUE(rs.GetFieldValue("Name").IsNull());
}

TEST_F(BaseRecordset, FindIndexCreatesMissingRowsWithTheirReference) {
  MixSet rs(&db);
  // A closed set finds an existing row and is closed again.
  EXPECT_TRUE(rs.FindIndex(104, 1, false));
  EXPECT_FALSE(rs.IsOpen());
  // Parent 500 has no rows, and with the last argument false none is created.
  EXPECT_FALSE(rs.FindIndex(500, 0, false));

  rs.Open();
  // No rows yet: reference ID 1.
  ASSERT_TRUE(rs.FindIndex(500, 1, true));
  // Index 1 is stored as 2. The missing index 0 before it is not filled in.
  EXPECT_EQ(MixRows(db, 500), (std::vector<std::pair<int, int>>{{2, 1}}));
  // Index 0 takes the reference of the row at index 1; later ones that of index 0.
  rs.Requery();
  ASSERT_TRUE(rs.FindIndex(500, 1, false));
  // A reference other than the default 1 shows that the rows created next copy it.
  rs.SetRefID(9);
  ASSERT_TRUE(rs.FindIndex(500, 0, true));
  ASSERT_TRUE(rs.FindIndex(500, 3, true));
  // Index 0 took 9 from index 1, then index 3, stored as 4, took 9 from index 0. Index 2 stays
  // missing, so creating a row leaves gaps as they are.
  EXPECT_EQ(MixRows(db, 500), (std::vector<std::pair<int, int>>{{1, 9}, {2, 9}, {4, 9}}));
  EXPECT_TRUE(rs.IsOpen());
  // The set stays on the row created last, ready for the caller to read or edit.
  EXPECT_EQ(rs.m_ParentID, 500);
  EXPECT_EQ(rs.GetIndex(), 3);
}

TEST_F(BaseRecordset, DeleteIndexRenumbersTheRowsAfterIt) {
  for (int i = 1; i <= 4; ++i)
    db.Execute("INSERT INTO GapMixtures (ParentID, [Index], GapID) VALUES (700, " + std::to_string(i) + ", " +
                   std::to_string(10 * i) + ")",
               dbFailOnError);
  MixSet rs(&db);
  rs.Open();
  // Index 1 is the row stored as 2, with GapID 20. The true flag then moves the stored 3 and 4
  // down to 2 and 3.
  rs.DeleteIndex(700, 1, true);
  EXPECT_EQ(MixRows(db, 700), (std::vector<std::pair<int, int>>{{1, 10}, {2, 30}, {3, 40}}));
  rs.DeleteIndex(700, 7, true);  // missing: nothing happens
  // With the flag false the later rows keep their numbers, so the stored Index now starts at 2.
  rs.DeleteIndex(700, 0, false);
  EXPECT_EQ(MixRows(db, 700), (std::vector<std::pair<int, int>>{{2, 30}, {3, 40}}));
}

TEST_F(BaseRecordset, CopyRecordChoosesTheTargetID) {
  // An empty Comment and one of blanks look alike in print but are copied differently; the checks
  // on rows 301 and 206 tell them apart.
  db.Execute("UPDATE Gap SET Comment = '' WHERE ID = 100", dbFailOnError);
  db.Execute("UPDATE Gap SET Comment = '   ' WHERE ID = 101", dbFailOnError);
  struct Case {
    std::int32_t srcID, newID;
    bool overwrite;
    std::int32_t expectID;
  };
  // The cases run in order on one database, so a copy made by one is a taken ID for those after
  // it.
  const Case cases[] = {
      {100, -1, false, 301},   // the source's last ID + 1
      {101, 200, false, 206},  // 200 to 205 are taken: the next free ID above
      {102, 201, true, 201},   // replaced
      {999, 7, false, -1},     // no such source row: nothing copied
  };
  GapSet src(&db), dst(&db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.srcID);
    EXPECT_EQ(dst.CopyRecord(&src, c.srcID, c.newID, c.overwrite), c.expectID);
  }
  GapSet rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "Select * from Gap");
  ASSERT_TRUE(rs.FindID(301));
  EXPECT_EQ(rs.m_Name, "Air - EN673");
  EXPECT_TRUE(rs.GetFieldValue("Comment").IsNull());  // an empty text becomes Null
  EXPECT_EQ(rs.GetFieldValue("Status").AsLong(), 256);
  ASSERT_TRUE(rs.FindID(206));
  EXPECT_EQ(rs.m_Comment, "   ");  // blanks are characters: copied as they are
  ASSERT_TRUE(rs.FindID(201));
  EXPECT_EQ(rs.m_Name, "Krypton - EN673");
  // The failed copy must not leave a row behind at the ID it was asked for.
  EXPECT_FALSE(rs.FindID(7));
  // The default record copies to the first ID.
  EXPECT_EQ(dst.CopyRecord(&src, -1, 1, false), 5);
}

// A row of ID 2147483647 (or any past 999999999): a copy to a new ID takes the lowest free ID,
// where the last ID + 1 used to overflow to -2147483648; a copy asked for an ID whose free IDs
// above run past the limit takes the lowest free one too.
TEST_F(BaseRecordset, CopyToANewIdStaysWithinTheRecordIds) {
  GapSet src(&db), dst(&db);
  struct Case {
    std::int32_t largest;
    std::int32_t srcID, newID;
    std::int32_t expectID;
  };
  // The copies stay in the table while the far row is deleted after its case, so the lowest free
  // ID rises from 5 to 6 to 7.
  const Case cases[] = {
      {2147483647, 100, -1, 5},         // 1-4 taken: 5
      {1000000000, 101, -1, 6},         // past the limit too
      {999999999, 102, 999999999, 7},   // asked for the last ID, taken: the lowest free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    db.Execute("INSERT INTO Gap (ID, Name) VALUES (" + std::to_string(c.largest) + ", 'Far')", dbFailOnError);
    EXPECT_EQ(dst.CopyRecord(&src, c.srcID, c.newID, false), c.expectID);
    GapSet rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "Select * from Gap");
    // The smallest 32-bit value is where 2147483647 + 1 would wrap to.
    EXPECT_FALSE(rs.FindID(std::numeric_limits<std::int32_t>::min()));
    db.Execute("DELETE FROM Gap WHERE ID = " + std::to_string(c.largest), dbFailOnError);
  }
  // With the far rows gone the largest ID is 300 again, so the answer is the one after it.
  EXPECT_EQ(CF5DaoRecordset::FreeRecordID(db, "Gap"), 301);
  db.Execute("INSERT INTO Gap (ID, Name) VALUES (999999999, 'Last')", dbFailOnError);
  // Nothing is free above 999999999, so the lowest gap is taken: 1 to 4 were there and the three
  // copies hold 5 to 7.
  EXPECT_EQ(CF5DaoRecordset::FreeRecordID(db, "Gap"), 8);
}

TEST_F(BaseRecordset, NextAndPreviousIDs) {
  GapSet rs(&db);  // positive IDs: 1-4, 100-107, 200-205, 300
  struct Case {
    bool next;
    std::int32_t from, expect;
  };
  // The starting ID need not exist: from 150 the neighbours are 200 and 107. Past either end the
  // search wraps, so 300 is followed by 1, and 1 is preceded by 300.
  for (const Case c : {Case{true, 300, 1}, Case{true, 150, 200}, Case{true, 4, 100}, Case{true, 0, 1},
                       Case{false, 1, 300}, Case{false, 150, 107}, Case{false, 200, 107}, Case{false, 999, 300}}) {
    SCOPED_TRACE(std::to_string(c.next) + " " + std::to_string(c.from));
    EXPECT_EQ(c.next ? rs.GetNextID(c.from) : rs.GetPreviousID(c.from), c.expect);
    // The answer is also kept as the set's current ID.
    EXPECT_EQ(rs.m_lCurrentID, c.expect);
    EXPECT_FALSE(rs.IsOpen());  // opened for the call only
  }
  EXPECT_EQ(rs.GetMaxID(), 0);  // closed
  rs.Open();
  EXPECT_EQ(rs.GetMaxID(), 300);
  // Finding the largest ID moves the set past its last row, so a caller must find its own row
  // again before reading fields.
  EXPECT_TRUE(rs.IsEOF());
  rs.Close();
}

TEST_F(BaseRecordset, EmptyTablesGiveEmptyAnswers) {
  db.Execute("DELETE FROM Gap", dbFailOnError);
  GapSet rs(&db);
  EXPECT_EQ(rs.GetNextID(5), -1);
  EXPECT_EQ(rs.GetPreviousID(5), -1);
  // A search that finds nothing overwrites the current ID with -1 too.
  EXPECT_EQ(rs.m_lCurrentID, -1);
  rs.Open();
  EXPECT_EQ(rs.GetMaxID(), 0);
  // The same answer is due from an open set as from the closed one above.
  EXPECT_EQ(rs.GetNextID(5), -1);
  rs.DeleteAllRecords();
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_FALSE(rs.FindID(1));
}

TEST_F(BaseRecordset, DeleteAllRecordsEmptiesTheSet) {
  MixSet rs(&db);
  // The set has not been opened: the call opens it itself and leaves it open.
  rs.DeleteAllRecords();
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_TRUE(MixRows(db, 105).empty());
}

// The twins differ in ID as well as in Timestamp, so neither counts. Row 403 has the same
// Timestamp as 401, which leaves the name to tell them apart.
TEST_F(BaseRecordset, SameContentIgnoresTheTimestamp) {
  db.Execute("INSERT INTO Gap (ID, Name, [Timestamp]) VALUES (401, 'twin', 1)", dbFailOnError);
  db.Execute("INSERT INTO Gap (ID, Name, [Timestamp]) VALUES (402, 'twin', 2)", dbFailOnError);
  db.Execute("INSERT INTO Gap (ID, Name, [Timestamp]) VALUES (403, 'other', 1)", dbFailOnError);
  GapSet a(&db), b(&db);
  a.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM Gap WHERE ID = 401");
  b.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM Gap WHERE ID = 402");
  EXPECT_TRUE(a.HasSameContent(&b));
  b.Close();
  b.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM Gap WHERE ID = 403");
  EXPECT_FALSE(a.HasSameContent(&b));
}

TEST_F(BaseRecordset, UpToDateFollowsTheStatusColumn) {
  db.Execute("UPDATE Gap SET Status = 272 WHERE ID = 2", dbFailOnError);
  GapSet gap(&db);
  gap.Open();
  ASSERT_TRUE(gap.FindID(2));
  EXPECT_FALSE(gap.IsUpToDate());
  ASSERT_TRUE(gap.FindID(1));
  EXPECT_TRUE(gap.IsUpToDate());
  // The base class is enough here. A table without the column counts as up to date instead of
  // failing.
  CF5DaoRecordset material(&db);  // no Status column
  material.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM Material");
  EXPECT_TRUE(material.IsUpToDate());
}

TEST_F(BaseRecordset, CsvAndXmlRows) {
  // The row gathers the awkward values: quotes, a text of blanks, negative numbers, and two
  // columns given no value.
  db.Execute("INSERT INTO Gap (ID, Status, Name, Comment, MolecularWeight) VALUES (-2, -1, 'say \"hi\"', '   ', 1.5)",
             dbFailOnError);
  // The base class binds no fields of its own, so the written columns are those of the query, in
  // its order.
  CF5DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT ID, Status, Name, Comment, MolecularWeight, Certification, nGasses "
                                       "FROM Gap WHERE ID = -2");
  std::FILE* f = std::tmpfile();
  rs.WriteCsvHeader(f);
  rs.WriteCsvRecord(f);
  rs.WriteXmlRecordsHeader(f, "Gap");
  rs.WriteXmlRecord(f, "Gap", true);
  rs.WriteXmlRecordsFooter(f, "Gap");
  rs.WriteXmlRecord(nullptr, "Gap", true);  // no file: nothing
  // A stream that has been written to must be repositioned before it is read.
  std::rewind(f);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  // The two formats differ on purpose in these checks: CSV doubles the quotes, writes the blank
  // Comment as an empty text and leaves nGasses empty, while XML keeps the quotes and blanks and
  // writes nGasses as 0.
  EXPECT_EQ(text,
            "\"ID\",\"Status\",\"Name\",\"Comment\",\"MolecularWeight\",\"Certification\",\"nGasses\"\n"
            "-2,-1,\"say \"\"hi\"\"\",\"\",1.5,,\n"
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GapRecords version=\"1.0\">\n<Gap>\n"
            "\t<ID>-2</ID>\n\t<Status>-1</Status>\n\t<Name>say \"hi\"</Name>\n"
            "\t<Comment>   </Comment>\n\t<MolecularWeight>1.5</MolecularWeight>\n"
            "\t<Certification></Certification>\n\t<nGasses>0</nGasses>\n</Gap>\n</GapRecords>\n");
}

// The GUI runs in the user's locale; the row writers still write a decimal point.
TEST_F(BaseRecordset, RowWritersUseTheDecimalPointInEveryLocale) {
  db.Execute("INSERT INTO Gap (ID, MolecularWeight) VALUES (-2, 1.5)", dbFailOnError);
  CF5DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT MolecularWeight FROM Gap WHERE ID = -2");
  std::FILE* f = std::tmpfile();
  {
    // The block limits the locale to the two writer calls; the reading and comparing come after
    // it.
    dbtest::CommaLocaleScope comma;
    if (!comma.Active()) {
      // GTEST_SKIP returns from the test, so the file must be closed first.
      std::fclose(f);
      GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    rs.WriteCsvRecord(f);
    rs.WriteXmlRecord(f, "Gap", true);
  }
  std::rewind(f);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  // A decimal comma would also split the single CSV value into two columns.
  EXPECT_EQ(text, "1.5\n<Gap>\n\t<MolecularWeight>1.5</MolecularWeight>\n</Gap>\n");
}

TEST(BaseRecordsetBinding, WithoutADatabaseTheMainOneIsUsed) {
  CF5DaoRecordset own(nullptr);
  EXPECT_EQ(own.m_pDatabase, &GetMainDatabase());
  EXPECT_EQ(own.m_nDatabaseKind, 1);
  // The database is not opened: constructing a recordset only binds it. The recordset holds a
  // pointer, so the database must outlive it.
  DaoDatabase other;
  CF5DaoRecordset given(&other);
  EXPECT_EQ(given.m_pDatabase, &other);
  EXPECT_EQ(given.m_nDatabaseKind, 2);
  // This class binds to the PRISMO database even when it is handed another one.
  CP5DaoRecordset prismo(&other);
  EXPECT_EQ(prismo.m_pDatabase, &GetPrismoDatabase());
  // The current ID starts at 1, before any search has set it.
  EXPECT_EQ(given.m_lCurrentID, 1);
}
