#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "FaceTestWindow.h"
#include "geometry/SingleSurfaceWindow.h"

namespace {

using facetest::TagsOf;

struct MemoryWindow : WindowFaceSource {
  double width = 1000, height = 800;
  int frames = 4, across = 1, up = 1;
  int dividers[2][2] = {{0, 0}, {0, 0}};  // per lite: horizontal, vertical
  std::map<int, std::string> framePaths, dividerPaths;
  std::map<std::string, ProfileTagList> files;
  std::vector<std::string> reads;

  MemoryWindow(int layout, double frameWidth, double mullionWidth, double dividerWidth) {
    if (layout == 2) frames = 7, across = 2;
    if (layout == 3) frames = 7, up = 2;
    CDPolyLine3DWithTemp f, m, d;
    f.MakeTestProfile(-5, 10, 18, 60, frameWidth, 63.5);
    m.MakeTestDividerProfile(0, 12, 19, 70, mullionWidth, 63.5);
    d.MakeTestDividerProfile(2, 14, 19, 20, dividerWidth, 63.5);
    for (int i = 0; i < frames; ++i) {
      const std::string path = "/lib/frame" + std::to_string(i) + ".thm";
      framePaths[i] = path;
      // The glass edge of the model runs along -x, the reader turns it back.
      files[path] = TagsOf(i == 3 && frames == 7 ? m : f, 1.0 + 0.25 * i, 100, 40);
    }
    for (int l = 0; l < 2; ++l) {
      dividerPaths[l] = "/lib/divider" + std::to_string(l) + ".thm";
      files[dividerPaths[l]] = TagsOf(d, -0.5, 10, 10);
    }
  }
  double GetWidth() override { return width; }
  double GetHeight() override { return height; }
  void GetFrameInfo(int& n, int& a, int& u) override { n = frames, a = across, u = up; }
  int GetNumDividers(int lite, bool vertical) override { return dividers[lite][vertical ? 1 : 0]; }
  std::string GetFrameKaldeFile(int i) override { return framePaths[i]; }
  std::string GetDividerKaldeFile(int l) override { return dividerPaths[l]; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    reads.push_back(path);
    const auto it = files.find(path);
    if (it == files.end()) return false;
    tags = it->second;
    return true;
  }
};

std::set<std::string> ZoneNames(const CSingleSurfaceWindow& w, std::set<std::string>* panes) {
  std::set<std::string> names;
  for (int i = 0; i < w.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
    names.insert(f->GetZoneName());
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      panes->insert(f->GetZoneName() + "/" + f->GetGlassZone().At(j)->GetZoneName());
  }
  return names;
}

}  // namespace

TEST(ProfileTest, PartsWidthsAndNormalisation) {
  CDPolyLine3DWithTemp frame;
  for (double y : {0.0, 10.0, 20.0}) frame.AddPoint(5, y, 0, y, 0);
  frame.AddPoint(0, 30, 0, 30, 1);
  frame.AddPoint(0, 50, 0, 40, 1);
  CDPolyLine3DWithTemp part, head, tail;
  frame.GetFramePart(part);
  frame.GetEdgeParts(head, tail);
  EXPECT_EQ(part.GetSize(), 4);
  EXPECT_TRUE(head.IsEmpty());
  EXPECT_EQ(tail.GetSize(), 2);
  double h, f, t;
  frame.GetWidths(h, f, t);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(f, 30);
  EXPECT_EQ(t, 20);
  frame.SetFrameWidth(50);
  EXPECT_EQ(frame.GetFrameWidth(), 50);

  CDPolyLine3DWithTemp divider;
  divider.AddPoint(0, -40, 0, 1, 1);
  divider.AddPoint(0, -20, 0, 2, 1);
  divider.AddPoint(9, -10, 0, 3, 0);
  divider.AddPoint(9, 10, 0, 4, 0);
  divider.AddPoint(0, 20, 0, 5, 1);
  divider.AddPoint(0, 40, 0, 6, 1);
  divider.GetFramePart(part);
  divider.GetEdgeParts(head, tail);
  ASSERT_EQ(part.GetSize(), 4);
  EXPECT_EQ(part.First().temperature, 2);
  EXPECT_EQ(part.Last().temperature, 5);
  EXPECT_EQ(head.GetSize(), 2);
  EXPECT_EQ(tail.GetSize(), 2);

  // The first edge point (12, 30) of a frame part whose lowest y is 5 moves to (0, 25).
  CDPolyLine3DWithTemp n;
  n.AddPoint(20, 5, 0, 0, 0);
  n.AddPoint(12, 30, 0, 0, 1);
  n.AddPoint(12, 60, 0, 0, 1);
  n.Normalize();
  EXPECT_NEAR(n.points[1].x, 0, 1e-12);
  EXPECT_NEAR(n.points[1].y, 25, 1e-12);

  CDPolyLine3DWithTemp c, lower, upper;
  c.AddPoint(0, 0, 0, 10, 0);
  c.AddPoint(0, 10, 0, 20, 0);
  c.CutLower(0.5, lower);
  c.CutUpper(0.5, upper);
  ASSERT_EQ(lower.GetSize(), 2);
  ASSERT_EQ(upper.GetSize(), 2);
  EXPECT_NEAR(lower.Last().y, 5, 1e-12);
  EXPECT_NEAR(lower.Last().temperature, 15, 1e-6);
  EXPECT_NEAR(upper.First().temperature, 15, 1e-6);
  EXPECT_EQ(upper.Last().temperature, 20);
  EXPECT_EQ(c.GetSize(), 2);

  CDPolyLine3DWithTemp three;
  for (int i = 0; i < 3; ++i) three.AddPoint(1, 0, 0, 0, 0);
  three.SetLinearTemperatures(10, 20);
  EXPECT_EQ(three.points[1].temperature, 15);
  three.Rotate(0, 0, std::acos(0.0));
  EXPECT_NEAR(three.points[0].x, 0, 1e-12);
  EXPECT_NEAR(three.points[0].y, 1, 1e-12);
}

