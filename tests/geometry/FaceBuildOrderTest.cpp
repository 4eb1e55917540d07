// The built face, written out whole and in order: every store's points with the vertices on
// them, every zone's name, sides, edges, widths and strings, its rings, centre, U-value areas
// and bands. The digests were taken from the builder before its storage was reworked for
// speed, so any change to a result or to the order of anything shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>

#include "FaceTestWindow.h"
#include "geometry/CapturedFaceSource.h"
#include "geometry/SingleSurfaceWindow.h"
#include "geometry/WindowLayoutRule.h"

namespace {

class Dump {
 public:
  void Text(const std::string& s) { out_ += s, out_ += '\n'; }
  void Value(const char* what, double v) { Line("%s %.6f", what, v); }
  void Point(const CDPoint& p) { Line("  (%.6f, %.6f)", p.x, p.y); }
  template <typename... A>
  void Line(const char* format, A... a) {
    char text[256];
    std::snprintf(text, sizeof text, format, a...);
    Text(text);
  }
  void String(const char* what, const CTempString& s) {
    Line("%s %s %d", what, s.GetTag().c_str(), s.GetSize());
    for (int i = 0; i < s.GetSize(); ++i) Line("   %.6f %.6f", s.Node(i).length, s.Node(i).temperature);
  }
  void Store(const char* what, const CDPointUseList* store) {
    if (!store) return Text(std::string(what) + " none");
    Line("%s %s %d", what, store->GetTag().c_str(), store->GetSize());
    for (int i = 0; i < store->GetSize(); ++i) {
      const CDPointUse* u = store->At(i);
      Line(" use %.6f %.6f %d", u->point.x, u->point.y, static_cast<int>(u->vertices.size()));
      for (const CVertex* v : u->vertices) Text("  " + v->GetTag() + " of " + (v->polygon ? v->polygon->GetTag() : ""));
    }
  }
  void Polygon(const CDPolygon& p) {
    Line("polygon %s %s sides %d vertices %d index %d", p.GetTag().c_str(), p.GetZoneName().c_str(), p.GetSideCount(),
         static_cast<int>(p.Vertices().size()), p.GetZoneIndex());
    for (const auto& v : p.Vertices()) Line(" vertex %s %.6f %.6f", v->GetTag().c_str(), v->GetPoint().x, v->GetPoint().y);
    for (int k = 0; k < p.GetSideCount(); ++k) {
      const CPolyEdge* s = p.Side(k);
      Line(" side %d %s edges %d", k, s->GetTag().c_str(), static_cast<int>(s->edges.size()));
      for (const auto& e : s->edges) {
        Line("  edge %s", e->GetTag().c_str());
        Point(e->GetStartPoint());
        Point(e->GetEndPoint());
      }
      if (const auto* w = dynamic_cast<const CWidthPolyEdge*>(s)) {
        Line("  widths %.6f %.6f %.6f %.6f %.6f %.6f %.6f", w->sectionWidth, w->sectionFraction1, w->sectionFraction2,
             w->edgeOfGlassWidth, w->edgeOfGlassFraction1, w->edgeOfGlassFraction2, w->SplitFraction);
        String("  string", w->tempString);
        Line("  polyline %d", w->polyLine.GetSize());
        for (const auto& q : w->polyLine.points) Line("   %.6f %.6f %.6f %.6f %d", q.x, q.y, q.z, q.temperature, q.edge);
      }
    }
    if (const auto* t = dynamic_cast<const CDPolygonTempZone*>(&p)) {
      String(" first", t->first);
      String(" second", t->second);
    }
    Value(" area", p.Area());
  }
  void Ring(const char* what, const CDPolygon4TempZone& r) {
    Line("%s built %d", what, r.IsBuilt() ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
      const CFeatureTrapezoid& t = r.Trapezoid(i);
      Line(" trapezoid %d %s pieces %d", i, t.GetTag().c_str(), t.GetSize());
      String(" start", t.startCorner);
      String(" side", t.sideString);
      String(" end", t.endCorner);
      for (int j = 0; j < t.GetSize(); ++j) Polygon(*t.At(j));
    }
  }
  void Face3D(const char* what, const CDPolygon3D& f) {
    Line("%s %d", what, static_cast<int>(f.points.size()));
    for (const auto& q : f.points) Line("  %.6f %.6f %.6f %.6f %d", q.x, q.y, q.z, q.temperature, q.edge);
  }
  void Patch(const char* what, const CDPolygon3DSet& s) {
    Line(" %s %d", what, s.GetSize());
    for (int i = 0; i < s.GetSize(); ++i) Face3D("  quad", s.At(i));
  }
  void Zone(const CDivisionZone& z) {
    Text("zone " + z.GetZoneName());
    Polygon(z);
    Ring("frame ring", z.FrameRing());
    Ring("edge ring", z.EdgeOfGlassRing());
    if (z.CentrePolygon()) Polygon(*z.CentrePolygon());
    for (int s = 0; s < CDivisionZone::kAreaCount; ++s)
      if (const CUArea* a = z.Area(static_cast<CDivisionZone::AreaSlot>(s))) {
        Line("area slot %d", s);
        Polygon(*a);
      }
    for (int b = 0; b < 8; ++b) {
      const CDNonuniformTempBand3D& band = z.Band(b);
      const CWorkCorSys& sys = band.CoorSys();
      Line("band %d origin %.6f %.6f %.6f x %.6f %.6f %.6f y %.6f %.6f %.6f", b, sys.Origin().x, sys.Origin().y,
           sys.Origin().z, sys.AxisX().x, sys.AxisX().y, sys.AxisX().z, sys.AxisY().x, sys.AxisY().y, sys.AxisY().z);
      Patch("start", band.start);
      Patch("middle", band.middle);
      Patch("end", band.end);
    }
    Face3D("centre 3d", z.Centre3D());
    Face3D("cap", z.CapFace());
    for (int k = 0; k < 4; ++k) Face3D("side face", z.SideFace(k));
  }
  void Face(const CSingleSurfaceWindow& w) {
    auto& face = const_cast<CSingleSurfaceWindow&>(w);
    Store("zone points", &face.ZonePointStore());
    Store("ring points", &face.RingPointStore());
    Store("area points", &face.UAreaPointStore());
    for (int i = 0; i < w.Zones().GetSize(); ++i) {
      const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
      if (!f) {
        Text("not a frame zone");
        continue;
      }
      Zone(*f);
      const CGlassZone& g = f->GetGlassZone();
      Line("glass zone %s %s members %d", g.GetTag().c_str(), g.Kind().c_str(), g.GetSize());
      Store("glass points", g.GetPointStore());
      for (int j = 0; j < g.GetSize(); ++j)
        if (const auto* d = dynamic_cast<const CDivisionZone*>(g.At(j))) Zone(*d);
    }
    for (int k = 0; k < 4; ++k) Face3D("box", w.BoxFace(k));
    Face3D("back", w.BackFace());
  }
  const std::string& Get() const { return out_; }
  std::uint64_t Digest() const {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : out_) h = (h ^ c) * 1099511628211ULL;
    return h;
  }

