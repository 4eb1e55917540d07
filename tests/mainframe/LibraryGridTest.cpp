// The library grid: rows of the list query, headings, units, marks, sorting and filters.
#include <QHeaderView>

#include "GuiTestSupport.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/ui/LibraryGrid.h"

using mainframe_test::GuiTest;

namespace {
class LibraryGridTest : public GuiTest {};

// The records the fixture's calculated glazing systems and windows were calculated from, as
// stored then (timestamps 0): their conditions, frame sections and frame (the gas is the
// library's own air).
void AddCalculatedFromRecords() {
  for (const char* sql : {
           "INSERT INTO [EnvCond] ([ID],[Name],[Status],[Timestamp]) VALUES (1,'Winter',0,0)",
           "INSERT INTO [frame] ([ID],[Name],[Status],[Timestamp]) VALUES (1,'Frame',0,0)",
           "UPDATE [Window] SET [EnvConditions] = 1, [EnvTimestamp] = 0, [NVisionAreas] = 1",
           "INSERT INTO [GlzSysList] ([ParentID],[Index],[ChromicsIndex],[GlzSysID]) VALUES (2,1,0,1)",
           "INSERT INTO [GlzSysList] ([ParentID],[Index],[ChromicsIndex],[GlzSysID]) VALUES (3,1,0,1)",
       })
    GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError);
  for (int window = 1; window <= 3; ++window)
    for (int section = window == 1 ? 2 : 1; section <= 4; ++section)
      GetMainDatabase().Execute("INSERT INTO [FrameList] ([ParentID],[Index],[FrameID]) VALUES (" +
                                    std::to_string(window) + "," + std::to_string(section) + ",1)",
                                fenrik::dao::dbFailOnError);
}

long RowOf(const CLibraryGrid& grid, std::int32_t id) {
  for (long r = 0; r < grid.GetNumberRows(); ++r)
    if (grid.GetRowID(r) == id) return r;
  return -1;
}
}  // namespace

TEST_F(LibraryGridTest, HeadingsShowFieldNamesOverUnitsAndValuesFollowTheUnitSystem) {
  CLibraryGrid grid(kLibGlass);
  long count = -1;
  QObject::connect(&grid, &CLibraryGrid::rowCountSet, [&](long n) { count = n; });
  grid.Initialize();
  EXPECT_EQ(count, 4);
  ASSERT_EQ(grid.GetNumberCols(), 20);
  EXPECT_EQ(grid.GetTopHeading(7), "Thickness");
  EXPECT_EQ(grid.GetColumnHeading(7), "mm");
  EXPECT_EQ(grid.GetColumnHeading(1), "");
  EXPECT_EQ(grid.columnWidth(18), 0);  // Timestamp and Status are hidden
  EXPECT_EQ(grid.columnWidth(19), 0);
  const long clear = RowOf(grid, 1);
  const std::string stored = grid.QuickGetText(7, clear);
  EXPECT_EQ(grid.DisplayText(7, clear).toStdString(), "3.000");
  theUnitSystem = 0;
  grid.RefreshHeadings();
  EXPECT_EQ(grid.GetColumnHeading(7), "inches");
  EXPECT_EQ(grid.DisplayText(7, clear).toStdString(), "0.1181");
  EXPECT_EQ(grid.QuickGetText(7, clear), stored);  // only the display changes
}

TEST_F(LibraryGridTest, OutOfDateResultsShowQuestionMarksAndUnavailableValuesNA) {
  AddCalculatedFromRecords();
  CLibraryGrid grid(kLibWindow);
  grid.Initialize();
  const long stale = RowOf(grid, 3);
  const long negative = RowOf(grid, 2);
  const long good = RowOf(grid, 1);
  for (int col : {5, 6, 7, 8}) EXPECT_EQ(grid.DisplayText(col, stale).toStdString(), "?") << col;
  EXPECT_EQ(grid.DisplayText(1, stale).toStdString(), "Slider");
  EXPECT_EQ(grid.DisplayText(6, negative).toStdString(), "N/A");
  EXPECT_EQ(grid.DisplayBackground(6, negative), QColor(230, 230, 230));
  EXPECT_EQ(grid.DisplayText(6, good).toStdString(), "0.500");
  // Width in mm without decimals in SI, in inches with two in IP.
  EXPECT_EQ(grid.DisplayText(3, good).toStdString(), "1200");
  theUnitSystem = 0;
  EXPECT_EQ(grid.DisplayText(3, good).toStdString(), "47.24");
}

