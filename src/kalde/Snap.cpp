/*
 * Moves an entered point onto the drawing aids of a model and stores their settings in an archive.
 * SnapScreenPoint turns logical points into model coordinates for SnapPoint, which tries the aids
 * in a fixed order: grid, ortho, locks, angle step. A grid move ends the search, so the later aids
 * see only a point the grid left alone. The grid-dot switch is one flag shared by every CSnap
 * object.
 */
#include "kalde/Snap.h"

#include "kalde/KaldeDoc.h"

#include <cmath>

#include "kalde/KaldeSettings.h"

using fenrik::archive::CArchive;

void CSnap::Serialize(CArchive& ar) {
  // The two tables give the record order for storing and reading alike, so moving an entry would
  // misread stored models. orthoMode is in neither and is not stored.
  int* flags[6] = {&segmentSnap, &gridSnap, &pointSnap, &verticalLock, &horizontalLock, &angleSnap};
  float* values[5] = {&angleStep, &spacingX, &spacingY, &originX, &originY};
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB01);
    for (int* f : flags) ar.WriteWord(static_cast<std::uint16_t>(*f));
    for (float* v : values) ar.WriteFloat(*v);
    return;
  }
  ar.ReadWord("snap word");
  for (int* f : flags) *f = ar.ReadWord("snap setting");
  for (float* v : values) *v = ar.ReadFloat("snap value");
}

void CSnap::ScaleGrid(float factor) {
  spacingX *= factor;
  spacingY *= factor;
  originX *= factor;
  originY *= factor;
}

int CSnap::SnapValueToGrid(float& value, float spacing, float origin, float offset) {
  const double t = (static_cast<double>(value) - origin - offset) / spacing;
  // A spacing of 0 gives an infinite or NaN quotient, which leaves the value as it is. With
  // spacing 5 and origin 0, 12 gives 2.4 and goes to 10, while 12.5 gives 2.5 and goes to 15.
  if (!std::isfinite(t) || t == std::floor(t)) return 0;
  const double n = std::round(t);  // halves away from zero
  value = static_cast<float>(n * spacing + origin + offset);
  return 1;
}

int CSnap::SnapHorizontal(RPoint& point, const RPoint& reference, bool force) const {
  if (!horizontalLock && !force) return 0;
  const float d = std::fabs(point.y - reference.y);
  // The offset must be less than the other leg, so a point at 45 degrees stays put and
  // SnapVertical, with the opposite test, cannot accept the same point. force lifts only the lock
  // and the tolerance.
  if ((force || d < KaldePickTolerance) && d < std::fabs(point.x - reference.x)) {
    point.y = reference.y;
    return 1;
  }
  return 0;
}

int CSnap::SnapVertical(RPoint& point, const RPoint& reference, bool force) const {
  if (!verticalLock && !force) return 0;
  const float d = std::fabs(point.x - reference.x);
  if ((force || d < KaldePickTolerance) && d < std::fabs(point.y - reference.y)) {
    point.x = reference.x;
    return 1;
  }
  return 0;
}

int CSnap::SnapAngle(RPoint& point, const RPoint& reference) const {
  const float dx = point.x - reference.x;
  const float dy = point.y - reference.y;
  if (KaldeIsZero(dx) || KaldeIsZero(dy)) return 0;
  const bool xLarger = std::fabs(dx) >= std::fabs(dy);
  const double large = xLarger ? dx : dy;
  const double small = xLarger ? dy : dx;
  const double step = angleStep * 0.017453292;
  if (!(step > 0)) return 0;
  // The larger leg is kept and the smaller recomputed: legs 10 and 3 make 16.7 degrees, which a
  // step of 10 rounds to 20, so the smaller leg becomes 3.64.
  const double k = std::round(std::atan2(small, large) / step);
  const float moved = static_cast<float>(large * std::tan(k * step));
  if (xLarger) point.y = reference.y + moved;
  else point.x = reference.x + moved;
  return 1;
}

namespace {
bool theDrawingGridDots = false;
}  // namespace

void CSnap::SetDrawingGridDots(bool on) { theDrawingGridDots = on; }
bool CSnap::IsDrawingGridDots() { return theDrawingGridDots; }

int CSnap::SnapScreenPoint(const CKaldeDoc& document, std::int32_t (&point)[2], const std::int32_t (*previous)[2],
                           const std::int32_t (*first)[2]) {
  RPoint model, before, start;
  document.GridToWorld(&point, &model, 1);
  if (previous) document.GridToWorld(previous, &before, 1);
  if (first) document.GridToWorld(first, &start, 1);
  const int result = SnapPoint(0, model, previous ? &before : nullptr, first ? &start : nullptr, nullptr);
  if (result) document.MapToLogical(&model, &point, 1, nullptr);
  return result;
}

int CSnap::SnapPoint(int flags, RPoint& point, const RPoint* previous, const RPoint* first, const RPoint* orthoReference) {
  int result = 0;
  orthoMode = flags & 0x4;
  const bool invert = (flags & 0x8) != 0;
  // The model offers no vertices or points to snap to within the pick tolerance (0 here), so
  // the point search finds nothing.
  if (gridSnap || theDrawingGridDots) {
    float x = point.x, y = point.y;
    const int movedX = SnapValueToGrid(x, spacingX, originX, 0);
    const int movedY = SnapValueToGrid(y, spacingY, originY, 0);
    point = RPoint{x, y};
    if (movedX || movedY) result = -1;
    if (theDrawingGridDots) return result != 0 ? 1 : 0;
  }
  if (result != 0) return 1;
  // The locks are flipped in the object itself and flipped back before the last return, so no
  // return may come in between.
  if (invert) {
    horizontalLock = !horizontalLock;
    verticalLock = !verticalLock;
  }
  bool moved = false;
  if (orthoMode && orthoReference) {
    const float dx = std::fabs(point.x - orthoReference->x);
    const float dy = std::fabs(point.y - orthoReference->y);
    if (dx > dy) {
      point.y = orthoReference->y;
      moved = true;
    } else if (dy > dx) {
      point.x = orthoReference->x;
      moved = true;
    }
  }
  if (!moved && previous) {
    if (SnapHorizontal(point, *previous, false) || SnapVertical(point, *previous, false)) result += 1;
  }
  // Tried even after a snap to previous, so the point can take its y from previous and its x from
  // first.
  if (!moved && first) {
    if (SnapHorizontal(point, *first, false) || SnapVertical(point, *first, false)) result += 1;
  }
  if (!moved && result == 0 && previous && angleSnap) result = SnapAngle(point, *previous);
  if (moved) result = 1;
  if (invert) {
    horizontalLock = !horizontalLock;
    verticalLock = !verticalLock;
  }
  return result != 0 ? 1 : 0;
}
