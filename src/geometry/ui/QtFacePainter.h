#pragma once
// The face painter on a QPainter: solid pens of the given width (0 the device's thinnest),
// solid brushes, the "SansSerif" family for labels; the painter's pen, brush and font are
// restored after each call that names its own font.
#include <QBrush>
#include <QPainter>

#include "geometry/FacePainter.h"

class QtFacePainter : public FacePainter {
 public:
  explicit QtFacePainter(QPainter& painter) : painter_(painter) {}
  void DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth) override;
  void FillPolygon(const std::vector<DevicePoint>& points, FaceColour pen, FaceColour brush) override;
  void DrawRectangle(int left, int top, int right, int bottom, FaceColour pen) override;
  void DrawTextBottomCentre(int x, int y, const std::string& text, int fontHeight, FaceColour colour) override;
  void DrawTextBottomLeft(int x, int y, const std::string& text, int fontHeight, FaceColour colour) override;
  void DrawLineStyled(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth, bool dotted) override;
  void FillArea(const std::vector<DevicePoint>& points, FaceColour brush) override;
  void GetTextExtent(const std::string& text, const FaceFont& font, int& width, int& height) override;
  void DrawTextAt(int x, int y, const std::string& text, const FaceFont& font, FaceColour colour,
                  TextAnchor anchor) override;
  static QFont ToQFont(const FaceFont& font);

 private:
  QPainter& painter_;
};
