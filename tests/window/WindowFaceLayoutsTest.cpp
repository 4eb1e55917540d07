// Random layouts (seeded) built by the window face from their library records, as the editor
// and f7face build them, against the calculation's checks of the same records: each window is
// either calculated and built, or refused by both; every built face tiles the window with no
// negative area and no sample point in two areas. FENRIK_FACE_LAYOUTS sets how many are checked
// (300 by default; the face-layouts benchmark checks 2,000).
#include <gtest/gtest.h>

#include <cstdlib>

#include "FaceLayoutGenerator.h"
#include "window/WindowFaceSource.h"

using namespace windowtest;

namespace {
int LayoutCount() {
  const char* n = std::getenv("FENRIK_FACE_LAYOUTS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 300;
}
}  // namespace

TEST(WindowFaceLayoutsTest, CalculationAndFaceAcceptTheSameWindowsAndEveryBuiltFaceTilesIt) {
  std::mt19937 rng(kFaceLayoutSeed);
  FaceLibrary lib;
  int built = 0, refused = 0, narrowed = 0;
  const int count = LayoutCount();
  for (int id = 1; id <= count; ++id) {
    const FaceLayout f = RandomFaceLayout(rng);
    SCOPED_TRACE(testing::Message() << "layout " << id << ": type " << f.layout << ", " << f.width << " x " << f.height
                                    << ", bars " << f.horizontal << " x " << f.vertical << " of " << f.bar
                                    << ", bands " << f.frameBand << " / " << f.barBand);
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
      ++refused;
      continue;
    }
    ++built;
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
  std::printf("%d layouts: %d built (%d with narrowed bands), %d refused\n", count, built, narrowed, refused);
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
