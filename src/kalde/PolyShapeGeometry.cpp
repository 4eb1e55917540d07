// The geometric questions a document asks of one shape: extreme vertices, the nearest vertex
// or edge, containment, overlap and crossing, convexity and interior angles, and a few
// vertex edits that rest on them.
#include <algorithm>
#include <cmath>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "geometry/PlaneGeometry.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyShape.h"

namespace {

// GetLabelPoint shows the first text and InsertPointOnNearestEdge the second, each by its number,
// so a number changed here must change there too.
const StringTableRegistrar kGeometryTexts{
    {33256, "No point inside the polygon was found for its label."},
    {33309, "A vertex lies there already."},
};

// The two corners may come in either order, and a missing one lifts the limit altogether. The
// comparisons are strict, so a vertex level with either corner is outside; GetExtremeX depends on
// this to skip vertices at its own start and target.
bool InBox(const RPoint& p, const RPoint* c1, const RPoint* c2) {
  if (c1 == nullptr || c2 == nullptr) return true;
  const float x1 = std::min(c1->x, c2->x), x2 = std::max(c1->x, c2->x);
  const float y1 = std::min(c1->y, c2->y), y2 = std::max(c1->y, c2->y);
  return p.x > x1 && p.x < x2 && p.y > y1 && p.y < y2;
}

// The box is ordered left, top, right, bottom with y growing upwards, so box[3] is the smaller y.
// Points exactly on the widened border still pass, which keeps this quick rejection from being
// stricter than the distance tests that follow it.
bool InWidenedBox(const float box[4], const RPoint& p, double tolerance) {
  return p.x >= box[0] - tolerance && p.x <= box[2] + tolerance && p.y >= box[3] - tolerance && p.y <= box[1] + tolerance;
}

RPoint Sub(const RPoint& a, const RPoint& b) { return RPoint{a.x - b.x, a.y - b.y}; }

// One flag serves all shapes, so GetLabelPoint reports its failure once per program run and not
// once per shape.
bool theLabelMessageShown = false;

}  // namespace

// The limits are not sorted here: x1 must not exceed x2, nor y1 exceed y2, or a shape with
// vertices always fails. Vertices on the border count as inside, and a shape without vertices
// passes.
bool CPolyShape::AllVerticesInBox(float x1, float y1, float x2, float y2) const {
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    if (!(x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2)) return false;
  }
  return true;
}

// Of several equally low vertices the first index wins, because the comparison is strict. When no
// vertex lies in the box the result is -1 and found keeps its old value.
int CPolyShape::FindLowestVertex(RPoint* found, const RPoint* c1, const RPoint* c2) const {
  RPoint best{1e20f, 1e20f};
  int index = -1;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    if (InBox(p, c1, c2) && p.y < best.y) {
      best = p;
      index = i;
    }
  }
  if (index >= 0 && found) *found = best;
  return index;
}

int CPolyShape::FindHighestVertex(RPoint* found, const RPoint* c1, const RPoint* c2) const {
  RPoint best{-1e20f, -1e20f};
  int index = -1;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    if (InBox(p, c1, c2) && p.y > best.y) {
      best = p;
      index = i;
    }
  }
  if (index >= 0 && found) *found = best;
  return index;
}

// Vertices whose x agrees with the best so far are separated by the lower y: for (0,5) followed by
// (0,2) the second is taken. RotateStartToLowestLeft relies on this tie rule.
int CPolyShape::FindLeftmostVertex(RPoint* found, const RPoint* c1, const RPoint* c2) const {
  RPoint best{1e20f, 1e20f};
  int index = -1;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    if (!InBox(p, c1, c2)) continue;
    if (p.x < best.x || (KaldeAgree(p.x, best.x) && p.y < best.y)) {
      best = p;
      index = i;
    }
  }
  if (index >= 0 && found) *found = best;
  return index;
}

// Ties go to the higher y, the mirror image of FindLeftmostVertex. On an upright rectangle the two
// therefore return opposite corners, and GetLabelPoint gets the centre by averaging them.
int CPolyShape::FindRightmostVertex(RPoint* found, const RPoint* c1, const RPoint* c2) const {
  RPoint best{-1e20f, -1e20f};
  int index = -1;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    if (!InBox(p, c1, c2)) continue;
    if (p.x > best.x || (KaldeAgree(p.x, best.x) && p.y > best.y)) {
      best = p;
      index = i;
    }
  }
  if (index >= 0 && found) *found = best;
  return index;
}

