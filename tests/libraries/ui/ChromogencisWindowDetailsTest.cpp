// The window results of each chromogenic state: which windows get a grid, the rows and their
// headings, results shown in the units in use, and "N/A" for missing or outdated results.
#include "libraries/ui/ChromogencisWindowDetails.h"

#include <QApplication>
#include <filesystem>

#include "mainframe/GuiTestSupport.h"
#include "mainframe/ui/MyCug.h"
#include "window/F5Set.h"

namespace {

using mainframe_test::GuiTest;

// With dbFailOnError a statement that fails raises an error, so a broken setup cannot pass
// unnoticed.
void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }

class ChromogencisWindowDetailsTest : public GuiTest {
 protected:
  // Glazing system gs with two layers: glass 1 and a chromogenic layer of the given glazing type
  // (glass 20, optical key 200) whose states are 0, 1 and 2 volts, plus the switching state.
  static void AddGlazingSystem(int gs, int options, int layerType) {
    Sql("INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,Tilt,EnvConditions,Status,ModelOptions) VALUES (" +
        std::to_string(gs) + ",0,'EC double',2,90,1,0," + std::to_string(options) + ")");
    Sql("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID) VALUES (" + std::to_string(gs) + ",1,0,1)");
    Sql("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID) VALUES (" + std::to_string(gs) + ",2,0,20)");
    // Several systems share glass 20, so it is inserted only once. The layer type of the first
    // call therefore stays in force until a test deletes the glass and its properties.
    if (LibraryFixtureCount("SELECT COUNT(*) FROM Glass WHERE ID=20") == 0) {
      Sql("INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Conductivity) VALUES (20,'EC',0,6,0.6,1)");
      Sql("INSERT INTO GlazingProperties (GlazingID,NFRC_ID,GlazingTypeID) VALUES (200,20," + std::to_string(layerType) + ")");
      for (const char* row : {"(200,0,200,0,'Volts')", "(200,1,201,1.25,'Volts')", "(200,2,202,2.25,'Volts')",
                              "(200,-1,0,0.5,'Volts')"})
        Sql(std::string("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) VALUES ") + row);
    }
  }
  static long LibraryFixtureCount(const std::string& sql) { return mainframe_test::LibraryFixture::Count(sql); }

  // Window 10 with its lites' glazing systems and one result row per state.
  static void AddWindow(std::initializer_list<int> glazingSystems) {
    // Lites are numbered from 1 in the order given: {50, 51} stores system 50 as lite 1 and 51 as
    // lite 2.
    int lite = 1;
    for (int gs : glazingSystems)
      Sql("INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (10," + std::to_string(lite++) + ",0," +
          std::to_string(gs) + ")");
    struct Row {
      int state;
      const char* values;  // UvalWinter, SHGC, Tvis, CI, Status
    };
    // The rows differ on purpose: state 1 has status 16, which makes its results outdated, state 2
    // has status 512, which does not, and a CI of 0. Row -1 belongs to the switching state.
    for (const Row& r : {Row{0, "1.8,0.41,0.62,55,0"}, Row{1, "1.8,0.2,0.3,50,16"}, Row{2, "1.7,0.09,0.02,0,512"},
                         Row{-1, "1.75,0.3,0.45,52,0"}})
      Sql("INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,Width,Height,UvalWinter,SHGC,Tvis,CI,Status) VALUES "
          "(10," + std::to_string(r.state) + ",'EC window'," + std::to_string(glazingSystems.size()) + ",1200,1500," +
          r.values + ")");
  }

  // The window record set ends with this function while the dialog lives on, so the dialog has to
  // take what it needs in its constructor.
  static std::unique_ptr<CChromogencisWindowDetails> Dialog() {
    CF5Set window;
    window.Open();
    EXPECT_TRUE(window.FindIndex(10, 0, false));
    return std::make_unique<CChromogencisWindowDetails>(&window);
  }
};

