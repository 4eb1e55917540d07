#pragma once
// Checks that the polygons of a model form a layout a mesh can be made of: each polygon simple
// (no two of its edges cross or touch away from their shared corner) and no two polygons
// overlapping (sharing corners and whole or partial edges is how neighbours meet).

#include <string>
#include <vector>

#include "ConductionModel.h"

namespace kalde {

// An empty text when the layout is sound, else what is wrong, naming the polygon IDs.
std::string FindPolygonLayoutFault(const std::vector<ModelPolygon>& polygons);

} // namespace kalde