// Looks from p towards q and stops at the first vertex met inside their box. Going right from x =
// 0 to x = 10 with vertices inside at 4 and 7 gives 4, the leftmost; going left takes the
// rightmost. With nothing strictly between, q.x itself comes back.
float CPolyShape::GetExtremeX(const RPoint& p, const RPoint& q) const {
  RPoint found{};
  const int i = q.x > p.x ? FindLeftmostVertex(&found, &p, &q) : FindRightmostVertex(&found, &p, &q);
  return i < 0 ? q.x : found.x;
}

float CPolyShape::GetExtremeY(const RPoint& p, const RPoint& q) const {
  RPoint found{};
  const int i = q.y > p.y ? FindHighestVertex(&found, &p, &q) : FindLowestVertex(&found, &p, &q);
  return i < 0 ? q.y : found.y;
}

// The limit is exclusive: a vertex at exactly the tolerance is not found, and among equally near
// ones the lowest index wins. The point and distance are written only on success. With select the
// winning index is also left in m_selectedVertex, which is how AreConsecutiveVertices learns it.
bool CPolyShape::FindNearestVertex(RPoint& point, float tolerance, bool snap, bool select, double* distance,
                                   bool firstOnly) {
  const int n = m_vertices.GetSize();
  if (n == 0) return false;
  // With firstOnly only vertex 0 is a candidate, and the bounds test is skipped.
  if (!firstOnly) {
    float box[4];
    GetFloatBounds(box);
    if (!InWidenedBox(box, point, tolerance)) return false;
  }
  double best = tolerance;
  int remembered = -1;
  for (int i = 0; i < (firstOnly ? 1 : n); ++i) {
    // On a selected shape its selected vertex is no candidate, so the search cannot answer with
    // that very vertex.
    if (IsSelected() && i == m_selectedVertex) continue;
    const RPoint v = m_vertices.GetAt(i);
    const double d = DistanceBounded(v.x, v.y, point.x, point.y, best);
    if (best > d) {
      best = d;
      remembered = i;
      if (select) m_selectedVertex = i;
    }
  }
  if (remembered < 0) return false;
  if (snap) point = m_vertices.GetAt(remembered);
  if (distance) *distance = best;
  return true;
}

bool CPolyShape::FindNearestVertexPick(RPoint& point, bool snap, bool select, double* distance, bool firstOnly) {
  return FindNearestVertex(point, KaldePickTolerance, snap, select, distance, firstOnly);
}

namespace {

// Moves the foot along the edge's line to where it lines up with the reference, vertically or
// horizontally. With reference (10,0), point (10.2,5) and tolerance 0.5, ax is 0.2 and ay is 5, so
// the line x = 10 is crossed with the edge. The two conditions on ax and ay exclude each other, so
// at most one alignment applies per call.
void AlignFoot(const CPolyShape& shape, const RPoint& point, RPoint& foot, int edge, double tolerance,
               const RPoint* reference, bool alignX, bool alignY) {
  if (reference == nullptr) return;
  const float ax = std::fabs(point.x - reference->x);
  const float ay = std::fabs(point.y - reference->y);
  // The edge is named by its end vertex; for the closing edge that is 0, so GetPoint has to accept
  // -1 as the last vertex.
  const RPoint a = shape.GetPoint(edge - 1), b = shape.GetPoint(edge);
  RPoint crossing{};
  if (alignY && ax < tolerance && ay > ax) {
    // The second point, one unit away, only gives the direction of the line through the reference.
    const RPoint other{reference->x, reference->y + 1};
    if (IntersectSegments(*reference, other, a, b, &crossing, nullptr, 1) == -2) foot = crossing;
  }
  if (alignX && ay < tolerance && ay < ax) {
    const RPoint other{reference->x + 1, reference->y};
    if (IntersectSegments(*reference, other, a, b, &crossing, nullptr, 1) == -2) foot = crossing;
  }
}

}  // namespace

