// Dividers: the new record, the edge-correlation row selection, the divider U-factors of a
// window lite and the divider rows of a window.
#include <string>

#include "FramesTestSupport.h"
#include "glzsys/records/F4FrameRecords.h"
#include "libraries/DividerEdgeCorrelation.h"
#include "libraries/DividerRS.h"

// An empty window type is enough here, because the divider code only hands the window through to
// callbacks in FrameCalcServices. The correlation test calls EvaluateDividerEdgeCorrelation
// directly on a table built in memory, while the recordset tests use the fixture's database. In
// the window test, CalcUValuesForWindow asks the callbacks for results, glazing and U-factors in
// turn, and the local flags they capture let the test make one step fail at a time.
class CF5Set {
 public:
  int unused = 0;
};

namespace {

// Coefficient is indexed from 0, so c1 lands in slot 0 and c5 in slot 4. Slots 1 and 2 weight gap
// and Uc for the edge value, slots 5 and 7 do so for the divider value, and the zeros drop the
// remaining terms.
F4DividerEdgeRecord Row(int correlation, int type, float gapMax, float c1, float c5) {
  F4DividerEdgeRecord r;
  r.EdgeCorrelation = correlation;
  r.Type = type;
  r.GapMax = gapMax;
  r.Coefficient = {c1, 0.1f, 0.5f, 0.0f, c5, 0.01f, 0.0f, 0.2f, 0.0f};
  return r;
}

using Dividers = framestest::LibraryFixture;

}  // namespace

TEST(DividerEdgeCorrelation, RowSelectionByCorrelationAndGapWidth) {
  // Correlation 4 over three gap ranges up to 6, 12 and 20 mm; rows of other numbers around it.
  const std::vector<F4DividerEdgeRecord> table = {Row(3, 0, 50, 9, 9),      Row(4, 0, 6, 1, 11),
                                                  Row(4, 0, 12, 2, 12),     Row(4, 0, 20, 3, 13),
                                                  Row(5, 0, 50, 8, 8),      Row(6, 2, 50, 1.5f, 2.5f)};
  struct Case {
    int correlation, layers;
    float firstGap, totalGapM;
    float edgeU, dividerU;
    bool message;
  };
  // With Uc = 2 the glazing term is 0.5 x 2 = 1 for the edge and 0.2 x 2 = 0.4 for the divider,
  // the last summand in each expected value below.
  const float uc = 2.0f;
  // Edge = C1 + 0.1 g + 0.5 Uc; divider = C5 + 0.01 g + 0.2 Uc.
  const Case cases[] = {
      {4, 2, 0, 0.004f, 1 + 0.4f + 1, 11 + 0.04f + 0.4f, false},   // 4 mm: first row
      {4, 2, 0, 0.0055f, 1 + 0.55f + 1, 11 + 0.055f + 0.4f, false},  // 5.5 mm: still the first
      {4, 2, 0, 0.013f, 3 + 1.3f + 1, 13 + 0.13f + 0.4f, false},   // 13 mm: the third row
      {4, 3, 0, 0.025f, 3 + 2.5f + 1, 13 + 0.25f + 0.4f, true},    // above every row: the last, 127
      {4, 1, 0, 0.025f, 1 + 0.0f + 1, 11 + 0.0f + 0.4f, false},    // one layer: no gap
      {6, 2, 4.826f, 0.1f, 1.5f + 0 + 1, 2.5f + 0 + 0.4f, false},  // Type 2: (4.826 - 4.826) / 2
      {6, 2, 4.0f, 0.1f, 1.5f + 0 + 1, 2.5f + 0 + 0.4f, true},     // negative: 127 and 0
      {6, 2, 10.826f, 0.1f, 1.5f + 0.3f + 1, 2.5f + 0.03f + 0.4f, false},
  };
  // The gap g is in millimetres and taken from the total width in metres, not per gap: three
  // layers with 0.025 m use 25, not 12.5, and 25 exceeds the last limit of 20. The Type 2 row uses
  // firstGap instead, so 10.826 gives (10.826 - 4.826) / 2 = 3, and the total of 0.1 m raises no
  // message although its GapMax is 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.correlation) + " " + std::to_string(c.totalGapM) + " " + std::to_string(c.firstGap));
    F4FrameRecord divider;
    divider.EdgeCorrelation = c.correlation;
    const DividerEdgeGlazing glazing{c.layers, c.firstGap, c.totalGapM, uc};
    bool message = false;
    // The third argument picks the result: 1 for the edge value, 0 for the divider value.
    EXPECT_NEAR(EvaluateDividerEdgeCorrelation(table, divider, 1, glazing, &message), c.edgeU, 1e-5);
    EXPECT_EQ(message, c.message);
    // Cleared so that the second call has to raise the message itself and cannot pass on the first
    // call's flag.
    message = false;
    EXPECT_NEAR(EvaluateDividerEdgeCorrelation(table, divider, 0, glazing, &message), c.dividerU, 1e-5);
    EXPECT_EQ(message, c.message);
  }
  // No correlation, or a number no row carries: the divider's own values.
  for (const int correlation : {0, -1, 9}) {
    F4FrameRecord divider;
    divider.EdgeCorrelation = correlation;
    divider.Uval = 1.25f;
    divider.U_edge = 2.75f;
    // The message pointer is left out here, so callers that don't need the flag may omit it.
    EXPECT_FLOAT_EQ(EvaluateDividerEdgeCorrelation(table, divider, 0, {2, 0, 0.01f, uc}), 1.25f);
    EXPECT_FLOAT_EQ(EvaluateDividerEdgeCorrelation(table, divider, 1, {2, 0, 0.01f, uc}), 2.75f);
  }
}

