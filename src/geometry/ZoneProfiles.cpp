// The side profiles of the zones: carried through the cuts, split between a lite's frame ring
// and its glazed area, and swept along the sides into three-dimensional temperature bands.
#include <stdexcept>

#include "geometry/DivisionZone.h"

namespace {
// Sides are numbered round the zone, and corner i is where side i starts: corner 0 is lower left,
// 1 lower right, 2 upper right, 3 upper left. The neighbour arithmetic (k + 3) % 4 and (k + 1) % 4
// and the corner tables below rely on this order. The depths in side profiles follow the other
// order, so indexes must go through kSideOf.
constexpr int kBottom = 0, kRight = 1, kTop = 2, kLeft = 3;
// SideProfileSet order (left, right, bottom, top) to polygon side order.
constexpr int kSideOf[4] = {kLeft, kRight, kBottom, kTop};

// The row comes first: cuts across the width change the second index, cuts across the height the
// first. Row 0 and column 2 of "G" give "G[0][2]". Later cuts find pieces again by these names, so
// every caller must build them here.
std::string SectionName(const std::string& base, int row, int column) {
  return base + "[" + std::to_string(row) + "][" + std::to_string(column) + "]";
}

CDPoint3D Lift(const CDPoint& p, double z) { return {p.x, p.y, z}; }
}  // namespace

// ---- Division zone ----

bool CDivisionZone::SetSideProfiles(const SideProfileSet& s) {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  // Profile 0 is the left one and lands on side 3, profile 2 is the bottom one and lands on side
  // 0. GetSideProfiles reads through the same table, so a set survives the round trip in its own
  // order.
  for (int i = 0; i < 4; ++i) WidthSide(kSideOf[i])->polyLine.CopyFrom(s.profile[i]);
  return true;
}

bool CDivisionZone::GetSideProfiles(SideProfileSet& s) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  for (int i = 0; i < 4; ++i) s.profile[i].CopyFrom(WidthSide(kSideOf[i])->polyLine);
  return true;
}

void CDivisionZone::GetOuterCorners3D(CDPoint3D (&p)[4]) const {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  // The corners start in the plane z = 0; SplitWithProfiles then puts in the depth where its case
  // asks for one.
  for (int i = 0; i < 4; ++i) p[i] = Lift(Corner(i), 0);
  const double L = GetSideWidth(kLeft), R = GetSideWidth(kRight), B = GetSideWidth(kBottom), T = GetSideWidth(kTop);
  // At a frame section the polygon's corner lies on the member's centre line, so the outer corner
  // is half a width further out: with L = 4 a corner at x = 0 moves to x = -2. Other sides are
  // left where they are. Each side moves the two corners it touches, so a corner between two frame
  // sections moves in both x and y.
  if (IsFrameSection(kLeft)) p[0].x -= L / 2, p[3].x -= L / 2;
  if (IsFrameSection(kRight)) p[1].x += R / 2, p[2].x += R / 2;
  if (IsFrameSection(kBottom)) p[0].y -= B / 2, p[1].y -= B / 2;
  if (IsFrameSection(kTop)) p[3].y += T / 2, p[2].y += T / 2;
}

bool CDivisionZone::BuildRingBands(const CDPolygon4TempZone& ring, const RingRuns& run,
                                   std::array<CDNonuniformTempBand3D, 4>& bands) {
  // The feature fractions read below come from the ring's trapezoids, so the flat ring has to be
  // built before its bands.
  if (!ring.IsBuilt()) return false;
  for (int k = 0; k < 4; ++k) {
    // A band of a dense model takes a good part of a second: a cancelled build stops between them.
    if (FaceBuildBudget::Cancelled()) return false;
    // A band is mitred against the runs on both its ends. For the bottom, k = 0, the previous run
    // is the left side (0 + 3) % 4 = 3 and the next is the right side 1.
    const CDPolyLine3DWithTemp& prev = *run[(k + 3) % 4];
    const CDPolyLine3DWithTemp& next = *run[(k + 1) % 4];
    CDPolyLine3DWithTemp F, Fm, Fp;
    run[k]->GetFramePart(F);
    prev.GetFramePart(Fm);
    next.GetFramePart(Fp);
    // Only the band's own frame part must have points. An empty neighbour is accepted: it merely
    // skips the averaging at that end.
    if (F.IsEmpty()) return false;
    const CFeatureTrapezoid& t = ring.Trapezoid(k);
    double f1 = 0, f2 = 1, total = 0;
    // f1 and f2 place the inner two of the four band edges along the side, and total is its
    // length, so the bands are divided where the flat trapezoid is.
    if (!t.FeatureFractions(f1, f2, total)) return false;
    CDPolyLine3DWithTemp e1, e2, e3, e4;
    // A run without extent across (a divider without a glass edge) makes a band of zero width
    // along its line, from corner to corner: it has no mitre to follow.
    const bool flat = F.RangeY() <= 0;
    if (!F.BuildBandEdges(flat ? 0 : Fm.RangeY(), flat ? 0 : Fp.RangeY(), total, f1, f2, e1, e2, e3, e4)) return false;
    // A corner is treated from both of its bands: band k averages its last edge with run k + 1,
    // and band k + 1 averages its first edge with run k. Dropping one of the two calls would leave
    // the temperatures of the two bands unmatched along the mitre.
    if (!prev.IsEmpty()) e1.AverageTemperatures(prev);
    if (!next.IsEmpty()) e4.AverageTemperatures(next);
    // A fresh band is put in first, so that a repeated build does not keep patches of the earlier
    // one. A failure further on leaves the bands already done in their new state and the later
    // ones in their old state.
    bands[static_cast<size_t>(k)] = CDNonuniformTempBand3D{};
    bands[static_cast<size_t>(k)].SetCoorSys(F.GetCoorSys());
    if (!bands[static_cast<size_t>(k)].BuildPatches(e1, e2, e3, e4)) return false;
  }
  return true;
}

