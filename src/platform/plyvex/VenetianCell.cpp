#include "platform/plyvex/VenetianCell.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plyvex::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points of the slat section: y up, z towards the front.
struct P2 {
  double y = 0, z = 0;
};
P2 operator+(P2 a, P2 b) { return {a.y + b.y, a.z + b.z}; }
P2 operator-(P2 a, P2 b) { return {a.y - b.y, a.z - b.z}; }
P2 operator*(double k, P2 a) { return {k * a.y, k * a.z}; }
double Dot(P2 a, P2 b) { return a.y * b.y + a.z * b.z; }
double Length(P2 a) { return std::hypot(a.y, a.z); }

struct Face {
  P2 p, q;  // end points
  P2 n;     // unit normal of the lit side
};

// Keeps the part of f in front of (or on) the line of r; false when nothing is left.
bool ClipInFront(Face& f, const Face& r) {
  const double d0 = Dot(f.p - r.p, r.n);
  const double d1 = Dot(f.q - r.p, r.n);
  const double tiny = 1e-12 * (Length(f.q - f.p) + Length(r.q - r.p));
  if (d0 <= tiny && d1 <= tiny) return false;
  if (d0 >= -tiny && d1 >= -tiny) return true;
  const P2 cut = f.p + (d0 / (d0 - d1)) * (f.q - f.p);
  if (d0 < 0) f.p = cut;
  else f.q = cut;
  return true;
}

double Exchange(Face a, Face b) {
  Face ac = a, bc = b;
  if (!ClipInFront(bc, a) || !ClipInFront(ac, b)) return 0.0;
  const double crossed = Length(ac.p - bc.q) + Length(ac.q - bc.p);
  const double uncrossed = Length(ac.p - bc.p) + Length(ac.q - bc.q);
  return std::fabs(crossed - uncrossed) / 2.0;
}

// Where the rays of a beam end up.
struct CastResult {
  std::vector<double> shares;  // per face
  double through = 0;          // share passing the layer
};

class Cell {
 public:
  std::vector<Face> faces;  // of one slat and the one above it (see BuildVenetianCell)
  double front = 0, back = 0;  // z of the planes just outside the slats
  double spacing = 0;

  // Light from a source at profile angle psi (radians, positive above the horizontal) on
  // the front (front = true) or back side, followed through the endless array of slats:
  // rays start on the plane outside the slats over one spacing; each ends on the first face
  // it meets or passes. The faces of every slat count as those of the cell (top faces as
  // the lower slat's, bottom faces as the upper one's).
  CastResult Cast(bool lit, double psi) const {
    const int k = static_cast<int>(faces.size());
    CastResult result;
    result.shares.assign(k, 0.0);
    const double plane = lit ? front : back;
    const P2 u{-std::sin(psi), lit ? -std::cos(psi) : std::cos(psi)};
    const auto start = [&](P2 q) {
      // Where on the plane (as a share of the spacing) the ray through q starts.
      const double tau = (q.z - plane) / u.z;
      return (q.y - tau * u.y) / spacing;
    };
    struct Span {
      double t0, t1;
      int face;
      double shift;  // the slat's copy, moved by shift spacings
    };
    std::vector<Span> spans;
    for (int a = 0; a < k; ++a) {
      const Face& f = faces[a];
      if (Dot(u, f.n) >= 0.0) continue;  // turned away from the light
      double t0 = start(f.p), t1 = start(f.q);
      if (t0 > t1) std::swap(t0, t1);
      for (double j = std::ceil(-t1); j <= std::floor(1.0 - t0); j += 1.0) {
        const double a0 = std::max(0.0, t0 + j), a1 = std::min(1.0, t1 + j);
        if (a1 > a0) spans.push_back({a0, a1, a, j});
      }
    }
    std::vector<double> cuts{0.0, 1.0};
    for (const Span& sp : spans) {
      cuts.push_back(sp.t0);
      cuts.push_back(sp.t1);
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      const double width = cuts[c + 1] - cuts[c];
      if (width <= 0.0) continue;
      const double t = (cuts[c] + cuts[c + 1]) / 2.0;
      const P2 o{t * spacing, plane};
      int best = -1;
      double bestTau = INFINITY;
      for (const Span& sp : spans) {
        if (t < sp.t0 || t > sp.t1) continue;
        const Face& f = faces[sp.face];
        const P2 p = f.p + P2{sp.shift * spacing, 0.0};
        const P2 e = f.q - f.p;
        const double det = -u.y * e.z + u.z * e.y;
        if (det == 0.0) continue;
        const P2 w = p - o;
        const double tau = (-w.y * e.z + w.z * e.y) / det;
        if (tau < bestTau) {
          bestTau = tau;
          best = sp.face;
        }
      }
      if (best >= 0) result.shares[best] += width;
      else result.through += width;
    }
    return result;
  }
};

}  // namespace

