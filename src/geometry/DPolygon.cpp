#include "geometry/DPolygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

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

const std::string& CObjectTag::SharedTag(const std::string& tag) {
  // Each thread looks in its own table first; the shared table behind it takes a lock.
  thread_local std::unordered_map<std::string, const std::string*> seen;
  if (const auto it = seen.find(tag); it != seen.end()) return *it->second;
  static std::mutex lock;
  // Never destroyed (and its nodes never move), so a tag stays valid to the program's end.
  static auto* const texts = new std::unordered_set<std::string>;
  const std::string* shared;
  {
    std::lock_guard<std::mutex> hold(lock);
    shared = &*texts->insert(tag).first;
  }
  seen.emplace(tag, shared);
  return *shared;
}

namespace {
std::uint64_t NextStoreIdentity() {
  static std::uint64_t next = 0;
  return ++next;
}
}  // namespace

CDPointUseList::CDPointUseList() : CObjectTag("CDPointUseList"), identity_(NextStoreIdentity()) {}

// Side of the index cells in mm: a window's points spread over many cells, a zone's corners
// over a few.
constexpr double kCell = 16;

bool CDPointUseList::CellOf(const CDPoint& p, Cell& c) {
  // Points beyond 1e9 mm or not finite are left out of the index; no test matches them.
  if (!(std::fabs(p.x) < 1e9) || !(std::fabs(p.y) < 1e9)) return false;
  c = {static_cast<long long>(std::floor(p.x / kCell)), static_cast<long long>(std::floor(p.y / kCell))};
  return true;
}

void CDPointUseList::Index(CDPointUse* u) {
  Cell c;
  if (!CellOf(u->point, c)) return;
  cells_[c].push_back(u);
  columns_[c.x].push_back(u);
  rows_[c.y].push_back(u);
}

namespace {
template <typename Map, typename Key>
void EraseUse(Map& map, const Key& key, const CDPointUse* u) {
  if (auto it = map.find(key); it != map.end()) {
    std::erase(it->second, u);
    if (it->second.empty()) map.erase(it);
  }
}
}  // namespace

void CDPointUseList::Unindex(CDPointUse* u) {
  Cell c;
  if (!CellOf(u->point, c)) return;
  EraseUse(cells_, c, u);
  EraseUse(columns_, c.x, u);
  EraseUse(rows_, c.y, u);
}

CDPointUse* CDPointUseList::FindPointUse(const CDPoint& p) const {
  Cell c;
  if (!CellOf(p, c)) return nullptr;
  // A match lies in p's cell, or in a neighbour when p is that close to the cell's border;
  // the first in store order wins.
  constexpr double kBorder = 1e-5;
  const double fx = p.x - static_cast<double>(c.x) * kCell, fy = p.y - static_cast<double>(c.y) * kCell;
  const long long x0 = fx < kBorder ? -1 : 0, x1 = kCell - fx < kBorder ? 1 : 0;
  const long long y0 = fy < kBorder ? -1 : 0, y1 = kCell - fy < kBorder ? 1 : 0;
  CDPointUse* best = nullptr;
  for (long long dx = x0; dx <= x1; ++dx)
    for (long long dy = y0; dy <= y1; ++dy) {
      const auto it = cells_.find({c.x + dx, c.y + dy});
      if (it == cells_.end()) continue;
      for (CDPointUse* u : it->second)
        if (Same(u->point, p) && (!best || u->sequence < best->sequence)) best = u;
    }
  return best;
}

CDPointUse* CDPointUseList::FindOrAdd(const CDPoint& p) {
  if (CDPointUse* u = FindPointUse(p)) return u;
  uses_.push_back(std::make_unique<CDPointUse>(p));
  CDPointUse* u = uses_.back().get();
  u->vertices.reserve(4);  // a corner of up to four zones: one allocation
  u->sequence = nextSequence_++;
  u->store = this;
  Index(u);
  NoteMaybeUnused(u);  // until a vertex stands on it
  return u;
}

void CDPointUse::LostVertex() noexcept {
  if (vertices.empty() && store) store->NoteMaybeUnused(this);
}

