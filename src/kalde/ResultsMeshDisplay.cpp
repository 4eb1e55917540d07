// Outline, colour flood and isotherms of a results mesh.
#include "kalde/ResultsMeshDisplay.h"

#include "kalde/Contour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Units.h"

namespace {

// The largest gap per axis at which two points count as one, and the largest difference at which
// two corner values count as equal.
constexpr double kTolerance = 2e-6;

// Compares the axes separately, so the accepted area is a square. Chaining depends on this slack:
// two elements work out the crossing on their shared edge separately and may differ by a rounding
// error.
bool SamePoint(const MeshPoint& a, const MeshPoint& b) {
  return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

// A column the node does not hold reads as 0.0, while the node index is not checked and must be
// valid for the mesh.
double NodeValue(const ResultsMesh& mesh, int node, int column) {
  const auto& values = mesh.Nodes()[static_cast<std::size_t>(node)].values;
  return column >= 0 && column < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(column)] : 0.0;
}

MeshPoint NodePoint(const ResultsMesh& mesh, int node) {
  const MeshNode& n = mesh.Nodes()[static_cast<std::size_t>(node)];
  return {n.x, n.y};
}

// A triangle stored as a quadrilateral repeats its third node.
bool IsTriangleAsQuad(const MeshElement& e) { return e.nodes.size() >= 4 && e.nodes[3] == e.nodes[2]; }

// Each end is chosen on its own. With data 12 to 48, an automatic maximum and a manual minimum of
// 20 the range becomes 20 to 48.
void SetRange(std::pair<double, double>& range, const std::pair<double, double>& data, bool automaticMaximum,
              float maximum, bool automaticMinimum, float minimum) {
  range.second = automaticMaximum ? data.second : maximum;
  range.first = automaticMinimum ? data.first : minimum;
}

void SetIsotherms(bool byCount, float interval, bool automaticHigh, float high, bool automaticLow, float low) {
  IsothermSettings& s = TheIsothermSettings();
  s.byCount = byCount;
  s.interval = interval;
  s.automaticHigh = automaticHigh;
  s.high = high;
  s.automaticLow = automaticLow;
  s.low = low;
}

}  // namespace

// The function-local static is built at the first call and lives until the program ends, so the
// reference stays valid. A change made through one mesh shows in the isotherms of the others at
// their next drawing.
IsothermSettings& TheIsothermSettings() {
  static IsothermSettings settings;
  return settings;
}

// ---- Settings ----

void ShowMeshOutline(ResultsMesh& mesh) { mesh.m_displayMode = 0; }
// Mode 999 draws no lines, but DrawResultsMesh still paints the flood of column 0 when
// m_colourFlood is on.
void ShowMeshNothing(ResultsMesh& mesh) { mesh.m_displayMode = 999; }
void ShowMeshIsotherms(ResultsMesh& mesh, bool byCount, float interval, bool automaticHigh, float high,
                       bool automaticLow, float low) {
  mesh.m_displayMode = 1;
  SetIsotherms(byCount, interval, automaticHigh, high, automaticLow, low);
}
// Modes 2 and 3 take no isotherm settings; they draw with whatever the last call of
// ShowMeshIsotherms or ShowMeshIsotherms4 left in the shared settings.
void ShowMeshIsotherms2(ResultsMesh& mesh) { mesh.m_displayMode = 2; }
void ShowMeshIsotherms3(ResultsMesh& mesh) { mesh.m_displayMode = 3; }
void ShowMeshIsotherms4(ResultsMesh& mesh, bool byCount, float interval, bool automaticHigh, float high,
                        bool automaticLow, float low) {
  mesh.m_displayMode = 4;
  SetIsotherms(byCount, interval, automaticHigh, high, automaticLow, low);
}
// Sets the range of column 0 alone. The limits are worked out here and stored, not at drawing
// time, so automatic limits follow m_dataRange as it stands at this call.
void SetMeshFlood(ResultsMesh& mesh, bool on, bool automaticMaximum, float maximum, bool automaticMinimum,
                  float minimum) {
  mesh.m_colourFlood = on;
  if (!mesh.m_displayRange.empty() && !mesh.m_dataRange.empty())
    SetRange(mesh.m_displayRange[0], mesh.m_dataRange[0], automaticMaximum, maximum, automaticMinimum, minimum);
}
// Works on column 3, the one mode 5 floods. m_colourFlood is left as it was, because mode 5 paints
// without asking for it.
void ShowMeshFlood3(ResultsMesh& mesh, bool automaticMaximum, float maximum, bool automaticMinimum, float minimum) {
  mesh.m_displayMode = 5;
  if (mesh.m_displayRange.size() > 3 && mesh.m_dataRange.size() > 3)
    SetRange(mesh.m_displayRange[3], mesh.m_dataRange[3], automaticMaximum, maximum, automaticMinimum, minimum);
}
void ShowMeshSecondWindow(ResultsMesh& mesh) { mesh.m_displayMode = 6; }

