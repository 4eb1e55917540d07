/*
 * Runs the build steps of a window face as separate passes over its zone list, so the zones must
 * be added before the passes have anything to work on. Rings, U-value areas and temperatures are
 * left to the zones and their list, with failure passed back as false. The divider pass does its
 * own arithmetic, cutting one temperature string between the zones on either side of a divider.
 */
#include "geometry/SingleSurfaceWindow.h"

#include <algorithm>
#include <stdexcept>

CSingleSurfaceWindow::CSingleSurfaceWindow() : CObjectTag("CSingleSurfaceWindow") {
  zones_.SetPointStore(&zonePoints);
  zones_.SetOwnerPointStore(&tempZonePoints);
  zones_.SetAreaPointStore(&areaPoints);
}

bool CSingleSurfaceWindow::AddFrame(const std::string& name, double width, double height,
                                    const SideValues& frameWidths) {
  ZoneRecord r;
  r.name = name;
  r.width = width, r.height = height;
  r.left = frameWidths.left, r.right = frameWidths.right, r.bottom = frameWidths.bottom, r.top = frameWidths.top;
  return zones_.AddZone(r, {});
}

bool CSingleSurfaceWindow::BuildRings() {
  for (int i = 0; i < zones_.GetSize(); ++i) {
    // Each zone is pointed at the ring store before its rings are built, and nothing here points
    // it back.
    zones_.At(i)->SetPointStore(&tempZonePoints);
    if (!zones_.At(i)->BuildZoneRings()) return false;
  }
  return zones_.SplitRingTrapezoids();
}

bool CSingleSurfaceWindow::BuildUValueAreas() {
  zones_.SetAreaPointStore(&areaPoints);
  return zones_.BuildUValueAreas();
}

std::vector<const CUArea*> CSingleSurfaceWindow::UValueAreas() const {
  std::vector<const CUArea*> out;
  auto collect = [&](const CDivisionZone* z) {
    for (int s = 0; s < CDivisionZone::kAreaCount; ++s)
      if (const CUArea* a = z->Area(static_cast<CDivisionZone::AreaSlot>(s))) out.push_back(a);
  };
  // A frame zone's own areas come before those of its panes. The result holds pointers, not
  // copies, so it must not outlive the zones' areas.
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* f = dynamic_cast<const CFrameZone*>(zones_.At(i));
    if (!f) continue;
    collect(f);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      if (auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(j))) collect(d);
  }
  return out;
}

namespace {
CFrameZone* OwnerAcross(const CDPolygon& z, int side) {
  const std::vector<CPolyEdge*> adj = z.Side(side)->GetAdjacentPolyEdges();
  return adj.empty() ? nullptr : dynamic_cast<CFrameZone*>(adj.front()->polygon);
}
}  // namespace

// sides: the side whose zone lies above (right of) the divider, then the one below (left of) it.
bool CSingleSurfaceWindow::SetDividerTempStrings(const CTempString& D, const int (&sides)[2]) {
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* z = dynamic_cast<CFrameZone*>(zones_.At(i));
    if (!z) continue;
    if (z->GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
    for (int k = 0; k < 2; ++k) {
      const int side = sides[k], across = (side + 2) % 4;
      if (z->Side(side)->GetSectionType() != SectionType::Divider) continue;
      const CWidthPolyEdge* s = z->WidthSide(side);
      const double a = (1 - s->SplitFraction) * s->sectionWidth, half = a / 2;
      const double g = z->GetGlassZone().FrameSideWidth(side);
      CFrameZone* n = OwnerAcross(*z, side);
      if (!n) return false;  // a divider always has a zone on its other side
      const double h = n->GetGlassZone().FrameSideWidth(across);
      // For k = 0, D crosses h, a, g in that order. With h = 40, a = 20, g = 60 the first cut is
      // at 50/120, the divider's middle, and the second at 10/70 of the rest: S3 is the member
      // half, S4 the glass part. For k = 1 the order is g, a, h, so this zone's piece is S1, cut
      // at 70/120 and reversed to start at the middle too.
      const double total = g + a + h;
      CTempString S1, S2, S3, S4;
      if (k == 0) {
        if (!D.SplitAtFraction((half + h) / total, S1, S2) || !S2.SplitAtFraction(half / (half + g), S3, S4))
          return false;
      } else {
        if (!D.SplitAtFraction((half + g) / total, S1, S2) || !S1.Reverse() ||
            !S1.SplitAtFraction(half / (half + g), S3, S4))
          return false;
      }
      // The cuts are fractions of D, whose length may differ from total, so S3 still has to be
      // fitted to the member's half width.
      S3.ScaleToLength(half);
      z->SetSideTempString(side, S3);
      if (!z->GetGlassZone().SetSideTempString(side, S4)) return false;
    }
  }
  return true;
}

bool CSingleSurfaceWindow::SetVerticalDividerTempStrings(const CTempString& D) {
  // The order decides which end of D a zone gets; swapped, each zone would take its neighbour's
  // part.
  static const int sides[2] = {3, 1};
  return SetDividerTempStrings(D, sides);
}

bool CSingleSurfaceWindow::SetHorizontalDividerTempStrings(const CTempString& D) {
  static const int sides[2] = {0, 2};
  return SetDividerTempStrings(D, sides);
}

bool CSingleSurfaceWindow::SetVerticalDividerSideTempStrings(const CTempString& D) {
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* z = dynamic_cast<CDivisionZone*>(zones_.At(i));
    if (!z) continue;
    if (z->GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
    for (int side : {3, 1})
      if (z->Side(side)->GetSectionType() == SectionType::Divider) z->SetSideTempString(side, D);
  }
  return true;
}

bool CSingleSurfaceWindow::AssignTemperatures() {
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* z = dynamic_cast<CDivisionZone*>(zones_.At(i));
    // A zone of another type fails the pass here, whereas the string setters skip it.
    if (!z || !z->AssignTemperatures()) return false;
  }
  return true;
}
