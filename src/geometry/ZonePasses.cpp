// Passes of the zones over their parts that the face build does not need in its own order:
// dividing the rings' and the centre's sides at the store's points, preparing one trapezoid's
// pieces for the temperature picture, setting a ring's owners, building a glass zone's areas
// with the stores its members hold, and drawing single edges and sides.
#include <stdexcept>

#include "geometry/DivisionZone.h"

void CEdge::Draw(FacePainter& painter, const ViewTransform& t, FaceColour pen) const {
  const CDPoint a = GetStartPoint(), b = GetEndPoint();
  painter.DrawLine(t.WorldToView(a.x, a.y), t.WorldToView(b.x, b.y), pen, 0);
}

void CPolyEdge::Draw(FacePainter& painter, const ViewTransform& t, FaceColour pen) const {
  for (const auto& e : edges) e->Draw(painter, t, pen);
}

bool CFeatureTrapezoid::PrepareRendering(int a, int b) {
  if (GetSize() < 3) throw std::invalid_argument("trapezoid not split in three");
  for (int i = 0; i < 3; ++i)
    if (!At(i)->PrepareTempRendering(a, b)) return false;
  return true;
}

void CDPolygon4TempZone::SetOwners(CDPointUseList* store, CDivisionZone* zone) {
  zone_ = zone;
  for (CFeatureTrapezoid& t : trapezoids_) t.SetPointStore(store);
}

bool CDPolygon4TempZone::InsertInnerVertices() {
  for (CFeatureTrapezoid& t : trapezoids_)
    if (!t.InsertInnerVertices()) return false;
  return true;
}

bool CDivisionZone::InsertInnerVertices() {
  return frameRing_.InsertInnerVertices() && edgeRing_.InsertInnerVertices() &&
         (!centre_ || centre_->CDPolygon::InsertInnerVertices());
}

bool CGlassZone::BuildUValueAreas() {
  for (int i = 0; i < GetSize(); ++i)
    if (!At(i)->BuildUValueAreas()) return false;
  return true;
}
