/*
 * Computes the steady heat flow through a two-dimensional model with linear triangle elements and
 * reports U-factors per tag. The mesh yields fixed geometric stiffnesses, the exterior edges lying
 * on film segments and the walls of each cavity. An outer loop then assembles the matrix, solves
 * for the node temperatures by conjugate gradients and derives new cavity conductivities from
 * them, until these stop changing. Temperatures and conductivities carry over from pass to pass,
 * so each solve starts from the last one. Coordinates are in mm, and lengths are divided by 1000
 * where they meet W/m2K.
 */
#include "ConductionSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "TriangleMesh.h"

#include "platform/kelvor/KelvorCorrelations.h"

namespace kalde {
namespace {

constexpr double kStefanBoltzmann = 5.6697e-8;
constexpr double kGravity = 9.81;
constexpr double kKelvin = 273.15;
constexpr std::size_t kMaxCells = 4000000;

// Air at atmospheric pressure (ISO 15099 property fits), T in K.
struct Air {
    // The order of the fields must match the list that AirAt returns.
    double conductivity, viscosity, heatCapacity, density;
};
Air AirAt(double t)
{
    // The density is the ideal gas law, p M / (R T): at 273.15 K it gives 2935.4 / 2271.0 = 1.293
    // kg/m3.
    return {2.873e-3 + 7.76e-5 * t, 3.723e-6 + 4.94e-8 * t, 1002.737 + 1.2324e-2 * t,
            101325.0 * 0.02897 / (8.314 * t)};
}

// Tall cavities with horizontal heat flow: the vertical-gap correlation of the glazing gaps.
double NusseltVerticalGap(double ra, double aspect)
{
    return kelvor::detail::GapNusseltIso(ra, aspect, 90.0).nu;
}

double NusseltShallow(double ra, double aspect)
{
    // Without a temperature difference Ra is 0 and the negative powers below would be infinite; a
    // Nusselt number of 1 means pure conduction.
    if (ra <= 0.0)
        return 1.0;
    // The two terms are limits of the flow, joined by negative powers: -2.59 is about 1 / -0.386,
    // so when one limit is much smaller than the other, the sum of powers gives back roughly the
    // smaller one.
    const double a = std::pow(2.756e-6 * ra * ra * std::pow(aspect, 8.0), -0.386);
    const double b = std::pow(0.623 * std::pow(ra, 0.2) * std::pow(aspect, -0.4), -0.386);
    return 1.0 + std::pow(a + b, -2.59);
}

double NusseltHorizontalFlow(double ra, double aspect)
{
    if (aspect >= 5.0)
        return NusseltVerticalGap(ra, aspect);
    if (aspect <= 0.5)
        return NusseltShallow(ra, aspect);
    // Between the two correlations the value is interpolated linearly in the aspect ratio, with
    // both ends evaluated at the same Ra. At an aspect of 2.75 the weight is 2.25 / 4.5 = 0.5,
    // halfway. At 0.5 and 5 it meets the branches above without a jump.
    const double low = NusseltShallow(ra, 0.5);
    const double high = NusseltVerticalGap(ra, 5.0);
    return low + (high - low) * (aspect - 0.5) / 4.5;
}

} // namespace

// Lengths are in metres and temperatures in kelvin, and both lengths must be positive because they
// are divided by. The result keeps convection and radiation apart; the caller adds them and
// multiplies by the flow length to get a conductivity.
CavityConductance FrameCavityConductance(double flowLength, double sideLength, double hotK,
                                         double coldK, double emissivityHot,
                                         double emissivityCold, const std::string& direction)
{
    CavityConductance c;
    const double mean = (hotK + coldK) / 2.0;
    const double deltaT = std::fabs(hotK - coldK);
    const Air air = AirAt(mean);
    // The Rayleigh number along the flow. Dividing by the mean temperature stands for the thermal
    // expansion of an ideal gas, 1 / T, which is why the temperatures must be absolute.
    const double ra = air.density * air.density * std::pow(flowLength, 3) * kGravity *
                      air.heatCapacity * deltaT / (mean * air.viscosity * air.conductivity);
    if (direction == "Right" || direction == "Left")
        c.nusselt = NusseltHorizontalFlow(ra, sideLength / flowLength);
    else if (direction == "Up")
        c.nusselt = kelvor::detail::GapNusseltIso(ra, sideLength / flowLength, 0.0).nu; // heated from below
    else
        c.nusselt = 1.0;
    // Still air conducts with a Nusselt number of 1, so a correlation may not bring the convection
    // below that.
    c.nusselt = std::max(c.nusselt, 1.0);
    c.hConvection = c.nusselt * air.conductivity / flowLength;
    // The view factor falls as the cavity gets longer along the flow. For a square, x = 1 and view
    // = 0.707; with both emissivities 0.9 the divisor is 2.222 - 2 + 1.414 = 1.636, and at a mean
    // of 283.15 K hRadiation is 5.148 / 1.636 = 3.15 W/m2K. As x nears 0 the view nears 1, the
    // case of two wide parallel plates.
    const double x = flowLength / sideLength;
    const double view = 0.5 * (1.0 + std::sqrt(1.0 + x * x) - x);
    c.hRadiation = 4.0 * kStefanBoltzmann * mean * mean * mean /
                   (1.0 / emissivityHot + 1.0 / emissivityCold - 2.0 + 1.0 / view);
    return c;
}

// Expects a model whose material and condition indices are valid, as ReadConductionModel leaves
// them. Any failure, from a shape without area to a solution that does not converge, is thrown as
// a ModelError, so a returned result is a settled one.
SolveResult SolveConduction(const ConductionModel& model)
{
    // ---- mesh
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const ModelPolygon& p : model.polygons)
        for (const Point& q : p.points) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
    const double extent = std::max(x1 - x0, y1 - y0);
    // With no points at all the start values make the extent hugely negative, so the negated test
    // catches an empty model too.
    if (!(extent > 0.0))
        throw ModelError("the polygons have no extent");
    if (!(x1 - x0 > 0.0) || !(y1 - y0 > 0.0))
        throw ModelError("the polygons have no area");
    // The length passed to the mesher halves with each level: 200 mm at level 8 gives 200 / 256 =
    // 0.78 mm.
    const TriangleMesh mesh = BuildTriangleMesh(model, extent / std::pow(2.0, model.meshLevel), kMaxCells);
    const int n = static_cast<int>(mesh.nodes.size());
    const std::size_t nt = mesh.triangles.size();
    // The distance within which a node counts as lying on a segment grows with the model: 200 mm
    // gives about 0.0002 mm.
    const double tol = 1e-6 * extent + 1e-6; // mm