bool CDPointUseList::ReleaseUnused() {
  // Only a new use or one that lost its last vertex can be unused; the store is swept when
  // one of them is.
  bool any = false;
  for (CDPointUse* u = maybeUnused_; u;) {
    any = any || u->vertices.empty();
    CDPointUse* next = u->nextMaybeUnused;
    u->nextMaybeUnused = nullptr;
    u->notedMaybeUnused = false;
    u = next;
  }
  maybeUnused_ = nullptr;
  if (!any) return false;
  for (const auto& u : uses_)
    if (u->vertices.empty()) Unindex(u.get());
  return std::erase_if(uses_, [](const std::unique_ptr<CDPointUse>& u) { return u->vertices.empty(); }) > 0;
}

void CDPointUseList::CollectInBox(double x0, double y0, double x1, double y1, std::vector<CDPointUse*>& out) const {
  out.clear();
  auto inside = [&](const CDPoint& p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
  Cell a, b;
  const bool indexed = CellOf({x0, y0}, a) && CellOf({x1, y1}, b);
  auto walk = [&](const std::unordered_map<long long, std::vector<CDPointUse*>>& lines, long long from, long long to) {
    for (long long k = from; k <= to; ++k)
      if (const auto it = lines.find(k); it != lines.end())
        for (CDPointUse* u : it->second)
          if (inside(u->point)) out.push_back(u);
  };
  // The uses of lines from..to: looking at one costs a few times less than a cell lookup.
  auto count = [](const std::unordered_map<long long, std::vector<CDPointUse*>>& lines, long long from, long long to) {
    double n = 0;
    for (long long k = from; k <= to; ++k)
      if (const auto it = lines.find(k); it != lines.end()) n += static_cast<double>(it->second.size());
    return n;
  };
  const long long nx = indexed ? b.x - a.x + 1 : 0, ny = indexed ? b.y - a.y + 1 : 0;
  const double cells = indexed ? static_cast<double>(nx) * static_cast<double>(ny) : 0;
  if (indexed && nx <= 2 && ny > 8 && count(columns_, a.x, b.x) <= 4 * cells) {
    walk(columns_, a.x, b.x);  // along a vertical side
  } else if (indexed && ny <= 2 && nx > 8 && count(rows_, a.y, b.y) <= 4 * cells) {
    walk(rows_, a.y, b.y);  // along a horizontal side
  } else if (!indexed || cells > std::max(64.0, static_cast<double>(uses_.size()) / 8)) {
    // A box over much of the store: one pass in store order.
    for (const auto& u : uses_)
      if (inside(u->point)) out.push_back(u.get());
    return;
  } else {
    for (long long cx = a.x; cx <= b.x; ++cx)
      for (long long cy = a.y; cy <= b.y; ++cy) {
        const auto it = cells_.find({cx, cy});
        if (it == cells_.end()) continue;
        for (CDPointUse* u : it->second)
          if (inside(u->point)) out.push_back(u);
      }
  }
  std::sort(out.begin(), out.end(), [](const CDPointUse* p, const CDPointUse* q) { return p->sequence < q->sequence; });
}

int CDPointUseList::FirstIndexFrom(std::uint64_t s) const {
  const auto it = std::lower_bound(uses_.begin(), uses_.end(), s,
                                   [](const std::unique_ptr<CDPointUse>& u, std::uint64_t v) { return u->sequence < v; });
  return static_cast<int>(it - uses_.begin());
}

// Allocates nothing, so that a face given up half built (memory ran out) can be destroyed.
CVertex::~CVertex() {
  if (!pointUse) return;
  auto& v = pointUse->vertices;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) v.erase(it);
  pointUse->LostVertex();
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

const char* SectionTypeName(SectionType type) {
  switch (type) {
    case SectionType::Frame: return "FrameSection";
    case SectionType::Divider: return "DividerSection";
    case SectionType::None: break;
  }
  return "";
}

SectionType SectionTypeOfTag(const std::string& tag) {
  if (tag == "FrameSection") return SectionType::Frame;
  if (tag == "DividerSection") return SectionType::Divider;
  return SectionType::None;
}

void CPolyEdge::SetSectionType(SectionType type) {
  switch (type) {
    case SectionType::Frame: SetSharedTag(FENRIK_FIXED_TAG("FrameSection")); break;
    case SectionType::Divider: SetSharedTag(FENRIK_FIXED_TAG("DividerSection")); break;
    case SectionType::None:
      SetTag(dynamic_cast<const CWidthPolyEdge*>(this) ? "CWidthPolyEdge" : "CPolyEdge");
      break;
  }
}

double CPolyEdge::Length() const {
  const CDPoint s = GetStartPoint(), e = GetEndPoint();
  return std::hypot(e.x - s.x, e.y - s.y);
}

namespace {
thread_local bool budgetActive = false;
thread_local std::uint64_t budgetLeft = 0, budgetUsed = 0;
thread_local bool budgetSpent = false;
thread_local const std::atomic<bool>* budgetCancel = nullptr;
}  // namespace

void FaceBuildBudget::SetCancelFlag(const std::atomic<bool>* flag) { budgetCancel = flag; }

bool FaceBuildBudget::Cancelled() { return budgetCancel && budgetCancel->load(std::memory_order_relaxed); }

FaceBuildBudget::Scope::Scope(std::uint64_t vertices) : savedLeft_(budgetLeft), savedActive_(budgetActive) {
  budgetActive = true;
  budgetLeft = vertices;
  budgetUsed = 0;
  budgetSpent = false;
}

FaceBuildBudget::Scope::~Scope() {
  budgetActive = savedActive_;
  budgetLeft = savedLeft_;
}

bool FaceBuildBudget::Take() {
  if (Cancelled()) return false;
  if (!budgetActive) return true;
  if (budgetLeft == 0) {
    budgetSpent = true;
    return false;
  }
  --budgetLeft;
  ++budgetUsed;
  return true;
}

bool FaceBuildBudget::Spent() { return budgetSpent; }

std::uint64_t FaceBuildBudget::Used() { return budgetUsed; }

int CPolyEdge::InsertInnerVertices(CDPointUseList& store, std::uint64_t since) {
  // The points registered since the side was last divided; when there are only a few, an edge
  // none of them comes near keeps its division.
  const int firstNew = since > 0 ? store.FirstIndexFrom(since) : 0;
  if (since > 0 && firstNew >= store.GetSize()) return 1;
  bool fewNew = since > 0 && store.GetSize() - firstNew <= 64;
  // One scratch list per thread for the points near an edge: a face divides many thousand sides.
  thread_local std::vector<CDPointUse*> near;
  size_t i = 0;
  while (i < edges.size()) {
    CEdge* e = edges[i].get();
    const CDPoint s = e->GetStartPoint(), t = e->GetEndPoint();
    const double len = std::hypot(t.x - s.x, t.y - s.y);
    // A point strictly inside lies within the edge's box widened by the tolerance of the
    // line test (1e-6 on the cross product, so 1e-6 / len across the edge). Very short edges
    // are tested against every point.
    const bool boxed = len >= 1e-3;
    const double m = kTol + (boxed ? kTol / len : 0);
    const double x0 = std::min(s.x, t.x) - m, x1 = std::max(s.x, t.x) + m;
    const double y0 = std::min(s.y, t.y) - m, y1 = std::max(s.y, t.y) + m;
    if (fewNew && boxed) {
      bool any = false;
      for (int k = firstNew; k < store.GetSize() && !any; ++k) {
        const CDPoint& p = store.At(k)->point;
        any = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
      }
      if (!any) {
        ++i;
        continue;
      }
    }
    // The first point use in store order that lies strictly inside the edge and is not a
    // vertex of this side already: within the tolerance of the line test, a sliver of a side
    // can hold a point it was divided at before, and dividing there again would never end.
    auto onThisSide = [this](const CDPointUse* c) {
      for (const CVertex* v : c->vertices)
        if ((v->inEdge && v->inEdge->polyEdge == this) || (v->outEdge && v->outEdge->polyEdge == this)) return true;
      return false;
    };
    CDPointUse* u = nullptr;
    if (boxed) {
      store.CollectInBox(x0, y0, x1, y1, near);
      for (CDPointUse* c : near)
        if (e->ClassifyPoint(c->point) == 3 && !onThisSide(c)) {
          u = c;
          break;
        }
    } else {
      for (int k = 0; k < store.GetSize() && !u; ++k)
        if (e->ClassifyPoint(store.At(k)->point) == 3 && !onThisSide(store.At(k))) u = store.At(k);
    }
    if (!u) {
      ++i;
      continue;
    }
    if (!FaceBuildBudget::Take()) return 0;
    auto v = std::make_unique<CVertex>();
    v->SetSharedTag(FENRIK_FIXED_TAG("Inner Vertex"));
    auto f = std::make_unique<CEdge>(v.get(), e->to, &FENRIK_FIXED_TAG("Inner Edge"));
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
    // The shorter pieces are tested against every point again, as a first division is.
    fewNew = false;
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
  sides.clear();     // edges first
  vertices.clear();  // then the vertices unregister from their point uses
}

CPolyEdge* CDPolygon::Side(int i) const {
  if (i < 0 || i >= GetSideCount()) throw std::invalid_argument("polygon side index out of range");
  return sides[static_cast<size_t>(i)].get();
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
  if (!pointStore) return false;
  // The corners', edges' and sides' tags, looked up once.
  using Tags = std::array<const std::string*, 4>;
  const auto tags = [](const char* base) {
    Tags t;
    for (int i = 0; i < 4; ++i) t[static_cast<size_t>(i)] = &SharedTag(base + std::to_string(i));
    return t;
  };
  static const Tags kVertexTags = tags("Vertex "), kEdgeTags = tags("Edge "), kSideTags = tags("PolyEdge ");
  CDPointUse* uses[4];
  for (int i = 0; i < 4; ++i) uses[i] = pointStore->FindOrAdd(p[i]);
  std::unique_ptr<CVertex> v[4];
  std::unique_ptr<CEdge> e[4];
  // Room for the four corners and sides at once (a face holds many thousand polygons).
  sides.reserve(sides.size() + 4);
  vertices.reserve(vertices.size() + 4);
  for (int i = 0; i < 4; ++i) {
    v[i] = std::make_unique<CVertex>();
    v[i]->SetSharedTag(*kVertexTags[i]);
    v[i]->pointUse = uses[i];
    v[i]->polygon = this;
    uses[i]->vertices.push_back(v[i].get());
  }
  for (int i = 0; i < 4; ++i) {
    e[i] = std::make_unique<CEdge>(v[i].get(), v[(i + 1) % 4].get(), kEdgeTags[i]);
    v[i]->outEdge = e[i].get();
    v[(i + 1) % 4]->inEdge = e[i].get();
  }
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<CPolyEdge> side = (flags & 2) ? std::make_unique<CWidthPolyEdge>() : std::make_unique<CPolyEdge>();
    side->SetSharedTag(*kSideTags[i]);
    side->polygon = this;
    e[i]->polyEdge = side.get();
    side->edges.push_back(std::move(e[i]));
    sides.push_back(std::move(side));
  }
  for (auto& vi : v) vertices.push_back(std::move(vi));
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
  for (auto& s : sides) s->SetSectionType(SectionType::Frame);
  return true;
}

bool CDPolygon::BuildFromSectionRecordWithEdgeOfGlass(const ZoneRecord& r, const SideValues& e) {
  if (!BuildFromSectionRecord(r)) return false;
  SetEdgeOfGlassWidths(e.left, e.right, e.bottom, e.top);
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

bool CDPolygon::SetSideTempStrings(const CTempString& left, const CTempString& right, const CTempString& bottom,
                                   const CTempString& top) {
  const std::pair<int, const CTempString*> order[4] = {{3, &left}, {1, &right}, {0, &bottom}, {2, &top}};
  for (const auto& [side, string] : order) {
    auto* s = dynamic_cast<CWidthPolyEdge*>(Side(side));
    if (!s) return false;
    s->tempString.Copy(*string);
  }
  return true;
}

bool CDPolygon::GetTempStringsBySide(CTempString& s0, CTempString& s1, CTempString& s2, CTempString& s3) const {
  CTempString* out[4] = {&s0, &s1, &s2, &s3};
  for (int k = 0; k < 4; ++k) {
    const auto* s = dynamic_cast<const CWidthPolyEdge*>(Side(k));
    if (!s) return false;
    out[k]->Copy(s->tempString);
  }
  return true;
}

void CDPolygon::GetSectionAndEdgeOfGlassWidth(int side, double& width, double& edgeOfGlass) const {
  width = GetSideWidth(side);
  if (Side(side)->GetSectionType() == SectionType::Divider) width /= 2;
  edgeOfGlass = GetEdgeOfGlassWidth(side);
}

double CDPolygon::GetCountedSectionWidth(int side) const {
  const auto* s = dynamic_cast<const CWidthPolyEdge*>(Side(side));
  return s ? GetSideWidth(side) * (1 - s->SplitFraction) : 0;
}

double CDPolygon::SideChordLength(int side) const { return Side(side)->Length(); }

double CDPolygon::QuadArea() const {
  if (GetSideCount() < 4) throw std::invalid_argument("polygon with fewer than four sides");
  const double a = SideChordLength(0), b = SideChordLength(1), c = SideChordLength(2), d = SideChordLength(3);
  const double s = (a + b + c + d) / 2;
  const double q = (s - a) * (s - b) * (s - c) * (s - d);
  return q > 0 ? std::sqrt(q) : 0;
}

bool CDPolygon::InsertInnerVertices() {
  if (settledIn_) settledIn_->Unsettle(this);
  if (!pointStore) return true;
  CDPointUseList& store = *pointStore;
  const std::uint64_t since = dividedStore_ == store.Identity() ? dividedUpTo_ : 0;
  const std::uint64_t upTo = store.NextSequence();
  if (!DivideSidesSince(since, dividedBox_)) return false;
  dividedStore_ = store.Identity();
  dividedUpTo_ = upTo;
  return true;
}

bool CDPolygon::DivideSidesSince(std::uint64_t since, double (&b)[4]) {
  CDPointUseList& store = *pointStore;
  for (auto& s : sides)
    if (!s->InsertInnerVertices(store, since)) return false;
  b[0] = b[1] = 0, b[2] = b[3] = -1;
  bool first = true;
  for (const auto& s : sides)
    for (const auto& e : s->edges) {
      const CDPoint p = e->GetStartPoint(), q = e->GetEndPoint();
      if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) < 1e-6) {
        b[0] = b[1] = 0, b[2] = b[3] = -1;
        return true;
      }
      if (first) b[0] = b[2] = p.x, b[1] = b[3] = p.y, first = false;
      b[0] = std::min({b[0], p.x, q.x}), b[2] = std::max({b[2], p.x, q.x});
      b[1] = std::min({b[1], p.y, q.y}), b[3] = std::max({b[3], p.y, q.y});
    }
  return true;
}

