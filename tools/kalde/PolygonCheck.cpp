#include "PolygonCheck.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kalde {

namespace {

struct Layout {
    double tol; // mm: points closer than this are the same point

    // Signed distance of c from the line through a and b (positive to the left).
    double Side(const Point& a, const Point& b, const Point& c) const {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        if (len <= 0.0)
            return 0.0;
        return (dx * (c.y - a.y) - dy * (c.x - a.x)) / len;
    }
    int Sign(double d) const { return d > tol ? 1 : (d < -tol ? -1 : 0); }
    bool Same(const Point& a, const Point& b) const { return std::hypot(a.x - b.x, a.y - b.y) <= tol; }

    // Distance from p to the segment ab.
    static double Distance(const Point& p, const Point& a, const Point& b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }
    // p lies on ab, away from both ends.
    bool InsideEdge(const Point& p, const Point& a, const Point& b) const {
        return !Same(p, a) && !Same(p, b) && Distance(p, a, b) <= tol;
    }
    // ab and cd cross at a point inside both.
    bool Cross(const Point& a, const Point& b, const Point& c, const Point& d) const {
        return Sign(Side(a, b, c)) * Sign(Side(a, b, d)) < 0 && Sign(Side(c, d, a)) * Sign(Side(c, d, b)) < 0;
    }
    // p inside the polygon and farther than tol from its boundary.
    bool StrictlyInside(const Point& p, const std::vector<Point>& poly) const {
        bool in = false;
        const std::size_t n = poly.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point& a = poly[i];
            const Point& b = poly[j];
            if (Distance(p, a, b) <= tol)
                return false;
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    }
    static double SignedArea(const std::vector<Point>& poly) {
        double s = 0.0;
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            s += poly[j].x * poly[i].y - poly[i].x * poly[j].y;
        return s / 2.0;
    }
};

std::string Id(const ModelPolygon& p) { return std::to_string(p.id); }

double Extent(const std::vector<ModelPolygon>& polygons) {
    double extent = 1.0;
    for (const ModelPolygon& p : polygons)
        for (const Point& q : p.points)
            extent = std::max({extent, std::fabs(q.x), std::fabs(q.y)});
    return extent;
}

// The tolerance of the joins: wider than that of the overlaps, so that coordinates written
// with six decimals still meet, and far below any gap a model means to have.
double JoinTolerance(double extent) { return extent * 1e-7 + 1e-4; }

// ab and cd lie on one line and share a piece longer than tol.
bool ShareEdgePiece(const Layout& g, const Point& a, const Point& b, const Point& c, const Point& d) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len <= g.tol || std::fabs(g.Side(a, b, c)) > g.tol || std::fabs(g.Side(a, b, d)) > g.tol)
        return false;
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const double tc = (c.x - a.x) * ux + (c.y - a.y) * uy, td = (d.x - a.x) * ux + (d.y - a.y) * uy;
    return std::min(len, std::max(tc, td)) - std::max(0.0, std::min(tc, td)) > g.tol;
}

} // namespace

std::string FindPolygonLayoutFault(const std::vector<ModelPolygon>& polygons) {
    const double extent = Extent(polygons);
    const Layout g{extent * 1e-9 + 1e-7};

    for (const ModelPolygon& p : polygons) {
        const std::vector<Point>& v = p.points;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                const Point &a = v[i], &b = v[(i + 1) % n], &c = v[j], &d = v[(j + 1) % n];
                const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
                // Adjacent corners may repeat (an edge of no length); others may not meet.
                if (!adjacent && (g.Same(v[i], v[j]) || g.Cross(a, b, c, d) || g.InsideEdge(c, a, b) ||
                                  g.InsideEdge(a, c, d)))
                    return "polygon " + Id(p) + " intersects itself";
            }
        if (n < 3 || std::fabs(Layout::SignedArea(v)) <= g.tol * extent)
            return "polygon " + Id(p) + " has no area";
    }

    // An edge of p split at the corners of q that lie on it: each piece is inside q, outside
    // it or on its boundary as a whole once no edges cross, so its middle tells.
    auto pieceInside = [&](const ModelPolygon& p, const ModelPolygon& q) {
        const std::size_t n = p.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = p.points[i], b = p.points[(i + 1) % n];
            std::vector<double> cuts{0.0, 1.0};
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            for (const Point& c : q.points)
                if (g.InsideEdge(c, a, b))
                    cuts.push_back(((c.x - a.x) * dx + (c.y - a.y) * dy) / l2);
            std::sort(cuts.begin(), cuts.end());
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                const double t = (cuts[k] + cuts[k + 1]) / 2.0;
                if (g.StrictlyInside({a.x + t * dx, a.y + t * dy}, q.points))
                    return true;
            }
        }
        // The same region as q: a point just inside p's longest edge is inside q too.
        std::size_t longest = 0;
        auto length = [&](std::size_t k) {
            const Point &u = p.points[k], &w = p.points[(k + 1) % n];
            return std::hypot(w.x - u.x, w.y - u.y);
        };
        for (std::size_t k = 1; k < n; ++k)
            if (length(k) > length(longest))
                longest = k;
        const Point a = p.points[longest], b = p.points[(longest + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double inward = (Layout::SignedArea(p.points) > 0 ? 1.0 : -1.0) * std::min(len, 1.0) * 1e-3;
        const Point m{(a.x + b.x) / 2.0 - inward * (b.y - a.y) / len, (a.y + b.y) / 2.0 + inward * (b.x - a.x) / len};
        return g.StrictlyInside(m, q.points) && g.StrictlyInside(m, p.points);
    };
    for (std::size_t i = 0; i < polygons.size(); ++i)
        for (std::size_t j = i + 1; j < polygons.size(); ++j) {
            const ModelPolygon& p = polygons[i];
            const ModelPolygon& q = polygons[j];
            bool crossing = false;
            for (std::size_t a = 0; a < p.points.size() && !crossing; ++a)
                for (std::size_t b = 0; b < q.points.size() && !crossing; ++b)
                    crossing = g.Cross(p.points[a], p.points[(a + 1) % p.points.size()], q.points[b],
                                       q.points[(b + 1) % q.points.size()]);
            if (crossing || pieceInside(p, q) || pieceInside(q, p))
                return "polygons " + Id(p) + " and " + Id(q) + " overlap";
        }

    // The polygons joined along edge pieces: one group, or the groups leave gaps between them.
    const Layout join{JoinTolerance(extent)};
    std::vector<std::size_t> group(polygons.size());
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i] = i;
    auto root = [&](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (std::size_t i = 0; i < polygons.size(); ++i)
        for (std::size_t j = i + 1; j < polygons.size(); ++j) {
            if (root(i) == root(j))
                continue;
            const std::vector<Point>& p = polygons[i].points;
            const std::vector<Point>& q = polygons[j].points;
            bool joined = false;
            for (std::size_t a = 0; a < p.size() && !joined; ++a)
                for (std::size_t b = 0; b < q.size() && !joined; ++b)
                    joined = ShareEdgePiece(join, p[a], p[(a + 1) % p.size()], q[b], q[(b + 1) % q.size()]);
            if (joined)
                group[root(j)] = root(i);
        }
    for (std::size_t i = 1; i < polygons.size(); ++i)
        if (root(i) != root(0))
            return "polygon " + Id(polygons[i]) + " is not joined along an edge to polygon " + Id(polygons[0]) +
                   ": there is a gap between materials";
    return {};
}

