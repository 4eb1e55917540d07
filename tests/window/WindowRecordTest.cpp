/*
 * Checks window records from both sides: rows are written with SQL and read through recordsets, or
 * written through recordsets and read back with SQL. The recordsets are given no database as an
 * argument, so each test constructs its library first and lets it outlive them. Getters that work
 * on a current window need it positioned through Positioned, while the ...ForID checks,
 * GetCalcWarnings and the static copy take an ID instead. Lites and frame sections count from 0 in
 * the calls but from 1 in the [Index] column, so lite 1 is the row with [Index]=2. Two tests
 * change process-wide settings, the shading layer lookup and the unit system, and set them again
 * at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "WindowTestLibrary.h"
#include "base/Units.h"
#include "glzsys/ShadingLayerSource.h"
#include "libraries/DividerRS.h"
#include "window/F5Set.h"
#include "window/WindowDeflectionResultsRS.h"
#include "window/WintypeRS.h"

using windowtest::WindowLibrary;

namespace {

// Opens the recordset and moves it to a window that must already exist, as the last argument of
// FindIndex is false and so adds no row. It returns the same recordset so that a call can be
// chained on it. EXPECT_TRUE does not stop the test: after a failed find, the lines that follow
// run on a record that was not found.
CF5Set& Positioned(CF5Set& w, int id, int chromicsIndex = 0) {
  w.Open();
  EXPECT_TRUE(w.FindIndex(id, chromicsIndex, false));
  return w;
}

}  // namespace

TEST(WindowRecordTest, RowRoundTripAndCreatedStateRow) {
  WindowLibrary lib;
  {
    // The writer has its own scope and is closed before a second recordset reads the row, so the
    // values below come from the database and not from members left in memory.
    CF5Set w;
    w.Open();
    w.AddNew();
    w.ClearFields();
    w.m_ID = 12;
    w.m_Name = "Casement";
    w.m_Width = 900;
    w.m_Height = 1500;
    w.m_WintypeID = 100;
    w.m_SHGC1 = 0.25f;
    w.m_Certification = "#";
    w.Update();
    w.Close();
  }
  CF5Set w;
  Positioned(w, 12);
  EXPECT_EQ(w.m_Name, "Casement");
  EXPECT_FLOAT_EQ(w.m_Width, 900);
  EXPECT_FLOAT_EQ(w.m_SHGC1, 0.25f);
  EXPECT_EQ(w.m_Certification, "#");
  // The layout was not set on the window; it is reached through the window type 100 stored above.
  EXPECT_EQ(w.GetLayoutID(), 2);
  w.Close();
  // State 3 of window 12 has no row yet. With false the find fails and adds nothing; with true it
  // makes the row, so ID 12 then has exactly two rows, states 0 and 3.
  EXPECT_FALSE(w.FindIndex(12, 3, false));
  EXPECT_TRUE(w.FindIndex(12, 3, true));
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID=12"), 2);
  // The template row is not shown by the default selection.
  EXPECT_FALSE(w.FindIndex(-1, 0, false));
}

TEST(WindowRecordTest, WindowTypesGiveTheLayouts) {
  WindowLibrary lib;
  // An inactive type with a size of its own: a window that already refers to it must still get its
  // layout and size ID.
  lib.Run("INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active]) "
          "VALUES (200, 'Odd', 2, 1200, 1500, 4, 0)");
  struct Case {
    // Type 999 has no row in Wintypes, and the window then reads as four frame sections, one lite
    // and size ID 0.
    int wintype, frames, lites, sizeID;
  } cases[] = {{102, 4, 1, 0}, {100, 7, 2, 0}, {101, 7, 2, 0}, {200, 4, 1, 2}, {999, 4, 1, 0}};
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wintype);
    // Each window is stored with one vision area, whatever its type. The two lites expected for
    // types 100 and 101 can therefore come only from the type, and UpdateNVisionAreas has a stale
    // value to replace.
    lib.AddWindow(id, c.wintype, 1000, 1000, 1);
    CF5Set w;
    Positioned(w, id++);
    EXPECT_EQ(w.GetNumFrames(), c.frames);
    EXPECT_EQ(w.GetNumVisionAreas(), c.lites);
    EXPECT_EQ(w.GetSizeID(), c.sizeID);
    w.UpdateNVisionAreas();
    EXPECT_EQ(w.m_NVisionAreas, c.lites);
  }
  CWintypeRS types;
  types.Open();
  ASSERT_TRUE(types.FindID(200));
  EXPECT_EQ(types.m_Type, "Odd");
  // 1200 x 1500 mm is 1,800,000 mm2, and the factor 1e-6 makes that 1.8 m2.
  EXPECT_FLOAT_EQ(types.m_Width * types.m_Height * 1e-6f, 1.8f);
  EXPECT_FALSE(types.m_Active);
}

// A stored count of -1 asks for the default, which is one divider for each full 305 mm of the
// lite's size in that direction. The second argument of GetNumDividers chooses the direction:
// false counts horizontal bars along the height, true counts vertical bars along the width.
TEST(WindowRecordTest, DividerCountsStoredAndDefault) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 600, 1000, 1);
  lib.AddDividers(1, 0, -1, 0);
  // The pair of windows 305 and 304 mm wide pins the edge of the rule: 305 / 305 gives one
  // divider, and 304 / 305 rounds down to none.
  lib.AddWindow(2, 102, 305, 1000, 1);
  lib.AddDividers(2, 0, 0, -1);
  lib.AddWindow(3, 102, 304, 1000, 1);
  lib.AddDividers(3, 0, 0, -1);
  lib.AddWindow(4, 100, 1200, 1000, 2);
  lib.AddWindow(5, 101, 1000, 1220, 2);
  CF5Set w;
  Positioned(w, 1);
  EXPECT_EQ(w.GetNumDividers(0, false), 3);  // 1000 / 305
  EXPECT_EQ(w.GetNumDividers(0, true), 0);
  // The flag overrides the stored count of 0: 600 / 305 is 1.97, cut to 1.
  w.m_UseDefaultDividers = true;
  EXPECT_EQ(w.GetNumDividers(0, true), 1);
  w.m_UseDefaultDividers = false;
  // Ignoring dividers wins over the stored -1, which gave 3 above.
  w.m_IgnoreDividers = true;
  EXPECT_EQ(w.GetNumDividers(0, false), 0);
  EXPECT_FALSE(w.HasAnyDividers());
  w.Close();
  CF5Set w2;
  EXPECT_EQ(Positioned(w2, 2).GetNumDividers(0, true), 1);
  CF5Set w3;
  EXPECT_EQ(Positioned(w3, 3).GetNumDividers(0, true), 0);
  CF5Set w4;
  // This window has no divider rows, so the flag alone brings the default. Its two lites share the
  // width: 1200 / 2 = 600 mm gives 1, where the full width would give 3.
  Positioned(w4, 4).m_UseDefaultDividers = true;
  EXPECT_EQ(w4.GetNumDividers(1, true), 1);
  CF5Set w5;
  // Stacked lites share the height instead: 1220 / 2 = 610 mm, and 610 / 305 = 2.
  Positioned(w5, 5).m_UseDefaultDividers = true;
  EXPECT_EQ(w5.GetNumDividers(1, false), 2);
  // A lite the window lacks reads nothing and creates nothing.
  EXPECT_EQ(w.GetStoredNumDividers(1, false), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM DividerList WHERE ParentID=1"), 1);
}

TEST(WindowRecordTest, StoredDividerCountsAreWhatTheLitesRowLoads) {
  // The counts as a recordset's selection of the lite's row loads them: the first row of the
  // lite's index, values of other storage classes and NULLs as its members take them; a missing
  // row reads as no dividers and is not made (reading writes nothing).
  WindowLibrary lib;
  // The texts are SQL literals pasted into the UPDATE below, so a quoted one is stored as text and
  // NULL as a real null. No expected counts are listed, because the divider recordset's own
  // reading of the same row is the reference.
  struct Case {
    const char* horizontal;
    const char* vertical;
  } cases[] = {{"2", "3"}, {"-1", "0"}, {"NULL", "1"}, {"'x'", "' 4'"}, {"2.5", "-0.5"}, {"70000", "-40000"}, {"1e10", "'7 bars'"}};
  int id = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.horizontal) + " " + c.vertical);
    lib.AddWindow(id, 100, 1200, 1000, 2);
    // Lite 0 has a second row of its index after the first; lite 1 holds the case; a row of
    // another window with the same index comes before them.
    lib.AddDividers(id + 1000, 1, 9, 9);
    lib.AddDividers(id, 0, 1, 2);
    lib.AddDividers(id, 1, 0, 0);
    lib.AddDividers(id, 0, 5, 5);
    // Both conditions are needed: [Index] = 2 is lite 1, and the other window has a row with that
    // same index.
    lib.Run(std::string("UPDATE DividerList SET NHorizontal = ") + c.horizontal + ", NVertical = " + c.vertical +
            " WHERE [Index] = 2 AND ParentID = " + std::to_string(id));
    CF5Set w;
    Positioned(w, id);
    for (int lite = 0; lite < 2; ++lite) {
      CDividerListRS list;
      ASSERT_TRUE(list.SelectIndex(id, lite, false));
      EXPECT_EQ(w.GetStoredNumDividers(lite, false), list.m_NHorizontal) << lite;
      EXPECT_EQ(w.GetStoredNumDividers(lite, true), list.m_NVertical) << lite;
    }
    // The first row of lite 0 holds 1 and the second holds 5, so a 5 here would mean the later row
    // was read.
    EXPECT_EQ(w.GetStoredNumDividers(0, false), 1);
    ++id;
  }
  // A last window with a row for lite 1 only; lite 0 must read as 0 in both directions and still
  // have no row afterwards.
  lib.AddWindow(id, 100, 1200, 1000, 2);
  lib.AddDividers(id, 1, 3, 0);
  CF5Set w;
  Positioned(w, id);
  EXPECT_EQ(w.GetStoredNumDividers(0, true), 0);
  EXPECT_EQ(w.GetStoredNumDividers(1, false), 3);
  EXPECT_EQ(w.GetStoredNumDividers(0, false), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM DividerList WHERE [Index] = 1 AND ParentID = " + std::to_string(id)), 0);
}

TEST(WindowRecordTest, GlazingSystemsBorderingFrameSections) {
  WindowLibrary lib;
  lib.AddWindow(1, 100, 1200, 1000, 2);
  lib.AddLite(1, 0, 31);
  lib.AddLite(1, 1, 32);
  lib.AddWindow(2, 102, 1200, 1000, 1);
  lib.AddLite(2, 0, 33);
  long a, b;
  CF5Set w;
  Positioned(w, 1);
  // Section 3 lies between the two lites of a side-by-side window and so gives both glazing
  // systems, in lite order.
  EXPECT_EQ(w.GetFrameGlzSysIDs(3, a, b), 2);
  EXPECT_EQ(a, 31);
  EXPECT_EQ(b, 32);
  EXPECT_EQ(w.GetFrameGlzSysIDs(2, a, b), 1);
  EXPECT_EQ(a, 32);
  // Sections run from 0 to 6, so 7 is out of range. The call still returns 1, with -1 as the ID,
  // so the returned count alone does not prove that a glazing system was found.
  EXPECT_EQ(w.GetFrameGlzSysIDs(7, a, b), 1);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(w.GetGlzSysID(1), 32);
  CF5Set w2;
  Positioned(w2, 2);
  // The same section number in a one-lite window has one neighbour, and the second ID is set to -1
  // and does not keep its earlier value.
  EXPECT_EQ(w2.GetFrameGlzSysIDs(3, a, b), 1);
  EXPECT_EQ(a, 33);
  EXPECT_EQ(b, -1);
}

TEST(WindowRecordTest, CopyWithChildRowsAndTheRefusedSelfCopy) {
  WindowLibrary lib;
  lib.AddWindow(7, 100, 1200, 1000, 2, "Seven", 0x110);
  lib.AddLite(7, 0, 31);
  lib.AddLite(7, 1, 32);
  lib.AddDividers(7, 0, 1, 2);
  lib.AddDividers(7, 1, 0, 0);
  for (int s = 0; s < 7; ++s) lib.AddFrame(7, s, 40 + s);
  lib.AddWindow(41, 102, 1000, 1000, 1, "Last");
  lib.AddWindow(3, 102, 1000, 1000, 1, "Early");  // stored after 41: "last row" is not the largest ID

  // No window has the ID -999, and the copy gets the largest ID plus one: 41 + 1 = 42.
  EXPECT_EQ(CF5Set::CopyWindowRecord(7, -999, true), 42);
  EXPECT_EQ(lib.Text("SELECT Name FROM Window WHERE ID=42"), "Seven");
  // The source status 0x110 loses its 0x100 bit in the copy and keeps 0x10.
  EXPECT_EQ(lib.Text("SELECT Status FROM Window WHERE ID=42"), std::to_string(0x10));
  EXPECT_EQ(lib.Text("SELECT Description FROM Window WHERE ID=42"), "");  // empty text stored as Null
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID=42 AND Description IS NULL"), 1);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID=42"), 2);
  EXPECT_EQ(lib.Text("SELECT GlzSysID FROM GlzSysList WHERE ParentID=42 AND [Index]=2"), "32");
  EXPECT_EQ(lib.Text("SELECT NVertical FROM DividerList WHERE ParentID=42 AND [Index]=1"), "2");
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM FrameList WHERE ParentID=42"), 7);
  // Section s was given frame 40 + s, so the last one, section 6 with [Index]=7, must carry frame
  // 46.
  EXPECT_EQ(lib.Text("SELECT FrameID FROM FrameList WHERE ParentID=42 AND [Index]=7"), "46");

  lib.AddWindow(43, 102, 1000, 1000, 1);
  // ID 42 is taken and overwriting is not allowed, so the copy goes to a new ID, 43 + 1 = 44.
  EXPECT_EQ(CF5Set::CopyWindowRecord(7, 42, false), 44);

  // Onto itself with overwrite: refused, the window and its rows untouched.
  EXPECT_EQ(CF5Set::CopyWindowRecord(7, 7, true), -1);
  EXPECT_EQ(lib.Text("SELECT Name FROM Window WHERE ID=7"), "Seven");
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID=7"), 2);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM FrameList WHERE ParentID=7"), 7);
  // A missing source copies nothing.
  EXPECT_EQ(CF5Set::CopyWindowRecord(99, 50, false), -1);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID=50"), 0);
}

// The window starts with two rows, for states 0 and 1, and has a lite row for each state. Deleting
// the children must clear the child tables for both states and leave one Window row.
TEST(WindowRecordTest, DeleteChildrenLeavesNoRowOfTheWindow) {
  WindowLibrary lib;
  lib.AddWindow(5, 100, 1200, 1000, 2);
  lib.AddWindow(5, 100, 1200, 1000, 2, "state", 0, 1);
  lib.AddLite(5, 0, 31);
  lib.AddLite(5, 1, 32);
  lib.AddLite(5, 0, 31, 1);
  lib.AddDividers(5, 0, 1, 1);
  for (int s = 0; s < 7; ++s) lib.AddFrame(5, s, 40);
  lib.Run("INSERT INTO [WindowDeflectionResults] ([ID], [Name]) VALUES (5, 'd')");
  CF5Set w;
  Positioned(w, 5).DeleteWindowChildren(5);
  for (const char* table : {"GlzSysList", "FrameList", "DividerList"})
    EXPECT_EQ(lib.Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ParentID=5"), 0) << table;
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM WindowDeflectionResults WHERE ID=5"), 0);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID=5"), 1);
}

TEST(WindowRecordTest, ResultsOutOfDateAndComponentTimestamps) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 1000, 1000, 1);
  CF5Set w;
  Positioned(w, 1);
  w.SetResultsOutOfDate(true);
  EXPECT_FALSE(w.IsUpToDate());
  lib.Run("UPDATE Window SET [Timestamp]=5 WHERE ID=1");
  // The SQL above went round the open recordset, so the row has to be loaded again before the next
  // call. The timestamp 5 is a marker: a call that stamped the row would replace it.
  w.Requery();
  w.FindIndex(1, 0, false);
  w.SetResultsOutOfDate(true);  // already set: nothing written
  EXPECT_EQ(lib.Text("SELECT Timestamp FROM Window WHERE ID=1"), "5");
  w.SetResultsOutOfDate(false);
  EXPECT_EQ(lib.Text("SELECT Status FROM Window WHERE ID=1"), "0");
  // No glazing-system rows: the results cannot be current.
  w.CheckComponentTimestamps();
  EXPECT_EQ(lib.Text("SELECT Status FROM Window WHERE ID=1"), std::to_string(0x10));
}

TEST(WindowRecordTest, ValidationTextsAndChildRows) {
  WindowLibrary lib;
  lib.AddWindow(1, 100, 1200, 1000, 2);
  lib.AddWindow(2, 100, 1200, 1000, 2);
  lib.AddLite(2, 0, 61);
  lib.AddLite(2, 1, 62);
  lib.AddLite(2, 0, 63, -1);  // the computed state is never examined
  lib.AddWindow(3, 102, 1000, 1000, 1);
  lib.AddGlzSys(64);
  // A complete one-layer system: a system without layer rows has a reference error of its own.
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (64, 1, 0, 1)");
  lib.AddLite(3, 0, 64);
  CF5Set w;
  // The recordset has not been opened or positioned at this point; these checks find the window by
  // the ID they are given.
  EXPECT_EQ(w.GetRecordErrorsForID(9), "9 cannot be found in the Window table.");
  EXPECT_EQ(w.GetReferenceErrorsForID(9), "9 cannot be found in the Window table.");
  EXPECT_EQ(w.GetCalcWarnings(9), "9 cannot be found in the Window table.");
  EXPECT_EQ(w.GetRecordErrorsForID(1), "");
  EXPECT_EQ(w.GetReferenceErrorsForID(1), "Cannot find glazing system(s) for window with ID 1 in database.");
  // Neither 61 nor 62 exists, but the message names only the first in lite order.
  EXPECT_EQ(w.GetReferenceErrorsForID(2), "Cannot find glazing system ID 61 in database.");
  EXPECT_EQ(w.GetReferenceErrorsForID(3), "");
  EXPECT_EQ(w.GetCalcWarnings(1), "");

  Positioned(w, 1);
  EXPECT_EQ(w.GetResultFields().size(), 7u);
  // Window 1 had no child rows. Its type 100 asks for two lites and seven frame sections, and the
  // row counts below follow from that.
  w.CreateChildRows();
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID=1"), 2);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM DividerList WHERE ParentID=1"), 2);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM FrameList WHERE ParentID=1"), 7);
}

TEST(WindowRecordTest, DeflectionResultsKeepTheirTimestampAndFollowTheSHGCSign) {
  WindowLibrary lib;
  lib.Run("INSERT INTO [WindowDeflectionResults] ([ID], [Name], [Status], [Timestamp]) VALUES (4, 'd', 0, 77)");
  CWindowDeflectionResultsRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(4));
  WindowRunResults r;
  // A negative SHGC adds the 0x400 bit to the status passed in: 0x10 becomes 0x410. The
  // environment timestamp 9 must not end up in the row's own timestamp, which stays 77.
  r.SHGC = -0.01f;
  r.UvalWinter = 2.5f;
  r.Status = 0x10;
  r.EnvTimestamp = 9;
  rs.StoreResults(r);
  EXPECT_EQ(lib.Text("SELECT Status FROM WindowDeflectionResults WHERE ID=4"), std::to_string(0x410));
  EXPECT_EQ(lib.Text("SELECT Timestamp FROM WindowDeflectionResults WHERE ID=4"), "77");
  EXPECT_EQ(lib.Text("SELECT UvalWinter FROM WindowDeflectionResults WHERE ID=4"), "2.5");
  r.SHGC = 0.3f;
  // The bit follows the sign of the SHGC and not the status passed in, so 0x400 given with a
  // positive SHGC is stored as 0.
  r.Status = 0x400;
  rs.StoreResults(r);
  EXPECT_EQ(lib.Text("SELECT Status FROM WindowDeflectionResults WHERE ID=4"), "0");
  rs.SetResultsOutOfDate(true);
  EXPECT_FALSE(rs.IsUpToDate());
}

// The record copy shared by the library tables refuses a row overwriting itself.
TEST(WindowRecordTest, AnyRecordCopiedOntoItselfIsRefused) {
  WindowLibrary lib;
  CWintypeRS source, destination;
  // Overwriting is allowed here, so only the equal IDs can cause the refusal. The name and the row
  // count then show that the row was neither lost nor doubled.
  EXPECT_EQ(destination.CopyRecord(&source, 100, 100, true), -1);
  EXPECT_EQ(lib.Text("SELECT Type FROM Wintypes WHERE ID=100"), "Custom Dual Vision Horizontal");
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Wintypes WHERE ID=100"), 1);
}

namespace {
// A lookup that knows two shades, alike but for their type: 72 is a BSDF file and 73 is woven. Any
// other ID gives no shade, as a missing record would.
std::optional<ShadingLayerInfo> XmlShade(std::int32_t id) {
  if (id != 72 && id != 73) return std::nullopt;
  ShadingLayerInfo info;
  info.ID = id;
  info.Type = id == 72 ? kShadingLayerTypeBsdfFile : kShadingLayerTypeWoven;
  info.BSDFPath = info.AbsoluteBSDFPath = "/bsdf/shade.xml";
  return info;
}
}  // namespace

// The warnings of a window's glazing systems, in lite order, stop after the first system with
// an error, whatever the place of the system with the warning.
TEST(WindowRecordTest, CalcWarningsFollowTheLitesUpToTheFirstError) {
  WindowLibrary lib;
  // The previous lookup is kept and set again at the end, because the setting outlasts this test.
  // The checks in between are EXPECT and not ASSERT, so a failed one does not skip that last step.
  const ShadingLayerLookup saved = SetShadingLayerLookup(&XmlShade);
  // 70: glass, argon, then a BSDF-file shade outside (a warning, no error).
  lib.Run("INSERT INTO [GlzSys] ([ID], [ChromicsIndex], [Name], [NLayers], [Status], [Timestamp]) VALUES (70, 0, 'W', 2, 0, 0)");
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, ShadeFlag) VALUES (70, 1, 0, 1, 0)");
  // ShadeFlag 1 marks the layer's ID as a shade, here 72, and the ShadeList row with the same
  // index goes with it.
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, ShadeFlag) VALUES (70, 2, 0, 72, 1)");
  lib.Run("INSERT INTO ShadeList (ParentID, [Index], ID) VALUES (70, 2, 72)");
  lib.Run("INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated) VALUES (70, 1, 2, 0, 12, 0)");
  // 71: glass, argon, then a woven shade outside (an error).
  lib.Run("INSERT INTO [GlzSys] ([ID], [ChromicsIndex], [Name], [NLayers], [Status], [Timestamp]) VALUES (71, 0, 'E', 2, 0, 0)");
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, ShadeFlag) VALUES (71, 1, 0, 1, 0)");
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, ShadeFlag) VALUES (71, 2, 0, 73, 1)");
  lib.Run("INSERT INTO ShadeList (ParentID, [Index], ID) VALUES (71, 2, 73)");
  lib.Run("INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated) VALUES (71, 1, 2, 0, 12, 0)");
  const std::string warning = "External XML shade adjacent to non-air gap.";
  struct Case {
    int window;
    std::vector<int> lites;
    std::string warnings;
  };
  // In window 2 the warning of system 70 is collected before 71 ends the walk; in window 3 the
  // error comes first and 70 is not reached. Two warnings are joined with nothing between them.
  const Case cases[] = {
      {1, {70}, warning},
      {2, {70, 71}, warning},
      {3, {71, 70}, ""},
      {4, {70, 70}, warning + warning},
      {5, {71}, ""},
  };
  CF5Set w;
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window));
    lib.AddWindow(c.window, c.lites.size() == 1 ? 102 : 100, 1200, 1000, static_cast<int>(c.lites.size()));
    for (std::size_t l = 0; l < c.lites.size(); ++l) lib.AddLite(c.window, static_cast<int>(l), c.lites[l]);
    EXPECT_EQ(w.GetCalcWarnings(c.window), c.warnings);
    // The errors in full are still there for the checks before a calculation.
    const bool erroneous = std::find(c.lites.begin(), c.lites.end(), 71) != c.lites.end();
    EXPECT_EQ(w.GetReferenceErrorsForID(c.window), erroneous ? "External shades must be adjacent to air." : "");
  }
  SetShadingLayerLookup(saved);
}

// The checks of a window's member rows speak the user's words in the units shown: a frame
// section or a bar too wide for the window, too many bars; no table or column names.
TEST(WindowRecordTest, MemberChecksSpeakInTheUnitsShown) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 1200, 1000, 1);
  lib.AddLite(1, 0, 1);
  for (int s = 0; s < 4; ++s) lib.AddFrame(1, s, 0);
  lib.AddDividers(1, 0, 1, 1, 20.0f, 0);
  struct Case {
    const char* what;
    const char* change;
    const char* si;
    const char* ip;
  };
  // The inch texts are the millimetres divided by 25.4, to four decimals: 700 / 25.4 = 27.5591 and
  // 1200 / 25.4 = 47.2441. The count of bars is one above the limit of 1000 and has no unit, so
  // both its texts are the same.
  const Case cases[] = {
      {"a section too wide", "UPDATE FrameList SET Width = 700 WHERE [Index] = 2",
       "the width is 700 mm, which leaves no glass in a window of 1200 x 1000 mm.",
       "the width is 27.5591 inches, which leaves no glass in a window of 47.2441 x 39.3701 inches."},
      {"bars too wide", "UPDATE DividerList SET Width = 1000",
       "the width is 1000 mm, which leaves no glass in a window of 1200 x 1000 mm.",
       "the width is 39.3701 inches, which leaves no glass in a window of 47.2441 x 39.3701 inches."},
      {"too many bars", "UPDATE DividerList SET NHorizontal = 1001",
       "dividers of lite 1: Lite 1 has 1001 horizontal bars, more than the 1000 a lite may hold each way.",
       "dividers of lite 1: Lite 1 has 1001 horizontal bars, more than the 1000 a lite may hold each way."},
  };
  for (const Case& c : cases) {
    // Each case starts again from sound rows; otherwise the change of one case would still be
    // there in the next and could give its message instead.
    lib.Run("UPDATE FrameList SET Width = 50");
    lib.Run("UPDATE DividerList SET Width = 20, NHorizontal = 1, NVertical = 1");
    lib.Run(c.change);
    for (int units : {1, 0}) {
      SCOPED_TRACE(std::string(c.what) + (units ? " SI" : " IP"));
      theUnitSystem = units;
      // A new recordset for each pass, opened after the rows and the unit system have been
      // changed.
      CF5Set w;
      const std::string said = Positioned(w, 1).CheckCalcInputRows();
      EXPECT_NE(said.find(units ? c.si : c.ip), std::string::npos) << said;
      EXPECT_EQ(said.find("table"), std::string::npos) << said;
      if (!units) EXPECT_EQ(said.find(" mm"), std::string::npos) << said;
    }
  }
  // The inner loop ends with inches, so the global is put back to SI for the tests that run later
  // in the same process.
  theUnitSystem = 1;
}
