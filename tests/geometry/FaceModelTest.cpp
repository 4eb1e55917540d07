/*
 * Checks the plane geometry and the topology of window faces against numbers worked out by hand.
 * The first tests map points between world, pixel and local frames. The others build polygons
 * whose corners live in a shared point store, then split, remove, measure or dump them, and count
 * the points in the store to see that neighbours share corners. Faces with frames, mullions and
 * dividers come from facetest::BuildFace, which has to succeed before zones are looked up by name
 * or index. ASSERT guards the steps that later lines depend on, EXPECT the values themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "FaceTestWindow.h"
#include "geometry/Transform2D.h"

using facetest::FaceCase;
using facetest::Layout;

TEST(TransformTest, FitAndLocalFrames) {
  // The world box fits at the smaller of the two ratios, 400/1000 = 0.4 against 400/500 = 0.8. It
  // is then 200 pixels high, and half of the 200 left over becomes the y offset F[2][1] = 100. The
  // corner (1000, 500) lands on (400, 0.4 * 500 + 100) = (400, 300), so y is scaled without being
  // flipped.
  const CTransWorldToView t(0, 0, 400, 400, {0, 0}, {1000, 500});
  EXPECT_DOUBLE_EQ(t.F[0][0], 0.4);
  EXPECT_DOUBLE_EQ(t.F[2][1], 100);
  EXPECT_EQ(t.ToPixel({1000, 500}), std::make_pair(400, 300));
  EXPECT_EQ(t.ToPixel({500, 250}), std::make_pair(200, 200));
  EXPECT_EQ(t.LengthToPixelsX(250), 100);
  const CDPoint back = t.FromPixel(200, 200);
  EXPECT_NEAR(back.x, 500, 1e-9);
  EXPECT_NEAR(back.y, 250, 1e-9);
  EXPECT_NEAR(t.PixelsToLengthX(100), 250, 1e-9);
  // A rectangle that does not start at 0 adds its corner to the offsets.
  const CTransWorldToView u(50, 20, 450, 420, {0, 0}, {1000, 500});
  EXPECT_EQ(u.ToPixel({0, 0}), std::make_pair(50, 120));
  // -0.7 + 0.5 cuts towards zero.
  CTransWorldToView v;
  v.F[2][0] = -0.7;
  // The sum is -0.2; rounding down would give pixel -1 instead of 0.
  EXPECT_EQ(v.ToPixel({0, 0}).first, 0);

  CLocalCoorSys l;
  // The local x axis points along world y from (10, 0). One unit along it is (10, 1), and the
  // world point (10, 5) lies 5 along the axis and 0 beside it.
  l.SetFromVector({0, 1}, {10, 0});
  const CDPoint w = l.MapForward({1, 0});
  EXPECT_NEAR(w.x, 10, 1e-12);
  EXPECT_NEAR(w.y, 1, 1e-12);
  const CDPoint q = l.MapInverse({10, 5});
  EXPECT_NEAR(q.x, 5, 1e-12);
  EXPECT_NEAR(q.y, 0, 1e-12);
}

TEST(TransformTest, ANewLocalFrameIsTheWorldFrameAndCopiesKeepBothMatrices) {
  static_assert(std::has_virtual_destructor_v<CLocalCoorSys> && std::has_virtual_destructor_v<CTransWorldToView>);
  const CLocalCoorSys fresh;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(fresh.F[r][c], r == c ? 1.0 : 0.0) << r << c;
      EXPECT_EQ(fresh.G[r][c], r == c ? 1.0 : 0.0) << r << c;
    }
  const CDPoint points[] = {{0, 0}, {1, 0}, {-3.5, 2}, {3000, 2000}, {-1e5, 1e-7}};
  for (const CDPoint& p : points) {
    // Exact comparison is fair here: multiplying by 1 and adding 0 loses no digits, even for 1e-7
    // beside -1e5.
    EXPECT_EQ(fresh.MapForward(p).x, p.x);
    EXPECT_EQ(fresh.MapForward(p).y, p.y);
    EXPECT_EQ(fresh.MapInverse(p).x, p.x);
    EXPECT_EQ(fresh.MapInverse(p).y, p.y);
  }
  // A frame along (3, 4) from (100, 50): a copy and an assigned object map as the source does,
  // and forward then inverse is the identity; a second new frame is untouched by the first.
  CLocalCoorSys l;
  l.SetFromVector({3, 4}, {100, 50});
  const CLocalCoorSys copy(l);
  CLocalCoorSys assigned;
  assigned = l;
  const CLocalCoorSys other;
  // F[2][0] is the x offset, 100 in l; a matrix shared between objects would show up here.
  EXPECT_EQ(other.F[2][0], 0.0);
  for (const CDPoint& p : points) {
    for (const CLocalCoorSys* m : std::initializer_list<const CLocalCoorSys*>{&copy, &assigned}) {
      EXPECT_EQ(m->MapForward(p).x, l.MapForward(p).x);
      EXPECT_EQ(m->MapForward(p).y, l.MapForward(p).y);
      EXPECT_EQ(m->MapInverse(p).x, l.MapInverse(p).x);
    }
    const CDPoint back = l.MapInverse(l.MapForward(p));
    // The tolerance grows with the coordinate, because rounding does: about 1e-4 at -1e5, but 1e-9
    // near 0.
    EXPECT_NEAR(back.x, p.x, 1e-9 * (1 + std::abs(p.x)));
    EXPECT_NEAR(back.y, p.y, 1e-9 * (1 + std::abs(p.y)));
  }
  // The local x axis runs along the direction: (5, 0) lies at the origin plus (3, 4).
  EXPECT_NEAR(l.MapForward({5, 0}).x, 103, 1e-12);
  // The direction (3, 4) has length 5 and is normalised to (0.6, 0.8), so 5 units along it add (3,
  // 4) to the origin (100, 50).
  EXPECT_NEAR(l.MapForward({5, 0}).y, 54, 1e-12);
}

TEST(SmallRoutinesTest, LineSegmentCodesOffsetsAndRemoval) {
  // The line is 0 x + 1 y = 5. Code 1 is a crossing inside the segment, 2 and 3 mean that its
  // first or second end lies on the line, and 0 that only its extension meets the line: (0, 6) to
  // (3, 9) reaches y = 5 at (-1, 5). Code 4 is a segment within the line, 5 a parallel one beside
  // it.
  const CStrLine y5(0, 1, 5);
  struct Case {
    CDPoint p1, p2;
    int code;
    CDPoint at;
  } cases[] = {{{0, 0}, {0, 10}, 1, {0, 5}}, {{0, 5}, {3, 9}, 2, {0, 5}}, {{3, 0}, {0, 5}, 3, {0, 5}},
               {{0, 6}, {3, 9}, 0, {-1, 5}}, {{0, 5}, {4, 5}, 4, {}},      {{0, 7}, {4, 7}, 5, {}}};
  for (const Case& c : cases) {
    CDPoint out{99, 99};
    EXPECT_EQ(y5.IntersectSegment(c.p1, c.p2, out), c.code);
    if (c.code < 4) {
      EXPECT_NEAR(out.x, c.at.x, 1e-9);
      EXPECT_NEAR(out.y, c.at.y, 1e-9);
    } else {
      // Without a single meeting point the output keeps what the caller put there.
      EXPECT_EQ(out.x, 99);
    }
  }
  CDPoint p{1, 2};
  // Offset moves p itself and also returns the moved point, so both now hold (4, 6).
  const CDPoint moved = p.Offset(3, 4);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(moved.y, 6);

  // Three zones in a row: removing the middle one keeps the shared corners.
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  const char* const names[3] = {"Z0", "Z1", "Z2"};
  for (int i = 0; i < 3; ++i) {
    ZoneRecord r;
    r.name = names[i];
    // The zones start at x = 0, 10 and 20, each 10 wide. Their corners fall on four x values and
    // two y values, which makes 8 shared points instead of 12.
    r.origin = {10.0 * i, 0};
    r.width = 10, r.height = 10;
    ASSERT_TRUE(list.AddZone(r, {}));
  }
  ASSERT_EQ(store.GetSize(), 8);
  EXPECT_FALSE(list.RemovePolygon(nullptr));
  EXPECT_EQ(store.GetSize(), 8);
  EXPECT_TRUE(list.RemovePolygon(list.FindZoneByName("Z1")));
  EXPECT_EQ(store.GetSize(), 8);  // every corner of Z1 is shared
  // Z0 still uses the corners at x = 10 and Z2 those at x = 20, so there is nothing to purge and
  // the call returns false.
  EXPECT_FALSE(list.PurgeUnusedPointUses());
  EXPECT_NEAR(PointDistance2D({0, 0}, {3, 4}), 5, 1e-12);
}

TEST(FaceDumpTest, TextsOfTheTopology) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Zone0", 1000, 800, {100, 100, 100, 100}));
  CDPolygon* z = w.Zones().At(0);
  EXPECT_EQ(z->Describe(), "Polygon:CFrameZone --- Zone Name:Zone0");
  EXPECT_EQ(z->Side(0)->edges.front()->Describe(), "Edge 0(FrameSection(Polygon:CFrameZone --- Zone Name:Zone0))");
  const std::string list = w.Zones().BuildDumpText();
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix. The first point is at (50, 50), half of the 100 wide frame in from both sides.
  EXPECT_EQ(list.rfind("----------------Polygon List-------------\r\nPointUse List :\r\n\r\n PointUse 0\r\n   "
                       "CDPointUse: ( 50.0, 50.0)\r\n     Vertex 0(Polygon:CFrameZone --- Zone Name:Zone0)",
                       0),
            0u)
      << list.substr(0, 300);
  EXPECT_NE(list.find("Divider width: 100.0 -- Glass edge width:  0.0"), std::string::npos);
  // Large faces: the text grows past any fixed buffer.
  FaceCase big{"grid", Layout::kSingle, 3000, 2400, {50, 50, 50, 50}, 0, 5, 5, 20, 40};
  CSingleSurfaceWindow g;
  ASSERT_TRUE(facetest::BuildFace(g, big));
  const CDPolygonList& panes = dynamic_cast<CFrameZone*>(g.Zones().At(0))->GetGlassZone();
  const std::string text = panes.BuildDumpText();
  EXPECT_GT(text.size(), 65536u);
  const auto path = std::filesystem::temp_directory_path() / "fenrik-face-dump.txt";
  panes.DumpToFile(path.string());
  // Equal sizes show that the file takes the text byte for byte, with its \r\n line ends neither
  // shortened nor doubled.
  EXPECT_EQ(std::filesystem::file_size(path), text.size());
  std::filesystem::remove(path);
  EXPECT_THROW(g.Zones().DumpToFile("/nonexistent-folder/dump.txt"), std::runtime_error);
}

TEST(DividerStringTest, HorizontalMullionSharesItsString) {
  // A mullion 80 wide (a = 40, half = 20) between lites whose glass zones reach 90 from it.
  FaceCase c{"stacked", Layout::kStacked, 1000, 1800, {60, 60, 60, 60}, 80, 0, 0, 0, 70};
  CSingleSurfaceWindow w;
  ASSERT_TRUE(facetest::BuildFace(w, c));
  CTempString D;
  // Node i carries temperature i and a length of 1, so a temperature read back tells which node a
  // piece starts at. The 220 nodes have their middle between 109 and 110.
  for (int i = 0; i < 220; ++i) D.AddNode(1, i);
  ASSERT_TRUE(w.SetHorizontalDividerTempStrings(D));
  auto* upper = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Lite1"));
  auto* lower = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Lite0"));
  ASSERT_TRUE(upper && lower);
  // 20 for half the mullion plus 70 for the edge of glass.
  ASSERT_NEAR(upper->GetGlassZone().FrameSideWidth(0), 90, 1e-9);
  const CTempString& side = upper->GetSideTempString(0);
  EXPECT_NEAR(side.TotalLength(), 20, 1e-9);
  EXPECT_NEAR(side.Node(0).temperature, 110, 1e-9);
  const auto* pane = dynamic_cast<const CDivisionZone*>(upper->GetGlassZone().At(0));
  EXPECT_NEAR(pane->GetSideTempString(0).TotalLength(), 90, 1e-9);
  // The upper lite takes nodes from 110 on: 20 of length for its half of the mullion, then the
  // pane continues at 110 + 20 = 130 for the remaining 90. The two pieces together use up the
  // upper half of the string.
  EXPECT_NEAR(pane->GetSideTempString(0).Node(0).temperature, 130, 1e-9);
  // The lite below reads the string from the mullion's middle down into its glass.
  EXPECT_NEAR(lower->GetSideTempString(2).TotalLength(), 20, 1e-9);
  EXPECT_NEAR(lower->GetSideTempString(2).Node(0).temperature, 109, 1e-9);

  // A face without horizontal members keeps its strings.
  FaceCase one{"one", Layout::kSingle, 1000, 800, {60, 60, 60, 60}, 0, 0, 0, 0, 70};
  CSingleSurfaceWindow o;
  ASSERT_TRUE(facetest::BuildFace(o, one));
  // Having no mullion to serve counts as success, and the side's string stays empty.
  EXPECT_TRUE(o.SetHorizontalDividerTempStrings(D));
  EXPECT_EQ(dynamic_cast<CFrameZone*>(o.Zones().At(0))->GetSideTempString(0).GetSize(), 0);
}

TEST(SmallRoutinesTest, PointerRemovalEdgeSplitAndTrapezoidPieces) {
  int a = 1, b = 2, c = 3;
  std::vector<int*> v{&a, &b, &c, &b};
  RemovePointer(v, &b);
  // Just the first match goes; the second &b stays, and the order of the rest is kept. A null
  // pointer that is not in the list changes nothing.
  EXPECT_EQ(v, (std::vector<int*>{&a, &c, &b}));
  RemovePointer(v, static_cast<int*>(nullptr));
  EXPECT_EQ(v.size(), 3u);

  // An edge split at a new vertex: the old edge ends there, the new one runs on to the old end.
  CDPointUseList store;
  CDPolygon p;
  p.SetOwners(nullptr, &store, nullptr);
  ASSERT_TRUE(p.BuildRectangle(ZoneRecord{"", {0, 0}, 10, 4}));
  CEdge* e = p.Side(0)->edges[0].get();
  CVertex* end = e->to;
  EXPECT_EQ(e->GetPolygon(), &p);
  std::unique_ptr<CVertex> nv;
  std::unique_ptr<CEdge> ne;
  // The new vertex and edge come back in the caller's unique_ptrs and do not belong to the polygon
  // yet. The links between old edge, new vertex, new edge and old end are already set.
  ASSERT_EQ(e->InsertVertex(nv, ne), 1);
  EXPECT_EQ(e->to, nv.get());
  EXPECT_EQ(nv->inEdge, e);
  EXPECT_EQ(nv->outEdge, ne.get());
  EXPECT_EQ(ne->from, nv.get());
  EXPECT_EQ(ne->to, end);
  EXPECT_EQ(end->inEdge, ne.get());
  EXPECT_EQ(ne->polyEdge, e->polyEdge);
  EXPECT_EQ(nv->GetTag(), "Inner Vertex");
  EXPECT_EQ(ne->GetTag(), "Inner Edge");
  // Put it in place as the side's division does, so the polygon stays whole.
  nv->pointUse = store.FindOrAdd({6, 0});
  nv->pointUse->vertices.push_back(nv.get());
  nv->polygon = &p;
  // The new edge goes directly behind the one it was cut from, so that the side still runs from
  // (0, 0) over (6, 0) to (10, 0), with lengths 6 and 4.
  p.Side(0)->edges.insert(p.Side(0)->edges.begin() + 1, std::move(ne));
  p.AddVertex(std::move(nv));
  EXPECT_DOUBLE_EQ(p.Side(0)->ChordLength(), 10);
  EXPECT_DOUBLE_EQ(p.Side(0)->edges[0]->Length() + p.Side(0)->edges[1]->Length(), 10);
  EXPECT_DOUBLE_EQ(p.Area(), 40);

  // Quadrilaterals added to a trapezoid are its temperature zones, in its point store.
  CFeatureTrapezoid t;
  CDPointUseList ring;
  t.SetPointStore(&ring);
  const CDPoint q1[4] = {{0, 0}, {10, 0}, {8, 2}, {2, 2}};
  const CDPoint q2[4] = {{10, 0}, {12, 0}, {12, 4}, {10, 4}};
  ASSERT_TRUE(t.AddQuadrilateral(q1));
  ASSERT_TRUE(t.AddQuadrilateral(q2));
  ASSERT_EQ(t.GetSize(), 2);
  EXPECT_NE(dynamic_cast<CDPolygonTempZone*>(t.At(1)), nullptr);
  EXPECT_EQ(t.At(0)->GetOwnPointStore(), &ring);
  // Parallel sides of 10 and 6 at height 2: (10 + 6) / 2 * 2 = 16.
  EXPECT_DOUBLE_EQ(t.At(0)->Area(), 16);
  EXPECT_EQ(ring.GetSize(), 7);  // the shared corner (10, 0) once
  CFeatureTrapezoid none;
  EXPECT_FALSE(none.AddQuadrilateral(q1));  // no point store
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(FaceDumpTest, PolygonDumpIntoAnOpenStream) {
  CDPointUseList store;
  CDPolygon p;
  p.SetOwners(nullptr, &store, nullptr);
  ASSERT_TRUE(p.BuildRectangle(ZoneRecord{"", {0, 0}, 10, 4}));
  std::ostringstream out;
  out << "before\n";
  p.WriteDump(out);
  // WriteDump appends to what the stream already holds and writes the same text that BuildDumpText
  // returns.
  EXPECT_EQ(out.str(), "before\n" + p.BuildDumpText());
}