// The edge is reported by the index of its end vertex, so the closing edge is 0. The tolerance is
// inclusive here, unlike in FindNearestVertex, and of equally near edges the later one wins. Mode
// 1 skips the bounds test. The outputs stay untouched when nothing is found.
bool CPolyShape::FindNearestEdge(const RPoint& point, float tolerance, int* edge, double* distance, RPoint* foot,
                                 int mode, const RPoint* align1, const RPoint* align2, bool alignX, bool alignY) const {
  if (IsShadowed()) return false;
  const int n = m_vertices.GetSize();
  if (n == 0) return false;
  if (mode != 1) {
    float box[4];
    GetFloatBounds(box);
    if (!InWidenedBox(box, point, tolerance)) return false;
  }
  double best = tolerance;
  bool result = false;
  RPoint prev = m_vertices.GetAt(0);
  for (int i = 1; i <= n; ++i) {
    if (i == n && !HasBounds()) break;  // the closing edge of a shape without bounds
    const RPoint v = m_vertices.GetAt(i == n ? 0 : i);
    // Edge i runs from vertex i - 1 to vertex i, so with vertex 2 selected edges 2 and 3 are
    // passed over.
    if (!(IsSelected() && (i == m_selectedVertex || i == m_selectedVertex + 1))) {
      RPoint candidate{};
      const double d = DistanceToSegmentWithin(point, prev, v, best, &candidate, mode);
      if (best >= d) {
        best = d;
        const int index = i == n ? 0 : i;
        if (foot) {
          *foot = candidate;
          // Alignment works on the foot alone: the distance reported, and the one later edges must
          // beat, remain those measured before it. The second reference is applied after the first
          // and so has the last word.
          AlignFoot(*this, point, *foot, index, tolerance, align1, alignX, alignY);
          AlignFoot(*this, point, *foot, index, tolerance, align2, alignX, alignY);
        }
        if (edge) *edge = index;
        if (distance) *distance = d;
        result = true;
      }
    }
    prev = v;
  }
  return result;
}

bool CPolyShape::FindNearestEdgeSimple(const RPoint& point, int* edge) const {
  return FindNearestEdge(point, KaldeTolerance, edge, nullptr, nullptr, 0, nullptr, nullptr, false, false);
}

// Uses the selecting side effect of FindNearestVertex to get indices, which is why the method is
// not const. Index 0 is read as m_pointCount where needed, so the step across the end counts: with
// 4 vertices, 3 then 0 gives 3 + 1 == 4. In reverse, 0 then 3 gives 4 - 1 == 3.
bool CPolyShape::AreConsecutiveVertices(const RPoint& p1, const RPoint& p2, bool reverse) {
  const int selected = m_selectedVertex;
  RPoint a = p1, b = p2;
  const bool found1 = FindNearestVertex(a, KaldeTolerance, false, true, nullptr, false);
  const int i1 = m_selectedVertex;
  // The selection must be put back before the second search, which skips the selected vertex of a
  // selected shape, and before the early return, so that the caller sees no change.
  m_selectedVertex = selected;
  if (!found1) return false;
  const bool found2 = FindNearestVertex(b, KaldeTolerance, false, true, nullptr, false);
  const int i2 = m_selectedVertex;
  m_selectedVertex = selected;
  if (!found2) return false;
  if (!reverse) return i1 + 1 == (i2 == 0 ? m_pointCount : i2);
  return (i1 == 0 ? m_pointCount : i1) - 1 == i2;
}

// Each target accepts the nearest vertex within 0.01 on both axes. A vertex close to both targets
// is counted for the first alone, so the two indices always differ. Both outputs are written only
// if both targets are matched.
bool CPolyShape::FindVertexPair(float x1, float y1, float x2, float y2, int* first, int* second) const {
  int a = -1, b = -1;
  double bestA = 1e30, bestB = 1e30;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint v = m_vertices.GetAt(i);
    if (std::fabs(v.x - x1) <= 0.01f && std::fabs(v.y - y1) <= 0.01f) {
      const double d = Distance2D(v.x, v.y, x1, y1);
      if (d < bestA) {
        bestA = d;
        a = i;
      }
      continue;
    }
    if (std::fabs(v.x - x2) <= 0.01f && std::fabs(v.y - y2) <= 0.01f) {
      const double d = Distance2D(v.x, v.y, x2, y2);
      if (d < bestB) {
        bestB = d;
        b = i;
      }
    }
  }
  if (a < 0 || b < 0) return false;
  // Puts the pair in ascending order but keeps a pair that ends on vertex 0, so the closing edge
  // keeps its direction: (2,1) becomes (1,2) and (1,0) becomes (0,1), while (3,0) stays.
  if (a >= b && (b != 0 || a <= 1)) std::swap(a, b);
  if (first) *first = a;
  if (second) *second = b;
  return true;
}