 private:
  std::string out_;
};

// A whole window in memory: every frame section its own width, one divider profile per lite.
struct OrderWindow : WindowFaceSource {
  double width = 1400, height = 1500;
  int frames = 4, across = 1, up = 1;
  int horizontal = 0, vertical = 0;
  std::map<std::string, ProfileTagList> files;

  OrderWindow(int layout, const std::vector<double>& widths, double divider, double dividerEdge, double dividerStep) {
    if (layout == 2) frames = 7, across = 2;
    if (layout == 3) frames = 7, up = 2;
    for (int i = 0; i < frames; ++i) {
      CDPolyLine3DWithTemp p;
      if (i == 3 && frames == 7)
        p.MakeTestDividerProfile(0, 12, 19, 70, widths[static_cast<size_t>(i)], 63.5);
      else
        p.MakeTestProfile(-5 + i, 10, 18, 60, widths[static_cast<size_t>(i)], 63.5 - 2 * i);
      files["frame" + std::to_string(i)] = facetest::TagsOf(p, 0.3 * i, -20, 300);
    }
    for (int l = 0; l < 2; ++l) {
      CDPolyLine3DWithTemp d;
      d.MakeTestDividerProfile(2 + l, 14, 19, 20, divider + dividerStep * l, dividerEdge);
      files["divider" + std::to_string(l)] = facetest::TagsOf(d, -0.5, 10, 10);
    }
  }
  double GetWidth() override { return width; }
  double GetHeight() override { return height; }
  void GetFrameInfo(int& n, int& a, int& u) override { n = frames, a = across, u = up; }
  int GetNumDividers(int, bool v) override { return v ? vertical : horizontal; }
  std::string GetFrameKaldeFile(int i) override { return "frame" + std::to_string(i); }
  std::string GetDividerKaldeFile(int l) override { return "divider" + std::to_string(l); }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    tags = it->second;
    return true;
  }
};

