// Random layouts (seeded) built by the window face from their library records, as the editor
// and f7face build them, against the calculation's checks and areas of the same records: each
// window is either calculated and built, with the face's glass of every lite where the
// calculation lays it out (to 0.01 mm² of area), or refused by both for the same reason; every
// built face tiles the window with no negative area and no sample point in two areas.
// FENRIK_FACE_LAYOUTS sets how many are checked (300 by default).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "FaceLayoutGenerator.h"
#include "window/WindowFaceSource.h"

using namespace windowtest;

namespace {
int LayoutCount() {
  const char* n = std::getenv("FENRIK_FACE_LAYOUTS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 300;
}

// The face's glass of each lite (left, bottom, right, top): the box round the edge bands and
// centres of its frame zone's glass, by lite number (stacked: the lower zone is lite 2).
std::vector<std::array<double, 4>> FaceGlass(const CSingleSurfaceWindow& w, int layout) {
  std::vector<std::array<double, 4>> boxes(static_cast<size_t>(w.Zones().GetSize()));
  for (int i = 0; i < w.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
    std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
    for (int j = 0; f && j < f->GetGlassZone().GetSize(); ++j) {
      const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j));
      for (auto slot : {CDivisionZone::kLeftBand, CDivisionZone::kRightBand, CDivisionZone::kTopBand,
                        CDivisionZone::kBottomBand, CDivisionZone::kCentre})
        if (const CUArea* a = d ? d->Area(slot) : nullptr)
          for (const auto& v : a->Vertices()) {
            const CDPoint p = v->GetPoint();
            b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
          }
    }
    const size_t lite = layout == 3 ? 1 - static_cast<size_t>(i) : static_cast<size_t>(i);
    boxes[std::min(lite, boxes.size() - 1)] = b;
  }
  return boxes;
}

// Whether the calculation's refusal gives the face's reason: the face's words within it, or
// both refusing a section that leaves the window no glass (the calculation naming its column).
bool SameReason(const std::string& calc, const std::string& face) {
  if (!face.empty() && calc.find(face) != std::string::npos) return true;
  const char* section = "which leaves no glass in a window of";
  return calc.find(section) != std::string::npos && face.find(section) != std::string::npos;
}
}  // namespace

