// Repair of a shape's geometry (coincident points, vertices touching edges) and the
// registration of its edges in the document's edge list, optionally written as boundary
// elements.
#include <cmath>
#include <ostream>
#include <string>

#include "base/MessageRoutines.h"
#include "geometry/PlaneGeometry.h"
#include "kalde/EdgeList.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyShape.h"

namespace {
// Compares the vertices pair by pair; a distance of exactly tol does not count as close, and fewer
// than two vertices give false.
bool HasCloseVertices(const CRPArray& v, double tol) {
  for (int a = 0; a < v.GetSize(); ++a)
    for (int b = a + 1; b < v.GetSize(); ++b) {
      const RPoint p = v.GetAt(a), q = v.GetAt(b);
      if (DistanceBounded(p.x, p.y, q.x, q.y, tol) < tol) return true;
    }
  return false;
}
}  // namespace

// Looks for exact duplicates of a vertex within the polygon, then for a match in collected.
// Because ask and action are references, one answer also governs later calls given the same
// variables: -1 stops, 0 only marks, another value moves the vertex onto the collected point. The
// result is -1 when a move was undone or a duplicate was met with action 1; a move that stands
// leaves it unchanged.
int CPolyShape::CheckCoincidentPoints(CRPArray& collected, CRPArray& marked, int& ask, int& action) {
  CRPArray saved;
  saved.Copy(m_vertices);
  const double tol = KaldeTolerance;
  int result = 0;
  const int n = m_vertices.GetSize();
  for (int k = 0; k < n; ++k) {
    const RPoint s = m_vertices.GetAt(k);
    for (int j = k + 1; j < n; ++j) {
      const RPoint q = m_vertices.GetAt(j);
      if (Distance2D(s.x, s.y, q.x, q.y) != 0.0) continue;
      if (ask) {
        ShowMessageWithTitle("Points of the polygon (ID=" + std::to_string(m_id) +
                                 ") overlap, which will be highlighted in red",
                             nullptr);
        // Action 0 also settles the matches in collected further down: with ask cleared they are
        // marked without a question and not moved.
        action = 0;
        ask = 0;
      }
      if (action == -1) return 0;
      marked.AddPoint(s.x, s.y);
      if (action == 1) result = -1;
    }
    int found = -1;
    if (collected.FindOrAddPoint(s.x, s.y, &found, KaldeMatchTolerance, true) != 2) continue;
    if (ask) {
      action = KaldeAskBeforeFixing && KaldeAskFixPoints ? KaldeAskFixPoints() : KaldeFixPointsAnswer;
      ask = 0;
    }
    if (action == -1) return 0;
    if (action == 0) {
      marked.AddPoint(s.x, s.y);
      continue;
    }
    const RPoint target = collected.GetAt(found);
    m_vertices.SetAt(k, target.x, target.y);
    // The move stands if the area is still at least tol squared and no two vertices are closer
    // than tol. With tol 0.1, an area of 0.005 is below 0.01 and the move is undone.
    if (!(tol * tol > std::fabs(RecomputeAreaValue())) && !HasCloseVertices(m_vertices, tol)) continue;
    // The move would make the polygon degenerate: put the vertex back and mark it instead.
    const RPoint back = saved.GetAt(k);
    m_vertices.SetAt(k, back.x, back.y);
    marked.AddPoint(s.x, s.y);
    result = -1;
  }
  return result;
}

// An empty polygon, or one with an area below tol squared, counts as coincident too.
bool CPolyShape::HasCoincidentVertices() const {
  const double tol = KaldeTolerance;
  if (tol * tol > std::fabs(RecomputeAreaValue()) || m_vertices.GetSize() == 0) return true;
  return HasCloseVertices(m_vertices, tol);
}

// Of the vertices within the tolerance of the segment, the one closest to start wins; without one
// the result is -1 and distance stays 1e20. With includeEnds false, vertices within the tolerance
// of either end are passed over.
int CPolyShape::FindVertexNearSegment(const RPoint& start, const RPoint& end, double* distance, bool includeEnds,
                                      bool checkAngle) const {
  double best = 1e20;
  if (distance) *distance = best;
  float box[4];
  GetFloatBounds(box);
  const float t = KaldeTolerance;
  // If both ends lie beyond the same side of the widened bounds, no vertex can touch the segment.
  // box[1] serves as the upper y and box[3] as the lower.
  if ((start.x < box[0] - t && end.x < box[0] - t) || (start.x > box[2] + t && end.x > box[2] + t) ||
      (start.y > box[1] + t && end.y > box[1] + t) || (start.y < box[3] - t && end.y < box[3] - t))
    return -1;
  int result = -1;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint v = m_vertices.GetAt(i);
    if (!(DistanceToSegmentWithin(v, start, end, t, nullptr, 0) < t)) continue;
    if (DistanceBounded(end.x, end.y, v.x, v.y, t) < t) {
      if (!includeEnds) continue;
    } else if (checkAngle) {
      const RPoint next = GetPoint(i + 1);
      double angle = 0;
      SignedAngleBetweenVectors(RPoint{start.x - v.x, start.y - v.y}, RPoint{next.x - v.x, next.y - v.y}, angle);
      // Near pi the margin is about 3.1416 * 5e-5 + 0.01 = 0.01016 radians, roughly 0.58 degrees.
      // A vertex whose angle is neither straight nor negative is passed over.
      const bool straight = std::fabs(angle - geometry::kPi) <= std::fabs(angle) * 5e-5 + 0.01;
      if (!straight && !(angle < 0)) continue;
    }
    const double f = DistanceBounded(start.x, start.y, v.x, v.y, best);
    if (best > f && (includeEnds || !(f < t))) {
      best = f;
      result = i;
    }
  }
  if (distance) *distance = best;
  return result;
}

