#pragma once
// The window face: its point stores (declared first, so they outlive the zones) and its list
// of frame zones, one per lite.
#include "geometry/DivisionZone.h"

class CSingleSurfaceWindow : public CObjectTag {
 public:
  CSingleSurfaceWindow() : CObjectTag("CSingleSurfaceWindow") { zones_.SetPointStore(&zonePoints_); }
  CDPolygonList& Zones() { return zones_; }
  const CDPolygonList& Zones() const { return zones_; }
  CDPointUseList& RingPointStore() { return ringPoints_; }
  CDPointUseList& UAreaPointStore() { return areaPoints_; }

  // The outline of the whole window as one frame zone named name.
  bool AddFrame(const std::string& name, double width, double height, const SideValues& frameWidths);
  // Rings of every zone, then their three-way split.
  bool BuildRings();
  bool BuildUValueAreas();
  // Every U-value area of the face, in drawing order.
  std::vector<const CUArea*> UValueAreas() const;

 private:
  CDPointUseList zonePoints_;
  CDPointUseList ringPoints_;
  CDPointUseList areaPoints_;
  CDPolygonList zones_{"FrameZone", "CDPolygonList"};
};
