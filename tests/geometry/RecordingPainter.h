/*
 * Stores the arguments of each drawing call in a list for its kind, so a test can draw first and
 * inspect afterwards. Order is kept within a list, but not between lists.
 */
#pragma once
// A painter that keeps every call, for tests of what the pictures draw.
#include <string>
#include <vector>

#include "geometry/FacePainter.h"

namespace facetest {

struct RecordingPainter : FacePainter {
  struct Line {
    DevicePoint a, b;
    FaceColour pen;
    int width;
  };
  struct Fill {
    std::vector<DevicePoint> points;
    FaceColour pen, brush;
  };
  struct Text {
    int x, y;
    std::string text;
    int height;
  };
  std::vector<Line> lines;
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<std::vector<int>> rectangles;

  void DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int width) override { lines.push_back({a, b, pen, width}); }
  void FillPolygon(const std::vector<DevicePoint>& p, FaceColour pen, FaceColour brush) override {
    fills.push_back({p, pen, brush});
  }
  // Kept as left, top, right, bottom; the colour is dropped.
  void DrawRectangle(int l, int t, int r, int b, FaceColour) override { rectangles.push_back({l, t, r, b}); }
  void DrawTextBottomCentre(int x, int y, const std::string& text, int height, FaceColour) override {
    texts.push_back({x, y, text, height});
  }
  // Left-aligned texts share the texts list with centred ones, and their colours go to leftTexts.
  // The two lists' indices therefore agree only while no centred text has been drawn.
  void DrawTextBottomLeft(int x, int y, const std::string& text, int height, FaceColour colour) override {
    texts.push_back({x, y, text, height});
    leftTexts.push_back(colour);
  }
  std::vector<FaceColour> leftTexts;  // the colours of the left-aligned texts
};

}  // namespace facetest
