// Import of KALDE results into frame and divider records, and the condensation-resistance
// values computed from the model's temperature profile.
#include <cstdio>
#include <string>

#include "FramesTestSupport.h"
#include "base/Utilities.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameKaldeResultsRS.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoRecordset.h"

using framestest::FakeGlazing;
using framestest::FakeModel;
using framestest::Models;
using framestest::Tag;

namespace {

// Starts each test from one model that imports without a message; the tests then change single
// parts of it. The records name the file just as sill.kld while the model is kept under its full
// path, so a successful import also shows that the stored name is resolved to the test folder.
struct KaldeImport : framestest::LibraryFixture {
  std::string modelPath;

  void SetUp() override {
    LibraryFixture::SetUp();
    modelPath = (dir / "sill.kld").string();
    FakeModel m;
    m.tags["Frame"].ufactor = 1.8f;
    // Own kind 1 (60 mm) differs from kind 0 (55 mm), so a test can tell from the stored length
    // which kind was asked for.
    m.tags["Frame"].ownKind = 1;
    m.tags["Frame"].lengths = {55, 60, 0, 0, 0, 0};
    m.tags["Edge"].ufactor = 2.2f;
    m.tags["Edge"].lengths = {63.5f, 0, 0, 0, 0, 0};
    m.tags["SHGC Exterior"].lengths = {75, 0, 0, 0, 0, 0};
    // Filed under index 2 with nothing at 0 or 1: an import that looked at index 0 alone would
    // miss it and leave the old thickness in the record.
    m.glazings.emplace(2, FakeGlazing(1.6f, 24.1f));
    m.comment = "two-pane sill";
    m.crossSection = "vertical meeting rail";
    // Both profiles below the first condition's dew point at one node.
    m.profile1 = {Tag("Frame", {{0, 0, -5}, {0, 10, 5}, {0, 20, 15}})};
    // Edge appears only in this profile. Its nodes at 10 and 12 degrees lie above the threshold of
    // the first default condition and below that of the third, which gives one zero and one
    // positive edge value.
    m.profile2 = {Tag("Frame", {{0, 0, -5}, {0, 10, 5}, {0, 20, 15}}), Tag("Edge", {{0, 0, 10}, {0, 30, 12}})};
    Models()[modelPath] = m;
  }

  // The old values differ from what the model supplies. A 9 that is still there after an import
  // means that the field was not written.
  void AddRecord(const std::string& table, int id) {
    Exec("INSERT INTO " + table +
         " (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, Igthick, Abs, "
         "Comment, Filename, Color, Source, Type) VALUES (" +
         std::to_string(id) + ", 0, 1000, 'f', 9, 9, 2, 9, 9, 9, 9, 0.55, 'old', 'sill.kld', 123, 0, 1)");
  }

  // Every column of the row, for before/after comparisons.
  std::string Row(const std::string& table, int id) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM " + table + " WHERE ID = " + std::to_string(id));
    std::string row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldValue(i).AsString() + "|";
    return row;
  }
  // Meant for COUNT queries, which return one row even when nothing matches, so field 0 can be
  // read without a check.
  int Count(const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    return rs.GetFieldValue(0).AsLong();
  }
};

}  // namespace

