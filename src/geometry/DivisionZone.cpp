/*
 * Cuts rectangular zones into smaller ones along dividers, and surrounds the glass of each zone
 * with nested rings of trapezoids that carry temperatures and can be drawn. A zone's outline runs
 * along the centre lines of its sections, and corner i starts side i. Once the sides and widths
 * are set, BuildZoneRings makes the rings, SplitRingTrapezoids may refine them, and the
 * temperature and drawing methods then walk the result. A frame zone adds a ring of its own and
 * passes these steps on to the glass zones carved inside it. The list methods replace one zone by
 * two and find the pieces again by name.
 */
#include "geometry/DivisionZone.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Side indices: 0 bottom, 1 right, 2 top, 3 left.
constexpr int kBottom = 0, kRight = 1, kTop = 2, kLeft = 3;
}  // namespace

void CUArea::DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const {
  std::vector<DevicePoint> pts;
  for (int i = 0; i < GetSideCount(); ++i) {
    const CDPoint c = Corner(i);
    pts.push_back(t.WorldToView(c.x, c.y));
  }
  painter.FillPolygon(pts, {255, 255, 255}, {64, 128, 128});
}

// The corners of p run outer start, outer end, inner end, inner start. Side 0 of the polygon is
// therefore the outer edge and side 2 the inner edge, and the split and fraction methods depend on
// that. The polygon is appended only after its topology succeeds, so a failed build adds nothing.
bool CFeatureTrapezoid::Build(const CDPoint (&p)[4], CDPointUseList* store, CDivisionZone* zone) {
  auto q = std::make_unique<CDPolygonTempZone>();
  q->SetOwners(this, store, zone);
  if (!q->BuildTopology(p, 1)) return false;
  // SplitInThree and AddQuadrilateral later take their points from this store, so it has to be set
  // here.
  SetPointStore(store);
  Append(std::move(q));
  return true;
}

// The owner zone is taken from the first polygon already held, or is null for an empty list. The
// point store is the one set earlier by Build.
bool CFeatureTrapezoid::AddQuadrilateral(const CDPoint (&p)[4]) {
  auto q = std::make_unique<CDPolygonTempZone>();
  q->SetOwners(this, GetPointStore(), GetSize() ? At(0)->GetOwnerZone() : nullptr);
  if (!q->BuildTopology(p, 1)) return false;
  Append(std::move(q));
  return true;
}

// Replaces the first polygon by a start, a middle and an end piece. The fractions are measured
// along the inner edge from its start, p[3], towards p[2], and each cut follows a cross line of
// the inner edge out to the outer edge. Only At(0) is considered, so this is meant for a trapezoid
// that still consists of one polygon.
bool CFeatureTrapezoid::SplitInThree(double f1, double f2) {
  if (GetSize() < 1 || At(0)->GetSideCount() < 3) throw std::invalid_argument("trapezoid without a polygon");
  CDPolygon* q = At(0);
  CDPoint p[4];
  q->GetCorners(p);
  // With p[3].x = 2, p[2].x = 8 and fractions 0.2 and 0.8, the cuts start at x = 0.2*8 + 0.8*2 =
  // 3.2 and x = 0.8*8 + 0.2*2 = 6.8.
  const CDPoint q1{f1 * p[2].x + (1 - f1) * p[3].x, f1 * p[2].y + (1 - f1) * p[3].y};
  const CDPoint q2{f2 * p[2].x + (1 - f2) * p[3].x, f2 * p[2].y + (1 - f2) * p[3].y};
  const CStrLine t(p[3], p[2]), u(p[0], p[1]);
  CDPoint r1, r2;
  if (!u.Intersect(t.CrossLineThrough(q1), r1) || !u.Intersect(t.CrossLineThrough(q2), r2)) return false;
  // Each piece keeps the corner order of Build, so side 0 is still on the outer edge. With
  // fractions 0 and 1, q1 falls on p[3] and q2 on p[2], which turns the end pieces into triangles
  // holding just the mitres.
  const CDPoint pieces[3][4] = {{p[0], r1, q1, p[3]}, {r1, r2, q2, q1}, {r2, p[1], p[2], q2}};
  // The zone index is not the list position: the start piece gets 1, the end piece 2 and the
  // middle piece 3.
  const int index[3] = {1, 3, 2};
  std::unique_ptr<CDPolygonTempZone> made[3];
  for (int k = 0; k < 3; ++k) {
    made[k] = std::make_unique<CDPolygonTempZone>();
    made[k]->SetOwners(this, GetPointStore(), nullptr);
    made[k]->SetZoneIndex(index[k]);
    if (!made[k]->BuildTopology(pieces[k], 1)) return false;
  }
  // The old polygon goes only after all three pieces have been built, so each false return above
  // leaves the list as it was. The pieces are then appended from start to end, the order
  // FeatureFractions and SetStrings rely on.
  RemovePolygon(q);
  for (auto& m : made) Append(std::move(m));
  return true;
}

// Reports where the two cuts lie along the outer edge, together with its full length. These are
// not the inner-edge fractions given to SplitInThree. With fewer than three polygons the whole
// edge counts as the middle part, hence 0 and 1. Outer lengths 2, 6 and 2 give a total of 10 and
// fractions 0.2 and 0.8.
bool CFeatureTrapezoid::FeatureFractions(double& f1, double& f2, double& total) const {
  if (GetSize() < 1) return false;
  if (GetSize() < 3) {
    total = At(0)->Side(0)->Length();
    f1 = 0, f2 = 1;
    return true;
  }
  const double L0 = At(0)->Side(0)->Length(), L1 = At(1)->Side(0)->Length(), L2 = At(2)->Side(0)->Length();
  total = L0 + L1 + L2;
  // An outer edge of zero length would divide by zero, so it reports the same 0 and 1 as an
  // unsplit trapezoid.
  f1 = total > 0 ? L0 / total : 0;
  f2 = total > 0 ? (L0 + L1) / total : 1;
  return true;
}

// Cuts where vertices already lie on the inner edge, so that the pieces line up with those of the
// ring inside. That ring must have been split first, otherwise there are no vertices to pick up.
bool CFeatureTrapezoid::SplitAtInnerVertices() {
  if (GetSize() < 1 || At(0)->GetSideCount() < 3) throw std::invalid_argument("trapezoid without a polygon");
  CDPolygon* q = At(0);
  if (!q->InsertInnerVertices()) return false;
  const CPolyEdge* e = q->Side(2);
  const double len = e->Length();
  if (len <= 0) return SplitInThree(0, 1);
  // Side 2 runs from p[2] to p[3], against the direction of the fractions. The last edge therefore
  // lies at the start and the first edge at the end. For a length of 10 with a = 2 and b = 3, the
  // cuts are at 0.3 and 0.8.
  const double a = e->edges.front()->Length(), b = e->edges.back()->Length();
  return SplitInThree(b / len, (len - a) / len);
}

