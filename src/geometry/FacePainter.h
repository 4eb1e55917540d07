#pragma once
// What the two-dimensional pictures of the window face draw through: a painter in device
// coordinates, and the world-to-view mapping (millimetres, y up, to pixels, y down).
#include <string>
#include <vector>

struct FaceColour {
  int r = 0, g = 0, b = 0;
  bool operator==(const FaceColour&) const = default;
};

struct DevicePoint {
  double x = 0, y = 0;
};

class FacePainter {
 public:
  virtual ~FacePainter() = default;
  // Pen width 0 is the thinnest line the device draws.
  virtual void DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth) = 0;
  virtual void FillPolygon(const std::vector<DevicePoint>& points, FaceColour pen, FaceColour brush) = 0;
  // The outline of a rectangle in the current brush.
  virtual void DrawRectangle(int left, int top, int right, int bottom, FaceColour pen) = 0;
  // Text centred on x with its bottom on y.
  virtual void DrawTextBottomCentre(int x, int y, const std::string& text, int fontHeight, FaceColour colour) = 0;
  // Text starting at x with its bottom on y, in a heavy face.
  virtual void DrawTextBottomLeft(int x, int y, const std::string& text, int fontHeight, FaceColour colour) = 0;
};

class ViewTransform {
 public:
  ViewTransform() = default;
  // World (x0, y0) maps to device (dx, dy); scale pixels per millimetre; device y grows down.
  ViewTransform(double scale, double x0, double y0, double dx, double dy)
      : scale_(scale), x0_(x0), y0_(y0), dx_(dx), dy_(dy) {}
  DevicePoint WorldToView(double x, double y) const { return {dx_ + (x - x0_) * scale_, dy_ - (y - y0_) * scale_}; }

 private:
  double scale_ = 1, x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0;
};