// Clamps to the ends of the display range: with 10 to 30 the value 25 gives 15 / 20 = 0.75, 5
// gives 0 and 40 gives 1. A range of no width gives 0 for a value equal to it, which avoids
// dividing by zero.
double ResultsMesh::GetRangeFraction(double value, int column) const {
  if (column < 0 || column >= static_cast<int>(m_displayRange.size())) return 0.0;
  const auto [low, high] = m_displayRange[static_cast<std::size_t>(column)];
  if (value < low) return 0.0;
  if (value > high) return 1.0;
  return high > low ? (value - low) / (high - low) : 0.0;
}

// ---- Pieces ----

int IsElementVisible(const double window[4], const MeshPoint* points, int count) {
  // Without points there is no box to start from, and points[0] must not be read.
  if (count <= 0) return 0;
  double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
  for (int i = 1; i < count; ++i) {
    xmin = std::min(xmin, points[i].x);
    xmax = std::max(xmax, points[i].x);
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // The window is ordered xmin, xmax, ymin, ymax. Comparing boxes is a coarse test: a slanted
  // element near a window corner may pass although no part of it is inside.
  if (window[0] >= xmax || window[1] <= xmin || window[2] >= ymax || window[3] <= ymin) return 0;
  return 1;
}

// Both ends count as within, so a level equal to the smallest or greatest value is still looked
// at.
bool IsValueWithin(double x, const double* values, int count) {
  if (count <= 0) return false;
  const auto [lo, hi] = std::minmax_element(values, values + count);
  return *lo <= x && x <= *hi;
}

int FindLevelCrossing(const int edges[3][2], double level, const double* values, const MeshPoint* points,
                      MeshPoint& p, MeshPoint& q) {
  int found = 0;
  for (int k = 0; k < 3; ++k) {
    const int a = edges[k][0], b = edges[k][1];
    const double va = values[a], vb = values[b];
    // The edge is crossed when the level lies between its end values, ends included. This also
    // keeps t below within 0 to 1.
    if (level < std::min(va, vb) || level > std::max(va, vb)) continue;
    // An edge of equal values at the level has no single crossing point. The edge itself becomes
    // the segment, and the division by vb - va is avoided.
    if (std::fabs(vb - va) <= kTolerance) {
      p = points[a];
      q = points[b];
      return 1;
    }
    // Linear interpolation along the edge: values 10 and 30 with level 15 give t = 0.25, a quarter
    // of the way from a to b.
    const double t = (level - va) / (vb - va);
    const MeshPoint x{(1 - t) * points[a].x + t * points[b].x, (1 - t) * points[a].y + t * points[b].y};
    if (found == 0) {
      p = x;
      found = 1;
    } else {
      q = x;
      return SamePoint(p, q) ? 0 : 1;
    }
  }
  return 0;
}

std::vector<double> IsothermLevels(const ResultsMesh& mesh, int column, int levelCount, int& decimals) {
  decimals = 0;
  if (column < 0 || column >= static_cast<int>(mesh.m_dataRange.size())) return {};
  if (mesh.Groups().empty() || mesh.Groups()[0].elements.empty()) return {};
  const IsothermSettings& s = TheIsothermSettings();
  const auto [min, max] = mesh.m_dataRange[static_cast<std::size_t>(column)];
  // Automatic ends are drawn in by one percent of the data range, since a level exactly at the
  // minimum or maximum would touch the mesh at little more than a point. Data 0 to 100 gives
  // levels from 1 to 99.
  const double r = (max - min) * 0.01;
  const double lo = s.automaticLow ? min + r : s.low;
  const double hi = s.automaticHigh ? max - r : s.high;
  // Refuses a span too small to divide, measured against the size of the high end: for hi = 100
  // the span must exceed 0.015.
  if (std::fabs(hi) * 5e-5 + 0.01 >= std::fabs(hi - lo)) return {};
  double step = 0;
  int n = 0;
  if (s.byCount) {
    if (levelCount < 2) return {};
    // The count includes both ends: five levels from 1 to 99 have four steps of 24.5, giving 1,
    // 25.5, 50, 74.5 and 99. Fewer than two levels would make the divisor zero or negative.
    step = (hi - lo) / (levelCount - 1);
    n = levelCount;
  } else {
    step = s.interval;
    // Written as a negation so that a NaN interval is refused along with zero and negative ones.
    if (!(step > 0)) return {};
    // The added half step rounds the number of steps to the nearest whole one when the count is
    // cut to an integer. From 0 to 20 in steps of 5 this is 22.5 / 5 + 1 = 5.5, so five levels.
    const double count = (hi - lo + step / 2) / step + 1;
    // Levels closer than the drawing can show are no isotherms.
    if (!(count >= 1) || count > 10000) return {};
    n = static_cast<int>(count);
  }
  decimals = step < 5 || !s.byCount ? 1 : 0;
  std::vector<double> levels;
  // A manual high end is used as the last level exactly as entered, not as the sum of steps, which
  // may miss it through rounding or an interval that does not divide the span.
  for (int j = 0; j < n; ++j) levels.push_back(j == n - 1 && !s.automaticHigh ? s.high : lo + j * step);
  return levels;
}

// Treats each element as one triangle or as a fan of four and collects at most one segment from
// each triangle. The segments come in element order, unconnected; ChainContourList joins them.
std::vector<std::pair<MeshPoint, MeshPoint>> LevelSegments(const ResultsMesh& mesh, int column, double level) {
  std::vector<std::pair<MeshPoint, MeshPoint>> segments;
  for (const MeshElementGroup& g : mesh.Groups()) {
    for (const MeshElement& e : g.elements) {
      if (e.nodes.size() < 3) continue;
      MeshPoint points[5];
      double values[5];
      // Nodes after the fourth are not used, and a triangle stored as a quadrilateral drops its
      // repeated node, which would otherwise add an edge of no length.
      const int corners = IsTriangleAsQuad(e) ? 3 : std::min<int>(4, static_cast<int>(e.nodes.size()));
      for (int i = 0; i < corners; ++i) {
        points[i] = NodePoint(mesh, e.nodes[static_cast<std::size_t>(i)]);
        values[i] = NodeValue(mesh, e.nodes[static_cast<std::size_t>(i)], column);
      }
      // This test holds for the fan below as well: the centre value is the mean of the corners and
      // so cannot lie outside their range.
      if (!IsElementVisible(mesh.m_view, points, corners) || !IsValueWithin(level, values, corners)) continue;
      MeshPoint p, q;
      if (corners == 3) {
        const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        if (FindLevelCrossing(edges, level, values, points, p, q)) segments.emplace_back(p, q);
        continue;
      }
      // Four triangles around the label point with the mean of the corners.
      points[4] = {e.label.p1.x, e.label.p1.y};
      values[4] = (values[0] + values[1] + values[2] + values[3]) / 4;
      for (int k = 0; k < 4; ++k) {
        const int a = k, b = (k + 1) % 4;
        const double three[3] = {values[a], values[b], values[4]};
        if (!IsValueWithin(level, three, 3)) continue;
        // The edges index into points and values, where 4 is the centre. Adjacent triangles of the
        // fan share the edge to the centre, so their segments meet there.
        const int edges[3][2] = {{a, b}, {b, 4}, {4, a}};
        if (FindLevelCrossing(edges, level, values, points, p, q)) segments.emplace_back(p, q);
      }
    }
  }
  return segments;
}

// A chain of n segments gives n + 1 points: the first p and then the q of each. The p of later
// segments is left out, as it matches the q before it within the tolerance. An empty contour gives
// no points.
std::vector<MeshPoint> Contour::GetPoints() const {
  std::vector<MeshPoint> points;
  if (GetHead() != nullptr) points.push_back(GetHead()->p);
  for (const ContourSegment* s = GetHead(); s != nullptr; s = s->next) points.push_back(s->q);
  return points;
}

// Empties the given list, moving its segments into new contours. Each contour starts with the
// first segment left and grows at both ends until a whole pass joins nothing. With 0-1, 2-3 and
// 1-2 the first pass skips 2-3 and takes 1-2, and the second pass then takes 2-3.
void ChainContourList(Contour& segments, ContourList& contours) {
  while (!segments.IsEmpty()) {
    auto* contour = new Contour;
    contours.Append(contour);
    contour->Append(segments.Unlink(segments.GetHead()));
    for (bool joined = true; joined && !segments.IsEmpty();) {
      joined = false;
      for (ContourSegment* s = segments.GetHead(); s != nullptr;) {
        // Must be read before the segment is moved, because its next pointer then belongs to the
        // contour's list.
        ContourSegment* following = s->next;
        // Read again for each candidate, since a join in this same pass moves one of the ends.
        const MeshPoint first = contour->GetHead()->p, last = contour->GetTail()->q;
        // The segment touches the start with its p, so it is turned round before it goes in front.
        // This keeps the q of each segment at the p of the next, which GetPoints relies on.
        if (SamePoint(s->p, first)) {
          segments.Unlink(s)->Reverse();
          contour->Prepend(s);
        } else if (SamePoint(s->q, first)) {
          contour->Prepend(segments.Unlink(s));
        } else if (SamePoint(s->p, last)) {
          contour->Append(segments.Unlink(s));
        } else if (SamePoint(s->q, last)) {
          segments.Unlink(s)->Reverse();
          contour->Append(s);
        } else {
          s = following;
          continue;
        }
        joined = true;
        s = following;
      }
    }
  }
}

std::vector<std::vector<MeshPoint>> ChainContours(std::vector<std::pair<MeshPoint, MeshPoint>> segments) {
  Contour list;
  for (const auto& [p, q] : segments) {
    auto* s = new ContourSegment;
    s->p = p;
    s->q = q;
    list.Append(s);
  }
  ContourList contours;
  ChainContourList(list, contours);
  std::vector<std::vector<MeshPoint>> points;
  for (const Contour* c = contours.GetHead(); c != nullptr; c = c->next) points.push_back(c->GetPoints());
  return points;
}

void DrawContourLevel(MeshSurface& surface, std::vector<std::pair<MeshPoint, MeshPoint>> segments, int levelIndex,
                      int decimals, double red, double green, double blue, double level) {
  char text[64];
  // The label is the level converted to display units, while the level itself stays in the mesh's
  // units for finding the contour.
  std::snprintf(text, sizeof text, "%.*f", decimals, ToDisplayUnits(level, 1, -1));
  int width = 0, height = 0;
  surface.GetTextExtent(text, width, height);
  Contour remaining;
  for (const auto& [p, q] : segments) {
    auto* s = new ContourSegment;
    s->p = p;
    s->q = q;
    remaining.Append(s);
  }
  ContourList contours;
  ChainContourList(remaining, contours);
  for (const Contour* chained = contours.GetHead(); chained != nullptr; chained = chained->next) {
    const std::vector<MeshPoint> contour = chained->GetPoints();
    std::vector<double> lengths;
    double total = 0;
    for (std::size_t i = 1; i < contour.size(); ++i) {
      surface.DrawLine(contour[i - 1].x, contour[i - 1].y, contour[i].x, contour[i].y, red, green, blue);
      // Lengths are taken in pixels because they are compared with the text width, also in pixels.
      // There is one length fewer than there are points.
      lengths.push_back(surface.PixelDistance(contour[i - 1].x, contour[i - 1].y, contour[i].x, contour[i].y));
      total += lengths.back();
    }
    // A contour hardly longer than its label is drawn without one: for a text 40 pixels wide it
    // must be longer than 50.
    if (width <= 0 || total <= 1.25 * width) continue;
    // Even levels aim for two labels and odd ones for one, less where the contour is short. With a
    // width of 40 and a length of 200 an even level gets 2. With a length of 100 it falls to 1,
    // then 0 by parity, and is raised back to 1.
    double c = levelIndex % 2 == 0 ? 2 : 1;
    if (total / (2.0 * width) < c) c = std::trunc(total / (2.0 * width));
    int labels = static_cast<int>(c);
    if (labels % 2 != levelIndex % 2) labels -= 1;
    labels = std::max(labels, 1);
    for (int k = 1; k <= labels; ++k) {
      // One label lands at the end of the contour. With two, the first lands at the middle and the
      // check at the foot of the loop stops before the one at the end.
      const double at = total * k / labels;
      double walked = 0;
      for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The last piece takes the label even if rounding leaves the walked sum just short of the
        // target.
        if (walked + lengths[i] >= at || i + 1 == lengths.size()) {
          // Two points can fall on the same pixel and give length 0; the label then goes to the
          // far point instead of dividing by zero.
          const double t = lengths[i] > 0 ? std::clamp((at - walked) / lengths[i], 0.0, 1.0) : 1.0;
          surface.DrawText((1 - t) * contour[i].x + t * contour[i + 1].x, (1 - t) * contour[i].y + t * contour[i + 1].y,
                           text, 1);
          break;
        }
        walked += lengths[i];
      }
      if (std::fabs(static_cast<double>(k + 1) / labels - 1.0) <= 0.001) break;
    }
  }
}