// Builds one trapezoid per side between two rectangles whose corners are both listed from the
// bottom left, anticlockwise. Trapezoid i lies along side i, so callers can index trapezoids by
// side number.
bool CDPolygon4TempZone::BuildTrapezoids(const CDPoint (&outer)[4], const CDPoint (&inner)[4], CDPointUseList* store,
                                         CDivisionZone* zone) {
  zone_ = zone;
  for (int i = 0; i < 4; ++i) outer_[i] = outer[i], inner_[i] = inner[i];
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // Neighbouring trapezoids share the line from outer[j] to inner[j], which is the mitre at that
    // corner.
    const CDPoint p[4] = {outer[i], outer[j], inner[j], inner[i]};
    if (!trapezoids_[static_cast<size_t>(i)].Build(p, store, zone)) return false;
  }
  // Set only when all four trapezoids exist, because drawing and splitting ask IsBuilt before they
  // touch the ring.
  built_ = true;
  return true;
}

void CDPolygon4TempZone::GetOuterCorners(CDPoint (&out)[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = outer_[i];
}

void CDPolygon4TempZone::GetInnerCorners(CDPoint (&out)[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = inner_[i];
}

CFeatureTrapezoid& CDPolygon4TempZone::Trapezoid(int i) {
  if (i < 0 || i > 3) throw std::invalid_argument("trapezoid index out of range");
  return trapezoids_[static_cast<size_t>(i)];
}

const CFeatureTrapezoid& CDPolygon4TempZone::Trapezoid(int i) const {
  if (i < 0 || i > 3) throw std::invalid_argument("trapezoid index out of range");
  return trapezoids_[static_cast<size_t>(i)];
}

// Mode 1 cuts at the edge-of-glass fractions stored on the zone's sides; any other mode cuts at
// vertices found on the inner edge. A failure stops the loop, leaving the sides before it already
// split.
bool CDPolygon4TempZone::SplitTrapezoids(int mode) {
  for (int i = 0; i < 4; ++i) {
    bool ok;
    if (mode == 1) {
      // These defaults apply only when the ring has no zone to ask.
      double f1 = 0.2, f2 = 0.8;
      if (zone_) zone_->GetEdgeOfGlassFractions(i, f1, f2);
      ok = Trapezoid(i).SplitInThree(f1, f2);
    } else {
      ok = Trapezoid(i).SplitAtInnerVertices();
    }
    if (!ok) return false;
  }
  return true;
}

// Resetting here destroys the areas while the zone's other members still exist, whatever order the
// members are declared in.
CDivisionZone::~CDivisionZone() {
  for (auto& a : areas_) a.reset();
}

// The arguments run left, right, bottom, top, as in SideValues, which differs from the numbering
// of the side indices.
void CDivisionZone::SetSideWidths(double l, double r, double b, double t) {
  WidthSide(kLeft)->sectionWidth = l;
  WidthSide(kRight)->sectionWidth = r;
  WidthSide(kBottom)->sectionWidth = b;
  WidthSide(kTop)->sectionWidth = t;
}

SideValues CDivisionZone::GetSideWidthsRecord() const {
  return {GetSideWidth(kLeft), GetSideWidth(kRight), GetSideWidth(kBottom), GetSideWidth(kTop)};
}

double CDivisionZone::GetSideWidth(int side) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  return WidthSide(side)->sectionWidth;
}

void CDivisionZone::SetEdgeOfGlassWidths(double l, double r, double b, double t) {
  WidthSide(kLeft)->edgeOfGlassWidth = l;
  WidthSide(kRight)->edgeOfGlassWidth = r;
  WidthSide(kBottom)->edgeOfGlassWidth = b;
  WidthSide(kTop)->edgeOfGlassWidth = t;
}

SideValues CDivisionZone::GetEdgeOfGlassWidthsRecord() const {
  return {GetEdgeOfGlassWidth(kLeft), GetEdgeOfGlassWidth(kRight), GetEdgeOfGlassWidth(kBottom),
          GetEdgeOfGlassWidth(kTop)};
}

double CDivisionZone::GetEdgeOfGlassWidth(int side) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  return WidthSide(side)->edgeOfGlassWidth;
}

void CDivisionZone::GetEdgeOfGlassFractions(int side, double& f1, double& f2) const {
  const CWidthPolyEdge* s = WidthSide(side);
  f1 = s->edgeOfGlassFraction1;
  f2 = s->edgeOfGlassFraction2;
}

void CDivisionZone::SetEdgeOfGlassFractions(int side, double f1, double f2) {
  CWidthPolyEdge* s = WidthSide(side);
  s->edgeOfGlassFraction1 = f1;
  s->edgeOfGlassFraction2 = f2;
}

// Gives the part of a section that belongs to this zone. A divider is shared with the zone on its
// other side, so each counts half: a width of 4 counts as 2 for a divider and as 4 for any other
// section.
double CDivisionZone::CountedWidth(int side) const {
  const double w = GetSideWidth(side);
  return Side(side)->GetSectionType() == SectionType::Divider ? w / 2 : w;
}

// Derives three nested rectangles from the centre-line outline: the outer edge of the sections,
// the line where sections meet glass, and the inner limit of the edge-of-glass band. With corner 0
// at (0, 0), frame widths L = 4 and B = 2, and edge widths of 2.5, they start at (-2, -1), (2, 1)
// and (4.5, 3.5).
void CDivisionZone::ComputeRingCorners(CDPoint (&outer)[4], CDPoint (&middle)[4], CDPoint (&inner)[4]) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  CDPoint c[4];
  GetCorners(c);
  const double L = GetSideWidth(kLeft), R = GetSideWidth(kRight), B = GetSideWidth(kBottom), T = GetSideWidth(kTop);
  const double eL = GetEdgeOfGlassWidth(kLeft), eR = GetEdgeOfGlassWidth(kRight), eB = GetEdgeOfGlassWidth(kBottom),
               eT = GetEdgeOfGlassWidth(kTop);
  middle[0] = c[0] + CDPoint{L / 2, B / 2};
  middle[1] = c[1] + CDPoint{-R / 2, B / 2};
  middle[2] = c[2] + CDPoint{-R / 2, -T / 2};
  middle[3] = c[3] + CDPoint{L / 2, -T / 2};
  for (int i = 0; i < 4; ++i) outer[i] = c[i];
  // Only frame sections reach outward by their other half. On a divider the outer rectangle stays
  // on the centre line, where the neighbouring zone begins, so the two do not overlap.
  if (IsFrameSection(kLeft)) outer[0].x -= L / 2, outer[3].x -= L / 2;
  if (IsFrameSection(kRight)) outer[1].x += R / 2, outer[2].x += R / 2;
  if (IsFrameSection(kBottom)) outer[0].y -= B / 2, outer[1].y -= B / 2;
  if (IsFrameSection(kTop)) outer[3].y += T / 2, outer[2].y += T / 2;
  inner[0] = middle[0] + CDPoint{eL, eB};
  inner[1] = middle[1] + CDPoint{-eR, eB};
  inner[2] = middle[2] + CDPoint{-eR, -eT};
  inner[3] = middle[3] + CDPoint{eL, -eT};
}