double CrossedStrings(double ay0, double az0, double ay1, double az1, double any, double anz, double by0,
                      double bz0, double by1, double bz1, double bny, double bnz) {
  return Exchange(Face{{ay0, az0}, {ay1, az1}, {any, anz}}, Face{{by0, bz0}, {by1, bz1}, {bny, bnz}});
}

void BuildVenetianCell(const VenetianKey& key, const PatchSet& patches, VenetianCell& out) {
  const int segments = key.segments;
  const double w = key.width;
  const double s = key.spacing;
  const double t = key.tilt * kPi / 180.0;
  const P2 along{std::sin(t), -std::cos(t)};  // chord direction, front end to back end
  const P2 up{std::cos(t), std::sin(t)};      // normal of the top face of a flat slat
  const int n = patches.count;
  out = VenetianCell{};
  out.spacing = s;

  if (key.curvature == 0.0 && std::fabs(std::cos(t)) < 1e-12) {
    // Flat slats standing upright lie in one plane: a screen with gaps where the slats do not
    // reach each other, one face to each side.
    const double open = std::max(0.0, 1.0 - w / s);
    const bool topToFront = up.z > 0.0;
    out.faceSide = {topToFront ? 0 : 1, topToFront ? 1 : 0};
    out.opposite = {1, 0};
    out.length = {s * (1.0 - open), s * (1.0 - open)};
    out.exchange.assign(4, 0.0);
    ScatterGeometry& g = out.geometry;
    g.Resize(n, 2);
    for (int i = 0; i < n; ++i) {
      g.inFront[static_cast<std::size_t>(i) * 2] = 1.0 - open;
      g.outFront[static_cast<std::size_t>(i) * 2] = 1.0 - open;
      g.inBack[static_cast<std::size_t>(i) * 2 + 1] = 1.0 - open;
      g.outBack[static_cast<std::size_t>(i) * 2 + 1] = 1.0 - open;
      g.directFront[i] = open;
      g.directBack[i] = open;
    }
    return;
  }

  // Section of the slat through its chord centre, front end first.
  std::vector<P2> points(segments + 1);
  if (key.curvature == 0.0) {
    for (int m = 0; m <= segments; ++m) points[m] = (w / 2.0 * (2.0 * m / segments - 1.0)) * along;
  } else {
    const double r = std::fabs(key.curvature);
    const double crown = key.curvature > 0.0 ? 1.0 : -1.0;
    const double h0 = std::sqrt(std::max(0.0, r * r - w * w / 4.0));
    const double alpha = std::asin(std::min(1.0, w / (2.0 * r)));
    const P2 centre = (-crown * h0) * up;
    for (int m = 0; m <= segments; ++m) {
      const double beta = -alpha + 2.0 * alpha * m / segments;
      points[m] = centre + r * ((crown * std::cos(beta)) * up + std::sin(beta) * along);
    }
    points.front() = (-w / 2.0) * along;  // the ends exactly on the chord
    points.back() = (w / 2.0) * along;
  }

  // Faces: the top faces of the lower slat, then the bottom faces of the slat above it.
  Cell cell;
  cell.spacing = s;
  cell.front = cell.back = points.front().z;
  for (const P2& q : points) {
    cell.front = std::max(cell.front, q.z);
    cell.back = std::min(cell.back, q.z);
  }
  const P2 shift{s, 0.0};
  for (int m = 0; m < segments; ++m) {
    const P2 e = points[m + 1] - points[m];
    P2 normal = (1.0 / Length(e)) * P2{e.z, -e.y};
    if (Dot(normal, up) < 0.0) normal = -1.0 * normal;
    cell.faces.push_back({points[m], points[m + 1], normal});
  }
  for (int m = 0; m < segments; ++m) {
    const Face& top = cell.faces[m];
    cell.faces.push_back({top.p + shift, top.q + shift, -1.0 * top.n});
  }
  const int k = 2 * segments;
  for (int a = 0; a < k; ++a) {
    out.faceSide.push_back(a < segments ? 0 : 1);
    out.opposite.push_back(a < segments ? a + segments : a - segments);
    out.length.push_back(Length(cell.faces[a].q - cell.faces[a].p));
  }

  // Shares of every patch's beam, and of what each outgoing patch sees. The source of a beam
  // leaving along an outgoing patch lies at the mirrored profile angle.
  ScatterGeometry& g = out.geometry;
  g.Resize(n, k);
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0, z = 0;
    PatchDirection(patches, i, key.rotation, x, y, z);
    const double psi = std::atan2(y, z);
    const std::size_t row = static_cast<std::size_t>(i) * k;
    const CastResult inF = cell.Cast(true, psi), inB = cell.Cast(false, psi);
    const CastResult outF = cell.Cast(true, -psi), outB = cell.Cast(false, -psi);
    std::copy(inF.shares.begin(), inF.shares.end(), g.inFront.begin() + row);
    std::copy(inB.shares.begin(), inB.shares.end(), g.inBack.begin() + row);
    std::copy(outF.shares.begin(), outF.shares.end(), g.outFront.begin() + row);
    std::copy(outB.shares.begin(), outB.shares.end(), g.outBack.begin() + row);
    g.directFront[i] = inF.through;
    g.directBack[i] = inB.through;
  }

  // View factors between faces; each face's closure (what its directional shares do not
  // send out of the cell, up to the basis's resolution) goes on its own diagonal, so the
  // exchange loses through the openings exactly what the outgoing patches carry.
  out.exchange.assign(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a)
    for (int b = a + 1; b < k; ++b) {
      const Face& fa = cell.faces[a];
      const Face& fb = cell.faces[b];
      const double x = Exchange(fa, fb);
      out.exchange[static_cast<std::size_t>(a) * k + b] = x / out.length[a];
      out.exchange[static_cast<std::size_t>(b) * k + a] = x / out.length[b];
    }
  for (int a = 0; a < k; ++a) {
    double leaving = 0.0;
    for (int j = 0; j < n; ++j)
      leaving += patches.lambda[j] * (g.outFront[static_cast<std::size_t>(j) * k + a] + g.outBack[static_cast<std::size_t>(j) * k + a]);
    leaving *= s / (kPi * out.length[a]);
    double inside = 0.0;
    for (int b = 0; b < k; ++b)
      if (b != a) inside += out.exchange[static_cast<std::size_t>(a) * k + b];
    out.exchange[static_cast<std::size_t>(a) * k + a] = 1.0 - inside - leaving;
  }
}

