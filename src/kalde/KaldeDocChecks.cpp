// The KALDE document's snapping to polygon points and axes, its model checks (outline,
// boundaries, validation), the removal notices of child shapes, the edge lookup, the cavity
// data reset, the glazing-system queries and the conversion of a background drawing.
#include <algorithm>
#include <cmath>

#include "geometry/PlaneGeometry.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/KaldeShapeView.h"
#include "kalde/Material.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"

namespace {

// Material polygons offer vertices and extremes for snapping, while the checks walk the same shape
// list and record what they find as markers on the document. ValidateModel ties the checks
// together: it clears the old markers, lets the boundary and outline checks add new ones, and
// packs their answers into one number. Each walk over m_shapes passes by deleted shapes, which
// stay in the list. Glazing queries go from a shape's system number to the system's record, and a
// background drawing becomes polygons through AddNewShape.
bool IsConditionType67(const CPolyShape& s) {
  const auto* segment = dynamic_cast<const CPolyBC*>(&s);
  return segment && (segment->HasType6Condition() || segment->HasType7Condition());
}

}  // namespace

bool CKaldeDoc::SnapToPolygonPoints(RPoint& a, RPoint& b) const {
  double bestA = KaldePickTolerance, bestB = KaldePickTolerance;
  bool moved = false;
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsMaterialType() || !s->HasBounds()) continue;
    // The nearest vertex of all polygons wins: each polygon is asked within the best so far.
    if (s->SnapPointsToVertices(a, b, bestA, bestB)) moved = true;
  }
  return moved;
}

// Returns the axis settled first, 1 for x and 2 for y, or 0 when no polygon moves the point. Modes
// 1 and 2 touch one coordinate and return the mode even if that coordinate stays as it was.
int CKaldeDoc::SnapAxes(const RPoint& reference, RPoint& point, int mode) const {
  // Of the polygons' proposals (a polygon without one proposes the point's own coordinate),
  // the one that moves the point least along each axis; the first of equal moves.
  auto propose = [&](const RPoint& at, float& x, float& y) {
    x = at.x;
    y = at.y;
    for (const auto& s : m_shapes) {
      if (s->IsDeleted() || !s->IsMaterialType() || s->GetPointCount() == 0) continue;
      const float px = s->GetExtremeX(reference, at), py = s->GetExtremeY(reference, at);
      // While x still equals at.x there is no proposal yet, so the first differing value is taken
      // at any distance. For at.x = 10 and proposals 14, 7 and 13, x becomes 14, then 7, and stays
      // 7 because 13 is no nearer.
      if (px != at.x && (x == at.x || std::fabs(px - at.x) < std::fabs(x - at.x))) x = px;
      if (py != at.y && (y == at.y || std::fabs(py - at.y) < std::fabs(y - at.y))) y = py;
    }
  };
  float x = 0, y = 0;
  propose(point, x, y);
  if (mode == 1) {
    point.x = x;
    return 1;
  }
  if (mode == 2) {
    point.y = y;
    return 2;
  }
  const float changeX = std::fabs(x - point.x), changeY = std::fabs(y - point.y);
  if (changeX == 0 && changeY == 0) return 0;
  // The smaller non-zero move goes first, and x wins a tie. Changes of 2 in x and 5 in y start
  // with x; changes of 0 and 5 start with y.
  const bool xFirst = changeY == 0 || (changeX != 0 && changeX <= changeY);
  if (xFirst) point.x = x;
  else point.y = y;
  // The extremes depend on the whole point, so the second axis is asked again from the position
  // the first move has produced.
  propose(point, x, y);
  if (xFirst) point.y = y;
  else point.x = x;
  return xFirst ? 1 : 2;
}

// A negative parent ID marks a shape without a parent. The test for it keeps a shape whose own ID
// is negative from matching all of those.
void CKaldeDoc::NotifyChildren(const CPolyShape& shape, IKaldeShapeView* view) const {
  for (const auto& s : m_shapes)
    if (s.get() != &shape && !s->IsDeleted() && s->GetParentID() >= 0 && s->GetParentID() == shape.GetID())
      s->NotifyRemoval(view);
}

CPolyShape* CKaldeDoc::FindPolygonWithEdge(const RPoint& a, const RPoint& b, bool otherDirection,
                                           bool includeExcluded) const {
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsMaterialType()) continue;
    if (!includeExcluded && s->IsExcludedFromMeshing()) continue;
    if (s->HasEdge(a, b, otherDirection)) return s.get();
  }
  return nullptr;
}

// True means trouble: some meshed polygon has a vertex outside the outline. The outline takes the
// first point of each shape that is neither material nor boundary segment, in list order, so that
// order has to follow the contour. With fewer than three points there is nothing to test against
// and the answer is false.
bool CKaldeDoc::CheckOutline() {
  CRPArray outline;
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && !s->IsMaterialType() && !s->IsBCSegment() && s->GetPointCount() > 0) {
      const RPoint p = s->GetPoint(0);
      outline.AddPoint(p.x, p.y);
    }
  if (outline.GetSize() < 3) return false;
  bool outside = false;
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsMaterialType() || s->IsExcludedFromMeshing()) continue;
    for (int i = 0; i < s->GetPointCount(); ++i) {
      const RPoint p = s->GetPoint(i);
      // 1 inside, 2 on an edge, 3 on a vertex of the outline: only 0 lies outside.
      if (PointInPolygon(p, outline, 1) == 0) {
        AddMarkerPoint(p.x, p.y, 1);
        outside = true;
      }
    }
  }
  return outside;
}

