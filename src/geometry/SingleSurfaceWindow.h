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
  // Shares the divider string D between the zones either side of each vertical divider: each
  // zone's divider side gets the half of the member next to it, its glass zone the part over
  // its own frame-side width; both run from the divider's middle into the zone.
  bool SetVerticalDividerTempStrings(const CTempString& D);
  // D unchanged on every left or right divider side.
  bool SetVerticalDividerSideTempStrings(const CTempString& D);
  bool AssignTemperatures();
  // Every U-value area of the face, in drawing order.
  std::vector<const CUArea*> UValueAreas() const;

 private:
  CDPointUseList zonePoints_;
  CDPointUseList ringPoints_;
  CDPointUseList areaPoints_;
  CDPolygonList zones_{"FrameZone", "CDPolygonList"};
};