    // Linear elements: the stiffness of triangle t between its corners a and b is
    // k (grad a . grad b) area, kept here without k; off-diagonal terms per mesh edge.
    std::vector<std::array<double, 3>> stiffness(nt); // between corners (1,2), (2,0), (0,1)
    std::vector<std::array<int, 3>> edgeOf(nt);       // the edge opposite each corner
    std::vector<int> edgeA, edgeB;
    std::unordered_map<std::uint64_t, int> edgeIndex;
    auto edgeKey = [](int a, int b) {
        // The smaller node goes first, so both triangles beside an edge, which run through it in
        // opposite directions, find the same key: (7, 3) and (3, 7) are one edge.
        if (a > b)
            std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
    };
    for (std::size_t t = 0; t < nt; ++t) {
        const auto& v = mesh.triangles[t];
        const Point& p0 = mesh.nodes[v[0]];
        const Point& p1 = mesh.nodes[v[1]];
        const Point& p2 = mesh.nodes[v[2]];
        // Twice the area, positive because the corners run counter-clockwise. The stiffness is a
        // ratio in which the length unit cancels, so mm can stay.
        const double area2 = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        // gradients of the corner functions times twice the area: (-dy, dx) of the opposite edge
        const double bx[3] = {p1.y - p2.y, p2.y - p0.y, p0.y - p1.y};
        const double by[3] = {p2.x - p1.x, p0.x - p2.x, p1.x - p0.x};
        for (int k = 0; k < 3; ++k) {
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            // For corners (0,0), (1,0), (0,1) area2 is 1. The edge opposite the right angle gets
            // 0, and the other two get -1 / 2 = -0.5.
            stiffness[t][k] = (bx[a] * bx[b] + by[a] * by[b]) / (2.0 * area2);
            const std::uint64_t key = edgeKey(v[a], v[b]);
            // A new edge takes the next free index, and the second triangle at that edge gets the
            // index already given. That way both triangles later add to one matrix entry.
            auto [it, added] = edgeIndex.try_emplace(key, static_cast<int>(edgeA.size()));
            if (added) {
                edgeA.push_back(v[a]);
                edgeB.push_back(v[b]);
            }
            edgeOf[t][k] = it->second;
        }
    }

