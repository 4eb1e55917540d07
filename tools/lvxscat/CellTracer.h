#pragma once
// Monte Carlo BSDF of a periodic cell on a Klems basis. The cell repeats in x and y with the
// periods of the sample box; its front faces +z. For each incident patch, rays are sampled
// uniformly in projected solid angle over the patch and uniformly over one period of the cell,
// enter through the top (front) or bottom (back) of the box and are followed through the
// polygons until they leave through the top or the bottom. Matrix element [k][c] is
// N_k / (N lambda_k): N rays of incident patch c, N_k of them leaving in patch k.
//
// Patch directions: on the front side a direction v pointing away from the cell has theta =
// acos(v.z) and phi = atan2(v.y, v.x); on the back side the same for -v. An incident patch is
// the patch of the direction towards the source. A transmitted ray takes the patch of its
// direction, so an undeviated ray lands on the diagonal of the transmission matrices and
// Tf[k][c] = Tb[c][k] for reciprocal surfaces. A reflected ray counts its azimuth from the
// opposite direction (phi + 180 degrees), as the program's specular layers do: a mirror
// reflects every patch onto the diagonal of the reflection matrices.

#include <cstdint>
#include <string>

#include "CellScene.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

namespace lvxscat {

struct SampleBox {
    double x0 = -0.5, x1 = 0.5, y0 = -0.5, y1 = 0.5, z0 = -1.0, z1 = 0.0;
};

struct TraceOptions {
    int raysPerPatch = 1000;
    std::uint64_t seed = 0; // with the side, the patch and the ray's number, each ray's own stream
    bool front = true;
    bool back = true;
};

struct TraceResult {
    BsdfMatrixSet bsdf;           // only the matrices of the traced sides have storage
    long long lostRays = 0;       // rays still inside after the event limit (counted absorbed)
    double zBottom = 0.0, zTop = 0.0; // the slab the rays entered and left
};

// The full Klems basis (145 patches).
AngleBasis FullKlemsBasis();

// Throws SceneError when the box or the geometry cannot be traced (an empty period, a polygon
// repeating in more copies than the limit).
TraceResult TraceCell(const CellScene& scene, const SampleBox& box, const AngleBasis& basis,
                      const TraceOptions& options);

} // namespace lvxscat