// Both rings use the same middle corners and the same point store, so the edge ring starts exactly
// where the frame ring ends, and the centre polygon fills the remaining inner rectangle.
bool CDivisionZone::BuildZoneRings() {
  CDPoint outer[4], middle[4], inner[4];
  ComputeRingCorners(outer, middle, inner);
  if (!frameRing_.BuildTrapezoids(outer, middle, zonePointStore_, this)) return false;
  if (!edgeRing_.BuildTrapezoids(middle, inner, zonePointStore_, this)) return false;
  centre_ = std::make_unique<CDPolygonTempZone>();
  centre_->SetOwners(nullptr, zonePointStore_, this);
  if (!centre_->BuildTopology(inner, 1)) return false;
  centre_->SetTag("UniformTempZone");
  return true;
}

bool CDivisionZone::SplitRingTrapezoids() {
  if (!edgeRing_.IsBuilt() || !frameRing_.IsBuilt()) throw std::invalid_argument("zone rings not built");
  // The edge ring has to come first: its cuts leave points on the line shared with the frame ring,
  // and mode 0 then cuts the frame ring at those points. The && also skips the frame ring if the
  // edge ring fails.
  return edgeRing_.SplitTrapezoids(1) && frameRing_.SplitTrapezoids(0);
}

// Builds the area before touching its slot, so a failure keeps what the slot held, while a success
// replaces and destroys the previous area.
bool CDivisionZone::BuildArea(AreaSlot slot, const CDPoint (&p)[4]) {
  auto a = std::make_unique<CUArea>();
  a->SetOwners(nullptr, AreaPointStore, this);
  if (!a->BuildTopology(p, 1)) return false;
  areas_[slot] = std::move(a);
  return true;
}

// Builds full-width strips for the dividers above and to the left only. A divider below or to the
// right is the top or left divider of the neighbouring zone and is built there, so each is made
// once. The edge bands and the centre follow for every zone.
bool CDivisionZone::BuildUValueAreas() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  const double wL = GetSideWidth(kLeft), wR = GetSideWidth(kRight), wB = GetSideWidth(kBottom),
               wT = GetSideWidth(kTop);
  const bool fsL = IsFrameSection(kLeft), fsR = IsFrameSection(kRight), fsT = IsFrameSection(kTop);
  CDPoint c[4];
  GetCorners(c);
  if (!fsT) {  // divider above: top start is corner 2, top end corner 3
    CDPoint p[4] = {c[2] + CDPoint{0, wT / 2}, c[3] + CDPoint{0, wT / 2}, c[3] - CDPoint{0, wT / 2},
                    c[2] - CDPoint{0, wT / 2}};
    // At a frame section the strip stops on the sight line, half the frame's width in from the
    // corner. Where the left or right side is a divider, it runs on to that divider's centre line
    // and meets the next zone's strip.
    if (fsL) p[1].x += wL / 2, p[2].x += wL / 2;
    if (fsR) p[0].x -= wR / 2, p[3].x -= wR / 2;
    if (!BuildArea(kTopSection, p)) return false;
  }
  if (!fsL) {  // divider on the left: left start is corner 3 (top), end corner 0
    CDPoint p[4] = {c[3] - CDPoint{wL / 2, 0}, c[0] - CDPoint{wL / 2, 0}, c[0] + CDPoint{wL / 2, 0},
                    c[3] + CDPoint{wL / 2, 0}};
    // The vertical strip is shortened by half of the top and bottom sections, so horizontal
    // dividers run through a crossing and the crossing is not covered twice.
    p[0].y -= wT / 2, p[3].y -= wT / 2;
    p[1].y += wB / 2, p[2].y += wB / 2;
    if (!BuildArea(kLeftSection, p)) return false;
  }
  // q is the sight-line rectangle and p the same rectangle moved in by the edge-of-glass widths.
  // The four bands between them are mitred at the corners, and p itself is the centre.
  const CDPoint q[4] = {c[0] + CDPoint{wL / 2, wB / 2}, c[1] + CDPoint{-wR / 2, wB / 2},
                        c[2] + CDPoint{-wR / 2, -wT / 2}, c[3] + CDPoint{wL / 2, -wT / 2}};
  const double eL = GetEdgeOfGlassWidth(kLeft), eR = GetEdgeOfGlassWidth(kRight), eB = GetEdgeOfGlassWidth(kBottom),
               eT = GetEdgeOfGlassWidth(kTop);
  const CDPoint p[4] = {q[0] + CDPoint{eL, eB}, q[1] + CDPoint{-eR, eB}, q[2] + CDPoint{-eR, -eT},
                        q[3] + CDPoint{eL, -eT}};
  const CDPoint bottom[4] = {q[0], q[1], p[1], p[0]};
  const CDPoint right[4] = {q[1], q[2], p[2], p[1]};
  const CDPoint top[4] = {q[2], q[3], p[3], p[2]};
  const CDPoint left[4] = {q[3], q[0], p[0], p[3]};
  return BuildArea(kBottomBand, bottom) && BuildArea(kRightBand, right) && BuildArea(kTopBand, top) &&
         BuildArea(kLeftBand, left) && BuildArea(kCentre, p);
}

// Empty slots are normal and skipped: BuildUValueAreas of this class fills no bottom or right
// section slot, and a side with a frame section gets no strip.
void CDivisionZone::DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const {
  for (AreaSlot s : {kTopSection, kLeftSection, kBottomSection, kRightSection, kTopBand, kLeftBand, kBottomBand,
                     kRightBand, kCentre})
    if (areas_[s]) areas_[s]->DrawUValueAreas(painter, t);
}

CFrameZone::~CFrameZone() = default;

void CFrameZone::SetPointStore(CDPointUseList* store) { CDivisionZone::SetPointStore(store); }

// The store goes to the glass list and to its members, because every zone creates its areas from
// its own AreaPointStore pointer. It must be set before BuildUValueAreas.
void CFrameZone::SetAreaPointStore(CDPointUseList* store) {
  CDivisionZone::SetAreaPointStore(store);
  glassZone_.SetAreaPointStore(store);
  glassZone_.SetMembersAreaPointStore(store);
}

