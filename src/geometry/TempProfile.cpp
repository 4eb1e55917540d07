/*
 * Measures, moves, cuts and joins temperature profiles kept as an ordered row of points. The frame
 * part and the glass-edge runs are not stored but found anew from the edge flags, so point order
 * and flags decide what widths, normalisation and splitting see. The frame part shares its end
 * points with the runs beside it; code that joins the pieces again must drop one copy. The
 * built-in profiles and the divider halves are put together from these same steps, and the four
 * sides of a zone are placed and measured through them.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/TempBand3D.h"
#include "geometry/TempString.h"

namespace {
// An absolute distance, not a relative one, below which Cut takes two coordinates as equal.
constexpr double kTol = 1e-6;
}  // namespace

int CDPolyLine3DWithTemp::CopyFrom(const CDPolyLine3DWithTemp& other) {
  if (&other == this) return 1;
  points = other.points;
  sys = other.sys;
  FrameWidthOverride = other.FrameWidthOverride;
  return 1;
}

// Joins without looking for a common point: where both profiles hold the joint, the caller drops
// one copy first, as MakeTestProfile and SplitDividerProfile do.
int CDPolyLine3DWithTemp::Append(const CDPolyLine3DWithTemp& other) {
  const std::vector<CDPoint3DWithTemp> copy = other.points;  // other may be this profile
  points.insert(points.end(), copy.begin(), copy.end());
  return 1;
}

const CDPoint3DWithTemp& CDPolyLine3DWithTemp::First() const {
  if (points.empty()) throw std::invalid_argument("first point of an empty profile");
  return points.front();
}

const CDPoint3DWithTemp& CDPolyLine3DWithTemp::Last() const {
  if (points.empty()) throw std::invalid_argument("last point of an empty profile");
  return points.back();
}

void CDPolyLine3DWithTemp::RemoveFirst() {
  if (points.empty()) throw std::invalid_argument("first point of an empty profile");
  points.erase(points.begin());
}

void CDPolyLine3DWithTemp::RemoveLast() {
  if (points.empty()) throw std::invalid_argument("last point of an empty profile");
  points.pop_back();
}

void CDPolyLine3DWithTemp::Reverse() { std::reverse(points.begin(), points.end()); }

// Starts at the last point of the head run, or at the first point when there is none, and ends
// with the first glass-edge point after that. Flags 1 1 0 0 1 1 give the points at index 1 to 4. A
// profile without a tail run is taken to its end. The profile itself must not be passed as out,
// which is cleared first.
void CDPolyLine3DWithTemp::GetFramePart(CDPolyLine3DWithTemp& out) const {
  out.points.clear();
  out.sys = sys;
  size_t start = 0;
  while (start + 1 < points.size() && points[start].edge == 1 && points[start + 1].edge == 1) ++start;
  if (!points.empty() && points[0].edge != 1) start = 0;
  // Up to the first glass-edge point after the first point, copied at once.
  size_t end = start;
  for (size_t i = start; i < points.size(); ++i) {
    end = i + 1;
    // The length test keeps the starting point, itself flagged 1 after a head run, from ending the
    // part at once.
    if (points[i].edge == 1 && end - start > 1) break;
  }
  out.points.assign(points.begin() + static_cast<std::ptrdiff_t>(start), points.begin() + static_cast<std::ptrdiff_t>(end));
}

// Flags 0 0 1 1 give an empty head and a tail of two points. When all points are glass edge they
// all go to head and tail stays empty. Neither output may be this profile, as both are cleared
// before it is read.
void CDPolyLine3DWithTemp::GetEdgeParts(CDPolyLine3DWithTemp& head, CDPolyLine3DWithTemp& tail) const {
  head.points.clear();
  tail.points.clear();
  head.sys = tail.sys = sys;
  size_t i = 0;
  while (i < points.size() && points[i].edge == 1) head.points.push_back(points[i++]);
  while (i < points.size() && points[i].edge != 1) ++i;
  while (i < points.size() && points[i].edge == 1) tail.points.push_back(points[i++]);
}

void CDPolyLine3DWithTemp::GetTailEdge(CDPolyLine3DWithTemp& out) const {
  CDPolyLine3DWithTemp head;
  GetEdgeParts(head, out);
}

void CDPolyLine3DWithTemp::GetHeadEdge(CDPolyLine3DWithTemp& out) const {
  CDPolyLine3DWithTemp tail;
  GetEdgeParts(out, tail);
}

void CDPolyLine3DWithTemp::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = minY = maxX = maxY = 0;
  if (points.empty()) return;
  // Starting from the first point rather than 0 keeps the origin out of the extents of a profile
  // lying away from it. An empty profile has extents of 0.
  minX = maxX = points[0].x;
  minY = maxY = points[0].y;
  for (const CDPoint3DWithTemp& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
}

double CDPolyLine3DWithTemp::RangeX() const {
  double a, b, c, d;
  GetExtents(a, b, c, d);
  return c - a;
}

double CDPolyLine3DWithTemp::RangeY() const {
  double a, b, c, d;
  GetExtents(a, b, c, d);
  return d - b;
}

void CDPolyLine3DWithTemp::GetWidths(double& head, double& frame, double& tail) const {
  CDPolyLine3DWithTemp h, t, f;
  GetEdgeParts(h, t);
  head = h.IsEmpty() ? 0 : h.RangeY();
  // A stated width of 0 means none was stated. Only the frame's width can be stated; the edge runs
  // are measured from their points.
  if (FrameWidthOverride != 0) {
    frame = FrameWidthOverride;
  } else {
    GetFramePart(f);
    frame = f.RangeY();
  }
  tail = t.RangeY();
}

bool CDPolyLine3DWithTemp::StretchFrameWidth(double w) {
  // The negated test also refuses a width that is not a number.
  if (points.empty() || !(w > 0) || !std::isfinite(w)) return false;
  // The frame part's first and last point, as GetFramePart finds them.
  const size_t n = points.size();
  size_t a = 0;
  while (a + 1 < n && points[a].edge == 1 && points[a + 1].edge == 1) ++a;
  if (points[0].edge != 1) a = 0;
  // Here b is the index of the part's last point itself, where GetFramePart counts one past it.
  size_t b = a;
  for (size_t i = a; i < n; ++i) {
    b = i;
    if (points[i].edge == 1 && i > a) break;
  }
  double lo = points[a].y, hi = lo;
  for (size_t i = a; i <= b; ++i) lo = std::min(lo, points[i].y), hi = std::max(hi, points[i].y);
  if (!(hi - lo > 0)) return false;
  const bool head = points[0].edge == 1;
  // A frame from y = 0 to 40 stretched to 60 has s = 1.5 about 0, so y = 10 goes to 15 and the
  // tail run moves up by 20. A divider from -20 to 20 is stretched about 0 and both ends move out
  // by 10.
  const double s = w / (hi - lo), fixed = head ? (lo + hi) / 2 : lo;
  auto stretched = [&](double y) { return fixed + (y - fixed) * s; };
  // Both shifts are taken before any point changes. Points a and b are stretched with the frame
  // part, and the rest of each run moves by the same amount as its joint, so the runs keep their
  // lengths.
  const double headShift = stretched(points[a].y) - points[a].y, tailShift = stretched(points[b].y) - points[b].y;
  for (size_t i = 0; i < n; ++i) points[i].y = i < a ? points[i].y + headShift : i > b ? points[i].y + tailShift : stretched(points[i].y);
  // A stated width takes precedence in GetWidths and would hide the new one if left as it was.
  if (FrameWidthOverride != 0) FrameWidthOverride = w;
  return true;
}

CDPoint3DWithTemp CDPolyLine3DWithTemp::GetLowestPoint() const {
  if (points.empty()) throw std::invalid_argument("profile without points");
  const CDPoint3DWithTemp* low = &points.front();
  for (const auto& p : points)
    if (p.y < low->y) low = &p;
  return *low;
}

double CDPolyLine3DWithTemp::GetFrameWidth() const {
  double h, f, t;
  GetWidths(h, f, t);
  return f;
}

// Throws through First when the profile has no tail run.
double CDPolyLine3DWithTemp::GetTailEdgeY() const {
  CDPolyLine3DWithTemp t;
  GetTailEdge(t);
  return t.First().y;
}

void CDPolyLine3DWithTemp::Translate(double dx, double dy) {
  for (CDPoint3DWithTemp& p : points) p.x -= dx, p.y -= dy;
}

void CDPolyLine3DWithTemp::ShiftX(double d) {
  for (CDPoint3DWithTemp& p : points) p.x += d;
}

// The angle is in radians and a positive one turns x towards y: a quarter turn about 0 takes (1,0)
// to (0,1). Both offsets are read before p.x is overwritten.
void CDPolyLine3DWithTemp::Rotate(double cx, double cy, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (CDPoint3DWithTemp& p : points) {
    const double x = p.x - cx, y = p.y - cy;
    p.x = cx + x * c - y * s;
    p.y = cy + x * s + y * c;
  }
}

// A negative factor mirrors about the centre, which MakeTestDividerProfile uses for its lower
// half.
void CDPolyLine3DWithTemp::Scale(double cx, double cy, double sx, double sy) {
  for (CDPoint3DWithTemp& p : points) {
    p.x = cx + (p.x - cx) * sx;
    p.y = cy + (p.y - cy) * sy;
  }
}

void CDPolyLine3DWithTemp::MirrorX() {
  for (CDPoint3DWithTemp& p : points) p.x = -p.x;
}

// A frame part from y = 5 to 45 moves to 0 to 40 without a head run and to -20 to 20 with one.
// Only the points move; the coordinate system stays.
void CDPolyLine3DWithTemp::Normalize() {
  CDPolyLine3DWithTemp frame, head, tail;
  GetFramePart(frame);
  double minX, minY, maxX, maxY;
  frame.GetExtents(minX, minY, maxX, maxY);
  GetEdgeParts(head, tail);
  const double dy = head.IsEmpty() ? minY : (minY + maxY) * 0.5;
  // Throws when the profile has no glass-edge point at all, because there is then nothing to set
  // to x = 0.
  const double dx = head.IsEmpty() ? tail.First().x : head.First().x;
  Translate(dx, dy);
}

// Works on a normalised copy, so the sign is judged relative to the glass edge and this profile
// stays as it is. Like Normalize, it needs a glass-edge point.
bool CDPolyLine3DWithTemp::HasNegativeX() const {
  CDPolyLine3DWithTemp copy;
  copy.CopyFrom(*this);
  copy.Normalize();
  // KALDE coordinates are single precision: a glass edge a rounding off x = 0 is not negative.
  return std::any_of(copy.points.begin(), copy.points.end(), [](const auto& p) { return p.x < -1e-3; });
}

// Finds the first place, in point order, where the profile meets the cut height and splits the row
// there. Upper means from the cut to the last point, so it lies above only when the profile runs
// towards greater y. Both parts contain the cut point.
void CDPolyLine3DWithTemp::Cut(double fraction, bool upper, CDPolyLine3DWithTemp& out) const {
  std::vector<CDPoint3DWithTemp> work = points;
  double minX, minY, maxX, maxY;
  GetExtents(minX, minY, maxX, maxY);
  const double yc = minY + fraction * (maxY - minY);
  // Stands when no segment meets the height: the lower part is then the whole profile and the
  // upper part its last point.
  size_t cut = work.empty() ? 0 : work.size() - 1;
  for (size_t i = 1; i < work.size(); ++i) {
    const CDPoint3DWithTemp prev = work[i - 1], cur = work[i];
    // A level segment has no single crossing and would divide by nearly 0 below. One lying at the
    // cut height is cut at its first point.
    if (std::fabs(cur.y - prev.y) < kTol) {
      if (std::fabs(prev.y - yc) < kTol) {
        cut = i - 1;
        break;
      }
      continue;
    }
    // The crossing of y = yc with the line through prev and cur.
    const double t = (yc - prev.y) / (cur.y - prev.y);
    const double x = prev.x + t * (cur.x - prev.x);
    // A cut through an existing point uses that point, so no second one is inserted on top of it.
    if (std::fabs(x - prev.x) < kTol && std::fabs(yc - prev.y) < kTol) {
      cut = i - 1;
      break;
    }
    if (std::fabs(x - cur.x) < kTol && std::fabs(yc - cur.y) < kTol) {
      cut = i;
      break;
    }
    // The crossing lies on the line beyond this segment.
    if (t < 0 || t > 1) continue;
    CDPoint3DWithTemp q;
    q.x = x, q.y = yc, q.z = 0;
    // The share of the way along the segment, taken from x unless the segment hardly changes in x.
    // From (10,0) at 2 degrees to (10,20) at 6 degrees, a cut at y = 5 gives r = 0.25 and 3
    // degrees.
    const double r = std::fabs(cur.x - prev.x) < kTol ? (q.y - prev.y) / (cur.y - prev.y)
                                                       : (q.x - prev.x) / (cur.x - prev.x);
    q.temperature = static_cast<float>(prev.temperature) +
                    static_cast<float>(cur.temperature - prev.temperature) * static_cast<float>(r);
    q.edge = upper ? prev.edge : 0;
    work.insert(work.begin() + static_cast<std::ptrdiff_t>(i), q);
    cut = i;
    break;
  }
  out.points.clear();
  out.sys = sys;
  if (work.empty()) return;
  if (upper)
    out.points.assign(work.begin() + static_cast<std::ptrdiff_t>(cut), work.end());
  else
    out.points.assign(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
}

void CDPolyLine3DWithTemp::CutUpper(double fraction, CDPolyLine3DWithTemp& out) const { Cut(fraction, true, out); }

void CDPolyLine3DWithTemp::CutLower(double fraction, CDPolyLine3DWithTemp& out) const { Cut(fraction, false, out); }

void CDPolyLine3DWithTemp::SetLinearTemperatures(double t0, double t1) {
  const size_t n = points.size();
  // Spread evenly by index, not by distance: 0 to 10 over five points gives 0, 2.5, 5, 7.5 and 10.
  // A single point takes t0, which avoids dividing by 0.
  for (size_t i = 0; i < n; ++i)
    points[i].temperature = n > 1 ? t0 + static_cast<double>(i) * (t1 - t0) / static_cast<double>(n - 1) : t0;
}

int CDPolyLine3DWithTemp::ToTempString(CTempString& out) const {
  out.RemoveAllNodes();
  if (points.empty()) return 0;
  out.ReserveNodes(points.size());  // one node per point
  // Each node holds a point's temperature and the distance to the next point, in x and y only.
  // Points (0,0), (3,4) and (3,10) give lengths 5, 6 and a closing 0.
  for (size_t i = 1; i < points.size(); ++i) {
    const double d = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    if (!out.AddNode(d, points[i - 1].temperature)) return 0;
  }
  return out.AddNode(0, points.back().temperature);
}

int CDPolyLine3DWithTemp::AverageTemperatures(const CDPolyLine3DWithTemp& other) {
  CTempString s, s2;
  if (!ToTempString(s) || !other.ToTempString(s2)) return 0;
  s2.ScaleToLength(s.TotalLength());
  double p = 0;
  // The positions grow: each look-up goes on from the piece the last one found.
  size_t piece = 0;
  double start = 0;
  for (int i = 0; i < s.GetSize() && i < GetSize(); ++i) {
    // The own temperature is read from s, made before the loop, and p is the arc length up to
    // point i.
    const double t = (s2.TemperatureAtFrom(p, piece, start) + s.Node(i).temperature) * 0.5;
    points[static_cast<size_t>(i)].temperature = static_cast<float>(t);
    p += s.Node(i).length;
  }
  return 1;
}

void CDPolyLine3DWithTemp::MakeTestProfile(double t0, double t1, double t2, double depth, double height,
                                           double edgeLength) {
  static const double xy[13][2] = {{25, 0},  {25, 5},  {20, 5},  {20, 10}, {15, 10}, {15, 15}, {10, 15},
                                   {10, 20}, {5, 20},  {5, 25},  {0, 25},  {0, 40},  {0, 55}};
  CDPolyLine3DWithTemp frame, edge;
  const float f0 = static_cast<float>(t0), f1 = static_cast<float>(t1), f2 = static_cast<float>(t2);
  // The eleventh point is flagged 1 because it is the joint with the glass edge. The temperature
  // rises evenly by step, so point 5 lies halfway between t0 and t1.
  for (int k = 0; k <= 10; ++k)
    frame.AddPoint(xy[k][0], xy[k][1], 0, f0 + static_cast<float>(k) * (f1 - f0) / 10.0f, k < 10 ? 0 : 1);
  edge.AddPoint(xy[10][0], xy[10][1], 0, f1, 1);
  edge.AddPoint(xy[11][0], xy[11][1], 0, f1 + (f2 - f1) / 2.0f, 1);
  edge.AddPoint(xy[12][0], xy[12][1], 0, f2, 1);
  frame.Scale(0, 0, depth / 25, height / 25);
  // The edge run is moved to start at y = 0, scaled from 30 to edgeLength and set on top of the
  // frame. With height 50 and edgeLength 60 its points land at 50, 80 and 110; the first repeats
  // the frame's last point and is dropped.
  edge.Translate(0, 25);
  edge.Scale(0, 0, 1, edgeLength / 30);
  edge.Translate(0, -height);
  edge.RemoveFirst();
  points = frame.points;
  Append(edge);
}

void CDPolyLine3DWithTemp::MakeTestDividerProfile(double t0, double t1, double t2, double depth, double height,
                                                  double edgeLength) {
  CDPolyLine3DWithTemp a, b;
  a.MakeTestProfile(t0, t1, t2, depth, height / 2, edgeLength);
  // Negative sizes build the same profile downwards. Its first point, on y = 0, is also the first
  // of a, so it is dropped; reversed, b runs from the lower glass edge up to the middle and a
  // carries on from there.
  b.MakeTestProfile(t0, t1, t2, depth, -height / 2, -edgeLength);
  b.RemoveFirst();
  b.Reverse();
  b.Append(a);
  points = b.points;
}

int CDPolyLine3DWithTemp::SplitDividerProfile(CDPolyLine3DWithTemp& lower, CDPolyLine3DWithTemp& upper) const {
  CDPolyLine3DWithTemp head, tail, frame, lowerHalf, upperHalf;
  GetEdgeParts(head, tail);
  GetFramePart(frame);
  // Without a glass edge on both sides the profile is no divider, and lower and upper are left
  // untouched.
  if (frame.IsEmpty() || head.IsEmpty() || tail.IsEmpty()) return 0;
  frame.CutLower(0.5, lowerHalf);
  frame.CutUpper(0.5, upperHalf);
  // Reversed, both pieces run from the middle of the divider out to the glass. The head run then
  // starts on the point that ends the lower half, so that point is removed before joining.
  head.Reverse();
  lowerHalf.Reverse();
  if (!head.IsEmpty()) head.RemoveFirst();
  lowerHalf.Append(head);
  // The half turn makes the lower half's glass edge point the same way as the upper one's, but
  // also flips x; the mirroring below puts the depth back on the positive side. Normalize comes
  // last because mirroring is about x = 0 and moves the glass edge.
  lowerHalf.Rotate(0, 0, 3.1415926);
  if (lowerHalf.HasNegativeX()) lowerHalf.MirrorX();
  lowerHalf.Normalize();
  if (!lower.CopyFrom(lowerHalf)) return 0;
  // The frame part ends on the first point of the tail run: keep that point once.
  if (!tail.IsEmpty()) tail.RemoveFirst();
  upperHalf.Append(tail);
  if (upperHalf.HasNegativeX()) upperHalf.MirrorX();
  upperHalf.Normalize();
  return upper.CopyFrom(upperHalf);
}

// Depth runs along world z and each side's y points into the zone. As z = x cross y, a member
// running towards negative local z goes from its own corner to the next one anticlockwise: the
// bottom from bottom-left to bottom-right, the right side upwards.
void SideProfileSet::SetSideCoorSystems(const CDPoint3D (&corners)[4]) {
  const CDPoint3D x{0, 0, 1};
  profile[kBottom].SetCoorSys(corners[0], x, {0, 1, 0});
  profile[kRight].SetCoorSys(corners[1], x, {-1, 0, 0});
  profile[kTop].SetCoorSys(corners[2], x, {0, -1, 0});
  profile[kLeft].SetCoorSys(corners[3], x, {1, 0, 0});
}

// The results are indexed by the enum, left first, unlike those of GetSideDepths, which start at
// the bottom.
void SideProfileSet::GetWidths(double (&head)[4], double (&frame)[4], double (&tail)[4]) const {
  for (int i = 0; i < 4; ++i) profile[i].GetWidths(head[i], frame[i], tail[i]);
}

void SideProfileSet::GetSideDepths(double (&out)[4]) const {
  out[0] = profile[kBottom].GetCoorSys().Origin().z;
  out[1] = profile[kRight].GetCoorSys().Origin().z;
  out[2] = profile[kTop].GetCoorSys().Origin().z;
  out[3] = profile[kLeft].GetCoorSys().Origin().z;
}

// A side without a glass-edge point makes Normalize throw, with the sides before it already moved.
void SideProfileSet::NormalizeAll() {
  for (auto& p : profile) p.Normalize();
}
