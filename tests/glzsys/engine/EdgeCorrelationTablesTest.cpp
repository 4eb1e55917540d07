/*
 * Loads the edge correlation tables from a test library into the shared calculation model and
 * checks the rows, their order and the GapProperties table that is rebuilt along with them. A
 * second load must replace the model's rows, and a second rebuild must keep rows that are already
 * there.
 */
#include "glzsys/engine/EdgeCorrelationTables.h"

#include <gtest/gtest.h>

#include "../../support/TestLibraryDatabase.h"
#include "glzsys/engine/F4Model.h"

TEST(EdgeCorrelationTables, ReadInTableOrderAndGapPropertiesRebuilt) {
  testing_support::LibraryDb lib;
  // Emptied first so that the row counts and indexes below depend on the inserted rows alone.
  lib.Run("DELETE FROM FrameEdge");
  lib.Run("DELETE FROM DividerEdge");
  // These coefficients are exact in binary, which allows comparison without a tolerance.
  lib.Run("INSERT INTO FrameEdge (ID, Name, Coefficient1, Coefficient2, Coefficient3, Coefficient4, Coefficient5) "
          "VALUES (3, 'Steel', 1.5, 0.5, 0.25, 0.125, 0.0625)");
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Name, Type, GapMin, GapMax, Coefficient1, Coefficient9) "
          "VALUES (1, 4, 'Narrow', 2, 0, 6, 1.25, 9.5)");
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Name, Type, GapMin, GapMax, Coefficient1, Coefficient9) "
          "VALUES (2, 4, 'Wide', 2, 6, 20, 2.25, 8.5)");
  lib.Run("INSERT INTO GapProperties (ID, Name, Type) VALUES (-77, 'stale', 'Mix')");
  LoadEdgeCorrelationTables(lib.db);
  const F4Model& model = TheF4Model();
  ASSERT_EQ(model.FrameEdges.size(), 1u);
  EXPECT_EQ(model.FrameEdges[0].ID, 3);
  EXPECT_EQ(model.FrameEdges[0].Coefficient[4], 0.0625f);
  EXPECT_EQ(model.FrameEdges[0].Name[0], u'S');
  ASSERT_EQ(model.DividerEdges.size(), 2u);
  EXPECT_EQ(model.DividerEdges[1].GapMax, 20.0f);
  EXPECT_EQ(model.DividerEdges[1].Coefficient[8], 8.5f);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GapProperties WHERE ID = -77"), 0);
  // After the rebuild there is one row for each row of Gap.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GapProperties"), lib.Count("SELECT COUNT(*) FROM Gap"));

  // An empty frame-edge table is a valid empty table.
  lib.Run("DELETE FROM FrameEdge");
  LoadEdgeCorrelationTables(lib.db);
  EXPECT_TRUE(model.FrameEdges.empty());
  // A nonzero result means the ID was not found; the row loaded earlier must be gone.
  EXPECT_NE(FindF4FrameEdgeRecord(3, nullptr), 0);
}

// A second rebuild finds the rows in place and writes nothing.
TEST(EdgeCorrelationTables, GapPropertiesAlreadyCurrentAreLeftAlone) {
  testing_support::LibraryDb lib;
  RebuildGapProperties(lib.db);
  // The altered conductance is a marker: a rebuild that rewrote row 1 would erase it.
  lib.Run("UPDATE GapProperties SET Conductance = 5 WHERE ID = 1");
  RebuildGapProperties(lib.db);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GapProperties WHERE Conductance = 5"), 1);
  EXPECT_GT(lib.Count("SELECT COUNT(*) FROM GapProperties"), 0);
}