namespace {

// The pieces of segment ab between the polygon corners that lie on it, each with the polygons
// that have an edge along the whole piece (none: the piece lies off every edge).
struct SegmentPiece {
    Point a, b;
    std::vector<int> polygons; // ids
};

std::vector<SegmentPiece> PiecesAlongEdges(const Layout& g, const std::vector<ModelPolygon>& polygons, const Point& a,
                                           const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    std::vector<double> cuts{0.0, 1.0};
    if (l2 > 0.0)
        for (const ModelPolygon& p : polygons)
            for (const Point& c : p.points)
                if (g.InsideEdge(c, a, b))
                    cuts.push_back(((c.x - a.x) * dx + (c.y - a.y) * dy) / l2);
    std::sort(cuts.begin(), cuts.end());
    std::vector<SegmentPiece> pieces;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        SegmentPiece piece{{a.x + cuts[k] * dx, a.y + cuts[k] * dy}, {a.x + cuts[k + 1] * dx, a.y + cuts[k + 1] * dy}, {}};
        if (k > 0 && g.Same(piece.a, piece.b))
            continue; // a corner found twice
        const Point mid{(piece.a.x + piece.b.x) / 2.0, (piece.a.y + piece.b.y) / 2.0};
        for (const ModelPolygon& p : polygons)
            for (std::size_t i = 0; i < p.points.size(); ++i) {
                const Point& u = p.points[i];
                const Point& w = p.points[(i + 1) % p.points.size()];
                if (Layout::Distance(piece.a, u, w) <= g.tol && Layout::Distance(piece.b, u, w) <= g.tol &&
                    Layout::Distance(mid, u, w) <= g.tol) {
                    piece.polygons.push_back(p.id);
                    break;
                }
            }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string SegmentText(const ModelSegment& s) {
    return "boundary segment " + std::to_string(s.id) + " (" + std::to_string(s.a.x) + ", " + std::to_string(s.a.y) +
           ") to (" + std::to_string(s.b.x) + ", " + std::to_string(s.b.y) + ")";
}

} // namespace

std::string FindSegmentLayoutFault(const std::vector<ModelPolygon>& polygons, const std::vector<ModelSegment>& segments) {
    const Layout join{JoinTolerance(Extent(polygons))};
    // A segment may run along several edges in a line: across a corner where the boundary goes
    // straight on, or along the edges of neighbouring polygons.
    for (const ModelSegment& s : segments)
        for (const SegmentPiece& piece : PiecesAlongEdges(join, polygons, s.a, s.b))
            if (piece.polygons.empty())
                return SegmentText(s) + " lies off every polygon edge";
    return {};
}

std::string FindInteriorFilmFault(const std::vector<ModelPolygon>& polygons, const std::vector<ModelSegment>& segments,
                                  const std::vector<ModelBoundaryCondition>& conditions) {
    const Layout join{JoinTolerance(Extent(polygons))};
    for (const ModelSegment& s : segments) {
        if (s.condition < 0 || !conditions[s.condition].IsFilm())
            continue;
        for (const SegmentPiece& piece : PiecesAlongEdges(join, polygons, s.a, s.b))
            if (piece.polygons.size() > 1)
                return SegmentText(s) + " with the film condition \"" + conditions[s.condition].name +
                       "\" lies between polygons " + std::to_string(piece.polygons[0]) + " and " +
                       std::to_string(piece.polygons[1]) + ", inside the model: a film must lie on its outer boundary";
    }
    return {};
}

} // namespace kalde
