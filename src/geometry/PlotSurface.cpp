/*
 * Keeps two separate ways from model coordinates to pixels. WorldToDevice goes through the world
 * and virtual windows and flips y; WorldToPixel uses just pixelSize and the origin, keeps the
 * direction of y, and places lines, arrows and text. MoveTo and LineTo share a pen position in
 * whole pixels, and DrawLine and SelectPen change the colour and dotting that later LineTo calls
 * use. Values from 0 to 1 become colours through a palette that the constructors and AttachDC
 * build. With a null painter the drawing methods put out nothing.
 */
#include "geometry/PlotSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ColorVector LerpColor(const ColorVector& a, const ColorVector& b, double t) {
  return {(1 - t) * a.r + t * b.r, (1 - t) * a.g + t * b.g, (1 - t) * a.b + t * b.b};
}

CPlotSurface::CPlotSurface(FacePainter* painter, int width, int height) : painter_(painter) {
  BuildPalette();
  pixelWidth = width, pixelHeight = height;
  pxLeft = 0, pxRight = width, pyTop = 0, pyBottom = height;
}

// The delegated constructor has to run first, because SetVirtualWindow scales by the pixel size
// stored there. An illegal virtual window is refused and leaves the full device in place, while
// the world window is still set.
CPlotSurface::CPlotSurface(FacePainter* painter, int width, int height, double vl, double vr, double vb, double vt,
                           double wl, double wr, double wb, double wt)
    : CPlotSurface(painter, width, height) {
  SetVirtualWindow(vl, vr, vb, vt);
  SetWorldWindow(wl, wr, wb, wt);
}

void CPlotSurface::BuildPalette() {
  struct Segment {
    int first, last;
    ColorVector from, to;
  };
  static const Segment segments[] = {
      {0, 36, {0.25, 0, 0.25}, {1, 0, 1}},   {37, 62, {1, 0, 1}, {0, 0, 1}},    {63, 98, {0, 0, 1}, {0, 1, 1}},
      {99, 134, {0, 1, 1}, {0, 0.75, 0}},    {135, 170, {0, 0.75, 0}, {1, 1, 0}}, {171, 206, {1, 1, 0}, {1, 0, 0}},
      {207, 242, {1, 0, 0}, {1, 1, 1}},
  };
  paletteSize_ = 243;
  // Starting one step in avoids repeating the colour where two segments meet: entry 98 is (0, 1,
  // 1), and entry 99 lies at t = (99 - 98) / 36 on the way to green.
  for (const Segment& s : segments)
    for (int i = s.first; i <= s.last; ++i) {
      // Every segment steps by 1/36; the first starts at t = 0, the others one step in.
      const double t = s.first == 0 ? i / 36.0 : (i - (s.first - 1)) / 36.0;
      const ColorVector c = LerpColor(s.from, s.to, t);
      paletteRGB_[i] = c;
      // The cast drops the fraction: entry 134 has green 0.75, and 0.75 * 255 = 191.25 is stored
      // as 191.
      paletteColor_[i] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
    }
}

// The right and bottom limits lie one past the last column and row; FitAspect takes that 1 off
// again. With 800 columns, a virtual window from -0.5 to 0.5 gives pxLeft 200 and pxRight 601.
void CPlotSurface::UpdatePixelWindow() {
  pxLeft = (vLeft + 1) * 0.5 * pixelWidth;
  pxRight = (vRight + 1) * 0.5 * pixelWidth + 1;
  pyTop = pixelHeight - (vTop + 1) * 0.5 * pixelHeight;
  pyBottom = pixelHeight - (vBottom + 1) * 0.5 * pixelHeight + 1;
}

bool CPlotSurface::SetVirtualWindow(double left, double right, double bottom, double top) {
  if (left < -1 || right > 1 || bottom < -1 || top > 1) {
    std::fprintf(stderr, " illegal virtual window:\n left %f right %f bottom %f top %f\n", left, right, bottom, top);
    return false;
  }
  vLeft = left, vRight = right, vBottom = bottom, vTop = top;
  UpdatePixelWindow();
  return true;
}

void CPlotSurface::SetWorldWindow(double left, double right, double bottom, double top) {
  wLeft = left, wRight = right, wBottom = bottom, wTop = top;
}

// The fraction is added on both sides, so 0.1 turns a width of 100 into 120.
void CPlotSurface::ExpandWorldWindow(double fraction) {
  const double dx = (wRight - wLeft) * fraction, dy = (wTop - wBottom) * fraction;
  wLeft -= dx, wRight += dx, wBottom -= dy, wTop += dy;
}

