// The two-dimensional temperature picture of the face: every temperature zone of the frame
// rings, the edge-of-glass rings and the centres of glass through its render polygon.
#include "geometry/DivisionZone.h"

// a and b are stored even when the call fails. The render polygon is made once and set up again on
// later calls.
bool CDPolygonTempZone::PrepareTempRendering(int a, int b) {
  renderB_ = b;
  renderA_ = a;
  if (GetSideCount() < 4) return false;
  CDPoint corners[4];
  GetCorners(corners);
  if (!render_) render_ = std::make_unique<CRenderPolygon>();
  render_->SetUp(corners, first, second);
  return true;
}

// Until a preparation has succeeded, callers get one shared default polygon, so the reference is
// valid at any time.
const CRenderPolygon& CDPolygonTempZone::RenderPolygon() const {
  static const CRenderPolygon kUnset;
  return render_ ? *render_ : kUnset;
}

void CDPolygonTempZone::DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                                         const TemperatureLegend& scale) const {
  // The tag alone picks the drawing, by exact match; a zone with any other tag is drawn as lines.
  if (GetTag() == "UniformTempZone") RenderPolygon().FillUniform(painter, view, scale);
  else RenderPolygon().DrawTempLines(painter, view, scale);
}

// Stops at the first entry that is null, of another type or fails to prepare; zones before it stay
// prepared. No entries at all count as success.
bool CDPolygon4TempZone::PrepareRendering(int a, int b) {
  for (const CFeatureTrapezoid& t : trapezoids_)
    for (int i = 0; i < t.GetSize(); ++i)
      if (auto* zone = dynamic_cast<CDPolygonTempZone*>(t.At(i)); !zone || !zone->PrepareTempRendering(a, b))
        return false;
  return true;
}

void CDPolygon4TempZone::DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                                          const TemperatureLegend& scale) const {
  for (const CFeatureTrapezoid& t : trapezoids_)
    for (int i = 0; i < t.GetSize(); ++i) t.At(i)->DrawTemperatures(painter, view, scale);
}

// The chain runs left to right and ends at the first failure, so temperatures are assigned before
// any ring is prepared, and centre_ is tested before it is used.
bool CDivisionZone::PrepareZoneRendering(int a, int b) {
  return AssignTemperatures() && frameRing_.PrepareRendering(a, b) && edgeRing_.PrepareRendering(a, b) && centre_ &&
         centre_->PrepareTempRendering(a, b);
}

void CDivisionZone::DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                                     const TemperatureLegend& scale) const {
  frameRing_.DrawTemperatures(painter, view, scale);
  edgeRing_.DrawTemperatures(painter, view, scale);
  if (centre_) centre_->DrawTemperatures(painter, view, scale);
}

// The ring comes first; if it fails, the glass zone keeps whatever state it had.
bool CFrameZone::PrepareZoneRendering(int a, int b) {
  return frameRing_.PrepareRendering(a, b) && glassZone_.PrepareZoneRendering(a, b);
}

void CFrameZone::DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                                  const TemperatureLegend& scale) const {
  frameRing_.DrawTemperatures(painter, view, scale);
  glassZone_.DrawTemperatures(painter, view, scale);
}

// A null entry makes preparation fail, whereas drawing just skips it.
bool CDPolygonList::PrepareZoneRendering(int a, int b) {
  for (int i = 0; i < GetSize(); ++i)
    if (!At(i) || !At(i)->PrepareZoneRendering(a, b)) return false;
  return true;
}

void CDPolygonList::DrawTemperatures(FacePainter& painter, const CTransWorldToView& view,
                                     const TemperatureLegend& scale) const {
  for (int i = 0; i < GetSize(); ++i)
    if (At(i)) At(i)->DrawTemperatures(painter, view, scale);
}