bool CDivisionZone::BuildTempBands3D() {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  // The sides' own profiles, read in place: a dense model's are not copied for the bands.
  const RingRuns side = {&WidthSide(0)->polyLine, &WidthSide(1)->polyLine, &WidthSide(2)->polyLine,
                         &WidthSide(3)->polyLine};
  if (!BuildRingBands(frameRing_, side, frameBands_)) return false;
  // A frame zone has no glass edge or centre of its own; its inside is filled by the zones of its
  // glass list. So its edge bands and centre3D_ are not built here, which is why it needs its own
  // BuildSideFaces3D.
  if (GetTag() == "CFrameZone") return true;
  // The glass-edge runs, from the sight line inwards, placed on the sight-line corners.
  CDPoint outer[4], middle[4], inner[4];
  ComputeRingCorners(outer, middle, inner);
  // One direction per side in side order, each pointing into the zone: up from the bottom, left
  // from the right side, down from the top, right from the left side.
  static const CDPoint3D inward[4] = {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  CDPolyLine3DWithTemp run[4];
  double depth[4];
  for (int k = 0; k < 4; ++k) {
    side[k]->GetTailEdge(run[k]);
    if (run[k].IsEmpty()) return false;
    // Taken as a copy, because Translate changes the points of the run it comes from.
    const CDPoint3DWithTemp p0 = run[k].First();
    run[k].Translate(p0.x, p0.y);
    // The depth comes from the coordinate system of the side's profile, so SetSideCoorSystems must
    // have been applied to the profiles before they were given to the zone, as AddZoneWithProfiles
    // and SplitWithProfiles do.
    depth[k] = side[k]->GetCoorSys().Origin().z;
    run[k].SetCoorSys(Lift(middle[k], depth[k]), {0, 0, 1}, inward[k]);
  }
  // A run is all glass edge: its frame part is the whole run.
  CDPolyLine3DWithTemp asFrame[4];
  for (int k = 0; k < 4; ++k) {
    asFrame[k].CopyFrom(run[k]);
    for (auto& p : asFrame[k].points) p.edge = 0;
  }
  if (!BuildRingBands(edgeRing_, {&asFrame[0], &asFrame[1], &asFrame[2], &asFrame[3]}, edgeBands_)) return false;
  // The centre of glass meets the inner ends of the glass-edge runs; it is uniform, at the mean
  // of their four end temperatures, as in the flat picture.
  double centre = 0;
  // Each run counts a quarter: inner ends at 10, 12, 14 and 16 degrees give a centre of 13.
  for (const auto& r : run) centre += r.Last().temperature / 4;
  // Cleared so that a second build replaces the four corners instead of adding four more. Corner k
  // takes the depth of side k, so the centre need not be flat when the sides lie at different
  // depths.
  centre3D_.points.clear();
  for (int k = 0; k < 4; ++k) {
    CDPoint3DWithTemp c;
    c.x = inner[k].x, c.y = inner[k].y, c.z = depth[k];
    c.temperature = centre;
    centre3D_.points.push_back(c);
  }
  return true;
}

double CDivisionZone::GetCentreDepth() const {
  // The centre exists only after a successful BuildTempBands3D of a zone that is not a frame zone,
  // so the bands must be built before the side faces.
  if (centre3D_.points.empty()) throw std::invalid_argument("centre of glass not built");
  return centre3D_.points.front().z;
}

// Works from the finished frame bands: their end points give the outline, which is projected to
// one common depth for the cap and joined to that cap by four side walls.
void CDivisionZone::BuildFacesAtDepth(double z0) {
  CDPoint3D A, B, C, D;
  frameBands_[kBottom].GetEndPoints(A, B);
  frameBands_[kTop].GetEndPoints(D, C);
  // The offset is a share of the depth at the start of the bottom band alone and holds for the
  // whole outline. With z0 = 2 and A.z = 5 the cap lies at 2 - 1.5 = 0.5.
  const double d = z0 - 0.3 * A.z;
  // The temperature is not set, since these faces are drawn with DrawFlat in a given colour and
  // not by the temperature scale.
  auto at = [d](CDPoint3D p) {
    CDPoint3DWithTemp q;
    q.x = p.x, q.y = p.y, q.z = d;
    return q;
  };
  auto keep = [](CDPoint3D p) {
    CDPoint3DWithTemp q;
    q.x = p.x, q.y = p.y, q.z = p.z;
    return q;
  };
  cap_.points = {at(A), at(B), at(D), at(C)};
  for (int k = 0; k < 4; ++k) {
    CDPoint3D S, E;
    frameBands_[static_cast<size_t>(k)].GetEndPoints(S, E);
    // The second pair runs backwards, end before start, so that the wall is a plain quad; in the
    // order start, end, start, end its outline would cross itself.
    sideFaces_[static_cast<size_t>(k)].points = {at(S), at(E), keep(E), keep(S)};
  }
}

void CDivisionZone::BuildSideFaces3D() { BuildFacesAtDepth(GetCentreDepth()); }

void CDivisionZone::DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const {
  for (const auto& b : frameBands_) b.Draw(sink, scale, false);
  for (const auto& b : edgeBands_) b.Draw(sink, scale, false);
  // The centre's points are already in the face's coordinates, so it is drawn with a default
  // coordinate system, whereas each band was given its own when it was built.
  if (!centre3D_.points.empty()) centre3D_.Draw(sink, scale, CWorkCorSys{}, false);
}

void CDivisionZone::DrawSideFaces(GLSink& sink, const ColourF& side, const ColourF& cap) const {
  for (const auto& f : sideFaces_)
    if (!f.points.empty()) f.DrawFlat(sink, side.r, side.g, side.b);
  if (!cap_.points.empty()) cap_.DrawFlat(sink, cap.r, cap.g, cap.b);
}

void CDivisionZone::DrawBoundary(FacePainter& painter, const ViewTransform& t) const {
  for (int i = 0; i < GetSideCount(); ++i)
    for (const auto& e : Side(i)->edges) {
      const CDPoint a = e->GetStartPoint(), b = e->GetEndPoint();
      painter.DrawLine(t.WorldToView(a.x, a.y), t.WorldToView(b.x, b.y), {0, 0, 0}, 3);
    }
}

std::string CDivisionZone::Describe() const { return "Polygon:" + GetTag() + " --- Zone Name:" + zoneName_; }

// ---- Frame zone ----

bool CFrameZone::CarveGlassZone(const std::string& name) {
  if (GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
  // The left side's split fraction serves all four sides.
  const double f = WidthSide(kLeft)->SplitFraction;
  // Both cases put the glazed area at 1 - f of the member's width from its outer edge. With f =
  // 0.25 and a width of 4, a frame section is measured from its centre line and gives 0.25 * 4 =
  // 1, which is 2 + 1 = 3 from the outer edge; any other side is measured from the edge itself and
  // gives 0.75 * 4 = 3.
  auto k = [&](int side) { return IsFrameSection(side) ? 0.5 - f : 1 - f; };
  const double L = CountedWidth(kLeft), R = CountedWidth(kRight), B = CountedWidth(kBottom), T = CountedWidth(kTop);
  const CDPoint origin = Corner(0) + CDPoint{k(kLeft) * L, k(kBottom) * B};
  const double width = Side(kBottom)->Length() - k(kLeft) * L - k(kRight) * R;
  const double height = Side(kLeft)->Length() - k(kBottom) * B - k(kTop) * T;
  SideProfileSet outerSet, innerSet;
  // Each side's profile is cut at the same fraction as the geometry above. The outer 1 - f of the
  // frame stays with the frame ring, and the inner f, followed by the glass edge, becomes the
  // profile of the glazed area's side. A frame of 40 with f = 0.25 leaves 30 outside and 10
  // inside.
  for (int i = 0; i < 4; ++i) {
    const CDPolyLine3DWithTemp& P = WidthSide(kSideOf[i])->polyLine;
    CDPolyLine3DWithTemp F, head, tail, rest;
    P.GetFramePart(F);
    P.GetEdgeParts(head, tail);
    // An empty frame part has no extent to measure, so it counts as zero width and the inner
    // profile is then the tail alone.
    const double range = F.IsEmpty() ? 0 : F.RangeY();
    F.CutLower(1 - f, outerSet.profile[i]);
    F.CutUpper(1 - f, rest);
    rest.SetFrameWidth(f * range);
    rest.Append(tail);
    // Done after the tail is appended, so that the frame rest and the glass edge move together and
    // stay joined.
    rest.Translate(0, (1 - f) * range);
    innerSet.profile[i].CopyFrom(rest);
  }
  glassZone_.SetPointStore(&glassPoints_);
  if (!glassZone_.AddZoneWithProfiles(name, origin, width, height, innerSet)) return false;
  // Written last: the loop needs the uncut profiles, and a failed AddZoneWithProfiles leaves them
  // as they were. Afterwards the sides hold just the outer part, so carving the same zone again
  // would cut that part once more.
  return SetSideProfiles(outerSet);
}

bool CFrameZone::BuildTempBands3D() {
  // The frame's own bands come first; if they fail or the build is cancelled, the glass zones are
  // not touched.
  if (!CDivisionZone::BuildTempBands3D()) return false;
  return glassZone_.BuildTempBands3D();
}

void CFrameZone::BuildSideFaces3D() {
  // The frame zone has no centre of glass, so the depth comes from the first lite of its glass
  // list, whatever the others lie at. That lite's bands must be built already, or GetCentreDepth
  // throws.
  const auto* first = glassZone_.GetSize() > 0 ? dynamic_cast<const CDivisionZone*>(glassZone_.At(0)) : nullptr;
  if (!first) throw std::invalid_argument("frame zone without a glazed area");
  BuildFacesAtDepth(first->GetCentreDepth());
}

void CFrameZone::DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const {
  CDivisionZone::DrawTempBands3D(sink, scale);
  glassZone_.DrawTempBands3D(sink, scale);
}

void CFrameZone::DrawBoundary(FacePainter& painter, const ViewTransform& t) const {
  CDivisionZone::DrawBoundary(painter, t);
  glassZone_.DrawBoundaries(painter, t);
}

// ---- Polygon lists ----

bool CDPolygonList::AddZoneWithProfiles(const std::string& name, const CDPoint& origin, double width, double height,
                                        const SideProfileSet& profiles) {
  double head[4], frame[4], tail[4];
  // The widths come in profile order, left, right, bottom, top, and are handed on as the frame and
  // edge widths of the new zone. The geometry is thus derived from the profiles and cannot
  // disagree with them.
  profiles.GetWidths(head, frame, tail);
  ZoneRecord r;
  r.name = name;
  r.origin = origin;
  r.width = width, r.height = height;
  r.left = frame[0], r.right = frame[1], r.bottom = frame[2], r.top = frame[3];
  if (!AddZone(r, {tail[0], tail[1], tail[2], tail[3]})) return false;
  double depth[4];
  // A copy, because placing the sides changes the set and the caller's one is const. The
  // coordinate systems must be set before SetSideProfiles hands the profiles to the zone, as the
  // bands later read their depth from them.
  SideProfileSet placed = profiles;
  placed.GetSideDepths(depth);
  const CDPoint3D corners[4] = {{origin.x, origin.y, depth[0]},
                                {origin.x + width, origin.y, depth[1]},
                                {origin.x + width, origin.y + height, depth[2]},
                                {origin.x, origin.y + height, depth[3]}};
  placed.SetSideCoorSystems(corners);
  CDPolygon* z = FindZoneByName(name);
  return z && z->SetSideProfiles(placed);
}

bool CDPolygonList::CarveGlassZone(const std::string& frameZone, const std::string& glass) {
  auto* z = dynamic_cast<CFrameZone*>(FindZoneByName(frameZone));
  return z && z->CarveGlassZone(glass);
}

bool CDPolygonList::SplitWithProfiles(bool acrossWidth, const std::string& zone, const std::string& first,
                                      const std::string& second, double offset, const CDPolyLine3DWithTemp& D,
                                      const CDPolyLine3DWithTemp* m1, const CDPolyLine3DWithTemp* m2) {
  // The zone's profiles and its left depth are read before SplitZone, while the zone is still
  // whole under its old name; z is not used after the cut.
  CDPolygon* z = FindZoneByName(zone);
  if (!z) return false;
  SideProfileSet S;
  z->GetSideProfiles(S);
  double a, w, b;
  D.GetWidths(a, w, b);
  const double z0 = S.profile[SideProfileSet::kLeft].GetCoorSys().Origin().z;
  bool ok;
  // Member profiles count only as a pair. Their head widths are not needed: the second piece takes
  // just their frame and glass-edge widths.
  if (m1 && m2) {
    double h, w2, e2, w3, e3;
    m1->GetWidths(h, w2, e2);
    m2->GetWidths(h, w3, e3);
    const Members members{w2, e2, w3, e3};
    ok = SplitZone(acrossWidth, zone, first, second, offset, w, a, b, &members);
  } else {
    ok = SplitZone(acrossWidth, zone, first, second, offset, w, a, b);
  }
  if (!ok) return false;
  // The divider's profile is shared out: H1 closes the first piece on the cut, H2 opens the
  // second. All other sides start as copies of the cut zone's profiles.
  CDPolyLine3DWithTemp H1, H2;
  D.SplitDividerProfile(H1, H2);
  SideProfileSet S1 = S, S2 = S;
  if (acrossWidth) {
    S1.profile[SideProfileSet::kRight].CopyFrom(H1);
    S2.profile[SideProfileSet::kLeft].CopyFrom(H2);
    // Members go to the second piece alone, on the two sides that meet the divider: bottom and top
    // when cutting across the width, left and right when cutting across the height. The first
    // piece keeps the cut zone's profiles there.
    if (m1 && m2) {
      S2.profile[SideProfileSet::kBottom].CopyFrom(*m1);
      S2.profile[SideProfileSet::kTop].CopyFrom(*m2);
    }
  } else {
    S1.profile[SideProfileSet::kTop].CopyFrom(H1);
    S2.profile[SideProfileSet::kBottom].CopyFrom(H2);
    if (m1 && m2) {
      S2.profile[SideProfileSet::kLeft].CopyFrom(*m1);
      S2.profile[SideProfileSet::kRight].CopyFrom(*m2);
    }
  }
  // The pieces' corners: at the depth of the cut zone's left side; a second lite across the
  // width at the depth of the divider's second glass edge; a stacked lite as its corners lie.
  const bool members = m1 && m2;
  const SideProfileSet* sets[2] = {&S1, &S2};
  const std::string names[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    CDPolygon* piece = FindZoneByName(names[i]);
    if (!piece) continue;
    CDPoint3D K[4];
    piece->GetOuterCorners3D(K);
    // The geometry must be cut first, because the new corners are read from the pieces. In the
    // member cases that neither branch covers, the depth from GetOuterCorners3D stays, which for a
    // CDivisionZone is 0.
    if (!members) {
      for (auto& k : K) k.z = z0;
    } else if (acrossWidth && i == 1) {
      for (auto& k : K) k.z = D.GetEdgeOffset();
    }
    // Each piece gets its own placed copy of its profile set, since the two have different
    // corners.
    SideProfileSet placed = *sets[i];
    placed.SetSideCoorSystems(K);
    piece->SetSideProfiles(placed);
  }
  return true;
}

bool CDPolygonList::SplitZoneAcrossWidthWithProfiles(const std::string& zone, const std::string& first,
                                                     const std::string& second, double offset,
                                                     const CDPolyLine3DWithTemp& D) {
  return SplitWithProfiles(true, zone, first, second, offset, D, nullptr, nullptr);
}

bool CDPolygonList::SplitZoneAcrossHeightWithProfiles(const std::string& zone, const std::string& first,
                                                      const std::string& second, double offset,
                                                      const CDPolyLine3DWithTemp& D) {
  return SplitWithProfiles(false, zone, first, second, offset, D, nullptr, nullptr);
}

bool CDPolygonList::SplitZoneAcrossWidthWithMemberProfiles(const std::string& zone, const std::string& first,
                                                           const std::string& second, double offset,
                                                           const CDPolyLine3DWithTemp& D,
                                                           const CDPolyLine3DWithTemp& m1,
                                                           const CDPolyLine3DWithTemp& m2) {
  return SplitWithProfiles(true, zone, first, second, offset, D, &m1, &m2);
}

bool CDPolygonList::SplitZoneAcrossHeightWithMemberProfiles(const std::string& zone, const std::string& first,
                                                            const std::string& second, double offset,
                                                            const CDPolyLine3DWithTemp& D,
                                                            const CDPolyLine3DWithTemp& m1,
                                                            const CDPolyLine3DWithTemp& m2) {
  return SplitWithProfiles(false, zone, first, second, offset, D, &m1, &m2);
}

bool CDPolygonList::DivideZoneWithProfiles(bool acrossWidth, const std::string& zone, const std::string& base, int n,
                                           const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp* m1,
                                           const CDPolyLine3DWithTemp* m2) {
  CDPolygon* z = FindZoneByName(zone);
  if (!z || z->GetSideCount() < 4) return false;
  // One section or fewer means nothing to cut: the call succeeds and the zone keeps its old name,
  // so no piece named after base appears.
  if (n - 1 < 1) return true;
  const double w = D.GetFrameWidth();
  const SideValues sw = z->GetSideWidthsRecord();
  // Side 0 is the bottom and gives the span across the width; side 3 is the left and gives the
  // span across the height.
  const double span = acrossWidth ? z->Side(0)->Length() : z->Side(3)->Length();
  const double w0 = acrossWidth ? sw.left : sw.bottom, w1 = acrossWidth ? sw.right : sw.top;
  const double s = ClearWidthBetweenMembers(span, w0, w1, n, w);
  double a, dw, b;
  D.GetWidths(a, dw, b);
  // The test is skipped when member profiles are given. A refusal can then come only from a single
  // split, and the cuts made before it stay in place.
  const SideValues e = z->GetEdgeOfGlassWidthsRecord();
  // More members than fit: refused before any cut.
  if (!m1 && !MembersFit(s, n, acrossWidth ? e.left : e.bottom, a, b, acrossWidth ? e.right : e.top)) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    CDPolygon* c = FindZoneByName(current);
    if (!c) return false;
    // Read again for each piece, because after the first cut the piece's first side is the divider
    // and no longer the zone's own member.
    const double wc = acrossWidth ? c->GetSideWidth(3) : c->GetSideWidth(0);
    const std::string first = acrossWidth ? SectionName(base, 0, i) : SectionName(base, i, 0);
    const std::string second = acrossWidth ? SectionName(base, 0, i + 1) : SectionName(base, i + 1, 0);
    // The offset runs from the centre line of the piece's first member to that of the new divider:
    // half the member, the clear width, half the divider. With wc = 4, s = 30 and w = 6 that is 2
    // + 30 + 3 = 35. It is measured within the remaining piece, not from the start of the original
    // zone.
    if (!SplitWithProfiles(acrossWidth, current, first, second, wc / 2 + s + w / 2, D, m1, m2)) return false;
    current = second;
  }
  return true;
}

bool CDPolygonList::DivideZoneAcrossWidth(const std::string& zone, const std::string& base, int n,
                                          const CDPolyLine3DWithTemp& D) {
  return DivideZoneWithProfiles(true, zone, base, n, D, nullptr, nullptr);
}

bool CDPolygonList::DivideZoneAcrossHeight(const std::string& zone, const std::string& base, int n,
                                           const CDPolyLine3DWithTemp& D) {
  return DivideZoneWithProfiles(false, zone, base, n, D, nullptr, nullptr);
}

bool CDPolygonList::DivideZoneAcrossWidthWithMembers(const std::string& zone, const std::string& base, int n,
                                                     const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp& m1,
                                                     const CDPolyLine3DWithTemp& m2) {
  // The second piece of each cut takes m1 and m2 and is the one cut next, so all sections except
  // the first end up with these member profiles.
  return DivideZoneWithProfiles(true, zone, base, n, D, &m1, &m2);
}

bool CDPolygonList::DivideZoneAcrossHeightWithMembers(const std::string& zone, const std::string& base, int n,
                                                      const CDPolyLine3DWithTemp& D, const CDPolyLine3DWithTemp& m1,
                                                      const CDPolyLine3DWithTemp& m2) {
  return DivideZoneWithProfiles(false, zone, base, n, D, &m1, &m2);
}

bool CDPolygonList::DivideZoneIntoGrid(const std::string& zone, const std::string& base, int columns, int rows,
                                       const CDPolyLine3DWithTemp& D) {
  // Columns carry this name until they are cut into rows, so a whole column never occupies a name
  // that belongs to a finished section of the grid.
  static const std::string kTemp = "_temp_name_";
  CDPolygon* z = FindZoneByName(zone);
  // At least two of each are required, so a single row or column is refused here, while
  // DivideZoneWithProfiles accepts a count of one.
  if (!z || z->GetSideCount() < 4 || columns < 2 || rows < 2) return false;
  const double w = D.GetFrameWidth();
  const SideValues sw = z->GetSideWidthsRecord();
  const double sc = ClearWidthBetweenMembers(z->Side(0)->Length(), sw.left, sw.right, columns, w);
  // Computed once from the uncut zone and used for every column: a cut across the width leaves the
  // height as it is.
  const double sr = ClearWidthBetweenMembers(z->Side(3)->Length(), sw.bottom, sw.top, rows, w);
  double a, dw, b;
  D.GetWidths(a, dw, b);
  const SideValues e = z->GetEdgeOfGlassWidthsRecord();
  // More dividers than fit: refused before any cut.
  if (!MembersFit(sc, columns, e.left, a, b, e.right) || !MembersFit(sr, rows, e.bottom, a, b, e.top)) return false;
  // Cuts one column from the bottom up. The name is taken by value because it moves on to the
  // upper remainder after each cut; the last remainder already bears the name of row rows - 1.
  auto cutRows = [&](std::string column, int c) {
    for (int r = 0; r + 1 < rows; ++r) {
      CDPolygon* k = FindZoneByName(column);
      if (!k) return false;
      const std::string lower = SectionName(base, r, c), upper = SectionName(base, r + 1, c);
      if (!SplitZoneAcrossHeightWithProfiles(column, lower, upper, k->GetSideWidth(0) / 2 + sr + w / 2, D))
        return false;
      column = upper;
    }
    return true;
  };
  std::string current = zone;
  for (int c = 0; c + 1 < columns; ++c) {
    CDPolygon* k = FindZoneByName(current);
    if (!k) return false;
    const std::string t1 = SectionName(kTemp, 0, c), t2 = SectionName(kTemp, 0, c + 1);
    if (!SplitZoneAcrossWidthWithProfiles(current, t1, t2, k->GetSideWidth(3) / 2 + sc + w / 2, D)) return false;
    // For two columns and two rows with base "G", the zone first becomes temporary columns 0 and
    // 1. Column 0 is then cut into G[0][0] and G[1][0], and the loop ends with column 1 still
    // whole.
    current = t2;
    if (!cutRows(t1, c)) return false;
  }
  // The last column is what remains after the final width cut, so it gets its rows outside the
  // loop.
  return cutRows(current, columns - 1);
}

namespace {
bool EnoughProfiles(int n, size_t a, size_t b) {
  // n sections need n - 1 cuts: 4 need 3. Raising n to at least 1 before the subtraction keeps
  // zero or a negative count from wrapping round to a huge unsigned number. Surplus entries are
  // accepted and not read.
  const size_t need = static_cast<size_t>(std::max(n, 1)) - 1;
  return a >= need && b >= need;
}
}  // namespace

bool CDPolygonList::DivideZoneAcrossWidthAtWithProfiles(const std::string& zone, const std::string& base, int n,
                                                        const std::vector<double>& offsets,
                                                        const std::vector<CDPolyLine3DWithTemp>& dividers) {
  if (!FindZoneByName(zone) || !EnoughProfiles(n, offsets.size(), dividers.size())) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    const std::string next = SectionName(base, 0, i + 1);
    // offsets[i] applies to the piece that remains after the earlier cuts, so a list of positions
    // counted from the original zone's side would have to be converted first.
    if (!SplitZoneAcrossWidthWithProfiles(current, SectionName(base, 0, i), next, offsets[i], dividers[i]))
      return false;
    current = next;
  }
  return true;
}