TEST(WindowFaceLayoutsTest, CalculationAndFaceAcceptTheSameWindowsAndEveryBuiltFaceTilesIt) {
  std::mt19937 rng(kFaceLayoutSeed);
  FaceLibrary lib;
  int built = 0, refused = 0, narrowed = 0, slivers = 0, models = 0, ownBars = 0, otherWidths = 0, oversize = 0;
  const int count = LayoutCount();
  for (int id = 1; id <= count; ++id) {
    const FaceLayout f = RandomFaceLayout(rng);
    SCOPED_TRACE(testing::Message() << "layout " << id << ": type " << f.layout << ", " << f.width << " x " << f.height
                                    << ", bars " << f.Horizontal(0) << " x " << f.Vertical(0) << " of " << f.Bar(0)
                                    << " and " << f.Horizontal(1) << " x " << f.Vertical(1) << " of " << f.Bar(1)
                                    << ", bands " << f.frameBand << " / " << f.barBand
                                    << (f.models ? ", modelled members" : ""));
    // Written in one transaction: one write of the library per layout.
    CF5Database& db = static_cast<testing_support::LibraryDb&>(lib).db;
    db.BeginTrans();
    AddFaceLayout(lib, id, f);
    db.CommitTrans();
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(id, 0, false));
    const std::string calc = CalculationRefusal(w, f);
    CSingleSurfaceWindow face;
    std::string message;
    const int ok = BuildWindowFace(w, face, message);
    w.Close();
    ASSERT_EQ(ok == 1, calc.empty()) << "calculation: " << calc << " | face: " << message;
    if (!ok) {
      ASSERT_TRUE(SameReason(calc, message)) << "calculation: " << calc << " | face: " << message;
      ++refused;
      oversize += std::max(f.width, f.height) > 1e6 ? 1 : 0;
      (message.find("less than the 1 mm glass needs") != std::string::npos ? ++slivers : 0);
      continue;
    }
    ++built;
    models += f.models ? 1 : 0;
    otherWidths += f.modelScale != 1 ? 1 : 0;
    ownBars += f.layout != 1 && (f.Horizontal(1) != f.Horizontal(0) || f.Vertical(1) != f.Vertical(0)) ? 1 : 0;
    // Each lite's glass where the calculation lays it out.
    const auto glass = FaceGlass(face, f.layout);
    ASSERT_EQ(static_cast<int>(glass.size()), w.m_Lites.count);
    for (int l = 0; l < w.m_Lites.count; ++l) {
      const windowlayout::LiteGlass& g = w.m_Lites.lite[l];
      const auto& b = glass[static_cast<size_t>(l)];
      SCOPED_TRACE(testing::Message() << "lite " << l + 1);
      const double calcBox[4] = {g.left, g.bottom, g.right, g.top};
      // The halves of the member between two lites are turned by the profile split's 3.1415926,
      // which moves their glass edge some 2e-6 mm.
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(b[static_cast<size_t>(k)], calcBox[k], 1e-5) << "edge " << k;
      ASSERT_NEAR((b[2] - b[0]) * (b[3] - b[1]), g.Area(), 0.01) << "lite area, mm²";
    }
    narrowed += face.GetBuildNotes().empty() ? 0 : 1;
    const auto areas = face.UValueAreas();
    double sum = 0;
    for (const CUArea* a : areas) {
      ASSERT_GE(a->Area(), -1e-6 * f.width * f.height) << "a negative area";
      sum += a->Area();
    }
    ASSERT_NEAR(sum, f.width * f.height, 1e-6 * f.width * f.height);
    for (int i = 0; i < 23; ++i)
      for (int j = 0; j < 19; ++j) {
        const CDPoint p{(i + 0.3183) * f.width / 23, (j + 0.2718) * f.height / 19};
        int inside = 0;
        for (const CUArea* a : areas) inside += a->ContainsPoint(p) ? 1 : 0;
        ASSERT_LE(inside, 1) << "a sample point in two areas: " << p.x << ", " << p.y;
      }
  }
  // The set holds both kinds, and faces whose bands had to be narrowed.
  EXPECT_GT(built, count / 5);
  EXPECT_GT(refused, count / 10);
  EXPECT_GT(narrowed, 0);
  // Glass slivers refused by both, modelled members and lites with bars of their own built.
  EXPECT_GT(slivers, 0);
  if (TheExampleModels().Usable()) EXPECT_GT(models, 0);
  EXPECT_GT(ownBars, 0);
  // Windows on models not as wide as their records built, and windows past the size limit
  // refused by both.
  EXPECT_GT(otherWidths, 0);
  EXPECT_GT(oversize, 0);
  std::printf("%d layouts: %d built (%d with narrowed bands, %d on modelled members, %d with lites' own bars), %d "
              "refused (%d for glass under 1 mm)\n",
              count, built, narrowed, models, ownBars, refused, slivers);
}

