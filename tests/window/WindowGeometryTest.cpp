/*
 * Checks the areas that SetWindowGeometry works out for frame sections, glass and divider bars,
 * with one lite, two side by side and two stacked. Compute puts a window and its bars in a
 * WindowLibrary, opens a CF5Set on it and hands over the frame and bar widths; the tests then read
 * the area arrays of the set. Sizes go in as mm and the arrays hold square metres, hence the
 * factor 1e-6. Library and set are made anew for each window, so no areas carry over.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "WindowTestLibrary.h"
#include "window/F5Set.h"

using windowtest::WindowLibrary;

namespace {

struct GeometryCase {
  const char* name;
  int wintype;  // 102 one lite, 100 side by side, 101 stacked
  float width, height;
  // Four widths for one lite, seven for two, where entry 3 is the mullion; the tiling test asserts
  // that the count matches the layout.
  std::vector<float> frames;      // mm per section
  // Either empty, for no bars, or two numbers for every lite, as Compute indexes it unchecked: {1,
  // 1, 2, 0} gives lite 0 one bar each way and lite 1 two horizontal bars.
  std::vector<int> dividers;      // per lite: nH, nV
  float dividerWidth;
};

// The window positioned on its row, areas computed.
void Compute(WindowLibrary& lib, CF5Set& w, const GeometryCase& c) {
  const int lites = c.wintype == 102 ? 1 : 2;
  lib.AddWindow(1, c.wintype, c.width, c.height, lites);
  for (int l = 0; l < lites; ++l)
    lib.AddDividers(1, l, c.dividers.empty() ? 0 : c.dividers[2 * l], c.dividers.empty() ? 0 : c.dividers[2 * l + 1],
                    c.dividerWidth);
  w.Open();
  // A failed ASSERT_TRUE returns from Compute alone; the calling test carries on.
  ASSERT_TRUE(w.FindIndex(1, 0, false));
  const float ppd[2] = {c.dividerWidth, c.dividerWidth};
  w.SetWindowGeometry(c.frames.data(), ppd);
}

}  // namespace

// Frame sections and the lites' centre, edge, divider and divider-edge areas tile the window.
TEST(WindowGeometryTest, FrameAndVisionAreasTileTheWindow) {
  const GeometryCase cases[] = {
      {"single equal", 102, 1000, 1200, {50, 50, 50, 50}, {}, 0},
      {"single unequal", 102, 1000, 1200, {40, 55, 70, 90}, {}, 0},
      {"single dividers", 102, 1000, 1200, {40, 55, 70, 90}, {2, 3}, 18},
      {"side by side equal", 100, 1600, 1200, {50, 50, 50, 60, 50, 50, 50}, {}, 0},
      {"side by side unequal", 100, 1600, 1200, {45, 52, 61, 80, 48, 70, 75}, {1, 1, 2, 0}, 22},
      {"stacked equal", 101, 1000, 1800, {50, 50, 50, 60, 50, 50, 50}, {}, 0},
      {"stacked unequal", 101, 1000, 1800, {45, 52, 61, 80, 48, 70, 75}, {0, 2, 1, 1}, 22},
      // Lites so small that the edge bands of their bars overlap.
      {"500 x 500, 3 x 3 bars", 102, 500, 500, {80, 80, 80, 80}, {3, 3}, 20},
      {"250 x 250, 1 x 1 bars", 102, 250, 250, {80, 80, 80, 80}, {1, 1}, 20},
      {"side by side, 300 wide, 2 x 4 bars", 100, 600, 400, {60, 60, 60, 60, 60, 60, 60}, {0, 0, 2, 4}, 20},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLibrary lib;
    CF5Set w;
    Compute(lib, w, c);
    const int nFrames = w.GetNumFrames();
    ASSERT_EQ(nFrames, static_cast<int>(c.frames.size()));
    double total = 0;
    for (int s = 0; s < nFrames; ++s) total += w.frame_areas[s];
    // The same edge bands are booked twice, by section and by lite, so only the per-lite figure
    // goes into the total.
    double edgeBySection = 0, edgeByLite = 0;
    for (int s = 0; s < nFrames; ++s) edgeBySection += w.edge_areas[s];
    for (int l = 0; l < w.GetNumVisionAreas(); ++l) {
      total += w.glass_areas[l] + w.glass_edge_areas[l] + w.div_areas[l] + w.div_edge_areas[l];
      edgeByLite += w.glass_edge_areas[l];
    }
    EXPECT_NEAR(total, c.width * c.height * 1e-6, 1e-5);
    EXPECT_EQ(w.m_GeometryRefusal, "");
    for (int l = 0; l < w.GetNumVisionAreas(); ++l) {
      // The sum alone would hide a negative area made up for by another one too large.
      EXPECT_GE(w.glass_areas[l], 0.0f);
      EXPECT_GE(w.div_edge_areas[l], 0.0f);
    }
    EXPECT_NEAR(edgeBySection, edgeByLite, 1e-6);
  }
}

TEST(WindowGeometryTest, SingleLiteAgainstHandSums) {
  WindowLibrary lib;
  CF5Set w;
  Compute(lib, w, {"", 102, 1000, 1200, {50, 50, 50, 50}, {}, 0});
  // Header and sill: 50 (2 x 1000 - 100) / 2 mm2; jambs 50 (2 x 1200 - 100) / 2.
  EXPECT_NEAR(w.frame_areas[0], 0.0475, 1e-7);
  EXPECT_NEAR(w.frame_areas[1], 0.0575, 1e-7);
  EXPECT_NEAR(w.frame_areas[2], 0.0575, 1e-7);
  EXPECT_NEAR(w.frame_areas[3], 0.0475, 1e-7);
  // Vision 900 x 1100: edge band 127 (w + h) - 16129 mm2.
  EXPECT_NEAR(w.glass_edge_areas[0], 0.237871, 1e-6);
  EXPECT_NEAR(w.edge_areas[0] + w.edge_areas[1] + w.edge_areas[2] + w.edge_areas[3], 0.237871, 1e-6);
  // The centre is the vision area less 63.5 mm on every side: 773 x 973 = 752129 mm2.
  EXPECT_NEAR(w.glass_areas[0], 0.99 - 0.237871, 1e-6);
  EXPECT_FLOAT_EQ(w.div_areas[0], 0.0f);
  EXPECT_EQ(w.frame_areas[4], -1.0f);  // sections the layout lacks are left alone
}

TEST(WindowGeometryTest, OneVerticalDividerTakesItsFootprintAndBands) {
  WindowLibrary lib;
  CF5Set w;
  Compute(lib, w, {"", 102, 1000, 1200, {50, 50, 50, 50}, {0, 1}, 20});
  EXPECT_NEAR(w.div_areas[0], 1100 * 20 * 1e-6, 1e-7);
  // A band of 63.5 mm on both sides of the bar, stopping at the top and bottom edge bands: 973 x
  // 127 mm.
  EXPECT_NEAR(w.div_edge_areas[0], (1100 - 127) * 127 * 1e-6, 1e-7);
  // The header's strip is a trapezoid, 900 mm long outside and 773 inside, less the 20 mm the bar
  // cuts out of it. The jamb strip below loses nothing, as a vertical bar does not cross it.
  EXPECT_NEAR(w.edge_areas[0], (63.5 * (900 - 63.5) - 20 * 63.5) * 1e-6, 1e-7);
  EXPECT_NEAR(w.edge_areas[1], 63.5 * (1100 - 63.5) * 1e-6, 1e-7);
}

TEST(WindowGeometryTest, NarrowLiteStripsNeverGoNegative) {
  WindowLibrary lib;
  CF5Set w;
  // Vision 100 x 1000 mm.
  Compute(lib, w, {"", 102, 200, 1100, {50, 50, 50, 50}, {}, 0});
  // The inner length would be 100 - 127 = -27 mm; held at 0, it leaves a triangle of 100 x 63.5 /
  // 2 = 3175 mm2.
  EXPECT_NEAR(w.edge_areas[0], 50 * 63.5 * 1e-6, 1e-8);
  // Two jamb strips share 100 mm, so each is 50 deep, with a mean length of (1000 + 873) / 2. Both
  // pairs of strips make 2 x 3175 + 2 x 46825 = 100000 mm2, the whole vision area.
  EXPECT_NEAR(w.edge_areas[1], 936.5 * 50 * 1e-6, 1e-8);
  EXPECT_NEAR(w.glass_areas[0] + w.glass_edge_areas[0], 0.1, 1e-7);
}

TEST(WindowGeometryTest, EachLiteOfTwoHasItsOwnEdgeBand) {
  for (int wintype : {100, 101}) {
    SCOPED_TRACE(wintype);
    WindowLibrary lib;
    CF5Set w;
    // The window is square so that the same numbers serve both layouts, with width and height
    // swapped.
    Compute(lib, w, {"", wintype, 1600, 1600, {50, 50, 50, 60, 50, 50, 50}, {}, 0});
    // Each lite 1600/2 - 50 - 30 by 1600 - 100 mm.
    const double a = 720, b = 1500;
    for (int l = 0; l < 2; ++l) {
      EXPECT_NEAR(w.glass_edge_areas[l], (127 * (a + b) - 16129) * 1e-6, 1e-6);
      EXPECT_NEAR(w.glass_areas[l] + w.glass_edge_areas[l], a * b * 1e-6, 1e-6);
    }
    // The mullion runs between the average header and sill widths.
    EXPECT_NEAR(w.frame_areas[3], 60 * (1600 - 100) * 1e-6, 1e-7);
  }
}

TEST(WindowGeometryTest, AreasAreStoredInSquareMillimetres) {
  WindowLibrary lib;
  lib.AddLite(1, 0, 5);
  for (int s = 0; s < 4; ++s) lib.AddFrame(1, s, 3);
  CF5Set w;
  Compute(lib, w, {"", 102, 1000, 1200, {50, 50, 50, 50}, {}, 0});
  w.StoreAreas();
  w.CalcArea();
  // Index counts from 1 and the arrays from 0, so Index 1 is frame_areas[0].
  EXPECT_EQ(lib.Text("SELECT Area FROM FrameList WHERE ParentID=1 AND [Index]=1"), "47500");
  EXPECT_NEAR(std::stod(lib.Text("SELECT EdgeArea FROM FrameList WHERE ParentID=1 AND [Index]=2")),
              63.5 * (1100 - 63.5), 0.05);
  EXPECT_NEAR(std::stod(lib.Text("SELECT GlassArea FROM GlzSysList WHERE ParentID=1")), 752129, 0.5);
  EXPECT_EQ(lib.Text("SELECT Area FROM DividerList WHERE ParentID=1 AND [Index]=1"), "0");
  // Unlike the areas above, this one is in square metres.
  EXPECT_NEAR(std::stod(lib.Text("SELECT ProjectedArea FROM Window WHERE ID=1")), 1.2, 1e-6);
  w.Close();
}