double CDPolygon::Area() const {
  double sum = 0;
  for (const auto& s : sides)
    for (const auto& e : s->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      sum += a.x * b.y - a.y * b.x;
    }
  return sum / 2;
}

bool CDPolygon::ContainsPoint(const CDPoint& p) const {
  // Crossing count on the edges; points on an edge count as outside.
  bool inside = false;
  for (const auto& s : sides)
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

void CDPolygon::DrawOutline(FacePainter& painter, const ViewTransform& t) const { DrawEdges(painter, t, {0, 0, 0}); }

void CDPolygon::DrawEdges(FacePainter& painter, const ViewTransform& t, FaceColour pen) const {
  for (const auto& s : sides)
    for (const auto& e : s->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      painter.DrawLine(t.WorldToView(a.x, a.y), t.WorldToView(b.x, b.y), pen, 0);
    }
}

std::string CDPolygon::Describe() const { return "Polygon:" + GetTag(); }

CDPolygonList::~CDPolygonList() {
  for (const auto& m : members_) m->settledIn_ = nullptr;
}

void CDPolygonList::Append(std::unique_ptr<CDPolygon> p) {
  CDPolygon* q = p.get();
  members_.push_back(std::move(p));
  q->listOrder_ = nextOrder_++;
  q->lookedAt_ = 0;
  q->settledIn_ = nullptr;
  if (grid_) grid_->unsettled.push_back(q);
  if (q->TellsZoneRenames()) {
    q->nameIndex_ = this;
    IndexName(q, q->GetZoneName());
  } else {
    ++unindexed_;
  }
}

void CDPolygonList::IndexName(CDPolygon* p, const std::string& name) {
  std::vector<CDPolygon*>& same = byName_[name];
  if (same.empty()) return same.push_back(p);
  // Another member has this name already: list order decides which one is found first.
  same.clear();
  for (const auto& m : members_)
    if (m->nameIndex_ == this && m->HasZoneName(name)) same.push_back(m.get());
}

void CDPolygonList::UnindexName(CDPolygon* p, const std::string& name) {
  const auto it = byName_.find(name);
  if (it == byName_.end()) return;
  std::erase(it->second, p);
  if (it->second.empty()) byName_.erase(it);
}

void CDPolygonList::ZoneRenamed(CDPolygon* p, const std::string& old) {
  if (p->nameIndex_ != this) return;
  UnindexName(p, old);
  IndexName(p, p->GetZoneName());
}

bool CDPolygonList::RemovePolygon(CDPolygon* p) {
  if (!p) return false;
  // The members stand in the order they were appended: p's place is found by its order, not
  // by a search through the list (a grid of n zones removes n of them).
  const auto at = std::lower_bound(members_.begin(), members_.end(), p->listOrder_,
                                   [](const std::unique_ptr<CDPolygon>& m, std::uint32_t o) { return m->listOrder_ < o; });
  if (at == members_.end() || at->get() != p) return false;
  if (p->nameIndex_ == this) {
    // Only a member is indexed here; it leaves the index before it is deleted.
    UnindexName(p, p->GetZoneName());
    p->nameIndex_ = nullptr;
  } else {
    --unindexed_;
  }
  // It leaves the division watermark's records too.
  if (p->settledIn_ == this) Unsettle(p);
  if (grid_) std::erase(grid_->unsettled, p);
  members_.erase(at);
  if (pointStore) pointStore->ReleaseUnused();
  return true;
}

double CDPolygonList::CountedFrameSideWidth(int side) const {
  for (const auto& m : members_)
    if (m->GetSideCount() > side && m->IsFrameSection(side)) return m->GetCountedSectionWidth(side);
  return -1;
}

CDPolygon* CDPolygonList::FindZoneByName(const std::string& name) const {
  if (unindexed_ == 0) {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.front();
  }
  for (const auto& m : members_)
    if (m->HasZoneName(name)) return m.get();
  return nullptr;
}

namespace {
// The members' division grid: cells of 256 mm, boxes over more than 1024 cells kept apart.
constexpr double kSettleCell = 256;
constexpr long long kWideCells = 1024;
// Lists this short divide member by member, as a grid would not pay.
constexpr size_t kSettleFrom = 32;
constexpr double kDivisionNear = 1e-3;

long long SettleCell(double v) { return static_cast<long long>(std::floor(v / kSettleCell)); }
}  // namespace

bool CDPolygonList::Settle(CDPolygon* p) {
  if (!pointStore || p->pointStore != pointStore || p->dividedStore_ != pointStore->Identity() ||
      p->dividedUpTo_ != dividedUpTo_ || dividedStore_ != pointStore->Identity())
    return false;
  p->settledIn_ = this;
  ++grid_->settled;
  const double* b = p->dividedBox_;
  if (b[2] < b[0]) {
    grid_->unboxed.push_back(p);
    return true;
  }
  const long long cx0 = SettleCell(b[0] - kDivisionNear), cx1 = SettleCell(b[2] + kDivisionNear);
  const long long cy0 = SettleCell(b[1] - kDivisionNear), cy1 = SettleCell(b[3] + kDivisionNear);
  if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kWideCells) {
    grid_->wide.push_back(p);
    return true;
  }
  for (long long cx = cx0; cx <= cx1; ++cx)
    for (long long cy = cy0; cy <= cy1; ++cy) grid_->cells[{cx, cy}].push_back(p);
  return true;
}

