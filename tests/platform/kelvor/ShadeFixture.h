#pragma once

// Glazings with a shading layer outdoors, between the panes or indoors.

#include <vector>

#include "GlazingFixture.h"

namespace kelvor_test {

enum class Place { kOutdoor, kIntegral, kIndoor };

struct Shade {
  int type = 2;               // layer type code: 1/6 venetian, 2 woven, 3 perforated, 4, 5
  double thickness = 0.001;   // m
  double conductivity = 0.15;
  double emisOut = 0.8, emisIn = 0.8, tir = 0.1, absorbed = 0.0;
  double top = 0.0, bottom = 0.0, left = 0.0, right = 0.0, face = 0.0;  // m2
};

// A 25 mm aluminium venetian blind at 45 degrees: projected depth 17.7 mm, slats 0.2 mm thick
// at 20 mm spacing; effective infrared values of that geometry, a face open by a third.
inline Shade Venetian() {
  Shade s;
  s.type = 1;
  s.thickness = 0.0177;
  s.conductivity = 160.0;
  s.emisOut = s.emisIn = 0.75;
  s.tir = 0.2;
  s.face = 0.3;
  return s;
}

// Two 3 mm clear panes with a 12.7 mm air gap and the shade at place, shadeGap from the
// nearer pane (for an integral shade the two gaps are each shadeGap wide).
inline kelvor::KelvorCall Shaded(Place place, const Shade& shade, bool summer = false,
                                 double shadeGap = 0.05) {
  std::vector<Pane> panes(2);
  panes[0].absorbed = 0.08;
  panes[1].absorbed = 0.06;
  Pane sp;
  sp.thickness = shade.thickness;
  sp.conductivity = shade.conductivity;
  sp.emisOut = shade.emisOut;
  sp.emisIn = shade.emisIn;
  sp.tir = shade.tir;
  sp.absorbed = shade.absorbed;
  const int at = place == Place::kOutdoor ? 0 : place == Place::kIntegral ? 1 : 2;
  panes.insert(panes.begin() + at, sp);
  kelvor::KelvorCall c = summer ? SummerCall(panes, 0.0127) : WinterCall(panes, 0.0127);
  c.layerType[at] = shade.type;
  if (at > 0) c.gap[at - 1] = shadeGap;
  if (at < 2) c.gap[at] = shadeGap;
  c.atop[at] = shade.top;
  c.abot[at] = shade.bottom;
  c.al[at] = shade.left;
  c.ar[at] = shade.right;
  c.ah[at] = shade.face;
  c.slatThick[at] = 0.0002;
  c.slatWidth[at] = 0.025;
  c.slatAngle[at] = 45.0;
  c.slatCond[at] = 160.0;
  c.slatSpacing[at] = 0.020;
  c.slatCurve[at] = 0.0;
  return c;
}

inline int ShadeIndex(Place place) {
  return place == Place::kOutdoor ? 0 : place == Place::kIntegral ? 1 : 2;
}

}  // namespace kelvor_test