// Makes a single ring holding only the outer share of each section; the inner share belongs to the
// glass zones, whose rings are built afterwards.
bool CFrameZone::BuildZoneRings() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  CDPoint c[4];
  GetCorners(c);
  const double L = GetSideWidth(kLeft), R = GetSideWidth(kRight), B = GetSideWidth(kBottom), T = GetSideWidth(kTop);
  CDPoint outer[4] = {c[0], c[1], c[2], c[3]};
  if (IsFrameSection(kLeft)) outer[0].x -= L / 2, outer[3].x -= L / 2;
  if (IsFrameSection(kRight)) outer[1].x += R / 2, outer[2].x += R / 2;
  if (IsFrameSection(kBottom)) outer[0].y -= B / 2, outer[1].y -= B / 2;
  if (IsFrameSection(kTop)) outer[3].y += T / 2, outer[2].y += T / 2;
  // Depth of the ring, measured inward from the outer rectangle. With width 4 and split fraction
  // 0.25, a frame section gives 0.75*4 = 3. A divider gives 1.5, since the outer rectangle lies on
  // its centre line and only half its width belongs here.
  auto ring = [&](int side) {
    const double f = WidthSide(side)->SplitFraction;
    const double w = GetSideWidth(side);
    return IsFrameSection(side) ? (1 - f) * w : (1 - f) * w / 2;
  };
  const double l = ring(kLeft), r = ring(kRight), b = ring(kBottom), t = ring(kTop);
  const CDPoint inner[4] = {outer[0] + CDPoint{l, b}, outer[1] + CDPoint{-r, b}, outer[2] + CDPoint{-r, -t},
                            outer[3] + CDPoint{l, -t}};
  if (!frameRing_.BuildTrapezoids(outer, inner, zonePointStore_, this)) return false;
  for (int i = 0; i < glassZone_.GetSize(); ++i) {
    // The glass zones switch to the store used for this ring before they build, so the points of
    // both come from one store.
    glassZone_.At(i)->SetPointStore(zonePointStore_);
    if (!glassZone_.At(i)->BuildZoneRings()) return false;
  }
  return true;
}

bool CFrameZone::SplitRingTrapezoids() {
  // The glass goes first, so that its cuts can leave vertices on the inner edge of the frame ring
  // before mode 0 looks for them.
  if (!glassZone_.SplitRingTrapezoids()) return false;
  if (!frameRing_.IsBuilt()) throw std::invalid_argument("zone rings not built");
  return frameRing_.SplitTrapezoids(0);
}

// The frame sections of a lite as four trapezoids mitred at every corner, also at the mullion:
// a frame section is counted whole from the outline, a mullion by its half from its middle,
// which is where the two lites meet. The sections end on the sight line of the lite's glass,
// so each lite tiles its own part of the face, and two lites tile the face whatever widths
// their heads and sills have; each lite builds the half of the mullion beside it.
bool CFrameZone::BuildUValueAreas() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  CDPoint c[4];
  GetCorners(c);
  double out[4], in[4];  // per side: outward to the outer edge, inward to the sight line
  for (int k = 0; k < 4; ++k) {
    const double w = GetSideWidth(k);
    // A frame section of width 4 reaches 2 outward and 2 inward, so its whole width is built. A
    // mullion of width 4 reaches only 2 inward, and the other lite adds the remaining 2.
    out[k] = IsFrameSection(k) ? w / 2 : 0;
    in[k] = w / 2;
  }
  const CDPoint outer[4] = {c[0] + CDPoint{-out[kLeft], -out[kBottom]}, c[1] + CDPoint{out[kRight], -out[kBottom]},
                            c[2] + CDPoint{out[kRight], out[kTop]}, c[3] + CDPoint{-out[kLeft], out[kTop]}};
  const CDPoint inner[4] = {c[0] + CDPoint{in[kLeft], in[kBottom]}, c[1] + CDPoint{-in[kRight], in[kBottom]},
                            c[2] + CDPoint{-in[kRight], -in[kTop]}, c[3] + CDPoint{in[kLeft], -in[kTop]}};
  // Each from the start of its side: outer start, outer end, inner end, inner start.
  const CDPoint top[4] = {outer[2], outer[3], inner[3], inner[2]};
  const CDPoint left[4] = {outer[3], outer[0], inner[0], inner[3]};
  const CDPoint bottom[4] = {outer[0], outer[1], inner[1], inner[0]};
  const CDPoint right[4] = {outer[1], outer[2], inner[2], inner[1]};
  if (!BuildArea(kTopSection, top) || !BuildArea(kLeftSection, left) || !BuildArea(kBottomSection, bottom) ||
      !BuildArea(kRightSection, right))
    return false;
  return glassZone_.BuildUValueAreas();
}

void CFrameZone::DrawUValueAreas(FacePainter& painter, const ViewTransform& t) const {
  for (AreaSlot s : {kTopSection, kLeftSection, kBottomSection, kRightSection})
    if (areas_[s]) areas_[s]->DrawUValueAreas(painter, t);
  glassZone_.DrawUValueAreas(painter, t);
}

void CDPolygon4TempZone::DrawOutline(FacePainter& painter, const ViewTransform& t, FaceColour pen) const {
  for (const auto& trapezoid : trapezoids_)
    for (int i = 0; i < trapezoid.GetSize(); ++i) trapezoid.At(i)->DrawEdges(painter, t, pen);
}

void CDivisionZone::DrawOutline(FacePainter& painter, const ViewTransform& t) const {
  const FaceColour white{255, 255, 255};
  // Before the rings exist only the zone's own outline can be drawn.
  if (!frameRing_.IsBuilt()) return DrawEdges(painter, t, white);
  frameRing_.DrawOutline(painter, t, white);
  edgeRing_.DrawOutline(painter, t, white);
  if (centre_) centre_->DrawEdges(painter, t, white);
}

// The lite's frame ring in red, then the outlines of its glass.
void CFrameZone::DrawOutline(FacePainter& painter, const ViewTransform& t) const {
  const FaceColour red{255, 0, 0};
  if (frameRing_.IsBuilt())
    frameRing_.DrawOutline(painter, t, red);
  else
    DrawEdges(painter, t, red);
  glassZone_.DrawOutline(painter, t);
}

