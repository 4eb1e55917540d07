#pragma once
// Drawing of an embedded glazing system's edge components (the two optional parts at the edge
// of the glazing, such as tapes or gaskets against its outer faces) onto a painter in the
// document's logical coordinates.
#include <QPainter>

class CGlazingSystem;
class CKaldeDoc;

// For every visible glass polygon of the document that belongs to the glazing system, each
// enabled edge component as a grey (162, 162, 162) rectangle with a solid pen and a
// forward-diagonal hatch; the pen is 1 wide, or 3 when the document's scale is below 1 (its
// scale truncated, at least 3). The first component is drawn for one-layer glazing or glass
// polygons of kind 11, the second for one-layer glazing or kind 9.
//
// Placement: across the glazing (the thickness direction, x for orientation codes 0 and 1, y
// for 2 and 3, reversed for codes 1 and 2) from the polygon's first reference point, the first
// component lies before the front face, value 3 away from it and value 1 thick; the second
// behind the back face (the layer's thickness, snapped, on), value 4 away and value 2 thick.
// Along the glazing, into the polygon, both run from the edge offset over the edge dimension.
void DrawEdgeComponents(QPainter& painter, const CGlazingSystem& system, const CKaldeDoc& document);
