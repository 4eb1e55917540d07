// What the document asks each shape while it checks, snaps and removes shapes: the removal
// notice, the edge test, the boundary check with its coverage of edges, the edge problems,
// and the ordering of a shape's two side segments.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/PlaneGeometry.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeShapeView.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyShape.h"

namespace {

// The comparison step of two model points: 1e-4 mm, widened by a few float steps of the
// largest coordinate so that points read in single precision still agree.
double ComparisonStep(const RPoint& a, const RPoint& b) {
  const double largest = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
  return 1e-4 + 4.0 * FLT_EPSILON * largest;
}

bool Agree(const RPoint& p, const RPoint& q, double step) {
  return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.y) - q.y) <= step;
}

// The number of edges of a shape: a closed outline closes on vertex 0, an open one does not.
int EdgeCount(const CPolyShape& s) {
  const int n = s.GetPointCount();
  if (n < 2) return 0;
  return s.IsClosed() || s.IsMaterialType() ? n : n - 1;
}

// Collects the stretch [t0, t1] of the edge a-b (t from 0 at a to 1 at b) that the segment c-d
// lies along, when c-d is collinear with a-b within step.
void AddCoverage(const RPoint& a, const RPoint& b, const RPoint& c, const RPoint& d, double step,
                 std::vector<std::pair<double, double>>& covered) {
  const double sx = b.x - static_cast<double>(a.x), sy = b.y - static_cast<double>(a.y);
  const double length = std::hypot(sx, sy);
  if (length <= step) return;
  auto across = [&](const RPoint& p) { return std::fabs((p.x - a.x) * sy - (p.y - a.y) * sx) / length; };
  if (across(c) > step || across(d) > step) return;
  auto along = [&](const RPoint& p) { return ((p.x - a.x) * sx + (p.y - a.y) * sy) / (length * length); };
  double t0 = along(c), t1 = along(d);
  if (t0 > t1) std::swap(t0, t1);
  t0 = std::max(t0, 0.0);
  t1 = std::min(t1, 1.0);
  if (t1 > t0) covered.emplace_back(t0, t1);
}

// True when the stretches cover the whole edge (gaps no longer than step / length).
bool CoversEdge(std::vector<std::pair<double, double>>& covered, double slack) {
  std::sort(covered.begin(), covered.end());
  double reached = 0;
  for (const auto& [t0, t1] : covered) {
    if (t0 > reached + slack) return false;
    reached = std::max(reached, t1);
  }
  return reached >= 1 - slack;
}

}  // namespace

void CPolyShape::NotifyRemoval(IKaldeShapeView* view) const {
  if (view) view->EraseShape(*this);
}

bool CPolyShape::IsExcludedFromMeshing() const { return IsMaterialType() ? IsDegenerate() : IsShadowed(); }

bool CPolyShape::SnapPointsToVertices(RPoint& a, RPoint& b, double& bestA, double& bestB) {
  bool moved = false;
  double distance = 0;
  // FindNearestVertex takes only a vertex strictly closer than the limit it is given.
  if (FindNearestVertex(a, static_cast<float>(bestA), true, false, &distance, false)) {
    bestA = distance;
    moved = true;
  }
  if (FindNearestVertex(b, static_cast<float>(bestB), true, false, &distance, false)) {
    bestB = distance;
    moved = true;
  }
  return moved;
}

bool CPolyShape::HasEdge(const RPoint& a, const RPoint& b, bool otherDirectionOnly) const {
  const double step = ComparisonStep(a, b);
  for (int i = 0; i < EdgeCount(*this); ++i) {
    const RPoint p = GetPoint(i), q = GetPoint(i + 1);
    if (Agree(p, b, step) && Agree(q, a, step)) return true;
    if (!otherDirectionOnly && Agree(p, a, step) && Agree(q, b, step)) return true;
  }
  return false;
}