// True means that at least one shape failed, and m_boundaryProblemText then lists them, for
// example " ID(s): 4, 9". An edge problem counts for every shape that is not deleted, even one
// exempt from the coverage check below.
bool CKaldeDoc::CheckBoundaries() {
  m_boundaryProblemText.clear();
  std::vector<int> failing;
  for (const auto& s : m_shapes) {
    if (s->IsDeleted()) continue;
    bool failed = s->HasEdgeProblem();
    const bool checked = (s->IsMaterialType() || s->IsBCSegment()) && !IsConditionType67(*s) &&
                         !(s->IsBCSegment() && s->IsExcludedFromMeshing());
    if (checked) {
      std::vector<std::pair<RPoint, RPoint>> uncovered;
      if (!s->CheckBoundary(&uncovered)) failed = true;
      for (const auto& [a, b] : uncovered) AddMarkerPair(a.x, a.y, b.x, b.y, 2);
    }
    if (failed) failing.push_back(s->GetID());
  }
  if (failing.empty()) return false;
  m_boundaryProblemText = " ID(s): ";
  for (std::size_t i = 0; i < failing.size(); ++i)
    m_boundaryProblemText += (i ? ", " : "") + std::to_string(failing[i]);
  return true;
}

// The result combines two bits: 2 for boundaries and 1 for the outline, so 3 means both failed.
// Both checks run whatever the other finds, and a non-zero result also withdraws the results flag.
int CKaldeDoc::ValidateModel(bool /*showProgress*/) {
  ClearMarkers();
  // Computed as the model check does; the check itself does not use them.
  (void)GetOutlineArea();
  (void)GetMaterialArea(0);
  const int result = (CheckBoundaries() ? 2 : 0) + (CheckOutline() ? 1 : 0);
  if (result != 0) m_resultsFlag = false;
  return result;
}

void CKaldeDoc::ClearMarkers() {
  m_markerPoints.RemoveAll();
  m_markerPairs.RemoveAll();
}

bool CKaldeDoc::GetGlazingSidePolylines(const CPolyShape& shape, RPoint& a1, RPoint& b1, RPoint& a2,
                                        RPoint& b2) const {
  const CPolyBC* side1 = FindBoundaryOfSide(&shape, 1);
  const CPolyBC* side2 = FindBoundaryOfSide(&shape, 2);
  if (!side1 || !side2 || side1->GetPointCount() < 2 || side2->GetPointCount() < 2) return false;
  const RPoint ends1[2] = {side1->GetPoint(0), side1->GetPoint(-1)};
  const RPoint ends2[2] = {side2->GetPoint(0), side2->GetPoint(-1)};
  shape.FillSidePoints(ends1, ends2, a1, b1, a2, b2);
  return true;
}

void CKaldeDoc::ResetCavityMaterials() {
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || s->GetType() != 1) continue;
    auto* polygon = dynamic_cast<CPolyMaterial*>(s.get());
    const CMaterial* material = polygon ? theMaterialList.FindByName(polygon->GetName()) : nullptr;
    if (!material || !material->IsCavity()) continue;
    // The old record is dropped before the size is worked out, so UpdateSize acts on the record
    // that GetCavityData supplies afterwards.
    polygon->SetCavityData(nullptr, material);
    polygon->GetCavityData(false, material)->UpdateSize(*polygon);
  }
}

bool CKaldeDoc::AnyGlazingSystemHasState() const {
  return std::any_of(m_glazingSystems.begin(), m_glazingSystems.end(),
                     [](const auto& g) { return g->GetNested(0) != nullptr; });
}

bool CKaldeDoc::AnyGlazingSystemQualifies() const {
  // Numbers are tried from 1 upwards, and the first one Find does not know ends the search.
  for (int index = 1;; ++index) {
    const CGlazingSystem* g = m_glazingSystems.Find(index);
    if (!g) return false;
    if (g->HasSectionFlag(-1)) return true;
  }
}

// The first glass shape decides alone. If its system number is 0 or unknown the value is 0, and
// later glass shapes are not tried.
float CKaldeDoc::GetFirstGlazingValue() const {
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsGlassShape()) continue;
    const CGlazingSystem* g = s->GetGlazingSystemNumber() != 0 ? m_glazingSystems.Find(s->GetGlazingSystemNumber()) : nullptr;
    return g ? g->GetLayerSectionValue(s->GetLayerNumber(), m_crossSectionType) : 0.0f;
  }
  return 0.0f;
}

void CKaldeDoc::SetBackgroundDrawing(std::unique_ptr<CBackgroundDrawing> drawing, bool shown) {
  m_background = std::move(drawing);
  m_backgroundShown = m_background && shown;
}

int CKaldeDoc::ConvertBackgroundToPolygons() {
  if (!m_background) return 0;
  int made = 0;
  // AddNewShape picks the class from this member, so it is set to 0 for material polygons and put
  // back after the loop.
  const int kind = m_newShapeKind;
  m_newShapeKind = 0;
  for (const auto& polyline : m_background->polylines) {
    if (polyline.size() <= 2) continue;
    CPolyShape* polygon = AddNewShape();
    for (const RPoint& p : polyline) {
      const RPoint q = m_background->ToModel(p);
      polygon->AddPoint(q.x, q.y, false, false);
    }
    // A polyline that encloses nothing (collinear points) makes no polygon.
    if (polygon->Normalize(true, true) != 0 || !(std::fabs(polygon->GetArea(false)) > 0)) {
      // The negated comparison above also rejects an area that is not a number. The polygon is
      // already in the list by now and has to be taken out again.
      RemoveLastShape();
      continue;
    }
    ++made;
  }
  m_newShapeKind = kind;
  return made;
}