bool CDPolygonList::DivideZoneAcrossHeightAtWithProfiles(const std::string& zone, const std::string& base, int n,
                                                         const std::vector<double>& offsets,
                                                         const std::vector<CDPolyLine3DWithTemp>& dividers) {
  if (!FindZoneByName(zone) || !EnoughProfiles(n, offsets.size(), dividers.size())) return false;
  std::string current = zone;
  for (int i = 0; i + 1 < n; ++i) {
    const std::string next = SectionName(base, i + 1, 0);
    // As across the width, the offset belongs to the remaining upper piece; here the row index
    // advances and the column stays 0.
    if (!SplitZoneAcrossHeightWithProfiles(current, SectionName(base, i, 0), next, offsets[i], dividers[i]))
      return false;
    current = next;
  }
  return true;
}

bool CDPolygonList::DivideZoneIntoGridAtWithProfiles(const std::string& zone, const std::string& base, int columns,
                                                     int rows, const std::vector<double>& columnOffsets,
                                                     const std::vector<double>& rowOffsets,
                                                     const std::vector<CDPolyLine3DWithTemp>& columnDividers,
                                                     const std::vector<CDPolyLine3DWithTemp>& rowDividers) {
  // All lists are checked before the first cut, so the callbacks below can index them without a
  // test and a short list leaves the zone whole. One column or one row is allowed here, with empty
  // lists for that direction.
  if (!FindZoneByName(zone) || columns < 1 || rows < 1 ||
      !EnoughProfiles(columns, columnOffsets.size(), columnDividers.size()) ||
      !EnoughProfiles(rows, rowOffsets.size(), rowDividers.size()))
    return false;
  return CutZoneIntoGrid(
      zone, base, columns, rows,
      [&](const std::string& from, const std::string& first, const std::string& second, int c) {
        return SplitZoneAcrossWidthWithProfiles(from, first, second, columnOffsets[c], columnDividers[c]);
      },
      [&](const std::string& from, const std::string& lower, const std::string& upper, int r) {
        // The callback receives only the row index, so all columns are cut at the same heights
        // with the same dividers.
        return SplitZoneAcrossHeightWithProfiles(from, lower, upper, rowOffsets[r], rowDividers[r]);
      });
}

