/*
 * Stores a profile and its position for a frame member, then builds the band from the stored
 * profile alone, without passing it the position.
 */
#include "geometry/DFrame3D.h"

void CDPositionPoint3D::SetPosition(const CDPoint3D& a, const CDPoint3D& b, const CNormal& na, const CNormal& nb) {
  pointA = a, pointB = b, normalA = na, normalB = nb;
  sys_ = PositionSystem(a, b, na.AsPoint(), nb.AsPoint());
}

int CDFrame3D::BuildBand(double insetStart, double insetEnd) {
  CDPolyLine3DWithTemp e1, e2, e3, e4;
  // Failing here leaves band as an earlier call built it.
  if (!profile.profile.BuildBandEdges(insetStart, insetEnd, 100, 0.3, 0.7, e1, e2, e3, e4)) return 0;
  return band.BuildPatches(e1, e2, e3, e4);
}

int CDFrame3D::SetPosition(const CDPolyLine3DWithTemp& source, const CDPoint3D& pointA, const CDPoint3D& pointB,
                           const CNormal& normalA, const CNormal& normalB) {
  // A failed copy returns with the earlier position still set.
  if (!profile.profile.CopyFrom(source)) return 0;
  profile.position.SetPosition(pointA, pointB, normalA, normalB);
  return 1;
}
