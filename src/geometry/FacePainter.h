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

// A font by face (empty: the system's default face), height in pixels and weight (100 thin,
// 400 normal, 700 bold, 900 black); monospace asks for a fixed-pitch face when the named one
// is missing.
struct FaceFont {
  std::string face;
  int height = 10;
  int weight = 400;
  bool monospace = false;
};

// Where a text's anchor point lies: on the baseline at the text's centre or at its start.
enum class TextAnchor { kBaselineCentre, kBaselineLeft };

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
  // A dotted line where the device has dotted pens, else a solid one.
  virtual void DrawLineStyled(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth, bool dotted) {
    (void)dotted;
    DrawLine(a, b, pen, penWidth);
  }
  // Filled without an outline; a device that cannot leave the outline out draws it in brush.
  virtual void FillArea(const std::vector<DevicePoint>& points, FaceColour brush) { FillPolygon(points, brush, brush); }
  // The advance width and the height (ascent plus descent) of text in font; 0 where the device
  // has no fonts.
  virtual void GetTextExtent(const std::string& text, const FaceFont& font, int& width, int& height) {
    (void)text, (void)font;
    width = height = 0;
  }
  // Text on a transparent background with its anchor at (x, y).
  virtual void DrawTextAt(int x, int y, const std::string& text, const FaceFont& font, FaceColour colour,
                          TextAnchor anchor) {
    (void)x, (void)y, (void)text, (void)font, (void)colour, (void)anchor;
  }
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
