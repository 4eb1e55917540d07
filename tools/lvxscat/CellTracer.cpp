#include "CellTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace lvxscat {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxEvents = 100000;    // surface events and period crossings per ray
constexpr int kMaxCopiesPerPolygon = 256;
constexpr double kSmallWeight = 0.05;    // below it a ray goes on by lot, at this weight

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// A polygon prepared for intersection, possibly shifted by whole periods.
struct Face {
    std::vector<Vec3> points;
    Vec3 normal{};      // unit, right-hand rule of the points
    double offset = 0.0;// normal . p for points p of the plane
    int axisU = 0, axisV = 1; // the projection plane of the inside test
    SideOptics front, back; // the polygon's, or a coincident pair's (see the constructor)
};

bool PrepareFace(const CellPolygon& polygon, const Vec3& shift, Face& face)
{
    face.points.clear();
    for (const Vec3& p : polygon.points)
        face.points.push_back(Add(p, shift));
    Vec3 n{0.0, 0.0, 0.0}; // Newell's method: robust for any planar polygon
    const std::size_t count = face.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& a = face.points[i];
        const Vec3& b = face.points[(i + 1) % count];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(Dot(n, n));
    if (!(length > 0.0))
        return false; // degenerate: no area, nothing to hit
    face.normal = Scale(n, 1.0 / length);
    face.offset = Dot(face.normal, face.points[0]);
    int drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(face.normal[k]) > std::fabs(face.normal[drop]))
            drop = k;
    face.axisU = drop == 0 ? 1 : 0;
    face.axisV = drop == 2 ? 1 : 2;
    face.front = polygon.front;
    face.back = polygon.back;
    return true;
}

bool Inside(const Face& face, double u, double v)
{
    bool inside = false;
    const std::size_t count = face.points.size();
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const double ui = face.points[i][face.axisU], vi = face.points[i][face.axisV];
        const double uj = face.points[j][face.axisU], vj = face.points[j][face.axisV];
        if ((vi > v) != (vj > v) && u < (uj - ui) * (v - vi) / (vj - vi) + ui)
            inside = !inside;
    }
    return inside;
}

// The shifts by whole periods that bring the range [lo, hi] into the period [b0, b1].
std::vector<double> Shifts(double lo, double hi, double b0, double b1, bool invariant)
{
    const double period = b1 - b0;
    if (invariant && lo <= b0 && hi >= b1)
        return {0.0}; // every copy looks the same inside the period
    std::vector<double> out;
    const long long first = static_cast<long long>(std::floor((b0 - hi) / period));
    const long long last = static_cast<long long>(std::ceil((b1 - lo) / period));
    if (last - first > kMaxCopiesPerPolygon)
        throw SceneError("a polygon spans more than " + std::to_string(kMaxCopiesPerPolygon) +
                         " periods of the cell");
    for (long long i = first; i <= last; ++i) {
        const double s = static_cast<double>(i) * period;
        // Touching counts: a wall on the period's edge belongs to both sides of it.
        if (hi + s >= b0 && lo + s <= b1)
            out.push_back(s);
    }
    return out;
}

