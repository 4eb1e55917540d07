/*
 * Turns a model's polygons into a triangle mesh that follows the polygon edges. Edges are cut into
 * pieces of at most about a step and inserted into a Delaunay triangulation, a square grid fills
 * the inside, and pieces the triangulation lacks are halved until it has them. A flood fill with
 * the pieces as walls then gives each region to one polygon or none, and the triangles in polygons
 * are renumbered into the result. Nothing may be inserted once the walls are complete. Point IDs 0
 * to 2 are the corners of an enclosing triangle, so model points start at 3.
 */
#include "TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>

namespace kalde {
namespace {

struct P {
    double x, y;
};

// Twice the signed area of a, b, c: positive when they run counter-clockwise, zero when they lie
// in a line. Divided by the length of ab it is the distance of c from that line.
double Orient(const P& a, const P& b, const P& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Positive when d lies inside the circle through the counter-clockwise a, b, c, by more than
// the rounding of the determinant.
bool InCircle(const P& a, const P& b, const P& c, const P& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdx * cdy - bdy * cdx) + blift * (cdx * ady - cdy * adx) +
                       clift * (adx * bdy - ady * bdx);
    // The determinant's terms summed by size, a scale for its rounding error. The four corners of
    // a grid square lie on one circle, so either diagonal will do; without the margin, rounding
    // could flip such a diagonal back and forth.
    const double permanent = alift * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx)) +
                             blift * (std::fabs(cdx * ady) + std::fabs(cdy * adx)) +
                             clift * (std::fabs(adx * bdy) + std::fabs(ady * bdx));
    return det > 1e-12 * permanent;
}

// The same key for both directions of an edge, as two triangles sharing it run along it in
// opposite senses: (7, 3) and (3, 7) both give 3 in the high half and 7 in the low half.
std::uint64_t EdgeKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
}

