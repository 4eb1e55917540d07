#pragma once
// The drawing-aid settings of a KALDE model (grid, angle step, locks, point and segment
// snapping) with the routines that move an entered point by them.
// Record: 0xBB01 (read and dropped whatever it holds), segment snap, grid snap, point snap,
// vertical lock, horizontal lock, angle snap (16 bits each), angle step, spacing x and y,
// origin x and y (floats).
#include <cstdint>

#include "base/RPArray.h"
#include "platform/archive/Archive.h"

class CKaldeDoc;

class CSnap {
 public:
  void Serialize(fenrik::archive::CArchive& ar);

  void SetSpacingX(float v) { spacingX = v; }
  void SetSpacingY(float v) { spacingY = v; }
  void SetOriginX(float v) { originX = v; }
  void SetOriginY(float v) { originY = v; }
  void ScaleGrid(float factor);

  // Moves value to the nearest grid line (halves away from zero): 1, or 0 when it is on one.
  static int SnapValueToGrid(float& value, float spacing, float origin, float offset);
  int SnapHorizontal(RPoint& point, const RPoint& reference, bool force) const;
  int SnapVertical(RPoint& point, const RPoint& reference, bool force) const;
  // Turns the direction from reference to point to the nearest multiple of the angle step.
  int SnapAngle(RPoint& point, const RPoint& reference) const;
  // Snaps an entered point: the grid, the model's points and segments (none in this program),
  // the ortho mode (flags 0x4), the locks and the angle step; flags 0x8 inverts point
  // snapping and the locks. 1 when the point was moved or accepted, else 0.
  int SnapPoint(int flags, RPoint& point, const RPoint* previous, const RPoint* first, const RPoint* orthoReference);
  // SnapPoint (flags 0, no ortho reference) on grid (logical) points of the document: the
  // points are taken to model coordinates and, when the snap succeeds, the point back.
  int SnapScreenPoint(const CKaldeDoc& document, std::int32_t (&point)[2], const std::int32_t (*previous)[2],
                      const std::int32_t (*first)[2]);
  // While grid dots are drawn, SnapPoint puts every point on the grid, whatever gridSnap says,
  // and reports whether it moved.
  static void SetDrawingGridDots(bool on);
  static bool IsDrawingGridDots();

  int gridSnap = 0;
  int segmentSnap = 0;
  int pointSnap = 0;
  int verticalLock = 1;
  int horizontalLock = 1;
  int angleSnap = 0;
  int orthoMode = 0;
  float angleStep = 10;
  float spacingX = 5;
  float spacingY = 5;
  float originX = 0;
  float originY = 0;
};
