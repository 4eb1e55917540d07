#pragma once
// A frame member of the three-dimensional window on its own: its profile placed in the world,
// and the band swept from it.
#include "geometry/TempBand3D.h"

// Where a profile stands: two points, two directions, and the system in which local point A
// lies on world point B with axes A and B.
class CDPositionPoint3D {
 public:
  virtual ~CDPositionPoint3D() = default;
  void SetPosition(const CDPoint3D& pointA, const CDPoint3D& pointB, const CNormal& normalA, const CNormal& normalB);
  const CWorkCorSys& GetCoorSys() const { return sys_; }
  CDPoint3D pointA, pointB;
  CNormal normalA{1, 0, 0}, normalB{0, 1, 0};

 private:
  CWorkCorSys sys_;
};

class CDFrame3DTempProfile {
 public:
  virtual ~CDFrame3DTempProfile() = default;
  CDPolyLine3DWithTemp profile;
  CDPositionPoint3D position;
};

class CDFrame3D {
 public:
  virtual ~CDFrame3D() = default;
  // The band edges 100 long, cut at 0.3 and 0.7, with the two mitre insets, then the band's
  // three patches; 1, or 0 when either step fails.
  int BuildBand(double insetStart, double insetEnd);
  // A copy of source as the profile, placed at the position; 0 when the copy fails.
  int SetPosition(const CDPolyLine3DWithTemp& source, const CDPoint3D& pointA, const CDPoint3D& pointB,
                  const CNormal& normalA, const CNormal& normalB);
  CWorkCorSys GetCoorSys() const { return profile.position.GetCoorSys(); }
  CDNonuniformTempBand3D band;
  CDFrame3DTempProfile profile;
};
