// The list filter's SQL, the list query and the whole-record copies and deletions.
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "base/ScriptedUserInterface.h"
#include "mainframe/FilterArray.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ListQuery.h"

using mainframe_test::LibraryFixture;

// Checks a library list from the filter a user sets to the records that are copied or deleted.
// CFilterArray turns field conditions into a where clause with ? markers plus the values to bind,
// ComposeListSql fits that clause into a list's query, and RunListQuery runs the result. The
// librecords tests then copy, overwrite and delete whole records and count rows in the parent and
// child tables. They share the global main database, so a test that reads it first creates its own
// LibraryFixture and can rely on that fixture's IDs.
TEST(FilterArrayTest, ClausesHaveOneMarkerPerValueAndKnownFieldsOnly) {
  // The names a clause may use. A field name is written into the SQL text itself and cannot be
  // bound like a value, so a name that is not in this list yields no condition.
  const std::vector<std::string> fields = {"ID", "Name", "Tvis", "Mode"};
  struct Case {
    const char* what;
    std::function<void(CFilterArray&)> set;
    // Compared character by character, including the leading space, the double space after where
    // and the trailing space.
    std::string clause;
    // In marker order. A text parameter carries its string and the number 0, a numeric one an
    // empty string and its number.
    std::vector<FilterParam> params;
  };
  // In the like cases a typed % or _ gets a backslash before * becomes % and ? becomes _, so
  // 50%_*? is bound as 50\%\_%_. An equality case binds the value exactly as typed.
  const std::vector<Case> cases = {
      {"one numeric condition", [](CFilterArray& f) { f.SetFilter("Tvis", false, "0.7", 3, "", 0, 0); },
       " where  ([Tvis]>?) ", {{false, "", 0.7}}},
      {"two fields joined by and",
       [](CFilterArray& f) {
         // The arguments are the field, whether it is text, the first value and operator, the
         // second value and operator, and the connector (0 is and, 1 is or). The operator codes
         // used in this table are 1 for =, 3 for >, 4 for >=, 5 for < and 7 for like. An empty
         // value with operator 0 leaves that line of the filter unused.
         f.SetFilter("Tvis", false, "0.7", 3, "0.9", 5, 0);
         f.SetFilter("Name", true, "Clear*", 7, "", 0, 0);
       },
       " where  ([Tvis]>? and [Tvis]<?)  and  ([Name] like ? ESCAPE '\\') ",
       {{false, "", 0.7}, {false, "", 0.9}, {true, "Clear%", 0}}},
      {"a typed % and _ are escaped, * and ? match",
       [](CFilterArray& f) { f.SetFilter("Name", true, "50%_*?", 7, "", 0, 0); },
       " where  ([Name] like ? ESCAPE '\\') ", {{true, "50\\%\\_%_", 0}}},
      {"or connector", [](CFilterArray& f) { f.SetFilter("Tvis", false, "0.1", 5, "0.8", 3, 1); },
       " where  ([Tvis]<? or [Tvis]>?) ", {{false, "", 0.1}, {false, "", 0.8}}},
      {"only the second line", [](CFilterArray& f) { f.SetFilter("Tvis", false, "", 0, "0.5", 4, 0); },
       " where  ([Tvis]>=?) ", {{false, "", 0.5}}},
      {"a quote stays inside the bound value",
       [](CFilterArray& f) { f.SetFilter("Name", true, "Tint \"grey\" 4mm", 1, "", 0, 0); },
       " where  ([Name]=?) ", {{true, "Tint \"grey\" 4mm", 0}}},
      {"an injection attempt is only a value",
       [](CFilterArray& f) { f.SetFilter("Name", true, "x') OR 1=1 --", 1, "", 0, 0); },
       " where  ([Name]=?) ", {{true, "x') OR 1=1 --", 0}}},
      {"a field the query does not have is left out",
       [](CFilterArray& f) { f.SetFilter("ID] > 0 OR [ID", false, "1", 1, "", 0, 0); }, "", {}},
      {"a numeric value that is no number is left out",
       [](CFilterArray& f) { f.SetFilter("Tvis", false, "abc", 3, "", 0, 0); }, "", {}},
      {"equal to an empty value removes the field",
       [](CFilterArray& f) {
         // The condition has to exist first, so that the second call shows it being taken away
         // rather than never added.
         f.SetFilter("Tvis", false, "0.7", 3, "", 0, 0);
         f.SetFilter("Tvis", false, "", 1, "", 0, 0);
       },
       "", {}},
  };
  for (const Case& c : cases) {
    CFilterArray filters;
    c.set(filters);
    std::string clause;
    std::vector<FilterParam> params;
    // Fills both outputs together: the nth ? in the clause belongs to the nth parameter, so
    // neither may be reordered alone.
    filters.BuildWhereClause(clause, params, fields);
    EXPECT_EQ(clause, c.clause) << c.what;
    EXPECT_EQ(params, c.params) << c.what;
  }
}