TEST(ProfileReaderTest, FrameAndDividerTags) {
  CDPolyLine3DWithTemp ref;
  ref.MakeTestProfile(0, 10, 20, 60, 50, 63.5);
  struct Case {
    const char* name;
    double angle;
  } cases[] = {{"edge along +y needs no turn", 0}, {"edge along +x", -std::acos(0.0)}, {"oblique", 2.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileTagList tags = TagsOf(ref, c.angle, 100, 40);
    tags[1].name = "FRAME";
    tags[2].name = "edge";
    CDPolyLine3DWithTemp p;
    ASSERT_EQ(p.ReadFrameProfile(tags, false), 1);
    ASSERT_EQ(p.GetSize(), ref.GetSize());
    for (int i = 0; i < p.GetSize(); ++i) {
      EXPECT_NEAR(p.points[i].x, ref.points[i].x, 1e-3);
      EXPECT_NEAR(p.points[i].y, ref.points[i].y, 1e-3);
      EXPECT_EQ(p.points[i].edge, ref.points[i].edge);
    }
    CDPolyLine3DWithTemp m;
    ASSERT_EQ(m.ReadFrameProfile(tags, true), 1);
    EXPECT_NEAR(m.points[0].x, -60, 1e-3);
    double h, f, t;
    p.GetWidths(h, f, t);
    EXPECT_NEAR(f, 50, 1e-3);
    EXPECT_NEAR(t, 63.5, 1e-3);
  }
  // A frame whose edge falls into two segments, a file without tags, a divider with one edge.
  ProfileTagList two = TagsOf(ref, 0, 0, 0);
  two[2].nodes[1].marker = 1;
  CDPolyLine3DWithTemp p;
  p.AddPoint(1, 2, 3, 4, 0);
  EXPECT_EQ(p.ReadFrameProfile(two, false), 0);
  EXPECT_EQ(p.ReadFrameProfile({}, false), 0);
  EXPECT_EQ(p.ReadDividerProfile(TagsOf(ref, 0, 0, 0), false), 0);
  EXPECT_EQ(p.GetSize(), 1);  // untouched
  // A marker on the last node does not start a second run.
  ProfileTagList last = TagsOf(ref, 0, 0, 0);
  last[2].nodes.back().marker = 1;
  EXPECT_EQ(p.ReadFrameProfile(last, false), 1);

  CDPolyLine3DWithTemp d, lower, upper;
  d.MakeTestDividerProfile(0, 10, 20, 30, 40, 63.5);
  CDPolyLine3DWithTemp r;
  ASSERT_EQ(r.ReadDividerProfile(TagsOf(d, 0.7, 5, 5), false), 1);
  double h, f, t;
  r.GetWidths(h, f, t);
  EXPECT_NEAR(h, 63.5, 1e-3);
  EXPECT_NEAR(f, 40, 1e-3);
  EXPECT_NEAR(t, 63.5, 1e-3);
  ASSERT_EQ(r.SplitDividerProfile(lower, upper), 1);
  EXPECT_NEAR(lower.GetFrameWidth(), 20, 1e-3);
  EXPECT_NEAR(upper.GetFrameWidth(), 20, 1e-3);
  EXPECT_NEAR(lower.First().x, upper.First().x, 1e-3);
}

TEST(FaceBuilderTest, LayoutsAndDividersNameTheirZonesAndTileTheFace) {
  struct Case {
    const char* name;
    int layout, horizontal, vertical;
    std::set<std::string> zones, panes;
  } cases[] = {
      {"one lite", 1, 0, 0, {"Zone0"}, {"Zone0/Pane"}},
      {"one lite, one vertical", 1, 0, 1, {"Zone0"}, {"Zone0/Pane0[0][0]", "Zone0/Pane0[0][1]"}},
      {"one lite, one horizontal", 1, 1, 0, {"Zone0"}, {"Zone0/Pane0[0][0]", "Zone0/Pane0[1][0]"}},
      {"one lite, 1 x 1", 1, 1, 1, {"Zone0"},
       {"Zone0/Pane0[0][0]", "Zone0/Pane0[1][0]", "Zone0/Pane0[0][1]", "Zone0/Pane0[1][1]"}},
      {"side by side", 2, 0, 0, {"Zone1[0][0]", "Zone1[0][1]"}, {"Zone1[0][0]/Pane", "Zone1[0][1]/Pane"}},
      {"side by side, one vertical", 2, 0, 1, {"Zone1[0][0]", "Zone1[0][1]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[0][1]", "Zone1[0][1]/Pane0[0][0]", "Zone1[0][1]/Pane0[0][1]"}},
      {"side by side, one horizontal", 2, 1, 0, {"Zone1[0][0]", "Zone1[0][1]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]", "Zone1[0][1]/Pane0[0][0]", "Zone1[0][1]/Pane0[1][0]"}},
      {"side by side, 1 x 1", 2, 1, 1, {"Zone1[0][0]", "Zone1[0][1]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]", "Zone1[0][0]/Pane0[0][1]", "Zone1[0][0]/Pane0[1][1]",
        "Zone1[0][1]/Pane0[0][0]", "Zone1[0][1]/Pane0[1][0]", "Zone1[0][1]/Pane0[0][1]",
        "Zone1[0][1]/Pane0[1][1]"}},
      {"stacked", 3, 0, 0, {"Zone1[0][0]", "Zone1[1][0]"}, {"Zone1[0][0]/Pane", "Zone1[1][0]/Pane"}},
      {"stacked, one vertical", 3, 0, 1, {"Zone1[0][0]", "Zone1[1][0]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[0][1]", "Zone1[1][0]/Pane0[0][0]", "Zone1[1][0]/Pane0[0][1]"}},
      {"stacked, one horizontal", 3, 1, 0, {"Zone1[0][0]", "Zone1[1][0]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]", "Zone1[1][0]/Pane0[0][0]", "Zone1[1][0]/Pane0[1][0]"}},
      {"stacked, 1 x 1", 3, 1, 1, {"Zone1[0][0]", "Zone1[1][0]"},
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]", "Zone1[0][0]/Pane0[0][1]", "Zone1[0][0]/Pane0[1][1]",
        "Zone1[1][0]/Pane0[0][0]", "Zone1[1][0]/Pane0[1][0]", "Zone1[1][0]/Pane0[0][1]",
        "Zone1[1][0]/Pane0[1][1]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWindow src(c.layout, 50, 80, 20);
    src.width = 1200, src.height = 1500;
    for (auto& lite : src.dividers) lite[0] = c.horizontal, lite[1] = c.vertical;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    std::set<std::string> panes;
    EXPECT_EQ(ZoneNames(w, &panes), c.zones);
    EXPECT_EQ(panes, c.panes);
    const auto areas = w.UValueAreas();
    double sum = 0;
    for (const CUArea* a : areas) sum += a->Area();
    // Widths from single-precision KALDE coordinates: the areas tile to their rounding.
    EXPECT_NEAR(sum, src.width * src.height, 1e-8 * src.width * src.height);
    for (int i = 0; i < 41; ++i)
      for (int j = 0; j < 37; ++j) {
        const CDPoint p{(i + 0.3183) * src.width / 41, (j + 0.2718) * src.height / 37};
        int inside = 0;
        for (const CUArea* a : areas) inside += a->ContainsPoint(p) ? 1 : 0;
        ASSERT_EQ(inside, 1) << p.x << ", " << p.y;
      }
    // Divider files are read only for a window with dividers.
    const bool divided = c.horizontal + c.vertical > 0;
    EXPECT_EQ(std::count(src.reads.begin(), src.reads.end(), "/lib/divider0.thm"), divided ? 1 : 0);
  }
}

TEST(FaceBuilderTest, OneLiteFrameAndCentreOfGlassFromTheProfiles) {
  MemoryWindow src(1, 50, 80, 20);
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
  ASSERT_NE(f, nullptr);
  double frame = 0;
  for (auto s : {CDivisionZone::kLeftSection, CDivisionZone::kRightSection, CDivisionZone::kTopSection,
                 CDivisionZone::kBottomSection})
    frame += f->Area(s)->Area();
  const SideValues sw = f->GetSideWidthsRecord();
  EXPECT_NEAR(sw.left, 50, 1e-4);
  const double L = sw.left, R = sw.right, B = sw.bottom, T = sw.top;
  EXPECT_NEAR(frame, 1000 * 800 - (1000 - L / 2 - R / 2 - L / 2 - R / 2) * (800 - B - T), 1e-6);
  const auto* pane = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
  const SideValues e = pane->GetEdgeOfGlassWidthsRecord();
  EXPECT_NEAR(e.left, 63.5, 1e-4);
  EXPECT_NEAR(pane->Area(CDivisionZone::kCentre)->Area(),
              (1000 - L - R - e.left - e.right) * (800 - B - T - e.bottom - e.top), 1e-6);
  // The box: back at the deepest profile, reveal faces from the profiles' front.
  EXPECT_NEAR(w.GetBoundingBox().min.z, -60, 1e-3);
  EXPECT_NEAR(w.GetBoundingBox().max.x, 1000, 1e-9);
  // Sides and cap faces built, the cap at the centre-of-glass depth.
  EXPECT_EQ(f->CapFace().points.size(), 4u);
  EXPECT_NEAR(f->CapFace().points[0].z, pane->GetCentreDepth() - 0.3 * f->SideFace(0).points[3].z, 1e-9);
  EXPECT_EQ(f->SideFace(2).points.size(), 4u);
}

TEST(FaceBuilderTest, UnreadableFilesFailCleanlyWithAMessage) {
  {
    MemoryWindow src(1, 50, 80, 20);
    src.framePaths[0] = "";  // the header has no file: fails after the three others were read
    CSingleSurfaceWindow w;
    EXPECT_EQ(w.BuildFromWindow(src), 0);
    EXPECT_EQ(src.reads.size(), 3u);
    EXPECT_NE(w.GetBuildError().find("Header"), std::string::npos) << w.GetBuildError();
  }
  {
    MemoryWindow src(2, 50, 80, 20);
    src.files.erase("/lib/frame4.thm");
    CSingleSurfaceWindow w;
    EXPECT_EQ(w.BuildFromWindow(src), 0);
    EXPECT_NE(w.GetBuildError().find("Right Jamb"), std::string::npos) << w.GetBuildError();
    EXPECT_NE(w.GetBuildError().find("/lib/frame4.thm"), std::string::npos);
  }
  {
    MemoryWindow src(1, 50, 80, 20);
    src.files["/lib/frame2.thm"] = {ProfileTag{"Frame", {}}};  // no glass edge
    CSingleSurfaceWindow w;
    EXPECT_EQ(w.BuildFromWindow(src), 0);
    EXPECT_NE(w.GetBuildError().find("profile"), std::string::npos);
  }
  {
    MemoryWindow src(1, 50, 80, 20);
    src.dividers[0][1] = 1;
    src.files.erase("/lib/divider0.thm");
    CSingleSurfaceWindow w;
    EXPECT_EQ(w.BuildFromWindow(src), 0);
    EXPECT_NE(w.GetBuildError().find("divider"), std::string::npos);
  }
  {
    // A reader that throws is a file that cannot be read.
    struct Throwing : MemoryWindow {
      Throwing() : MemoryWindow(1, 50, 80, 20) {}
      bool ReadTags(const std::string&, ProfileTagList&) override { throw std::runtime_error("damaged"); }
    } src;
    CSingleSurfaceWindow w;
    EXPECT_EQ(w.BuildFromWindow(src), 0);
  }
}

TEST(FaceBuilderTest, AreasTileTheFaceWhenEverySectionHasItsOwnWidth) {
  // Frame widths by frame index. Side by side: heads 45 / 55, jambs 50 / 60, mullion 90, sills
  // 65 / 75. Stacked: header 45, upper jambs 52 / 57, mullion 90, lower jambs 65 / 75, sill 61.
  struct Case {
    const char* name;
    int layout;
    std::vector<double> widths;
    int horizontal, vertical;
    // The bars' width and edge-of-glass band; 0 for the window's usual 20 mm bars with 63.5 mm
    // bands.
    double barWidth = 0, barBand = 0;
  } cases[] = {
      {"one lite", 1, {45, 50, 60, 65}, 0, 0},
      {"one lite with bars", 1, {45, 50, 60, 65}, 1, 2},
      {"side by side", 2, {45, 50, 55, 90, 60, 65, 75}, 0, 0},
      {"side by side with bars", 2, {45, 50, 55, 90, 60, 65, 75}, 1, 1},
      {"stacked", 3, {45, 52, 57, 90, 65, 75, 61}, 0, 0},
      {"stacked with bars", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 1},
      {"side by side, bars with their own edge band", 2, {45, 50, 55, 90, 60, 65, 75}, 1, 3, 27, 31},
      {"stacked, bars with a narrow edge band", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 2, 33, 9.5},
      {"one lite, wide bars", 1, {45, 50, 60, 65}, 3, 3, 41, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWindow src(c.layout, 50, 90, 20);
    src.width = 1400, src.height = 1500;
    if (c.barWidth > 0) {
      CDPolyLine3DWithTemp bar;
      bar.MakeTestDividerProfile(2, 14, 19, 20, c.barWidth, c.barBand);
      for (int l = 0; l < 2; ++l) src.files[src.dividerPaths[l]] = TagsOf(bar, -0.5, 10, 10);
    }
    for (size_t i = 0; i < c.widths.size(); ++i) {
      CDPolyLine3DWithTemp p;
      if (i == 3 && c.widths.size() == 7)
        p.MakeTestDividerProfile(0, 12, 19, 70, c.widths[i], 63.5);
      else
        p.MakeTestProfile(-5, 10, 18, 60, c.widths[i], 63.5);
      src.files[src.framePaths[static_cast<int>(i)]] = TagsOf(p, 0.3 * static_cast<double>(i), -20, 300);
    }
    for (auto& lite : src.dividers) lite[0] = c.horizontal, lite[1] = c.vertical;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    const auto areas = w.UValueAreas();
    double sum = 0;
    for (const CUArea* a : areas) {
      EXPECT_GE(a->Area(), -1e-9);
      sum += a->Area();
    }
    EXPECT_NEAR(sum, src.width * src.height, 1.0);  // mm²
    // No gap and no overlap: points off every boundary lie in exactly one area.
    for (int i = 0; i < 97; ++i)
      for (int j = 0; j < 89; ++j) {
        const CDPoint p{(i + 0.3183) * src.width / 97, (j + 0.2718) * src.height / 89};
        int inside = 0;
        for (const CUArea* a : areas) inside += a->ContainsPoint(p) ? 1 : 0;
        ASSERT_EQ(inside, 1) << p.x << ", " << p.y;
      }
  }
}

TEST(FaceBuilderTest, FlatAndThreeDimensionalPicturesShareOneCentreOfGlassTemperature) {
  // Glass ends at 19 (header), 12 and 16 (jambs) and 5 (sill): every centre of glass shows the
  // mean of its four sides' glass-end temperatures, in both pictures, as one uniform value.
  MemoryWindow src(1, 50, 90, 20);
  const double glassEnd[4] = {19, 12, 16, 5};  // frames 0 header, 1 left jamb, 2 right jamb, 3 sill
  for (int i = 0; i < 4; ++i) {
    CDPolyLine3DWithTemp p;
    p.MakeTestProfile(-5, 10, glassEnd[i], 60, 50 + 5 * i, 63.5);
    src.files[src.framePaths[i]] = TagsOf(p, 0.4 * i, 30, -70);
  }
  for (int dividers : {0, 1}) {
    SCOPED_TRACE(dividers);
    src.dividers[0][0] = src.dividers[0][1] = dividers;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j) {
      const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j));
      SCOPED_TRACE(d->GetZoneName());
      double mean = 0, lo = 1e9, hi = -1e9;
      for (int k = 0; k < 4; ++k) {
        const double t = d->WidthSide(k)->polyLine.Last().temperature;
        mean += t / 4, lo = std::min(lo, t), hi = std::max(hi, t);
      }
      ASSERT_NE(d->CentrePolygon(), nullptr);
      const double flat = d->CentrePolygon()->first.Node(0).temperature;
      EXPECT_NEAR(flat, mean, 1e-5);
      EXPECT_GE(flat, lo);
      EXPECT_LE(flat, hi);
      ASSERT_EQ(d->Centre3D().points.size(), 4u);
      for (const auto& c : d->Centre3D().points) EXPECT_NEAR(c.temperature, flat, 1e-5);
    }
  }
}