// Imports the same record twice. The first run takes the model's values and resets absorptance and
// colour; the second passes true and has to keep both.
TEST_F(KaldeImport, ImportTakesTheModelsResultsIntoTheRecord) {
  AddRecord("frame", 5);
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_EQ(rs.ImportKaldeFile(false), 0);
  EXPECT_TRUE(Messages().empty());
  // Reads the record back from the database, so the checks below see what was stored and not what
  // the import left in the members.
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  EXPECT_FLOAT_EQ(rs.m_Pfd, 60.0f);           // the frame tag's own length kind
  EXPECT_FLOAT_EQ(rs.m_WettedLength, 75.0f);  // the SHGC tag, length kind 0
  EXPECT_FLOAT_EQ(rs.m_Uval, 1.8f);
  EXPECT_FLOAT_EQ(rs.m_U_edge, 2.2f);
  EXPECT_FLOAT_EQ(rs.m_Igthick, 24.1f);
  EXPECT_FLOAT_EQ(rs.m_Ucenter, 1.6f);
  EXPECT_EQ(rs.m_Comment, "two-pane sill");
  // The record started with 2, so the import has to reset this field as well.
  EXPECT_EQ(rs.m_EdgeCorrelation, -1);
  EXPECT_EQ(rs.m_Source, 2);
  EXPECT_EQ(rs.m_Type, 6);  // "vertical meeting rail", any case
  EXPECT_FLOAT_EQ(rs.m_Abs, 0.3f);
  EXPECT_EQ(rs.m_Color, 9868875);
  EXPECT_GT(rs.m_Timestamp, 1000);
  // The condensation results of the three default conditions (dew points 2.9, 10.3, 15.4).
  CFrameKaldeResultsRS results(&db);
  results.Open();
  ASSERT_TRUE(results.FindID(5));
  // The threshold is the dew point plus 0.3, here 2.9 + 0.3 = 3.2. Only the node at -5 lies below
  // it, by 8.2, and it stands for 5 of the 20 mm: 41 / 424, about 0.097.
  EXPECT_NEAR(results.m_FrameCR1, (3.2 + 5) * 5 / ((3.2 + 18) * 20), 1e-5);
  // At 10.6 the middle node counts too: 15.6 x 5 + 5.6 x 10 = 134, divided by 28.6 x 20 = 572,
  // about 0.234.
  EXPECT_NEAR(results.m_FrameCR2, ((10.6 + 5) * 5 + (10.6 - 5) * 10) / ((10.6 + 18) * 20), 1e-5);
  EXPECT_FLOAT_EQ(results.m_EdgeCR1, 0.0f);
  // The third threshold is 15.7, above both edge nodes.
  EXPECT_GT(results.m_EdgeCR3, 0.0f);

  // The bulk update re-imports keeping absorptance and colour; the CR row is overwritten.
  Exec("UPDATE frame SET Abs = 0.6, Color = 5 WHERE ID = 5");
  // An empty list is still chosen over profile1. It has no Frame tag, so the new value must be 0;
  // a first value that survived would show that the row was not rewritten.
  Models()[modelPath].profile2 = std::vector<CTagNodeList>{};
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  ASSERT_EQ(rs.ImportKaldeFile(true), 0);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  EXPECT_FLOAT_EQ(rs.m_Abs, 0.6f);
  EXPECT_EQ(rs.m_Color, 5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults WHERE ID = 5"), 1);
  results.Requery();
  ASSERT_TRUE(results.FindID(5));
  EXPECT_FLOAT_EQ(results.m_FrameCR1, 0.0f);
}

// Each case starts from the intact model and spoils one thing. The import must then return -1,
// report the reason last, leave every column of the record as it was and store no condensation
// row.
TEST_F(KaldeImport, FailedImportsLeaveTheRecordUnchanged) {
  struct Case {
    const char* what;
    void (*spoil)(FakeModel&);
    std::string message;
  };
  // The last case keeps the Edge tag but gives it -1, the value the fake document returns for an
  // unknown tag, so an unusable U-factor and an absent tag end in the same message.
  const Case cases[] = {
      {"unreadable", [](FakeModel& m) { m.geometry = false; }, "Trouble loading Kalde file.: "},
      {"no results", [](FakeModel& m) { m.results = 0; },
       "Kalde file does not contain current results.  Resimulate before importing."},
      {"no frame tag", [](FakeModel& m) { m.tags.erase("Frame"); },
       "There is no Edge of Glass boundary condition defined."},
      {"no edge tag", [](FakeModel& m) { m.tags["Edge"].ufactor = -1; },
       "There is no Edge of Glass boundary condition defined."},
  };
  const FakeModel good = Models()[modelPath];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Models()[modelPath] = good;
    c.spoil(Models()[modelPath]);
    AddRecord("frame", 5);
    const std::string before = Row("frame", 5);
    // Drops the calls of the previous case, so that Messages() speaks for this one alone.
    ui.calls.clear();
    CFrameRS rs;
    ASSERT_TRUE(rs.SelectID(5));
    EXPECT_EQ(rs.ImportKaldeFile(false), -1);
    ASSERT_FALSE(Messages().empty());
    // Compared as a prefix because the loading message goes on with the model's path.
    EXPECT_EQ(Messages().back().substr(0, c.message.size()), c.message);
    EXPECT_EQ(Row("frame", 5), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults"), 0);
    // The recordset is closed before its row is deleted, and the row has to go so that the next
    // case can insert ID 5 again.
    rs.Close();
    Exec("DELETE FROM frame WHERE ID = 5");
  }
  // The calls were cleared for each case, so this sees the last one: its first message has this
  // text as well.
  EXPECT_EQ(Messages().front(), "There is no Edge of Glass boundary condition defined.");
  // A model file that is not there at all.
  Models().clear();
  AddRecord("frame", 5);
  ui.calls.clear();
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  EXPECT_EQ(rs.ImportKaldeFile(false), -1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Trouble loading Kalde file.: " + modelPath});
}

TEST_F(KaldeImport, StoredPathWithBackslashesAndBlanksIsOnePath) {
  // The model is kept under a path with the platform's own separators, whereas the record holds a
  // backslash and a blank. The import finds it only if it converts the separator and does not cut
  // the name at the blank.
  Models()[(dir / "Models" / "my sill.kld").string()] = Models()[modelPath];
  AddRecord("frame", 5);
  Exec("UPDATE frame SET Filename = 'Models\\my sill.kld' WHERE ID = 5");
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  // The stored text keeps its backslash; conversion belongs to the lookup, not to the record.
  ASSERT_EQ(rs.m_Filename, "Models\\my sill.kld");
  EXPECT_EQ(rs.ImportKaldeFile(false), 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults WHERE ID = 5"), 1);
}

// Two absent parts of the model give warnings, not failure: the import returns 0 and stores the
// rest.
TEST_F(KaldeImport, MissingGlazingSystemAndShgcTagAreWarnedAndTheImportGoesOn) {
  Models()[modelPath].glazings.clear();
  Models()[modelPath].tags.erase("SHGC Exterior");
  Models()[modelPath].crossSection = "Mullion";
  AddRecord("frame", 5);
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_EQ(rs.ImportKaldeFile(false), 0);
  const std::vector<std::string> expected = {
      "Warning: Glazing system information is not in the Kalde file.  Make sure that the Glazing Thickness and "
      "U-factor fields are correct.",
      "Can't find the SHGC Exterior tag. Using Frame tag instead."};
  // Comparing whole lists fixes the order of the warnings and rules out any further message.
  EXPECT_EQ(Messages(), expected);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  // 9 is what AddRecord stored: without a glazing system the import leaves thickness and centre
  // U-factor alone.
  EXPECT_FLOAT_EQ(rs.m_Igthick, 9.0f);
  EXPECT_FLOAT_EQ(rs.m_Ucenter, 9.0f);
  EXPECT_FLOAT_EQ(rs.m_WettedLength, 55.0f);  // the frame tag, length kind 0
  EXPECT_EQ(rs.m_Type, 0);                    // an unknown cross-section type
}

// The value is the sum of node weight times the shortfall below td + 0.3, divided by (td + 0.3 -
// to) times the tag's length. A node weighs half of each segment it touches, so an end node gets
// half of one segment and an inner node half of two.
TEST_F(KaldeImport, TagCondensationResistance) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> nodes;
    float to, td;
    double expected;
  };
  // The all-above case starts at 3.1, just over the threshold of 3.0, so an added margin other
  // than 0.3 could show. A single node has no length, which would make the divisor zero; the
  // result is 0 instead.
  const Case cases[] = {
      // Weights 5, 10, 5; only the first node lies below 3.0, by 8: 40 / (21 x 20).
      {"worked example", {{0, 0, -5}, {0, 10, 5}, {0, 20, 15}}, -18, 2.7f, 40.0 / (21 * 20)},
      // Segments of 5 and 10 mm: weights 2.5, 7.5, 5; 8 x 2.5 / (21 x 15).
      {"bent tag", {{0, 0, -5}, {3, 4, 5}, {3, 14, 15}}, -18, 2.7f, 20.0 / (21 * 15)},
      {"all nodes above the dew point", {{0, 0, 3.1f}, {0, 10, 12}}, -18, 2.7f, 0},
      {"a single node", {{0, 0, -5}}, -18, 2.7f, 0},
      // Dew point + 0.3 not above the outside air: no division by zero, 0.
      {"dew point at the outside temperature", {{0, 0, -5}, {0, 10, -4}}, 3.0f, 2.7f, 0},
      {"dew point below the outside temperature", {{0, 0, -5}, {0, 10, -4}}, 10, 2.7f, 0},
  };
  // No record is selected here; the calculation is fed through m_TagList alone.
  CFrameRS rs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list belongs to the reused record object, so the nodes of the previous case have to go
    // first.
    rs.m_TagList.RemoveAll();
    rs.m_TagList.AddTag(Tag("Frame", c.nodes));
    EXPECT_NEAR(rs.CalcTagCR("Frame", c.to, c.td), c.expected, 1e-6);
    EXPECT_FLOAT_EQ(rs.CalcTagCR("Edge", c.to, c.td), 0.0f);  // a missing tag
  }
}