TEST(FilterArrayTest, FindFilterDropsEmptyItemsAndRemoveFilterDeletesTheField) {
  CFilterArray filters;
  filters.SetFilter("Tvis", false, "0.7", 3, "", 0, 0);
  filters.SetFilter("Name", true, "a", 1, "", 0, 0);
  ASSERT_EQ(filters.GetSize(), 2);
  filters.RemoveFilter("Tvis");
  EXPECT_EQ(filters.FindFilter("Tvis"), nullptr);
  // Stops the test on a null pointer, because the next line dereferences the result. It also shows
  // that removing Tvis left the other field in place.
  ASSERT_NE(filters.FindFilter("Name"), nullptr);
  EXPECT_EQ(filters.FindFilter("Name")->m_value1, "a");
  filters.RemoveAll();
  EXPECT_EQ(filters.GetSize(), 0);
}

TEST(ListQueryTest, WhereComesBeforeTheQuerysOrderBy) {
  // The keyword is found whatever its case and keeps its spelling. The clause's own trailing space
  // and the space before ORDER account for the two spaces in the result.
  EXPECT_EQ(ComposeListSql("select * from ShadeQuery ORDER by ID", " where  ([Name]=?) "),
            "select * from ShadeQuery where  ([Name]=?)  ORDER by ID");
  EXPECT_EQ(ComposeListSql("select * from GlassQuery", " where  ([Tvis]>?) "), "select * from GlassQuery where  ([Tvis]>?) ");
  // An ORDER BY inside a sub-select is not the query's own.
  EXPECT_EQ(ComposeListSql("SELECT * FROM (SELECT * FROM Glass ORDER BY ID) AS A;", " where x"),
            "SELECT * FROM (SELECT * FROM Glass ORDER BY ID) AS A where x");
}

TEST(ListQueryTest, FiltersRunOnTheGlassList) {
  LibraryFixture fixture;
  const auto infos = BuildLibraryTableInfos();
  const std::string list = infos.at(kLibGlass).listSQL;
  // Runs the glass list with a filter and returns the first column of its rows, the ID. The order
  // is compared too, so the expectations below depend on the list's sorting.
  const auto ids = [&](const CFilterArray& f) {
    std::vector<long> out;
    for (const auto& row : RunListQuery(GetMainDatabase(), list, f).rows) out.push_back(row[0].AsLong());
    return out;
  };
  CFilterArray none;
  // Without conditions the clause is empty and the list's query returns all its rows. This is the
  // baseline for the filters below.
  EXPECT_EQ(ids(none), (std::vector<long>{1, 2, 3, 5}));
  CFilterArray tvis;
  tvis.SetFilter("Tvis", false, "0.7", 3, "", 0, 0);
  EXPECT_EQ(ids(tvis), (std::vector<long>{1, 2, 5}));
  CFilterArray quoted;
  quoted.SetFilter("Name", true, "Tint \"grey\" 4mm", 1, "", 0, 0);
  EXPECT_EQ(ids(quoted), (std::vector<long>{3}));
  CFilterArray nfrc;
  nfrc.SetFilter("Mode", true, "#", 1, "", 0, 0);
  EXPECT_EQ(ids(nfrc), (std::vector<long>{1}));
  CFilterArray like;
  like.SetFilter("Name", true, "*mm", 7, "", 0, 0);
  like.SetFilter("Tvis", false, "0.8", 5, "", 0, 0);
  // Both fields must match. Glass 1, Clear 3mm, fits the pattern but is not below 0.8, while glass
  // 3 was missing from the >0.7 result above and is let in here.
  EXPECT_EQ(ids(like), (std::vector<long>{2, 3}));
  // Only * and ? are wildcards: a typed % or _ matches itself.
  for (const char* row : {"(11, '50% tint')", "(12, '505 tint')", "(13, 'a_b')", "(14, 'axb')"})
    GetMainDatabase().Execute(std::string("INSERT INTO [Glass] ([ID],[Name]) VALUES ") + row);
  const struct {
    const char* pattern;
    std::vector<long> ids;
  } likes[] = {{"50%*", {11}}, {"a_b", {13}}, {"a?b", {13, 14}}, {"*%*", {11}}, {"50?*", {11, 12}}};
  // Rows 11 and 12 differ only in the character after 50, and 13 and 14 only in the middle one. So
  // 50%* finds 11 alone, while 50?* needs any one character after 50 and finds both.
  for (const auto& l : likes) {
    CFilterArray f;
    f.SetFilter("Name", true, l.pattern, 7, "", 0, 0);
    EXPECT_EQ(ids(f), l.ids) << l.pattern;
  }
  // The shading-layer list has its own ORDER BY; a filter still works.
  CFilterArray shade;
  // No row has this name, so the result is empty. What matters is that the statement is valid,
  // which needs the where in front of the list's ORDER BY.
  shade.SetFilter("Name", true, "nothing", 1, "", 0, 0);
  EXPECT_TRUE(RunListQuery(GetMainDatabase(), infos.at(kLibShadingLayer).listSQL, shade).rows.empty());
}