// Places one glass zone inside the frame ring and gives it the inner share of each section as its
// own section widths. The left side's split fraction is applied to all four sides, so the sides
// are expected to carry the same value for the glass to meet the ring.
bool CFrameZone::CarveGlassZone(const std::string& name, const SideValues& edgeOfGlass) {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  const double f = WidthSide(kLeft)->SplitFraction;
  // Distance from the outline to the ring's inner edge, as a share of the counted width. For width
  // 4 and f = 0.25, a frame gives 0.25*4 = 1, matching the ring: -2 + 3. A divider counts 2 and
  // gives 0.75*2 = 1.5, again the ring's depth.
  auto k = [&](int side) { return IsFrameSection(side) ? 0.5 - f : 1 - f; };
  const double L = CountedWidth(kLeft), R = CountedWidth(kRight), B = CountedWidth(kBottom), T = CountedWidth(kTop);
  ZoneRecord r;
  r.name = name;
  r.origin = Corner(0) + CDPoint{k(kLeft) * L, k(kBottom) * B};
  r.width = Side(kBottom)->Length() - k(kLeft) * L - k(kRight) * R;
  r.height = Side(kLeft)->Length() - k(kBottom) * B - k(kTop) * T;
  // The inner part of each section: the share f of its counted width.
  r.left = f * L, r.right = f * R, r.bottom = f * B, r.top = f * T;
  // The store is set before AddZone because CreateZone hands the list's store to the new zone.
  glassZone_.SetPointStore(&glassPoints_);
  if (!glassZone_.AddZone(r, edgeOfGlass)) return false;
  return true;
}

// The kind of the list decides the class of its members, so the pieces of a cut have the type that
// suits their list. The zone returned is not in the list until the caller appends it.
std::unique_ptr<CDivisionZone> CDPolygonList::CreateZone() {
  std::unique_ptr<CDivisionZone> z;
  if (Kind() == "FrameZone")
    z = std::make_unique<CFrameZone>();
  else
    z = std::make_unique<CDivisionZone>();
  z->SetOwners(this, pointStore, nullptr);
  return z;
}

// The edge-of-glass widths are stored on the sides, so they can be set only after the build has
// made those sides. A record that cannot be built leaves the list unchanged.
bool CDPolygonList::AddZone(const ZoneRecord& r, const SideValues& edgeOfGlass) {
  auto z = CreateZone();
  if (!z->BuildFromSectionRecord(r)) return false;
  z->SetEdgeOfGlassWidths(edgeOfGlass.left, edgeOfGlass.right, edgeOfGlass.bottom, edgeOfGlass.top);
  Append(std::move(z));
  return true;
}

// Replaces a zone by two pieces either side of a new divider. The offset is measured from the left
// or bottom centre line to the divider's centre line: a zone 10 wide cut at 4 gives pieces 4 and 6
// wide. Both record the full divider width w, which CountedWidth later halves. a and b are the
// edge-of-glass widths on the first and second piece's side of the divider.
bool CDPolygonList::SplitZone(bool acrossWidth, const std::string& zone, const std::string& first,
                              const std::string& second, double offset, double w, double a, double b,
                              const Members* members) {
  CDPolygon* z = FindZoneByName(zone);
  if (!z || z->GetSideCount() < 4) return false;
  const double L = z->Side(0)->Length(), H = z->Side(3)->Length();
  // Everything needed from the old zone is copied out here, before it is removed from the list
  // further down.
  const SideValues sw = z->GetSideWidthsRecord(), eog = z->GetEdgeOfGlassWidthsRecord();
  std::string tags[4];
  z->GetSideTags(tags);
  const CDPoint o = z->Corner(0);
  std::unique_ptr<CDivisionZone> p1, p2;
  if (members) {
    // The pieces of a cut between two lites are lites themselves.
    p1 = std::make_unique<CFrameZone>(), p2 = std::make_unique<CFrameZone>();
    p1->SetOwners(this, GetPointStore(), nullptr);
    p2->SetOwners(this, GetPointStore(), nullptr);
  } else {
    p1 = CreateZone(), p2 = CreateZone();
  }
  ZoneRecord r1, r2;
  r1.name = first, r2.name = second;
  r1.origin = o;
  // Tags are ordered left, right, bottom, top, not by side index. A cut across the width therefore
  // marks t1[1] and t2[0], and a cut across the height t1[3] and t2[2].
  std::string t1[4] = {tags[0], tags[1], tags[2], tags[3]}, t2[4] = {tags[0], tags[1], tags[2], tags[3]};
  SideValues e1 = eog, e2 = eog;
  if (acrossWidth) {
    r1.width = offset, r1.height = H;
    r1.left = sw.left, r1.right = w, r1.bottom = sw.bottom, r1.top = sw.top;
    r2.origin = o + CDPoint{offset, 0};
    r2.width = L - offset, r2.height = H;
    r2.left = w, r2.right = sw.right, r2.bottom = sw.bottom, r2.top = sw.top;
    t1[1] = SectionTypeName(SectionType::Divider), t2[0] = SectionTypeName(SectionType::Divider);
    e1.right = a, e2.left = b;
    if (members) {
      // The second lite's sill and head lie on the centre lines of its own members.
      const double down = (members->w2 - sw.bottom) / 2, up = (members->w3 - sw.top) / 2;
      r2.origin.y += down;
      r2.height = H - down - up;
      r2.bottom = members->w2, r2.top = members->w3;
      e2.bottom = members->e2, e2.top = members->e3;
    }
  } else {
    r1.width = L, r1.height = offset;
    r1.left = sw.left, r1.right = sw.right, r1.bottom = sw.bottom, r1.top = w;
    r2.origin = o + CDPoint{0, offset};
    r2.width = L, r2.height = H - offset;
    r2.left = sw.left, r2.right = sw.right, r2.bottom = w, r2.top = sw.top;
    t1[3] = SectionTypeName(SectionType::Divider), t2[2] = SectionTypeName(SectionType::Divider);
    e1.top = a, e2.bottom = b;
    if (members) {
      // When cutting across the height, w2 and e2 describe the left member and w3 and e3 the right
      // one, with the same shift that keeps the outer edges fixed.
      const double in = (members->w2 - sw.left) / 2, out = (members->w3 - sw.right) / 2;
      r2.origin.x += in;
      r2.width = L - in - out;
      r2.left = members->w2, r2.right = members->w3;
      e2.left = members->e2, e2.right = members->e3;
    }
  }
  // Both pieces must build before the old zone is removed, so a failure here leaves the list with
  // its original zone.
  if (!p1->BuildRectangle(r1) || !p2->BuildRectangle(r2)) return false;
  p1->SetSideTags(t1);
  p2->SetSideTags(t2);
  p1->SetEdgeOfGlassWidths(e1.left, e1.right, e1.bottom, e1.top);
  p2->SetEdgeOfGlassWidths(e2.left, e2.right, e2.bottom, e2.top);
  RemovePolygon(z);
  Append(std::move(p1));
  Append(std::move(p2));
  // The cut has already been made at this point, so a false result from this last step does not
  // mean that the old zone is still there.
  return InsertInnerVertices();
}

bool CDPolygonList::SplitZoneAcrossWidth(const std::string& zone, const std::string& first, const std::string& second,
                                         double offset, double w, double a, double b) {
  return SplitZone(true, zone, first, second, offset, w, a, b);
}

bool CDPolygonList::SplitZoneAcrossHeight(const std::string& zone, const std::string& first,
                                          const std::string& second, double offset, double w, double a, double b) {
  return SplitZone(false, zone, first, second, offset, w, a, b);
}

