#include "geometry/RenderPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
DevicePoint ToDevice(const CTransWorldToView& view, const CDPoint& p) {
  const CDPoint d = view.MapForward(p);
  return {d.x, d.y};
}

// x of the line at height y; fallback (the corner's x) when the line runs (nearly) level or
// stands for no line at all.
double XAtHeight(const CStrLine& line, double y, double fallback) {
  if (std::fabs(line.a) < 1e-300) return fallback;
  return (line.c - line.b * y) / line.a;
}

// The profile's temperature at fraction f of its length. A piece cut off at a split ends the
// string with a node of non-zero length and no temperature after it: across that piece the
// node's own temperature holds.
double ProfileAt(const CTempString& s, double f) {
  const double total = s.TotalLength(), x = std::clamp(f, 0.0, 1.0) * total;
  const CTempNode& last = s.Node(s.GetSize() - 1);
  if (last.length > 0 && x >= total - last.length) return last.temperature;
  return s.TemperatureAt(x);
}
}  // namespace

bool CRenderPolygon::SetUp(const CDPoint (&corners)[4], const CTempString& left, const CTempString& right) {
  ready_ = false;
  const CDPoint u{corners[1].x - corners[0].x, corners[1].y - corners[0].y};
  if (std::hypot(u.x, u.y) <= 0) return false;
  localSystem.SetFromVector(u, corners[0]);
  for (int i = 0; i < 4; ++i) {
    world_[i] = corners[i];
    corners_[i] = localSystem.MapInverse(corners[i]);
  }
  rightHeight = corners_[2].y - corners_[1].y;
  leftLine.SetFromPoints(corners_[0], corners_[3]);
  rightLine.SetFromPoints(corners_[1], corners_[2]);
  leftProfile.Copy(left);
  rightProfile.Copy(right);
  if (viewObject) {
    pixelWidth = std::fabs(viewObject->PixelsToLengthX(1));
    pixelHeight = std::fabs(viewObject->PixelsToLengthY(1));
  }
  ready_ = true;
  return true;
}

void CRenderPolygon::DrawTempLines(FacePainter& painter, const CTransWorldToView& view,
                                   const TemperatureLegend& scale) const {
  if (!ready_ || leftProfile.GetSize() == 0 || rightProfile.GetSize() == 0) return;
  // World lengths of one device pixel: those read from the linked view, or of the view drawn
  // through when it is another one.
  const bool linked = viewObject == &view && pixelWidth > 0 && pixelHeight > 0;
  const double stepX = linked ? pixelWidth : std::fabs(view.PixelsToLengthX(1));
  const double stepY = linked ? pixelHeight : std::fabs(view.PixelsToLengthY(1));
  if (stepX <= 0 || stepY <= 0) return;
  const double height = rightHeight;
  if (height <= 0) return;
  // Scan lines as many as the largest of the height and the boundaries' horizontal runs needs,
  // the first on the first side and the last at the far end.
  const double steps = std::max({height / stepY, std::fabs(corners_[3].x - corners_[0].x) / stepX,
                                 std::fabs(corners_[2].x - corners_[1].x) / stepX});
  const int n = std::max(1, static_cast<int>(std::ceil(steps)));
  const double leftHeight = corners_[3].y - corners_[0].y;
  // Each line is cut into pieces at most one pixel long: both boundaries are straight, so the
  // longest line is the first or the last.
  const double longest = std::max(corners_[1].x - corners_[0].x, corners_[2].x - corners_[3].x);
  if (longest <= 0) return;
  const int m = std::max(1, static_cast<int>(std::ceil(longest / stepX)));
  // The strip between two neighbouring lines is filled cell by cell rather than stroked, so
  // the cells of this zone and of the zones beside it tile the face without gaps along slanted
  // sides and corners; a cell takes the blend of the two profiles at its middle. Cells grow by
  // 1/32 pixel, more than the rasteriser rounds coordinates by, so that a pixel centre on the
  // seam of two zones is never left out.
  constexpr double kGrow = 1.0 / 32;
  std::vector<DevicePoint> cell(4);
  for (int k = 0; k < n; ++k) {
    const double y0 = height * k / n, y1 = height * (k + 1) / n, ym = (y0 + y1) / 2;
    const double xl0 = XAtHeight(leftLine, y0, corners_[0].x), xr0 = XAtHeight(rightLine, y0, corners_[1].x);
    const double xl1 = XAtHeight(leftLine, y1, corners_[0].x), xr1 = XAtHeight(rightLine, y1, corners_[1].x);
    const double v0 = xr0 - xl0, v1 = xr1 - xl1;
    if (v0 < 0 || v1 < 0 || (v0 == 0 && v1 == 0)) continue;
    const double t1 = ProfileAt(leftProfile, leftHeight > 0 ? ym / leftHeight : 0.0), t2 = ProfileAt(rightProfile, ym / height);
    for (int j = 0; j < m; ++j) {
      const double s0 = static_cast<double>(j) / m, s1 = static_cast<double>(j + 1) / m, sm = (s0 + s1) / 2;
      const FaceColour colour = scale.TemperatureToColour(static_cast<float>((1 - sm) * t1 + sm * t2));
      const CDPoint corners[4] = {ToWorld(xl0 + v0 * s0, y0), ToWorld(xl0 + v0 * s1, y0), ToWorld(xl1 + v1 * s1, y1),
                                  ToWorld(xl1 + v1 * s0, y1)};
      double cx = 0, cy = 0;
      for (int c = 0; c < 4; ++c) {
        cell[static_cast<size_t>(c)] = ToDevice(view, corners[c]);
        cx += cell[static_cast<size_t>(c)].x / 4, cy += cell[static_cast<size_t>(c)].y / 4;
      }
      for (DevicePoint& p : cell) {
        const double dx = p.x - cx, dy = p.y - cy, d = std::hypot(dx, dy);
        if (d > 0) p.x += dx / d * kGrow, p.y += dy / d * kGrow;
      }
      painter.FillArea(cell, colour);
    }
  }
}

void CRenderPolygon::FillUniform(FacePainter& painter, const CTransWorldToView& view,
                                 const TemperatureLegend& scale) const {
  if (!ready_ || leftProfile.GetSize() == 0) return;
  const auto a = view.ToPixel(world_[0]), c = view.ToPixel(world_[2]);
  const double left = std::min(a.first, c.first), right = std::max(a.first, c.first) + 1;
  const double top = std::min(a.second, c.second), bottom = std::max(a.second, c.second) + 1;
  const FaceColour colour =
      scale.TemperatureToColour(static_cast<float>(leftProfile.Node(leftProfile.GetSize() - 1).temperature));
  painter.FillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, colour, colour);
}

void CRenderPolygon::SetViewLinks(const CTransWorldToView* view, const TemperatureLegend* scale) {
  viewObject = view, scaleObject = scale;
  pixelWidth = view ? std::fabs(view->PixelsToLengthX(1)) : 0;
  pixelHeight = view ? std::fabs(view->PixelsToLengthY(1)) : 0;
}