bool CPolyShape::IsPointInside(const RPoint& point) const {
  const int n = m_vertices.GetSize();
  // A shortcut for convex quadrilaterals that can only say yes; on a no, PointInPolygon still
  // decides. Each edge is reduced to its longer axis and the point must lie strictly between the
  // edge's ends there. In the square from 0 to 10, x = 4 gives d1 = -4 and d2 = 6 on the bottom
  // edge, and the negative product means between.
  if (n == 4 && IsConvex(nullptr)) {
    bool inside = true;
    for (int i = 0; i < 4 && inside; ++i) {
      const RPoint a = m_vertices.GetAt(i), b = m_vertices.GetAt(i + 1);
      const bool alongX = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
      const double c = alongX ? point.x : point.y;
      double d1 = (alongX ? a.x : a.y) - c;
      double d2 = (alongX ? b.x : b.y) - c;
      // A difference within tolerance becomes zero, which makes the product zero, so a point level
      // with a corner is left to the general test.
      if (std::fabs(d1) <= std::fabs(d1) * 5e-5 + KaldeTolerance) d1 = 0;
      if (std::fabs(d2) <= std::fabs(d2) * 5e-5 + KaldeTolerance) d2 = 0;
      inside = d2 * d1 < 0;
    }
    if (inside) return true;
  }
  return n >= 3 && PointInPolygon(point, m_vertices, 1) == 1;
}

// One corner above the first limit is enough for false. The index receives the widest corner below
// the second limit; it stays untouched if there is none and may already be written when the answer
// is false. Callers should preset it and use it only after true, as GetLabelPoint does.
bool CPolyShape::IsConvex(int* index) const {
  const int n = m_vertices.GetSize();
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    const double a = GetInteriorAngle(i);
    if (a > 3.1101767270541) return false;
    if (a < 2.8274333882310003 && a > largest) {
      largest = a;
      if (index) *index = i;
    }
  }
  return true;
}

// Both vectors start at vertex i and run to its neighbours; for the first and last vertex this
// needs GetPoint to wrap around the outline.
double CPolyShape::GetInteriorAngle(int i) const {
  double angle = 0;
  const RPoint v = GetPoint(i);
  AngleBetweenVectors(Sub(GetPoint(i - 1), v), Sub(GetPoint(i + 1), v), angle);
  return angle;
}

// Returns 0 when the shapes do not overlap, 2 when the other's box lies within this one's and one
// of its vertices is inside this shape, 3 for the reverse, and 1 for other overlaps, coinciding
// outlines included.
int CPolyShape::Overlaps(const CPolyShape& other) const {
  if (m_vertices.GetSize() == 0 || other.m_vertices.GetSize() == 0) return 0;
  float A[4], B[4];
  GetFloatBounds(A);
  other.GetFloatBounds(B);
  // Boxes that merely touch are apart: one ending at x = 10 and one starting there give 0.
  if (A[0] >= B[2] || B[0] >= A[2] || B[3] >= A[1] || A[3] >= B[1]) return 0;
  if (&other != this) {
    if (B[0] >= A[0] && A[2] >= B[2] && A[1] >= B[1] && B[3] >= A[3]) {
      for (int j = 0; j < other.m_vertices.GetSize(); ++j)
        if (IsPointInside(other.m_vertices.GetAt(j))) return 2;
      // Coinciding outlines have no vertex inside each other and no proper crossing, so the tests
      // below could miss them. They are recognised by the vertices of each lying on the edges of
      // the other; both directions are needed, since a smaller shape may have all its vertices on
      // this outline.
      bool allOn = true;
      for (int j = 0; j < other.m_vertices.GetSize() && allOn; ++j)
        allOn = FindNearestEdge(other.m_vertices.GetAt(j), KaldeTolerance, nullptr, nullptr, nullptr, 0, nullptr,
                                nullptr, false, false);
      for (int i = 0; i < m_vertices.GetSize() && allOn; ++i)
        allOn = other.FindNearestEdge(m_vertices.GetAt(i), KaldeTolerance, nullptr, nullptr, nullptr, 0, nullptr,
                                      nullptr, false, false);
      if (allOn) return 1;
    } else if (A[0] >= B[0] && B[2] >= A[2] && B[1] >= A[1] && A[3] >= B[3]) {
      for (int i = 0; i < m_vertices.GetSize(); ++i)
        if (other.IsPointInside(m_vertices.GetAt(i))) return 3;
    }
  }
  const int n = m_vertices.GetSize(), m = other.m_vertices.GetSize();
  for (int c = 1; c <= n; ++c) {
    const RPoint a = GetPoint(c - 1), b = GetPoint(c);
    if (other.IsPointInside(a) || other.IsPointInside(b)) return 1;
    for (int j = 1; j <= m; ++j) {
      if (j == m && !other.HasBounds()) break;
      // Only code -2, a proper crossing, counts; neighbours that share an edge or touch at a
      // vertex are not overlapping.
      if (IntersectSegments(a, b, other.GetPoint(j - 1), other.GetPoint(j), nullptr, nullptr, 0) == -2) return 1;
    }
  }
  return 0;
}