TEST_F(Dividers, NewRecordIsSuspendedAndListRowsStartAtOneInch) {
  CDividerRS divider;
  EXPECT_EQ(divider.m_Type, 1);
  EXPECT_EQ(divider.GetTypeNameID(), 108u);
  EXPECT_EQ(divider.GetDefaultSQL(true), "Select * from divider where ID > 0");
  EXPECT_FALSE(divider.SelectID(3));

  CDividerListRS list;
  list.Open();
  // Adds the missing row for parent 9. Position 1 counts from 0 and is stored as Index 2, and
  // SelectIndexes below finds the same row by position 1.
  ASSERT_TRUE(list.FindIndex(9, 1, true));
  EXPECT_EQ(list.m_Index, 2);
  EXPECT_FLOAT_EQ(list.m_Width, 25.4f);
  EXPECT_EQ(list.m_NHorizontal, 0);
  EXPECT_EQ(list.GetID(), 0);
  EXPECT_TRUE(list.SelectIndexes(9, {1}));
}

TEST_F(Dividers, DividerUFactorsOfAWindowLite) {
  Exec("INSERT INTO divider (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, Source, Type) "
       "VALUES (3, 0, 0, 'muntin', 1.0, 2.0, 4, 25, 0, 0)");
  CF5Set window;
  F4FrameRecord engineDivider;
  bool current = true, listRow = true, glazing = true;
  // The services object is reached by reference and outlives this function, while the callbacks
  // capture locals by reference. They may only be called while this test is running.
  FrameCalcServices& s = GetFrameCalcServices();
  s.hasCurrentResults = [&](CF5Set&) { return current; };
  s.windowID = [](CF5Set&) { return 9; };
  s.chromicsIndex = [](CF5Set&) { return 0; };
  s.getGlzSysID = [](CF5Set&, int lite) { return 70 + lite; };
  s.dividerRecord = [&] { return &engineDivider; };
  s.glzSysListUvalue = [&](std::int32_t, int lite, std::int32_t) -> std::optional<float> {
    if (!listRow) return std::nullopt;
    // Any other lite gets 9.0, so asking for the wrong one would give a U-factor near 90 instead
    // of 18.
    return lite == 1 ? 1.8f : 9.0f;
  };
  std::int32_t mappedID = 0;
  s.mapGlazingSystem = [&](std::int32_t id, std::int32_t) {
    mappedID = id;
    return glazing;
  };
  s.totalGapWidth = [] { return 0.0127f; };
  // The formulas make the inputs readable in the result: 10 x 1.8 + 0.0127 shows that the gap
  // arrives in metres, and 100 x 1.8 + 4 shows that the engine record was filled from the row
  // before the call.
  s.calcDividerEdgeU = [](F4FrameRecord* d, int which, float gap, float uc) {
    return which == 0 ? 10 * uc + gap : 100 * uc + d->EdgeCorrelation;
  };

  CDividerRS rs;
  ASSERT_TRUE(rs.SelectID(3));
  EXPECT_EQ(rs.CalcUValuesForWindow(1, &window), 0);
  EXPECT_EQ(engineDivider.ID, 3);
  EXPECT_EQ(mappedID, 71);
  EXPECT_FLOAT_EQ(rs.m_Uval, 18.0f + 0.0127f);
  EXPECT_FLOAT_EQ(rs.m_U_edge, 180.0f + 4);
  rs.Requery();
  EXPECT_FLOAT_EQ(rs.m_Uval, 1.0f);  // in memory only

  struct Case {
    bool current, listRow, glazing;
  };
  // Each case turns off one condition: current results, the U-value of the list row, or the
  // mapping of the glazing system. Any of them must return 1 and leave both U-factors as loaded.
  for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
    current = c.current;
    listRow = c.listRow;
    glazing = c.glazing;
    // Loads the stored 1.0 and 2.0 again, so that each case starts from the row's own values.
    ASSERT_TRUE(rs.SelectID(3));
    EXPECT_EQ(rs.CalcUValuesForWindow(1, &window), 1);
    EXPECT_FLOAT_EQ(rs.m_Uval, 1.0f);
    EXPECT_FLOAT_EQ(rs.m_U_edge, 2.0f);
  }
}
