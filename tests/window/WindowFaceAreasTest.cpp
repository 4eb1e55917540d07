// The U-value areas of the window face against the areas the whole-window calculation stores.
#include <gtest/gtest.h>

#include "../geometry/FaceTestWindow.h"
#include "WindowTestLibrary.h"
#include "window/F5Set.h"

using facetest::FaceCase;
using facetest::Layout;

namespace {

// Builds each test window two ways and compares the areas: once as a face straight from the case's
// dimensions, once as library rows that CF5Set finds and lays out with SetWindowGeometry. Both
// sides are summed into this struct in square millimetres, so a mismatch shows which kind of area
// disagrees. The rows are written before the set is opened, and the stored areas are read before
// it is closed.
struct Totals {
  double frame = 0, divider = 0, edge = 0, centre = 0;  // mm2
};

Totals FaceTotals(const CSingleSurfaceWindow& w) {
  Totals t;
  // A slot may hold no area, in which case Area returns null and the slot counts as zero.
  const auto add = [](const CDivisionZone* z, CDivisionZone::AreaSlot s, double& into) {
    if (const CUArea* a = z->Area(s)) into += a->Area();
  };
  using Z = CDivisionZone;
  for (int i = 0; i < w.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
    for (auto s : {Z::kLeftSection, Z::kRightSection, Z::kTopSection, Z::kBottomSection}) add(f, s, t.frame);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j) {
      const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j));
      // The four section slots read as frame on the outer zone are read as divider here: the zone
      // a slot belongs to decides which sum it joins.
      for (auto s : {Z::kLeftSection, Z::kRightSection, Z::kTopSection, Z::kBottomSection}) add(d, s, t.divider);
      for (auto s : {Z::kLeftBand, Z::kRightBand, Z::kTopBand, Z::kBottomBand}) add(d, s, t.edge);
      add(d, Z::kCentre, t.centre);
    }
  }
  return t;
}

// The calculation's section order: one lite bottom, left, right, top; two lites side by side
// bottom, left, bottom, mullion, right, top, top; stacked bottom, left, right, mullion, left,
// right, top.
std::vector<float> SectionWidths(const FaceCase& c) {
  const float L = c.frame.left, R = c.frame.right, B = c.frame.bottom, T = c.frame.top, M = c.mullion;
  switch (c.layout) {
    case Layout::kSideBySide: return {B, L, B, M, R, T, T};
    case Layout::kStacked: return {B, L, R, M, L, R, T};
    default: return {B, L, R, T};
  }
}

}  // namespace

TEST(WindowFaceAreasTest, FaceAreasAgreeWithTheStoredWindowAreas) {
  const double e = 63.5;  // the calculation's edge-of-glass band
  const FaceCase cases[] = {
      {"one lite", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 0, 0, 0, e},
      {"one vertical divider", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 1, 0, 18, e},
      {"one horizontal divider", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 0, 1, 18, e},
      {"one by one grid", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 1, 1, 18, e},
      {"side by side", Layout::kSideBySide, 1600, 1200, {45, 52, 61, 80}, 70, 0, 0, 0, e},
      {"stacked", Layout::kStacked, 1000, 1800, {45, 52, 61, 80}, 70, 0, 0, 0, e},
      {"side by side grids", Layout::kSideBySide, 1600, 1200, {45, 52, 61, 80}, 70, 1, 1, 22, e},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow face;
    ASSERT_TRUE(facetest::BuildFace(face, c));
    const Totals t = FaceTotals(face);

    windowtest::WindowLibrary lib;
    const int lites = c.layout == Layout::kSingle ? 1 : 2;
    lib.AddWindow(1, c.layout == Layout::kSingle ? 102 : c.layout == Layout::kSideBySide ? 100 : 101,
                  static_cast<float>(c.width), static_cast<float>(c.height), lites);
    // Both lites get the same bars, and a row is added even when both counts are zero.
    for (int l = 0; l < lites; ++l) lib.AddDividers(1, l, c.horizontal, c.vertical, static_cast<float>(c.divider));
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(1, 0, false));
    const std::vector<float> frames = SectionWidths(c);
    const float ppd[2] = {static_cast<float>(c.divider), static_cast<float>(c.divider)};
    w.SetWindowGeometry(frames.data(), ppd);
    Totals calc;
    for (int s = 0; s < w.GetNumFrames(); ++s) calc.frame += w.frame_areas[s] * 1e6;
    for (int l = 0; l < lites; ++l) {
      calc.divider += w.div_areas[l] * 1e6;
      // Edge glass beside the frame and beside the dividers is stored apart, while the face's
      // bands are not told apart, so the two are added before comparing.
      calc.edge += (w.glass_edge_areas[l] + w.div_edge_areas[l]) * 1e6;
      calc.centre += w.glass_areas[l] * 1e6;
    }
    w.Close();
    // The calculation keeps square metres in single precision.
    const double tol = 2e-7 * c.width * c.height + 1;
    // For 1000 x 1200 the tolerance is 2e-7 * 1,200,000 + 1 = 1.24 mm2.
    EXPECT_NEAR(t.frame, calc.frame, tol);
    EXPECT_NEAR(t.divider, calc.divider, tol);
    EXPECT_NEAR(t.edge, calc.edge, tol);
    EXPECT_NEAR(t.centre, calc.centre, tol);
    // Checks the face without the calculation: its four sums must add up to the whole window,
    // within 1.2 mm2 for 1000 x 1200.
    EXPECT_NEAR(t.frame + t.divider + t.edge + t.centre, c.width * c.height, 1e-6 * c.width * c.height);
  }
}