bool VenetianCoupling(const VenetianCell& cell, double rTop, double rBottom, double tSlat, std::vector<double>& c) {
  const int k = static_cast<int>(cell.length.size());
  // Landed power H becomes emitted power W = P H; H = S + F^T W. With M = I - F^T P:
  // W = P M^-1 S, and the radiance per landed share is (s / pi) W / L.
  std::vector<double> p(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a) {
    p[static_cast<std::size_t>(a) * k + a] = cell.faceSide[a] == 0 ? rTop : rBottom;
    p[static_cast<std::size_t>(a) * k + cell.opposite[a]] += tSlat;
  }
  std::vector<double> m(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l)
        sum += cell.exchange[static_cast<std::size_t>(l) * k + a] * p[static_cast<std::size_t>(l) * k + b];
      m[static_cast<std::size_t>(a) * k + b] = (a == b ? 1.0 : 0.0) - sum;
    }
  std::vector<double> inverse(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a) inverse[static_cast<std::size_t>(a) * k + a] = 1.0;
  if (!SolveDense(m, inverse, k, k)) return false;
  c.assign(static_cast<std::size_t>(k) * k, 0.0);
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l) sum += p[static_cast<std::size_t>(a) * k + l] * inverse[static_cast<std::size_t>(l) * k + b];
      c[static_cast<std::size_t>(a) * k + b] = cell.spacing / kPi * sum / cell.length[a];
    }
  return true;
}

}  // namespace plyvex::detail