// ---- The drawings ----

void ResultsMesh::DrawOutline() const {
  if (m_surface == nullptr) return;
  MeshSurface& s = *m_surface;
  for (const MeshElementGroup& g : m_groups) {
    for (const MeshElement& e : g.elements) {
      MeshPoint points[5];
      // The cap matches the size of the points array; further nodes are not drawn.
      const int n = std::min<int>(5, static_cast<int>(e.nodes.size()));
      for (int i = 0; i < n; ++i) points[i] = NodePoint(*this, e.nodes[static_cast<std::size_t>(i)]);
      if (n == 0 || !IsElementVisible(m_view, points, n)) continue;
      s.MoveTo(points[0].x, points[0].y);
      for (int i = 0; i < n; ++i) {
        if (m_showNodeNumbers)
          s.DrawNumber(points[i].x, points[i].y, m_nodes[static_cast<std::size_t>(e.nodes[static_cast<std::size_t>(i)])].number, 2);
        // The modulo leads the last node back to the first and so closes the outline.
        s.LineTo(points[(i + 1) % n].x, points[(i + 1) % n].y);
      }
      if (m_showElementNumbers) s.DrawNumber(e.label.p1.x, e.label.p1.y, e.number, 1);
    }
  }
}

void ResultsMesh::DrawFlood(MeshSurface& surface, int column) const {
  std::vector<MeshPoint> corners;
  std::vector<double> fractions;
  for (const MeshElementGroup& g : m_groups) {
    for (const MeshElement& e : g.elements) {
      // A triangle stored with four nodes per element is filled from its first three, so the
      // repeated corner does not reach the surface.
      const std::size_t used =
          IsTriangleAsQuad(e) && g.nodesPerElement > 1 ? static_cast<std::size_t>(g.nodesPerElement - 1) : e.nodes.size();
      corners.clear();
      fractions.clear();
      bool visible = false;
      for (std::size_t i = 0; i < used && i < e.nodes.size(); ++i) {
        const MeshPoint p = NodePoint(*this, e.nodes[i]);
        corners.push_back(p);
        fractions.push_back(GetRangeFraction(NodeValue(*this, e.nodes[i], column), column));
        // With a single point the box test means strictly inside the window. One such corner is
        // enough for the element to be filled whole.
        visible = visible || IsElementVisible(m_view, &p, 1);
      }
      if (visible && corners.size() >= 3) surface.FillByValue(corners, fractions);
    }
  }
}