void CDPolygonList::Unsettle(CDPolygon* p) {
  if (p->settledIn_ != this) return;
  // The member keeps the list's watermark as its own.
  p->settledIn_ = nullptr;
  p->dividedStore_ = dividedStore_;
  p->dividedUpTo_ = dividedUpTo_;
  --grid_->settled;
  grid_->unsettled.push_back(p);
  const double* b = p->dividedBox_;
  if (b[2] < b[0]) {
    std::erase(grid_->unboxed, p);
    return;
  }
  const long long cx0 = SettleCell(b[0] - kDivisionNear), cx1 = SettleCell(b[2] + kDivisionNear);
  const long long cy0 = SettleCell(b[1] - kDivisionNear), cy1 = SettleCell(b[3] + kDivisionNear);
  if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kWideCells) {
    std::erase(grid_->wide, p);
    return;
  }
  for (long long cx = cx0; cx <= cx1; ++cx)
    for (long long cy = cy0; cy <= cy1; ++cy) {
      // An emptied cell stays: a member settles there again soon after.
      const auto it = grid_->cells.find({cx, cy});
      if (it != grid_->cells.end()) std::erase(it->second, p);
    }
}

void CDPolygonList::UnsettleAll() {
  if (!grid_) return;
  if (grid_->settled > 0)
    for (const auto& m : members_)
      if (m->settledIn_ == this) {
        m->settledIn_ = nullptr;
        m->dividedStore_ = dividedStore_;
        m->dividedUpTo_ = dividedUpTo_;
      }
  grid_.reset();
}