// The span runs between the centre lines of the end members, so half of each lies inside it. For
// span 100, end widths 4 and three sections with dividers of 3, the result is (100 - 2 - 2 - 6) /
// 3 = 30. n must be at least 1.
double ClearWidthBetweenMembers(double span, double w0, double w1, int n, double w) {
  return (span - w0 / 2 - w1 / 2 - (n - 1) * w) / n;
}

// Checks that every section can hold the edge-of-glass bands on both its sides. With e0 = 2, a =
// 1, b = 1.5 and e1 = 3, the end sections need 3 and 4.5 and inner ones 2.5, so a clear width of
// 4.5 is enough.
bool MembersFit(double clear, int n, double e0, double a, double b, double e1) {
  // Written as a negation so that a NaN width is refused as well.
  if (!(clear > 0)) return false;
  if (n < 2) return clear >= e0 + e1;
  double need = std::max(e0 + a, b + e1);
  // A section with dividers on both sides exists only from three sections up.
  if (n > 2) need = std::max(need, b + a);
  return clear >= need;
}

namespace {
std::string SectionName(const std::string& base, int row, int column) {
  return base + "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
}
}  // namespace

bool CDPolygonList::SplitZoneAcrossWidthWithMembers(const std::string& zone, const std::string& first,
                                                    const std::string& second, double offset, double w, double a,
                                                    double b, double w2, double e2, double w3, double e3) {
  const Members m{w2, e2, w3, e3};
  return SplitZone(true, zone, first, second, offset, w, a, b, &m);
}

bool CDPolygonList::SplitZoneAcrossHeightWithMembers(const std::string& zone, const std::string& first,
                                                     const std::string& second, double offset, double w, double a,
                                                     double b, double w2, double e2, double w3, double e3) {
  const Members m{w2, e2, w3, e3};
  return SplitZone(false, zone, first, second, offset, w, a, b, &m);
}

namespace {
// n pieces need n - 1 cuts, so each vector must hold at least that many values; for n = 3, size 2
// passes and size 1 fails. Adding 1 to the size avoids unsigned underflow, and the max keeps a
// negative n from turning into a huge count.
bool Enough(int n, std::initializer_list<size_t> sizes) {
  for (size_t s : sizes)
    if (s + 1 < static_cast<size_t>(std::max(n, 1))) return false;
  return true;
}
}  // namespace

// Cuts the first piece off the remainder again and again. Each offset therefore counts from the
// previous divider's centre line, not from the original edge: offsets 30 and 40 put dividers at 30
// and 70. If a later cut fails, the earlier ones remain. With n of 1 or less nothing is cut or
// renamed.
bool CDPolygonList::DivideZoneAcrossWidthAt(const std::string& zone, const std::string& base, int n,
                                            const std::vector<double>& offsets, const std::vector<double>& widths,
                                            const std::vector<double>& a, const std::vector<double>& b) {
  if (!FindZoneByName(zone) || !Enough(n, {offsets.size(), widths.size(), a.size(), b.size()})) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    const std::string next = SectionName(base, 0, i + 1);
    if (!SplitZoneAcrossWidth(current, SectionName(base, 0, i), next, offsets[i], widths[i], a[i], b[i])) return false;
    current = next;
  }
  return true;
}

// Works upward from the bottom: row 0 is the lowest piece, and each offset counts from the centre
// line of the divider below.
bool CDPolygonList::DivideZoneAcrossHeightAt(const std::string& zone, const std::string& base, int n,
                                             const std::vector<double>& offsets, const std::vector<double>& widths,
                                             const std::vector<double>& a, const std::vector<double>& b) {
  if (!FindZoneByName(zone) || !Enough(n, {offsets.size(), widths.size(), a.size(), b.size()})) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    const std::string next = SectionName(base, i + 1, 0);
    if (!SplitZoneAcrossHeight(current, SectionName(base, i, 0), next, offsets[i], widths[i], a[i], b[i]))
      return false;
    current = next;
  }
  return true;
}

bool CDPolygonList::DivideZoneIntoGridAt(const std::string& zone, const std::string& base, int columns, int rows,
                                         const std::vector<double>& columnOffsets,
                                         const std::vector<double>& rowOffsets,
                                         const std::vector<double>& columnWidths, const std::vector<double>& rowWidths,
                                         const std::vector<double>& columnA, const std::vector<double>& columnB,
                                         const std::vector<double>& rowA, const std::vector<double>& rowB) {
  // All vectors are checked before the first cut, so one that is too short cannot leave a
  // half-divided grid.
  if (!FindZoneByName(zone) || columns < 1 || rows < 1 ||
      !Enough(columns, {columnOffsets.size(), columnWidths.size(), columnA.size(), columnB.size()}) ||
      !Enough(rows, {rowOffsets.size(), rowWidths.size(), rowA.size(), rowB.size()}))
    return false;
  // The row values depend only on r, so every column is cut at the same heights and the dividers
  // line up.
  return CutZoneIntoGrid(
      zone, base, columns, rows,
      [&](const std::string& from, const std::string& first, const std::string& second, int c) {
        return SplitZoneAcrossWidth(from, first, second, columnOffsets[c], columnWidths[c], columnA[c], columnB[c]);
      },
      [&](const std::string& from, const std::string& lower, const std::string& upper, int r) {
        return SplitZoneAcrossHeight(from, lower, upper, rowOffsets[r], rowWidths[r], rowA[r], rowB[r]);
      });
}

// Shared order of cutting for grids: split off one column, cut it into rows, then go on with the
// remainder. Columns carry temporary names until their rows receive the final base[row][column]
// names. The two callbacks make the actual cuts and receive the index of the divider.
bool CDPolygonList::CutZoneIntoGrid(const std::string& zone, const std::string& base, int columns, int rows,
                                    const GridCut& cutColumn, const GridCut& cutRow) {
  static const std::string kTemp = "_temp_name_";
  // The name is taken by value because it moves on to the upper remainder after each cut.
  auto cutRows = [&](std::string column, int c) {
    for (int r = 0; r + 1 < rows; ++r) {
      const std::string upper = SectionName(base, r + 1, c);
      if (!cutRow(column, SectionName(base, r, c), upper, r)) return false;
      column = upper;
    }
    // With a single row no cut gives the column its final name, so it is renamed directly.
    if (rows == 1) FindZoneByName(column)->SetZoneName(SectionName(base, 0, c));
    return true;
  };
  std::string current = zone;
  for (int c = 0; c + 1 < columns; ++c) {
    const std::string t1 = SectionName(kTemp, 0, c), t2 = SectionName(kTemp, 0, c + 1);
    if (!cutColumn(current, t1, t2, c)) return false;
    current = t2;
    if (!cutRows(t1, c)) return false;
  }
  // The last column is what the loop leaves over; with one column it is the original zone itself.
  return cutRows(current, columns - 1);
}