void CPolyShape::InsertTouchingVertices() {
  const double t = KaldeTolerance;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    RPoint start = m_vertices.GetAt(i);
    const RPoint end = GetPoint(i + 1);
    for (;;) {
      double best = 1e20;
      bool found = false;
      if (m_document)
        for (const auto& other : m_document->Shapes()) {
          if (other.get() == this || other->IsDeleted() || (other->GetType() & 1) == 0) continue;
          double d = 0;
          const int v = other->FindVertexNearSegment(start, end, &d, false, false);
          if (v < 0) continue;
          const RPoint p = other->GetPoint(v);
          const double e = Distance2D(end.x, end.y, p.x, p.y);
          if (t < d && t < e && d < best) {
            best = d;
            found = true;
          }
        }
      if (!found) break;
      const double length = Distance2D(start.x, start.y, end.x, end.y);
      // The new vertex goes on the edge itself, at the found distance from start: on an edge from
      // (0, 0) to (10, 0), a distance of 4 gives (4, 0).
      const RPoint p{static_cast<float>(start.x + (end.x - start.x) * best / length),
                     static_cast<float>(start.y + (end.y - start.y) * best / length)};
      const int before = m_vertices.GetSize();
      m_document->SetModified(true, true);
      InsertPoint(p.x, p.y, i + 1);
      if (m_vertices.GetSize() == before) return;  // the vertex list is full
      // Edge i is now the remainder from the new vertex to the same end, so further touching
      // vertices are inserted in order along it.
      ++i;
      start = p;
    }
  }
}

int CPolyShape::RegisterEdges(CEdgeList& edges) const {
  int result = 0;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    RPoint a = m_vertices.GetAt(i);
    RPoint b = GetPoint(i + 1);
    // The edge is looked up with its ends swapped, because two polygons of the same winding run
    // along a shared edge in opposite directions.
    if (edges.FindEdge(b.x, b.y, a.x, a.y, false, nullptr) >= 0) continue;
    if (edges.AddEdge(edges.GetSize(), a, b)) result = -1;
  }
  return result;
}

// Without writing, the result tells whether an edge was already listed in the same direction; with
// writing, edges listed in the opposite direction are skipped and the result stays false. Both
// modes add edges to the document's list.
bool CPolyShape::WriteBoundaryEdges(CKaldeDoc& document, std::ostream* stream, int& counter, const RPoint& origin,
                                    bool writing, bool reverse) const {
  std::ios_base::fmtflags oldFlags{};
  std::streamsize oldPrecision = 0;
  if (writing && stream) {
    oldFlags = stream->flags();
    oldPrecision = stream->precision();
    stream->setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream->precision(7);
  }
  bool result = false;
  CEdgeList& edges = document.m_edgeList;
  const int n = m_vertices.GetSize();
  // Two points make one segment; closing the loop would visit it again backwards.
  const int edgeCount = n == 2 ? 1 : n;
  for (int i = 0; i < edgeCount; ++i) {
    RPoint first = m_vertices.GetAt(i);
    RPoint second = GetPoint(i + 1);
    if (reverse) std::swap(first, second);
    if (!writing) {
      if (edges.FindEdge(first.x, first.y, second.x, second.y, false, nullptr) >= 0) result = true;
    } else if (edges.FindEdge(second.x, second.y, first.x, first.y, false, nullptr) >= 0) {
      continue;
    }
    // The counter is both the position passed to the list and, after the increment, the number
    // written, so a rejected edge leaves no gap in the numbering.
    if (!edges.AddEdge(counter, first, second)) continue;
    ++counter;
    if (writing && stream && stream->good()) {
      const int code = document.m_elementCode;
      *stream << counter << " 2 2 " << code << ' ' << code << ' ' << code << " 0\n";
      *stream << (static_cast<double>(first.x) - origin.x) * 0.001 << ' '
              << (static_cast<double>(first.y) - origin.y) * 0.001 << ' '
              << (static_cast<double>(second.x) - origin.x) * 0.001 << ' '
              << (static_cast<double>(second.y) - origin.y) * 0.001 << '\n';
    }
  }
  if (writing && stream) {
    stream->flags(oldFlags);
    stream->precision(oldPrecision);
  }
  return result;
}