bool CPlotSurface::PixelToNormalized(double px, double py, double& vx, double& vy) const {
  if (pixelWidth == 0 || pixelHeight == 0) return false;
  vx = px * 2 / pixelWidth - 1;
  vy = (pixelHeight - py) * 2 / pixelHeight - 1;
  return true;
}

bool CPlotSurface::PixelRectToNormalized(double px1, double py1, double px2, double py2, double& vx1, double& vy1,
                                         double& vx2, double& vy2) const {
  return PixelToNormalized(px1, py1, vx1, vy1) && PixelToNormalized(px2, py2, vx2, vy2);
}

// Shrinks the virtual window about its centre until its pixel shape matches the world window, so
// set the world window first. After SetVirtualWindow(-1, 1, -1, 1) on 800 x 600 pixels, a square
// world gives half = 300, and columns 100 to 700 become -0.75 to 0.75.
bool CPlotSurface::FitAspect() {
  const double w = std::fabs(pxRight - 1 - pxLeft), h = std::fabs(pyTop - (pyBottom - 1));
  if (w == 0 || h == 0 || wRight == wLeft || pixelWidth == 0 || pixelHeight == 0) return false;
  const double cx = (pxLeft + pxRight - 1) / 2, cy = (pyTop + pyBottom - 1) / 2;
  const double worldRatio = std::fabs(wTop - wBottom) / std::fabs(wRight - wLeft);
  double l = vLeft, r = vRight, b = vBottom, t = vTop;
  if (h / w > worldRatio) {
    // A world window of no height has ratio 0 and lands in this branch, which keeps the other one
    // from dividing by 0.
    const double half = w * worldRatio / 2;
    t = (pixelHeight - std::trunc(cy - half)) * 2 / pixelHeight - 1;
    b = (pixelHeight - std::trunc(cy + half)) * 2 / pixelHeight - 1;
  } else {
    // Columns map forwards as (v + 1) / 2 * width; their inverse keeps left on the left.
    const double half = h / worldRatio / 2;
    l = std::trunc(cx - half) * 2 / pixelWidth - 1;
    r = std::trunc(cx + half) * 2 / pixelWidth - 1;
  }
  return SetVirtualWindow(l, r, b, t);
}

// The world window must have a width and a height, since both are divisors. The result is not
// rounded.
void CPlotSurface::WorldToDevice(double x, double y, double& px, double& py) const {
  px = ((x - wLeft) / (wRight - wLeft) * (vRight - vLeft) + vLeft + 1) * 0.5 * pixelWidth;
  py = pixelHeight - ((y - wBottom) / (wTop - wBottom) * (vTop - vBottom) + vBottom + 1) * 0.5 * pixelHeight;
}

// Truncation toward zero makes pixel 0 wider than the others: with pixelSize 1 and origin 0, x =
// -1.2 gives -0.7 and lands on 0, as does x = 0.4.
void CPlotSurface::WorldToPixel(double x, double y, int& px, int& py) const {
  px = static_cast<int>(x / pixelSize + 0.5 - originX);
  py = static_cast<int>(y / pixelSize + 0.5 - originY);
}

void CPlotSurface::MoveTo(double x, double y) { WorldToPixel(x, y, penX_, penY_); }

// The pen moves on even without a painter. Starting from the stored whole pixel makes consecutive
// lines meet exactly.
void CPlotSurface::LineTo(double x, double y) {
  int px, py;
  WorldToPixel(x, y, px, py);
  if (painter_) painter_->DrawLineStyled({double(penX_), double(penY_)}, {double(px), double(py)}, pen_, 1, dotted_);
  penX_ = px, penY_ = py;
}

void CPlotSurface::DrawLine(double x1, double y1, double x2, double y2, double red, double green, double blue) {
  pen_ = {static_cast<int>(red * 255), static_cast<int>(green * 255), static_cast<int>(blue * 255)};
  dotted_ = false;
  MoveTo(x1, y1);
  LineTo(x2, y2);
  // Afterwards the solid black pen is selected.
  pen_ = {0, 0, 0};
}

