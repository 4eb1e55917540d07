// The frame record: the engine record's kind codes and wetted length, the model-file path, the
// glazing-system match rules and the edge U-factor of a window's frame section.
#include <algorithm>
#include <cmath>
#include <string>

#include "FramesTestSupport.h"
#include "glzsys/records/F4FrameRecords.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "platform/archive/TextCodec.h"

// The window record as the frame records see it: only handed through to the services.
class CF5Set {
 public:
  int unused = 0;
};

using framestest::FakeModel;
using framestest::FakeTag;
using framestest::Models;

namespace {

struct FrameRecords : framestest::LibraryFixture {
  // A frame row with the values the engine record takes.
  void AddFrame(int id, int source, const char* wetted = "42", const char* filename = "NULL") {
    Exec("INSERT INTO frame (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, Ucenter, "
         "Igthick, Abs, Info, Filename, Color, Source, Type) VALUES (" +
         std::to_string(id) + ", 4, 1234, 'Sill \xC3\xA9', 1.5, 2.25, 3, 80, " + wetted +
         ", 2.0, 20, 0.4, 'abcdefghijklmnopqrstuvwxyz', " + filename + ", 0, " + std::to_string(source) + ", 0)");
  }
  CFrameRS& Open(CFrameRS& rs, int id) {
    EXPECT_TRUE(rs.SelectID(id));
    return rs;
  }
};

std::string Narrow(const char16_t* wide) { return fenrik::text::Utf16ToUtf8(std::u16string(wide)); }

}  // namespace

TEST_F(FrameRecords, EngineRecordKindCodesEdgeCorrelationAndWettedLength) {
  struct Case {
    int source;
    float frameRatio, kaldeRatio;
    int kind, edgeCorrelation;
    float wetted;
  };
  const Case cases[] = {
      {0, 2.0f, 0.0f, 0, 3, 40.0f},  // Pfd / FrameLpToLsRatio
      {1, 1.0f, 0.0f, 3, 3, 80.0f},
      {2, 2.0f, 0.0f, 10, -1, 42.0f},  // a KALDE frame keeps its stored wetted length
      {2, 1.0f, 4.0f, 10, -1, 20.0f},  // ... unless KaldeLpToLsRatio is set: Pfd / 4
      {3, 2.0f, 4.0f, 10, -1, 40.0f},  // FRAME3: kind 10 like KALDE, wetted length as generic
      {4, 1.0f, 0.0f, 1, 3, 80.0f},
      {5, 1.0f, 0.0f, 2, 3, 80.0f},
      {0, 0.0f, 0.0f, 0, 3, 80.0f},  // a ratio of 0 acts as 1
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source) + " ratio " + std::to_string(c.frameRatio));
    thePreferences.FrameLpToLsRatio = c.frameRatio;
    thePreferences.KaldeLpToLsRatio = c.kaldeRatio;
    AddFrame(++id, c.source);
    CFrameRS rs;
    Open(rs, id);
    F4FrameRecord out;
    rs.FillF4FrameRecord(&out);
    EXPECT_EQ(out.Kind, c.kind);
    EXPECT_EQ(out.EdgeCorrelation, c.edgeCorrelation);
    EXPECT_FLOAT_EQ(out.WettedLength, c.wetted);
  }
  // The other fields, in the engine record's order.
  CFrameRS rs;
  Open(rs, 101);
  F4FrameRecord out;
  rs.FillF4FrameRecord(&out);
  EXPECT_EQ(out.ID, 101);
  EXPECT_EQ(out.Status, 4);
  EXPECT_EQ(out.Timestamp, 1234);
  EXPECT_EQ(Narrow(out.Name.data()), "Sill \xC3\xA9");
  EXPECT_FLOAT_EQ(out.Uval, 1.5f);
  EXPECT_FLOAT_EQ(out.U_edge, 2.25f);
  EXPECT_FLOAT_EQ(out.Pfd, 80.0f);
  EXPECT_FLOAT_EQ(out.Ucenter, 2.0f);
  EXPECT_FLOAT_EQ(out.Igthick, 20.0f);
  EXPECT_FLOAT_EQ(out.Abs, 0.4f);
  for (float v : out.IgthickTable) EXPECT_FLOAT_EQ(v, 20.0f);
  for (float v : out.UcenterTable) EXPECT_FLOAT_EQ(v, 2.0f);
  for (float v : out.UvalTable) EXPECT_FLOAT_EQ(v, 1.5f);
  for (float v : out.UedgeTable) EXPECT_FLOAT_EQ(v, 2.25f);
  EXPECT_EQ(Narrow(out.Info.data()), "abcdefghijklmno");
}