// SplitMix64: a small generator whose whole state is one word, so that every ray can start
// its own stream from its number.
std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class Tracer {
public:
    Tracer(const CellScene& scene, const SampleBox& box, std::uint64_t seed) : box_(box), seed_(Mix(seed))
    {
        zTop_ = box.z1;
        zBottom_ = box.z0;
        for (const CellPolygon& polygon : scene.polygons)
            for (const Vec3& p : polygon.points) {
                zTop_ = std::max(zTop_, p[2]);
                zBottom_ = std::min(zBottom_, p[2]);
            }
        const double size = std::max({box.x1 - box.x0, box.y1 - box.y0, zTop_ - zBottom_});
        epsilon_ = 1e-9 * size;
        // Rays enter and leave a hair outside the slab: a surface lying in its top or bottom
        // face is then met from outside as any surface inside is, and not passed by a ray that
        // starts on it (the results stay continuous as a wall moves onto the face).
        const double margin = 1e-6 * size;
        zEnterTop_ = zTop_ + margin;
        zEnterBottom_ = zBottom_ - margin;
        // A copy shifted by a period can land exactly on another polygon of a repeated
        // geometry (stacked cells): one surface, kept once, or rays would meet it twice.
        // Two coincident polygons facing opposite ways are the two sides of one wall (a shade
        // model gives each side of a wall its own polygon, seen from its front only): one
        // surface, each side taking the optics of the polygon that faces that way.
        std::map<std::vector<long long>, std::vector<std::size_t>> seen;
        for (const CellPolygon& polygon : scene.polygons) {
            Face probe;
            if (!PrepareFace(polygon, {0.0, 0.0, 0.0}, probe))
                continue;
            double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
            double hi[2] = {-lo[0], -lo[1]};
            for (const Vec3& p : polygon.points)
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            const bool alongX = std::fabs(probe.normal[0]) < 1e-12, alongY = std::fabs(probe.normal[1]) < 1e-12;
            const auto sx = Shifts(lo[0], hi[0], box.x0, box.x1, alongX);
            const auto sy = Shifts(lo[1], hi[1], box.y0, box.y1, alongY);
            prismX_ = prismX_ && alongX && lo[0] <= box.x0 && hi[0] >= box.x1;
            prismY_ = prismY_ && alongY && lo[1] <= box.y0 && hi[1] >= box.y1;
            for (double dx : sx)
                for (double dy : sy) {
                    Face face;
                    if (!PrepareFace(polygon, {dx, dy, 0.0}, face))
                        continue;
                    std::vector<std::size_t>& same = seen[Key(face)];
                    bool kept = false;
                    for (const std::size_t i : same) {
                        Face& other = faces_[i];
                        const double along = Dot(other.normal, face.normal);
                        if (along > 0.0) {
                            kept = true; // the same surface again
                            break;
                        }
                        // The other side of other's surface: face's front looks where other's
                        // back does. A side seen from neither polygon stays open.
                        if (other.back.pass)
                            other.back = face.front;
                        if (other.front.pass)
                            other.front = face.back;
                        kept = true;
                        break;
                    }
                    if (!kept) {
                        same.push_back(faces_.size());
                        faces_.push_back(std::move(face));
                    }
                }
        }
    }

    // The face's points rounded to a millionth of the cell size, in a fixed order.
    std::vector<long long> Key(const Face& face) const
    {
        std::vector<std::array<long long, 3>> points;
        const double unit = epsilon_ * 1000.0;
        for (const Vec3& p : face.points)
            points.push_back({std::llround(p[0] / unit), std::llround(p[1] / unit), std::llround(p[2] / unit)});
        std::sort(points.begin(), points.end());
        std::vector<long long> key;
        for (const auto& p : points)
            key.insert(key.end(), p.begin(), p.end());
        return key;
    }

    // Each ray draws from its own stream, given by the seed, the side, the incident patch and
    // the ray's number: the same ray starts the same way in every cell and at every ray count,
    // so that cells that differ a little see the same rays and their results differ by what
    // the geometry changes, not by the draw.
    void StartRay(int side, int patch, int ray)
    {
        state_ = Mix(seed_ ^ Mix((static_cast<std::uint64_t>(side) << 62) ^
                                 (static_cast<std::uint64_t>(patch) << 40) ^ static_cast<std::uint64_t>(ray)));
    }

    double Uniform()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        return static_cast<double>(Mix(state_) >> 11) * 0x1.0p-53;
    }

    // Cosine-weighted direction about the unit vector n.
    Vec3 Lambertian(const Vec3& n)
    {
        const double u = Uniform();
        const double phi = 2.0 * kPi * Uniform();
        const double sinT = std::sqrt(u);
        const double cosT = std::sqrt(1.0 - u);
        Vec3 a = std::fabs(n[0]) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
        Vec3 t{n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        t = Scale(t, 1.0 / std::sqrt(Dot(t, t)));
        const Vec3 b{n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
        return Add(Add(Scale(t, sinT * std::cos(phi)), Scale(b, sinT * std::sin(phi))),
                   Scale(n, cosT));
    }

    // Follows one ray; answers +1 (left through the top), -1 (bottom) or 0 (absorbed or lost).
    // A wall never absorbs the ray outright: it keeps the part the wall sends on (its weight)
    // and goes on, reflected or transmitted in proportion, so that every ray that leaves tells
    // how much of it left rather than whether it did, which varies far less from ray to ray.
    // A ray whose weight falls below kSmallWeight goes on by lot, in proportion to its weight,
    // at that weight: the paths stay short and the results unbiased.
    int Trace(Vec3 p, Vec3 d, Vec3& exitDirection, double& weight, long long& lost)
    {
        const Face* last = nullptr;
        bool wrapped = false; // just moved to the opposite side of the period
        for (int event = 0; event < kMaxEvents; ++event) {
            // Where the ray leaves the period box.
            double tBox = std::numeric_limits<double>::infinity();
            int wall = -1; // 0/1: x low/high, 2/3: y low/high, 4: bottom, 5: top
            auto consider = [&](double t, int which) {
                if (t < tBox) {
                    tBox = t;
                    wall = which;
                }
            };
            if (d[0] > 0 && !prismX_) consider((box_.x1 - p[0]) / d[0], 1);
            if (d[0] < 0 && !prismX_) consider((box_.x0 - p[0]) / d[0], 0);
            if (d[1] > 0 && !prismY_) consider((box_.y1 - p[1]) / d[1], 3);
            if (d[1] < 0 && !prismY_) consider((box_.y0 - p[1]) / d[1], 2);
            if (d[2] > 0) consider((zEnterTop_ - p[2]) / d[2], 5);
            if (d[2] < 0) consider((zEnterBottom_ - p[2]) / d[2], 4);
            if (wall < 0)
                break;
            tBox = std::max(tBox, 0.0);

            const Face* hit = nullptr;
            double tHit = tBox + epsilon_;
            for (const Face& face : faces_) {
                const double denom = Dot(face.normal, d);
                if (denom == 0.0)
                    continue;
                const double t = (face.offset - Dot(face.normal, p)) / denom;
                // A face at the very start is the one just left, or, right after a wrap,
                // the copy of a face on the period's edge that was met before the wrap.
                if (t <= epsilon_ && (&face == last || wrapped || t <= 0.0))
                    continue;
                if (t >= tHit || t < 0.0)
                    continue;
                const Vec3 q = IntoPeriod(Add(p, Scale(d, t)));
                if (Inside(face, q[face.axisU], q[face.axisV])) {
                    hit = &face;
                    tHit = t;
                }
            }

            if (!hit) {
                p = IntoPeriod(Add(p, Scale(d, tBox)));
                last = nullptr;
                wrapped = true;
                switch (wall) {
                case 5: exitDirection = d; return +1;
                case 4: exitDirection = d; return -1;
                case 0: p[0] = box_.x1; break;
                case 1: p[0] = box_.x0; break;
                case 2: p[1] = box_.y1; break;
                default: p[1] = box_.y0; break;
                }
                continue;
            }

            p = IntoPeriod(Add(p, Scale(d, tHit)));
            last = hit;
            wrapped = false;
            const double cosine = Dot(d, hit->normal);
            const bool frontSide = cosine < 0.0;
            const SideOptics& side = frontSide ? hit->front : hit->back;
            if (side.pass)
                continue;
            const Vec3 towardsRay = frontSide ? hit->normal : Scale(hit->normal, -1.0);
            const double sent = side.rs + side.rd + side.ts + side.td;
            if (!(sent > 0.0))
                return 0;
            weight *= std::min(sent, 1.0);
            if (weight < kSmallWeight) {
                if (Uniform() * kSmallWeight >= weight)
                    return 0;
                weight = kSmallWeight;
            }
            double u = Uniform() * sent;
            if ((u -= side.rs) < 0.0) {
                d = Sub(d, Scale(hit->normal, 2.0 * cosine));
            } else if ((u -= side.rd) < 0.0) {
                d = Lambertian(towardsRay);
            } else if ((u -= side.ts) < 0.0) {
                // undeviated
            } else {
                d = Lambertian(Scale(towardsRay, -1.0));
            }
        }
        ++lost;
        return 0;
    }

    // Along an axis in which every face runs through the whole period (a prism, such as the
    // cells, whose walls are as wide as the shade), moving by whole periods changes nothing a
    // ray can meet: the ray is brought back into the period by arithmetic rather than by one
    // crossing of the period's side after another, of which a ray near grazing incidence
    // would need more than the event limit.
    Vec3 IntoPeriod(Vec3 q) const
    {
        const auto wrap = [](double v, double b0, double b1) {
            const double period = b1 - b0;
            if (v >= b0 && v <= b1)
                return v;
            const double r = std::fmod(v - b0, period);
            return b0 + (r < 0.0 ? r + period : r);
        };
        if (prismX_)
            q[0] = wrap(q[0], box_.x0, box_.x1);
        if (prismY_)
            q[1] = wrap(q[1], box_.y0, box_.y1);
        return q;
    }

    double zTop_ = 0.0, zBottom_ = 0.0;          // the slab that holds the geometry
    double zEnterTop_ = 0.0, zEnterBottom_ = 0.0; // where rays start and end, just outside it

private:
    SampleBox box_;
    std::uint64_t seed_ = 0, state_ = 0;
    bool prismX_ = true, prismY_ = true; // every face runs through the whole period along x, y
    double epsilon_ = 0.0;
    std::vector<Face> faces_;
};

double Degrees(double radians) { return radians * 180.0 / kPi; }

// Steps of the three-dimensional additive lattice (the powers of 1/g, g the real root of
// g^4 = g + 1), whose points are spread evenly for any number of them.
constexpr double kLatticeBase = 1.22074408460575947536;
constexpr double kLattice[3] = {1.0 / kLatticeBase, 1.0 / (kLatticeBase * kLatticeBase),
                                1.0 / (kLatticeBase * kLatticeBase * kLatticeBase)};

// reflected: a direction back into the side of incidence, whose azimuth is counted from the
// opposite direction, so that a mirror keeps every patch on the diagonal.
int PatchOf(const AngleBasis& basis, const Vec3& awayFromSide, bool frontSide, bool reflected)
{
    const Vec3 v = frontSide ? awayFromSide : Scale(awayFromSide, -1.0);
    const double theta = Degrees(std::acos(std::clamp(v[2], -1.0, 1.0)));
    double phi = reflected ? Degrees(std::atan2(-v[1], -v[0])) : Degrees(std::atan2(v[1], v[0]));
    if (phi < 0.0)
        phi += 360.0;
    return basis.FindPatch(std::min(theta, 90.0), phi);
}

// The normal-incidence patch, whose column gives the results at normal incidence (and, through
// the mirror direction of the panes, most of their interreflection), gets more rays than the
// others: its results then vary from seed to seed as the hemispherical ones do.
constexpr int kNormalPatchRayFactor = 25;
int RaysOfPatch(int patch, int raysPerPatch)
{
    if (patch != 0)
        return raysPerPatch;
    const long long boosted = static_cast<long long>(raysPerPatch) * kNormalPatchRayFactor;
    return static_cast<int>(std::min<long long>(boosted, std::numeric_limits<int>::max()));
}

} // namespace

