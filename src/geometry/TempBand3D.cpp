/*
 * Turns a profile into four edge lines along a member, joins neighbouring lines into three strips
 * of quadrilaterals and draws these through a coordinate system with one colour per vertex. Lines
 * are paired by index, so point i of one edge line must belong with point i of the next. A polygon
 * set keeps a point store plus runs of indices into it. Sets may share a store, so whatever adds
 * points goes through WritablePoints first. Points stay in local coordinates until they are drawn
 * or asked for as end points.
 */
#include "geometry/TempBand3D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The axes are taken as given, neither scaled nor checked: z has unit length only when x and y are
// perpendicular unit vectors. With x = (0,0,1) and y = (0,1,0), z becomes (-1,0,0).
CWorkCorSys::CWorkCorSys(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y)
    : origin_(origin), x_(x), y_(y), z_{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x} {}

CMatrix4 CWorkCorSys::WorldToLocalMatrix() const {
  CMatrix4 m;
  const CDPoint3D* axes[3] = {&x_, &y_, &z_};
  for (int i = 0; i < 3; ++i) {
    // The last entry moves the origin to 0 after the turn. The row undoes LocalToWorld only for
    // perpendicular unit axes.
    const double row[4] = {axes[i]->x, axes[i]->y, axes[i]->z, -axes[i]->Dot(origin_)};
    m.SetRow(i, row);
  }
  return m;
}

void CWorkCorSys::DrawAxes(GLSink& sink, double length) const {
  sink.Line(LocalToWorld(0, 0, 0), LocalToWorld(length, 0, 0), 1, 0, 0);
  sink.Line(LocalToWorld(0, 0, 0), LocalToWorld(0, length, 0), 0, 1, 0);
  sink.Line(LocalToWorld(0, 0, 0), LocalToWorld(0, 0, length), 0, 0, 1);
}

CDPoint3D CWorkCorSys::LocalToWorld(double x, double y, double z) const {
  return {origin_.x + x * x_.x + y * y_.x + z * z_.x, origin_.y + x * x_.y + y * y_.y + z * z_.y,
          origin_.z + x * x_.z + y * y_.z + z * z_.z};
}

// A trial system with its origin on b sends a to q, off by q - b; moving the origin back by that
// much puts a on b. With na = (1,0,0), a = (2,0,0) and b = (10,0,0), q is (12,0,0), the origin
// becomes (8,0,0) and a lands on 8 + 2 = 10.
CWorkCorSys PositionSystem(const CDPoint3D& a, const CDPoint3D& b, const CDPoint3D& na, const CDPoint3D& nb) {
  const CDPoint3D q = CWorkCorSys(b, na, nb).LocalToWorld(a.x, a.y, a.z);
  return CWorkCorSys({b.x + (b.x - q.x), b.y + (b.y - q.y), b.z + (b.z - q.z)}, na, nb);
}

// Each profile point gives one point to each edge line, so the four lines have equal length and
// matching indices, as BuildPatches wants for sharing. None of e1 to e4 may be this profile, since
// they are cleared before its points are read. With both insets 0 a profile without extent is
// accepted too.
int CDPolyLine3DWithTemp::BuildBandEdges(double insetStart, double insetEnd, double length, double fraction1,
                                         double fraction2, CDPolyLine3DWithTemp& e1, CDPolyLine3DWithTemp& e2,
                                         CDPolyLine3DWithTemp& e3, CDPolyLine3DWithTemp& e4) const {
  for (CDPolyLine3DWithTemp* e : {&e1, &e2, &e3, &e4}) e->points.clear();
  const double f = RangeY();
  // A mitre plane needs a profile with an extent across the section.
  if (f <= 0 && (insetStart != 0 || insetEnd != 0)) return 0;
  for (CDPolyLine3DWithTemp* e : {&e1, &e2, &e3, &e4}) e->points.reserve(points.size());  // one point each
  for (const CDPoint3DWithTemp& p : points) {
    CDPoint3DWithTemp q = p;
    q.edge = 0;
    // The inset grows with y itself, not with the height above the lowest point, so y = 0 stays at
    // the corner. With an extent of 50, an inset of 50 and y = 20, the start point lies at z =
    // -20.
    q.z = f > 0 ? -insetStart * p.y / f : 0;
    e1.AddPoint(q);
    q.z = -length * fraction1;
    e2.AddPoint(q);
    q.z = -length * fraction2;
    e3.AddPoint(q);
    // The end mitre leans the other way: for length 1000, extent 50, inset 50 and y = 20 the point
    // lies at -1000 + 20 = -980, so the member shortens at both ends as y grows.
    q.z = -length + (f > 0 ? insetEnd * p.y / f : 0);
    e4.AddPoint(q);
  }
  return 1;
}