// n sections of equal clear width; the pieces are named base[0][i] across the width and
// base[i][0] across the height.
bool CDPolygonList::DivideZone(bool acrossWidth, const std::string& zone, const std::string& base, int n, double w,
                               double a, double b) {
  CDPolygon* z = FindZoneByName(zone);
  if (!z || z->GetSideCount() < 4 || n < 1) return false;
  // Nothing is cut and the zone keeps its old name, so a caller that needs the numbered name has
  // to set it, as DivideZoneIntoGridByValues does.
  if (n == 1) return true;
  const SideValues sw = z->GetSideWidthsRecord();
  const double span = acrossWidth ? z->Side(0)->Length() : z->Side(3)->Length();
  const double w0 = acrossWidth ? sw.left : sw.bottom, w1 = acrossWidth ? sw.right : sw.top;
  const double s = ClearWidthBetweenMembers(span, w0, w1, n, w);
  const SideValues e = z->GetEdgeOfGlassWidthsRecord();
  // Checked before the first cut, so a division that does not fit leaves the zone whole.
  if (!MembersFit(s, n, acrossWidth ? e.left : e.bottom, a, b, acrossWidth ? e.right : e.top)) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    // The first offset starts at the centre of the end member, the later ones at the centre of the
    // previous divider. With end widths 4, s = 30 and w = 3, they are 2 + 30 + 1.5 = 33.5 and then
    // 33. Of a span of 100, that leaves 33.5 for the last piece, again 30 clear.
    const double offset = i == 0 ? w0 / 2 + s + w / 2 : s + w;
    const std::string first = acrossWidth ? SectionName(base, 0, i) : SectionName(base, i, 0);
    const std::string second = acrossWidth ? SectionName(base, 0, i + 1) : SectionName(base, i + 1, 0);
    if (!SplitZone(acrossWidth, current, first, second, offset, w, a, b)) return false;
    current = second;
  }
  return true;
}

bool CDPolygonList::DivideZoneAcrossWidthByValues(const std::string& zone, const std::string& base, int n, double w,
                                                  double a, double b) {
  return DivideZone(true, zone, base, n, w, a, b);
}

bool CDPolygonList::DivideZoneAcrossHeightByValues(const std::string& zone, const std::string& base, int n, double w,
                                                   double a, double b) {
  return DivideZone(false, zone, base, n, w, a, b);
}

// Makes all the columns first under temporary names and then cuts each into rows, using the same
// divider width and edge widths in both directions. A failure partway leaves the cuts made so far,
// with their temporary names.
bool CDPolygonList::DivideZoneIntoGridByValues(const std::string& zone, const std::string& base, int columns,
                                               int rows, double w, double a, double b) {
  static const std::string kTemp = "_temp_name_";
  if (columns < 1 || rows < 1) return false;
  std::string col0 = zone;
  if (columns > 1) {
    if (!DivideZone(true, zone, kTemp, columns, w, a, b)) return false;
  } else {
    CDPolygon* z = FindZoneByName(zone);
    if (!z) return false;
    // DivideZone does not rename for a single column, so the name that the loop below looks up is
    // given here.
    z->SetZoneName(SectionName(kTemp, 0, 0));
  }
  for (int c = 0; c < columns; ++c) {
    const std::string piece = SectionName(kTemp, 0, c);
    if (rows == 1) {
      CDPolygon* p = FindZoneByName(piece);
      if (!p) return false;
      p->SetZoneName(SectionName(base, 0, c));
      continue;
    }
    // Rows of this column: cut across the height, then name them by row and column.
    const std::string rowBase = "_row_" + std::to_string(c);
    // The row base includes the column number, so temporary pieces of different columns never
    // share a name. Piece "_row_2[1][0]" ends up as row 1, column 2 of the base.
    if (!DivideZone(false, piece, rowBase, rows, w, a, b)) return false;
    for (int r = 0; r < rows; ++r) {
      CDPolygon* p = FindZoneByName(SectionName(rowBase, r, 0));
      if (!p) return false;
      p->SetZoneName(SectionName(base, r, c));
    }
  }
  return true;
}

// Keeps copies of the three strings and hands them to the polygons that exist now. Splitting
// replaces those polygons, so any split has to come before this call.
bool CFeatureTrapezoid::SetStrings(const CTempString& start, const CTempString& side, const CTempString& end) {
  startCorner.Copy(start);
  sideString.Copy(side);
  endCorner.Copy(end);
  if (GetSize() < 1) return false;
  // An unsplit trapezoid blends over its whole length from the start corner to the end corner.
  if (GetSize() < 3) return At(0)->SetEndTempStrings(start, end) != 0;
  // After a split the corner effects stay in the end pieces, and the middle piece has the plain
  // side string at both ends. This relies on the start, middle, end order from SplitInThree.
  return At(0)->SetEndTempStrings(start, side) && At(1)->SetEndTempStrings(side, side) &&
         At(2)->SetEndTempStrings(side, end);
}

// Blends each side's string with the previous and the next side's to get the strings on the
// mitres. For the bottom, k = 0, the neighbours are left (3) and right (1).
bool CDPolygon4TempZone::SetRingTempStrings(const CTempString& bottom, const CTempString& right,
                                            const CTempString& top, const CTempString& left) {
  const CTempString* s[4] = {&bottom, &right, &top, &left};
  for (int k = 0; k < 4; ++k) {
    CTempString start("TempString"), end("TempString");
    if (!s[k]->CornerBlending(*s[(k + 3) % 4], start) || !s[k]->CornerBlending(*s[(k + 1) % 4], end)) return false;
    if (!Trapezoid(k).SetStrings(start, *s[k], end)) return false;
  }
  return true;
}