TEST(FaceBuilderTest, MoreDividersThanFitTheLiteAreRefused) {
  // A 1200 x 1500 window with 50 mm frames and 20 mm dividers: 60 across leave no glass, 70 up
  // none; 60 up leave 3.3 mm panes, narrower than their 63.5 mm edge-of-glass bands, which the
  // calculation takes with its bands narrowed: the face is built so too, and says so; 8 up fit.
  struct Case {
    int layout, horizontal, vertical;
    bool builds;
    const char* words;
  } cases[] = {
      {1, 0, 60, false, "Lite 1 has more vertical dividers than fit: 60 dividers"},
      {1, 70, 0, false, "Lite 1 has more horizontal dividers than fit: 70 dividers"},
      {1, 60, 3, true, ""},
      {1, 8, 3, true, ""},
      {2, 2, 30, false, "more vertical dividers than fit: 30 dividers"},
      {3, 40, 1, false, "more horizontal dividers than fit: 40 dividers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << ": " << c.horizontal << " x " << c.vertical);
    MemoryWindow src(c.layout, 50, 80, 20);
    src.width = 1200, src.height = 1500;
    for (auto& lite : src.dividers) lite[0] = c.horizontal, lite[1] = c.vertical;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), c.builds ? 1 : 0) << w.GetBuildError();
    EXPECT_NE(w.GetBuildError().find(c.words), std::string::npos) << w.GetBuildError();
    if (c.builds)
      for (const CUArea* a : w.UValueAreas()) EXPECT_GE(a->Area(), 0);
    // Only the 3.3 mm panes needed their bands narrowed.
    const bool narrowed = c.horizontal == 60 && c.builds;
    ASSERT_EQ(w.GetBuildNotes().size(), narrowed ? 1u : 0u);
    if (narrowed)
      EXPECT_NE(w.GetBuildNotes()[0].find("Lite 1: its glass is 260.0 mm wide and 3.3 mm high between its frames and "
                                          "bars, less than its edge-of-glass bands need"),
                std::string::npos)
          << w.GetBuildNotes()[0];
  }
}

