// Deflection tables: the status rules of the result write-back, the child rows of a three-layer
// system, the out-of-date flag, a new result row and the view-factor buffer release.
#include <string>
#include <vector>

#include "FramesTestSupport.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "libraries/DeflectionInputRS.h"
#include "libraries/DeflectionResultsRS.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/plyvex/ViewFactorBuffer.h"

namespace {

// The tests run the deflection recordsets on the fixture's database and check the outcome through
// their members and, where it matters what is stored, through a separate SQL read. StoreResults is
// at the centre: it takes an engine record, updates the result row that FindID made current and,
// for a layered system, fills child tables keyed by ParentID. The global theTimestampsSuspended is
// shared with other code, so it is put back after each test.
struct Deflection : framestest::LibraryFixture {
  void AddResultRow(int id, int layers, int status) {
    Exec("INSERT INTO GlzSysDeflectionResults (ID, Name, NLayers, Status, Timestamp, Height, Width) VALUES (" +
         std::to_string(id) + ", 'g', " + std::to_string(layers) + ", " + std::to_string(status) + ", 5, 1, 1)");
  }
  // Reads what is stored, not what the recordset under test holds in memory, because it opens a
  // snapshot of its own. Each field becomes text, so expectations are strings such as "0.5". A
  // query without matches gives an empty list, which must not be indexed with [0].
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    std::vector<std::vector<std::string>> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < rs.GetFieldCount(); ++i) row.push_back(rs.GetFieldValue(i).AsString());
      rows.push_back(row);
    }
    return rows;
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once, so the reset belongs here, where it still
    // runs.
    theTimestampsSuspended = false;
    LibraryFixture::TearDown();
  }
};

}  // namespace

TEST_F(Deflection, StatusOfTheWriteBack) {
  struct Case {
    int stored, engine;
    float shgc;
    int expected;
  };
  // The 0x400 bit does not simply follow the SHGC: 2100 with an SHGC of -1 must come back as 2100,
  // not as 3124, which would be 2100 with 0x400 added. Status 0 with the same SHGC does become
  // 0x400.
  const Case cases[] = {
      {0, 2100, -1.0f, 2100},   {0, 2100, 0.5f, 2100},  // engine status values stay as they come
      {0, 0, -1.0f, 0x400},     {0x400, 0x400, 0.5f, 0},  // no SHGC sets the bit, an SHGC clears it
      {0x10, 0x10, 0.4f, 0x10},
  };
  theTimestampsSuspended = true;  // as the calculation's write-back does
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.engine) + " " + std::to_string(c.shgc));
    // A fresh row for each case, IDs 11 to 15, keeps one case's stored status out of the next.
    AddResultRow(++id, 0, c.stored);
    CGlzSysDeflectionResultsRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(id));
    F4GlzSysRecord engine;
    engine.ID = id;
    engine.Status = static_cast<std::int16_t>(c.engine);
    engine.SHGC = c.shgc;
    engine.Timestamp = 4242;
    engine.EnvTimestamp = 31;
    rs.StoreResults(engine);
    // StoreResults also changes the caller's engine record, so record and row agree: in the fourth
    // case 0x400 becomes 0 in both.
    EXPECT_EQ(engine.Status, c.expected);
    // Reads the row again, so the checks below see stored values and not members left over from
    // the write.
    rs.Requery();
    ASSERT_TRUE(rs.FindID(id));
    EXPECT_EQ(rs.m_Status, c.expected);
    EXPECT_EQ(rs.m_Timestamp, 4242);  // the glazing system's time
    EXPECT_EQ(rs.m_EnvTimestamp, 31);
    EXPECT_FLOAT_EQ(rs.Single("SHGC"), c.shgc);
  }
}

