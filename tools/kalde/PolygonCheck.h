#pragma once
// Checks that the polygons of a model form a layout a mesh can be made of: each polygon simple
// (no two of its edges cross or touch away from their shared corner) and no two polygons
// overlapping (sharing corners and whole or partial edges is how neighbours meet).

#include <string>
#include <vector>

#include "ConductionModel.h"

namespace kalde {

// An empty text when the layout is sound, else what is wrong, naming the polygon IDs. Besides
// overlaps, the polygons must hang together: each joined to the others along a piece of an
// edge (meeting at a corner alone passes no heat), or the model leaves a gap between materials.
std::string FindPolygonLayoutFault(const std::vector<ModelPolygon>& polygons);

// An empty text when every boundary segment lies along an edge of a polygon, else what is
// wrong, naming the first segment that lies off every edge (its film would reach no material).
// A segment may run along several edges that lie in one line.
std::string FindSegmentLayoutFault(const std::vector<ModelPolygon>& polygons, const std::vector<ModelSegment>& segments);

// An empty text unless a film segment lies on an edge that two polygons share: a film inside the
// model, between two materials, exchanges heat with no environment.
std::string FindInteriorFilmFault(const std::vector<ModelPolygon>& polygons, const std::vector<ModelSegment>& segments,
                                  const std::vector<ModelBoundaryCondition>& conditions);

} // namespace kalde