TEST(FaceBuilderTest, LitesOfMorePanesThanTheLimitAreRefusedBeforeTheBuild) {
  // A lite may hold 5,000 panes: 49 x 99 bars (50 x 100 panes) are built, 100 x 100 refused with
  // the count and the limit named, before any KALDE file is read; lite 2's own bars count too.
  struct Case {
    int layout, lite, horizontal, vertical;
    const char* words;  // nullptr: within the limit
  } cases[] = {
      {1, 0, 49, 99, nullptr},
      {1, 0, 100, 100, "Lite 1 has 10201 panes (100 horizontal and 100 vertical bars), more than the 5000 a lite may hold."},
      {1, 0, 1000, 1000, "Lite 1 has 1002001 panes"},
      {2, 1, 0, 5000, "Lite 2 has 5001 panes (0 horizontal and 5000 vertical bars), more than the 5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << ": " << c.horizontal << " x " << c.vertical);
    MemoryWindow src(c.layout, 50, 80, 2);
    src.width = 12000, src.height = 12000;
    src.dividers[c.lite][0] = c.horizontal, src.dividers[c.lite][1] = c.vertical;
    CSingleSurfaceWindow w;
    const int built = w.BuildFromWindow(src);
    if (!c.words) {
      EXPECT_EQ(built, 1) << w.GetBuildError();
      continue;
    }
    EXPECT_EQ(built, 0);
    EXPECT_NE(w.GetBuildError().find(c.words), std::string::npos) << w.GetBuildError();
    EXPECT_TRUE(src.reads.empty());
    EXPECT_EQ(w.Zones().GetSize(), 0);
  }
}

// Each lite is divided by its own bars, whatever the other lite has, and only the divider files
// of lites with bars are read; a lite whose own bars leave no glass is refused by its number
// while the other lite has none.
TEST(FaceBuilderTest, EachLiteTakesItsOwnBars) {
  struct Case {
    const char* name;
    int layout;
    int bars[2][2];  // per lite: horizontal, vertical
    std::set<std::string> panes;
    const char* refused;  // nullptr: built
  } cases[] = {
      {"side by side, lite 2 only", 2, {{0, 0}, {0, 2}}, {"Zone1[0][0]/Pane", "Zone1[0][1]/Pane0[0][0]",
                                                          "Zone1[0][1]/Pane0[0][1]", "Zone1[0][1]/Pane0[0][2]"}, nullptr},
      {"side by side, lite 1 only", 2, {{1, 0}, {0, 0}}, {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]",
                                                          "Zone1[0][1]/Pane"}, nullptr},
      {"stacked, each its own", 3, {{0, 1}, {1, 0}}, {"Zone1[1][0]/Pane0[0][0]", "Zone1[1][0]/Pane0[0][1]",
                                                       "Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[1][0]"}, nullptr},
      {"side by side, lite 2 overfull", 2, {{0, 0}, {0, 30}}, {}, "Lite 2 has more vertical dividers than fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWindow src(c.layout, 50, 80, 20);
    for (int l = 0; l < 2; ++l) src.dividers[l][0] = c.bars[l][0], src.dividers[l][1] = c.bars[l][1];
    CSingleSurfaceWindow w;
    const int built = w.BuildFromWindow(src);
    if (c.refused) {
      EXPECT_EQ(built, 0);
      EXPECT_NE(w.GetBuildError().find(c.refused), std::string::npos) << w.GetBuildError();
      continue;
    }
    ASSERT_EQ(built, 1) << w.GetBuildError();
    std::set<std::string> panes;
    ZoneNames(w, &panes);
    EXPECT_EQ(panes, c.panes);
    for (int l = 0; l < 2; ++l)
      EXPECT_EQ(std::count(src.reads.begin(), src.reads.end(), "/lib/divider" + std::to_string(l) + ".thm"),
                c.bars[l][0] + c.bars[l][1] > 0 ? 1 : 0);
  }
}

TEST(FaceBuilderTest, StackedLitesTakeTheirOwnJambs) {
  MemoryWindow src(3, 50, 80, 20);
  // Lower jambs narrower than the upper ones: each lite's sides show its own.
  CDPolyLine3DWithTemp narrow;
  narrow.MakeTestProfile(-5, 10, 18, 60, 30, 63.5);
  src.files["/lib/frame4.thm"] = TagsOf(narrow, 0, 0, 0);
  src.files["/lib/frame5.thm"] = TagsOf(narrow, 0, 0, 0);
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
  const CDPolygon* lower = w.Zones().FindZoneByName("Zone1[0][0]");
  const CDPolygon* upper = w.Zones().FindZoneByName("Zone1[1][0]");
  ASSERT_TRUE(lower && upper);
  EXPECT_NEAR(lower->GetSideWidth(3), 30, 1e-3);
  EXPECT_NEAR(lower->GetSideWidth(1), 30, 1e-3);
  EXPECT_NEAR(upper->GetSideWidth(3), 50, 1e-3);
  EXPECT_NEAR(upper->GetSideWidth(1), 50, 1e-3);
}

TEST(FaceBuilderTest, DividerStringRunsUpToItsMiddleAndBackDown) {
  CTempString a, b, d;
  a.FillLinear(1.0, 20, 27.0, 34.0);
  b.FillLinear(1.0, 20, 34.0, 27.0);
  ASSERT_EQ(ConcatTempStrings(a, b, d), 1);
  ASSERT_EQ(d.GetSize(), 40);
  EXPECT_NEAR(d.TotalLength(), 2.0, 1e-12);
  EXPECT_NEAR(d.Node(19).temperature, 34.0, 1e-12);
  EXPECT_NEAR(d.Node(20).temperature, 34.0, 1e-12);
  EXPECT_NEAR(d.Node(0).length, 0.05, 1e-12);
}

TEST(FaceBuilderTest, FixedSideAndDividerStringsReachTheirSections) {
  // The fixed strings on the test window: each side from 35 at the outline down to 27 at the
  // glass, cut where the frame section meets the glass; the frame ring takes the outer part,
  // the glass the inner part.
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);
  CTempString left("Left"), right("Right"), bottom("Bottom"), top("Top");
  for (CTempString* s : {&left, &right, &bottom, &top}) s->FillLinear(1.0, 20, 35.0, 27.0);
  ASSERT_TRUE(w.SetFrameSideTempStrings(SideTempStringSet(left, right, bottom, top)));
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().FindZoneByName("Window"));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->GetGlassZone().GetSize(), 1);
  const auto* g = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const CTempString& outer = f->GetSideTempString(k);
    const CTempString& inner = g->GetSideTempString(k);
    ASSERT_GT(outer.GetSize(), 0);
    ASSERT_GT(inner.GetSize(), 0);
    EXPECT_NEAR(outer.Node(0).temperature, 35.0, 1e-9);
    EXPECT_NEAR(inner.Node(inner.GetSize() - 1).temperature, 27.0, 1e-9);
    // Falling all the way: every node no warmer than the one before, across the cut too.
    std::vector<double> t;
    for (const CTempString* s : {&outer, &inner})
      for (int i = 0; i < s->GetSize(); ++i) t.push_back(s->Node(i).temperature);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_LE(t[i], t[i - 1] + 1e-9);
    // The frame part is as long as the frame ring is wide.
    EXPECT_NEAR(outer.TotalLength(), f->WidthSide(k)->sectionWidth * (1 - f->WidthSide(k)->SplitFraction), 1e-9);
  }
  // The divider string, 27 up to 34 and back, on a two-lite face: each lite's mullion side
  // gets the half beside it, running from the mullion's middle (34) into the lite.
  MemoryWindow src(2, 50, 80, 20);
  CSingleSurfaceWindow two;
  ASSERT_EQ(two.BuildFromWindow(src), 1) << two.GetBuildError();
  CTempString d1("Divider1"), d2("Divider2"), divider("Divider");
  d1.FillLinear(1.0, 20, 27.0, 34.0);
  d2.FillLinear(1.0, 20, 34.0, 27.0);
  ASSERT_EQ(ConcatTempStrings(d1, d2, divider), 1);
  ASSERT_TRUE(two.SetVerticalDividerTempStrings(divider));
  const auto* a = dynamic_cast<const CFrameZone*>(two.Zones().FindZoneByName("Zone1[0][0]"));
  const auto* b = dynamic_cast<const CFrameZone*>(two.Zones().FindZoneByName("Zone1[0][1]"));
  ASSERT_TRUE(a && b);
  for (const CTempString* s : {&a->GetSideTempString(1), &b->GetSideTempString(3)}) {
    ASSERT_GT(s->GetSize(), 1);
    EXPECT_NEAR(s->Node(0).temperature, 34.0, 1e-9);
    EXPECT_LT(s->Node(s->GetSize() - 1).temperature, 34.0);
  }
}

