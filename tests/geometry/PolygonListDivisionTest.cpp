// A long polygon list divides its members' sides at the points of its store after each change,
// looking only at the members near the new points. The table of steps registers points beside,
// on and far from members (a long strip, a tiny square, a row of squares), removes and adds
// members and divides one member alone; after each pass every member's sides must be exactly as
// dividing that member by itself gives them, and no store point may lie inside an edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/DPolygon.h"

namespace {

std::unique_ptr<CDPolygon> Quad(CDPointUseList& store, double x0, double y0, double x1, double y1) {
  auto p = std::make_unique<CDPolygon>();
  p->SetOwners(nullptr, &store, nullptr);
  EXPECT_TRUE(p->BuildTopology({CDPoint{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 1));
  return p;
}

// Every edge of the polygon as its two end points, side by side.
std::vector<double> Edges(const CDPolygon& p) {
  std::vector<double> out;
  for (int s = 0; s < p.GetSideCount(); ++s)
    for (const auto& e : p.Side(s)->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      out.insert(out.end(), {a.x, a.y, b.x, b.y});
    }
  return out;
}

// The same members in a second store, each divided by itself: what the list must give.
struct Mirror {
  CDPointUseList store;
  std::vector<std::unique_ptr<CDPolygon>> members;
};

struct Face {
  CDPointUseList store;
  CDPolygonList list;
  Mirror mirror;
  std::vector<CDPolygon*> order;  // the list's members in list order

  Face() { list.SetPointStore(&store); }
  void Add(double x0, double y0, double x1, double y1) {
    auto p = Quad(store, x0, y0, x1, y1);
    order.push_back(p.get());
    list.Append(std::move(p));
    mirror.members.push_back(Quad(mirror.store, x0, y0, x1, y1));
  }
  void Point(double x, double y) {
    store.FindOrAdd({x, y});
    mirror.store.FindOrAdd({x, y});
  }
  void Remove(size_t i) {
    ASSERT_TRUE(list.RemovePolygon(order[i]));
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
    mirror.members.erase(mirror.members.begin() + static_cast<std::ptrdiff_t>(i));
  }
  void Check(const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(list.InsertInnerVertices());
    ASSERT_EQ(list.GetSize(), static_cast<int>(mirror.members.size()));
    for (size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(list.At(static_cast<int>(i)), order[i]);
      ASSERT_TRUE(mirror.members[i]->InsertInnerVertices());
      EXPECT_EQ(Edges(*order[i]), Edges(*mirror.members[i])) << "member " << i;
      for (int s = 0; s < order[i]->GetSideCount(); ++s)
        for (const auto& e : order[i]->Side(s)->edges)
          for (int k = 0; k < store.GetSize(); ++k)
            EXPECT_NE(e->ClassifyPoint(store.At(k)->point), 3) << "member " << i << " point " << k;
    }
  }
};

TEST(PolygonListDivisionTest, PassesNearNewPointsDivideAsEveryMemberAlone) {
  Face f;
  // A row of 40 squares of 100 mm on a strip 4000 mm long, and a tiny square (its edges are
  // shorter than the division box's tolerance) at the row's end.
  f.Add(0, -50, 4000, 0);
  for (int i = 0; i < 40; ++i) f.Add(100.0 * i, 0, 100.0 * (i + 1), 100);
  f.Add(4000, 0, 4000.0001, 0.0001);
  f.Check("first pass");
  f.Check("nothing new");

  struct Step {
    const char* name;
    std::vector<CDPoint> points;
  } steps[] = {
      {"on the side two squares share", {{300, 40}}},
      {"on the strip under a square", {{1250, 0}}},
      {"far from every member", {{9000, 9000}}},
      {"at both ends of the row at once", {{10, 100}, {3990, 100}}},
      {"on the strip's far side only", {{2222, -50}}},
      {"on a square's corner: no division", {{500, 100}}},
      {"on the top of the last square", {{3950, 100}}},
  };
  for (const Step& s : steps) {
    for (const CDPoint& p : s.points) f.Point(p.x, p.y);
    f.Check(s.name);
  }

  // A square removed and two smaller ones added in its place, with their corners on the
  // neighbours' sides.
  f.Remove(11);  // the square from 1000 to 1100
  f.Add(1000, 0, 1100, 40);
  f.Add(1000, 40, 1100, 100);
  f.Check("a square replaced by two");

  // One member divided by itself, then the list again.
  f.Point(2050, 100);
  ASSERT_TRUE(f.order[21]->InsertInnerVertices());
  f.Point(2070, 100);
  f.Check("after a member divided alone");

  // More new points than a near pass takes: every member is looked at.
  for (int i = 0; i < 70; ++i) f.Point(25 + 50.0 * i, -50);
  f.Check("many points at once");
  f.Point(3333, 0);
  f.Check("a near pass after the full one");
}

}  // namespace

namespace {

// A side's edge chain holds its edges in the order they were placed, whatever the places: at
// the end, at the front and in between, past the one edge it holds in place.
TEST(EdgeChainTest, KeepsTheOrderOfEveryInsertion) {
  struct Case {
    const char* name;
    std::vector<int> places;  // where each new edge goes: its index in the chain then
  } cases[] = {
      {"one edge", {0}},
      {"appended", {0, 1, 2, 3, 4}},
      {"at the front", {0, 0, 0, 0}},
      {"in between", {0, 1, 1, 2, 1, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEdgeChain chain;
    std::vector<const CEdge*> expected;
    for (int place : c.places) {
      auto e = std::make_unique<CEdge>(nullptr, nullptr, "Edge");
      expected.insert(expected.begin() + place, e.get());
      const auto at = chain.insert(chain.begin() + place, std::move(e));
      EXPECT_EQ(at->get(), expected[static_cast<size_t>(place)]);
    }
    ASSERT_EQ(chain.size(), expected.size());
    std::vector<const CEdge*> got;
    for (const auto& e : chain) got.push_back(e.get());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(chain.front().get(), expected.front());
    EXPECT_EQ(chain.back().get(), expected.back());
    chain.clear();
    EXPECT_TRUE(chain.empty());
    chain.push_back(std::make_unique<CEdge>(nullptr, nullptr, "Edge"));
    EXPECT_EQ(chain.size(), 1u);
  }
}

}  // namespace

namespace {

// A list removes only its own members, whatever order they are removed in; a polygon of
// another list (standing at the same place there) or one removed already is refused.
TEST(PolygonListDivisionTest, RemovesOnlyItsOwnMembers) {
  CDPointUseList store;
  CDPolygonList a, b;
  a.SetPointStore(&store);
  b.SetPointStore(&store);
  std::vector<CDPolygon*> mine, theirs;
  for (int i = 0; i < 5; ++i) {
    auto p = Quad(store, 10.0 * i, 0, 10.0 * i + 10, 10);
    mine.push_back(p.get());
    a.Append(std::move(p));
    auto q = Quad(store, 10.0 * i, 20, 10.0 * i + 10, 30);
    theirs.push_back(q.get());
    b.Append(std::move(q));
  }
  for (CDPolygon* q : theirs) EXPECT_FALSE(a.RemovePolygon(q));
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(b.GetSize(), 5);
  const int order[] = {3, 0, 4, 1, 2};
  std::vector<CDPolygon*> left = mine;
  for (int k : order) {
    ASSERT_TRUE(a.RemovePolygon(mine[static_cast<size_t>(k)]));
    std::erase(left, mine[static_cast<size_t>(k)]);
    ASSERT_EQ(a.GetSize(), static_cast<int>(left.size()));
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(a.At(static_cast<int>(i)), left[i]);
  }
  EXPECT_EQ(b.GetSize(), 5);
  EXPECT_FALSE(b.RemovePolygon(nullptr));
}

}  // namespace
