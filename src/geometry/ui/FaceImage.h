#pragma once
// A still picture of a window face: its temperature bands and centres of glass in the scale
// colours of their temperatures, seen from the front, the outlines of the U-value areas over
// them and the temperature legend below. Drawn with QPainter, no GL.
#include <QImage>
#include <QPainter>
#include <QRect>

#include "geometry/SingleSurfaceWindow.h"

// The scale runs over the whole degrees around the face's temperatures; used gets it.
QImage RenderWindowFace(const CSingleSurfaceWindow& face, int width, int height, TemperatureLegend* used = nullptr);

// The lowest and highest temperature of the face's bands and centres of glass; false for a
// face without any.
bool FaceTemperatureRange(const CSingleSurfaceWindow& face, float& minimum, float& maximum);

// The two-dimensional temperature picture of the face in rect: every temperature zone of its
// frame rings, edge-of-glass rings and centres of glass filled in the scale's colours, the
// face fitted with a tenth of its size to spare on each side. The world-to-view transform
// keeps y growing downwards; the picture is turned at the painter so that world y up is
// picture up. False (nothing drawn) when the zones cannot be prepared for it.
bool DrawFaceTemperaturePicture(QPainter& painter, CSingleSurfaceWindow& face, const QRect& rect,
                                const TemperatureLegend& scale);
// That picture above the legend, on the editor's grey, the scale over the whole degrees around
// the zones' temperatures; an image of grey only when the picture cannot be drawn.
QImage RenderFaceTemperaturePicture(CSingleSurfaceWindow& face, int width, int height,
                                    TemperatureLegend* used = nullptr);