// With checkEnds an end inside decides at once, 2 for both and 1 for one, and no output is
// written. Otherwise 1 is a proper crossing, 4 and 5 stand for codes 2 and -3, and 0 is none. The
// edge is given by its start vertex, whereas FindNearestEdge gives the end vertex.
int CPolyShape::CrossesSegment(const RPoint& a, const RPoint& b, bool checkEnds, RPoint* crossing, double* parameter,
                               int* edge) const {
  if (checkEnds) {
    const bool ia = IsPointInside(a), ib = IsPointInside(b);
    if (ia) return ib ? 2 : 1;
    if (ib) return 1;
  }
  int result = 0;
  const int n = m_vertices.GetSize();
  for (int i = 1; i <= n; ++i) {
    if (i == n && !HasBounds()) break;
    RPoint point{};
    double t = 0;
    const int code = IntersectSegments(a, b, GetPoint(i - 1), GetPoint(i), &point, &t, 0);
    // The parameter is both limit and result, so the caller must set it first. Starting from 1,
    // hits at 0.7, 0.3 and 0.5 leave 0.3 with the second hit's point and edge; the third is
    // skipped. Without a parameter, crossing and edge are never filled and the first proper
    // crossing ends the search.
    if (code != 0 && parameter) {
      if (t < *parameter) {
        *parameter = t;
        if (crossing) *crossing = point;
        if (edge) *edge = i - 1;
      } else {
        continue;
      }
    }
    if (code == -2) {
      if (parameter == nullptr) return 1;
      result = 1;
    } else if (code == 2) {
      result = 4;
    } else if (code == -3) {
      result = 5;
    }
  }
  return result;
}

// Both indices name the end vertex of an edge, so i means the edge from i - 1 to i. The point is
// written only on success.
bool CPolyShape::EdgesCross(int i, const CPolyShape& other, int j, RPoint* point) const {
  RPoint p{};
  const int code = IntersectSegments(GetPoint(i), GetPoint(i - 1), other.GetPoint(j), other.GetPoint(j - 1), &p, nullptr, 1);
  if (code != -2) return false;
  if (point) *point = p;
  return true;
}

bool CPolyShape::IsHorizontalSegment() const {
  return m_vertices.GetSize() == 2 && KaldeAgree(m_vertices.GetAt(0).y, m_vertices.GetAt(1).y);
}

bool CPolyShape::IsVerticalSegment() const {
  return m_vertices.GetSize() == 2 && KaldeAgree(m_vertices.GetAt(0).x, m_vertices.GetAt(1).x);
}

// Compares slopes from the first end, so the tolerance there applies to the slope and not to a
// distance. For (0,0) to (10,5) the point (4,2) gives 0.5 on both sides and lies on the segment.
bool CPolyShape::IsPointOnSegmentWithin(float px, float py, float x1, float y1, float x2, float y2) {
  constexpr float e = 1e-4f;
  // The box of the segment, whichever way it runs (a falling segment has y2 below y1).
  if (px < std::min(x1, x2) - e || py < std::min(y1, y2) - e || px > std::max(x1, x2) + e ||
      py > std::max(y1, y2) + e)
    return false;
  // Points at an end must be settled first: with dx and dy both near zero, the slopes below would
  // mean nothing or divide by zero.
  if (Distance2D(px, py, x1, y1) < e || Distance2D(px, py, x2, y2) < e) return true;
  const float dx = px - x1, dy = py - y1, sx = x2 - x1, sy = y2 - y1;
  if (std::fabs(sx) < e) return std::fabs(dx) < e;
  if (std::fabs(sy) < e) return std::fabs(dy) < e;
  // The point is almost straight above or below the first end, so dividing by dx is unsafe. The
  // inverse slopes are compared instead; dy cannot be zero here, since the point is not at that
  // end.
  if (std::fabs(dx) < e) return std::fabs(sx / sy - dx / dy) < e;
  return std::fabs(sy / sx - dy / dx) < e;
}

// Both axes must be strictly between, so for a horizontal or vertical a-b the answer is always
// false.
bool CPolyShape::IsStrictlyBetween(const RPoint& p, const RPoint& a, const RPoint& b) {
  return p.x > std::min(a.x, b.x) && p.x < std::max(a.x, b.x) && p.y > std::min(a.y, b.y) && p.y < std::max(a.y, b.y);
}

