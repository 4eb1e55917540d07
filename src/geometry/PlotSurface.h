#pragma once
// A small drawing layer for two-dimensional model pictures: world millimetres to pixels, lines
// and arrows, rectangles filled from a false-colour ramp (dark purple through blue, green,
// yellow and red to white), and a normalised virtual window with a world window for fitting a
// picture into part of the device. Draws through a FacePainter.
#include <array>
#include <string>

#include "geometry/FacePainter.h"

struct ColorVector {
  double r = 0, g = 0, b = 0;
};
ColorVector LerpColor(const ColorVector& a, const ColorVector& b, double t);

class CPlotSurface {
 public:
  static constexpr int kPaletteEntries = 255;

  // A device of width x height pixels; both windows [-1, 1].
  CPlotSurface(FacePainter* painter, int width, int height);
  CPlotSurface(FacePainter* painter, int width, int height, double vLeft, double vRight, double vBottom, double vTop,
               double wLeft, double wRight, double wBottom, double wTop);

  // The device painter and its viewport (origin ox, oy and extent ex, ey in pixels): pixel size
  // ox + ex by oy + ey, the pixel window from the origin over the extent, both windows
  // -1 .. 1; the palette is built again.
  void AttachDC(FacePainter* painter, int ox, int oy, int ex, int ey);
  // The same from a window's client rectangle; the palette is kept.
  void AttachWindow(int left, int top, int right, int bottom);
  // False (and a line on the standard error stream) for a window outside -1 .. 1.
  bool SetVirtualWindow(double left, double right, double bottom, double top);
  void SetWorldWindow(double left, double right, double bottom, double top);
  void ExpandWorldWindow(double fraction);
  bool FitAspect();
  // A pixel of the device as a point of the virtual window, the inverse of the forward mapping
  // in both directions (the form FitAspect uses); false on a device of no size.
  bool PixelToNormalized(double px, double py, double& vx, double& vy) const;
  bool PixelRectToNormalized(double px1, double py1, double px2, double py2, double& vx1, double& vy1, double& vx2,
                             double& vy2) const;
  void WorldToDevice(double x, double y, double& px, double& py) const;
  // The primitive mapping: x / pixelSize + 0.5 - origin, truncated toward zero; y not flipped.
  void WorldToPixel(double x, double y, int& px, int& py) const;
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void DrawLine(double x1, double y1, double x2, double y2, double red, double green, double blue);
  void DrawArrow(double x1, double y1, double x2, double y2, double size);
  double PixelDistance(double x1, double y1, double x2, double y2) const;
  // value 0 .. 1 picks the ramp entry (paletteSize - 1) * value; outside it the nearer end.
  void FillRectByValue(int x, int y, double value, int width, int height);
  double GetColorMagnitude(double value) const;
  // 1 a solid black pen one pixel wide, 2 a dotted one, for MoveTo/LineTo and DrawArrow;
  // other kinds change nothing.
  void SelectPen(int kind);
  // The extent in pixels of text in a thin fixed-pitch font ("Courier New") textHeight high.
  void GetTextExtent(const std::string& text, int& width, int& height) const;
  // Text in a thin font of faceName, 4 * textHeight high, at the primitive mapping of (x, y):
  // alignment 1 centred with its baseline half the measured height below the point, 2 starting
  // at the point on its baseline; any other alignment draws nothing.
  void DrawText(double x, double y, const std::string& text, int alignment);
  void DrawNumber(double x, double y, int number, int alignment);
  static bool SameRect(double l1, double r1, double b1, double t1, double l2, double r2, double b2, double t2) {
    return l1 == l2 && r1 == r2 && b1 == b2 && t1 == t2;
  }
  const ColorVector& PaletteRGB(int i) const { return paletteRGB_.at(static_cast<size_t>(i)); }
  FaceColour PaletteColour(int i) const { return paletteColor_.at(static_cast<size_t>(i)); }
  int PaletteSize() const { return paletteSize_; }

  int textHeight = 10;
  std::string faceName;
  double pixelSize = 1.0;
  int originX = 0, originY = 0;
  double vLeft = -1, vRight = 1, vBottom = -1, vTop = 1;
  double wLeft = -1, wRight = 1, wBottom = -1, wTop = 1;
  int pixelWidth = 0, pixelHeight = 0;
  double pxLeft = 0, pxRight = 0, pyBottom = 0, pyTop = 0;

 private:
  void BuildPalette();
  int PaletteIndex(double value) const;
  void UpdatePixelWindow();

  FacePainter* painter_;
  std::array<ColorVector, kPaletteEntries> paletteRGB_{};
  std::array<FaceColour, kPaletteEntries> paletteColor_{};
  int paletteSize_ = 0;
  int penX_ = 0, penY_ = 0;
  FaceColour pen_{0, 0, 0};
  bool dotted_ = false;
};