TEST_F(KaldeImport, ConditionsOfTheSettingsAndTheStoredValues) {
  AddRecord("frame", 5);
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  // Selector -1 makes the fake reader prefer profile2, the list that holds both Frame and Edge.
  ASSERT_TRUE(rs.LoadTemperatureProfile(-1));

  // Four temperature conditions count as three; values past the third are the third's.
  RunningProgram().m_IniFile.SetInt("FENRIK7", "CINT", 4);
  RunningProgram().m_IniFile.SetString("FENRIK7", "CIT1", "-1.0");
  RunningProgram().m_IniFile.SetString("FENRIK7", "CIT2", "4.7");
  RunningProgram().m_IniFile.SetString("FENRIK7", "CIT3", "14.7");
  rs.CalcCR();
  float frame[5] = {}, edge[5] = {};
  ASSERT_EQ(rs.GetCRValues(5, frame, edge), 0);
  // -1.0 + 0.3 = -0.7 lies 4.3 above the node at -5 and 17.3 above the outside air at -18.
  EXPECT_NEAR(frame[0], 4.3 * 5 / (17.3 * 20), 1e-5);
  // 4.7 + 0.3 = 5.0 equals the temperature of the middle node, which therefore adds nothing; only
  // the first node counts, by 10.
  EXPECT_NEAR(frame[1], 10.0 * 5 / (23.0 * 20), 1e-5);
  EXPECT_FLOAT_EQ(frame[3], frame[2]);
  EXPECT_FLOAT_EQ(frame[4], frame[2]);
  // An index past the last condition, here 7, also reads the third value.
  EXPECT_FLOAT_EQ(rs.GetFrameCR(7), frame[2]);
  EXPECT_FLOAT_EQ(rs.GetFrameCR(1), frame[1]);
  EXPECT_FLOAT_EQ(rs.GetEdgeCR(0), edge[0]);
  // A null output array is refused with -1.
  EXPECT_EQ(rs.GetCRValues(3, nullptr, edge), -1);

  // Humidity conditions: the dew point of the inside air at each relative humidity.
  RunningProgram().m_IniFile.SetInt("FENRIK7", "CITemperatureType", 2);
  RunningProgram().m_IniFile.SetInt("FENRIK7", "CINRH", 1);
  RunningProgram().m_IniFile.SetString("FENRIK7", "CITI", "20.0");
  RunningProgram().m_IniFile.SetString("FENRIK7", "CIRH1", "0.4");
  std::vector<std::pair<float, float>> asked;
  // A fixed answer keeps the test independent of the real dew point formula, and the recorded
  // arguments show what was asked. The callback refers to the local list above, so it must not be
  // called once this test has ended.
  GetFrameCalcServices().calcDewPoint = [&](float t, float rh) {
    asked.emplace_back(t, rh);
    return 1.7f;
  };
  rs.CalcCR();
  // One humidity is set, so there is exactly one request, with the humidity passed as a fraction.
  EXPECT_EQ(asked, (std::vector<std::pair<float, float>>{{20.0f, 0.4f}}));
  // 1.7 + 0.3 = 2.0, which is 7 above the coldest node and 20 above the outside air: 35 / 400 =
  // 0.0875.
  EXPECT_NEAR(rs.GetFrameCR(0), 7.0 * 5 / (20.0 * 20), 1e-5);

  // A missing row is computed on first read; deleting removes it.
  rs.DeleteCRResults();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults WHERE ID = 5"), 0);
  EXPECT_NEAR(rs.GetFrameCR(0), 7.0 * 5 / (20.0 * 20), 1e-5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults WHERE ID = 5"), 1);
}

// Frame and divider share ID 5 on purpose: their results live in separate tables, and neither
// import nor deletion may cross over.
TEST_F(KaldeImport, DividerKeepsItsResultsApartFromTheFrameOfTheSameID) {
  AddRecord("frame", 5);
  AddRecord("divider", 5);
  CFrameRS frame;
  ASSERT_TRUE(frame.SelectID(5));
  ASSERT_EQ(frame.ImportKaldeFile(false), 0);
  // Marks the frame's row with a value the model does not yield. A divider import that wrote to
  // the wrong table would overwrite it.
  Exec("UPDATE FrameKaldeResults SET FrameCR1 = 0.5 WHERE ID = 5");
  CDividerRS divider;
  ASSERT_TRUE(divider.SelectID(5));
  ASSERT_EQ(divider.ImportKaldeFile(false), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DividerKaldeResults WHERE ID = 5"), 1);
  // Still 0.5, which also shows that an existing row is read as stored and not computed again.
  EXPECT_FLOAT_EQ(frame.GetFrameCR(0), 0.5f);
  EXPECT_NEAR(divider.GetFrameCR(0), (3.2 + 5) * 5 / ((3.2 + 18) * 20), 1e-5);
  divider.DeleteCRResults();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DividerKaldeResults"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameKaldeResults"), 1);
}