// The order of the vertices is kept and only the start moves: with four vertices and start 2 the
// result is 2, 3, 0, 1. A separate array is needed because writing in place would overwrite
// vertices still to be read.
void CPolyShape::RotateStartToLowestLeft() {
  const int start = FindLeftmostVertex(nullptr);
  if (start <= 0) return;
  CRPArray rotated;
  const int n = m_vertices.GetSize();
  for (int i = 0; i < n; ++i) {
    const RPoint p = m_vertices.GetAt((start + i) % n);
    rotated.AddPoint(p.x, p.y);
  }
  m_vertices.Copy(rotated);
}

void CPolyShape::AddVerticesTo(CRPArray& points) const {
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    int found = -1;
    // Distance limit 0: only an equal point is found, and then only by the exact test.
    bool equal = false;
    for (int j = 0; j < points.GetSize() && !equal; ++j) equal = points.GetAt(j).x == p.x && points.GetAt(j).y == p.y;
    // Once the array holds kMaxSize points, further new vertices are left out without notice.
    if (!equal && points.GetSize() < CRPArray::kMaxSize) points.FindOrAddPoint(p.x, p.y, &found, 0.0f, true);
  }
}

// Swings the end so that the line from start passes through a near vertex, keeping its extent on
// the longer axis. From (0,0) to (10,0) with a vertex at (5,0.1) the ratio is 0.5 and the end
// becomes (10,0.2). The limit passed in shrinks to the distance of the vertex used.
bool CPolyShape::SnapSegmentToVertex(const RPoint& start, RPoint& end, double& bestDistance) const {
  bool moved = false;
  // All vertices are measured against the original segment, so an earlier snap does not influence
  // later ones.
  const RPoint original = end;
  const float dx = original.x - start.x, dy = original.y - start.y;
  const bool alongX = std::fabs(dx) >= std::fabs(dy);
  const float extent = alongX ? dx : dy;
  if (dx == 0 && dy == 0) return false;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint v = m_vertices.GetAt(i);
    const double d = DistanceToSegmentWithin(v, start, original, bestDistance, nullptr, 0);
    if (d > bestDistance) continue;
    const double ratio = ((alongX ? v.x - start.x : v.y - start.y)) / static_cast<double>(extent);
    // The vertex's offset is magnified by 1 / ratio at the end, so vertices behind the start or in
    // the first tenth are ignored; they could throw the end far off or turn it round.
    if (ratio > 0.1) {
      bestDistance = d;
      end.x = static_cast<float>(start.x + (v.x - start.x) / ratio);
      end.y = static_cast<float>(start.y + (v.y - start.y) / ratio);
      moved = true;
    }
  }
  return moved;
}

// Tries ever more specific places and takes the first that works: the centroid of a triangle, the
// middle between the leftmost and rightmost vertex, then points near single corners. On failure
// out is unchanged.
bool CPolyShape::GetLabelPoint(RPoint& out) const {
  const int n = m_vertices.GetSize();
  if (n == 0) return false;
  if (n == 3) {
    float x = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
      x += m_vertices.GetAt(i).x;
      y += m_vertices.GetAt(i).y;
    }
    out = RPoint{x * 0.33333334f, y * 0.33333334f};
    return true;
  }
  RPoint left{}, right{};
  if (FindLeftmostVertex(&left) >= 0 && FindRightmostVertex(&right) >= 0) {
    const RPoint mid{(left.x + right.x) * 0.5f, (left.y + right.y) * 0.5f};
    if (IsPointInside(mid)) {
      out = mid;
      return true;
    }
  }
  int widest = -1;
  // The chord between two neighbours of a corner lies within a convex outline, so no inside test
  // is made. The check on widest is needed because IsConvex can return true without naming a
  // corner.
  if (n > 3 && IsConvex(&widest) && widest >= 0) {
    const RPoint a = GetPoint(widest - 1), b = GetPoint(widest + 1);
    out = RPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const RPoint a = GetPoint(i), b = GetPoint(i + 2);
    const RPoint mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    if (IsPointInside(mid)) {
      out = mid;
      return true;
    }
  }
  for (int i = 0; i < n; ++i) {
    const RPoint a = GetPoint(i), b = GetPoint(i + 1), c = GetPoint(i + 2);
    // This point is halfway between corner b and the middle of a-c, for outlines where that middle
    // falls outside. For (0,0), (4,4), (8,0) it is (4,2).
    const RPoint q{0.25f * a.x + 0.5f * b.x + 0.25f * c.x, 0.25f * a.y + 0.5f * b.y + 0.25f * c.y};
    if (IsPointInside(q)) {
      out = q;
      return true;
    }
  }
  if (!theLabelMessageShown) ShowMessageId(33256);
  theLabelMessageShown = true;
  return false;
}