AngleBasis FullKlemsBasis()
{
    const double thetas[] = {0, 10, 20, 30, 40, 50, 60, 70, 82.5};
    const double bounds[] = {5, 15, 25, 35, 45, 55, 65, 75, 90};
    const int counts[] = {1, 8, 16, 20, 24, 24, 24, 16, 12};
    AngleBasis basis;
    basis.Build(AngleBasis::kFull, 9, thetas, counts, bounds);
    return basis;
}

TraceResult TraceCell(const CellScene& scene, const SampleBox& box, const AngleBasis& basis,
                      const TraceOptions& options)
{
    if (!(box.x1 > box.x0) || !(box.y1 > box.y0) || !(box.z1 >= box.z0))
        throw SceneError("the sample box is empty");
    if (options.raysPerPatch < 1)
        throw SceneError("the ray count must be at least 1");
    Tracer tracer(scene, box, options.seed);
    TraceResult result;
    result.zTop = tracer.zTop_;
    result.zBottom = tracer.zBottom_;
    const int n = basis.patchTotal;

    for (int side = 0; side < 2; ++side) {
        const bool front = side == 0;
        if (front ? !options.front : !options.back)
            continue;
        DenseMatrix& trans = front ? result.bsdf.Tf : result.bsdf.Tb;
        DenseMatrix& refl = front ? result.bsdf.Rf : result.bsdf.Rb;
        trans.Resize(n, n);
        trans.Zero();
        refl.Resize(n, n);
        refl.Zero();
        for (int ring = 0, c = 0; ring < basis.ringCount; ++ring) {
            const double lower = basis.GetRingLowerBound(ring) * kPi / 180.0;
            const double upper = basis.upperBounds[static_cast<std::size_t>(ring)] * kPi / 180.0;
            const double s0 = std::sin(lower) * std::sin(lower);
            const double s1 = std::sin(upper) * std::sin(upper);
            const int perRing = basis.patchCounts[static_cast<std::size_t>(ring)];
            const double width = 2.0 * kPi / perRing;
            for (int j = 0; j < perRing; ++j, ++c) {
                // The rays of a patch enter on a shifted lattice of (direction, position) that
                // fills the patch and the period evenly at any ray count, rather than where
                // independent draws put them. The shift belongs to the seed, the side and the
                // patch, so neighbouring cells still see the same rays.
                tracer.StartRay(side, c, -1);
                const double shift[3] = {tracer.Uniform(), tracer.Uniform(), tracer.Uniform()};
                const int rays = RaysOfPatch(c, options.raysPerPatch);
                for (int r = 0; r < rays; ++r) {
                    tracer.StartRay(side, c, r);
                    double u[3];
                    for (int k = 0; k < 3; ++k) {
                        const double v = shift[k] + static_cast<double>(r) * kLattice[k];
                        u[k] = v - std::floor(v);
                    }
                    // Uniform in projected solid angle: sin^2(theta) uniform over the ring.
                    const double sin2 = s0 + (s1 - s0) * u[0];
                    const double phi = width * j + width * (u[1] - 0.5);
                    const double st = std::sqrt(sin2);
                    const double ct = std::sqrt(std::max(0.0, 1.0 - sin2));
                    const Vec3 towardsSource = front ? Vec3{st * std::cos(phi), st * std::sin(phi), ct}
                                                     : Vec3{-st * std::cos(phi), -st * std::sin(phi), -ct};
                    const Vec3 d = Scale(towardsSource, -1.0);
                    const Vec3 start{box.x0 + (box.x1 - box.x0) * tracer.Uniform(),
                                     box.y0 + (box.y1 - box.y0) * u[2],
                                     front ? tracer.zEnterTop_ : tracer.zEnterBottom_};
                    Vec3 exit{};
                    double weight = 1.0;
                    const int where = tracer.Trace(start, d, exit, weight, result.lostRays);
                    if (where == 0)
                        continue;
                    const bool top = where > 0;
                    const int k = PatchOf(basis, exit, top, top == front);
                    if (k < 0)
                        continue;
                    DenseMatrix& m = top == front ? refl : trans;
                    m[k][c] += weight;
                }
            }
        }
        for (DenseMatrix* m : {&trans, &refl})
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < n; ++c)
                    (*m)[k][c] /= static_cast<double>(RaysOfPatch(c, options.raysPerPatch)) *
                                  basis.lambdas[static_cast<std::size_t>(k)];
    }
    return result;
}

} // namespace lvxscat