// The windows of the report: a lite whose glass is lower than its two edge-of-glass bands, with
// and without a bar the other way, is calculated and built with its bands narrowed; frames wider
// than the window are refused by both.
TEST(WindowFaceLayoutsTest, LitesLowerThanTheirBandsBuildNarrowedOrAreRefusedByBoth) {
  struct Case {
    const char* name;
    FaceLayout f;
    bool builds;
  } cases[] = {
      {"1000 x 200, 50 mm frames", {1, 1000, 200, {50, 50, 50, 50}, 0, 0, 20, 63.5, 63.5}, true},
      {"1200 x 200, 60 mm frames, one bar up", {1, 1200, 200, {60, 60, 60, 60}, 0, 1, 25, 63.5, 63.5}, true},
      {"two lites 2400 x 200", {2, 2400, 200, {60, 60, 60, 70, 60, 60, 60}, 0, 0, 25, 63.5, 63.5}, true},
      {"1000 x 80, 50 mm frames", {1, 1000, 80, {50, 50, 50, 50}, 0, 0, 20, 63.5, 63.5}, false},
      {"1200 x 100, 60 mm frames", {1, 1200, 100, {60, 60, 60, 60}, 0, 1, 25, 63.5, 63.5}, false},
  };
  FaceLibrary lib;
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFaceLayout(lib, ++id, c.f);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(id, 0, false));
    const std::string calc = CalculationRefusal(w, c.f);
    CSingleSurfaceWindow face;
    std::string message;
    const int ok = BuildWindowFace(w, face, message);
    w.Close();
    EXPECT_EQ(calc.empty(), c.builds) << calc;
    ASSERT_EQ(ok, c.builds ? 1 : 0) << message;
    if (!c.builds) continue;
    ASSERT_FALSE(face.GetBuildNotes().empty());
    EXPECT_NE(face.GetBuildNotes()[0].find("less than its edge-of-glass bands need"), std::string::npos);
    double sum = 0;
    for (const CUArea* a : face.UValueAreas()) {
      EXPECT_GE(a->Area(), 0);
      sum += a->Area();
    }
    EXPECT_NEAR(sum, c.f.width * c.f.height, 1e-6 * c.f.width * c.f.height);
    int twice = 0;
    for (int i = 0; i < 101; ++i)
      for (int j = 0; j < 41; ++j) {
        const CDPoint p{(i + 0.5) * c.f.width / 101, (j + 0.5) * c.f.height / 41};
        int inside = 0;
        for (const CUArea* a : face.UValueAreas()) inside += a->ContainsPoint(p) ? 1 : 0;
        twice += inside > 1 ? 1 : 0;
      }
    EXPECT_EQ(twice, 0);
  }
}

// A lite of more panes than one may hold: the calculation and the face refuse the window, both
// naming the count and the limit; the largest lite the limit takes is calculated and built.
TEST(WindowFaceLayoutsTest, TheCalculationAndTheFaceShareThePaneLimit) {
  struct Case {
    FaceLayout f;
    const char* words;  // nullptr: within the limit
  } cases[] = {
      {{1, 9000, 9000, {60, 60, 60, 60}, 49, 99, 2, 5, 5}, nullptr},
      {{1, 9000, 9000, {60, 60, 60, 60}, 100, 100, 2, 5, 5}, "Lite 1 has 10201 panes"},
      {{2, 18000, 9000, {60, 60, 60, 70, 60, 60, 60}, 70, 70, 2, 5, 5}, "Lite 1 has 5041 panes"},
  };
  FaceLibrary lib;
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f.horizontal << " x " << c.f.vertical);
    AddFaceLayout(lib, ++id, c.f);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(id, 0, false));
    const std::string calc = CalculationRefusal(w, c.f);
    CSingleSurfaceWindow face;
    std::string message;
    const int ok = BuildWindowFace(w, face, message);
    w.Close();
    if (!c.words) {
      EXPECT_EQ(calc, "");
      EXPECT_EQ(ok, 1) << message;
      continue;
    }
    EXPECT_EQ(ok, 0);
    for (const std::string& text : {calc, message}) {
      EXPECT_NE(text.find(c.words), std::string::npos) << text;
      EXPECT_NE(text.find("more than the 5000 a lite may hold"), std::string::npos) << text;
    }
  }
}