bool InsidePolygon(const std::vector<Point>& poly, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        // Counts the edges crossed by a ray towards larger x; an odd count means inside. The
        // half-open test on y counts a corner at the ray's height once for an edge chain passing
        // through it, and skips level edges, which would divide by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Incremental Delaunay triangulation (insertion and Lawson flips) in coordinates scaled to
// about the unit square.
class Delaunay {
public:
    // Corners run counter-clockwise. Triangles are rewritten in place and never removed, so an
    // index stays valid although the corners behind it may change.
    struct Tri {
        int v[3];
        int n[3]; // across the edge opposite v[k]; -1 outside the enclosing triangle
    };
    std::vector<P> pts;
    std::vector<Tri> tris;

    Delaunay()
    {
        // Counter-clockwise and about a thousand times larger than the unit square, so that every
        // scaled point falls inside and the far corners hardly affect the triangles between model
        // points.
        pts = {{-1e3, -1e3}, {1e3 + 1.0, -1e3}, {0.5, 1e3 + 1.0}};
        tris.push_back({{0, 1, 2}, {-1, -1, -1}});
    }

    // Returns the new point's ID, or -1 when it coincides with a corner of the triangle it falls
    // in. A point inside a triangle makes three of it, a point on an edge makes four of two.
    int Insert(const P& p)
    {
        const int t = Locate(p);
        const int id = static_cast<int>(pts.size());
        const Tri tri = tris[t];
        // On an edge (within rounding): split the two triangles beside it.
        for (int k = 0; k < 3; ++k) {
            const P& a = pts[tri.v[(k + 1) % 3]];
            const P& b = pts[tri.v[(k + 2) % 3]];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            const double o = Orient(a, b, p);
            // The orientation is length times distance, so this accepts a point within 1e-11 of
            // the edge's length from its line. Fanning such a point inside the triangle would
            // leave a triangle of practically no area.
            if (std::fabs(o) <= 1e-11 * len * len) {
                if (std::hypot(p.x - a.x, p.y - a.y) < 1e-12 || std::hypot(p.x - b.x, p.y - b.y) < 1e-12)
                    return -1; // the point is already there
                pts.push_back(p);
                SplitEdge(t, k, id);
                return id;
            }
        }
        pts.push_back(p);
        const int w[3] = {tri.v[0], tri.v[1], tri.v[2]};
        const int out[3] = {tri.n[0], tri.n[1], tri.n[2]};
        // fan triangles (p, w[i], w[i+1]) across the edges opposite w[i+2]
        const int fanW[3] = {w[1], w[2], w[0]};
        const int fanOut[3] = {out[0], out[1], out[2]};
        Fan(id, fanW, fanOut, 3, {t});
        return id;
    }

    bool HasEdge(std::uint64_t key) const { return edges_.count(key) != 0; }
    // A snapshot for HasEdge: later insertions and flips do not update it, so it must be taken
    // again after them.
    void CollectEdges()
    {
        edges_.clear();
        for (const Tri& t : tris)
            for (int k = 0; k < 3; ++k)
                edges_.insert(EdgeKey(t.v[k], t.v[(k + 1) % 3]));
    }

private:
    // Where the next walk starts: a triangle at the point inserted last. Points come in along
    // edges and grid rows, so the next one is usually near.
    int last_ = 0;
    std::unordered_set<std::uint64_t> edges_;
    // Triangles still to be checked, each with the new point; the edge in question is the one
    // opposite that point.
    std::vector<std::pair<int, int>> stack_;

    // Walks from triangle to triangle, crossing the first edge that has p on its outer side. The
    // walk ends where no edge does, or at the border of the enclosing triangle, where the
    // neighbour is -1.
    int Locate(const P& p)
    {
        int t = last_;
        // Bounds the walk, since with rounding tolerances it might revisit triangles without end.
        const std::size_t limit = tris.size() + 16;
        for (std::size_t step = 0; step < limit; ++step) {
            const Tri& tri = tris[t];
            int next = -1;
            for (int k = 0; k < 3; ++k) {
                const P& a = pts[tri.v[(k + 1) % 3]];
                const P& b = pts[tri.v[(k + 2) % 3]];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                if (Orient(a, b, p) < -1e-11 * len * len) {
                    next = tri.n[k];
                    break;
                }
            }
            if (next < 0)
                return t;
            t = next;
        }
        // A walk that went round in circles: look at every triangle.
        for (std::size_t i = 0; i < tris.size(); ++i) {
            const Tri& tri = tris[i];
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                const P& a = pts[tri.v[(k + 1) % 3]];
                const P& b = pts[tri.v[(k + 2) % 3]];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                inside = Orient(a, b, p) >= -1e-11 * len * len;
            }
            if (inside)
                return static_cast<int>(i);
        }
        return t;
    }

    int Local(const Tri& t, int vertex) const
    {
        for (int k = 0; k < 3; ++k)
            if (t.v[k] == vertex)
                return k;
        return -1;
    }

    // Points the neighbour across the edge {a, b} of triangle t at nb.
    void SetNeighbour(int t, int a, int b, int nb)
    {
        if (t < 0)
            return;
        Tri& tri = tris[t];
        for (int k = 0; k < 3; ++k) {
            const int x = tri.v[(k + 1) % 3], y = tri.v[(k + 2) % 3];
            // Either order matches, as the two triangles beside an edge run along it in opposite
            // directions.
            if ((x == a && y == b) || (x == b && y == a)) {
                tri.n[k] = nb;
                return;
            }
        }
    }

    // Replaces triangles `reuse` by the fan (p, w[i], w[i+1 mod m]), whose edge opposite p has
    // the outer neighbour out[i]; then restores the Delaunay property around p.
    void Fan(int p, const int* w, const int* out, int m, std::vector<int> reuse)
    {
        std::vector<int> ids(m);
        for (int i = 0; i < m; ++i) {
            // Old slots are filled first, so a point inside a triangle (m = 3, one reused) and a
            // point on an inner edge (m = 4, two reused) each add two triangles. All slots exist
            // before references are taken below, because growing the vector may move it.
            if (i < static_cast<int>(reuse.size())) {
                ids[i] = reuse[i];
            } else {
                ids[i] = static_cast<int>(tris.size());
                tris.push_back({});
            }
        }
        for (int i = 0; i < m; ++i) {
            Tri& t = tris[ids[i]];
            t.v[0] = p;
            t.v[1] = w[i];
            t.v[2] = w[(i + 1) % m];
            t.n[0] = out[i];
            // Opposite w[i] lies the edge shared with the next fan triangle, opposite w[i + 1] the
            // one shared with the previous. Adding m keeps the index from going negative at i = 0.
            t.n[1] = ids[(i + 1) % m];
            t.n[2] = ids[(i + m - 1) % m];
        }
        // The outer triangles must point back at the fan before Legalise runs, since a flip reads
        // the links from both sides.
        for (int i = 0; i < m; ++i)
            SetNeighbour(out[i], w[i], w[(i + 1) % m], ids[i]);
        last_ = ids[0];
        for (int i = 0; i < m; ++i)
            stack_.push_back({ids[i], p});
        Legalise();
    }

    // Puts p on the edge opposite corner k of t. With the triangles (a, b, c) and (d, c, b) on its
    // two sides, the ring around p is a, b, d, c, counter-clockwise.
    void SplitEdge(int t, int k, int p)
    {
        const Tri tri = tris[t];
        const int a = tri.v[k], b = tri.v[(k + 1) % 3], c = tri.v[(k + 2) % 3];
        const int u = tri.n[k];
        if (u < 0) { // on the enclosing triangle's edge: cannot happen for points inside it
            const int w[3] = {b, c, a};
            const int out[3] = {tri.n[k], tri.n[(k + 1) % 3], tri.n[(k + 2) % 3]};
            Fan(p, w, out, 3, {t});
            return;
        }
        const Tri ut = tris[u];
        const int ku = Local(ut, b); // in u = (d, c, b) the edge c-b is opposite d
        const int d = ut.v[(ku + 1) % 3];
        // across-edge neighbours: t's a-b is opposite c, c-a opposite b; u's b-d opposite c, d-c opposite b
        const int nab = tri.n[(k + 2) % 3], nca = tri.n[(k + 1) % 3];
        const int nbd = ut.n[Local(ut, c)], ndc = ut.n[ku];
        const int w[4] = {a, b, d, c};
        const int out[4] = {nab, nbd, ndc, nca};
        Fan(p, w, out, 4, {t, u});
    }

    // Lawson's flips: where the corner d across the edge b-c lies inside the circle through p, b,
    // c, that edge is replaced by p-d. Each flip exposes two more edges opposite p, which go on
    // the stack in turn.
    void Legalise()
    {
        while (!stack_.empty()) {
            const auto [t, p] = stack_.back();
            stack_.pop_back();
            Tri& tri = tris[t];
            const int kp = Local(tri, p);
            if (kp < 0)
                continue;
            const int u = tri.n[kp];
            if (u < 0)
                continue;
            const int b = tri.v[(kp + 1) % 3], c = tri.v[(kp + 2) % 3];
            const Tri& ut = tris[u];
            const int kb = Local(ut, b);
            if (kb < 0)
                continue;
            const int d = ut.v[(kb + 1) % 3]; // u = (d, c, b) counter-clockwise
            if (Local(ut, c) < 0 || d == p)
                continue;
            if (!InCircle(pts[p], pts[b], pts[c], pts[d]))
                continue;
            // Flips only if both new triangles have positive area. In a quadrilateral that is not
            // convex the new diagonal would run outside and the triangles would overlap.
            if (!(Orient(pts[p], pts[b], pts[d]) > 0.0 && Orient(pts[p], pts[d], pts[c]) > 0.0))
                continue;
            // All four outer neighbours are read before the writes below, because tri and ut refer
            // to the very slots being overwritten.
            const int npb = tri.n[(kp + 2) % 3], ncp = tri.n[(kp + 1) % 3];
            const int nbd = ut.n[Local(ut, c)], ndc = ut.n[kb];
            // t becomes (p, b, d), u becomes (p, d, c)
            tris[t] = {{p, b, d}, {nbd, u, npb}};
            tris[u] = {{p, d, c}, {ndc, ncp, t}};
            // Only b-d and c-p change sides in the flip; p-b stays with t and d-c with u, so their
            // outer triangles already point at the right slot.
            SetNeighbour(nbd, b, d, t);
            SetNeighbour(ncp, c, p, u);
            stack_.push_back({t, p});
            stack_.push_back({u, p});
        }
    }
};

} // namespace