void CDPolygon3D::Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const {
  sink.BeginPolygon();
  for (const CDPoint3DWithTemp& p : points) {
    const ColourF c = scale.TemperatureToColourF(static_cast<float>(p.temperature), clamp);
    const CDPoint3D w = sys.LocalToWorld(p.x, p.y, p.z);
    sink.Colour(c.r, c.g, c.b);
    sink.Vertex(w.x, w.y, w.z);
  }
  sink.EndPolygon();
}

void CDPolygon3D::DrawFlat(GLSink& sink, float r, float g, float b) const {
  sink.BeginPolygon();
  for (const CDPoint3DWithTemp& p : points) {
    sink.Colour(r, g, b);
    sink.Vertex(p.x, p.y, p.z);
  }
  sink.EndPolygon();
}

int CDPolygon3DSet::AddStrip(const CDPolyLine3DWithTemp& a, const CDPolyLine3DWithTemp& b) {
  // An empty first line is a success that adds nothing; a second line shorter than the first is
  // refused. Surplus points of the second line are ignored.
  if (a.points.empty() || b.points.size() < a.points.size()) return a.points.empty() ? 1 : 0;
  const size_t n = a.points.size();
  if (n < 2) return 1;
  std::vector<CDPoint3DWithTemp>& points = WritablePoints();
  Run r;
  // Indices, not pointers, are kept because the store may move as it grows. With 10 points stored
  // and n = 3, the lines start at 10 and 13, count is 6 and the strip has 2 quadrilaterals.
  r.first = points.size(), r.count = 2 * n, r.second = r.first + n, r.strip = true;
  points.reserve(points.size() + 2 * n);
  for (const CDPolyLine3DWithTemp* line : {&a, &b})
    for (size_t i = 0; i < n; ++i) {
      CDPoint3DWithTemp q = line->points[i];
      q.edge = 0;
      points.push_back(q);
    }
  runs_.push_back(r);
  polygons_ += n - 1;
  return 1;
}

// Copies the store first when another set holds it too, including a plain copy of this set, so
// that adding here leaves the others as they are. The cast is valid only while the vector itself
// was not created const. Take the reference before reading the size for a new run.
std::vector<CDPoint3DWithTemp>& CDPolygon3DSet::WritablePoints() {
  if (store_.use_count() > 1) store_ = std::make_shared<std::vector<CDPoint3DWithTemp>>(*store_);
  return const_cast<std::vector<CDPoint3DWithTemp>&>(*store_);
}

int CDPolygon3DSet::AddSharedStrip(const std::shared_ptr<const std::vector<CDPoint3DWithTemp>>& store, size_t a,
                                   size_t b, size_t n) {
  if (n < 2) return 1;
  if (!store || a + n > store->size() || b + n > store->size()) return 0;
  // All runs of a set index one store, so a set that already has runs or points cannot take over
  // another store and copies the lines instead.
  if (!runs_.empty() || !store_->empty()) {
    CDPolyLine3DWithTemp la, lb;
    la.points.assign(store->begin() + static_cast<std::ptrdiff_t>(a), store->begin() + static_cast<std::ptrdiff_t>(a + n));
    lb.points.assign(store->begin() + static_cast<std::ptrdiff_t>(b), store->begin() + static_cast<std::ptrdiff_t>(b + n));
    return AddStrip(la, lb);
  }
  store_ = store;
  Run r;
  // The count is 2n even though the two lines need not be adjacent: Polygons and GetBoundingBox
  // take half of it as the length of one line.
  r.first = a, r.second = b, r.count = 2 * n, r.strip = true;
  runs_.push_back(r);
  polygons_ += n - 1;
  return 1;
}