// The windows of the report, each as the calculation lays out its areas and as the face builds
// it: tiny glass (the example's 60 mm frame round 0.001 mm of glass, with and without its 25 mm
// bars), jambs and heads of their own widths, lites with bars of their own, and more bars than a
// lite may hold. Each is either calculated and built with every lite's glass in the same place,
// or refused by both for the same reason.
TEST(WindowFaceLayoutsTest, TheReportedWindowsAreBuiltAndCalculatedAlikeOrRefusedByBothForOneReason) {
  FaceLayout tiny{1, 120.001, 120.001, {60, 60, 60, 60}, 0, 0, 25, 63.5, 63.5};
  FaceLayout tinyBars{1, 145.002, 145.002, {60, 60, 60, 60}, 1, 1, 25, 63.5, 63.5};
  FaceLayout unequalJambs{2, 2400, 1500, {60, 40, 70, 90, 140, 55, 85}, 0, 0, 25, 63.5, 63.5};
  FaceLayout unequalStacked{3, 1300, 2600, {45, 60, 75, 80, 50, 65, 120}, 1, 2, 25, 63.5, 63.5};
  // Side by side on 60 mm frames with a 25 mm mullion: 1,105 mm of glass in each lite.
  FaceLayout liteTwoFull{2, 2355, 1500, {60, 60, 60, 25, 60, 60, 60}, 0, 0, 25, 63.5, 63.5};
  liteTwoFull.horizontal2 = 0, liteTwoFull.vertical2 = 60;
  FaceLayout liteOneFull = liteTwoFull;
  liteOneFull.vertical = 60, liteOneFull.vertical2 = 0;
  FaceLayout liteTwoOwn = liteTwoFull;
  liteTwoOwn.horizontal2 = 3, liteTwoOwn.vertical2 = 5, liteTwoOwn.bar2 = 30;
  FaceLayout barsOverLimit{1, 12000, 9000, {60, 60, 60, 60}, 0, 4999, 1, 5, 5};
  struct Case {
    const char* name;
    FaceLayout f;
    const char* refused;  // words of both refusals; nullptr: built and calculated
  } cases[] = {
      {"0.001 mm of glass", tiny, "Lite 1 has no glass: its frames leave it"},
      {"0.001 mm pieces between 1 x 1 bars", tinyBars, "Lite 1 has more vertical dividers than fit"},
      {"side by side, jambs 40 and 140", unequalJambs, nullptr},
      {"stacked, header 45 and sill 120", unequalStacked, nullptr},
      {"lite 2 with 60 bars in 1,105 mm", liteTwoFull, "Lite 2 has more vertical dividers than fit: 60 dividers"},
      {"lite 1 with 60 bars in 1,105 mm", liteOneFull, "Lite 1 has more vertical dividers than fit: 60 dividers"},
      {"lite 2 with bars of its own", liteTwoOwn, nullptr},
      {"0 x 4999 bars", barsOverLimit, "Lite 1 has 4999 vertical bars, more than the 1000 a lite may hold each way."},
  };
  FaceLibrary lib;
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFaceLayout(lib, ++id, c.f);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(id, 0, false));
    // The calculation first: a face build that never ends is not started for a window the
    // calculation takes wrongly.
    std::string calc = w.CheckCalcInputRows();
    WindowShape shape;
    if (calc.empty()) {
      float frames[8] = {}, bars[2] = {static_cast<float>(c.f.Bar(0)), static_cast<float>(c.f.Bar(1))};
      for (size_t s = 0; s < c.f.sections.size(); ++s) frames[s] = static_cast<float>(c.f.sections[s]);
      w.SetWindowGeometry(frames, bars, &shape);
      calc = w.m_GeometryRefusal;
    }
    if (calc.empty() != !c.refused) {
      ADD_FAILURE() << "calculation: " << (calc.empty() ? "calculated" : calc);
      continue;
    }
    if (c.refused) EXPECT_NE(calc.find(c.refused), std::string::npos) << calc;
    CSingleSurfaceWindow face;
    std::string message;
    const int ok = BuildWindowFace(w, face, message);
    w.Close();
    if (c.refused) {
      EXPECT_EQ(ok, 0);
      EXPECT_NE(message.find(c.refused), std::string::npos) << message;
      EXPECT_TRUE(SameReason(calc, message)) << calc << " | " << message;
      continue;
    }
    ASSERT_EQ(ok, 1) << message;
    // Each lite in as many panes as its own bars make.
    for (int i = 0; i < face.Zones().GetSize(); ++i) {
      const auto* zone = dynamic_cast<const CFrameZone*>(face.Zones().At(i));
      ASSERT_NE(zone, nullptr);
      const int lite = c.f.layout == 3 ? 1 - i : i;
      EXPECT_EQ(zone->GetGlassZone().GetSize(), (c.f.Horizontal(lite) + 1) * (c.f.Vertical(lite) + 1)) << "lite " << lite + 1;
    }
    // The calculation's lite rectangles (from the top, y down) against the face's glass.
    const auto glass = FaceGlass(face, c.f.layout);
    for (size_t l = 0; l < glass.size(); ++l) {
      SCOPED_TRACE(testing::Message() << "lite " << l + 1);
      const float* r = shape.lites[l];
      const double calcBox[4] = {r[0], c.f.height - r[3], r[2], c.f.height - r[1]};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(glass[l][static_cast<size_t>(k)], calcBox[k], 1e-3) << "edge " << k;
    }
  }
}
