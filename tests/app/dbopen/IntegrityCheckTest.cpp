// The closing integrity check on a small library with rows that no longer belong to their
// glazing system or window, and with records whose calculation failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../startup/TestFolders.h"
#include "DbFixtures.h"
#include "app/F5App.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/ScriptedUserInterface.h"

namespace fs = std::filesystem;
using dbopen_test::Scalar;

namespace {

class IntegrityCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    thePreferences = CPreferences();
    theApp.m_bCommandLineMode = false;
    theApp.m_bBatchRunning = false;
    if (!theProgressDlg) theProgressDlg = new ProgressDlg(nullptr);
    theProgressDlg->Enable(true);
    lib = root.path() / "lib.mdb";
    dbopen_test::MakeDatabase(lib);
    fenrik::dao::DaoDatabase db;
    db.Open(lib.string());
    for (const char* sql : kRows) db.Execute(sql, fenrik::dao::dbFailOnError);
  }
  void TearDown() override {
    theApp.m_F5Database.Close();
    thePreferences = CPreferences();
  }
  // Opens the fixture as the main database and closes it through CloseDatabase.
  void OpenAndClose() {
    theApp.m_F5Database.Open(1, lib.string(), false, false, "");
    theApp.m_strMainDatabasePath = lib.string();
    theApp.CloseDatabase();
    EXPECT_FALSE(theApp.m_F5Database.IsOpen());
  }
  std::int64_t Count(const std::string& table, const std::string& where) {
    return Scalar(lib, "SELECT Count(*) FROM " + table + " WHERE " + where);
  }

  static constexpr const char* kRows[] = {
      // Glazing system 1: three layers, and a chromogenic state 2 with two.
      "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Status, UvalCenterWinter) VALUES (1, 0, 'Triple', 3, 0, 0.9)",
      "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Status, UvalCenterWinter) VALUES (1, 2, 'Triple', 2, 0, 1.1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 1, 0, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 2, 0, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 3, 0, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 4, 0, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, -1, 0, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 1, 2, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 2, 2, 1)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (1, 3, 2, 1)",
      "INSERT INTO GapList (ParentID, [Index], ID, Keff) VALUES (1, 1, 1, 0.02)",
      "INSERT INTO GapList (ParentID, [Index], ID, Keff) VALUES (1, 2, 1, 0.02)",
      "INSERT INTO GapList (ParentID, [Index], ID, Keff) VALUES (1, 3, 1, 0.02)",
      "INSERT INTO GapList (ParentID, [Index], ID, Keff) VALUES (1, 4, 1, 0.02)",
      "INSERT INTO ShadeList (ParentID, [Index], ID) VALUES (1, 5, 1)",
      "INSERT INTO DeflectionLayerResults (ParentID, [Index], Deflection) VALUES (1, 9, 0.5)",
      // Glazing system 2: its calculation failed.
      "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Status, UvalCenterWinter, SHGC, Tvis) VALUES (2, 0, 'Failed', 2, 16, 2.7, 0.7, 0.8)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, T1Uval, AbsSol, ShadeFlag) VALUES (2, 1, 0, 1, 280.5, 0.1, 0)",
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, T1Uval, ShadeFlag) VALUES (2, 2, 0, 1, 290.5, 1)",
      "INSERT INTO ShadeList (ParentID, [Index], ID, ShadeGapKeff) VALUES (2, 2, 1, 0.03)",
      "INSERT INTO GapList (ParentID, [Index], ID, Keff, Keff_NoPillar) VALUES (2, 1, 1, 0.025, 0.024)",
      "INSERT INTO GlzSysAngularData (ParentID, ChromicsIndex, AngleIndex, Tsol) VALUES (2, 0, 1, 0.6)",
      "INSERT INTO GlzSysAngularData (ParentID, ChromicsIndex, AngleIndex, Tsol) VALUES (2, 0, 2, 0.5)",
      "INSERT INTO GlzSysAngularData (ParentID, ChromicsIndex, AngleIndex, Tsol) VALUES (2, 1, 1, 0.4)",
      "INSERT INTO GlassListAngularData (ParentID, [Index], ChromicsIndex, AngleIndex, Abs) VALUES (2, 1, 0, 1, 0.1)",
      // The default record's child rows are never checked.
      "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (-1, 7, 0, 1)",
      // Window types of one lite (layout 1) and of two lites side by side (layout 2).
      "INSERT INTO Wintypes (ID, Type, LayoutID) VALUES (901, 'Single', 1)",
      "INSERT INTO Wintypes (ID, Type, LayoutID) VALUES (902, 'Double', 2)",
      "INSERT INTO frame (ID, Name, Uval) VALUES (5, 'Frame 5', 2.0)",
      // Window 1: one lite, four frame sections.
      "INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, NVisionAreas, Status, Width, Height, UvalWinter) VALUES (1, 0, 'One lite', 901, 1, 0, 1200, 1500, 2.5)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID) VALUES (1, 1, 5)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID) VALUES (1, 4, 5)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID) VALUES (1, 5, 5)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID) VALUES (1, -1, 5)",
      "INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID) VALUES (1, 1, 0, 1)",
      "INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID) VALUES (1, 2, 0, 1)",
      "INSERT INTO DividerList (ParentID, [Index], NHorizontal, NVertical) VALUES (1, 1, 0, 0)",
      // Window 2: two lites side by side (seven frame sections); its results are out of date.
      "INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, NVisionAreas, Status, Width, Height, UvalWinter, SHGC) VALUES (2, 0, 'Two lites', 902, 2, 16, 500, 300, 2.1, 0.5)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID, Uvalue) VALUES (2, 1, 5, 1.9)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID, Uvalue) VALUES (2, 2, 999, 1.8)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID, Uvalue) VALUES (2, 7, 5, 1.7)",
      "INSERT INTO FrameList (ParentID, [Index], FrameID, Uvalue) VALUES (2, 8, 5, 1.6)",
      "INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, Uvalue) VALUES (2, 1, 0, 1, 1.4)",
      "INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, Uvalue) VALUES (2, 2, 0, 1, 1.3)",
      // Lite 1 has two horizontal dividers; lite 2 asks for default counts, which a lite of
      // 250 mm by 300 mm does not reach; lite 3 does not exist.
      "INSERT INTO DividerList (ParentID, [Index], NHorizontal, NVertical, Uvalue) VALUES (2, 1, 2, 0, 3.0)",
      "INSERT INTO DividerList (ParentID, [Index], NHorizontal, NVertical) VALUES (2, 2, -1, -1)",
      "INSERT INTO DividerList (ParentID, [Index], NHorizontal, NVertical) VALUES (2, 3, 1, 1)",
      // Window 3: one lite whose divider the user chose, with no dividers for now; a second row
      // for a lite it does not have, and one naming a divider the library does not hold.
      "INSERT INTO divider (ID, Name, Uval) VALUES (7, 'Bar 7', 2.0)",
      "INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, NVisionAreas, Status, Width, Height, UvalWinter) VALUES (3, 0, 'Chosen bar', 901, 1, 0, 1200, 1500, 2.5)",
      "INSERT INTO DividerList (ParentID, [Index], DividerID, NHorizontal, NVertical) VALUES (3, 1, 7, 0, 0)",
      "INSERT INTO DividerList (ParentID, [Index], DividerID, NHorizontal, NVertical) VALUES (3, 2, 7, 0, 0)",
      "INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, NVisionAreas, Status, Width, Height, UvalWinter) VALUES (4, 0, 'Gone bar', 901, 1, 0, 1200, 1500, 2.5)",
      "INSERT INTO DividerList (ParentID, [Index], DividerID, NHorizontal, NVertical) VALUES (4, 1, 99, 0, 0)",
  };

  testing_support::TempFolder root;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
  fs::path lib;
};

}  // namespace

