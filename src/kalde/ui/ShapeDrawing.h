#pragma once
// Drawing of the shapes of a KALDE model onto a painter in the document's logical
// coordinates (model points through CKaldeDoc::MapToLogical; without a document at the default
// scale of 0.1 mm per unit). The painter's transform takes logical to device coordinates.
#include <QPainter>
#include <QPointF>
#include <QRect>

class CPolyShape;

// The shape's outline in its outline colour (a wider pen for open segments), filled only when
// the model's fill setting is on (it never is: closed shapes are drawn hollow), the vertex
// handles when the shape is selected or showHandles is set, and its reference point when
// asked for and selected. False for a shape without vertices.
bool Draw(QPainter& painter, const CPolyShape& shape, bool showHandles, bool showReferencePoint);
// The vertices shifted by offset (logical units) as a polygon or polyline with the painter's
// pen and no fill.
void DrawOutline(QPainter& painter, const CPolyShape& shape, QPointF offset);

class CKaldeDoc;
// The shape's logical bounds (of its last Normalize) as device pixels of the painter: the
// rectangle from the smaller to the larger device corner, both corners included.
QRect GetDeviceBounds(const QPainter& painter, const CPolyShape& shape);
// Black dots at the grid points of the document's snap settings over the logical area from
// (left, top) to (right, bottom): the steps are the grid spacings in logical units, to the
// nearest whole unit; with a step of 9 or less nothing is drawn. Each dot is put on the grid
// by the snap settings and the stepping goes on from it. Returns the last column reached.
int DrawGridDots(CKaldeDoc& document, QPainter& painter, int ignored, int left, int top, int right, int bottom);

class CPolyBC;
// For a two-point boundary segment whose condition exists: marks in gold, with a thick pen, the
// parts of the segment whose surface temperature (the results mesh of the current case at the
// nodes of the segment's U-factor tag that lie on it) is below the condition's dew point; where
// the temperature crosses the dew point between two nodes the crossing is found by bisection.
// True when something was drawn.
bool DrawCondensation(QPainter& painter, const CPolyBC& segment);