TEST_F(FrameRecords, NullWettedLengthOfAModelledFrameIsReadFromTheModelOnce) {
  FakeModel model;
  model.tags["SHGC Exterior"].lengths[0] = 120.0f;
  Models()[(dir / "sill.kld").string()] = model;
  FakeModel stale = model;
  stale.results = 0;
  Models()[(dir / "old.kld").string()] = stale;
  FakeModel untagged;  // current results, but neither an SHGC nor a frame tag
  Models()[(dir / "bare.kld").string()] = untagged;
  AddFrame(1, 2, "NULL", "'sill.kld'");
  AddFrame(2, 2, "NULL", "'old.kld'");
  AddFrame(3, 2, "NULL", "'bare.kld'");

  for (int pass = 0; pass < 2; ++pass) {
    CFrameRS rs;
    Open(rs, 1);
    F4FrameRecord out;
    rs.FillF4FrameRecord(&out);
    EXPECT_FLOAT_EQ(out.WettedLength, 120.0f);
  }
  EXPECT_EQ(framestest::DocumentOpens(), 1);  // the second fill read the stored column
  CFrameRS check;
  Open(check, 1);
  EXPECT_FLOAT_EQ(check.m_WettedLength, 120.0f);

  // A model without current results, or without a length to take (-1 from both tags): Pfd
  // stands in and the column stays Null.
  for (const int id : {2, 3}) {
    SCOPED_TRACE(id);
    CFrameRS rs;
    Open(rs, id);
    F4FrameRecord out;
    rs.FillF4FrameRecord(&out);
    EXPECT_FLOAT_EQ(out.WettedLength, 80.0f);
    rs.Requery();
    EXPECT_TRUE(rs.GetFieldValue("WettedLength").IsNull());
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{"Can't find the SHGC Exterior tag. Using Frame tag instead."});
}

TEST_F(FrameRecords, ModelFilePathResolvesAgainstTheDatabaseFolder) {
  AddFrame(1, 2, "0", "'Models\\sill.kld'");
  AddFrame(2, 2, "0", "'C:\\x\\sill.kld'");
  CFrameRS rs;
  Open(rs, 1);
  EXPECT_EQ(rs.GetKaldeFilePath(), (dir / "Models" / "sill.kld").string());
  Open(rs, 2);
  EXPECT_EQ(rs.GetKaldeFilePath(), "C:\\x\\sill.kld");  // a drive letter: as stored

  // Stored relative to the database folder, stamped.
  Open(rs, 1);
  rs.SetKaldeFilePath((dir / "Models" / "head.kld").string());
  rs.Requery();
  ASSERT_TRUE(rs.FindID(1));
  EXPECT_EQ(rs.m_Filename, "Models/head.kld");
  EXPECT_NE(rs.m_Timestamp, 1234);
  EXPECT_EQ(rs.GetKaldeFilePath(), (dir / "Models" / "head.kld").string());
}