// Returns the index of the new vertex, or -1 when no edge is within the pick tolerance or a vertex
// is too near.
int CPolyShape::InsertPointOnNearestEdge(float x, float y) {
  SetModified(true);
  const int n = m_vertices.GetSize();
  const RPoint p{x, y};
  double best = 1e30;
  int edgeEnd = -1;
  RPoint foot{};
  // Starting from the last vertex makes the closing edge the one that ends at index 0.
  RPoint prev = n ? m_vertices.GetAt(n - 1) : RPoint{};
  for (int i = 0; i < n; ++i) {
    const RPoint v = m_vertices.GetAt(i);
    RPoint candidate{};
    const double d = DistanceToSegmentWithin(p, prev, v, KaldePickTolerance, &candidate, 0);
    if (d <= KaldePickTolerance && d < best) {
      best = d;
      edgeEnd = i;
      foot = candidate;
    }
    prev = v;
  }
  if (edgeEnd < 0) return -1;
  for (int i = 0; i < n; ++i) {
    const RPoint v = m_vertices.GetAt(i);
    // The test uses the foot on the edge, where the vertex would go, and not the point passed in.
    if (Distance2D(v.x, v.y, foot.x, foot.y) < KaldePickTolerance) {
      ShowMessageId(33309);
      return -1;
    }
  }
  InsertPoint(foot.x, foot.y, edgeEnd);
  return edgeEnd;
}

double CPolyShape::GetRelativeX(int i) const {
  return ToDisplayUnits(GetPoint(i).x - (m_document ? m_document->m_originX : 0.0f), 30, -1);
}

double CPolyShape::GetRelativeY(int i) const {
  return ToDisplayUnits(GetPoint(i).y - (m_document ? m_document->m_originY : 0.0f), 30, -1);
}

CPolyShape::DevicePoint CPolyShape::GetDevicePoint(int i) const {
  const RPoint p = GetPoint(i);
  std::int32_t logical[1][2] = {{0, 0}};
  if (m_document) {
    m_document->MapToLogical(&p, logical, 1, nullptr);
  } else {
    // A shape without a document borrows the mapping of a default one, built for this call alone.
    CKaldeDoc defaults;
    defaults.MapToLogical(&p, logical, 1, nullptr);
  }
  return DevicePoint{logical[0][0], logical[0][1]};
}

void CPolyShape::AddDevicePoint(const DevicePoint& point, bool markModified) {
  const std::int32_t logical[1][2] = {{point.x, point.y}};
  RPoint model{};
  if (m_document) {
    m_document->GridToWorld(logical, &model, 1);
  } else {
    model = RPoint{point.x * 0.1f, point.y * 0.1f};
  }
  AddPoint(model.x, model.y, false, markModified);
}

// Pulls corner towards corner1 until no vertex or edge crossing taken lies strictly between them
// on either axis. From (0,0) to (10,10), vertex (6,4) gives (6,4); then (3,8) lowers x to 3 but
// leaves y at 4. Candidates are gathered from the full box of corner1 and corner2, not the
// shrinking one.
void CPolyShape::ClampBoxCorner(const RPoint& corner1, const RPoint& corner2, RPoint& corner) const {
  const float left = std::min(corner1.x, corner2.x), right = std::max(corner1.x, corner2.x);
  const float bottom = std::min(corner1.y, corner2.y), top = std::max(corner1.y, corner2.y);
  auto strictlyBetween = [](float v, float a, float b) { return v > std::min(a, b) && v < std::max(a, b); };
  auto take = [&](const RPoint& c) {
    if (strictlyBetween(c.x, corner1.x, corner.x)) corner.x = c.x;
    if (strictlyBetween(c.y, corner1.y, corner.y)) corner.y = c.y;
  };
  const FloatPoint sides[4][2] = {{{left, bottom}, {right, bottom}},
                                  {{right, bottom}, {right, top}},
                                  {{right, top}, {left, top}},
                                  {{left, top}, {left, bottom}}};
  const int n = GetPointCount();
  for (int i = 0; i < n; ++i) {
    const RPoint a = GetPoint(i);
    if (a.x > left && a.x < right && a.y > bottom && a.y < top) take(a);
    if (n < 2 || (i == n - 1 && !IsClosed() && !IsMaterialType())) continue;
    const RPoint b = GetPoint(i + 1);
    for (const auto& side : sides) {
      FloatPoint crossing{};
      if (IntersectSegments(FloatPoint{a.x, a.y}, FloatPoint{b.x, b.y}, side[0], side[1], &crossing, nullptr, 0) < 0 &&
          std::isfinite(crossing.x) && std::isfinite(crossing.y))
        take(RPoint{static_cast<float>(crossing.x), static_cast<float>(crossing.y)});
    }
  }
}

