#pragma once
// A still picture of a window face: its temperature bands and centres of glass in the scale
// colours of their temperatures, seen from the front, the outlines of the U-value areas over
// them and the temperature legend below. Drawn with QPainter, no GL.
#include <QImage>

#include "geometry/SingleSurfaceWindow.h"

// The scale runs over the whole degrees around the face's temperatures; used gets it.
QImage RenderWindowFace(const CSingleSurfaceWindow& face, int width, int height, TemperatureLegend* used = nullptr);