    // ---- boundary edges on film segments
    struct FilmEdge {
        int a, b;      // nodes
        int edge;      // mesh edge
        double length; // m
        int segment;
    };
    std::vector<FilmEdge> films;
    auto onSegment = [&](const Point& q, const ModelSegment& seg) {
        const double dx = seg.b.x - seg.a.x, dy = seg.b.y - seg.a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((q.x - seg.a.x) * dx + (q.y - seg.a.y) * dy) / len2 : 0.0;
        // Clamping keeps the nearest point between the segment's ends, so a node on its extension
        // is measured to the end point and does not count as on it. A segment of zero length is
        // treated as its first point.
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(q.x - seg.a.x - t * dx, q.y - seg.a.y - t * dy) <= tol;
    };
    // The mesh nodes on each segment's exterior edges, for the temperatures along the tags.
    std::vector<std::vector<int>> segmentNodes(model.segments.size());
    for (std::size_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) {
            // A neighbour means the edge is inside the mesh; films act on the outer boundary
            // alone.
            if (mesh.neighbours[t][k] >= 0)
                continue;
            const int a = mesh.triangles[t][(k + 1) % 3], b = mesh.triangles[t][(k + 2) % 3];
            const Point& pa = mesh.nodes[a];
            const Point& pb = mesh.nodes[b];
            const Point mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
            int best = -1;
            // The search stops at the first segment that holds the edge, so where segments overlap
            // the earlier one in the model wins and no edge gets two films.
            for (std::size_t s = 0; s < model.segments.size() && best < 0; ++s) {
                const ModelSegment& seg = model.segments[s];
                // Cavity surfaces (type 7) face the cavity's inside, never an environment.
                if (model.conditions[seg.condition].type == 7)
                    continue;
                if (onSegment(pa, seg) && onSegment(pb, seg) && onSegment(mid, seg))
                    best = static_cast<int>(s);
            }
            if (best >= 0) {
                // Recorded before the film test, so tagged segments without a film also report
                // temperatures. Neighbouring edges share a node, which is therefore listed twice
                // until the results remove duplicates.
                segmentNodes[best].push_back(a);
                segmentNodes[best].push_back(b);
            }
            if (best < 0 || !model.conditions[model.segments[best].condition].IsFilm())
                continue; // adiabatic
            films.push_back({a, b, edgeOf[t][k], std::hypot(pb.x - pa.x, pb.y - pa.y) / 1000.0, best});
        }
    // Without a film every matrix row would sum to 0, so the temperatures would be fixed only up
    // to a constant and the system could not be solved.
    if (films.empty())
        throw ModelError("no exterior face lies on a segment with a film condition");

