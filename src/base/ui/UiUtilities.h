#pragma once
// Screen scaling and small drawing helpers of the program's views.
#include <QColor>
#include <QPainter>
#include <cstdint>

// Stored colours are 0x00BBGGRR numbers (red in the low byte).
inline QColor FromColorRef(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline std::int32_t ToColorRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Horizontal logical dots per inch of the primary screen / 96, at least 1; computed once.
double GetScreenScale();
double GetScreenScaleFactor();
// x times GetScreenScale() to the power 1.6 (grid row heights and fonts).
double ScaleToScreen(double x);
// Two diagonal lines of a solid pen through (x, y), half size a.
void DrawCross(QPainter* painter, int x, int y, int a, int penWidth, const QColor& color);
// A rectangle when both extents are non-zero, else a line between the two corners.
void DrawRectOrLine(QPainter* painter, int left, int top, int right, int bottom);
// Makes PumpMessages of the core handle the waiting events of the user-interface thread; the
// interface installs it once, when it starts.
void InstallQtMessagePump();
