#pragma once
// Window faces built from a few numbers, as the whole-window builder lays them out: the
// outline as one frame zone, a mullion cut for two lites, a glass zone per lite with dividers.
#include <string>

#include "geometry/SingleSurfaceWindow.h"

namespace facetest {

enum class Layout { kSingle, kSideBySide, kStacked };

struct FaceCase {
  const char* name;
  Layout layout;
  double width, height;
  SideValues frame;  // left, right, bottom, top
  double mullion;    // width of the member between two lites
  int vertical, horizontal;  // dividers per lite
  double divider;
  double edge;  // edge-of-glass width on every side
};

inline bool DivideLite(CFrameZone& lite, const std::string& pane, const FaceCase& c) {
  CGlassZone& g = lite.GetGlassZone();
  const double e = c.edge;
  if (c.vertical > 0 && c.horizontal > 0)
    return g.DivideZoneIntoGridByValues(pane, pane, c.vertical + 1, c.horizontal + 1, c.divider, e, e);
  if (c.vertical > 0) return g.DivideZoneAcrossWidthByValues(pane, pane, c.vertical + 1, c.divider, e, e);
  if (c.horizontal > 0) return g.DivideZoneAcrossHeightByValues(pane, pane, c.horizontal + 1, c.divider, e, e);
  return true;
}

// Builds the zones, rings and U-value areas; false at the first step that fails.
inline bool BuildFace(CSingleSurfaceWindow& w, const FaceCase& c) {
  if (!w.AddFrame("Frame", c.width, c.height, c.frame)) return false;
  CDPolygonList& zones = w.Zones();
  int lites = 1;
  if (c.layout == Layout::kSideBySide) {
    if (!zones.SplitZoneAcrossWidth("Frame", "Lite0", "Lite1", c.width / 2 - c.frame.left / 2, c.mullion, 0, 0))
      return false;
    lites = 2;
  } else if (c.layout == Layout::kStacked) {
    if (!zones.SplitZoneAcrossHeight("Frame", "Lite0", "Lite1", c.height / 2 - c.frame.bottom / 2, c.mullion, 0, 0))
      return false;
    lites = 2;
  }
  for (int l = 0; l < lites; ++l) {
    auto* lite = dynamic_cast<CFrameZone*>(zones.FindZoneByName(lites == 1 ? "Frame" : "Lite" + std::to_string(l)));
    if (!lite) return false;
    const std::string pane = "Pane" + std::to_string(l);
    if (!lite->CarveGlassZone(pane, {c.edge, c.edge, c.edge, c.edge})) return false;
    if (!DivideLite(*lite, pane, c)) return false;
  }
  return w.BuildRings() && w.BuildUValueAreas();
}

// KALDE tags of a stepped member: the profile turned by angle and moved to (ox, oy), as the
// model of the section would place it. "Frame" ends on the first glass-edge node.
inline ProfileTagList TagsOf(const CDPolyLine3DWithTemp& profile, double angle, double ox, double oy) {
  CDPolyLine3DWithTemp p;
  p.CopyFrom(profile);
  p.Rotate(0, 0, angle);
  ProfileTagList tags = p.ToTags();
  for (ProfileTag& t : tags)
    for (ProfileTagNode& n : t.nodes) n.x += static_cast<float>(ox), n.y += static_cast<float>(oy);
  return {ProfileTag{"SHGC Exterior", {{1, 2, 3, 1}}}, tags[0], tags[1]};
}

}  // namespace facetest