namespace {
struct CountingSink : GLSink {
  int polygons = 0, vertices = 0;
  std::vector<ColourF> colours;
  std::vector<CDPoint3D> points;
  void BeginPolygon() override { ++polygons; }
  void Colour(float r, float g, float b) override { colours.push_back({r, g, b}); }
  void Vertex(double x, double y, double z) override {
    ++vertices;
    points.push_back({x, y, z});
  }
  void EndPolygon() override {}
};
}  // namespace

TEST(FaceBuilderTest, TestModelBandsAndColours) {
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);
  ASSERT_EQ(w.Zones().GetSize(), 1);
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
  EXPECT_EQ(f->GetZoneName(), "Window");
  ASSERT_EQ(f->GetGlassZone().GetSize(), 1);
  const auto* pane = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
  EXPECT_EQ(pane->GetZoneName(), "Pane");
  // The frame ring of the frame zone: the outer half of the 11-point frame part (6 points);
  // each band holds 3 (n - 1) quads.
  for (int k = 0; k < 4; ++k) {
    CDPolyLine3DWithTemp part;
    f->WidthSide(k)->polyLine.GetFramePart(part);
    EXPECT_EQ(f->Band(k).QuadCount(), 3 * (part.GetSize() - 1)) << k;
    CountingSink one;
    f->Band(k).Draw(one, TemperatureLegend{}, false);
    EXPECT_EQ(one.vertices, 4 * 3 * (part.GetSize() - 1));
    EXPECT_EQ(one.colours.size(), static_cast<size_t>(one.vertices));
    pane->WidthSide(k)->polyLine.GetFramePart(part);
    EXPECT_EQ(pane->Band(k).QuadCount(), 3 * (part.GetSize() - 1)) << k;
  }
  EXPECT_EQ(pane->Centre3D().points.size(), 4u);
  // Every vertex drawn in the scale colour of its temperature.
  TemperatureLegend scale;
  scale.minimum = -5, scale.maximum = 15;
  CountingSink sink;
  w.Zones().DrawTempBands3D(sink, scale);
  ASSERT_GT(sink.polygons, 0);
  EXPECT_EQ(sink.colours.size(), static_cast<size_t>(sink.vertices));
  const CDPoint3DWithTemp q = f->Band(0).start.At(0).points[0];
  const ColourF c = scale.TemperatureToColourF(static_cast<float>(q.temperature), false);
  EXPECT_FLOAT_EQ(sink.colours[0].r, c.r);
  EXPECT_FLOAT_EQ(sink.colours[0].g, c.g);
  EXPECT_FLOAT_EQ(sink.colours[0].b, c.b);
  // Everything lies inside the window's box.
  const CBox box = w.GetBoundingBox();
  for (const CDPoint3D& p : sink.points) {
    EXPECT_GE(p.x, box.min.x - 1e-6);
    EXPECT_LE(p.x, box.max.x + 1e-6);
    EXPECT_GE(p.y, box.min.y - 1e-6);
    EXPECT_LE(p.y, box.max.y + 1e-6);
  }
}

