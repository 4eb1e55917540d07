#pragma once
// A conforming triangle mesh of a model's polygons: every polygon edge, and every segment end
// or neighbour's corner lying on it, is made of mesh edges, so that each triangle lies in one
// polygon and the boundary follows the true geometry (slanted faces included). Edges are cut
// into pieces no longer than the step and the inside is filled with points on a square grid
// of that step; the points are joined by a Delaunay triangulation, and an edge piece the
// triangulation misses is halved until every piece is a mesh edge.

#include <array>
#include <vector>

#include "ConductionModel.h"

namespace kalde {

struct TriangleMesh {
    std::vector<Point> nodes;                   // mm
    std::vector<std::array<int, 3>> triangles;  // node numbers, counter-clockwise
    std::vector<int> owner;                     // per triangle: index into the model's polygons
    // Per triangle, the triangle across the edge opposite each corner; -1 where no polygon is.
    std::vector<std::array<int, 3>> neighbours;
};

// Throws ModelError when the mesh would need more than maxNodes points or its edges cannot be
// made to follow the polygons.
TriangleMesh BuildTriangleMesh(const ConductionModel& model, double step, std::size_t maxNodes);

} // namespace kalde