void ExpectDigest(const char* name, const Dump& d, std::uint64_t expected) {
  if (d.Digest() == expected) return;
  // FENRIK_FACE_DUMPS names a folder that keeps the dumps after the run, for a diff.
  const char* keep = std::getenv("FENRIK_FACE_DUMPS");
  const std::string path = (keep ? std::string(keep) + "/" : ::testing::TempDir()) + "face-order-" + name + ".txt";
  std::ofstream(path) << d.Get();
  ADD_FAILURE() << name << ": digest 0x" << std::hex << d.Digest() << ", expected 0x" << expected << " ("
                << std::dec << d.Get().size() << " bytes written to " << path << ")";
}

// A window of the order fixture: its layout, section widths, bars and divider.
struct WindowFaceCase {
  const char* name;
  int layout;
  std::vector<double> widths;
  int horizontal, vertical;
  double divider, dividerEdge, dividerStep;
};

OrderWindow SourceOf(const WindowFaceCase& c) {
  OrderWindow src(c.layout, c.widths, c.divider, c.dividerEdge, c.dividerStep);
  src.horizontal = c.horizontal, src.vertical = c.vertical;
  return src;
}

struct WindowDigestCase {
  WindowFaceCase face;
  std::uint64_t digest;
};

// Builds each window (of the given size, when one is given) and checks the digest of all it built.
void ExpectWindowFaceDigests(std::initializer_list<WindowDigestCase> cases, double width = 0, double height = 0) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face.name);
    OrderWindow src = SourceOf(c.face);
    if (width > 0) src.width = width, src.height = height;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    Dump d;
    d.Face(w);
    ExpectDigest(c.face.name, d, c.digest);
  }
}

}  // namespace

TEST(FaceBuilderTest, BuiltFaceKeepsEveryResultAndItsOrder) {
  ExpectWindowFaceDigests({
      {{"one-lite-grid", 1, {45, 50, 60, 65}, 2, 3, 20, 63.5, 0}, 0xaf04dff846418f7eULL},
      {{"side-by-side-bars", 2, {45, 50, 55, 90, 60, 65, 75}, 1, 2, 22, 40, 4}, 0x156b73667160409bULL},
      {{"stacked-bars", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 1, 18, 50, 0}, 0x0e6dffea5e4c4b13ULL},
      {{"one-lite-bars-narrow-glass-edge", 1, {47, 53, 58, 66}, 1, 2, 20, 1, 0}, 0x47f2133c535812feULL},
  });
}

namespace {

// A face built by list cuts, with the digest of all it built.
struct CutFaceCase {
  facetest::FaceCase face;
  std::uint64_t digest;
};

void ExpectCutFaceDigests(std::initializer_list<CutFaceCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c.face));
    Dump d;
    d.Face(w);
    ExpectDigest(c.face.name, d, c.digest);
  }
}

}  // namespace