TEST_F(FrameRecords, GlazingSystemMatchRules) {
  struct Case {
    int source;
    float glazingU, glazingThickness;
    char expected;
  };
  // Frame: Ucenter 2.0, Igthick 20, tolerances 0.25: |2.0 - U| <= 0.5001, |20 - t| <= 5.0001.
  const Case cases[] = {
      {2, 2.4f, 20.0f, 1}, {2, 2.5f, 20.0f, 1},  {2, 2.6f, 20.0f, 0}, {2, 1.45f, 20.0f, 0},
      {2, 2.0f, 25.0f, 1}, {2, 2.0f, 25.1f, 0},  {2, 2.0f, 14.8f, 0}, {0, 9.0f, 90.0f, 1},
      {3, 9.0f, 90.0f, 1},  // only a KALDE frame is checked
  };
  FrameGlazingSystemValues glazing;
  GetFrameCalcServices().glazingSystemValues = [&](std::int32_t id) -> std::optional<FrameGlazingSystemValues> {
    if (id != 7) return std::nullopt;
    return glazing;
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.glazingU) + " " + std::to_string(c.glazingThickness));
    AddFrame(++id, c.source);
    CFrameRS rs;
    Open(rs, id);
    glazing = {c.glazingU, c.glazingThickness};
    EXPECT_EQ(rs.CheckGlazingSystemMatch(7, false, 3), c.expected);
  }
  EXPECT_TRUE(Messages().empty());

  // A missing glazing system does not match and says nothing.
  CFrameRS rs;
  Open(rs, 101);
  EXPECT_EQ(rs.CheckGlazingSystemMatch(8, true, 3), 0);
  EXPECT_TRUE(Messages().empty());

  AddFrame(12, 2);
  Open(rs, 12);
  glazing = {3.0f, 30.0f};
  EXPECT_EQ(rs.CheckGlazingSystemMatch(7, true, 3), 0);
  glazing = {2.0f, 30.0f};
  EXPECT_EQ(rs.CheckGlazingSystemMatch(7, true, 0), 0);
  const std::vector<std::string> expected = {
      "Window 3: Frame 12 is not compatible with Glazing System  7. Check Ucenter and Glazing system thickness",
      "Frame 12 is not compatible with Glazing System  7. Check Glazing system thickness"};
  EXPECT_EQ(Messages(), expected);
}

TEST_F(FrameRecords, EdgeUFactorOfAWindowFrameSectionAveragesTheBorderingGlazingSystems) {
  AddFrame(1, 0);
  CF5Set window;
  F4FrameRecord engineFrames[7];
  std::vector<std::pair<std::int32_t, std::int32_t>> mapped;
  bool current = true;
  int bordering = 2;
  bool listRowMissing = false;
  FrameCalcServices& s = GetFrameCalcServices();
  s.hasCurrentResults = [&](CF5Set&) { return current; };
  s.windowID = [](CF5Set&) { return 9; };
  s.chromicsIndex = [](CF5Set&) { return -2; };
  s.getFrameGlzSysIDs = [&](CF5Set&, int section, std::int32_t* a, std::int32_t* b) {
    EXPECT_EQ(section, 3);
    *a = 70;
    *b = 80;
    return bordering;
  };
  s.glzSysListUvalue = [&](std::int32_t windowID, int index, std::int32_t chromics) -> std::optional<float> {
    EXPECT_EQ(windowID, 9);
    EXPECT_EQ(chromics, -2);
    if (listRowMissing && index == 1) return std::nullopt;
    return index == 0 ? 2.0f : 3.0f;
  };
  s.mapGlazingSystem = [&](std::int32_t id, std::int32_t chromics) {
    mapped.emplace_back(id, chromics);
    return true;
  };
  s.calcFrameEdgeU = [](F4FrameRecord* frame, bool show, float uc) {
    EXPECT_FALSE(show);
    return uc + frame->Uval;  // 1.5 from the record
  };
  s.frameRecord = [&](int section) { return &engineFrames[section]; };

  CFrameRS rs;
  Open(rs, 1);
  EXPECT_EQ(rs.CalcEdgeUForWindow(3, &window), 0);
  EXPECT_FLOAT_EQ(rs.m_U_edge, ((2.0f + 1.5f) + (3.0f + 1.5f)) / 2);
  EXPECT_EQ(engineFrames[3].ID, 1);
  EXPECT_EQ(mapped, (std::vector<std::pair<std::int32_t, std::int32_t>>{{70, -2}, {80, -2}}));
  rs.Requery();
  EXPECT_FLOAT_EQ(rs.m_U_edge, 2.25f);  // in memory only

  struct Case {
    bool current;
    int bordering;
    bool listRowMissing;
    char expected;
  };
  for (const Case c : {Case{false, 2, false, 1}, Case{true, 0, false, 0}, Case{true, 2, true, 1}}) {
    current = c.current;
    bordering = c.bordering;
    listRowMissing = c.listRowMissing;
    Open(rs, 1);
    EXPECT_EQ(rs.CalcEdgeUForWindow(3, &window), c.expected);
    EXPECT_FLOAT_EQ(rs.m_U_edge, 2.25f);
  }
}