// Turns the string of each side into one profile P that runs from the zone's outer limit inward to
// the end of its edge-of-glass band. Each P is then divided between the frame ring and the edge
// ring, and the centre gets one mean value. BuildZoneRings must have run, because the rings and
// the centre receive the results.
bool CDivisionZone::AssignTemperatures() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  double W[4], E[4];
  CTempString P[4];
  for (int i = 0; i < 4; ++i) {
    W[i] = CountedWidth(i);
    E[i] = GetEdgeOfGlassWidth(i);
  }
  for (int j = 0; j < 4; ++j) {
    const CTempString& R = GetSideTempString(j);
    if (Side(j)->GetSectionType() != SectionType::Divider) {
      P[j].Copy(R);
    } else {
      const std::vector<CPolyEdge*> across = Side(j)->GetAdjacentPolyEdges();
      if (across.empty()) return false;
      // The width and edge width of the first facing side stand for the whole neighbour, even if
      // several zones lie across the divider.
      const auto* other = dynamic_cast<const CWidthPolyEdge*>(across.front());
      if (!other) return false;
      // A divider's string spans both zones: this zone's edge band and half section, then the
      // neighbour's half and edge band.
      const double H = other->sectionWidth / 2, Q = other->edgeOfGlassWidth, total = W[j] + E[j] + H + Q;
      if (total <= 0) return false;
      CTempString a, b;
      // On the right and top sides this zone's part comes first and runs from the glass outward,
      // so it is cut off and reversed. With W = 2, E = 2.5, H = 2 and Q = 3.5, the cut is at 4.5 /
      // 10 = 0.45.
      if (j == kRight || j == kTop) {
        if (!R.SplitAtFraction((W[j] + E[j]) / total, a, b) || !a.Reverse()) return false;
        P[j] = std::move(a);
      } else {
        // On the left and bottom sides the neighbour's part comes first, and the rest already runs
        // from the divider's centre into this zone, so no reversal is needed. The same numbers
        // give a cut at 5.5 / 10 = 0.55.
        if (!R.SplitAtFraction((Q + H) / total, a, b)) return false;
        P[j] = std::move(b);
      }
    }
    // The positions are fitted to this zone's own widths, so the split below can use W and E
    // directly.
    P[j].ScaleToLength(W[j] + E[j]);
  }
  CTempString F[4], G[4];
  for (int k = 0; k < 4; ++k) {
    const double sum = E[k] + W[k];
    // F covers the section and G the edge-of-glass band. W = 2 and E = 2.5 split at 2 / 4.5, about
    // 0.44; if both are zero, the fraction falls back to 0.
    if (!P[k].SplitAtFraction(sum > 0 ? W[k] / sum : 0, F[k], G[k])) return false;
    // A side without a glass edge (a divider without an edge correlation) leaves nothing for
    // its edge-of-glass band: that band has zero width, at the temperature where the section
    // meets the glass.
    if (G[k].GetSize() == 0 && F[k].GetSize() > 0 && E[k] <= 0) G[k].AddNode(0, F[k].LastTemperature());
  }
  if (!frameRing_.SetRingTempStrings(F[0], F[1], F[2], F[3])) return false;
  if (!edgeRing_.SetRingTempStrings(G[0], G[1], G[2], G[3])) return false;
  if (!centre_) return false;
  // The centre of glass is uniform, at the mean of the four sides' temperatures where their
  // edge-of-glass bands meet it; the three-dimensional face uses the same value.
  double sum = 0;
  for (const CTempString& g : G) {
    if (g.GetSize() == 0) return false;
    // The profiles run inward, so the last node is the one next to the centre.
    sum += g.Node(g.GetSize() - 1).temperature;
  }
  CTempString U("TempString");
  U.AddNode(1, sum / 4);
  return centre_->SetEndTempStrings(U, U) != 0;
}

bool CFrameZone::AssignTemperatures() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  // The frame ring takes the side strings whole. The glass zones work from strings on their own
  // sides, which must have been set beforehand, for instance through
  // CGlassZone::SetSideTempString.
  if (!frameRing_.SetRingTempStrings(GetSideTempString(kBottom), GetSideTempString(kRight),
                                     GetSideTempString(kTop), GetSideTempString(kLeft)))
    return false;
  return glassZone_.AssignTemperatures();
}

// Uses the first member that has a frame section on this side and returns its section and
// edge-of-glass widths together. The value -1 means that no member has one, so callers must test
// for it before using the width.
double CGlassZone::FrameSideWidth(int side) const {
  for (int i = 0; i < GetSize(); ++i) {
    const CDPolygon* m = At(i);
    if (m->GetSideCount() > side && m->IsFrameSection(side)) return m->GetEdgeOfGlassWidth(side) + m->GetSideWidth(side);
  }
  return -1;
}

// Sides on a divider are skipped and keep their own strings, since the string given here belongs
// to the outer frame. The result is true even if no side matched.
bool CGlassZone::SetSideTempString(int side, const CTempString& s) {
  for (int i = 0; i < GetSize(); ++i) {
    auto* z = dynamic_cast<CDivisionZone*>(At(i));
    if (z && z->Side(side)->GetSectionType() != SectionType::Divider) z->SetSideTempString(side, s);
  }
  return true;
}

// Stops at the first zone that fails; the zones before it keep the temperatures they were given.
bool CGlassZone::AssignTemperatures() {
  for (int i = 0; i < GetSize(); ++i) {
    auto* z = dynamic_cast<CDivisionZone*>(At(i));
    if (!z || !z->AssignTemperatures()) return false;
  }
  return true;
}

void CDivisionZone::SetSideWidthFractions(int side, double f1, double f2) {
  CWidthPolyEdge* s = WidthSide(side);
  s->sectionFraction1 = f1;
  s->sectionFraction2 = f2;
}

void CDivisionZone::GetSideWidthFractions(int side, double& f1, double& f2) const {
  const CWidthPolyEdge* s = WidthSide(side);
  f1 = s->sectionFraction1;
  f2 = s->sectionFraction2;
}

// Fills out in the order left, right, bottom, top, so out[0] is the left side although side index
// 0 is the bottom. On a 0 return the entries before the failing side may already be filled.
int CDivisionZone::GetSideTempStrings(CTempString (&out)[4]) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  const int order[4] = {kLeft, kRight, kBottom, kTop};
  for (int i = 0; i < 4; ++i)
    if (!WidthSide(order[i])->GetTempString(out[i])) return 0;
  return 1;
}

void CDPolygon4TempZone::DrawMaskGL(GLSink& sink) const {
  for (const auto& trapezoid : trapezoids_)
    for (int i = 0; i < trapezoid.GetSize(); ++i) trapezoid.At(i)->DrawMaskGL(sink);
}

void CDivisionZone::DrawFaceGL(GLSink& sink) const { DrawFaceCornersGL(sink, *this); }

void CDivisionZone::DrawMaskGL(GLSink& sink) const {
  // The qualified call reaches the plain polygon version directly; an unqualified one would be
  // dispatched back to this method and recurse.
  if (!frameRing_.IsBuilt()) return CDPolygon::DrawMaskGL(sink);
  frameRing_.DrawMaskGL(sink);
  edgeRing_.DrawMaskGL(sink);
  if (centre_) centre_->DrawMaskGL(sink);
}

void CFrameZone::DrawFaceGL(GLSink& sink) const {
  DrawFaceCornersGL(sink, *this);
  glassZone_.DrawFacesGL(sink);
}

// The glass masks are drawn in either case, so glass zones appear even while the frame ring has
// not been built.
void CFrameZone::DrawMaskGL(GLSink& sink) const {
  if (frameRing_.IsBuilt())
    frameRing_.DrawMaskGL(sink);
  else
    CDPolygon::DrawMaskGL(sink);
  glassZone_.DrawMasksGL(sink);
}