// In debug mode, loading a profile also writes the nodes to profile.csv in the debug folder.
TEST_F(KaldeImport, ProfileCsvListsBothTagNamesInDebugMode) {
  Models()[modelPath].profile2 = std::vector<CTagNodeList>{Tag("Frame", {{1.5f, 2, -3.25f}})};
  AddRecord("frame", 5);
  // Needs no reset at the end, since the fixture's SetUp replaces the preferences before the next
  // test.
  thePreferences.DebugMode = true;
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_TRUE(rs.LoadTemperatureProfile(2));
  // The Edge heading is written although the profile has no such tag. A node line holds its
  // number, x, y, the temperature and the second number that Tag() assigned, 20 for the first
  // node.
  const std::vector<std::string> expected = {"Frame", "1, 1.500000, 2.000000, -3.250000, 20", "Edge"};
  EXPECT_EQ(ReadLines((dir / "Debug" / "profile.csv").string()), expected);
  // The U-factor simulation's list, and none from a file that cannot be read.
  EXPECT_TRUE(rs.LoadTemperatureProfile(1));
  Models().clear();
  EXPECT_FALSE(rs.LoadTemperatureProfile(-1));
  // A failed load leaves the list empty, so nodes of the earlier load cannot be taken for the new
  // file's.
  EXPECT_EQ(rs.m_TagList.GetCount(), 0);
}