// Throws ModelError when the polygons have no extent, when more than maxNodes points would be
// needed, when an edge cannot be followed or when no triangle remains. Each triangle's owner is an
// index into model.polygons.
TriangleMesh BuildTriangleMesh(const ConductionModel& model, double step, std::size_t maxNodes)
{
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const ModelPolygon& p : model.polygons)
        for (const Point& q : p.points) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
    const double extent = std::max(x1 - x0, y1 - y0);
    // Written as negations so that NaN is refused too. A model without points also ends here, as
    // its extent stays negative.
    if (!(extent > 0.0) || !(step > 0.0))
        throw ModelError("the polygons have no extent");
    // Counted in floating point, where a tiny step cannot overflow, and checked before the integer
    // casts and the bucket table below. A 100 by 50 model with step 1 gives 101 * 51 = 5151.
    const double gridPoints = (std::floor((x1 - x0) / step) + 1) * (std::floor((y1 - y0) / step) + 1);
    if (gridPoints > static_cast<double>(maxNodes))
        throw ModelError("the mesh would need more than " + std::to_string(maxNodes) + " cells");
    // With an extent of 200 this is 0.0002 + 0.000001 = 0.000201. Merging of points, cutting of
    // edges and the limit on halving all use it.
    const double tol = 1e-6 * extent + 1e-6; // mm: how far a corner may lie off an edge it is on

    Delaunay dt;
    // Runs parallel to dt.pts, holding model coordinates under the same IDs. The first three
    // entries are placeholders and must not be used as positions.
    std::vector<Point> mm = {{0, 0}, {0, 0}, {0, 0}}; // the enclosing triangle's corners
    // Both axes are divided by the same extent, so circles stay circles and the Delaunay test
    // means the same in either system.
    auto scaled = [&](const Point& q) { return P{(q.x - x0) / extent, (q.y - y0) / extent}; };
    // Points merged within the tolerance, found through cells of its size.
    std::map<std::pair<long long, long long>, int> byCell;
    auto cellOf = [&](const Point& q) {
        return std::pair<long long, long long>(static_cast<long long>(std::floor((q.x - x0) / tol)),
                                               static_cast<long long>(std::floor((q.y - y0) / tol)));
    };
    auto findPoint = [&](const Point& q) {
        const auto [cx, cy] = cellOf(q);
        // A point within the tolerance is at most one cell away in each direction, so these nine
        // cells suffice.
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                const auto it = byCell.find({cx + dx, cy + dy});
                if (it != byCell.end() && std::hypot(mm[it->second].x - q.x, mm[it->second].y - q.y) <= tol)
                    return it->second;
            }
        return -1;
    };
    // Gives the ID of a point already there within the tolerance, else inserts it. This is how
    // neighbouring polygons come to share the nodes on a common edge.
    auto addPoint = [&](const Point& q) {
        if (const int found = findPoint(q); found >= 0)
            return found;
        // The three extra are the enclosing triangle's corners, which do not count as mesh nodes.
        if (dt.pts.size() >= maxNodes + 3)
            throw ModelError("the mesh would need more than " + std::to_string(maxNodes) + " cells");
        int id = dt.Insert(scaled(q));
        if (id < 0)
            throw ModelError("the mesh cannot follow the polygons' edges");
        mm.resize(dt.pts.size());
        mm[id] = q;
        byCell[cellOf(q)] = id;
        return id;
    };

    // ---- the polygon edges, cut at every corner and segment end on them and into steps
    std::vector<Point> corners;
    for (const ModelPolygon& p : model.polygons)
        corners.insert(corners.end(), p.points.begin(), p.points.end());
    // Segment ends cut the edges as well, so that a segment starts and stops at a node and not
    // within a mesh edge.
    for (const ModelSegment& s : model.segments) {
        corners.push_back(s.a);
        corners.push_back(s.b);
    }
    struct Edge {
        Point a, b;
    };
    std::vector<Edge> edges;
    for (const ModelPolygon& p : model.polygons)
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            const Point& a = p.points[i];
            const Point& b = p.points[(i + 1) % p.points.size()];
            // Leaves out edges as short as the tolerance, which also keeps the divisions by the
            // length below away from zero.
            if (std::hypot(b.x - a.x, b.y - a.y) > tol)
                edges.push_back({a, b});
        }
    std::vector<std::pair<int, int>> pieces;
    std::unordered_set<std::uint64_t> pieceKeys;
    for (const Edge& e : edges) {
        const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y, len = std::hypot(dx, dy);
        std::vector<double> cuts = {0.0, 1.0};
        for (const Point& q : corners) {
            // The position of q along the edge, 0 at a and 1 at b. On the edge (0, 0) to (10, 0)
            // the corner (4, 0) gives 40 / 100 = 0.4. Corners beyond the ends, or within the
            // tolerance of them, make no cut.
            const double t = ((q.x - e.a.x) * dx + (q.y - e.a.y) * dy) / (len * len);
            if (t * len <= tol || (1.0 - t) * len <= tol)
                continue;
            if (std::fabs((q.x - e.a.x) * dy - (q.y - e.a.y) * dx) / len <= tol)
                cuts.push_back(t);
        }
        std::sort(cuts.begin(), cuts.end());
        std::vector<Point> chain;
        chain.push_back(e.a);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const double span = (cuts[i + 1] - cuts[i]) * len;
            // The same corner in two polygons gives the same cut twice; the empty span between
            // them is passed over.
            if (span <= tol)
                continue;
            // A span of 10 with step 3 gives 4 parts of 2.5. The small deduction keeps a span of 9
            // at 3 parts when rounding puts the quotient just above 3.
            const int parts = std::max(1, static_cast<int>(std::ceil(span / step - 1e-9)));
            for (int k = 1; k <= parts; ++k) {
                const double t = cuts[i] + (cuts[i + 1] - cuts[i]) * k / parts;
                // The last point is the corner itself, not a computed one, so the chain ends
                // without rounding.
                chain.push_back(k == parts && i + 2 == cuts.size() ? e.b : Point{e.a.x + t * dx, e.a.y + t * dy});
            }
        }
        int previous = addPoint(chain[0]);
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const int id = addPoint(chain[i]);
            // Steps whose ends merged into one node are dropped, and an edge piece shared by two
            // polygons is entered once.
            if (id != previous && pieceKeys.insert(EdgeKey(previous, id)).second)
                pieces.push_back({previous, id});
            previous = id;
        }
    }

    // ---- the inside: a square grid, kept more than half a step from every edge so that no
    // grid point spoils an edge piece
    const double clearance = 0.5 * step * 1.02;
    const int cols = static_cast<int>(std::floor((x1 - x0) / step)) + 1;
    const int rows = static_cast<int>(std::floor((y1 - y0) / step)) + 1;
    // For each step-sized bucket, the edges that may come within the clearance of a point in it,
    // so that a grid point is not measured against every edge.
    std::vector<std::vector<int>> near(static_cast<std::size_t>(cols + 1) * (rows + 1));
    auto bucket = [&](double x, double y) {
        const int i = std::clamp(static_cast<int>(std::floor((x - x0) / step)), 0, cols);
        const int j = std::clamp(static_cast<int>(std::floor((y - y0) / step)), 0, rows);
        return std::pair<int, int>(i, j);
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const double len = std::hypot(edges[e].b.x - edges[e].a.x, edges[e].b.y - edges[e].a.y);
        // Samples lie less than a quarter step apart. An edge within 0.51 steps of a point thus
        // has a sample within about 0.64 steps, which falls in the point's bucket or one beside
        // it, and those are the buckets marked.
        const int samples = static_cast<int>(std::ceil(len / (0.25 * step))) + 1;
        for (int s = 0; s <= samples; ++s) {
            const double t = static_cast<double>(s) / samples;
            const auto [i, j] = bucket(edges[e].a.x + t * (edges[e].b.x - edges[e].a.x),
                                       edges[e].a.y + t * (edges[e].b.y - edges[e].a.y));
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj) {
                    const int ii = i + di, jj = j + dj;
                    if (ii < 0 || jj < 0 || ii > cols || jj > rows)
                        continue;
                    std::vector<int>& list = near[static_cast<std::size_t>(jj) * (cols + 1) + ii];
                    // Edges are entered in rising order, so looking at the last entry is enough to
                    // avoid duplicates.
                    if (list.empty() || list.back() != static_cast<int>(e))
                        list.push_back(static_cast<int>(e));
                }
        }
    }
    struct Box {
        double x0, x1, y0, y1;
    };
    std::vector<Box> boxes;
    for (const ModelPolygon& p : model.polygons) {
        Box b{1e300, -1e300, 1e300, -1e300};
        for (const Point& q : p.points) {
            b.x0 = std::min(b.x0, q.x); b.x1 = std::max(b.x1, q.x);
            b.y0 = std::min(b.y0, q.y); b.y1 = std::max(b.y1, q.y);
        }
        boxes.push_back(b);
    }
    // The index of the first polygon containing the point, or -1; the bounding box spares most of
    // the full tests.
    auto ownerOf = [&](double x, double y) {
        for (std::size_t p = 0; p < model.polygons.size(); ++p)
            if (x >= boxes[p].x0 && x <= boxes[p].x1 && y >= boxes[p].y0 && y <= boxes[p].y1 &&
                InsidePolygon(model.polygons[p].points, x, y))
                return static_cast<int>(p);
        return -1;
    };
    // Centres the grid: a width of 10 with step 3 gives 4 columns spanning 9, so the columns start
    // 0.5 in from the side.
    const double offsetX = 0.5 * ((x1 - x0) - (cols - 1) * step), offsetY = 0.5 * ((y1 - y0) - (rows - 1) * step);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const Point q{x0 + offsetX + i * step, y0 + offsetY + j * step};
            const auto [bi, bj] = bucket(q.x, q.y);
            bool clear = true;
            for (int e : near[static_cast<std::size_t>(bj) * (cols + 1) + bi]) {
                const Edge& g = edges[e];
                const double dx = g.b.x - g.a.x, dy = g.b.y - g.a.y;
                // The nearest place on the edge, held between its ends, so the distance near a
                // corner is taken to the corner itself.
                const double t = std::clamp(((q.x - g.a.x) * dx + (q.y - g.a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                if (std::hypot(q.x - g.a.x - t * dx, q.y - g.a.y - t * dy) < clearance) {
                    clear = false;
                    break;
                }
            }
            if (clear && ownerOf(q.x, q.y) >= 0)
                addPoint(q);
        }

    // ---- every edge piece a mesh edge: halve the missing ones
    for (int pass = 0;; ++pass) {
        // An insertion can flip away an edge found earlier, so every pass checks all pieces anew
        // and the loop ends only after one that misses none.
        dt.CollectEdges();
        std::vector<std::pair<int, int>> next;
        bool missing = false;
        for (const auto& [a, b] : pieces) {
            if (dt.HasEdge(EdgeKey(a, b))) {
                next.push_back({a, b});
                continue;
            }
            missing = true;
            const Point m{(mm[a].x + mm[b].x) / 2, (mm[a].y + mm[b].y) / 2};
            // Gives up before the halves come down to the size at which points merge, and after 60
            // halving passes in any case.
            if (std::hypot(mm[b].x - mm[a].x, mm[b].y - mm[a].y) <= 4 * tol || pass >= 60)
                throw ModelError("the mesh cannot follow the polygons' edges");
            const int id = addPoint(m);
            next.push_back({a, id});
            next.push_back({id, b});
        }
        pieces.swap(next);
        if (!missing)
            break;
    }
    pieceKeys.clear();
    // Halving replaced some pieces by shorter ones, so the keys are rebuilt; the flood fill needs
    // the pieces as they are now.
    for (const auto& [a, b] : pieces)
        pieceKeys.insert(EdgeKey(a, b));

    // ---- regions between the edges, each in one polygon or none
    const std::size_t nt = dt.tris.size();
    // -2 is not yet visited, -1 in no polygon, and 0 or more the polygon's index.
    std::vector<int> owner(nt, -2);
    std::vector<int> queue;
    for (std::size_t s = 0; s < nt; ++s) {
        if (owner[s] != -2)
            continue;
        const auto& t = dt.tris[s];
        int region = -1;
        // The placeholders in mm would give a false centre, so a starting triangle with an
        // enclosing corner is put outside without a test.
        if (t.v[0] >= 3 && t.v[1] >= 3 && t.v[2] >= 3) {
            const double cx = (mm[t.v[0]].x + mm[t.v[1]].x + mm[t.v[2]].x) / 3;
            const double cy = (mm[t.v[0]].y + mm[t.v[1]].y + mm[t.v[2]].y) / 3;
            // One test at the centre of the first triangle decides for the whole region, so
            // triangles between the same walls cannot disagree.
            region = ownerOf(cx, cy);
        }
        owner[s] = region;
        queue.assign(1, static_cast<int>(s));
        while (!queue.empty()) {
            const int c = queue.back();
            queue.pop_back();
            const auto& tc = dt.tris[c];
            for (int k = 0; k < 3; ++k) {
                const int nb = tc.n[k];
                if (nb < 0 || owner[nb] != -2)
                    continue;
                // A polygon edge piece is a wall: the region ends here, and the triangle beyond
                // starts or joins another.
                if (pieceKeys.count(EdgeKey(tc.v[(k + 1) % 3], tc.v[(k + 2) % 3])))
                    continue;
                owner[nb] = region;
                queue.push_back(nb);
            }
        }
    }
    // A triangle touching the enclosing triangle's corners lies outside every polygon.
    for (std::size_t s = 0; s < nt; ++s) {
        const auto& t = dt.tris[s];
        // Getting here with a polygon as owner shows that the pieces around it did not close off
        // its region from the outside.
        if (owner[s] >= 0 && (t.v[0] < 3 || t.v[1] < 3 || t.v[2] < 3))
            throw ModelError("the mesh cannot follow the polygons' edges");
    }

    // ---- keep the triangles in polygons, numbered afresh: the nodes row by row of the grid
    // (what an incomplete factorisation of the equations works best with)
    TriangleMesh mesh;
    // -1 marks what is left out. In newNode a 0 first means used, and the real number replaces it
    // once the nodes are sorted.
    std::vector<int> newTri(nt, -1), newNode(dt.pts.size(), -1);
    std::vector<char> kept(nt, 0);
    for (std::size_t s = 0; s < nt; ++s) {
        const auto& t = dt.tris[s];
        // Triangles of no area are dropped as well, so each one kept is counter-clockwise and has
        // a positive area.
        kept[s] = owner[s] >= 0 && Orient(dt.pts[t.v[0]], dt.pts[t.v[1]], dt.pts[t.v[2]]) > 0.0;
        if (kept[s])
            for (int k = 0; k < 3; ++k)
                newNode[t.v[k]] = 0;
    }
    std::vector<int> used;
    for (std::size_t v = 0; v < newNode.size(); ++v)
        if (newNode[v] == 0)
            used.push_back(static_cast<int>(v));
    // Bands one step high, measured from the lowest point: with y0 = 0 and step 2, nodes at 2.1
    // and 3.9 are both in row 1 and are ordered by x.
    auto row = [&](int v) { return std::floor((mm[v].y - y0) / step); };
    std::sort(used.begin(), used.end(), [&](int a, int b) {
        const double ra = row(a), rb = row(b);
        return ra != rb ? ra < rb : mm[a].x < mm[b].x;
    });
    for (int v : used) {
        newNode[v] = static_cast<int>(mesh.nodes.size());
        mesh.nodes.push_back(mm[v]);
    }
    for (std::size_t s = 0; s < nt; ++s) {
        if (!kept[s])
            continue;
        const auto& t = dt.tris[s];
        newTri[s] = static_cast<int>(mesh.triangles.size());
        // The corners keep their order, so neighbour k still lies across the edge opposite corner
        // k.
        mesh.triangles.push_back({newNode[t.v[0]], newNode[t.v[1]], newNode[t.v[2]]});
        mesh.owner.push_back(owner[s]);
    }
    // A second pass, because a neighbour may come later in the list and has its new number only
    // after the first. Entries are added in the same order as the triangles.
    for (std::size_t s = 0; s < nt; ++s) {
        if (newTri[s] < 0)
            continue;
        std::array<int, 3> n{};
        // -1 stands for no neighbour in the mesh, also where the triangle there was dropped.
        // Triangles of two polygons sharing an edge stay linked across it.
        for (int k = 0; k < 3; ++k)
            n[k] = dt.tris[s].n[k] >= 0 ? newTri[dt.tris[s].n[k]] : -1;
        mesh.neighbours.push_back(n);
    }
    if (mesh.triangles.empty())
        throw ModelError("no mesh cell lies inside a polygon");
    return mesh;
}

} // namespace kalde