// Needs j below r.Polygons(). For a run that is no strip it returns 0 and leaves out unset, so
// callers must test for 4 before reading it. The pointers hold only until the set's points change.
size_t CDPolygon3DSet::PolygonPoints(const Run& r, size_t j, const CDPoint3DWithTemp* (&out)[4]) const {
  if (!r.strip) return 0;
  // Quadrilateral j is (a[j], b[j], b[j+1], a[j+1]).
  const CDPoint3DWithTemp* p = Points().data() + r.first;
  const CDPoint3DWithTemp* q = Points().data() + r.second;
  out[0] = p + j, out[1] = q + j, out[2] = q + j + 1, out[3] = p + j + 1;
  return 4;
}

// Hands f an array of point pointers and their number. The array is reused for the next polygon,
// so f must not keep it.
template <typename F>
void CDPolygon3DSet::ForEachPolygon(F&& f) const {
  for (const Run& r : runs_)
    for (size_t j = 0; j < r.Polygons(); ++j) {
      const CDPoint3DWithTemp* quad[4];
      if (PolygonPoints(r, j, quad) == 4) {
        f(quad, size_t{4});
      } else {
        // A polygon of its own: its points lie one after the other.
        thread_local std::vector<const CDPoint3DWithTemp*> pts;
        pts.clear();
        for (size_t k = 0; k < r.count; ++k) pts.push_back(Points().data() + r.first + k);
        f(pts.data(), r.count);
      }
    }
}

CDPolygon3D CDPolygon3DSet::At(int i) const {
  // polygons_ is the sum of Polygons() over the runs, so an index that passes here is found by the
  // loop. With runs of 3 and 1 polygons, i = 3 leaves k = 0 in the second run.
  if (i < 0 || static_cast<size_t>(i) >= polygons_) throw std::out_of_range("polygon of a polygon set");
  size_t k = static_cast<size_t>(i);
  CDPolygon3D p;
  for (const Run& r : runs_) {
    if (k >= r.Polygons()) {
      k -= r.Polygons();
      continue;
    }
    const CDPoint3DWithTemp* quad[4];
    if (PolygonPoints(r, k, quad) == 4)
      for (const CDPoint3DWithTemp* q : quad) p.points.push_back(*q);
    else
      p.points.assign(Points().begin() + static_cast<std::ptrdiff_t>(r.first),
                      Points().begin() + static_cast<std::ptrdiff_t>(r.first + r.count));
    break;
  }
  return p;
}

CDPoint3DWithTemp CDPolygon3DSet::GetVertex(int i) const {
  if (runs_.empty()) throw std::invalid_argument("vertex of an empty polygon set");
  const Run& r = runs_.front();
  const CDPoint3DWithTemp* quad[4];
  const size_t n = r.strip ? 4 : r.count;
  if (n == 0) throw std::invalid_argument("vertex of an empty polygon");
  // Indices below 0 give the first point and those past the end the last. In a strip, corner 0 is
  // the first point of line a and corner 1 the first of line b, which GetEndPoints relies on.
  const size_t k = std::min(static_cast<size_t>(std::max(i, 0)), n - 1);
  if (PolygonPoints(r, 0, quad) == 4) return *quad[k];
  return Points()[r.first + k];
}