TEST(FaceBuilderTest, FaceBuiltByListCutsKeepsEveryResultAndItsOrder) {
  // The cuts by values as the list operations make them, with and without glass edges.
  using facetest::Layout;
  ExpectCutFaceDigests({
      {{"side-by-side-cuts", Layout::kSideBySide, 1600, 1200, {50, 62, 71, 44}, 80, 2, 1, 24, 12}, 0xdc6029ab18c05b28ULL},
      {{"stacked-cuts-no-edge", Layout::kStacked, 1300, 1700, {41, 57, 66, 48}, 70, 1, 3, 20, 0}, 0xb1c85b41162c01f6ULL},
  });
}

// Grids with many panes per lite: a division pass over a long zone list looks only at the
// zones near the points a cut registered, and must divide exactly as a look at every zone does.
// The digests were taken from the builder that looked at every zone after every cut.
TEST(FaceBuilderTest, LongZoneListsKeepEveryResultAndItsOrder) {
  ExpectWindowFaceDigests({
      {{"one-lite-8x7", 1, {45, 50, 60, 65}, 7, 8, 20, 63.5, 0}, 0x7d874ed99e6449a1ULL},
      {{"side-by-side-5x6", 2, {45, 50, 55, 90, 60, 65, 75}, 6, 5, 22, 40, 4}, 0x1e35cfad3ea7821cULL},
      // The lites' member placed where their equal glass puts it, 4e-13 mm from the earlier cut.
      {{"stacked-6x5-narrow-edge", 3, {45, 52, 57, 90, 65, 75, 61}, 5, 6, 18, 1, 0}, 0x81d2a3ec8d689985ULL},
  }, 2600, 2400);
  // The list cuts with the same long lists.
  using facetest::Layout;
  ExpectCutFaceDigests({
      {{"side-by-side-cuts-6x5", Layout::kSideBySide, 2600, 2000, {50, 62, 71, 44}, 80, 6, 5, 24, 12}, 0xf99e084040d339e6ULL},
      {{"stacked-cuts-5x7-no-edge", Layout::kStacked, 2000, 2800, {41, 57, 66, 48}, 70, 5, 7, 20, 0}, 0xb83b911262f57cc2ULL},
  });
}

// Stacked lites whose two divider profiles differ while every section has its own width build
// and their areas tile W x H. A divider whose glass-edge run has no length gives its model no
// direction (it would be read as wide as it is deep): the face is refused, naming the file.
TEST(FaceBuilderTest, DividersWithoutGlassEdgeAreRefusedAndLitesWithTheirOwnDividersBuild) {
  const WindowFaceCase cases[] = {
      {"one-lite-no-divider-edge", 1, {47, 53, 58, 66}, 1, 2, 20, 0, 0},
      {"side-by-side-no-divider-edge", 2, {45, 50, 55, 90, 60, 65, 75}, 1, 2, 22, 0, 4},
      {"stacked-no-divider-edge", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 1, 18, 0, 0},
      {"stacked-two-divider-profiles", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 1, 18, 50, 4},
      {"stacked-two-divider-profiles-no-edge", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 1, 18, 0, 4},
      {"side-by-side-two-divider-profiles", 2, {45, 52, 57, 90, 65, 75, 61}, 1, 2, 18, 50, 4},
      {"stacked-two-divider-profiles-grid", 3, {45, 52, 57, 90, 65, 75, 61}, 2, 3, 22, 40, -4},
      {"stacked-two-divider-profiles-narrow-edge", 3, {45, 52, 57, 90, 65, 75, 61}, 1, 2, 18, 1, 10},
  };
  for (const WindowFaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrderWindow src = SourceOf(c);
    CSingleSurfaceWindow w;
    const int built = w.BuildFromWindow(src);
    if (c.dividerEdge == 0) {
      EXPECT_EQ(built, 0);
      EXPECT_NE(w.GetBuildError().find("The KALDE file of the divider of lite 1 cannot be used: its glass edge (the "
                                       "\"Edge\" tag) is 0 mm long"),
                std::string::npos)
          << w.GetBuildError();
      EXPECT_NE(w.GetBuildError().find(": divider0"), std::string::npos) << w.GetBuildError();
      continue;
    }
    if (built != 1) {
      ADD_FAILURE() << w.GetBuildError();
      continue;
    }
    double sum = 0;
    for (const CUArea* a : w.UValueAreas()) {
      EXPECT_GE(a->Area(), -1e-9);
      sum += a->Area();
    }
    EXPECT_NEAR(sum, src.width * src.height, 1.0);  // mm²
  }
}

