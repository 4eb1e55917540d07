#pragma once
// Drawing of the shapes of a KALDE model onto a painter in the document's logical
// coordinates (model points through CKaldeDoc::MapToLogical; without a document at the default
// scale of 0.1 mm per unit). The painter's transform takes logical to device coordinates.
#include <QPainter>
#include <QPointF>

class CPolyShape;

// The shape's outline in its outline colour (a wider pen for open segments), filled only when
// the model's fill setting is on (it never is: closed shapes are drawn hollow), the vertex
// handles when the shape is selected or showHandles is set, and its reference point when
// asked for and selected. False for a shape without vertices.
bool Draw(QPainter& painter, const CPolyShape& shape, bool showHandles, bool showReferencePoint);
// The vertices shifted by offset (logical units) as a polygon or polyline with the painter's
// pen and no fill.
void DrawOutline(QPainter& painter, const CPolyShape& shape, QPointF offset);