void CDPolygon3DSet::Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const {
  // A strip on a picture: its quadrilaterals from one kept pair of points to the next, a pair
  // kept when either of its points lies kStripPixels or more from the pair kept before it on
  // the picture (the first and last pairs always). The strip covers what it covered, to within
  // that many pixels, in at most as many quadrilaterals as the picture has pixels along it.
  if (!runs_.empty() && sink.DrawsPicture()) {
    // A point's world place, pixels and colour are worked out once and carried along, as a kept
    // pair serves two neighbouring quadrilaterals.
    struct Projected {
      CDPoint3D world;
      double px = 0, py = 0;
      bool onPicture = false;
      ColourF colour;
    };
    auto project = [&](const CDPoint3DWithTemp& p) {
      Projected q;
      q.world = sys.LocalToWorld(p.x, p.y, p.z);
      q.onPicture = sink.ToPixels(q.world.x, q.world.y, q.world.z, q.px, q.py);
      q.colour = scale.TemperatureToColourF(static_cast<float>(p.temperature), clamp);
      return q;
    };
    auto apart = [](const Projected& a, const Projected& b) {
      // A point without a place in the picture has no usable pixel distance, so its pair is kept.
      if (!a.onPicture || !b.onPicture) return true;
      const double dx = a.px - b.px, dy = a.py - b.py;
      // Squares are compared to spare the root: a step of 0.3 by 0.3 pixels gives 0.18, below
      // 0.25, and one of 0.4 by 0.4 gives 0.32 and counts as apart.
      return dx * dx + dy * dy >= GLSink::kStripPixels * GLSink::kStripPixels;
    };
    auto emit = [&](const Projected* const (&quad)[4]) {
      sink.BeginPolygon();
      for (const Projected* q : quad) {
        sink.Colour(q->colour.r, q->colour.g, q->colour.b);
        sink.Vertex(q->world.x, q->world.y, q->world.z);
      }
      sink.EndPolygon();
    };
    for (const Run& r : runs_) {
      const CDPoint3DWithTemp* p = Points().data() + r.first;
      if (!r.strip) {
        sink.BeginPolygon();
        for (size_t k = 0; k < r.count; ++k) {
          const Projected q = project(p[k]);
          sink.Colour(q.colour.r, q.colour.g, q.colour.b);
          sink.Vertex(q.world.x, q.world.y, q.world.z);
        }
        sink.EndPolygon();
        continue;
      }
      const size_t n = r.count / 2;
      const CDPoint3DWithTemp* q = Points().data() + r.second;
      Projected a0 = project(p[0]), b0 = project(q[0]);
      for (size_t j = 1; j < n; ++j) {
        const Projected a1 = project(p[j]), b1 = project(q[j]);
        // The distance is taken from the last kept pair, not the previous point, so small steps
        // add up: at 0.2 pixels a point along a straight line, the third is 0.6 away and is drawn.
        // The test on j keeps the strip's end in place.
        if (j + 1 < n && !apart(a1, a0) && !apart(b1, b0)) continue;
        const Projected* const quad[4] = {&a0, &b0, &b1, &a1};
        emit(quad);
        // Moved on only after emit, as quad points at a0 and b0. The next quadrilateral starts on
        // the edge just drawn, which leaves no gap.
        a0 = a1, b0 = b1;
      }
    }
    return;
  }
  ForEachPolygon([&](const CDPoint3DWithTemp* const* pts, size_t n) {
    sink.BeginPolygon();
    for (size_t j = 0; j < n; ++j) {
      const CDPoint3DWithTemp& p = *pts[j];
      const ColourF c = scale.TemperatureToColourF(static_cast<float>(p.temperature), clamp);
      const CDPoint3D w = sys.LocalToWorld(p.x, p.y, p.z);
      sink.Colour(c.r, c.g, c.b);
      sink.Vertex(w.x, w.y, w.z);
    }
    sink.EndPolygon();
  });
}

int CDNonuniformTempBand3D::BuildPatches(const CDPolyLine3DWithTemp& e1, const CDPolyLine3DWithTemp& e2,
                                         const CDPolyLine3DWithTemp& e3, const CDPolyLine3DWithTemp& e4) {
  // Edge lines of one length (the usual band): each kept once, the three patches sharing them.
  const size_t n = e1.points.size();
  // Sharing needs four equally long lines and three empty patches, because AddSharedStrip would
  // otherwise copy the lines anyway.
  if (n >= 2 && e2.points.size() == n && e3.points.size() == n && e4.points.size() == n && start.GetSize() == 0 &&
      middle.GetSize() == 0 && end.GetSize() == 0) {
    auto store = std::make_shared<std::vector<CDPoint3DWithTemp>>();
    store->reserve(4 * n);
    for (const CDPolyLine3DWithTemp* line : {&e1, &e2, &e3, &e4})
      for (CDPoint3DWithTemp q : line->points) {
        q.edge = 0;
        store->push_back(q);
      }
    std::shared_ptr<const std::vector<CDPoint3DWithTemp>> shared = store;
    // Neighbouring patches overlap by one line: with n = 100 they start at 0 and 100, 100 and 200,
    // 200 and 300, so 400 points are kept instead of 600.
    return start.AddSharedStrip(shared, 0, n, n) && middle.AddSharedStrip(shared, n, 2 * n, n) &&
           end.AddSharedStrip(shared, 2 * n, 3 * n, n);
  }
  // Stops at the first strip that fails; strips added before it stay in their patches.
  return start.AddStrip(e1, e2) && middle.AddStrip(e2, e3) && end.AddStrip(e3, e4);
}