// A window whose frame and divider records give widths of their own, other than their models':
// the face lays the lites out by the records' widths, as the calculation does.
struct RecordWidthWindow : OrderWindow {
  using OrderWindow::OrderWindow;
  std::vector<double> sections;
  double bars[2] = {-1, -1};
  double GetSectionWidth(int i) override { return sections.empty() ? -1 : sections[static_cast<size_t>(i)]; }
  double GetDividerWidth(int l) override { return bars[l]; }
};

// The box of the glass of each frame zone (its division zones' U-value areas), in zone order.
std::vector<std::array<double, 4>> GlassBoxes(const CSingleSurfaceWindow& w) {
  std::vector<std::array<double, 4>> boxes;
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
    boxes.push_back(b);
  }
  return boxes;
}

TEST(FaceBuilderTest, TheFaceLaysItsLitesOutByTheRecordsWidthsNotTheModels) {
  struct Case {
    const char* name;
    int layout;
    std::vector<double> models, records;  // section widths of the KALDE models and of the records
    int horizontal, vertical;
    double modelBar, recordBar;
  } cases[] = {
      {"one lite, records wider", 1, {47, 53, 58, 66}, {80, 61.5, 90, 100}, 0, 0, 20, -1},
      {"one lite, records narrower, bars of their own width", 1, {47, 53, 58, 66}, {30, 25, 40, 35}, 2, 3, 20, 31},
      {"side by side", 2, {45, 50, 55, 90, 60, 65, 75}, {70, 40, 80, 55, 35, 90, 60}, 1, 2, 22, 12},
      {"stacked", 3, {45, 52, 57, 90, 65, 75, 61}, {60, 75, 40, 120, 50, 45, 85}, 2, 1, 18, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWidthWindow src(c.layout, c.models, c.modelBar, 30, 0);
    src.horizontal = c.horizontal, src.vertical = c.vertical;
    src.sections = c.records;
    src.bars[0] = src.bars[1] = c.recordBar;
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(src), 1) << w.GetBuildError();
    windowlayout::LiteBars bars[2];
    for (auto& b : bars) b = {c.horizontal, c.vertical, c.recordBar >= 0 ? c.recordBar : c.modelBar};
    const windowlayout::WindowLites laid =
        windowlayout::LayOutLites(src.across, src.up, src.width, src.height, c.records.data(), bars);
    ASSERT_EQ(laid.refusal, "");
    const auto glass = GlassBoxes(w);
    ASSERT_EQ(static_cast<int>(glass.size()), laid.count);
    for (int z = 0; z < laid.count; ++z) {
      // Stacked: the lower zone comes first and is lite 2.
      const windowlayout::LiteGlass& g = laid.lite[c.layout == 3 ? 1 - z : z];
      const double want[4] = {g.left, g.bottom, g.right, g.top};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(glass[static_cast<size_t>(z)][static_cast<size_t>(k)], want[k], 1e-5) << "zone " << z << ", edge " << k;
    }
    double sum = 0;
    for (const CUArea* a : w.UValueAreas()) sum += a->Area();
    EXPECT_NEAR(sum, src.width * src.height, 1.0);
  }
}