CDPolygonList* CDPolygonList::GlassZoneOf(const std::string& frameZone) {
  auto* z = dynamic_cast<CFrameZone*>(FindZoneByName(frameZone));
  // The pointer leads to the list held by the frame zone itself, so the caller does not own it. It
  // is null for an unknown name and for a zone that is not a frame zone, and the InZone calls then
  // return false.
  return z ? &z->GetGlassZone() : nullptr;
}

bool CDPolygonList::DivideZoneAcrossWidthInZone(const std::string& frameZone, const std::string& zone,
                                                const std::string& base, int n, const CDPolyLine3DWithTemp& D) {
  CDPolygonList* g = GlassZoneOf(frameZone);
  return g && g->DivideZoneAcrossWidth(zone, base, n, D);
}

bool CDPolygonList::DivideZoneAcrossHeightInZone(const std::string& frameZone, const std::string& zone,
                                                 const std::string& base, int n, const CDPolyLine3DWithTemp& D) {
  CDPolygonList* g = GlassZoneOf(frameZone);
  return g && g->DivideZoneAcrossHeight(zone, base, n, D);
}

bool CDPolygonList::DivideZoneIntoGridInZone(const std::string& frameZone, const std::string& zone,
                                             const std::string& base, int columns, int rows,
                                             const CDPolyLine3DWithTemp& D) {
  CDPolygonList* g = GlassZoneOf(frameZone);
  return g && g->DivideZoneIntoGrid(zone, base, columns, rows, D);
}

