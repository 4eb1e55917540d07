// The linked segment and contour lists of the isotherm drawing.
#include <gtest/gtest.h>

#include "kalde/Contour.h"

namespace {

// Exercises the contour list as a doubly linked list, then the chaining that turns loose segments
// into contours. Segment allocates a node that the list owns once it is added. Forward follows
// next from the head and Backward follows prev from the tail, so comparing the two checks both
// sets of links.
ContourSegment* Segment(double px, double py, double qx, double qy) {
  auto* s = new ContourSegment;
  s->p = {px, py};
  s->q = {qx, qy};
  return s;
}

// The x of P of every segment from the head, and from the tail backwards.
std::vector<double> Forward(const Contour& c) {
  std::vector<double> xs;
  for (const ContourSegment* s = c.GetHead(); s != nullptr; s = s->next) xs.push_back(s->p.x);
  return xs;
}
std::vector<double> Backward(const Contour& c) {
  std::vector<double> xs;
  // Inserting at the front turns the backward walk into head-to-tail order, so the result can be
  // compared with Forward directly.
  for (const ContourSegment* s = c.GetTail(); s != nullptr; s = s->prev) xs.insert(xs.begin(), s->p.x);
  return xs;
}

}  // namespace

TEST(Contour, TheListKeepsItsLinksHeadTailAndCount) {
  Contour c;
  EXPECT_EQ(c.GetAt(0), nullptr);
  ContourSegment* b = Segment(2, 0, 3, 0);
  c.Append(b);
  ContourSegment* a = Segment(1, 0, 2, 0);
  c.Prepend(a);
  ContourSegment* d = Segment(4, 0, 5, 0);
  c.Append(d);
  // Each node's x is its intended position. The list holds 1, 2, 4 here; 3 goes in after b, and 0
  // before a, which must also move the head.
  c.InsertAfter(b, Segment(3, 0, 4, 0));
  c.InsertBefore(a, Segment(0, 0, 1, 0));
  EXPECT_EQ(c.GetCount(), 5);
  EXPECT_EQ(Forward(c), (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Backward(c), Forward(c));
  EXPECT_EQ(c.GetAt(2), b);
  EXPECT_EQ(c.GetAt(5), nullptr);
  EXPECT_EQ(c.GetAt(-1), nullptr);

  // Unlinking keeps the node; removing deletes it; head and tail move on.
  EXPECT_EQ(c.Unlink(b), b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(b->prev, nullptr);
  // An unlinked node belongs to the caller again, so DeleteAll would not free it.
  delete b;
  c.Remove(c.GetHead());
  c.Remove(d);
  // Without b the list was 0, 1, 3, 4; removing the head and d takes off both ends.
  EXPECT_EQ(Forward(c), (std::vector<double>{1, 3}));
  EXPECT_EQ(Backward(c), Forward(c));
  EXPECT_EQ(c.GetHead(), a);
  EXPECT_EQ(c.GetTail()->p.x, 3);
  EXPECT_EQ(c.GetCount(), 2);
  c.DeleteAll();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetHead(), nullptr);
  EXPECT_EQ(c.GetTail(), nullptr);
}

TEST(Contour, SegmentsChainIntoContoursThatRunEndToEnd) {
  // A slanted polyline given out of order and with mixed directions, plus a separate closed
  // triangle.
  Contour segments;
  segments.Append(Segment(2, 1, 3, 1.5));
  segments.Append(Segment(10, 10, 11, 10));
  segments.Append(Segment(1, 0.5, 0, 0));
  segments.Append(Segment(11, 10, 10.5, 11));
  segments.Append(Segment(1, 0.5, 2, 1));
  segments.Append(Segment(4, 2, 3, 1.5));
  segments.Append(Segment(10, 10, 10.5, 11));
  ContourList contours;
  ChainContourList(segments, contours);
  // Chaining moves the nodes into the contours and leaves the source list empty.
  EXPECT_TRUE(segments.IsEmpty());
  ASSERT_EQ(contours.GetCount(), 2);
  for (const Contour* c = contours.GetHead(); c != nullptr; c = c->next)
    for (const ContourSegment* s = c->GetHead(); s != nullptr && s->next != nullptr; s = s->next) {
      EXPECT_NEAR(s->q.x, s->next->p.x, 2e-6);
      EXPECT_NEAR(s->q.y, s->next->p.y, 2e-6);
    }
  const std::vector<MeshPoint> line = contours.GetHead()->GetPoints();
  // Four segments joined end to end give five points.
  ASSERT_EQ(line.size(), 5u);
  // The chain may run either way, so the ends are compared by their smaller and larger x.
  EXPECT_DOUBLE_EQ(std::min(line.front().x, line.back().x), 0);
  EXPECT_DOUBLE_EQ(std::max(line.front().x, line.back().x), 4);
  const std::vector<MeshPoint> triangle = contours.GetTail()->GetPoints();
  // Three segments give four points, as the first is repeated at the end to close the triangle.
  ASSERT_EQ(triangle.size(), 4u);
  EXPECT_DOUBLE_EQ(triangle.front().x, triangle.back().x);  // closed
  EXPECT_DOUBLE_EQ(triangle.front().y, triangle.back().y);
}
