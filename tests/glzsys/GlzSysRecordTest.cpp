/*
 * Exercises the record sets of glazing systems and their layer, gap, shade and window lists
 * against a library database set up by the fixture. Tests seed or alter rows with plain SQL, call
 * a record set method, then check the member fields or read the table back with SQL, so the
 * in-memory and the stored result are both covered. Shading layer data comes from a stub lookup
 * that the test class installs and takes out again. Positions passed to most methods count from 0,
 * while the Index columns count from 1, so position 1 appears as Index 2 in the queries.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "GlzSysLibraryFixture.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "libraries/GapRS.h"

using namespace glzsystest;

namespace {

// Shading layers of the tests: 70 an indoor venetian blind 1.5 mm thick, 71 fritted glass.
std::optional<ShadingLayerInfo> TestShadingLayers(std::int32_t id) {
  // An unknown ID yields no value instead of an empty record, so a test that needs another shade
  // must extend this condition first.
  if (id != 70 && id != 71) return std::nullopt;
  ShadingLayerInfo info;
  info.ID = id;
  info.Type = id == 70 ? kShadingLayerTypeHorizontalVenetian : kShadingLayerTypeFrittedGlass;
  // Must agree with what AddShade writes to ShadeList: ID 70 gives 3070 in both places, and the
  // material timestamp is 40 in both.
  info.Timestamp = 3000 + id;
  info.Name = "Shade " + std::to_string(id);
  info.BSDFPath = id == 70 ? "blind.xml" : "";
  info.AbsoluteBSDFPath = id == 70 ? "/bsdf/blind.xml" : "";
  info.HasShadeMaterial = true;
  info.ShadeMaterialTimestamp = 40;
  info.LayerThickness = 1.5f;
  return info;
}

// Swaps the shading layer lookup for the stub while a test runs. The lookup is global state, so it
// is put back on destruction; otherwise later tests in the same process would still get the stub.
class GlzSysRecordTest : public GlzSysLibraryFixture {
 protected:
  // The initializer installs the stub when the test object is built and keeps the former lookup
  // that the setter returns.
  ShadingLayerLookup saved = SetShadingLayerLookup(&TestShadingLayers);
  ~GlzSysRecordTest() override { SetShadingLayerLookup(saved); }

  // Returns an open set positioned on the given system and state. A missing row is reported by a
  // non-fatal EXPECT, so the caller still gets the set and goes on.
  std::unique_ptr<CGlzSysRS> Open(int id, int state = 0) {
    auto rs = std::make_unique<CGlzSysRS>();
    rs->Open();
    EXPECT_TRUE(rs->FindID(id, state));
    return rs;
  }
  // A shade needs two rows: the layer itself through AddLayer, and its ShadeList row keyed by the
  // same system and position. The position counts from 0 and is stored plus one, so position 2
  // becomes Index 3. The timestamps equal those of the stub, so a fresh shade starts in step with
  // its source.
  void AddShade(int system, int position, int shadeID) {
    AddLayer(system, position, shadeID, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, Flip, ShadeTimestamp, ShadeMaterialTimestamp, ShadeEmisRatio, "
            "ShadeHcRatio) VALUES (" +
            std::to_string(system) + ", " + std::to_string(position + 1) + ", " + std::to_string(shadeID) + ", 0, " +
            std::to_string(3000 + shadeID) + ", 40, 1, 1)");
  }
  // The table name and condition are pasted into the SQL as they are, so pass only literals.
  long long Rows(const std::string& table, const std::string& where) {
    return lib.Count("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
};

}  // namespace

// The third argument decides whether a missing row is added: with false the call just reports that
// system 9, state 3 is absent, with true it creates the row and positions the set on it.
TEST_F(GlzSysRecordTest, FindIndexAddsADefaultRowAndLeavesAClosedSetClosed) {
  CGlzSysRS rs;
  EXPECT_TRUE(rs.FindIndex(kDouble, 0, false));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_FALSE(rs.FindIndex(9, 3, false));
  rs.Open();
  ASSERT_TRUE(rs.FindIndex(9, 3, true));
  EXPECT_EQ(rs.m_ID, 9);
  EXPECT_EQ(rs.m_ChromicsIndex, 3);
  EXPECT_EQ(rs.m_NLayers, 0);
  EXPECT_FLOAT_EQ(rs.m_Height, 1.0f);
  EXPECT_FLOAT_EQ(rs.m_Width, 1.0f);
  EXPECT_TRUE(rs.m_Name.empty());
  EXPECT_TRUE(rs.SelectState(9, 3));
  EXPECT_FALSE(rs.SelectState(9, 4));
  // The IDs are given as 2, 1, 77 but the rows come back in ascending order, 1 then 2. The unknown
  // 77 is skipped without making the selection fail.
  ASSERT_TRUE(rs.SelectIDs({kTriple, kDouble, 77}));
  EXPECT_EQ(rs.m_ID, kDouble);
  rs.MoveNext();
  EXPECT_EQ(rs.m_ID, kTriple);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
}

TEST_F(GlzSysRecordTest, OptionAndStatusBits) {
  auto rs = Open(kDouble);
  rs->SetChromogenicOption(true);
  rs->SetModelOption4(true);
  rs->SetModelOption1(true);
  // Setting and then clearing option 1 shows that clearing one bit leaves the two set before it in
  // place.
  rs->SetModelOption1(false);
  // A second set reads the row afresh, which proves that the setters store their change without an
  // Update by the caller.
  auto again = Open(kDouble);
  EXPECT_EQ(again->m_ModelOptions, kModelOptionChromogenic | kModelOptionSwitchingState);
  EXPECT_FALSE(again->HasModelOption1());
  EXPECT_TRUE(again->GetChromogenicOption());
  EXPECT_TRUE(again->HasExtraStateOption());
  EXPECT_TRUE(again->IsUpToDate());
  again->SetCalcFailed(true);
  EXPECT_FALSE(again->IsUpToDate());
  // Already failed: no edit, so nothing is stamped.
  lib.Run("UPDATE GlzSys SET Timestamp = 5 WHERE ID = 1");
  auto failed = Open(kDouble);
  failed->SetCalcFailed(true);
  EXPECT_EQ(lib.Text("SELECT Timestamp FROM GlzSys WHERE ID = 1"), "5");
  failed->SetCalcFailed(false);
  EXPECT_EQ(lib.Text("SELECT Status FROM GlzSys WHERE ID = 1"), "0");
  // Clearing the failed state is a real change, so the marker value 5 must have been replaced,
  // unlike in the call before it.
  EXPECT_NE(lib.Text("SELECT Timestamp FROM GlzSys WHERE ID = 1"), "5");
}

TEST_F(GlzSysRecordTest, FindOrAddLayerTakesTheReferenceOfItsNeighbour) {
  CGlassListRS rs;
  rs.Open();
  // A state without rows: reference ID 1, Flip 0.
  ASSERT_TRUE(rs.FindOrAddLayer(kTriple, 1, 4, true));
  EXPECT_EQ(rs.m_ID, 1);
  EXPECT_EQ(rs.m_Flip, 0);
  // Position 1 is stored as Index 2.
  EXPECT_EQ(rs.m_Index, 2);
  EXPECT_EQ(rs.GetChromicsIndex(), 4);
  // Row 0 of the state gets the reference of row 1, row 2 that of row 0.
  lib.Run("UPDATE GlassList SET ID = 13, Flip = 1 WHERE ParentID = 2 AND ChromicsIndex = 4");
  ASSERT_TRUE(rs.FindOrAddLayer(kTriple, 0, 4, true));
  EXPECT_EQ(rs.m_ID, 13);
  // Only the reference ID is taken over: the neighbour has Flip 1, yet the new row starts with 0.
  EXPECT_EQ(rs.m_Flip, 0);
  // Gives row 0 a different ID from row 1, which still holds 13. The 12 expected next can then
  // only come from row 0, not from the directly preceding row.
  lib.Run("UPDATE GlassList SET ID = 12 WHERE ParentID = 2 AND ChromicsIndex = 4 AND Index = 1");
  ASSERT_TRUE(rs.FindOrAddLayer(kTriple, 2, 4, true));
  EXPECT_EQ(rs.m_ID, 12);
  EXPECT_TRUE(rs.IsOpen());
  // A closed set is closed again.
  CGlassListRS closed;
  EXPECT_TRUE(closed.FindLayer(kTriple, 2, 4));
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_FALSE(closed.FindLayer(kTriple, 3, 4));
  // Selections: the stored index for one layer, 0-based indexes for several, all when empty.
  EXPECT_TRUE(closed.SelectLayer(kTriple, 3, 0));
  EXPECT_EQ(closed.m_ID, kClear3);
  // Stored indexes start at 1, so index 0 matches no row.
  EXPECT_FALSE(closed.SelectLayer(kTriple, 0, 0));
  ASSERT_TRUE(closed.SelectLayers(kTriple, {}, 4));
  int n = 0;
  for (; !closed.IsEOF(); closed.MoveNext()) ++n;
  // The three rows of state 4 added above.
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(closed.SelectLayers(kTriple, {0, 2}, 0));
  n = 0;
  for (; !closed.IsEOF(); closed.MoveNext()) ++n;
  EXPECT_EQ(n, 2);
}

// Ratios of 1 leave a product unchanged, so a new row must start with them and not with 0. The
// query at the end shows that the default reaches the table and not just the member.
TEST_F(GlzSysRecordTest, NewShadeRowHasNeutralRatios) {
  CShadeListRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindIndex(kDouble, 0, true));
  EXPECT_FLOAT_EQ(rs.m_ShadeEmisRatio, 1.0f);
  EXPECT_FLOAT_EQ(rs.m_ShadeHcRatio, 1.0f);
  EXPECT_FLOAT_EQ(rs.m_HcWithoutShade, 0.0f);
  EXPECT_EQ(lib.Text("SELECT ShadeEmisRatio FROM ShadeList WHERE ParentID = 1"), "1");
}

TEST_F(GlzSysRecordTest, WindowEntriesFindAddAndSelect) {
  CGlzSysListRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindOrAddEntry(40, 0, 0, true));
  EXPECT_EQ(rs.m_GlzSysID, 1);
  // Sets the system that entries added from here on refer to; without it the first entry got
  // system 1.
  rs.SetRefID(kTriple);
  ASSERT_TRUE(rs.FindOrAddEntry(40, 1, 0, true));
  EXPECT_EQ(rs.m_GlzSysID, kTriple);
  ASSERT_TRUE(rs.FindOrAddEntry(40, 0, 2, true));
  // Window 40 now holds position 0 in states 0 and 2, and position 1 in state 0 only. The checks
  // that follow rely on exactly this set.
  EXPECT_TRUE(rs.FindEntry(40, 1, 0));
  EXPECT_FALSE(rs.FindEntry(40, 1, 2));
  EXPECT_TRUE(rs.SelectEntry(40, 1, 0));
  EXPECT_FALSE(rs.SelectEntry(40, 1, 2));
  // The pairs are position and state, so both values must match: {0, 2} and {1, 0} select two of
  // the three entries.
  ASSERT_TRUE(rs.SelectEntries(40, {{0, 2}, {1, 0}}));
  int n = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) ++n;
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(rs.SelectIndexes(40, {1}));
  EXPECT_EQ(rs.m_Index, 2);
  // The copy keeps the keys and takes every other field; an empty text stays Null.
  CGlzSysListRS source;
  rs.Close();
  // Copies position 1 of window 40, which refers to kTriple, to window 41 as state 3. The row is
  // therefore looked up with Index 2 and ChromicsIndex 3, and holds system 2.
  rs.CopyEntryRow(source, 40, 41, 1, 3);
  EXPECT_EQ(lib.Text("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 41 AND Index = 2 AND ChromicsIndex = 3"), "2");
}

TEST_F(GlzSysRecordTest, CascadeDeleteOfChildRows) {
  AddLayer(kTriple, 0, kClear6, false, false, 1);
  AddShade(kTriple, 3, 70);
  // A state row of the system itself. It shares ID 2 with the base row and differs only in
  // ChromicsIndex, and the cascade has to remove it while sparing the base row.
  lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers) VALUES (2, 1, 'state', 3)");
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (2, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (2, 20, 101325, 101325)");
  lib.Run("INSERT INTO DeflectionInputMeasuredDeflection (ParentID, Index, MeasuredDeflection) VALUES (2, 1, 11)");
  lib.Run("INSERT INTO GlzSysDeflectionResults (ID, Name, NLayers) VALUES (2, 'd', 3)");
  lib.Run("INSERT INTO GlassListDeflectionResults (ParentID, Index, ID) VALUES (2, 1, 12)");
  auto rs = Open(kTriple);
  rs->DeleteGlzSysChildren(kTriple);
  // These tables point to their system through ParentID, the ones in the next loop through ID. The
  // count covers all states, as no ChromicsIndex is given.
  for (const char* table : {"GlassList", "ShadeList", "GapList", "GlassListDeflectionResults",
                            "DeflectionInputMeasuredDeflection"})
    EXPECT_EQ(Rows(table, "ParentID = 2"), 0) << table;
  for (const char* table : {"GlzSysDeflectionResults", "DeflectionInput", "DeflectionInputPressureTemp"})
    EXPECT_EQ(Rows(table, "ID = 2"), 0) << table;
  EXPECT_EQ(Rows("GlzSys", "ID = 2"), 1);  // the base row is the caller's
  // Together with the count of 1 before it, this shows that the surviving row is the base row and
  // not the state.
  EXPECT_EQ(Rows("GlzSys", "ID = 2 AND ChromicsIndex = 0"), 1);
  // The other system keeps everything.
  EXPECT_EQ(Rows("GlassList", "ParentID = 1"), 2);
  EXPECT_EQ(Rows("GapList", "ParentID = 1"), 1);
}

TEST_F(GlzSysRecordTest, Thickness) {
  EXPECT_NEAR(Open(kDouble)->CalcThickness(false), 3.0f + 12.7f + 5.7f, 1e-4f);
  EXPECT_NEAR(Open(kTriple)->CalcThickness(false), 5.7f + 12.0f + 5.7f + 10.0f + 3.0f, 1e-4f);
  // Glass, gap, glass, gap, indoor blind: the blind and the gap in front of it count only when asked.
  lib.Run("UPDATE GlzSys SET NLayers = 3 WHERE ID = 1");
  AddGap(kDouble, 1, kAir, 50.0f);
  AddShade(kDouble, 2, 70);
  EXPECT_NEAR(Open(kDouble)->CalcThickness(false), 3.0f + 12.7f + 5.7f, 1e-4f);
  // 3.0 + 12.7 + 5.7 = 21.4 without the blind; its 50.0 gap and 1.5 thickness bring the sum to
  // 72.9.
  EXPECT_NEAR(Open(kDouble)->CalcThickness(true), 3.0f + 12.7f + 5.7f + 50.0f + 1.5f, 1e-4f);
  // An outdoor blind counts with its gap only when asked; fritted glass always.
  AddSystem(7, "Outdoor blind", 2);
  AddShade(7, 0, 70);
  AddLayer(7, 1, kClear3, false);
  AddGap(7, 0, kAir, 40.0f);
  EXPECT_NEAR(Open(7)->CalcThickness(false), 3.0f, 1e-4f);
  EXPECT_NEAR(Open(7)->CalcThickness(true), 1.5f + 40.0f + 3.0f, 1e-4f);
  // Only the ShadeList reference changes. The stub reports 71 as fritted glass with the same 1.5
  // thickness, so the result without asking for shades rises from 3.0 to 44.5 purely because of
  // the type.
  lib.Run("UPDATE ShadeList SET ID = 71 WHERE ParentID = 7");
  EXPECT_NEAR(Open(7)->CalcThickness(false), 1.5f + 40.0f + 3.0f, 1e-4f);
}

TEST_F(GlzSysRecordTest, Certification) {
  // Clear 3 is not certified.
  auto rs = Open(kDouble);
  EXPECT_FALSE(rs->UpdateCertification());
  // A blank marks a system that is not certified and # one that is. The method both returns the
  // outcome and stores it in the row.
  EXPECT_EQ(lib.Text("SELECT Certification FROM GlzSys WHERE ID = 1"), " ");
  lib.Run("UPDATE GlassList SET ID = 12 WHERE ParentID = 1 AND Index = 1");
  auto certified = Open(kDouble);
  EXPECT_TRUE(certified->UpdateCertification());
  EXPECT_EQ(lib.Text("SELECT Certification FROM GlzSys WHERE ID = 1"), "#");
  // Shading layers only: nothing uncertified.
  AddSystem(8, "Shades", 1);
  AddShade(8, 0, 70);
  EXPECT_TRUE(Open(8)->UpdateCertification());
  EXPECT_EQ(lib.Text("SELECT Certification FROM GlzSys WHERE ID = 8"), "#");
}

TEST_F(GlzSysRecordTest, ReferencedTimestamps) {
  // One change to a referenced record; a null sql stands for the untouched library, which must
  // leave the status at 0.
  struct Case {
    const char* what;
    const char* sql;
  };
  const Case cases[] = {
      {"nothing changed", nullptr},
      {"glass", "UPDATE Glass SET Timestamp = 9 WHERE ID = 13"},
      {"conditions", "UPDATE EnvCond SET Timestamp = 9 WHERE ID = 5"},
      {"gas", "UPDATE Gap SET Timestamp = 9 WHERE ID = 2"},
      {"missing gap row", "DELETE FROM GapList WHERE ParentID = 2 AND Index = 2"},
      {"missing glass", "DELETE FROM Glass WHERE ID = 12"},
  };
  for (const Case& c : cases) {
    if (c.sql) lib.Run(c.sql);
    auto rs = Open(kTriple);
    rs->CheckReferencedTimestamps();
    // 16 is the status stored once a referenced record is missing or its timestamp differs from
    // the one noted in the system's rows.
    EXPECT_EQ(lib.Text("SELECT Status FROM GlzSys WHERE ID = 2"), c.sql ? "16" : "0") << c.what;
    // The check has written to the row, so the status is put back to 0 before the next run.
    lib.Run("UPDATE GlzSys SET Status = 0 WHERE ID = 2");
  }
  // Shading layers: the layer's and its material's timestamps, as their records store them.
  lib.Run("UPDATE EnvCond SET Timestamp = " + std::to_string(kEnvTimestamp) + " WHERE ID = 5");
  // Timestamp 3070 here and 40 on the material below match the values AddShade notes, so system 8
  // starts in step. Its glass is Clear 3, which none of the cases above touched.
  lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, Status, Timestamp) VALUES (70, 'Shade 70', 0, 7, 0, "
          "3070)");
  lib.Run("INSERT INTO ShadeMaterial (ID, Name, Status, Timestamp) VALUES (7, 'Slat', 0, 40)");
  AddSystem(8, "Shade", 2);
  AddLayer(8, 0, kClear3, false);
  AddShade(8, 1, 70);
  AddGap(8, 0, kAir, 20.0f);
  Open(8)->CheckReferencedTimestamps();
  EXPECT_EQ(lib.Text("SELECT Status FROM GlzSys WHERE ID = 8"), "0");
  // Here the noted value is newer than the material's own (41 against 40), further down the
  // layer's record is newer than the noted one (3071 against 3070). Both directions count as out
  // of step.
  lib.Run("UPDATE ShadeList SET ShadeMaterialTimestamp = 41 WHERE ParentID = 8");
  Open(8)->CheckReferencedTimestamps();
  EXPECT_EQ(lib.Text("SELECT Status FROM GlzSys WHERE ID = 8"), "16");
  lib.Run("UPDATE ShadeList SET ShadeMaterialTimestamp = 40 WHERE ParentID = 8");
  lib.Run("UPDATE GlzSys SET Status = 0 WHERE ID = 8");
  // The stub still returns 3070 for this shade, so the status can only come from reading the
  // ShadingLayer table.
  lib.Run("UPDATE ShadingLayer SET Timestamp = 3071 WHERE ID = 70");
  Open(8)->CheckReferencedTimestamps();
  EXPECT_EQ(lib.Text("SELECT Status FROM GlzSys WHERE ID = 8"), "16");
}

TEST_F(GlzSysRecordTest, CopyOfASystemWithItsChildren) {
  lib.Run("UPDATE GlzSys SET Comment = '', Manufacturer = 'Maker' WHERE ID = 2");
  CGlzSysRS source;
  CGlzSysRS target;
  // With -1 as the target the next free ID is used: 1 and 2 are taken, so the copy becomes 3.
  // Neither set has to be opened beforehand.
  const std::int32_t id = target.DuplicateRecord(source, kTriple, -1, 0, false);
  ASSERT_EQ(id, 3);
  CGlassListRS layers, layerSource;
  CGapListRS gaps, gapSource;
  // The list rows are copied one by one under the new ID, so this has to follow DuplicateRecord.
  // Three layers have two gaps between them.
  for (int k = 0; k < 3; ++k) layers.CopyLayerRow(layerSource, kTriple, id, k, 0);
  for (int k = 0; k < 2; ++k) gaps.CopyListRow(&gapSource, kTriple, id, k);
  EXPECT_EQ(lib.Text("SELECT Name FROM GlzSys WHERE ID = 3"), "Triple argon");
  EXPECT_EQ(lib.Text("SELECT Manufacturer FROM GlzSys WHERE ID = 3"), "Maker");
  // The empty comment set at the start is stored as Null in the copy.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 3 AND Comment IS NULL"), 1);
  EXPECT_EQ(lib.Text("SELECT NLayers FROM GlzSys WHERE ID = 3"), "3");
  EXPECT_EQ(lib.Text("SELECT ID FROM GlassList WHERE ParentID = 3 AND Index = 2"), "13");
  EXPECT_EQ(lib.Text("SELECT GlassTimestamp FROM GlassList WHERE ParentID = 3 AND Index = 3"), "1011");
  EXPECT_EQ(lib.Text("SELECT ID FROM GapList WHERE ParentID = 3 AND Index = 2"), "600");
  EXPECT_NEAR(Open(3)->CalcThickness(false), Open(kTriple)->CalcThickness(false), 1e-6f);
  // Into an existing ID without overwrite: the next free one; with overwrite: that one.
  EXPECT_EQ(target.DuplicateRecord(source, kDouble, 2, 0, false), 4);
  EXPECT_EQ(target.DuplicateRecord(source, kDouble, 3, 0, true), 3);
  EXPECT_EQ(lib.Text("SELECT Name FROM GlzSys WHERE ID = 3"), "Double low-e");
  // A missing source row copies nothing.
  EXPECT_EQ(target.DuplicateRecord(source, 99, -1, 0, false), -1);
  // A state of a system copied from the base row keeps its own keys.
  CGlassListRS state;
  state.Open();
  ASSERT_TRUE(state.FindOrAddLayer(kTriple, 1, 2, true));
  CGlassListRS base;
  base.Open();
  ASSERT_TRUE(base.FindLayer(kTriple, 1, 0));
  state.CopyFieldsFrom(&base);
  // A row added to a state without rows starts with reference ID 1, so 13 shows that the base
  // row's fields arrived, and finding it under ChromicsIndex 2 that the key stayed.
  EXPECT_EQ(lib.Text("SELECT ID FROM GlassList WHERE ParentID = 2 AND Index = 2 AND ChromicsIndex = 2"), "13");
}

// Kept in a scope, a system's shading layers are read again once their table changed, by a row
// of the library or one of the system's own; two systems and two layer counts are kept apart.
TEST_F(GlzSysRecordTest, ShadingLayersKeptInAScopeAreReadAgainAfterTheirTableChanged) {
  AddSystem(9, "Shaded", 3);
  AddLayer(9, 0, kClear3, false);
  AddLayer(9, 1, kLowE, false);
  AddShade(9, 2, 70);
  lib.db.BeginTrans();
  {
    // Must be alive while the lists are queried for them to be kept. The inner block ends it, and
    // the sets opened after it, before the transaction is rolled back.
    const CGlzSysShadingLayersScope scope;
    auto shaded = Open(9);
    auto triple = Open(kTriple);
    EXPECT_EQ(shaded->GetShadingLayers(), std::vector<int>{2});
    EXPECT_TRUE(triple->GetShadingLayers().empty());
    // Changed in memory only, with no Update: the answer has to follow the member's current value,
    // not a list kept for three layers.
    shaded->m_NLayers = 2;  // the first two layers only
    EXPECT_TRUE(shaded->GetShadingLayers().empty());
    shaded->m_NLayers = 3;
    // Changes the table behind the record sets' back through plain SQL; Index 1 is position 0,
    // hence the {0, 2} expected next.
    lib.Run("UPDATE GlassList SET ShadeFlag = 1 WHERE ParentID = 9 AND Index = 1");
    EXPECT_EQ(shaded->GetShadingLayers(), (std::vector<int>{0, 2}));
    CGlassListRS row;
    row.Open();
    ASSERT_TRUE(row.FindLayer(9, 2, 0));
    // The same kind of change made through a record set. Position 2 loses its flag, leaving only
    // position 0.
    row.Edit();
    row.m_ShadeFlag = 0;
    row.Update();
    EXPECT_EQ(shaded->GetShadingLayers(), std::vector<int>{0});
    EXPECT_TRUE(triple->GetShadingLayers().empty());
  }
  lib.db.Rollback();
}

TEST_F(GlzSysRecordTest, LayerQueries) {
  AddSystem(9, "Chromogenic", 3);
  AddLayer(9, 0, kClear3, false);
  AddLayer(9, 1, kChromic, false);
  AddShade(9, 2, 70);
  auto rs = Open(9);
  // A value no query returns here, so an output that was not written would show up, including the
  // 0 expected for the shade.
  std::int32_t product = -5;
  EXPECT_EQ(rs->GetLayerKind(0, &product), 2);
  EXPECT_EQ(product, 111);
  EXPECT_EQ(rs->GetLayerKind(1, &product), kGlazingTypeElectrochromic);
  EXPECT_EQ(product, 120);
  EXPECT_EQ(rs->GetLayerKind(2, &product), 1);
  EXPECT_EQ(product, 0);
  // A position beyond the layers gives the same kind as a shading layer, so kind 1 alone does not
  // prove that a layer exists.
  EXPECT_EQ(rs->GetLayerKind(5, &product), 1);
  EXPECT_EQ(rs->GetShadingLayers(), std::vector<int>{2});
  EXPECT_TRUE(rs->HasShadingLayers());
  EXPECT_EQ(rs->GetShadeBSDFPaths(), std::vector<std::string>{"/bsdf/blind.xml"});
  // Fritted glass is the shading layer of kind 4.
  CGlassListRS row;
  row.Open();
  ASSERT_TRUE(row.FindLayer(9, 2, 0));
  EXPECT_FALSE(row.HasShadeOfKind4());
  lib.Run("UPDATE ShadeList SET ID = 71 WHERE ParentID = 9");
  // The set was positioned before the ShadeList change and not moved since, so the kind is looked
  // up at the time of the call.
  EXPECT_TRUE(row.HasShadeOfKind4());
  ASSERT_TRUE(row.FindLayer(9, 0, 0));
  EXPECT_FALSE(row.HasShadeOfKind4());
  EXPECT_FALSE(Open(kTriple)->HasShadingLayers());
  EXPECT_TRUE(Open(kTriple)->GetShadeBSDFPaths().empty());
  EXPECT_FALSE(Open(kTriple)->HasDiffusingGlassLayer());
  lib.Run("UPDATE Glass SET Specularity = 1 WHERE ID = 11");
  EXPECT_TRUE(Open(kTriple)->HasDiffusingGlassLayer());
  lib.Run("UPDATE GlzSys SET Name = 'a/b:c' WHERE ID = 2");
  const std::string csv = Open(kTriple)->GetCsvFileName();
  // Guards the subtraction below: a shorter name would wrap around and make substr throw. Nine is
  // the length of a_b_c.csv, in which the slash and the colon have become underscores.
  ASSERT_GE(csv.size(), 9u);
  EXPECT_EQ(csv.substr(csv.size() - 9), "a_b_c.csv");
}

TEST_F(GlzSysRecordTest, ChromogenicStates) {
  ChromogenicStateList states;
  ChromogenicState switching;
  // Product 120 has three states: indexes 1 to 3, products 121 to 123, glasses 21 to 23 and 10, 20
  // and 30 volts.
  ASSERT_EQ(LoadChromogenicStates(120, states, switching), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(states[i].Index, i + 1);
    EXPECT_EQ(states[i].GlzID, 121 + i);
    EXPECT_EQ(states[i].GlassID, 21 + i);
    EXPECT_FLOAT_EQ(states[i].PropertyValue, 10.0f * (i + 1));
    EXPECT_EQ(states[i].PropertyType, "Volts");
  }
  EXPECT_TRUE(switching.Valid);
  // The switching state has no glass of its own, which -1 expresses.
  EXPECT_EQ(switching.GlassID, -1);
  EXPECT_FLOAT_EQ(switching.PropertyValue, 15.0f);
  // Passes the objects filled by the first call on purpose: an unknown product must empty the list
  // and reset the switching state, not leave old data behind.
  EXPECT_EQ(LoadChromogenicStates(999, states, switching), 0);
  EXPECT_TRUE(states.empty());
  EXPECT_FALSE(switching.Valid);
}

TEST_F(GlzSysRecordTest, ResultListsAndRecordsets) {
  auto rs = Open(kTriple);
  // Fixed counts, to be changed together with the result field lists.
  EXPECT_EQ(rs->GetResultFields().size(), 52u);
  const CF5RecordsetList sets = rs->GetResultRecordsets();
  ASSERT_EQ(sets.size(), 5u);  // three layers, two gaps
  // Layers come first, then gaps, so index 1 is the second layer and index 4 the second gap. A
  // changed order would make the cast return null.
  EXPECT_EQ(dynamic_cast<CGlassListRS*>(sets[1].get())->m_ID, kLowE);
  EXPECT_EQ(dynamic_cast<CGapListRS*>(sets[4].get())->m_ID, kMix);
  EXPECT_EQ(CGlassListRS().GetResultFields().size(), 6u);
}