TEST_F(IntegrityCheckTest, RowsOutsideTheirGlazingSystemAreDeleted) {
  OpenAndClose();
  // Layers 4 and -1 of the base state go; state 2 keeps only its two layers.
  EXPECT_EQ(Count("GlassList", "ParentID=1 AND ChromicsIndex=0"), 3);
  EXPECT_EQ(Count("GlassList", "ParentID=1 AND ChromicsIndex=0 AND ([Index] > 3 OR [Index] < 0)"), 0);
  EXPECT_EQ(Count("GlassList", "ParentID=1 AND ChromicsIndex=2"), 2);
  // The other child tables are checked through the base state only (three layers): the two
  // gaps between them stay, a third would stop the system's calculation.
  EXPECT_EQ(Count("GapList", "ParentID=1"), 2);
  EXPECT_EQ(Count("GapList", "ParentID=1 AND [Index]=3"), 0);
  EXPECT_EQ(Count("ShadeList", "ParentID=1"), 0);
  EXPECT_EQ(Count("DeflectionLayerResults", "ParentID=1"), 0);
  // Results of a sound glazing system and the default record's rows stay.
  EXPECT_EQ(Count("GlzSys", "ID=1 AND UvalCenterWinter IS NOT NULL"), 2);
  EXPECT_EQ(Count("GlassList", "ParentID=-1 AND [Index]=7"), 1);
}