TEST(FaceBuilderTest, FaceKeepsItsPointsInThreeTaggedStores) {
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);
  EXPECT_EQ(w.ZonePointStore().GetTag(), "DivisionZonePointUseList");
  EXPECT_EQ(w.RingPointStore().GetTag(), "TempZonePointUseList");
  EXPECT_EQ(w.UAreaPointStore().GetTag(), "UAreaPointUseList");
  // Zone corners, ring corners and area corners each in their own store.
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
  for (int i = 0; i < 4; ++i) EXPECT_NE(w.ZonePointStore().FindPointUse(f->Corner(i)), nullptr);
  for (const CUArea* a : w.UValueAreas())
    for (int i = 0; i < 4; ++i) EXPECT_NE(w.UAreaPointStore().FindPointUse(a->Corner(i)), nullptr);
  const auto* g = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
  for (int i = 0; i < 4; ++i) EXPECT_NE(w.RingPointStore().FindPointUse(g->CentrePolygon()->Corner(i)), nullptr);
  EXPECT_EQ(w.ZonePointStore().FindPointUse(g->CentrePolygon()->Corner(0)), nullptr);
}

TEST(FaceBuilderTest, BandEndPointsAreTheOuterCornersOfTheirMembers) {
  // The test window's profiles start on the outline: each frame-ring band of the lite begins
  // and ends at the outer corners of its side; the glass's edge bands at its sight-line corners.
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
  CDPoint outer[4];
  f->FrameRing().GetOuterCorners(outer);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    CDPoint3D a, b;
    f->GetBandEndPoints(k, a, b);
    EXPECT_NEAR(a.x, outer[k].x, 1e-6);
    EXPECT_NEAR(a.y, outer[k].y, 1e-6);
    EXPECT_NEAR(b.x, outer[(k + 1) % 4].x, 1e-6);
    EXPECT_NEAR(b.y, outer[(k + 1) % 4].y, 1e-6);
  }
  CDPoint3D a, b;
  EXPECT_THROW(f->GetBandEndPoints(8, a, b), std::out_of_range);
}

