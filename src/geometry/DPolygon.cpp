#include "geometry/DPolygon.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "geometry/DivisionZone.h"

namespace {
constexpr double kTol = 1e-6;
bool Same(const CDPoint& a, const CDPoint& b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
}  // namespace

void CStrLine::SetFromPoints(const CDPoint& p1, const CDPoint& p2) {
  const bool sx = std::fabs(p1.x - p2.x) < kTol, sy = std::fabs(p1.y - p2.y) < kTol;
  if (sx && sy) {
    a = b = c = 0;
  } else if (sx) {
    a = 1, b = 0, c = p1.x;
  } else if (sy) {
    a = 0, b = 1, c = p1.y;
  } else {
    a = 1 / (p2.x - p1.x);
    b = -1 / (p2.y - p1.y);
    c = p1.x / (p2.x - p1.x) - p1.y / (p2.y - p1.y);
  }
}

CStrLine CStrLine::CrossLineThrough(const CDPoint& q) const {
  if (std::fabs(a) < kTol) return {1, 0, q.x};
  const double a2 = -b / a;
  return {a2, -1, a2 * q.x - q.y};
}

bool CStrLine::Intersect(const CStrLine& o, CDPoint& out) const {
  const double det = a * o.b - b * o.a;
  if (std::fabs(det) < 1e-12) return false;
  out = {(c * o.b - b * o.c) / det, (a * o.c - c * o.a) / det};
  return true;
}

CDPointUse* CDPointUseList::FindPointUse(const CDPoint& p) const {
  for (const auto& u : uses_)
    if (Same(u->point, p)) return u.get();
  return nullptr;
}

CDPointUse* CDPointUseList::FindOrAdd(const CDPoint& p) {
  if (CDPointUse* u = FindPointUse(p)) return u;
  uses_.push_back(std::make_unique<CDPointUse>(p));
  return uses_.back().get();
}

bool CDPointUseList::ReleaseUnused() {
  return std::erase_if(uses_, [](const std::unique_ptr<CDPointUse>& u) { return u->vertices.empty(); }) > 0;
}

CVertex::~CVertex() {
  if (!pointUse) return;
  auto& v = pointUse->vertices;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) v.erase(it);
}

double CEdge::Length() const {
  const CDPoint s = GetStartPoint(), e = GetEndPoint();
  return std::hypot(e.x - s.x, e.y - s.y);
}

int CEdge::ClassifyPoint(const CDPoint& p) const {
  const CDPoint s = GetStartPoint(), e = GetEndPoint();
  if (Same(p, s)) return 2;
  if (Same(p, e)) return 4;
  if (std::fabs((s.y - e.y) * (e.x - p.x) - (s.x - e.x) * (e.y - p.y)) >= kTol) return 6;
  const double t = std::fabs(e.x - s.x) >= kTol ? (p.x - s.x) / (e.x - s.x) : (p.y - s.y) / (e.y - s.y);
  if (t > 0 && t < 1) return 3;
  if (t < 0) return 1;
  if (t > 1) return 5;
  return std::fabs(t) < kTol ? 2 : 4;
}

CEdge* CEdge::FindTwin() const {
  if (!from || !from->pointUse || !to) return nullptr;
  for (CVertex* v : from->pointUse->vertices) {
    if (v == from || !v->inEdge) continue;
    CVertex* start = v->inEdge->from;
    if (start && start != to && start->pointUse == to->pointUse) return v->inEdge;
  }
  return nullptr;
}

double CPolyEdge::Length() const {
  const CDPoint s = GetStartPoint(), e = GetEndPoint();
  return std::hypot(e.x - s.x, e.y - s.y);
}

int CPolyEdge::InsertInnerVertices(CDPointUseList& store) {
  size_t i = 0;
  while (i < edges.size()) {
    CEdge* e = edges[i].get();
    bool split = false;
    for (int k = 0; k < store.GetSize(); ++k) {
      CDPointUse* u = store.At(k);
      if (e->ClassifyPoint(u->point) != 3) continue;
      auto v = std::make_unique<CVertex>();
      v->SetTag("Inner Vertex");
      auto f = std::make_unique<CEdge>(v.get(), e->to, "Inner Edge");
      f->polyEdge = this;
      e->to->inEdge = f.get();
      v->inEdge = e;
      v->outEdge = f.get();
      e->to = v.get();
      v->pointUse = u;
      u->vertices.push_back(v.get());
      v->polygon = polygon;
      edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(f));
      polygon->AddVertex(std::move(v));
      split = true;
      break;
    }
    if (!split) ++i;
  }
  return 1;
}

std::vector<CPolyEdge*> CPolyEdge::GetAdjacentPolyEdges() const {
  std::vector<CPolyEdge*> out;
  for (const auto& e : edges) {
    CEdge* twin = e->FindTwin();
    if (twin && twin->polyEdge && std::find(out.begin(), out.end(), twin->polyEdge) == out.end())
      out.push_back(twin->polyEdge);
  }
  return out;
}

CDPolygon::~CDPolygon() {
  sides_.clear();     // edges first
  vertices_.clear();  // then the vertices unregister from their point uses
}

CPolyEdge* CDPolygon::Side(int i) const {
  if (i < 0 || i >= GetSideCount()) throw std::invalid_argument("polygon side index out of range");
  return sides_[static_cast<size_t>(i)].get();
}

CWidthPolyEdge* CDPolygon::WidthSide(int i) const {
  auto* s = dynamic_cast<CWidthPolyEdge*>(Side(i));
  if (!s) throw std::invalid_argument("polygon side has no width");
  return s;
}