bool CDPolygonList::AssignTemperatures() {
  // Three passes in a fixed order: the rings of all zones, then the splitting of their trapezoids
  // over the whole list, then the temperatures. They cannot be merged into one loop, as the
  // splitting works on the list and needs every zone's rings.
  for (int i = 0; i < GetSize(); ++i) {
    // A list with an owner's store uses that in place of its own, so that its zones work on the
    // same points as the owner. It is set before BuildZoneRings, so the rings are built with the
    // right store.
    At(i)->SetPointStore(ownerPointStore ? ownerPointStore : pointStore);
    if (FaceBuildBudget::Cancelled() || !At(i)->BuildZoneRings()) return false;
  }
  if (!SplitRingTrapezoids()) return false;
  for (int i = 0; i < GetSize(); ++i) {
    // A zone of another type ends the pass with false, as does a cancelled build; zones handled
    // before it keep their temperatures.
    auto* z = dynamic_cast<CDivisionZone*>(At(i));
    if (FaceBuildBudget::Cancelled() || !z || !z->AssignTemperatures()) return false;
  }
  return true;
}

bool CDPolygonList::BuildTempBands3D() {
  for (int i = 0; i < GetSize(); ++i)
    if (FaceBuildBudget::Cancelled() || !At(i)->BuildTempBands3D()) return false;
  return true;
}

