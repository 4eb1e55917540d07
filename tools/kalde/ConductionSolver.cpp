#include "ConductionSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/kelvor/KelvorCorrelations.h"

namespace kalde {
namespace {

constexpr double kStefanBoltzmann = 5.6697e-8;
constexpr double kGravity = 9.81;
constexpr double kKelvin = 273.15;
constexpr std::size_t kMaxCells = 4000000;

// Air at atmospheric pressure (ISO 15099 property fits), T in K.
struct Air {
    double conductivity, viscosity, heatCapacity, density;
};
Air AirAt(double t)
{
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
    if (ra <= 0.0)
        return 1.0;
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
    const double low = NusseltShallow(ra, 0.5);
    const double high = NusseltVerticalGap(ra, 5.0);
    return low + (high - low) * (aspect - 0.5) / 4.5;
}

bool Inside(const std::vector<Point>& poly, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double DistanceToSegment(double x, double y, const Point& a, const Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

std::vector<double> GridLines(std::vector<double> coords, double maxStep)
{
    std::sort(coords.begin(), coords.end());
    std::vector<double> unique;
    for (double c : coords)
        if (unique.empty() || c - unique.back() > 1e-9)
            unique.push_back(c);
    std::vector<double> lines;
    for (std::size_t i = 0; i + 1 < unique.size(); ++i) {
        const double len = unique[i + 1] - unique[i];
        const int parts = std::max(1, static_cast<int>(std::ceil(len / maxStep - 1e-9)));
        for (int p = 0; p < parts; ++p)
            lines.push_back(unique[i] + len * p / parts);
    }
    lines.push_back(unique.back());
    return lines;
}

} // namespace

CavityConductance FrameCavityConductance(double flowLength, double sideLength, double hotK,
                                         double coldK, double emissivityHot,
                                         double emissivityCold, const std::string& direction)
{
    CavityConductance c;
    const double mean = (hotK + coldK) / 2.0;
    const double deltaT = std::fabs(hotK - coldK);
    const Air air = AirAt(mean);
    const double ra = air.density * air.density * std::pow(flowLength, 3) * kGravity *
                      air.heatCapacity * deltaT / (mean * air.viscosity * air.conductivity);
    if (direction == "Right" || direction == "Left")
        c.nusselt = NusseltHorizontalFlow(ra, sideLength / flowLength);
    else if (direction == "Up")
        c.nusselt = kelvor::detail::GapNusseltIso(ra, sideLength / flowLength, 0.0).nu; // heated from below
    else
        c.nusselt = 1.0;
    c.nusselt = std::max(c.nusselt, 1.0);
    c.hConvection = c.nusselt * air.conductivity / flowLength;
    const double x = flowLength / sideLength;
    const double view = 0.5 * (1.0 + std::sqrt(1.0 + x * x) - x);
    c.hRadiation = 4.0 * kStefanBoltzmann * mean * mean * mean /
                   (1.0 / emissivityHot + 1.0 / emissivityCold - 2.0 + 1.0 / view);
    return c;
}

SolveResult SolveConduction(const ConductionModel& model)
{
    // ---- mesh
    std::vector<double> xs, ys;
    for (const ModelPolygon& p : model.polygons)
        for (const Point& q : p.points) {
            xs.push_back(q.x);
            ys.push_back(q.y);
        }
    const double extent = std::max(*std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end()),
                                   *std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end()));
    if (!(extent > 0.0))
        throw ModelError("the polygons have no extent");
    const double step = extent / std::pow(2.0, model.meshLevel);
    const std::vector<double> gx = GridLines(xs, step), gy = GridLines(ys, step);
    const int nx = static_cast<int>(gx.size()) - 1, ny = static_cast<int>(gy.size()) - 1;
    if (nx < 1 || ny < 1)
        throw ModelError("the polygons have no area");
    if (static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) > kMaxCells)
        throw ModelError("the mesh would need more than " + std::to_string(kMaxCells) + " cells");
    auto index = [nx](int i, int j) { return static_cast<std::size_t>(j) * nx + i; };