// The limits of the calculation are the face's: a window past the size a window may have, or a
// section past the width a frame may have, is refused by the face in the shared rules' words;
// one at the limit is built.
TEST(FaceBuilderTest, TheFaceRefusesTheSizesAndWidthsTheCalculationRefuses) {
  struct Case {
    double width, height;
    double section;  // of the left jamb's record
    const char* refused;  // nullptr: built
  } cases[] = {
      {2000000, 1500, 53, "The window is 2000000 x 1500 mm: its width must be greater than 0 and at most 1000000 mm."},
      {1500, 1000000.5, 53, "The window is 1500 x 1000000.5 mm: its height must be greater than 0 and at most 1000000 mm."},
      {1000000, 1500, 53, nullptr},
      {400000, 400000, 100000.5, "The Left Jamb (frame section 2) is 100000.5 mm wide: the width of a frame section must "
                                 "be greater than 0 and at most 100000 mm."},
      {1500, 1400, 0, "The Left Jamb (frame section 2) is 0 mm wide: the width of a frame section must be greater than 0 "
                      "and at most 100000 mm."},
      {0, 1400, 53, "The window is 0 x 1400 mm: its width must be greater than 0 and at most 1000000 mm."},
      {1500, -1400, 53, "The window is 1500 x -1400 mm: its height must be greater than 0 and at most 1000000 mm."},
      {1500, 1400, 700, "The Left Jamb (frame section 2) is 700.0 mm wide, which leaves no glass in a window of 1500 x 1400 mm."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", jamb " << c.section);
    RecordWidthWindow src(1, {47, 53, 58, 66}, 20, 30, 0);
    src.width = c.width, src.height = c.height;
    src.sections = {47, c.section, 58, 66};
    CSingleSurfaceWindow w;
    const int built = w.BuildFromWindow(src);
    if (!c.refused) {
      EXPECT_EQ(built, 1) << w.GetBuildError();
      continue;
    }
    EXPECT_EQ(built, 0);
    EXPECT_EQ(w.GetBuildError(), c.refused);
    // The calculation's layout of the same window refuses it in the same words.
    const double sections[4] = {47, c.section, 58, 66};
    const windowlayout::LiteBars bars[1] = {};
    EXPECT_EQ(windowlayout::LayOutLites(1, 1, c.width, c.height, sections, bars).refusal, c.refused);
  }
}

// A member profile of about n points that thinning keeps: its frame part zigzags 0.5 mm in depth
// and its temperatures step 0.1 K from point to point, as a finely meshed curved model gives.
CDPolyLine3DWithTemp DensePoints(int n, double width, bool divider) {
  CDPolyLine3DWithTemp p;
  const int frame = std::max(n - 4, 4);
  if (divider) {
    p.AddPoint(0, -width / 2 - 30, 0, 15, 1);
    p.AddPoint(0, -width / 2, 0, 14, 1);
  }
  const double y0 = divider ? -width / 2 : 0;
  for (int k = 0; k < frame; ++k)
    p.AddPoint(20 + (k % 2 ? 0.5 : 0.0) + 20 * std::sin(3.0 * k / frame), y0 + width * k / (frame - 1), 0,
               10 + (k % 2 ? 0.1 : 0.0) + 5.0 * k / frame, k == frame - 1 ? 1 : 0);
  p.AddPoint(0, y0 + width + 15, 0, 17, 1);
  p.AddPoint(0, y0 + width + 30, 0, 18, 1);
  if (!divider) p.points.front().x = 0;
  return p;
}