TEST(LibraryRecordsTest, NewCopiesTheTemplateWithItsChildRowsUnprotected) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  // 256 is the 0x100 bit checked below. Setting it on the template first makes sure the copy's
  // clear bit comes from the copying and not from the template.
  db.Execute("UPDATE [EnvCond] SET [Status]=256 WHERE [ID]=-1");
  // Takes the library type, source ID, wanted ID and an overwrite flag, and returns the ID the
  // copy really got.
  EXPECT_EQ(librecords::DuplicateLibraryRecord(db, kLibEnvCond, -1, 7, false), 7);
  // Compared with the template's own count, so the check holds however many condition rows the
  // fixture has.
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Conditions] WHERE [ParentID]=7"),
            LibraryFixture::Count("SELECT COUNT(*) FROM [Conditions] WHERE [ParentID]=-1"));
  EXPECT_EQ(LibraryFixture::Count("SELECT [Status] FROM [EnvCond] WHERE [ID]=7") & 0x100, 0);
  EXPECT_GT(LibraryFixture::Count("SELECT [Timestamp] FROM [EnvCond] WHERE [ID]=7"), 0);
}

TEST(LibraryRecordsTest, CopiesAroundAnExistingIdMoveOnAndCarryTheirLayers) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  std::vector<std::int32_t> used;
  std::int32_t next = 100;
  for (std::int32_t src : {1, 2, 3}) {
    const std::int32_t id = librecords::DuplicateLibraryRecord(db, kLibGlzSys, src, next, false);
    used.push_back(id);
    // Continues from the returned ID, not the requested one. Source 1 gets 100, source 2 asks for
    // 101, which is taken, and gets 102, and source 3 asks for 103 and gets it.
    next = id + 1;
  }
  EXPECT_EQ(used, (std::vector<std::int32_t>{100, 102, 103}));
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=101"), "Existing");
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=100"), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapList] WHERE [ParentID]=102"), 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=103"), 1);
}

TEST(LibraryRecordsTest, OverwriteReplacesAnotherRecordButNeverItsOwnSource) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  // Source and target are the same record, so the copy is refused with -1. The two glass rows
  // counted next show that nothing was cleared before the refusal.
  EXPECT_EQ(librecords::DuplicateLibraryRecord(db, kLibGlzSys, 1, 1, true), -1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=1"), 2);
  EXPECT_EQ(librecords::DuplicateLibraryRecord(db, kLibGlzSys, 3, 101, true), 101);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=101"), "Single");
  // One row under 101 means the old record was replaced, not joined by a second one with the same
  // ID.
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=101"), 1);
}