    std::vector<int> owner(static_cast<std::size_t>(nx) * ny, -1);
    for (std::size_t p = 0; p < model.polygons.size(); ++p) {
        const auto& pts = model.polygons[p].points;
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Point& q : pts) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
        const int i0 = static_cast<int>(std::lower_bound(gx.begin(), gx.end(), x0 - 1e-9) - gx.begin());
        const int j0 = static_cast<int>(std::lower_bound(gy.begin(), gy.end(), y0 - 1e-9) - gy.begin());
        for (int j = std::max(0, j0 - 1); j < ny && gy[j] < y1; ++j)
            for (int i = std::max(0, i0 - 1); i < nx && gx[i] < x1; ++i) {
                const std::size_t c = index(i, j);
                if (owner[c] < 0 && Inside(pts, (gx[i] + gx[i + 1]) / 2, (gy[j] + gy[j + 1]) / 2))
                    owner[c] = static_cast<int>(p);
            }
    }

    // Active cells get unknown numbers.
    std::vector<int> unknown(owner.size(), -1);
    int n = 0;
    for (std::size_t c = 0; c < owner.size(); ++c)
        if (owner[c] >= 0)
            unknown[c] = n++;
    if (n == 0)
        throw ModelError("no mesh cell lies inside a polygon");

    // ---- exterior faces and their segments
    struct FilmFace {
        int cell;       // unknown number
        double area;    // m per metre depth
        double halfResistance; // d/(2k) is filled per solve; here the half width in m
        int segment;
    };
    std::vector<FilmFace> films;
    std::vector<double> stairLength(model.segments.size(), 0.0);
    const int di[4] = {-1, 1, 0, 0}, dj[4] = {0, 0, -1, 1};
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::size_t c = index(i, j);
            if (owner[c] < 0)
                continue;
            for (int f = 0; f < 4; ++f) {
                const int ii = i + di[f], jj = j + dj[f];
                if (ii >= 0 && ii < nx && jj >= 0 && jj < ny && owner[index(ii, jj)] >= 0)
                    continue;
                double mx, my, length, half;
                if (f < 2) {
                    mx = f == 0 ? gx[i] : gx[i + 1];
                    my = (gy[j] + gy[j + 1]) / 2;
                    length = gy[j + 1] - gy[j];
                    half = (gx[i + 1] - gx[i]) / 2;
                } else {
                    mx = (gx[i] + gx[i + 1]) / 2;
                    my = f == 2 ? gy[j] : gy[j + 1];
                    length = gx[i + 1] - gx[i];
                    half = (gy[j + 1] - gy[j]) / 2;
                }
                const double tolerance = 0.75 * std::max(gx[i + 1] - gx[i], gy[j + 1] - gy[j]);
                int best = -1;
                double bestDistance = std::numeric_limits<double>::max();
                for (std::size_t s = 0; s < model.segments.size(); ++s) {
                    const ModelSegment& seg = model.segments[s];
                    // Cavity surfaces (type 7) face the cavity's inside, never an environment.
                    if (model.conditions[seg.condition].type == 7)
                        continue;
                    // A segment running along the face's normal (an edge meeting this
                    // face at a corner) is not the face's boundary.
                    const double sx = seg.b.x - seg.a.x, sy = seg.b.y - seg.a.y;
                    const double along = (f < 2 ? std::fabs(sx) : std::fabs(sy)) / std::hypot(sx, sy);
                    if (!(along < 0.999))
                        continue;
                    const double d = DistanceToSegment(mx, my, seg.a, seg.b);
                    if (d <= tolerance && d < bestDistance - 1e-12) {
                        best = static_cast<int>(s);
                        bestDistance = d;
                    }
                }
                if (best < 0 || !model.conditions[model.segments[best].condition].IsFilm())
                    continue; // adiabatic
                stairLength[best] += length;
                films.push_back({unknown[c], length / 1000.0, half / 1000.0, best});
            }
        }
    if (films.empty())
        throw ModelError("no exterior face lies on a segment with a film condition");
    for (FilmFace& face : films) {
        const ModelSegment& seg = model.segments[face.segment];
        const double trueLength = std::hypot(seg.b.x - seg.a.x, seg.b.y - seg.a.y);
        face.area *= trueLength / stairLength[face.segment];
    }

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
    auto conductivityOf = [&](std::size_t cell) {
        const int p = owner[cell];
        const ModelMaterial& m = model.materials[model.polygons[p].material];
        return m.cavity ? cavityK[p] : m.conductivity;
    };

    double tMin = 1e300, tMax = -1e300;
    for (const FilmFace& face : films) {
        const double t = model.conditions[model.segments[face.segment].condition].temperature;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }

    std::vector<double> T(n, (tMin + tMax) / 2.0);
    SolveResult result;
    result.cells = n;
    std::vector<CavityResult> cavityResults(cavities.size());

    for (int outer = 0;; ++outer) {
        // ---- assemble (5-point stencil, symmetric) and solve by preconditioned CG
        std::vector<double> diag(n, 0.0), rhs(n, 0.0);
        std::vector<double> east(n, 0.0), north(n, 0.0); // conductance to the +x, +y neighbour
        std::vector<int> eastOf(n, -1), northOf(n, -1);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const std::size_t c = index(i, j);
                if (owner[c] < 0)
                    continue;
                const int u = unknown[c];
                const double k = conductivityOf(c);
                const double dx = (gx[i + 1] - gx[i]) / 1000.0, dy = (gy[j + 1] - gy[j]) / 1000.0;
                if (i + 1 < nx && owner[index(i + 1, j)] >= 0) {
                    const std::size_t e = index(i + 1, j);
                    const double dxe = (gx[i + 2] - gx[i + 1]) / 1000.0;
                    const double g = dy / (dx / (2 * k) + dxe / (2 * conductivityOf(e)));
                    east[u] = g;
                    eastOf[u] = unknown[e];
                    diag[u] += g;
                    diag[unknown[e]] += g;
                }
                if (j + 1 < ny && owner[index(i, j + 1)] >= 0) {
                    const std::size_t t = index(i, j + 1);
                    const double dyn = (gy[j + 2] - gy[j + 1]) / 1000.0;
                    const double g = dx / (dy / (2 * k) + dyn / (2 * conductivityOf(t)));
                    north[u] = g;
                    northOf[u] = unknown[t];
                    diag[u] += g;
                    diag[unknown[t]] += g;
                }
            }
        std::vector<std::size_t> cellOf(n);
        for (std::size_t c = 0; c < owner.size(); ++c)
            if (unknown[c] >= 0)
                cellOf[unknown[c]] = c;
        std::vector<double> filmG(films.size());
        for (std::size_t f = 0; f < films.size(); ++f) {
            const FilmFace& face = films[f];
            const ModelBoundaryCondition& bc = model.conditions[model.segments[face.segment].condition];
            const double k = conductivityOf(cellOf[face.cell]);
            filmG[f] = face.area / (face.halfResistance / k + 1.0 / bc.h);
            diag[face.cell] += filmG[f];
            rhs[face.cell] += filmG[f] * bc.temperature;
        }
        auto multiply = [&](const std::vector<double>& x, std::vector<double>& y) {
            for (int u = 0; u < n; ++u)
                y[u] = diag[u] * x[u];
            for (int u = 0; u < n; ++u) {
                if (eastOf[u] >= 0) {
                    y[u] -= east[u] * x[eastOf[u]];
                    y[eastOf[u]] -= east[u] * x[u];
                }
                if (northOf[u] >= 0) {
                    y[u] -= north[u] * x[northOf[u]];
                    y[northOf[u]] -= north[u] * x[u];
                }
            }
        };
        std::vector<double> r(n), z(n), p(n), q(n);
        multiply(T, q);
        double bnorm = 0.0;
        for (int u = 0; u < n; ++u) {
            r[u] = rhs[u] - q[u];
            bnorm += rhs[u] * rhs[u];
        }
        bnorm = std::sqrt(bnorm) + 1e-300;
        for (int u = 0; u < n; ++u)
            p[u] = z[u] = r[u] / diag[u];
        double rz = 0.0;
        for (int u = 0; u < n; ++u)
            rz += r[u] * z[u];
        bool converged = false;
        for (int it = 0; it < 20 * n + 1000; ++it) {
            double rnorm = 0.0;
            for (int u = 0; u < n; ++u)
                rnorm += r[u] * r[u];
            if (std::sqrt(rnorm) <= 1e-13 * bnorm) {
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
                r[u] -= alpha * q[u];
                z[u] = r[u] / diag[u];
            }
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
        for (std::size_t f = 0; f < films.size(); ++f) {
            const ModelBoundaryCondition& bc = model.conditions[model.segments[films[f].segment].condition];
            const double q = filmG[f] * (bc.temperature - T[films[f].cell]);
            segmentFlow[films[f].segment] += q;
            result.energyImbalance += q;
        }

        // ---- cavities: side temperatures, direction, new conductivity
        double change = 0.0;
        for (std::size_t ci = 0; ci < cavities.size(); ++ci) {
            const Cavity& cav = cavities[ci];
            double sum[4] = {0, 0, 0, 0}, weight[4] = {0, 0, 0, 0}; // left, right, bottom, top
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const std::size_t c = index(i, j);
                    if (owner[c] != cav.polygon)
                        continue;
                    for (int f = 0; f < 4; ++f) {
                        const int ii = i + di[f], jj = j + dj[f];
                        const bool inGrid = ii >= 0 && ii < nx && jj >= 0 && jj < ny;
                        if (inGrid && owner[index(ii, jj)] == cav.polygon)
                            continue;
                        const double length = f < 2 ? gy[j + 1] - gy[j] : gx[i + 1] - gx[i];
                        double t = T[unknown[c]];
                        if (inGrid && owner[index(ii, jj)] >= 0) {
                            // the wall's face temperature between the two cell centres
                            const std::size_t o = index(ii, jj);
                            const double d1 = f < 2 ? gx[i + 1] - gx[i] : gy[j + 1] - gy[j];
                            const double d2 = f < 2 ? gx[ii + 1] - gx[ii] : gy[jj + 1] - gy[jj];
                            const double a = conductivityOf(c) / d1, b = conductivityOf(o) / d2;
                            t = (a * t + b * T[unknown[o]]) / (a + b);
                        }
                        sum[f] += t * length;
                        weight[f] += length;
                    }
                }
            auto side = [&](int f) { return weight[f] > 0 ? sum[f] / weight[f] : T[0]; };
            const double dX = side(0) - side(1), dY = side(2) - side(3);
            CavityResult& out = cavityResults[ci];
            out.polygonId = model.polygons[cav.polygon].id;
            out.width = cav.x1 - cav.x0;
            out.height = cav.y1 - cav.y0;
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
                const int k = low == lowIsHot ? 0 : 1;
                eSum[k] += seg.emissivity * w;
                eWeight[k] += w;
            }
            const double eHot = eWeight[0] > 0 ? eSum[0] / eWeight[0] : 0.9;
            const double eCold = eWeight[1] > 0 ? eSum[1] / eWeight[1] : 0.9;
            // The equivalent rectangular cavity: the cavity's area with the aspect ratio of its
            // bounding box.
            const double box = out.width * out.height;
            const double scale = box > 0.0 && cav.area > 0.0 ? std::sqrt(cav.area / box) : 1.0;
            const double flow = (horizontal ? out.width : out.height) * scale / 1000.0;
            const double across = (horizontal ? out.height : out.width) * scale / 1000.0;
            const CavityConductance g = FrameCavityConductance(flow, across, out.hotTemperature + kKelvin,
                                                               out.coldTemperature + kKelvin, eHot, eCold,
                                                               out.direction);
            out.nusselt = g.nusselt;
            out.hConvection = g.hConvection;
            out.hRadiation = g.hRadiation;
            const double k = (g.hConvection + g.hRadiation) * flow;
            change = std::max(change, std::fabs(k - cavityK[cav.polygon]) / k);
            cavityK[cav.polygon] = k;
            out.conductivity = k;
        }
        result.cavityIterations = outer + 1;
        if (change < 1e-6 || cavities.empty()) {
            // ---- results per tag
            std::vector<std::string> order;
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
                t.totalLength += std::hypot(seg.b.x - seg.a.x, seg.b.y - seg.a.y);
                t.heatFlow += segmentFlow[s];
                spans[seg.tag].push_back({std::min(seg.a.y, seg.b.y), std::max(seg.a.y, seg.b.y)});
            }
            for (const std::string& name : order) {
                TagResult t = tags[name];
                auto& sp = spans[name];
                std::sort(sp.begin(), sp.end());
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
                t.projectedLength = covered + (end - start);
                t.deltaT = tMax - tMin;
                if (t.deltaT > 0) {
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
        if (outer >= 200)
            throw ModelError("the cavity conductivities did not settle");
    }
}

} // namespace kalde
