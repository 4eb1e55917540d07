#pragma once
// Drawing of a KALDE document's own marks onto a painter in the document's logical
// coordinates (the painter's transform takes logical to device coordinates): the marker points
// of the model checks and the boundary segments that carry a condition.
#include <QPainter>

class CKaldeDoc;

// A red circle of radius 40 device pixels (pen 3) around every single marker point, and for
// every marker pair a red line (pen 5) with such a circle at its middle; nothing is filled.
void DrawMarkers(QPainter& painter, const CKaldeDoc& document);
// Every visible boundary segment whose condition is not adiabatic (a segment whose condition
// is missing included), except those of condition type 6 or 7, as Draw draws it. Returns the
// number drawn.
int DrawBoundaries(QPainter& painter, const CKaldeDoc& document);