int CDPolygonList::BuildSideFaces3D() {
  // Needs a completed BuildTempBands3D, because the depth of each zone's faces comes from a centre
  // of glass and its lookup throws when there is none.
  for (int i = 0; i < GetSize(); ++i) At(i)->BuildSideFaces3D();
  return GetSize();
}

void CDPolygonList::DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const {
  for (int i = 0; i < GetSize(); ++i) At(i)->DrawTempBands3D(sink, scale);
}

int CDPolygonList::DrawSideFacesGraded(GLSink& sink) const {
  for (int i = 0; i < GetSize(); ++i) {
    // Each zone's cap is 10 of 255 steps lighter than the one before, so neighbours can be told
    // apart: the green of 166 is 176 for zone 1 and 186 for zone 2. The side colour is the same
    // for all.
    const float t = 10.0f * static_cast<float>(i) / 255.0f;
    At(i)->DrawSideFaces(sink, {1.0f, 139.0f / 255, 83.0f / 255}, {1.0f + t, 166.0f / 255 + t, 123.0f / 255 + t});
  }
  return GetSize();
}

void CDPolygonList::DrawBoundaries(FacePainter& painter, const ViewTransform& t) const {
  for (int i = 0; i < GetSize(); ++i) At(i)->DrawBoundary(painter, t);
}
