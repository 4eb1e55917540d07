#include "geometry/RenderPolygon.h"

#include <algorithm>
#include <cmath>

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

// The profile's temperature at fraction f of its length.
double ProfileAt(const CTempString& s, double f) { return s.TemperatureAt(std::clamp(f, 0.0, 1.0) * s.TotalLength()); }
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
  // As many lines as the largest of the height and the boundaries' horizontal runs needs.
  const double steps = std::max({height / pixelHeight, std::fabs(local_[3].x - local_[0].x) / pixelWidth,
                                 std::fabs(local_[2].x - local_[1].x) / pixelWidth});
  const int n = std::max(1, static_cast<int>(std::ceil(steps)));
  const double leftHeight = local_[3].y - local_[0].y;
  for (int k = 0; k <= n; ++k) {
    const double y = height * k / n;  // the last line lies at the far end
    const double xl = XAtHeight(local_[0], local_[3], y), xr = XAtHeight(local_[1], local_[2], y);
    const double t1 = ProfileAt(left_, leftHeight > 0 ? y / leftHeight : 0.0), t2 = ProfileAt(right_, y / height);
    const double v = xr - xl;
    if (v <= 0) continue;
    for (double u = 0; u < v; u += pixelWidth) {
      const double end = std::min(u + pixelWidth, v);
      const double t = ((v - u) * t1 + u * t2) / v;
      const FaceColour colour = scale.TemperatureToColour(static_cast<float>(t));
      painter.DrawLine(ToDevice(view, ToWorld(xl + u, y)), ToDevice(view, ToWorld(xl + end, y)), colour, 0);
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