// The list asks the library's currency check before it reads its rows: a record the check
// marks stale shows "?" at once.
TEST_F(LibraryGridTest, TheListShowsWhatTheCurrencyCheckMarksStale) {
  int checks = 0;
  librecords::SetCurrencyCheck(kLibWindow, [&checks](fenrik::dao::DaoDatabase& db) {
    ++checks;
    db.Execute("UPDATE [Window] SET [Status] = IFNULL([Status], 0) | 16 WHERE [ID] = 1");
  });
  CLibraryGrid grid(kLibWindow);
  grid.Initialize();
  librecords::SetCurrencyCheck(kLibWindow, nullptr);
  EXPECT_EQ(checks, 1);
  for (int col : {5, 6, 7, 8}) EXPECT_EQ(grid.DisplayText(col, RowOf(grid, 1)).toStdString(), "?") << col;
}

TEST_F(LibraryGridTest, TheGlazingSystemListNeverShowsNA) {
  CLibraryGrid grid(kLibGlzSys);
  grid.Initialize();
  for (long r = 0; r < grid.GetNumberRows(); ++r)
    for (int c = 0; c < grid.GetNumberCols(); ++c) EXPECT_NE(grid.DisplayText(c, r).toStdString(), "N/A");
  EXPECT_EQ(grid.GetTopHeading(2), "# of~Layers");
}

TEST_F(LibraryGridTest, SortingTwiceReversesAndEmptyCellsGoLast) {
  GetMainDatabase().Execute("UPDATE [Glass] SET [Manufacturer]='Beta' WHERE [ID]=1");
  GetMainDatabase().Execute("UPDATE [Glass] SET [Manufacturer]='Alpha' WHERE [ID]=3");
  CLibraryGrid grid(kLibGlass);
  grid.Initialize();
  const auto column = [&](int col) {
    std::vector<std::string> v;
    for (long r = 0; r < grid.GetNumberRows(); ++r) v.push_back(grid.QuickGetText(col, r));
    return v;
  };
  grid.SortByColumn(3, -1);
  EXPECT_EQ(column(3), (std::vector<std::string>{"Alpha", "Beta", "", ""}));
  grid.SortByColumn(3, -1);
  EXPECT_EQ(column(3), (std::vector<std::string>{"", "", "Beta", "Alpha"}));
  grid.SortByColumn(0, -1);
  EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3", "5"}));
  grid.SortByColumn(8, 2);  // Tsol: numbers by value, not by text
  EXPECT_EQ(grid.GetRowID(0), 1);
  EXPECT_EQ(grid.GetRowID(3), 2);
}

TEST_F(LibraryGridTest, ARefillShowsBlankCellsBlankWhateverStoodThereBefore) {
  // Sorting moves the values around; a record whose value became null must not show the old
  // value of the row it lands on.
  GetMainDatabase().Execute("UPDATE [Glass] SET [Manufacturer]='Beta' WHERE [ID]=1");
  GetMainDatabase().Execute("UPDATE [Glass] SET [Manufacturer]='Alpha' WHERE [ID]=3");
  CLibraryGrid grid(kLibGlass);
  grid.Initialize();
  grid.SortByColumn(3, -1);
  GetMainDatabase().Execute("UPDATE [Glass] SET [Manufacturer]=NULL WHERE [ID]=3");
  ASSERT_TRUE(grid.Requery());
  for (const auto& [id, maker] : {std::pair{1, "Beta"}, std::pair{2, ""}, std::pair{3, ""}, std::pair{5, ""}})
    EXPECT_EQ(grid.QuickGetText(3, RowOf(grid, id)), maker) << id;
}

TEST_F(LibraryGridTest, FilteredColumnsAreGreyAndTheCountFollows) {
  CLibraryGrid grid(kLibGlass);
  long count = -1;
  QObject::connect(&grid, &CLibraryGrid::rowCountSet, [&](long n) { count = n; });
  grid.Initialize();
  grid.Filters().SetFilter("Tvis", false, "0.7", 3, "", 0, 0);
  ASSERT_TRUE(grid.Requery());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(grid.DisplayBackground(11, 0), QColor(200, 200, 200));
  EXPECT_EQ(grid.DisplayBackground(1, 0), QColor(Qt::white));
  grid.Filters().RemoveAll();
  ASSERT_TRUE(grid.Requery());
  EXPECT_EQ(count, 4);
}

TEST_F(LibraryGridTest, AnEmptyFrameLibraryGetsItsFirstRecordFromTheTemplate) {
  EXPECT_EQ(mainframe_test::LibraryFixture::Count("SELECT COUNT(*) FROM [frame] WHERE [ID]>0"), 0);
  CLibraryGrid grid(kLibFrame);
  grid.Initialize();
  // The record made is listed at once, and has no U-factor until the user enters one.
  EXPECT_EQ(grid.GetNumberRows(), 1);
  EXPECT_EQ(mainframe_test::LibraryFixture::Count("SELECT COUNT(*) FROM [frame] WHERE [ID]=1 AND [Uval] IS NULL"), 1);
  grid.SetLibraryType(kLibFrame, -1);
  EXPECT_EQ(grid.GetNumberRows(), 1);
}