// Searches the document's segments of the given side that coincide with an edge of this shape, in
// either direction. Of several, the one whose reference point is farthest from its own second end
// wins; reference points within 0.01 of each other count as equal and the earlier stays. Returns 0
// on success, else -1 with point unchanged.
int CPolyShape::FindCavitySidePoint(RPoint& point, int side) const {
  if (!m_document) return -1;
  const int n = GetPointCount();
  const CPolyBC* taken = nullptr;
  for (int i = 0; i < n && n >= 2; ++i) {
    const RPoint a = GetPoint(i), b = GetPoint(i + 1);
    for (const auto& shape : m_document->Shapes()) {
      const auto* segment = dynamic_cast<const CPolyBC*>(shape.get());
      if (!segment || segment->IsDeleted() || segment->GetPointCount() < 2) continue;
      if (!segment->HasType6Condition() || segment->GetCavitySide() != side) continue;
      const RPoint p = segment->GetPoint(0), q = segment->GetPoint(1);
      const double t = KaldeTolerance;
      const bool along = Distance2D(p.x, p.y, a.x, a.y) <= t && Distance2D(q.x, q.y, b.x, b.y) <= t;
      const bool against = Distance2D(p.x, p.y, b.x, b.y) <= t && Distance2D(q.x, q.y, a.x, a.y) <= t;
      if (!along && !against) continue;
      if (!taken) {
        taken = segment;
        continue;
      }
      const RPoint r = segment->GetReferencePoint(), current = taken->GetReferencePoint();
      if (std::fabs(r.x - current.x) < 0.01f && std::fabs(r.y - current.y) < 0.01f) continue;
      const RPoint end = segment->GetPoint(1), takenEnd = taken->GetPoint(1);
      if (Distance2D(r.x, r.y, end.x, end.y) > Distance2D(current.x, current.y, takenEnd.x, takenEnd.y)) taken = segment;
    }
  }
  if (!taken) return -1;
  point = taken->GetReferencePoint();
  return 0;
}

// Corrects a planned move so that one vertex of this shape lands on another shape. For a vertex at
// (1,1) moved by (3,0) and a target at (4.2,1), the offset becomes (3.2,0). If nothing is closer
// than limit, the move and limit come back unchanged.
RPoint CPolyShape::FindSnapOffset(float dx, float dy, double& limit) const {
  RPoint result{dx, dy};
  if (!m_document) return result;
  double best = limit;
  bool found = false;
  // Edges are tried only if no vertex was within the limit, so a vertex 0.8 away wins over an edge
  // 0.1 away when the limit is 1.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (int i = 0; i < GetPointCount(); ++i) {
      const RPoint v = GetPoint(i);
      const float px = v.x + dx, py = v.y + dy;
      for (const auto& other : m_document->Shapes()) {
        if (other.get() == this || other->IsDeleted()) continue;
        const int n = other->GetPointCount();
        for (int j = 0; j < n; ++j) {
          RPoint target = other->GetPoint(j);
          if (pass == 1) {
            // The nearest point of edge j to j + 1 (the closing edge only of a closed outline).
            if (n < 2 || (j == n - 1 && !other->IsMaterialType())) continue;
            const RPoint a = other->GetPoint(j), b = other->GetPoint(j + 1);
            const double sx = b.x - static_cast<double>(a.x), sy = b.y - static_cast<double>(a.y);
            const double l2 = sx * sx + sy * sy;
            // An edge of no length would divide by zero; its start point is used instead. The
            // clamp then keeps the target on the edge itself and off its extension.
            double t = l2 > 0 ? ((px - a.x) * sx + (py - a.y) * sy) / l2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            target = RPoint{static_cast<float>(a.x + t * sx), static_cast<float>(a.y + t * sy)};
          }
          const double d = DistanceBounded(px, py, target.x, target.y, best);
          if (d < best) {
            best = d;
            result = RPoint{dx + (target.x - px), dy + (target.y - py)};
            found = true;
          }
        }
      }
    }
  }
  if (found) limit = best;
  return result;
}