TEST_F(FrameRecords, FrameListRowsAndSelections) {
  CFrameListRS list;
  list.Open();
  ASSERT_TRUE(list.FindIndex(9, 0, true));
  EXPECT_EQ(list.m_Index, 1);
  EXPECT_FLOAT_EQ(list.m_Width, 65.0f);
  ASSERT_TRUE(list.FindIndex(9, 2, true));
  EXPECT_EQ(list.GetIndex(), 2);
  EXPECT_TRUE(list.SelectIndexes(9, {0, 2}));
  EXPECT_EQ(list.GetRecordCount(), 2);
  EXPECT_FALSE(list.SelectIndexes(9, {1}));

  CFrameRS rs;
  AddFrame(4, 0);
  AddFrame(6, 0);
  EXPECT_TRUE(rs.SelectIDs({4, 5, 6}));
  EXPECT_EQ(rs.GetRecordCount(), 2);
  EXPECT_FALSE(rs.SelectIDs({}));
  EXPECT_FALSE(rs.SelectID(5));
}

// A run of sections selects the rows a list of the same sections out of order selects, in the
// same order, on a file with the list's index and on one without: that window's rows of those
// sections only, a section's second row included.
TEST_F(FrameRecords, SelectedRunOfSectionsGivesTheRowsOfTheSameSectionsListedOtherwise) {
  const auto widths = [](const std::vector<int>& sections) {
    CFrameListRS selected;
    std::vector<float> found;
    if (!selected.SelectIndexes(21, sections)) return found;
    for (; !selected.IsEOF(); selected.MoveNext()) {
      EXPECT_EQ(selected.m_ParentID, 21);
      found.push_back(selected.m_Width);
    }
    return found;
  };
  // Window 21: sections 0-4 made from the last, a second row of section 2 made last; window
  // 22: section 1. The rows are told apart by their widths.
  for (int s = 4; s >= 0; --s)
    Exec("INSERT INTO FrameList (ParentID, [Index], Width) VALUES (21, " + std::to_string(s + 1) + ", " +
         std::to_string(10 * (s + 1)) + ")");
  Exec("INSERT INTO FrameList (ParentID, [Index], Width) VALUES (22, 2, 99)");
  Exec("INSERT INTO FrameList (ParentID, [Index], Width) VALUES (21, 3, 31)");
  struct Case {
    std::vector<int> run, listed;
    std::vector<float> widths;  // in any order
  };
  const std::vector<Case> cases = {
      {{0, 1}, {1, 0}, {10, 20}},
      {{1, 2, 3}, {3, 1, 2}, {20, 30, 31, 40}},
      {{3, 4, 5}, {5, 3, 4}, {40, 50}},
      {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {10, 20, 30, 31, 40, 50}},
      {{6, 7}, {7, 6}, {}},
  };
  for (const bool indexed : {false, true}) {
    if (indexed) Exec("CREATE INDEX SelectedSections ON FrameList (ParentID, [Index])");
    for (const Case& c : cases) {
      const std::vector<float> run = widths(c.run);
      EXPECT_EQ(run, widths(c.listed)) << "sections from " << c.run.front() << (indexed ? ", indexed" : "");
      std::vector<float> sorted = run;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, c.widths) << "sections from " << c.run.front() << (indexed ? ", indexed" : "");
    }
  }
}