TEST(ProfileTest, LowestPointIsTheFirstOfSmallestY) {
  CDPolyLine3DWithTemp p;
  const double xy[][2] = {{5, 3}, {2, -1}, {7, 4}, {9, -1}, {1, 0}};
  for (int i = 0; i < 5; ++i) p.AddPoint(xy[i][0], xy[i][1], 0, 10 + i, 0);
  const CDPoint3DWithTemp low = p.GetLowestPoint();
  EXPECT_EQ(low.x, 2);
  EXPECT_EQ(low.y, -1);
  EXPECT_EQ(low.temperature, 11);
  EXPECT_THROW(CDPolyLine3DWithTemp().GetLowestPoint(), std::invalid_argument);
}

namespace {
// The glass of each frame zone of a built face: the box round its edge bands and centres, in
// the face's zone order.
std::vector<std::array<double, 4>> GlassBoxes(const CSingleSurfaceWindow& w) {
  std::vector<std::array<double, 4>> boxes;
  for (int i = 0; i < w.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
    std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j) {
      const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j));
      for (auto slot : {CDivisionZone::kLeftBand, CDivisionZone::kRightBand, CDivisionZone::kTopBand,
                        CDivisionZone::kBottomBand, CDivisionZone::kCentre})
        if (const CUArea* a = d->Area(slot))
          for (const auto& v : a->Vertices()) {
            const CDPoint p = v->GetPoint();
            b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
          }
    }
    boxes.push_back(b);
  }
  return boxes;
}
}  // namespace

// Two lites whose frames all differ: each lite's glass lies between its own frames and the
// member between the lites, and the two have equal glass (as wide side by side, as high
// stacked), wherever that puts the member. Side by side 1400 wide, jambs 50 and 60, mullion 90:
// (1400 - 50 - 60 - 90) / 2 = 600 each; stacked 1500 high, header 45, sill 61, mullion 90:
// (1500 - 45 - 61 - 90) / 2 = 652 each.
TEST(FaceBuilderTest, TwoLitesHaveEqualGlassBetweenTheirOwnFrames) {
  struct Case {
    int layout;
    std::vector<double> widths;
    int horizontal, vertical;
    // Glass boxes (left, bottom, right, top) in zone order: left or lower lite first.
    std::array<double, 4> first, second;
  } cases[] = {
      {2, {45, 50, 55, 90, 60, 65, 75}, 0, 0, {50, 65, 650, 1455}, {740, 75, 1340, 1445}},
      {2, {45, 50, 55, 90, 60, 65, 75}, 1, 2, {50, 65, 650, 1455}, {740, 75, 1340, 1445}},
      {3, {45, 52, 57, 90, 65, 75, 61}, 0, 0, {65, 61, 1325, 713}, {52, 803, 1343, 1455}},
      {3, {45, 52, 57, 90, 65, 75, 61}, 2, 1, {65, 61, 1325, 713}, {52, 803, 1343, 1455}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", bars " << c.horizontal << " x " << c.vertical);
    MemoryWindow src(c.layout, 50, 90, 20);
    src.width = 1400, src.height = 1500;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      CDPolyLine3DWithTemp p;
      if (i == 3)
        p.MakeTestDividerProfile(0, 12, 19, 70, c.widths[i], 63.5);
      else
        p.MakeTestProfile(-5, 10, 18, 60, c.widths[i], 63.5);
      src.files[src.framePaths[static_cast<int>(i)]] = TagsOf(p, 0.3 * static_cast<double>(i), -20, 300);
    }
    for (auto& lite : src.dividers) lite[0] = c.horizontal, lite[1] = c.vertical;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    const auto boxes = GlassBoxes(w);
    ASSERT_EQ(boxes.size(), 2u);
    for (int k = 0; k < 4; ++k) {
      // Widths from single-precision KALDE coordinates.
      EXPECT_NEAR(boxes[0][k], c.first[k], 1e-3) << k;
      EXPECT_NEAR(boxes[1][k], c.second[k], 1e-3) << k;
    }
  }
}