// What a face holds grows with its panes times the points of the profiles they carry: a face of
// more of them than a face may hold is refused by name, its panes and points counted, before any
// zone is built; one within is built. The pane limit alone would take every one of them.
TEST(FaceBuilderTest, AFaceOfMoreProfilePointsThanAFaceMayHoldIsRefusedBeforeItIsBuilt) {
  struct Case {
    int points, layout, horizontal, vertical;
    const char* refused;  // nullptr: built
  } cases[] = {
      {503, 1, 5, 5, nullptr},
      {503, 2, 20, 21, "Its 924 panes on member profiles of up to "},
      {2003, 1, 15, 15, "Its 256 panes on member profiles of up to "},
      {2003, 3, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, layout " << c.layout << ", " << c.horizontal << " x "
                                    << c.vertical);
    OrderWindow src(c.layout, {60, 60, 60, 25, 60, 60, 60}, 25, 30, 0);
    src.horizontal = c.horizontal, src.vertical = c.vertical;
    const double glass = 120;
    src.width = (c.layout == 2 ? 2 : 1) * ((c.vertical + 1) * glass + c.vertical * 25.0) + 145;
    src.height = (c.layout == 3 ? 2 : 1) * ((c.horizontal + 1) * glass + c.horizontal * 25.0) + 145;
    for (auto& [name, tags] : src.files) {
      const bool bar = (name == "frame3" && c.layout != 1) || name.rfind("divider", 0) == 0;
      tags = DensePoints(c.points, bar ? 25 : 60, bar).ToTags();
    }
    CSingleSurfaceWindow w;
    const int built = w.BuildFromWindow(src);
    if (!c.refused) {
      EXPECT_EQ(built, 1) << w.GetBuildError();
      continue;
    }
    EXPECT_EQ(built, 0);
    EXPECT_NE(w.GetBuildError().find(c.refused), std::string::npos) << w.GetBuildError();
    EXPECT_NE(w.GetBuildError().find("profile points, more than the 2000000 a face may hold"), std::string::npos)
        << w.GetBuildError();
    EXPECT_EQ(w.Zones().GetSize(), 0);
    EXPECT_EQ(FaceBuildBudget::Used(), 0u);
  }
}

// The refusal counts its panes in words that fit the count: one pane, or several.
TEST(FaceBuilderTest, TheRefusalOfAFaceOfTooManyProfilePointsCountsItsPanesInWords) {
  const std::uint64_t one[] = {1}, many[] = {2}, points[] = {600000};
  EXPECT_EQ(CSingleSurfaceWindow::FaceProfilePointsRefusal(one, points, 1).rfind("Its 1 pane on member profiles of up to 600000 points", 0), 0u)
      << CSingleSurfaceWindow::FaceProfilePointsRefusal(one, points, 1);
  EXPECT_EQ(CSingleSurfaceWindow::FaceProfilePointsRefusal(many, points, 1).rfind("Its 2 panes on member profiles", 0), 0u)
      << CSingleSurfaceWindow::FaceProfilePointsRefusal(many, points, 1);
}

// A face built from a capture of its window (the editor builds on a thread of its own from one)
// is the face built from the window itself, area for area, in each layout with bars; a build
// whose cancel flag is set stops with "Cancelled.".
TEST(FaceBuilderTest, AFaceFromACaptureOfItsWindowIsTheSameAndACancelledBuildStops) {
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "layout " << layout);
    OrderWindow src(layout, {60, 60, 60, 25, 60, 60, 60}, 25, 30, 0);
    src.horizontal = 2, src.vertical = 3;
    src.width = 2400, src.height = 2000;
    CSingleSurfaceWindow direct, captured;
    ASSERT_EQ(direct.BuildFromWindow(src), 1) << direct.GetBuildError();
    CapturedFaceSource capture(src);
    ASSERT_EQ(captured.BuildFromWindow(capture), 1) << captured.GetBuildError();
    EXPECT_EQ(captured.Zones().GetSize(), direct.Zones().GetSize());
    ASSERT_EQ(captured.UValueAreas().size(), direct.UValueAreas().size());
    for (size_t i = 0; i < direct.UValueAreas().size(); ++i)
      EXPECT_DOUBLE_EQ(captured.UValueAreas()[i]->Area(), direct.UValueAreas()[i]->Area()) << i;

    std::atomic<bool> cancel{true};
    FaceBuildBudget::SetCancelFlag(&cancel);
    CSingleSurfaceWindow stopped;
    EXPECT_EQ(stopped.BuildFromWindow(capture), 0);
    FaceBuildBudget::SetCancelFlag(nullptr);
    EXPECT_EQ(stopped.GetBuildError(), "Cancelled.");
  }
}
