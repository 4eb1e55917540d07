#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RecordingPainter.h"
#include "geometry/TemperatureLegend.h"

TEST(TemperatureLegendTest, ColourScaleRunsBlueCyanGreenYellowRed) {
  TemperatureLegend legend;
  legend.minimum = 25.0f;
  legend.maximum = 37.0f;
  struct Case {
    float t;
    FaceColour colour;
  } cases[] = {
      {25.0f, {0, 0, 255}},   {28.0f, {0, 255, 255}},     {31.0f, {0, 255, 0}},   {34.0f, {255, 255, 0}},
      {37.0f, {255, 0, 0}},   {24.9995f, {0, 0, 255}},    {24.99f, {0, 0, 0}},    {37.0005f, {255, 0, 0}},
      {37.01f, {255, 255, 255}},
      // Half way through a quarter: sin and cos of 45 degrees.
      {26.5f, {0, 180, 255}}, {29.5f, {0, 255, 180}}, {32.5f, {180, 255, 0}}, {35.5f, {255, 180, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(legend.TemperatureToColour(c.t), c.colour) << c.t;
  const ColourF blue = legend.TemperatureToColourF(20.0f, true), red = legend.TemperatureToColourF(40.0f, true);
  EXPECT_EQ(std::make_tuple(blue.r, blue.g, blue.b), std::make_tuple(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(std::make_tuple(red.r, red.g, red.b), std::make_tuple(1.0f, 0.0f, 0.0f));
  const ColourF black = legend.TemperatureToColourF(20.0f, false);
  EXPECT_EQ(black.b, 0.0f);
  // Every colour on the scale has one full component and stays in range.
  for (float t = 25.0f; t <= 37.0f; t += 0.01f) {
    const FaceColour c = legend.TemperatureToColour(t);
    EXPECT_TRUE(c.r == 255 || c.g == 255 || c.b == 255) << t;
    for (int v : {c.r, c.g, c.b}) EXPECT_TRUE(v >= 0 && v <= 255) << t;
  }
}

TEST(TemperatureLegendTest, EmptyRangeIsBlue) {
  TemperatureLegend legend;
  legend.minimum = legend.maximum = 20.0f;
  EXPECT_EQ(legend.TemperatureToColour(20.0f), (FaceColour{0, 0, 255}));
  for (float t : {-40.0f, 20.0f, 80.0f}) {
    const ColourF c = legend.TemperatureToColourF(t, true);
    EXPECT_EQ(std::make_tuple(c.r, c.g, c.b), std::make_tuple(0.0f, 0.0f, 1.0f)) << t;
  }
}

TEST(TemperatureLegendTest, BarTicksAndNineLabels) {
  TemperatureLegend legend;
  legend.x = 100, legend.y = 50, legend.width = 233, legend.height = 15;
  legend.minimum = 25.0f, legend.maximum = 37.0f;
  facetest::RecordingPainter p;
  legend.Draw(p);
  ASSERT_EQ(p.rectangles.size(), 1u);
  EXPECT_EQ(p.rectangles[0], (std::vector<int>{99, 50, 334, 67}));
  // One colour line per pixel of the bar, then 3 + 4 + 8 black ticks.
  ASSERT_EQ(p.lines.size(), 233u + 15u);
  EXPECT_EQ(p.lines[0].pen, (FaceColour{0, 0, 255}));
  EXPECT_EQ(p.lines[232].pen.r, 255);
  const int q = 58, m = 29, n = 14;  // trunc(233/4 + 0.5), trunc((q + 1)/2), m / 2
  for (int j = 0; j < 3; ++j) {
    const auto& t = p.lines[233 + j];
    EXPECT_EQ(t.a.x, 100 + (j + 1) * q);
    // Ticks rise from the bar's lower edge.
    EXPECT_EQ(t.a.y, 65);
    EXPECT_EQ(t.b.y, 65 - 9);
    EXPECT_EQ(t.width, 2);
  }
  for (int j = 0; j < 4; ++j) {
    const auto& t = p.lines[236 + j];
    EXPECT_EQ(t.a.x, 100 + m + j * q);
    EXPECT_EQ(t.a.y, 65);
    EXPECT_EQ(t.b.y, 65 - 7);
    EXPECT_EQ(t.width, 1);
  }
  for (int j = 0; j < 8; ++j) {
    const auto& t = p.lines[240 + j];
    EXPECT_EQ(t.a.x, 100 + n + j * m);
    EXPECT_EQ(t.a.y, 65);
    EXPECT_EQ(t.b.y, 65 - 5);
    EXPECT_EQ(t.pen, (FaceColour{0, 0, 0}));
  }
  // 29 px between values is too short for "25.0": every second value is written.
  const char* labels[] = {"25.0", "28.0", "31.0", "34.0", "37.0"};
  ASSERT_EQ(p.texts.size(), 5u);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(p.texts[j].text, labels[j]);
    EXPECT_EQ(p.texts[j].x, 100 + 2 * j * 29);  // trunc(233/8 + 0.5)
    EXPECT_EQ(p.texts[j].y, 65 + 20);  // baseline below the bar
  }
}

// The nine values at every eighth of a bar long enough for them, fewer on a shorter one, and
// never two closer than their text is wide (but for the two ends of a bar too short for more).
TEST(TemperatureLegendTest, LabelsThinOutOnShortBars) {
  const struct {
    int width;
    float minimum, maximum;
    std::vector<std::string> labels;
  } cases[] = {
      {400, 25.0f, 37.0f, {"25.0", "26.5", "28.0", "29.5", "31.0", "32.5", "34.0", "35.5", "37.0"}},
      {300, -12.5f, 22.5f, {"-12.5", "-3.8", "5.0", "13.8", "22.5"}},
      {100, -12.5f, 22.5f, {"-12.5", "5.0", "22.5"}},
      {30, 0.0f, 100.0f, {"0.0", "100.0"}},
  };
  for (const auto& c : cases) {
    TemperatureLegend legend;
    legend.x = 10, legend.y = 50, legend.width = c.width, legend.height = 15;
    legend.minimum = c.minimum, legend.maximum = c.maximum;
    facetest::RecordingPainter p;
    legend.Draw(p);
    ASSERT_EQ(p.texts.size(), c.labels.size()) << c.width;
    for (std::size_t j = 0; j < c.labels.size(); ++j) EXPECT_EQ(p.texts[j].text, c.labels[j]) << c.width;
    for (std::size_t j = 1; c.labels.size() > 2 && j < p.texts.size(); ++j) {
      const auto chars = std::max(p.texts[j].text.size(), p.texts[j - 1].text.size());
      EXPECT_GE(p.texts[j].x - p.texts[j - 1].x, static_cast<int>(chars) * 9 + 4) << c.width;
    }
    EXPECT_EQ(p.texts.back().x, 10 + 8 * static_cast<int>(c.width * 0.125 + 0.5)) << "the last value ends the bar";
  }
}

// The captioned legend: the caption in white at (13, 20), the bar beside it sized by the
// caption's characters (the degree sign counts once).
TEST(TemperatureLegendTest, CaptionAndBarBesideIt) {
  const struct {
    std::string caption;
    int right;
    int barX, barWidth;
  } cases[] = {{"Temperature (\u00b0C)", 400, 154, 233}, {"T", 200, 34, 153}, {"", 100, 26, 61}};
  for (const auto& c : cases) {
    TemperatureLegend legend;
    legend.SetCaption(c.caption);
    facetest::RecordingPainter painter;
    legend.DrawWithCaption(painter, 0, 0, c.right, 100);
    EXPECT_EQ(legend.x, c.barX) << c.caption;
    EXPECT_EQ(legend.width, c.barWidth) << c.caption;
    EXPECT_EQ(legend.y, 20);
    EXPECT_EQ(legend.height, 15);
    EXPECT_EQ(legend.x + legend.width, c.right - 13);
    ASSERT_FALSE(painter.texts.empty());
    EXPECT_EQ(painter.texts.front().text, c.caption);
    EXPECT_EQ(painter.texts.front().x, 13);
    EXPECT_EQ(painter.texts.front().y, 20);
    ASSERT_EQ(painter.leftTexts.size(), 1u);
    EXPECT_EQ(painter.leftTexts.front(), (FaceColour{255, 255, 255}));
    // The bar follows: one line per pixel of its width.
    EXPECT_GE(static_cast<int>(painter.lines.size()), legend.width);
  }
  TemperatureLegend legend;
  float lo = 1, hi = 2;
  legend.GetRange(lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 37.0f);
  facetest::RecordingPainter painter;
  legend.DrawTemperatureLine(painter, 50.0f, 1, 2, 3, 4);
  ASSERT_EQ(painter.lines.size(), 1u);
  EXPECT_EQ(painter.lines[0].pen, (FaceColour{255, 255, 255}));  // above the range: white
  EXPECT_EQ(painter.lines[0].width, 0);
}
