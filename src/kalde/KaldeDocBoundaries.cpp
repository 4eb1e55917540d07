// The boundary segments the document generates around frame cavities and cavity materials, and
// the renaming of the glazing systems' states.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/Material.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"

namespace {

double PointDistance(const RPoint& a, const RPoint& b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// The distance of p from the line through a and b (from a when a and b coincide).
double DistanceFromLine(const RPoint& p, const RPoint& a, const RPoint& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return PointDistance(p, a);
  return std::fabs((double(p.x) - a.x) * dy - (double(p.y) - a.y) * dx) / length;
}

// The shape has an edge from a to b (its vertex j closer than the model tolerance to a and
// vertex j + 1 to b), the rule of the consecutive-vertex search.
bool HasEdge(const CPolyShape& shape, const RPoint& a, const RPoint& b) {
  const int n = shape.GetPointCount();
  for (int j = 0; j < n; ++j)
    if (PointDistance(shape.GetPoint(j), a) < KaldeTolerance && PointDistance(shape.GetPoint(j + 1), b) < KaldeTolerance)
      return true;
  return false;
}

void (*theGlazingStatesNotifier)(CKaldeDoc&) = nullptr;

}  // namespace

void CKaldeDoc::GenerateCavityBoundaries(CPolyMaterial& polygon, bool keep) {
  // Only a polygon of this document with edges.
  if (polygon.GetPointCount() < 2 ||
      std::none_of(m_shapes.begin(), m_shapes.end(), [&](const auto& s) { return s.get() == &polygon; }))
    return;
  const CMaterial* material = theMaterialList.FindByName(polygon.GetName());
  const bool isCavity = polygon.IsFrameCavityModel1() || polygon.IsCavityShape();
  const bool generates = material != nullptr && material->IsCavity();
  if (!isCavity && !generates && !polygon.IsCavityBound()) return;

  // 1. The group and a fresh cavity record.
  const int group = polygon.GetEnclosureNumber() != 0 ? polygon.GetEnclosureNumber() : GetNextGroupNumber();
  if (material != nullptr && material->IsCavity())
    polygon.SetCavityData(std::make_unique<PolyCavityRecord>(material), material);
  PolyCavityRecord* cavityData = material != nullptr && material->IsCavity() ? polygon.GetCavityData(true, material)
                                                                                : nullptr;

  std::vector<RPoint> points;
  for (int i = 0; i < polygon.GetPointCount(); ++i) points.push_back(polygon.GetPoint(i));
  const std::string conditionName = isCavity ? theBCList.GetType6BCName() : theBCList.GetType7BCName();

  for (std::size_t i = 0; i < points.size(); ++i) {
    const RPoint a = points[i], b = points[(i + 1) % points.size()];

    // 2. An existing grouped segment on the edge joins the polygon's group.
    if (!isCavity) {
      auto* found = dynamic_cast<CPolyBC*>(FindSegmentShape(a.x, a.y, b.x, b.y, false, false));
      if (found != nullptr && found->GetEnclosureNumber() != 0 && !found->HasType6Condition()) {
        const int oldGroup = found->GetEnclosureNumber();
        for (const auto& s : m_shapes)
          if (!s->IsDeleted() && s->IsBCSegment() && s->GetEnclosureNumber() == oldGroup) s->SetEnclosureNumber(group);
        found->MarkDeleted();
        continue;
      }
    }

    // 3. The neighbour across the edge and the segment on the reversed edge.
    const CPolyShape* neighbour = nullptr;
    for (const auto& s : m_shapes)
      if (s.get() != &polygon && !s->IsDeleted() && s->IsMaterialType() && HasEdge(*s, b, a)) {
        neighbour = s.get();
        break;
      }
    bool isNew = false;
    auto* segment = dynamic_cast<CPolyBC*>(FindSegmentShape(a.x, a.y, b.x, b.y, true, true));
    if (segment != nullptr) {
      segment->Undelete();
    } else {
      segment = dynamic_cast<CPolyBC*>(AddSegmentShape(b.x, b.y, a.x, a.y));
      if (segment == nullptr) continue;
      isNew = true;
    }
    bool marked = false;
    if (isCavity) {
      for (const auto& s : m_shapes)
        if (s.get() != segment && !s->IsDeleted() && !s->IsMaterialType() && s->GetPointCount() >= 2 &&
            PointDistance(s->GetPoint(0), a) < KaldeTolerance && PointDistance(s->GetPoint(1), b) < KaldeTolerance) {
          s->SetShadowed();
          marked = true;
          break;
        }
    }

    // 4. Name, side flag, group, cavity flag, link and keep flag.
    segment->SetName(conditionName);
    segment->SetMaterialSide(isCavity ? 0 : 1);
    segment->SetEnclosureNumber(group);
    segment->SetCavityBound(isCavity);
    if (isCavity) segment->SetEnclosureMarker(1, false);
    segment->SetOwner(&polygon);
    segment->SetFlag40(keep);

    // 5. Radiation data: the cavity side (3 for a segment inside a cavity whose edge had a
    // segment of its own), then the surface across the edge.
    if (isCavity && marked) {
      segment->SetCavitySide(3, false);
      const float own = polygon.GetEmissivity();
      segment->SetEmissivity(own >= 0 ? own : KaldeDefaultCavityEmissivity, false);
    } else {
      segment->SetCavitySide(0, false);
    }
    if (neighbour != nullptr) {
      if (!isNew && KaldeOverwriteRadiationData != 1) continue;
      if (neighbour->IsGlassShape()) {
        const CGlazingSystem* system = FindGlazingSystemRecord(neighbour->GetGlazingSystemNumber());
        if (system == nullptr) continue;
        int layer = 0, surface = 0;
        system->LocateOnCrossSection(*neighbour, a.x, a.y, b.x, b.y, layer, surface);
        const float emissivity = system->GetLayerEmissivity(layer, surface == 1 ? 1 : 0);
        segment->SetEmissivity(emissivity, false);
        segment->SetEmissivitySource(layer >= 0 && layer < CGlazingSystem::kMaxLayers ? system->m_layerName[layer]
                                                                                      : system->m_name,
                                     false);
        if (isCavity && cavityData != nullptr) {
          // The glass is the cavity's warm side when the cavity lies on its front (exterior)
          // face, its cold side on its back face; the side's point is the end of the edge
          // nearer to the glazing line (the second end when both are as near).
          const int side = surface == 1 ? 2 : 1;
          segment->SetCavitySide(side, false);
          float first[2], second[2];
          system->GetReferencePoints(*neighbour, first, second);
          const RPoint p0{first[0], first[1]}, p1{second[0], second[1]};
          const RPoint end = DistanceFromLine(a, p0, p1) < DistanceFromLine(b, p0, p1) ? a : b;
          if (side == 1) {
            cavityData->SetEmissivity1(emissivity, false);
            cavityData->SetPoint1(end.x, end.y, false);
          } else {
            cavityData->SetEmissivity2(emissivity, false);
            cavityData->SetPoint2(end.x, end.y, false);
          }
        }
      } else if (neighbour->IsGapShape()) {
        segment->SetEmissivity(KaldeGapEmissivity, false);
      } else {
        const float emissivity = neighbour->GetEmissivity();
        segment->SetEmissivity(emissivity < 0 ? 0.9f : emissivity, false);
        segment->SetEmissivitySource(neighbour->GetName(), false);
      }
    } else if (segment->GetGenerationFlag() != 0) {
      segment->SetEmissivity(isCavity ? KaldeDefaultCavityEmissivity : KaldeDefaultBoundaryEmissivity, false);
    }
  }
  SetModified(true, true);
}

void CKaldeDoc::SetGlazingStatesNotifier(void (*notifier)(CKaldeDoc&)) { theGlazingStatesNotifier = notifier; }

void CKaldeDoc::RenameGlazingStates(bool notify) {
  const bool wasBusy = KaldeBusy;
  KaldeBusy = true;
  const std::string title = GetTitle();
  // Pass -1 is the base state (the glazing system itself), pass k its nested state k.
  for (int pass = -1;; ++pass) {
    bool any = false;
    for (const auto& system : m_glazingSystems) {
      CGlazingSystem* state = pass < 0 ? system.get() : system->GetNested(pass);
      if (state == nullptr) continue;
      any = true;
      state->m_name = system->m_name;
      state->m_flags = system->m_flags;
      if (pass == 0) {
        state->GetExteriorConditionName(title);
        state->GetInteriorConditionName(title);
      }
    }
    if (!any) break;
    if (notify && theGlazingStatesNotifier != nullptr) theGlazingStatesNotifier(*this);
  }
  KaldeBusy = wasBusy;
}
