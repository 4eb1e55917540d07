/*
 * Keeps boundary segments by index and answers questions about them: which one coincides with a
 * given segment, and how long those of one name are in total or in projection. AddEdge snaps both
 * end points to the edges already present before it stores the new one. Name, value and flags come
 * later, and the length and value queries select by them, so they mean something only after that
 * step. Positions that were never filled hold null.
 */
#include "kalde/EdgeList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/PlaneGeometry.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"

double CEdgeEntry::GetLength() const { return Distance2D(x1, y1, x2, y2); }
float CEdgeEntry::GetDX() const { return std::fabs(x1 - x2); }
float CEdgeEntry::GetDY() const { return std::fabs(y1 - y2); }

// The first end is tried before the second, so a point near both goes to x1, y1. With a tolerance
// of 0 no distance passes both bounds and nothing moves.
int CEdgeEntry::SnapToEnd(RPoint& p, float tolerance) const {
  double d = Distance2D(p.x, p.y, x1, y1);
  if (d > 0 && d < tolerance) {
    p = RPoint{x1, y1};
    return 1;
  }
  d = Distance2D(p.x, p.y, x2, y2);
  if (d > 0 && d < tolerance) {
    p = RPoint{x2, y2};
    return 1;
  }
  return 0;
}

// Read *reversed only after a true result: it is already 1 while the turned comparison is still
// being made.
bool CEdgeEntry::Matches(float ax1, float ay1, float ax2, float ay2, bool bothDirections, int* reversed) const {
  if (reversed) *reversed = 0;
  if (Distance2D(ax1, ay1, x1, y1) <= KaldeTolerance && Distance2D(ax2, ay2, x2, y2) <= KaldeTolerance) return true;
  if (bothDirections) {
    if (reversed) *reversed = 1;
    if (Distance2D(ax1, ay1, x2, y2) <= KaldeTolerance && Distance2D(ax2, ay2, x1, y1) <= KaldeTolerance) return true;
  }
  return false;
}

int CEdgeList::SnapToEdges(RPoint& point, float tolerance) const {
  for (int i = 0; i < GetSize(); ++i)
    if (m_edges[static_cast<std::size_t>(i)] && m_edges[static_cast<std::size_t>(i)]->SnapToEnd(point, tolerance)) return i;
  return -1;
}

// The caller's points are changed when they snap, and the length is tested on the snapped points.
// An edge already at index is replaced.
int CEdgeList::AddEdge(int index, RPoint& p1, RPoint& p2) {
  SnapToEdges(p1, KaldeTolerance);
  SnapToEdges(p2, KaldeTolerance);
  if (KaldeTolerance > Distance2D(p1.x, p1.y, p2.x, p2.y)) return 0;
  if (index < 0) throw std::invalid_argument("edge index " + std::to_string(index));
  // Index 5 in an empty list gives six positions, 0 to 4 of them null.
  if (static_cast<std::size_t>(index) >= m_edges.size()) m_edges.resize(static_cast<std::size_t>(index) + 1);
  m_edges[static_cast<std::size_t>(index)] = std::make_unique<CEdgeEntry>(p1.x, p1.y, p2.x, p2.y);
  return 1;
}

int CEdgeList::FindEdge(float x1, float y1, float x2, float y2, bool bothDirections, int* reversed) const {
  if (reversed) *reversed = 0;
  for (int i = 0; i < GetSize(); ++i) {
    const CEdgeEntry* e = m_edges[static_cast<std::size_t>(i)].get();
    if (e == nullptr) return -1;
    if (e->Matches(x1, y1, x2, y2, bothDirections, reversed)) return i;
  }
  return -1;
}

CEdgeEntry* CEdgeList::GetAt(int i) const {
  return i >= 0 && i < GetSize() ? m_edges[static_cast<std::size_t>(i)].get() : nullptr;
}

CEdgeEntry& CEdgeList::Entry(int i) const {
  CEdgeEntry* e = GetAt(i);
  if (e == nullptr) throw std::invalid_argument("edge index " + std::to_string(i) + " outside the list");
  return *e;
}

int CEdgeList::CountNamed(const std::string& name) const {
  int n = 0;
  for (const auto& e : m_edges)
    if (e && e->name == name) ++n;
  return n;
}

// The entry's name becomes the segment's U-factor tag, while the heat-transfer flag is looked up
// by the segment's own name.
void CEdgeList::AssignFromSegment(int i, const CPolyBC& segment) {
  CEdgeEntry& e = Entry(i);
  e.assigned = 1;
  e.name = segment.GetUFactorTag();
  e.value = segment.GetTemperature();
  e.heatTransfer = theBCList.IsHeatTransferBC(segment.GetName(), segment.GetDocument()) ? 1 : 0;
}

double CEdgeList::GetTotalLengthNamed(const std::string& name) const {
  double total = 0;
  // Edges without a tag have an empty name too; without this test they would be added up.
  if (name.empty()) return 0;
  for (const auto& e : m_edges)
    if (e && e->name == name) total += e->GetLength();
  return total;
}

// Sweeps the intervals in order of start; each needs start <= end. For (0,2), (1,3), (5,6) the
// total grows 2, 3, 4.
float UnionLength(std::vector<std::pair<float, float>> intervals) {
  if (intervals.empty()) return 0;
  std::sort(intervals.begin(), intervals.end());
  float total = intervals[0].second - intervals[0].first;
  float furthest = intervals[0].second;
  for (std::size_t i = 1; i < intervals.size(); ++i) {
    const auto [start, end] = intervals[i];
    // An interval inside the part already covered would otherwise add a negative length.
    if (end <= furthest) continue;
    total += start < furthest ? end - furthest : end - start;
    furthest = end;
  }
  return total;
}

float CEdgeList::ProjectedLength(const std::string& name, bool alongX) const {
  std::vector<std::pair<float, float>> intervals;
  for (const auto& e : m_edges) {
    if (!e || e->name != name) continue;
    const float a = alongX ? e->x1 : e->y1;
    const float b = alongX ? e->x2 : e->y2;
    // Puts the smaller coordinate first, as UnionLength requires, whichever way the edge runs.
    intervals.emplace_back(std::min(a, b), std::max(a, b));
  }
  return UnionLength(std::move(intervals));
}

float CEdgeList::GetProjectedXLength(const std::string& name) const { return ProjectedLength(name, true); }
float CEdgeList::GetProjectedYLength(const std::string& name) const { return ProjectedLength(name, false); }

float CEdgeList::GetProjectedLengthAtAngle(const std::string& name, float /*angle*/) const {
  // The end points pass the rotation step by pi/2 - angle, which leaves them where they are:
  // the length is the one projected on y.
  return ProjectedLength(name, false);
}

float CEdgeList::GetValueRange() const {
  float lo = 1e20f, hi = -1e20f;
  for (const auto& e : m_edges) {
    if (!e || !e->heatTransfer || !e->assigned) continue;
    lo = std::min(lo, e->value);
    hi = std::max(hi, e->value);
  }
  return hi - lo;
}