bool CDPolygonList::DivideEach(std::uint64_t since, std::uint64_t upTo, double x0, double y0, double x1, double y1) {
  for (const auto& m : members_) {
    if (since > 0 && m->SkipDivisionApartFrom(*pointStore, since, upTo, x0, y0, x1, y1)) continue;
    if (!m->InsertInnerVertices()) return false;
  }
  return true;
}

bool CDPolygonList::DivideNear(std::uint64_t since, std::uint64_t upTo, double x0, double y0, double x1, double y1) {
  // The members a pass must look at, in list order: the unsettled ones, and of the settled
  // ones those whose box may come near the points registered since the last pass. Every other
  // member is divided up to the new sequence as the list is.
  const std::uint32_t pass = ++passes_;
  std::vector<CDPolygon*> look;
  const auto add = [&](CDPolygon* p) {
    if (p->lookedAt_ == pass) return;
    p->lookedAt_ = pass;
    look.push_back(p);
  };
  for (CDPolygon* p : grid_->unsettled) add(p);
  if (x0 <= x1) {
    for (CDPolygon* p : grid_->wide) add(p);
    for (CDPolygon* p : grid_->unboxed) add(p);
    const long long cx0 = SettleCell(x0 - kDivisionNear), cx1 = SettleCell(x1 + kDivisionNear);
    const long long cy0 = SettleCell(y0 - kDivisionNear), cy1 = SettleCell(y1 + kDivisionNear);
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > static_cast<long long>(grid_->cells.size())) {
      for (const auto& [key, members] : grid_->cells)
        if (key.x >= cx0 && key.x <= cx1 && key.y >= cy0 && key.y <= cy1)
          for (CDPolygon* p : members) add(p);
    } else {
      for (long long cx = cx0; cx <= cx1; ++cx)
        for (long long cy = cy0; cy <= cy1; ++cy) {
          const auto it = grid_->cells.find({cx, cy});
          if (it != grid_->cells.end())
            for (CDPolygon* p : it->second) add(p);
        }
    }
  }
  std::sort(look.begin(), look.end(), [](const CDPolygon* a, const CDPolygon* b) { return a->listOrder_ < b->listOrder_; });
  for (CDPolygon* m : look) {
    const bool settled = m->settledIn_ == this;
    if (settled) {
      // Divided up to since as the list is: apart from the new points it stays settled.
      const double* b = m->dividedBox_;
      if (b[2] >= b[0] && !(x0 <= b[2] + kDivisionNear && x1 >= b[0] - kDivisionNear &&
                            y0 <= b[3] + kDivisionNear && y1 >= b[1] - kDivisionNear))
        continue;
      // Divided in place: the member stays settled while its box stays as it was.
      double box[4];
      if (!m->DivideSidesSince(since, box)) return false;
      if (box[0] != b[0] || box[1] != b[1] || box[2] != b[2] || box[3] != b[3]) {
        Unsettle(m);
        std::copy(box, box + 4, m->dividedBox_);
        m->dividedUpTo_ = upTo;
      }
    } else if (!m->SkipDivisionApartFrom(*pointStore, since, upTo, x0, y0, x1, y1) && !m->InsertInnerVertices()) {
      return false;
    }
  }
  return true;
}