void CDPolygon::GetCorners(CDPoint (&out)[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = Corner(i);
}

bool CDPolygon::BuildTopology(const CDPoint (&p)[4], int flags) {
  if (!pointStore_) return false;
  CDPointUse* uses[4];
  for (int i = 0; i < 4; ++i) uses[i] = pointStore_->FindOrAdd(p[i]);
  std::unique_ptr<CVertex> v[4];
  std::unique_ptr<CEdge> e[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = std::make_unique<CVertex>();
    v[i]->SetTag("Vertex " + std::to_string(i));
    v[i]->pointUse = uses[i];
    v[i]->polygon = this;
    uses[i]->vertices.push_back(v[i].get());
  }
  for (int i = 0; i < 4; ++i) {
    e[i] = std::make_unique<CEdge>(v[i].get(), v[(i + 1) % 4].get(), "Edge " + std::to_string(i));
    v[i]->outEdge = e[i].get();
    v[(i + 1) % 4]->inEdge = e[i].get();
  }
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<CPolyEdge> side = (flags & 2) ? std::make_unique<CWidthPolyEdge>() : std::make_unique<CPolyEdge>();
    side->SetTag("PolyEdge " + std::to_string(i));
    side->polygon = this;
    e[i]->polyEdge = side.get();
    side->edges.push_back(std::move(e[i]));
    sides_.push_back(std::move(side));
  }
  for (auto& vi : v) vertices_.push_back(std::move(vi));
  return true;
}

bool CDPolygon::BuildRectangle(const ZoneRecord& r) {
  const CDPoint o = r.origin;
  const CDPoint p[4] = {o, {o.x + r.width, o.y}, {o.x + r.width, o.y + r.height}, {o.x, o.y + r.height}};
  SetZoneName(r.name);
  if (!BuildTopology(p, 2)) return false;
  SetSideWidths(r.left, r.right, r.bottom, r.top);
  return true;
}

bool CDPolygon::BuildFromSectionRecord(const ZoneRecord& r) {
  ZoneRecord mid = r;
  mid.origin = {r.origin.x + r.left / 2, r.origin.y + r.bottom / 2};
  mid.width = r.width - r.left / 2 - r.right / 2;
  mid.height = r.height - r.bottom / 2 - r.top / 2;
  if (!BuildRectangle(mid)) return false;
  for (auto& s : sides_) s->SetTag("FrameSection");
  return true;
}

void CDPolygon::GetSideTags(std::string (&out)[4]) const {
  out[0] = Side(3)->GetTag();
  out[1] = Side(1)->GetTag();
  out[2] = Side(0)->GetTag();
  out[3] = Side(2)->GetTag();
}

void CDPolygon::SetSideTags(const std::string (&tags)[4]) {
  Side(3)->SetTag(tags[0]);
  Side(1)->SetTag(tags[1]);
  Side(0)->SetTag(tags[2]);
  Side(2)->SetTag(tags[3]);
}

bool CDPolygon::InsertInnerVertices() {
  if (!pointStore_) return true;
  for (auto& s : sides_)
    if (!s->InsertInnerVertices(*pointStore_)) return false;
  return true;
}

double CDPolygon::Area() const {
  double sum = 0;
  for (const auto& s : sides_)
    for (const auto& e : s->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      sum += a.x * b.y - a.y * b.x;
    }
  return sum / 2;
}

bool CDPolygon::ContainsPoint(const CDPoint& p) const {
  // Crossing count on the edges; points on an edge count as outside.
  bool inside = false;
  for (const auto& s : sides_)
    for (const auto& e : s->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      if (e->ClassifyPoint(p) >= 2 && e->ClassifyPoint(p) <= 4) return false;
      if ((a.y > p.y) != (b.y > p.y)) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) inside = !inside;
      }
    }
  return inside;
}

void CDPolygon::DrawOutline(FacePainter& painter, const ViewTransform& t) const {
  for (const auto& s : sides_) {
    const CDPoint a = s->GetStartPoint(), b = s->GetEndPoint();
    painter.DrawLine(t.WorldToView(a.x, a.y), t.WorldToView(b.x, b.y), {0, 0, 0}, 0);
  }
}

std::string CDPolygon::Describe() const { return "Polygon:" + GetTag(); }

bool CDPolygonList::RemovePolygon(CDPolygon* p) {
  const auto removed = std::erase_if(members_, [p](const std::unique_ptr<CDPolygon>& m) { return m.get() == p; });
  if (removed == 0) return false;
  if (pointStore_) pointStore_->ReleaseUnused();
  return true;
}

CDPolygon* CDPolygonList::FindZoneByName(const std::string& name) const {
  for (const auto& m : members_)
    if (m->GetZoneName() == name) return m.get();
  return nullptr;
}

bool CDPolygonList::InsertInnerVertices() {
  for (const auto& m : members_)
    if (!m->InsertInnerVertices()) return false;
  return true;
}

bool CDPolygonList::SplitRingTrapezoids() {
  for (const auto& m : members_)
    if (!m->SplitRingTrapezoids()) return false;
  return true;
}

bool CDPolygonList::BuildUValueAreas() {
  for (const auto& m : members_) {
    m->SetAreaPointStore(areaPointStore_);
    if (!m->BuildUValueAreas()) return false;
  }
  return true;
}

void CDPolygonList::DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const {
  for (const auto& m : members_) m->DrawUValueAreas(painter, t);
}

void CDPolygonList::DrawOutline(FacePainter& painter, const ViewTransform& t) const {
  for (const auto& m : members_) m->DrawOutline(painter, t);
}