TEST_F(Deflection, ThreeLayerSystemStoresLayerAndGapRows) {
  // The engine record is given no layer count in this test; the 3 is in the NLayers column of the
  // seeded row.
  AddResultRow(20, 3, 0);
  CGlzSysDeflectionResultsRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(20));
  F4GlzSysRecord engine;
  engine.ID = 20;
  engine.SHGC = 0.41f;
  engine.UvalCenterWinter = 1.1f;
  engine.Tdw_ISO = 0.33f;
  engine.Cielab = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 3; ++i) {
    // Each value tells its layer and column apart: i = 1 gives 11, 12, 13, 14 and timestamp 501,
    // expected in the row with stored Index 2. A swapped column or a shifted index would show.
    engine.LayerResults[static_cast<size_t>(i)] = {10.0f + i, 11.0f + i, 12.0f + i, 13.0f + i, 0.1f * i, 1.0f, 500 + i};
    engine.LayerDeflection[static_cast<size_t>(i)] = 0.5 * i;
    // For i = 0 this product is negative zero, yet the stored value has to read back as plain "0".
    engine.LayerDeflectionSHGC[static_cast<size_t>(i)] = -0.5 * i;
  }
  // Three layers enclose two gaps, so there is one width fewer than there are layers.
  engine.DeflectedGapWidth = {11.5, 12.5};
  engine.DeflectedGapWidthSHGC = {10.5, 13.5};
  rs.StoreResults(engine);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(20));
  EXPECT_FLOAT_EQ(rs.Single("UvalCenterWinter"), 1.1f);
  EXPECT_FLOAT_EQ(rs.Single("Tdw-ISO"), 0.33f);
  EXPECT_FLOAT_EQ(rs.Single("Cielab6"), 6.0f);
  // The engine record sets no height here, so the 1 of the seeded row has to survive the
  // write-back.
  EXPECT_FLOAT_EQ(rs.Single("Height"), 1.0f);

  using Table = std::vector<std::vector<std::string>>;
  EXPECT_EQ(Rows("SELECT [Index], ID, GlassTimestamp, T1Uval, T2Uval, T1SHGC, T2SHGC FROM GlassListDeflectionResults "
                 "WHERE ParentID = 20 ORDER BY [Index]"),
            (Table{{"1", "0", "500", "10", "11", "12", "13"},
                   {"2", "0", "501", "11", "12", "13", "14"},
                   {"3", "0", "502", "12", "13", "14", "15"}}));
  EXPECT_EQ(Rows("SELECT [Index], Deflection, SHGCDeflection FROM DeflectionLayerResults WHERE ParentID = 20 "
                 "ORDER BY [Index]"),
            (Table{{"1", "0", "0"}, {"2", "0.5", "-0.5"}, {"3", "1", "-1"}}));
  EXPECT_EQ(Rows("SELECT [Index], GapWidth, SHGCGapWidth FROM DeflectionGapResults WHERE ParentID = 20 ORDER BY [Index]"),
            (Table{{"1", "11.5", "10.5"}, {"2", "12.5", "13.5"}}));

  // The dependent recordsets: layer row, layer deflection, gap for each layer.
  const CF5RecordsetList list = rs.GetResultRecordsets();
  // Three layers with two rows each plus two gaps make 8. The last layer has no gap after it, so
  // the order is 0 to 2 for layer one, 3 to 5 for layer two, and 6 and 7 for layer three. GetIndex
  // counts from 0, hence 1 for the second gap at position 5.
  ASSERT_EQ(list.size(), 8u);
  EXPECT_NE(dynamic_cast<CGlassListDeflectionResultsRS*>(list[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<CDeflectionLayerResultsRS*>(list[7].get()), nullptr);
  EXPECT_EQ(list[5]->GetIndex(), 1);
  EXPECT_EQ(rs.GetResultFields().size(), 52u);
}

TEST_F(Deflection, CalcFailedWritesOnlyWhenTheBitChanges) {
  AddResultRow(30, 0, 0);
  CGlzSysDeflectionResultsRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(30));
  rs.SetCalcFailed(true);
  EXPECT_FALSE(rs.IsUpToDate());
  Exec("UPDATE GlzSysDeflectionResults SET Status = 17 WHERE ID = 30");  // changed behind its back
  rs.SetCalcFailed(true);                                                // no change: no write
  EXPECT_EQ(Rows("SELECT Status FROM GlzSysDeflectionResults WHERE ID = 30")[0][0], "17");
  // Here the bit does change, so a write follows. It is based on the status the recordset holds,
  // not on the stored 17, which is why the row ends at 0.
  rs.SetCalcFailed(false);
  EXPECT_TRUE(rs.IsUpToDate());
  EXPECT_EQ(Rows("SELECT Status FROM GlzSysDeflectionResults WHERE ID = 30")[0][0], "0");
}

TEST_F(Deflection, NewRowsAndInputTables) {
  CGlzSysDeflectionResultsRS rs;
  rs.Open();
  rs.AddNew();
  rs.SetID(40);
  rs.Update();
  // Neither column was set between AddNew and Update, so both values of 1 are defaults of a new
  // row.
  EXPECT_EQ(Rows("SELECT Height, Width FROM GlzSysDeflectionResults WHERE ID = 40"),
            (std::vector<std::vector<std::string>>{{"1", "1"}}));

  CDeflectionInputMeasuredDeflectionRS measured;
  measured.Open();
  // The index passed in counts from 0 and the stored one from 1, so 2 becomes 3. The last argument
  // asks for a missing row to be added.
  ASSERT_TRUE(measured.FindIndex(40, 2, true));
  EXPECT_EQ(measured.m_Index, 3);
  EXPECT_FLOAT_EQ(measured.m_MeasuredDeflection, 0.0f);
  EXPECT_EQ(measured.GetDefaultSQL(true), "[DeflectionInputMeasuredDeflection]");

  CDeflectionInputTypeRS types;
  types.Open();
  ASSERT_TRUE(types.FindID(2));
  EXPECT_EQ(types.GetName(), "Deflected Gap Width");
  CDeflectionInputPressureTempRS pressure;
  pressure.Open(fenrik::dao::dbOpenDynaset, pressure.GetDefaultSQL(false));
  ASSERT_TRUE(pressure.FindID(-1));
  EXPECT_FLOAT_EQ(pressure.m_PressureInitial, 101325.0f);

  freevfbuffer(nullptr);  // a null buffer is ignored
  EXPECT_EQ(rs.m_ViewFactorBuffer.Get(), nullptr);
}