bool CDPolygonList::InsertInnerVertices() {
  // After a cut only the few points it registered are new: members far from all of them keep
  // their division without a look at their sides.
  double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  std::uint64_t since = 0, upTo = 0;
  if (pointStore && dividedStore_ == pointStore->Identity()) {
    since = dividedUpTo_;
    upTo = pointStore->NextSequence();
    const int first = pointStore->FirstIndexFrom(since);
    if (pointStore->GetSize() - first > 64) since = 0;
    for (int k = first; k < pointStore->GetSize() && since > 0; ++k) {
      const CDPoint& p = pointStore->At(k)->point;
      if (!(std::fabs(p.x) < 1e9) || !(std::fabs(p.y) < 1e9)) {
        since = 0;
      } else if (x1 < x0) {
        x0 = x1 = p.x, y0 = y1 = p.y;
      } else {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
  }
  if (members_.size() < kSettleFrom || since == 0 || !grid_) {
    UnsettleAll();
    if (!DivideEach(since, upTo, x0, y0, x1, y1)) return false;
  } else if (!DivideNear(since, upTo, x0, y0, x1, y1)) {
    return false;
  }
  if (pointStore) {
    dividedStore_ = pointStore->Identity();
    dividedUpTo_ = pointStore->NextSequence();
    if (members_.size() >= kSettleFrom) {
      // Every member now divided up to the list's sequence follows the list's watermark.
      if (!grid_) {
        grid_ = std::make_unique<DivisionGrid>();
        for (const auto& m : members_) grid_->unsettled.push_back(m.get());
      }
      std::vector<CDPolygon*> pending;
      pending.swap(grid_->unsettled);
      for (CDPolygon* p : pending)
        if (!Settle(p)) grid_->unsettled.push_back(p);
    }
  }
  return true;
}

bool CDPolygon::SkipDivisionApartFrom(const CDPointUseList& store, std::uint64_t since, std::uint64_t upTo,
                                      double x0, double y0, double x1, double y1) {
  if (pointStore != &store || dividedStore_ != store.Identity() || dividedUpTo_ != since) return false;
  if (x1 < x0) {  // nothing registered since
    dividedUpTo_ = upTo;
    return true;
  }
  constexpr double kNear = 1e-3;
  const double bx0 = dividedBox_[0], by0 = dividedBox_[1], bx1 = dividedBox_[2], by1 = dividedBox_[3];
  if (bx1 < bx0) return false;
  if (x0 <= bx1 + kNear && x1 >= bx0 - kNear && y0 <= by1 + kNear && y1 >= by0 - kNear) return false;
  dividedUpTo_ = upTo;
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

double CPolyEdge::ChordLength() const { return Length(); }

CDPointUseList* CPolyEdge::GetPointUseList() const { return polygon ? polygon->GetOwnPointStore() : nullptr; }

int CDPolygon::GetSideProfile(int side, CDPolyLine3DWithTemp& out) const { return Side(side)->GetPolyLine(out); }

// One polygon through the four corners at z = 0, every vertex in one colour.
static void DrawCornersGL(GLSink& sink, const CDPolygon& p, float c) {
  CDPoint corners[4];
  p.GetCorners(corners);
  sink.BeginPolygon();
  for (const CDPoint& q : corners) {
    sink.Colour(c, c, c);
    sink.Vertex(q.x, q.y, 0);
  }
  sink.EndPolygon();
}

void CDPolygon::DrawMaskGL(GLSink& sink) const {
  if (GetSideCount() < 4) return;
  DrawCornersGL(sink, *this, 1);
}

void DrawFaceCornersGL(GLSink& sink, const CDPolygon& p) {
  if (p.GetSideCount() >= 4) DrawCornersGL(sink, p, 0);
}

int CDPolygonList::DrawFacesGL(GLSink& sink) const {
  for (const auto& m : members_) m->DrawFaceGL(sink);
  return GetSize();
}

int CDPolygonList::DrawMasksGL(GLSink& sink) const {
  for (const auto& m : members_) m->DrawMaskGL(sink);
  return GetSize();
}

CDPolygon* CEdge::GetPolygon() const { return polyEdge ? polyEdge->polygon : nullptr; }

int CEdge::InsertVertex(std::unique_ptr<CVertex>& v, std::unique_ptr<CEdge>& f) {
  v = std::make_unique<CVertex>();
  f = std::make_unique<CEdge>(v.get(), to, &FENRIK_FIXED_TAG("Inner Edge"));
  v->SetSharedTag(FENRIK_FIXED_TAG("Inner Vertex"));
  to->inEdge = f.get();
  f->polyEdge = polyEdge;
  v->inEdge = this;
  v->outEdge = f.get();
  to = v.get();
  return 1;
}