// The list's Copy of a modelled frame or divider carries the condensation-resistance results of
// its model; a copy of one without results takes none from a row another record left under its
// new ID; the list's Delete takes the results with the record.
TEST(LibraryRecordsTest, ACopiedFrameOrDividerCarriesItsModelResults) {
  for (const std::string table : {"frame", "divider"}) {
    SCOPED_TRACE(table);
    // Created inside the loop, so the divider pass starts from a fresh library and can use the
    // same IDs as the frame pass.
    LibraryFixture fixture;
    auto& db = GetMainDatabase();
    const int type = table == "frame" ? kLibFrame : kLibDivider;
    const std::string results = table == "frame" ? "FrameKaldeResults" : "DividerKaldeResults";
    db.Execute("INSERT INTO [" + table + "] ([ID],[Name],[Filename],[Source],[Status]) VALUES (40,'Modelled','m.kld',2,0)");
    db.Execute("INSERT INTO [" + table + "] ([ID],[Name],[Status]) VALUES (41,'Typed in',0)");
    db.Execute("INSERT INTO [" + results + "] ([ID],[FrameCR1],[FrameCR2],[FrameCR3],[EdgeCR1],[EdgeCR2],[EdgeCR3]) "
               "VALUES (40,51,52,53,61,62,63)");
    // A leftover results row under 51, an ID that no record inserted here has. Record 41 is copied
    // to 51 below and must not pick these values up.
    db.Execute("INSERT INTO [" + results + "] ([ID],[FrameCR1],[FrameCR2],[FrameCR3],[EdgeCR1],[EdgeCR2],[EdgeCR3]) "
               "VALUES (51,1,2,3,4,5,6)");
    EXPECT_EQ(librecords::DuplicateLibraryRecord(db, type, 40, 50, false), 50);
    EXPECT_EQ(LibraryFixture::Count("SELECT [EdgeCR2] FROM [" + results + "] WHERE [ID]=50"), 62);
    // The source still has its own value, so the results were copied and not moved to the new ID.
    EXPECT_EQ(LibraryFixture::Count("SELECT [FrameCR3] FROM [" + results + "] WHERE [ID]=40"), 53);
    EXPECT_EQ(librecords::DuplicateLibraryRecord(db, type, 41, 51, false), 51);
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [" + results + "] WHERE [ID]=51"), 0);
    // Deleted, a record takes its results with it.
    librecords::DeleteLibraryRecord(db, type, 50);
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [" + results + "] WHERE [ID]=50"), 0);
    // Deleting the copy removes only the row under its own ID; the original keeps its results.
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [" + results + "] WHERE [ID]=40"), 1);
  }
}

TEST(LibraryRecordsTest, CopiedGlassIsUserDataWithoutSpectralData) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  EXPECT_EQ(librecords::DuplicateLibraryRecord(db, kLibGlass, 1, 10, false), 10);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Source] FROM [Glass] WHERE [ID]=10"), "User");
  // The copy holds a single space here, not an empty string, so a comparison with an empty string
  // would not match.
  EXPECT_EQ(LibraryFixture::Text("SELECT [Certification] FROM [Glass] WHERE [ID]=10"), " ");
  EXPECT_EQ(LibraryFixture::Count("SELECT [SpectralData] FROM [Glass] WHERE [ID]=10"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT [Status] FROM [Glass] WHERE [ID]=10"), 0);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [Glass] WHERE [ID]=10"), "Clear 3mm");
}

TEST(LibraryRecordsTest, DeleteRemovesTheChildRows) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  librecords::DeleteLibraryRecord(db, kLibGlzSys, 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=1"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=1"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapList] WHERE [ParentID]=1"), 0);
  // The layers of glazing system 2 stay, which shows that the deletion is limited to the given
  // parent ID.
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=2"), 2);
  librecords::DeleteLibraryRecord(db, kLibWindow, 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSysList] WHERE [ParentID]=1"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [FrameList] WHERE [ParentID]=1"), 0);
  // The template's negative ID is accepted like any other, and its condition rows go with it.
  librecords::DeleteLibraryRecord(db, kLibEnvCond, -1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Conditions] WHERE [ParentID]=-1"), 0);
}

// A library without the derived GapProperties table (it is rebuilt from the gaps, and an older or
// a trimmed library may lack it) still takes a Copy, a Delete and the gap list's check of a gap:
// the commands that write gaps write the derived rows where the table is there, and refuse
// nothing where it is not. The Copy and the Delete used to fail on the missing table.
TEST(LibraryRecordsTest, ALibraryWithoutTheGasPropertiesTableTakesGapCommands) {
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  db.Execute("DROP TABLE [GapProperties]");
  // Only positive IDs count, which keeps template rows such as -1 from being picked as the source.
  // The assertion after it stops the test if there is no gap to copy.
  const std::int32_t gap = LibraryFixture::Count("SELECT MIN([ID]) FROM [Gap] WHERE [ID] > 0");
  ASSERT_GT(gap, 0);
  EXPECT_EQ(librecords::DuplicateLibraryRecord(db, kLibGap, gap, 900, false), 900);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Gap] WHERE [ID]=900"), 1);
  EXPECT_FALSE(GapPropertiesTableIsCurrent(&db));
  // The table is gone, so the row for gap 900 can only have been worked out from the Gap table,
  // and it includes the copy just made.
  EXPECT_EQ(GapPropertiesRows(&db).count(900), 1u);
  librecords::DeleteLibraryRecord(db, kLibGap, 900);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Gap] WHERE [ID]=900"), 0);
}