TEST_F(IntegrityCheckTest, AFailedGlazingSystemLosesItsResultsAndItsAngularRows) {
  OpenAndClose();
  EXPECT_EQ(Count("GlzSys", "ID=2 AND UvalCenterWinter IS NULL AND SHGC IS NULL AND Tvis IS NULL"), 1);
  EXPECT_EQ(Count("GlzSys", "ID=2 AND Name='Failed' AND NLayers=2"), 1);  // inputs stay
  EXPECT_EQ(Count("GlassList", "ParentID=2 AND T1Uval IS NULL AND AbsSol IS NULL"), 2);
  EXPECT_EQ(Count("GlassList", "ParentID=2 AND ID=1"), 2);
  EXPECT_EQ(Count("ShadeList", "ParentID=2 AND ShadeGapKeff IS NULL"), 1);
  EXPECT_EQ(Count("GapList", "ParentID=2 AND Keff IS NULL AND Keff_NoPillar IS NULL"), 1);
  // The angular rows of the failed state go; those of another state stay.
  EXPECT_EQ(Count("GlzSysAngularData", "ParentID=2 AND ChromicsIndex=0"), 0);
  EXPECT_EQ(Count("GlzSysAngularData", "ParentID=2 AND ChromicsIndex=1"), 1);
  EXPECT_EQ(Count("GlassListAngularData", "ParentID=2"), 0);
}

TEST_F(IntegrityCheckTest, RowsOutsideTheirWindowAreDeleted) {
  OpenAndClose();
  // One lite: four frame sections, one glazing system; a lite without dividers loses its row.
  EXPECT_EQ(Count("FrameList", "ParentID=1"), 2);
  EXPECT_EQ(Count("FrameList", "ParentID=1 AND ([Index]=5 OR [Index]=-1)"), 0);
  EXPECT_EQ(Count("GlzSysList", "ParentID=1"), 1);
  EXPECT_EQ(Count("DividerList", "ParentID=1"), 0);
  // Two lites side by side: seven frame sections, two glazing systems.
  EXPECT_EQ(Count("FrameList", "ParentID=2"), 3);
  EXPECT_EQ(Count("FrameList", "ParentID=2 AND [Index]=8"), 0);
  EXPECT_EQ(Count("GlzSysList", "ParentID=2"), 2);
  EXPECT_EQ(Count("DividerList", "ParentID=2"), 1);
  EXPECT_EQ(Count("DividerList", "ParentID=2 AND [Index]=1"), 1);
  // The divider the user chose for a lite stays with it; the rows of a lite the window does not
  // have, and a row naming a divider that is gone, go.
  EXPECT_EQ(Count("DividerList", "ParentID=3 AND [Index]=1 AND DividerID=7"), 1);
  EXPECT_EQ(Count("DividerList", "ParentID=3 AND [Index]=2"), 0);
  EXPECT_EQ(Count("DividerList", "ParentID=4"), 0);
}

TEST_F(IntegrityCheckTest, AWindowWithoutCurrentResultsLosesThem) {
  OpenAndClose();
  EXPECT_EQ(Count("Window", "ID=2 AND UvalWinter IS NULL AND SHGC IS NULL"), 1);
  EXPECT_EQ(Count("Window", "ID=1 AND UvalWinter IS NOT NULL"), 1);
  EXPECT_EQ(Count("GlzSysList", "ParentID=2 AND Uvalue IS NULL"), 2);
  EXPECT_EQ(Count("DividerList", "ParentID=2 AND Uvalue IS NULL"), 1);
  // Frame rows are cleared where their frame record exists.
  EXPECT_EQ(Count("FrameList", "ParentID=2 AND Uvalue IS NULL"), 2);
  EXPECT_EQ(Count("FrameList", "ParentID=2 AND FrameID=999 AND Uvalue IS NOT NULL"), 1);
}

TEST_F(IntegrityCheckTest, TheProgressWindowIsPutBackAsItWas) {
  theProgressDlg->ShowCancelButton(true);
  OpenAndClose();
  EXPECT_TRUE(theProgressDlg->IsCancelButtonShown());
  EXPECT_FALSE(theProgressDlg->IsVisible());
  EXPECT_EQ(theProgressDlg->GetLine1(), "");
}

TEST_F(IntegrityCheckTest, SwitchedOffOrFromTheCommandLineNothingIsTouched) {
  struct Case {
    const char* what;
    int setting;
    bool commandLine;
  };
  const Case cases[] = {{"DBIntegrityCheck 0", 0, false}, {"command line", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    thePreferences.DBIntegrityCheck = c.setting;
    theApp.m_bCommandLineMode = c.commandLine;
    OpenAndClose();
    EXPECT_EQ(Count("GlassList", "ParentID=1"), 8);
    EXPECT_EQ(Count("FrameList", "ParentID=1"), 4);
    EXPECT_EQ(Count("GlzSys", "ID=2 AND UvalCenterWinter IS NOT NULL"), 1);
    EXPECT_EQ(Count("GlzSysAngularData", "ParentID=2"), 3);
    EXPECT_EQ(ui.progressRefreshes, 0);  // the progress window was not used
  }
  theApp.m_bCommandLineMode = false;
}
