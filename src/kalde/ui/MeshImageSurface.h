#pragma once
// The surface of the results mesh display on a QPainter (over a QImage until a view gives the
// mesh a surface of its own): the world window mapped onto the painter's device with y up, a
// false-colour ramp from dark purple through blue, green, yellow and red to white, 1-pixel
// lines and text in the painter's font.
#include <QColor>
#include <QPainter>

#include "kalde/ResultsMeshDisplay.h"

class MeshImageSurface : public MeshSurface {
 public:
  // Draws into the device rectangle of the painter's device.
  explicit MeshImageSurface(QPainter& painter);

  void SetWorldWindow(double xmin, double xmax, double ymin, double ymax) override;
  void ExpandWorldWindow(double fraction) override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void DrawLine(double x1, double y1, double x2, double y2, double red, double green, double blue) override;
  void DrawText(double x, double y, const std::string& text, int alignment) override;
  void GetTextExtent(const std::string& text, int& width, int& height) override;
  int PixelDistance(double x1, double y1, double x2, double y2) override;
  double GetColorMagnitude(double fraction) override;
  void FillByValue(const std::vector<MeshPoint>& corners, const std::vector<double>& fractions) override;

  QPointF ToPixel(double x, double y) const;
  // The palette colour at a fraction from 0 to 1.
  static QColor PaletteColour(double fraction);
  static constexpr int kPaletteSize = 64;

 private:
  QPainter& m_painter;
  double m_window[4] = {0, 1, 0, 1};
  QPointF m_at;
};