void ResultsMesh::DrawIsotherms(int column, int levelCount) const {
  if (m_surface == nullptr) return;
  int decimals = 0;
  const std::vector<double> levels = IsothermLevels(*this, column, levelCount, decimals);
  for (std::size_t j = 0; j < levels.size(); ++j) {
    const double level = levels[j];
    // Over a flood the line turns white where the palette colour at that level is dark, and black
    // elsewhere. Without a flood it is black.
    const bool white = m_colourFlood && m_surface->GetColorMagnitude(GetRangeFraction(level, column)) < 0.5;
    const double c = white ? 1.0 : 0.0;
    DrawContourLevel(*m_surface, LevelSegments(*this, column, level), static_cast<int>(j), decimals, c, c, c, level);
  }
}

void DrawResultsMesh(const ResultsMesh& mesh) {
  MeshSurface* s = mesh.m_surface;
  if (s == nullptr) return;
  s->SetWorldWindow(mesh.m_view[0], mesh.m_view[1], mesh.m_view[2], mesh.m_view[3]);
  // The margin applies to the surface only; the visibility tests go on using m_view without it.
  s->ExpandWorldWindow(0.05);
  switch (mesh.m_displayMode) {
    case 0:
      mesh.DrawOutline();
      return;
    case 6:
      // Mode 6 replaces the window set above and draws no part of the mesh here.
      s->SetWorldWindow(mesh.m_second[0], mesh.m_second[1], mesh.m_second[2], mesh.m_second[3]);
      s->ExpandWorldWindow(0.05);
      return;
    case 999:
      if (mesh.m_colourFlood) mesh.DrawFlood(*s, 0);
      return;
    case 1:
    case 2:
    case 3:
      // Modes 1 to 3 show columns 0 to 2. The flood goes first so that the isotherms and their
      // labels lie on top.
      if (mesh.m_colourFlood) mesh.DrawFlood(*s, mesh.m_displayMode - 1);
      mesh.DrawIsotherms(mesh.m_displayMode - 1, mesh.m_isothermLevels);
      return;
    case 4:
      mesh.DrawIsotherms(3, mesh.m_isothermLevels);
      return;
    case 5:
      mesh.DrawFlood(*s, 3);
      return;
    default:
      return;
  }
}