TEST_F(LibraryGridTest, ProtectedRowsAreGreyOnlyWhereMarked) {
  CLibraryGrid list(kLibGlass);
  list.m_markProtected = true;
  list.Initialize();
  CLibraryGrid selector(kLibGlass);
  selector.Initialize();
  EXPECT_EQ(list.DisplayBackground(1, RowOf(list, 1)), QColor(230, 230, 230));
  EXPECT_EQ(selector.DisplayBackground(1, RowOf(selector, 1)), QColor(Qt::white));
}

namespace {
// The significant digits of a shown number: its digits without the sign, the point and the
// leading zeros.
int SignificantDigits(const std::string& text) {
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
}
}  // namespace

// The gas list shows conductivity, viscosity, specific heat, density and conductance with six
// significant digits in both unit systems: the viscosity of air (some 1.7e-5 kg/m-s) keeps its
// digits, its specific heat (some 1006 J/kg-K) shows no float noise; the Prandtl number keeps
// its four decimals. Each text reads back as the stored value converted.
TEST_F(LibraryGridTest, GasPropertiesShowSixSignificantDigits) {
  CLibraryGrid grid(kLibGap);
  grid.Initialize();
  ASSERT_GT(grid.GetNumberRows(), 3);
  const long air = RowOf(grid, 1);
  ASSERT_GE(air, 0);
  struct Column {
    int col, quantity;
  };
  const Column columns[] = {{3, 12}, {4, 16}, {5, 25}, {6, 10}, {8, 24}};
  for (int system : {1, 0}) {
    theUnitSystem = system;
    int checked = 0;
    for (long r = 0; r < grid.GetNumberRows(); ++r)
      for (const Column& c : columns) {
        const std::string stored = grid.QuickGetText(c.col, r);
        if (stored.empty()) continue;
        const std::string shown = grid.DisplayText(c.col, r).toStdString();
        SCOPED_TRACE("row " + std::to_string(grid.GetRowID(r)) + " column " + std::to_string(c.col) + ": " + shown);
        const double value = ToDisplayUnits(std::stod(stored), c.quantity, -1);
        if (std::fabs(value) < 1e-12) continue;
        if (std::fabs(value) < 1e6) { EXPECT_EQ(SignificantDigits(shown), 6); }
        EXPECT_NEAR(std::stod(shown), value, 5e-6 * std::fabs(value));
        ++checked;
      }
    EXPECT_GT(checked, 10);
  }
  theUnitSystem = 1;
  EXPECT_EQ(grid.DisplayText(4, air).toStdString().substr(0, 9), "0.0000172");
  const std::string cp = grid.DisplayText(5, air).toStdString();
  EXPECT_EQ(cp.size(), 7u) << cp;  // 100x.xx
  EXPECT_EQ(cp.substr(0, 3), "100") << cp;
  const std::string prandtl = grid.DisplayText(7, air).toStdString();
  EXPECT_EQ(prandtl.size() - prandtl.find('.') - 1, 4u) << prandtl;
}

// Tdw-ISO is not applicable when the spectra do not cover its weighting (stored -1): the list
// says N/A, as the editor does, and shows a calculated value with its three decimals.
TEST_F(LibraryGridTest, AnUncoveredTdwIsoReadsNAInTheList) {
  GetMainDatabase().Execute("UPDATE GlzSys SET [Tdw-ISO] = -1 WHERE ID = 1", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("UPDATE GlzSys SET [Tdw-ISO] = 0.5123 WHERE ID = 3", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("UPDATE GlzSys SET [Tdw-ISO] = -1 WHERE ID = 2", fenrik::dao::dbFailOnError);
  AddCalculatedFromRecords();
  CLibraryGrid grid(kLibGlzSys);
  grid.Initialize();
  ASSERT_EQ(grid.GetTopHeading(10), "Tdw-ISO");
  EXPECT_EQ(grid.DisplayText(10, RowOf(grid, 1)).toStdString(), "N/A");
  EXPECT_EQ(grid.DisplayText(10, RowOf(grid, 3)).toStdString(), "0.512");
  EXPECT_EQ(grid.DisplayText(10, RowOf(grid, 2)).toStdString(), "?");  // out of date
  // Only that column: the other results stay numbers.
  EXPECT_EQ(grid.DisplayText(8, RowOf(grid, 1)).toStdString(), "0.700");
}