    // ---- cavities
    struct Cavity {
        int polygon;
        double x0, x1, y0, y1;
        double area; // mm2
    };
    std::vector<Cavity> cavities;
    std::vector<double> cavityK(model.polygons.size(), 0.0);
    for (std::size_t p = 0; p < model.polygons.size(); ++p) {
        if (!model.materials[model.polygons[p].material].cavity)
            continue;
        Cavity cav{static_cast<int>(p), 1e300, -1e300, 1e300, -1e300, 0.0};
        const std::vector<Point>& pts = model.polygons[p].points;
        // The shoelace sum over the polygon's edges, with j trailing i by one and starting at the
        // last point to close the ring. The sign depends on the winding, hence the absolute value
        // afterwards.
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Point& q = pts[i];
            cav.x0 = std::min(cav.x0, q.x); cav.x1 = std::max(cav.x1, q.x);
            cav.y0 = std::min(cav.y0, q.y); cav.y1 = std::max(cav.y1, q.y);
            cav.area += pts[j].x * q.y - q.x * pts[j].y;
        }
        cav.area = std::fabs(cav.area) / 2.0;
        cavities.push_back(cav);
        cavityK[p] = 0.03; // a first guess, replaced after the first solve
    }
    // The walls of each cavity: its triangles' edges towards another polygon or outside, with
    // the outward normal's share of the length on each side (left, right, bottom, top).
    struct Wall {
        int a, b;
        double share[4];
    };
    std::vector<std::vector<Wall>> walls(model.polygons.size());
    for (std::size_t t = 0; t < nt; ++t) {
        const int p = mesh.owner[t];
        if (!model.materials[model.polygons[p].material].cavity)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int nb = mesh.neighbours[t][k];
            // An edge between two triangles of the same cavity is no wall. One towards a different
            // polygon is, even if that polygon is itself a cavity.
            if (nb >= 0 && mesh.owner[nb] == p)
                continue;
            const int a = mesh.triangles[t][(k + 1) % 3], b = mesh.triangles[t][(k + 2) % 3];
            const double dx = mesh.nodes[b].x - mesh.nodes[a].x, dy = mesh.nodes[b].y - mesh.nodes[a].y;
            // counter-clockwise: the outward normal times the length is (dy, -dx)
            walls[p].push_back({a, b, {std::max(0.0, -dy), std::max(0.0, dy), std::max(0.0, dx), std::max(0.0, -dx)}});
        }
    }
    // Reads cavityK at the time of the call, so each assembly sees the values left by the previous
    // pass.
    auto conductivityOf = [&](std::size_t t) {
        const int p = mesh.owner[t];
        const ModelMaterial& m = model.materials[model.polygons[p].material];
        return m.cavity ? cavityK[p] : m.conductivity;
    };

    double tMin = 1e300, tMax = -1e300;
    std::vector<int> filmConditions; // those the boundary's films take, in the model's order
    // Only conditions that really act on an exterior edge count here. A condition that is defined
    // but unused must not widen the temperature difference by which the U-factors are divided.
    for (const FilmEdge& face : films) {
        const int c = model.segments[face.segment].condition;
        const double t = model.conditions[c].temperature;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
        if (std::find(filmConditions.begin(), filmConditions.end(), c) == filmConditions.end())
            filmConditions.push_back(c);
    }
    // Heat flows only between films at two temperatures: one film alone (the other with a film
    // coefficient of 0, or off the outer boundary), or films all at one temperature, give a
    // model without a U-factor, never one of 0.
    if (!(tMax - tMin > 1e-9 * std::max(1.0, std::fabs(tMax)))) {
        std::sort(filmConditions.begin(), filmConditions.end());
        std::string names;
        for (int c : filmConditions)
            names += (names.empty() ? "\"" : ", \"") + model.conditions[c].name + "\"";
        char at[64];
        std::snprintf(at, sizeof at, "%.6f", tMin);
        throw ModelError("no heat flows through the model: every film on its outer boundary is at " + std::string(at) +
                         " C (" + (filmConditions.size() > 1 ? "conditions " : "condition ") + names +
                         "); heat flows only between films at two temperatures, and a film coefficient H of 0 is "
                         "no film");
    }

    // Starts midway between the extremes, 1.5 C for -18 and 21. It is declared outside the loop so
    // that later passes begin from the previous solution.
    std::vector<double> T(n, (tMin + tMax) / 2.0);
    SolveResult result;
    result.cells = static_cast<int>(nt);
    std::vector<CavityResult> cavityResults(cavities.size());

    const std::size_t ne = edgeA.size();
    // The lower triangle of the matrix by rows, columns ascending (the shape of the factor).
    std::vector<int> lowerStart(n + 1, 0), lowerColumn(ne), lowerEdge(ne);
    // Counts the entries of each row one place ahead, and the running sum then turns the counts
    // into row starts. Edges (0,1), (1,2) and (0,2) give {0, 0, 1, 3}: row 0 is empty, row 1 holds
    // one entry and row 2 holds two.
    for (std::size_t e = 0; e < ne; ++e)
        ++lowerStart[std::max(edgeA[e], edgeB[e]) + 1];
    for (int u = 0; u < n; ++u)
        lowerStart[u + 1] += lowerStart[u];
    {
        // A copy of the row starts serves as write positions, so lowerStart itself stays intact.
        std::vector<int> fill(lowerStart.begin(), lowerStart.end() - 1);
        for (std::size_t e = 0; e < ne; ++e) {
            const int i = std::max(edgeA[e], edgeB[e]);
            lowerColumn[fill[i]] = std::min(edgeA[e], edgeB[e]);
            lowerEdge[fill[i]++] = static_cast<int>(e);
        }
        std::vector<std::pair<int, int>> row;
        for (int u = 0; u < n; ++u) {
            row.clear();
            for (int k = lowerStart[u]; k < lowerStart[u + 1]; ++k)
                row.push_back({lowerColumn[k], lowerEdge[k]});
            // The factorization walks two rows side by side and relies on ascending columns. The
            // edge index is sorted along with its column to keep the link to the value in off.
            std::sort(row.begin(), row.end());
            for (std::size_t k = 0; k < row.size(); ++k) {
                lowerColumn[lowerStart[u] + k] = row[k].first;
                lowerEdge[lowerStart[u] + k] = row[k].second;
            }
        }
    }
    std::vector<double> factor(ne), factorDiag(n);
    // While the cavity conductivities still change, each solve needs only to be a little more
    // exact than that change; once they settle, a last solve is made to full accuracy.
    double tolerance = cavities.empty() ? 1e-13 : 1e-8;
    // Each pass solves with the current cavity conductivities and then updates them. It has no end
    // condition of its own: it leaves by returning the settled result or by throwing.
    for (int outer = 0;; ++outer) {
        // ---- assemble (symmetric, per mesh edge) and solve by preconditioned CG
        std::vector<double> diag(n, 0.0), rhs(n, 0.0), off(ne, 0.0);
        for (std::size_t t = 0; t < nt; ++t) {
            const double k = conductivityOf(t);
            for (int c = 0; c < 3; ++c) {
                // off-diagonal a-b is k * stiffness (negative for acute angles); rows sum to 0
                const double g = -k * stiffness[t][c];
                off[edgeOf[t][c]] += g;
                diag[mesh.triangles[t][(c + 1) % 3]] += g;
                diag[mesh.triangles[t][(c + 2) % 3]] += g;
            }
        }
        // Film edges: h (T - T_film) integrated along the edge with the linear T.
        for (const FilmEdge& face : films) {
            const ModelBoundaryCondition& bc = model.conditions[model.segments[face.segment].condition];
            // With T linear along the edge, the integrals give h L / 3 at each node, h L / 6
            // between them and h L / 2 for the film temperature. A row gains 1/3 + 1/6 = 1/2, the
            // same share as its right side, so a body at the film temperature stays in balance.
            const double hl = bc.h * face.length;
            diag[face.a] += hl / 3.0;
            diag[face.b] += hl / 3.0;
            off[face.edge] -= hl / 6.0; // stored as the conductance between the two nodes
            rhs[face.a] += hl * bc.temperature / 2.0;
            rhs[face.b] += hl * bc.temperature / 2.0;
        }
        // The matrix is diag on the diagonal and -off between the ends of each edge.
        auto multiply = [&](const std::vector<double>& x, std::vector<double>& y) {
            for (int u = 0; u < n; ++u)
                y[u] = diag[u] * x[u];
            // Each edge is stored once and applied in both directions, which keeps the matrix
            // symmetric, as conjugate gradients require.
            for (std::size_t e = 0; e < ne; ++e) {
                y[edgeA[e]] -= off[e] * x[edgeB[e]];
                y[edgeB[e]] -= off[e] * x[edgeA[e]];
            }
        };
        // Preconditioner: the incomplete Cholesky factor L L^T on the matrix's own pattern;
        // the diagonal alone where a pivot would not be positive.
        bool incomplete = true;
        // Rows are done in ascending order because row i needs the finished rows of its smaller
        // columns j. No entries are created outside the pattern of the mesh edges, so factor can
        // use the same layout as lowerColumn.
        for (int i = 0; i < n && incomplete; ++i) {
            double pivot = diag[i];
            for (int k = lowerStart[i]; k < lowerStart[i + 1]; ++k) {
                const int j = lowerColumn[k];
                double sum = -off[lowerEdge[k]];
                // minus the products of the earlier entries of rows i and j in common columns
                int a = lowerStart[i], b = lowerStart[j];
                // Stopping a at k limits the products to columns before j, whose factors in row i
                // are already known.
                while (a < k && b < lowerStart[j + 1]) {
                    if (lowerColumn[a] < lowerColumn[b])
                        ++a;
                    else if (lowerColumn[a] > lowerColumn[b])
                        ++b;
                    else
                        sum -= factor[a++] * factor[b++];
                }
                factor[k] = sum / factorDiag[j];
                pivot -= factor[k] * factor[k];
            }
            // The negated comparison also catches a pivot that is not a number. The half-built
            // factor is then ignored and every later call divides by the diagonal instead.
            if (!(pivot > 1e-12 * diag[i]))
                incomplete = false;
            else
                factorDiag[i] = std::sqrt(pivot);
        }
        auto precondition = [&](const std::vector<double>& in, std::vector<double>& out) {
            if (!incomplete) {
                for (int u = 0; u < n; ++u)
                    out[u] = in[u] / diag[u];
                return;
            }
            // Forward substitution with L: the entries of out at smaller indices are already
            // final.
            for (int i = 0; i < n; ++i) {
                double v = in[i];
                for (int k = lowerStart[i]; k < lowerStart[i + 1]; ++k)
                    v -= factor[k] * out[lowerColumn[k]];
                out[i] = v / factorDiag[i];
            }
            // Backward substitution with the transpose. L is stored by rows, so once out[i] is
            // final its share is taken off all earlier unknowns, rather than gathered for each
            // one.
            for (int i = n - 1; i >= 0; --i) {
                out[i] /= factorDiag[i];
                for (int k = lowerStart[i]; k < lowerStart[i + 1]; ++k)
                    out[lowerColumn[k]] -= factor[k] * out[i];
            }
        };
        std::vector<double> r(n), z(n), p(n), q(n);
        multiply(T, q);
        double bnorm = 0.0;
        for (int u = 0; u < n; ++u) {
            // The residual of the starting temperatures; on later passes these are the previous
            // solution, so it is already small.
            r[u] = rhs[u] - q[u];
            bnorm += rhs[u] * rhs[u];
        }
        bnorm = std::sqrt(bnorm) + 1e-300;
        precondition(r, z);
        p = z;
        double rz = 0.0;
        for (int u = 0; u < n; ++u)
            rz += r[u] * z[u];
        bool converged = false;
        // The limit grows with the mesh: 100 nodes allow 3000 steps.
        for (int it = 0; it < 20 * n + 1000; ++it) {
            double rnorm = 0.0;
            for (int u = 0; u < n; ++u)
                rnorm += r[u] * r[u];
            // Tested before the step, so a start that is already exact enough costs no iteration,
            // and a residual of exactly 0 never reaches the division of rz by pq.
            if (std::sqrt(rnorm) <= tolerance * bnorm) {
                converged = true;
                break;
            }
            multiply(p, q);
            double pq = 0.0;
            for (int u = 0; u < n; ++u)
                pq += p[u] * q[u];
            const double alpha = rz / pq;
            for (int u = 0; u < n; ++u) {
                T[u] += alpha * p[u];
                // The residual is updated along with T, using the product already in q, which
                // saves a second multiplication by the matrix.
                r[u] -= alpha * q[u];
            }
            precondition(r, z);
            double rzNew = 0.0;
            for (int u = 0; u < n; ++u)
                rzNew += r[u] * z[u];
            const double beta = rzNew / rz;
            rz = rzNew;
            for (int u = 0; u < n; ++u)
                p[u] = z[u] + beta * p[u];
        }
        if (!converged)
            throw ModelError("the temperature solution did not converge");

        // ---- heat flows
        std::vector<double> segmentFlow(model.segments.size(), 0.0);
        result.energyImbalance = 0.0;
        for (const FilmEdge& face : films) {
            const ModelBoundaryCondition& bc = model.conditions[model.segments[face.segment].condition];
            // Positive into the model. The mean of the two end temperatures is exact for a linear
            // T and matches the film terms of the matrix, so the flows sum to nearly 0 once the
            // solution has converged.
            const double q = bc.h * face.length * (bc.temperature - (T[face.a] + T[face.b]) / 2.0);
            segmentFlow[face.segment] += q;
            result.energyImbalance += q;
        }

        // ---- cavities: side temperatures, direction, new conductivity
        double change = 0.0;
        for (std::size_t ci = 0; ci < cavities.size(); ++ci) {
            const Cavity& cav = cavities[ci];
            double sum[4] = {0, 0, 0, 0}, weight[4] = {0, 0, 0, 0}; // left, right, bottom, top
            for (const Wall& w : walls[cav.polygon])
                for (int f = 0; f < 4; ++f) {
                    sum[f] += (T[w.a] + T[w.b]) / 2.0 * w.share[f];
                    weight[f] += w.share[f];
                }
            // The mean temperature of one side, weighted by wall length. The fallback avoids
            // dividing by 0 for a side that no wall faces.
            auto side = [&](int f) { return weight[f] > 0 ? sum[f] / weight[f] : T[0]; };
            const double dX = side(0) - side(1), dY = side(2) - side(3);
            CavityResult& out = cavityResults[ci];
            out.polygonId = model.polygons[cav.polygon].id;
            out.width = cav.x1 - cav.x0;
            out.height = cav.y1 - cav.y0;
            // The larger difference decides the direction, and a tie counts as horizontal. With
            // left 12, right 5, bottom 9 and top 8, dX is 7 and dY is 1: the heat goes "Right"
            // from 12 to 5.
            const bool horizontal = std::fabs(dX) >= std::fabs(dY);
            out.direction = horizontal ? (dX >= 0 ? "Right" : "Left") : (dY >= 0 ? "Up" : "Down");
            out.hotTemperature = horizontal ? std::max(side(0), side(1)) : std::max(side(2), side(3));
            out.coldTemperature = horizontal ? std::min(side(0), side(1)) : std::min(side(2), side(3));
            // Emissivities of the hot and cold sides: the cavity's own segments, split at the
            // middle of the box and weighted by their length across the flow.
            const double midX = (cav.x0 + cav.x1) / 2, midY = (cav.y0 + cav.y1) / 2;
            double eSum[2] = {0, 0}, eWeight[2] = {0, 0}; // [0] hot side, [1] cold side
            for (const ModelSegment& seg : model.segments) {
                if (seg.polygonId != model.polygons[cav.polygon].id)
                    continue;
                const double mx = (seg.a.x + seg.b.x) / 2, my = (seg.a.y + seg.b.y) / 2;
                const double w = horizontal ? std::fabs(seg.b.y - seg.a.y) : std::fabs(seg.b.x - seg.a.x);
                const bool low = horizontal ? mx < midX : my < midY;
                const bool lowIsHot = horizontal ? dX >= 0 : dY >= 0;
                // A segment belongs to the hot side if it lies in the half where the heat starts.
                // For "Left" lowIsHot is false, so a segment in the right half, with low false,
                // gets index 0.
                const int k = low == lowIsHot ? 0 : 1;
                eSum[k] += seg.emissivity * w;
                eWeight[k] += w;
            }
            // A side without segments of its own takes 0.9.
            const double eHot = eWeight[0] > 0 ? eSum[0] / eWeight[0] : 0.9;
            const double eCold = eWeight[1] > 0 ? eSum[1] / eWeight[1] : 0.9;
            // The equivalent rectangular cavity: the cavity's area with the aspect ratio of its
            // bounding box.
            const double box = out.width * out.height;
            // Scaling both sides by the root of the area ratio keeps the aspect ratio: an area of
            // 450 in a box of 40 by 20 gives sqrt(450 / 800) = 0.75, thus 30 by 15, which is 450
            // again.
            const double scale = box > 0.0 && cav.area > 0.0 ? std::sqrt(cav.area / box) : 1.0;
            const double flow = (horizontal ? out.width : out.height) * scale / 1000.0;
            const double across = (horizontal ? out.height : out.width) * scale / 1000.0;
            const CavityConductance g = FrameCavityConductance(flow, across, out.hotTemperature + kKelvin,
                                                               out.coldTemperature + kKelvin, eHot, eCold,
                                                               out.direction);
            out.nusselt = g.nusselt;
            out.hConvection = g.hConvection;
            out.hRadiation = g.hRadiation;
            // The conductivity a solid would need to pass the same heat over the flow length: 5
            // W/m2K across 0.015 m gives 0.075 W/mK.
            const double k = (g.hConvection + g.hRadiation) * flow;
            // The largest relative change among the cavities decides, so one that still moves
            // keeps the loop going.
            change = std::max(change, std::fabs(k - cavityK[cav.polygon]) / k);
            cavityK[cav.polygon] = k;
            out.conductivity = k;
        }
        result.cavityIterations = outer + 1;
        const bool settled = change < 1e-6 || cavities.empty();
        // The conductivities have settled on a loose solve, so one more pass is made at full
        // accuracy before any result is taken. A model without cavities starts at 1e-13 and skips
        // this.
        if (settled && tolerance > 1e-13) {
            tolerance = 1e-13;
            continue;
        }
        // The next solve follows the last change: 1e-5 gives 1e-9, while anything above 1e-4 is
        // held at 1e-8.
        tolerance = std::clamp(1e-4 * change, 1e-13, 1e-8);
        if (settled) {
            // ---- results per tag
            std::vector<std::string> order;
            // The map sorts by name, so order remembers the sequence in which the tags first
            // appear in the model.
            std::map<std::string, TagResult> tags;
            std::map<std::string, std::vector<std::pair<double, double>>> spans;
            for (std::size_t s = 0; s < model.segments.size(); ++s) {
                const ModelSegment& seg = model.segments[s];
                if (seg.tag.empty())
                    continue;
                if (!tags.count(seg.tag)) {
                    order.push_back(seg.tag);
                    tags[seg.tag].tag = seg.tag;
                }
                TagResult& t = tags[seg.tag];
                // The segment's nodes from its first point to its second.
                std::vector<int>& on = segmentNodes[s];
                const double dx = seg.b.x - seg.a.x, dy = seg.b.y - seg.a.y;
                auto along = [&](int u) {
                    // The position along the segment times its length; the factor is the same for
                    // all its nodes and does not alter their order.
                    return (mesh.nodes[u].x - seg.a.x) * dx + (mesh.nodes[u].y - seg.a.y) * dy;
                };
                // Sorted by node number first because unique removes only adjacent duplicates; the
                // second sort then puts the nodes in order along the segment.
                std::sort(on.begin(), on.end());
                on.erase(std::unique(on.begin(), on.end()), on.end());
                std::sort(on.begin(), on.end(), [&](int u, int v) { return along(u) < along(v); });
                // Node numbers are reported from 1. The flag marks the first node of each segment,
                // so a tag made of several segments can be split again.
                for (std::size_t i = 0; i < on.size(); ++i)
                    t.nodes.push_back({on[i] + 1, i == 0, mesh.nodes[on[i]].x, mesh.nodes[on[i]].y, T[on[i]]});
                // The length grows with every tagged segment, even one without a film that adds no
                // heat flow.
                t.totalLength += std::hypot(seg.b.x - seg.a.x, seg.b.y - seg.a.y);
                t.heatFlow += segmentFlow[s];
                spans[seg.tag].push_back({std::min(seg.a.y, seg.b.y), std::max(seg.a.y, seg.b.y)});
            }
            // Films at different temperatures always pass heat through a model that closes: none
            // at all is a model whose films reach no common material, never a U-factor of 0.
            double flowing = 0.0;
            // Absolute values are needed because heat in and heat out cancel in a plain sum.
            for (double q : segmentFlow)
                flowing += std::fabs(q);
            if (tMax > tMin && !(flowing > 1e-9 * (tMax - tMin)))
                throw ModelError("no heat flows between the film conditions: the geometry does not close");
            for (const std::string& name : order) {
                TagResult t = tags[name];
                auto& sp = spans[name];
                std::sort(sp.begin(), sp.end());
                // The projected length is the union of the segments' extents in y, so overlapping
                // heights count once. Sorted spans 0-20, 10-30 and 50-60 merge into 0-30 and
                // 50-60, giving 40 mm. A horizontal segment has no height and adds nothing.
                double covered = 0.0, start = sp[0].first, end = sp[0].second;
                for (const auto& [a, b] : sp) {
                    if (a > end) {
                        covered += end - start;
                        start = a;
                        end = b;
                    } else {
                        end = std::max(end, b);
                    }
                }
                // The last merged span is still open when the loop ends and is added here.
                t.projectedLength = covered + (end - start);
                t.deltaT = tMax - tMin;
                if (t.deltaT > 0) {
                    // Tags lying wholly in the horizontal have no projected length and keep the
                    // default uProjected. Otherwise a flow of 1.95 W per metre over 50 mm and 39
                    // degrees gives 1.95 / (0.05 * 39) = 1.0 W/m2K.
                    if (t.projectedLength > 0)
                        t.uProjected = std::fabs(t.heatFlow) / (t.projectedLength / 1000.0 * t.deltaT);
                    if (t.totalLength > 0)
                        t.uTotal = std::fabs(t.heatFlow) / (t.totalLength / 1000.0 * t.deltaT);
                }
                result.tags.push_back(t);
            }
            result.cavities = cavityResults;
            return result;
        }
        // Reached only while the conductivities still change, so a settled model awaiting its last
        // exact solve is not cut off.
        if (outer >= 200)
            throw ModelError("the cavity conductivities did not settle");
    }
}

} // namespace kalde
