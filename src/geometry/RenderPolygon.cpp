#include "geometry/RenderPolygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
DevicePoint ToDevice(const CTransWorldToView& view, const CDPoint& p) {
  const CDPoint d = view.MapForward(p);
  return {d.x, d.y};
}

// x of the line through a and b at height y; a's x when the line is (nearly) horizontal.
double XAtHeight(const CDPoint& a, const CDPoint& b, double y) {
  const double dy = b.y - a.y;
  if (std::fabs(dy) < 1e-12) return a.x;
  return a.x + (b.x - a.x) * (y - a.y) / dy;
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
  const double dx = corners[1].x - corners[0].x, dy = corners[1].y - corners[0].y;
  const double length = std::hypot(dx, dy);
  if (length <= 0) return false;
  origin_ = corners[0];
  u_ = {dx / length, dy / length};
  for (int i = 0; i < 4; ++i) {
    world_[i] = corners[i];
    const double rx = corners[i].x - origin_.x, ry = corners[i].y - origin_.y;
    local_[i] = {rx * u_.x + ry * u_.y, -rx * u_.y + ry * u_.x};
  }
  rightHeight_ = local_[2].y - local_[1].y;
  left_.Copy(left);
  right_.Copy(right);
  ready_ = true;
  return true;
}

void CRenderPolygon::DrawTempLines(FacePainter& painter, const CTransWorldToView& view,
                                   const TemperatureLegend& scale) const {
  if (!ready_ || left_.GetSize() == 0 || right_.GetSize() == 0) return;
  // World lengths of one device pixel.
  const double pixelWidth = std::fabs(view.PixelsToLengthX(1)), pixelHeight = std::fabs(view.PixelsToLengthY(1));
  if (pixelWidth <= 0 || pixelHeight <= 0) return;
  const double height = rightHeight_;
  if (height <= 0) return;
  // Scan lines as many as the largest of the height and the boundaries' horizontal runs needs,
  // the first on the first side and the last at the far end.
  const double steps = std::max({height / pixelHeight, std::fabs(local_[3].x - local_[0].x) / pixelWidth,
                                 std::fabs(local_[2].x - local_[1].x) / pixelWidth});
  const int n = std::max(1, static_cast<int>(std::ceil(steps)));
  const double leftHeight = local_[3].y - local_[0].y;
  // Each line is cut into pieces at most one pixel long: both boundaries are straight, so the
  // longest line is the first or the last.
  const double longest = std::max(local_[1].x - local_[0].x, local_[2].x - local_[3].x);
  if (longest <= 0) return;
  const int m = std::max(1, static_cast<int>(std::ceil(longest / pixelWidth)));
  // The strip between two neighbouring lines is filled cell by cell rather than stroked, so
  // the cells of this zone and of the zones beside it tile the face without gaps along slanted
  // sides and corners; a cell takes the blend of the two profiles at its middle. Cells grow by
  // 1/32 pixel, more than the rasteriser rounds coordinates by, so that a pixel centre on the
  // seam of two zones is never left out.
  constexpr double kGrow = 1.0 / 32;
  std::vector<DevicePoint> cell(4);
  for (int k = 0; k < n; ++k) {
    const double y0 = height * k / n, y1 = height * (k + 1) / n, ym = (y0 + y1) / 2;
    const double xl0 = XAtHeight(local_[0], local_[3], y0), xr0 = XAtHeight(local_[1], local_[2], y0);
    const double xl1 = XAtHeight(local_[0], local_[3], y1), xr1 = XAtHeight(local_[1], local_[2], y1);
    const double v0 = xr0 - xl0, v1 = xr1 - xl1;
    if (v0 < 0 || v1 < 0 || (v0 == 0 && v1 == 0)) continue;
    const double t1 = ProfileAt(left_, leftHeight > 0 ? ym / leftHeight : 0.0), t2 = ProfileAt(right_, ym / height);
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
  if (!ready_ || left_.GetSize() == 0) return;
  const auto a = view.ToPixel(world_[0]), c = view.ToPixel(world_[2]);
  const double left = std::min(a.first, c.first), right = std::max(a.first, c.first) + 1;
  const double top = std::min(a.second, c.second), bottom = std::max(a.second, c.second) + 1;
  const FaceColour colour =
      scale.TemperatureToColour(static_cast<float>(left_.Node(left_.GetSize() - 1).temperature));
  painter.FillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, colour, colour);
}

void CRenderPolygon::SetViewLinks(const CTransWorldToView* view, const TemperatureLegend* scale) {
  view_ = view, scale_ = scale;
  pixelWidth_ = view ? std::fabs(view->PixelsToLengthX(1)) : 0;
  pixelHeight_ = view ? std::fabs(view->PixelsToLengthY(1)) : 0;
}