// A model's profile with a node every tenth of a millimetre keeps only the points that shape
// it: its widths, depth and glass-edge offset stay, and every dropped point lies on the line
// (and the temperature run) between the points kept beside it. A profile of few points is kept
// whole.
TEST(ProfileTest, ThinningKeepsTheShapeOfADenseModelProfile) {
  CDPolyLine3DWithTemp coarse;
  coarse.MakeTestDividerProfile(2, 14, 19, 20, 25, 63.5);
  // The same divider with its straight runs sampled every 0.1 mm and temperatures linear along
  // them, but for one bend of 0.05 K that must stay.
  CDPolyLine3DWithTemp dense;
  for (size_t i = 0; i + 1 < coarse.points.size(); ++i) {
    const CDPoint3DWithTemp &a = coarse.points[i], &b = coarse.points[i + 1];
    const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.1));
    for (int k = 0; k < steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const double bend = i == 3 && k == steps / 2 ? 0.05 : 0.0;
      dense.AddPoint(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0,
                     a.temperature + t * (b.temperature - a.temperature) + bend, a.edge == b.edge ? a.edge : (k == 0 ? a.edge : b.edge));
    }
  }
  dense.points.push_back(coarse.points.back());
  const CDPolyLine3DWithTemp before = dense;
  ASSERT_GT(dense.points.size(), 1000u);
  const int dropped = dense.Thin();
  EXPECT_GT(dropped, 900);
  EXPECT_LE(dense.points.size(), coarse.points.size() + 4);
  double h0, f0, t0, h1, f1, t1;
  before.GetWidths(h0, f0, t0);
  dense.GetWidths(h1, f1, t1);
  EXPECT_DOUBLE_EQ(f1, f0);
  EXPECT_DOUBLE_EQ(h1, h0);
  EXPECT_DOUBLE_EQ(t1, t0);
  EXPECT_DOUBLE_EQ(dense.RangeX(), before.RangeX());
  size_t kept = 0;
  for (size_t i = 0; i < before.points.size() && kept < dense.points.size(); ++i) {
    const auto& p = before.points[i];
    if (p.x == dense.points[kept].x && p.y == dense.points[kept].y && p.temperature == dense.points[kept].temperature) {
      ++kept;
      continue;
    }
    // A dropped point: on the line and the temperature run between the kept points either side.
    ASSERT_GT(kept, 0u);
    const auto &a = dense.points[kept - 1], &b = dense.points[kept];
    const double dx = b.x - a.x, dy = b.y - a.y, t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    EXPECT_NEAR(a.x + t * dx, p.x, CDPolyLine3DWithTemp::kThinDistance);
    EXPECT_NEAR(a.y + t * dy, p.y, CDPolyLine3DWithTemp::kThinDistance);
    EXPECT_NEAR(a.temperature + t * (b.temperature - a.temperature), p.temperature, CDPolyLine3DWithTemp::kThinTemperature);
  }
  EXPECT_EQ(kept, dense.points.size());
  // Few points: kept whole.
  CDPolyLine3DWithTemp small = coarse;
  EXPECT_EQ(small.Thin(), 0);
  EXPECT_EQ(small.points.size(), coarse.points.size());
}

// Zones round a sliver of glass (0.001 mm, below the least glass a window may have, built here
// zone by zone) divide their sides and end, within a fraction of the build's budget; a build
// whose budget is spent fails instead of running on.
TEST(FaceBuilderTest, DividingSidesEndsOnSliversAndWithinTheBuildsBudget) {
  const facetest::FaceCase slivers[] = {
      {"0.001 mm of glass each way", facetest::Layout::kSingle, 120.001, 120.001, {60, 60, 60, 60}, 0, 0, 0, 0, 63.5},
      {"0.001 mm of glass across", facetest::Layout::kSingle, 120.001, 1000, {60, 60, 60, 60}, 0, 0, 0, 0, 63.5},
      {"0.001 mm pieces beside a bar", facetest::Layout::kSingle, 145.002, 1000, {60, 60, 60, 60}, 0, 1, 0, 25, 63.5},
  };
  for (const facetest::FaceCase& c : slivers) {
    SCOPED_TRACE(c.name);
    FaceBuildBudget::Scope budget(1000000);
    CSingleSurfaceWindow w;
    facetest::BuildFace(w, c);
    EXPECT_FALSE(FaceBuildBudget::Spent());
    EXPECT_LT(FaceBuildBudget::Used(), 10000u);
  }
  // The same sliver with the frames' stepped profiles, their bands narrowed to it, through the
  // face's temperature passes.
  for (double band : {63.5, 0.0004}) {
    SCOPED_TRACE(testing::Message() << "profiles, bands " << band);
    FaceBuildBudget::Scope budget(20000);
    CDPolyLine3DWithTemp p;
    p.MakeTestProfile(-5, 10, 18, 60, 60, band);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(w.AddFrameZone("Zone0", {0, 0}, 120.001, 120.001, SideProfileSet{p, p, p, p}));
    ASSERT_TRUE(w.Zones().CarveGlassZone("Zone0", "Pane"));
    w.Zones().AssignTemperatures() && w.Zones().BuildUValueAreas() && w.Zones().BuildTempBands3D();
    EXPECT_FALSE(FaceBuildBudget::Spent());
    EXPECT_LT(FaceBuildBudget::Used(), 10000u);
  }
  const facetest::FaceCase plain{"plain", facetest::Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 2, 2, 18, 63.5};
  FaceBuildBudget::Scope budget(10);
  CSingleSurfaceWindow w;
  EXPECT_FALSE(facetest::BuildFace(w, plain));
  EXPECT_TRUE(FaceBuildBudget::Spent());
}