TEST_F(ChromogencisWindowDetailsTest, OneStateARowWithItsResults) {
  struct Case {
    int system;
    const char* uFirst;  // 1.8 W/m2-K
    const char* unit;
  };
  // The database holds 1.8 in SI in both passes; only the display changes, as 1.8 x 0.17611 =
  // 0.317.
  for (const Case& c : {Case{1, "1.800", "W/m2-K"}, Case{0, "0.317", "Btu/h-ft2-F"}}) {
    SCOPED_TRACE(c.system);
    theUnitSystem = c.system;
    // The second pass inserts the same keys again, so the window and system rows go first. Glass
    // 20 and its states stay and are reused with the same type 9.
    Sql("DELETE FROM Window WHERE ID=10");
    Sql("DELETE FROM GlzSysList WHERE ParentID=10");
    Sql("DELETE FROM GlzSys WHERE ID=50");
    Sql("DELETE FROM GlassList WHERE ParentID=50");
    // Option 2 brings the grid and option 4 adds the row of the switching state; the tests below
    // use 2 alone and 0.
    AddGlazingSystem(50, 2 | 4, 9);
    AddWindow({50});
    auto dlg = Dialog();
    MyCug* grid = dlg->m_grid;
    ASSERT_EQ(grid->GetNumberRows(), 4);  // three states and the switching state
    ASSERT_EQ(grid->GetNumberCols(), 4);
    EXPECT_EQ(grid->GetTopHeading(0), "U-factor");
    EXPECT_EQ(grid->GetTopHeading(3), "CI");
    EXPECT_EQ(grid->GetColumnHeading(0), c.unit);
    EXPECT_EQ(dlg->SideHeading(0), "Volts=0.0");
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; the tie goes to the even
    // digit.
    EXPECT_EQ(dlg->SideHeading(2), "Volts=2.2");  // 2.25 stored as a single, "%.1f"
    // The switching state has index -1 in the table but is shown last, after states 0 to 2.
    EXPECT_EQ(dlg->SideHeading(3), "Volts=0.5");
    EXPECT_TRUE(dlg->IsExtraStateRow(3));
    EXPECT_FALSE(dlg->IsExtraStateRow(0));
    // The column comes before the row in these calls: (1, 0) is the SHGC of state 0 and (2, 2) the
    // Tvis of state 2.
    EXPECT_EQ(grid->QuickGetText(0, 0), c.uFirst);
    EXPECT_EQ(grid->QuickGetText(1, 0), "0.410");
    EXPECT_EQ(grid->QuickGetText(3, 0), "55.00");  // fitted to the width of 5
    for (int col = 0; col < 4; ++col) EXPECT_EQ(grid->QuickGetText(col, 1), "N/A") << col;  // out of date
    EXPECT_EQ(grid->QuickGetText(2, 2), "0.020");
    EXPECT_EQ(grid->QuickGetText(3, 2), "N/A");  // no condensation index
    // One picture is enough, and a second pass would overwrite it under the same name.
    if (c.system == 1) {
      std::filesystem::create_directories(SCREENSHOT_DIR);
      dlg->resize(420, 240);
      dlg->show();
      QApplication::processEvents();
      EXPECT_TRUE(dlg->grab().save(QString(SCREENSHOT_DIR) + "/chromogenic-window-details.png"));
    }
  }
}

TEST_F(ChromogencisWindowDetailsTest, MissingStateRowReadsNotAvailableAndIsNotCreated) {
  AddGlazingSystem(50, 2, 9);
  AddWindow({50});
  // The layer still has three states, so the grid keeps three rows and only the results of state 1
  // are missing.
  Sql("DELETE FROM Window WHERE ID=10 AND ChromicsIndex=1");
  auto dlg = Dialog();
  ASSERT_EQ(dlg->m_grid->GetNumberRows(), 3);  // no switching state without its option
  EXPECT_EQ(dlg->m_grid->QuickGetText(0, 1), "N/A");
  // Counted after the dialog was built, to show that looking for the missing state did not insert
  // it.
  EXPECT_EQ(mainframe_test::LibraryFixture::Count("SELECT COUNT(*) FROM Window WHERE ID=10 AND ChromicsIndex=1"), 0);
}

TEST_F(ChromogencisWindowDetailsTest, NoGridUnlessOneElectrochromicSystem) {
  struct Case {
    const char* what;
    std::initializer_list<int> systems;
    int layerType;
  };
  // Each case breaks one condition: a second chromogenic system, glazing type 10 instead of 9, or
  // model options of 0.
  for (const Case& c : {Case{"two chromogenic systems", {50, 51}, 9}, Case{"thermochromic", {50}, 10},
                        Case{"option off", {52}, 9}}) {
    SCOPED_TRACE(c.what);
    // Glass 20 and its properties must go as well, or the thermochromic case would keep type 9
    // from the case before.
    for (const char* sql : {"DELETE FROM Window WHERE ID=10", "DELETE FROM GlzSysList WHERE ParentID=10",
                            "DELETE FROM GlzSys WHERE ID>=50", "DELETE FROM GlassList WHERE ParentID>=50",
                            "DELETE FROM Chromogenics", "DELETE FROM GlazingProperties", "DELETE FROM Glass WHERE ID=20"})
      Sql(sql);
    // All three systems exist in every case; the window refers only to those the case lists.
    AddGlazingSystem(50, 2, c.layerType);
    AddGlazingSystem(51, 2, c.layerType);
    AddGlazingSystem(52, 0, c.layerType);
    AddWindow(c.systems);
    auto dlg = Dialog();
    // The dialog still has its grid object, just without rows.
    EXPECT_EQ(dlg->m_grid->GetNumberRows(), 0);
  }
}

}  // namespace