void CDNonuniformTempBand3D::Draw(GLSink& sink, const TemperatureLegend& scale, bool clamp) const {
  start.Draw(sink, scale, sys_, clamp);
  middle.Draw(sink, scale, sys_, clamp);
  end.Draw(sink, scale, sys_, clamp);
}

void CDNonuniformTempBand3D::GetEndPoints(CDPoint3D& first, CDPoint3D& last) const {
  // Corner 0 of the start patch is the first point of e1, corner 1 of the end patch the first of
  // e4. GetVertex throws when either patch is empty.
  const CDPoint3DWithTemp a = start.GetVertex(0), b = end.GetVertex(1);
  first = sys_.LocalToWorld(a.x, a.y, a.z);
  last = sys_.LocalToWorld(b.x, b.y, b.z);
}

// On a return of 0 the points before the failing one are already in out. The profile itself must
// not be passed as out, since appending would upset the loop over its points.
int CDPolyLine3DWithTemp::ProjectOntoPlane(const CPlane& plane, CDPolyLine3DWithTemp& out) const {
  for (const CDPoint3DWithTemp& p : points) {
    // Along z from the point itself: a second point at a fixed depth would coincide with a
    // point lying at that depth and give no line.
    CDPoint3D q;
    plane.IntersectLine({p.x, p.y, p.z}, {p.x, p.y, p.z - 1}, q);
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return 0;
    out.AddPoint(CDPoint3DWithTemp{q.x, q.y, q.z, p.temperature, 0});
  }
  return 1;
}

int CDPolygon3D::AddPoints(const CDPoint3DWithTemp* pts, int n) {
  for (int i = 0; i < n; ++i) points.push_back(CDPoint3DWithTemp{pts[i].x, pts[i].y, pts[i].z, pts[i].temperature, 0});
  return 1;
}

CBox CDPolygon3D::GetBoundingBox() const {
  CBox box;
  for (const CDPoint3DWithTemp& p : points) box.Extend(CDPoint3D{p.x, p.y, p.z});
  return box;
}

// An n of 0 or less still adds a polygon, one without points, and counts it. The points passed in
// must not lie in this set's own store, which may move while it grows.
int CDPolygon3DSet::AddPolygon(const CDPoint3DWithTemp* pts, int n) {
  std::vector<CDPoint3DWithTemp>& points = WritablePoints();
  Run r;
  r.first = points.size(), r.count = static_cast<size_t>(std::max(n, 0));
  for (int i = 0; i < n; ++i) points.push_back(CDPoint3DWithTemp{pts[i].x, pts[i].y, pts[i].z, pts[i].temperature, 0});
  runs_.push_back(r);
  ++polygons_;
  return 1;
}

CBox CDPolygon3DSet::GetBoundingBox() const {
  CBox box;
  auto extend = [&](size_t from, size_t count) {
    for (size_t k = from; k < from + count; ++k) box.Extend(CDPoint3D{Points()[k].x, Points()[k].y, Points()[k].z});
  };
  for (const Run& r : runs_) {
    if (!r.strip) {
      extend(r.first, r.count);
    } else {
      // The two lines are taken separately because a shared store also holds lines of the other
      // patches, which must not widen this box. The box is in local coordinates.
      extend(r.first, r.count / 2);
      extend(r.second, r.count / 2);
    }
  }
  return box;
}