bool CPolyShape::CheckBoundary(std::vector<std::pair<RPoint, RPoint>>* uncovered) const {
  if (!m_document) return true;
  const bool material = IsMaterialType();
  bool passed = true;
  for (int i = 0; i < EdgeCount(*this); ++i) {
    const RPoint a = GetPoint(i), b = GetPoint(i + 1);
    const double step = ComparisonStep(a, b);
    const double length = std::hypot(b.x - static_cast<double>(a.x), b.y - static_cast<double>(a.y));
    if (length <= step) continue;  // an edge of no length is an edge problem, not a boundary one
    std::vector<std::pair<double, double>> covered;
    for (const auto& other : m_document->Shapes()) {
      if (other.get() == this || other->IsDeleted() || other->IsExcludedFromMeshing()) continue;
      // A polygon's edge is bounded by its neighbours and by boundary segments; a segment only
      // by the polygons it lies on.
      if (!other->IsMaterialType() && !(material && other->IsBCSegment())) continue;
      for (int j = 0; j < EdgeCount(*other); ++j) AddCoverage(a, b, other->GetPoint(j), other->GetPoint(j + 1), step, covered);
    }
    if (!CoversEdge(covered, step / length)) {
      passed = false;
      if (uncovered) uncovered->emplace_back(a, b);
    }
  }
  return passed;
}

bool CPolyShape::HasEdgeProblem() const {
  // Repeated vertices (a closing vertex that repeats the first one included) are dropped
  // first: they make no edge and no problem of their own.
  const bool closed = IsClosed() || IsMaterialType();
  std::vector<RPoint> points;
  for (int i = 0; i < GetPointCount(); ++i) {
    const RPoint p = GetPoint(i);
    if (points.empty() || !Agree(points.back(), p, ComparisonStep(points.back(), p))) points.push_back(p);
  }
  if (closed && points.size() > 1 && Agree(points.front(), points.back(), ComparisonStep(points.front(), points.back())))
    points.pop_back();
  const int n = static_cast<int>(points.size());
  if (n < (closed ? 3 : 2)) return GetPointCount() > 0;  // collapsed to a point (or a line)
  const int edges = closed ? n : n - 1;
  auto at = [&](int i) { return points[static_cast<std::size_t>(i % n)]; };
  for (int i = 0; i < edges; ++i)
    for (int j = i + 1; j < edges; ++j) {
      const bool neighbours = j == i + 1 || (closed && i == 0 && j == edges - 1);
      const int code = IntersectSegments(at(i), at(i + 1), at(j), at(j + 1), nullptr, nullptr, 0);
      // Neighbours share a vertex: only folding back onto each other is a problem. Other edges
      // may not cross, overlap or touch.
      if (neighbours ? code == -3 : (code == -2 || code == -3 || code == 1 || code == 2)) return true;
    }
  return false;
}

void CPolyShape::FillSidePoints(const RPoint side1[2], const RPoint side2[2], RPoint& a1, RPoint& b1, RPoint& a2,
                                RPoint& b2) const {
  a1 = side1[0];
  b1 = side1[1];
  // Side 1 runs the way the outline does: its first end is the start of the edge it lies on.
  for (int i = 0; i < EdgeCount(*this); ++i) {
    const RPoint p = GetPoint(i), q = GetPoint(i + 1);
    const double step = ComparisonStep(p, q);
    std::vector<std::pair<double, double>> covered;
    AddCoverage(p, q, side1[0], side1[1], step, covered);
    if (covered.empty()) continue;
    const double sx = q.x - static_cast<double>(p.x), sy = q.y - static_cast<double>(p.y);
    const double t0 = (side1[0].x - p.x) * sx + (side1[0].y - p.y) * sy;
    const double t1 = (side1[1].x - p.x) * sx + (side1[1].y - p.y) * sy;
    if (t1 < t0) std::swap(a1, b1);
    break;
  }
  // Side 2 follows the same direction: its first end is the one nearer the first end of side 1.
  const double d0 = std::hypot(side2[0].x - static_cast<double>(a1.x), side2[0].y - static_cast<double>(a1.y));
  const double d1 = std::hypot(side2[1].x - static_cast<double>(a1.x), side2[1].y - static_cast<double>(a1.y));
  a2 = d0 <= d1 ? side2[0] : side2[1];
  b2 = d0 <= d1 ? side2[1] : side2[0];
}