bool IsWithinTolerance(double a, double b, double t) { return b - t <= a && a <= b + t; }

bool IsPointWithinTolerance(double x, double y, double x0, double y0, double t) {
  return IsWithinTolerance(x, x0, t) && IsWithinTolerance(y, y0, t);
}

// The end points come in as plain numbers, so out may be one of the points they were read from.
void LerpPoint(MeshPoint& out, double x0, double y0, double x1, double y1, double t) {
  out.x = (1.0 - t) * x0 + t * x1;
  out.y = (1.0 - t) * y0 + t * y1;
}

// The distances are true lengths for a unit normal and otherwise scale with it, as do the
// tolerances. Bits are only added to flags, so the caller clears it beforehand. The crossing is
// written for results 2 and 3 and left alone for 1, 4 and 5.
int ClassifySegmentAgainstLine(double ax, double ay, double nx, double ny, const MeshPoint& p, const MeshPoint& q,
                               MeshPoint& crossing, unsigned& flags) {
  double l = (p.x - ax) * nx + (p.y - ay) * ny;
  double m = (q.x - ax) * nx + (q.y - ay) * ny;
  // Tiny distances are snapped to exactly zero so that the comparisons below can test for zero
  // directly.
  if (std::fabs(l) <= 1e-10) l = 0.0;
  if (std::fabs(m) <= 1e-8) m = 0.0;
  if (l == 0.0 && m == 0.0) return 4;
  if (l >= 0.0 && m >= 0.0) {
    if (l > 0.0 && m > 0.0) flags |= kSegmentAbove;
    return 1;
  }
  if ((l < 0.0 && m < 0.0) || (l > 0.0 && m > 0.0)) return 5;
  // Opposite sides, or one end on the line and the other below it.
  LerpPoint(crossing, p.x, p.y, q.x, q.y, l / (l - m));
  if (l == 0.0 || m == 0.0) flags |= kSegmentTouchesBelow;
  return m >= 0.0 ? 3 : 2;
}