// The head is a closed triangle whose barbs lie 0.3 radians either side of the shaft, and the pen
// ends at the tip. An arrow from (0, 0) to (100, 0) of size 10 has barbs near (90.4, 3) and (90.4,
// -3). Equal ends give no direction, so nothing is drawn.
void CPlotSurface::DrawArrow(double x1, double y1, double x2, double y2, double size) {
  if (x1 == x2 && y1 == y2) return;
  const double a = std::atan2(y2 - y1, x2 - x1);
  const double b1x = x2 - size * std::cos(a - 0.3), b1y = y2 - size * std::sin(a - 0.3);
  const double b2x = x2 - size * std::cos(a + 0.3), b2y = y2 - size * std::sin(a + 0.3);
  MoveTo(x1, y1);
  LineTo(x2, y2);
  LineTo(b1x, b1y);
  LineTo(b2x, b2y);
  LineTo(x2, y2);
}

// Measured after rounding to pixels, so two distinct points on the same pixel have distance 0.
double CPlotSurface::PixelDistance(double x1, double y1, double x2, double y2) const {
  int ax, ay, bx, by;
  WorldToPixel(x1, y1, ax, ay);
  WorldToPixel(x2, y2, bx, by);
  return std::hypot(double(bx - ax), double(by - ay));
}

// The product is truncated: 0.5 gives entry 121 and 0.999 gives 241, so the last entry, 242, needs
// a value of at least 1.
int CPlotSurface::PaletteIndex(double value) const {
  // A value outside 0 .. 1 (rounding of a normalised temperature) takes the nearer end.
  return std::clamp(static_cast<int>((paletteSize_ - 1) * value), 0, paletteSize_ - 1);
}

// The position and size are already in pixels and bypass WorldToPixel.
void CPlotSurface::FillRectByValue(int x, int y, double value, int width, int height) {
  if (!painter_) return;
  const FaceColour c = paletteColor_[static_cast<size_t>(PaletteIndex(value))];
  const double l = x, t = y, r = x + width, b = y + height;
  painter_->FillPolygon({{l, t}, {r, t}, {r, b}, {l, b}}, c, c);
}

double CPlotSurface::GetColorMagnitude(double value) const {
  const ColorVector& c = paletteRGB_[static_cast<size_t>(PaletteIndex(value))];
  return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b);
}

void CPlotSurface::SelectPen(int kind) {
  if (kind != 1 && kind != 2) return;
  pen_ = {0, 0, 0};
  dotted_ = kind == 2;
}

void CPlotSurface::GetTextExtent(const std::string& text, int& width, int& height) const {
  width = height = 0;
  if (painter_) painter_->GetTextExtent(text, FaceFont{"Courier New", textHeight, 100, true}, width, height);
}

// The height comes from GetTextExtent, which measures in its own font at textHeight rather than in
// the larger font drawn here. A measured height of 12 puts the centred baseline 6 pixels below the
// point.
void CPlotSurface::DrawText(double x, double y, const std::string& text, int alignment) {
  if (!painter_ || (alignment != 1 && alignment != 2)) return;
  int width = 0, height = 0;
  GetTextExtent(text, width, height);
  int px, py;
  WorldToPixel(x, y, px, py);
  const FaceFont font{faceName, 4 * textHeight, 100, false};
  if (alignment == 1) painter_->DrawTextAt(px, py + height / 2, text, font, {0, 0, 0}, TextAnchor::kBaselineCentre);
  else painter_->DrawTextAt(px, py, text, font, {0, 0, 0}, TextAnchor::kBaselineLeft);
}

void CPlotSurface::DrawNumber(double x, double y, int number, int alignment) {
  DrawText(x, y, std::to_string(number), alignment);
}

// The pixel window is taken directly from the viewport. A later SetVirtualWindow derives it from
// pixelWidth and pixelHeight instead, so a left edge of -1 then maps to column 0, not to ox.
void CPlotSurface::AttachDC(FacePainter* painter, int ox, int oy, int ex, int ey) {
  painter_ = painter;
  BuildPalette();
  pixelWidth = ox + ex, pixelHeight = oy + ey;
  pxLeft = ox, pxRight = ox + ex, pyTop = oy, pyBottom = oy + ey;
  vLeft = wLeft = -1, vRight = wRight = 1, vBottom = wBottom = -1, vTop = wTop = 1;
}

// The painter stays the one already attached.
void CPlotSurface::AttachWindow(int left, int top, int right, int bottom) {
  pixelWidth = right, pixelHeight = bottom;
  pxLeft = left, pxRight = right, pyTop = top, pyBottom = bottom;
  vLeft = wLeft = -1, vRight = wRight = 1, vBottom = wBottom = -1, vTop = wTop = 1;
}
