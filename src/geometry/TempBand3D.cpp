#include "geometry/TempBand3D.h"

#include <algorithm>
#include <stdexcept>

CWorkCorSys::CWorkCorSys(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y)
    : origin_(origin), x_(x), y_(y), z_{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x} {}

CDPoint3D CWorkCorSys::LocalToWorld(double x, double y, double z) const {
  return {origin_.x + x * x_.x + y * y_.x + z * z_.x, origin_.y + x * x_.y + y * y_.y + z * z_.y,
          origin_.z + x * x_.z + y * y_.z + z * z_.z};
}

CWorkCorSys PositionSystem(const CDPoint3D& a, const CDPoint3D& b, const CDPoint3D& na, const CDPoint3D& nb) {
  const CDPoint3D q = CWorkCorSys(b, na, nb).LocalToWorld(a.x, a.y, a.z);
  return CWorkCorSys({b.x + (b.x - q.x), b.y + (b.y - q.y), b.z + (b.z - q.z)}, na, nb);
}

int CDPolyLine3DWithTemp::BuildBandEdges(double insetStart, double insetEnd, double length, double fraction1,
                                         double fraction2, CDPolyLine3DWithTemp& e1, CDPolyLine3DWithTemp& e2,
                                         CDPolyLine3DWithTemp& e3, CDPolyLine3DWithTemp& e4) const {
  for (CDPolyLine3DWithTemp* e : {&e1, &e2, &e3, &e4}) e->points.clear();
  const double f = RangeY();
  // A mitre plane needs a profile with an extent across the section.
  if (f <= 0 && (insetStart != 0 || insetEnd != 0)) return 0;
  for (const CDPoint3DWithTemp& p : points) {
    CDPoint3DWithTemp q = p;
    q.edge = 0;
    q.z = f > 0 ? -insetStart * p.y / f : 0;
    e1.AddPoint(q);
    q.z = -length * fraction1;
    e2.AddPoint(q);
    q.z = -length * fraction2;
    e3.AddPoint(q);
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
  if (a.points.empty() || b.points.size() < a.points.size()) return a.points.empty() ? 1 : 0;
  for (size_t i = 1; i < a.points.size(); ++i) {
    auto poly = std::make_unique<CDPolygon3D>();
    for (const CDPoint3DWithTemp* p : {&a.points[i - 1], &b.points[i - 1], &b.points[i], &a.points[i]}) {
      CDPoint3DWithTemp q = *p;
      q.edge = 0;
      poly->points.push_back(q);
    }
    polygons_.push_back(std::move(poly));
  }
  return 1;
}

CDPoint3DWithTemp CDPolygon3DSet::GetVertex(int i) const {
  if (polygons_.empty()) throw std::invalid_argument("vertex of an empty polygon set");
  const auto& pts = polygons_.front()->points;
  if (pts.empty()) throw std::invalid_argument("vertex of an empty polygon");
  return pts[std::min(static_cast<size_t>(std::max(i, 0)), pts.size() - 1)];
}

void CDPolygon3DSet::Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const {
  for (const auto& p : polygons_) p->Draw(sink, scale, sys, clamp);
}

int CDNonuniformTempBand3D::BuildPatches(const CDPolyLine3DWithTemp& e1, const CDPolyLine3DWithTemp& e2,
                                         const CDPolyLine3DWithTemp& e3, const CDPolyLine3DWithTemp& e4) {
  return start.AddStrip(e1, e2) && middle.AddStrip(e2, e3) && end.AddStrip(e3, e4);
}

void CDNonuniformTempBand3D::Draw(GLSink& sink, const TemperatureLegend& scale, bool clamp) const {
  start.Draw(sink, scale, sys_, clamp);
  middle.Draw(sink, scale, sys_, clamp);
  end.Draw(sink, scale, sys_, clamp);
}

void CDNonuniformTempBand3D::GetEndPoints(CDPoint3D& first, CDPoint3D& last) const {
  const CDPoint3DWithTemp a = start.GetVertex(0), b = end.GetVertex(1);
  first = sys_.LocalToWorld(a.x, a.y, a.z);
  last = sys_.LocalToWorld(b.x, b.y, b.z);
}
