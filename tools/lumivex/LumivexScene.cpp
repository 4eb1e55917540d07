/*
 * Computes the daylight in a box-shaped room behind a window described by a BSDF matrix, and saves
 * it as grey and false-colour images. ParseArguments turns the command line into a request; SkyOf,
 * LookUpRoom, ApplyDetail and ReadGlazing turn names and paths into scene settings. Render builds
 * the outdoor light, passes it through the matrix once, then gathers it at the surface point
 * behind each pixel, and WriteImages saves the result. Coordinates share one frame: x east, y
 * north into the room from the window plane y = 0, z up. Functions that return text answer with an
 * empty string on success.
 */
#include "LumivexScene.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "glzsys/bsdf/BsdfXml.h"

namespace lumivex {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Accepts the text only when strtod consumes all of it, so "12x" and "" fail, as do infinities and
// NaN. errno is cleared first because strtod sets it on a range error but does not reset it. On
// failure out keeps its old value.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// CIE general sky: gradation a, b and scattering indicatrix c, d, e.
struct SkyParameters {
  double a, b, c, d, e;
};
SkyParameters ParametersOf(Sky sky) {
  switch (sky) {
    case Sky::Clear: return {-1.0, -0.32, 10.0, -3.0, 0.45};       // standard clear sky
    case Sky::Intermediate: return {0.0, -1.0, 5.0, -2.5, 0.30};   // partly cloudy, bright circumsolar
    case Sky::Overcast: return {4.0, -0.7, 0.0, -1.0, 0.0};        // standard overcast sky
    case Sky::Uniform: break;
  }
  // With a, c and e zero, both Gradation and Indicatrix are 1 in every direction, which makes the
  // sky uniform.
  return {0.0, -1.0, 0.0, -1.0, 0.0};
}
double Gradation(const SkyParameters& p, double cosZ) {
  // At the horizon b / cosZ would divide by zero; since b is negative in every set, the
  // exponential tends to 0 there and 1 is the limit.
  if (cosZ <= 1e-9) return 1.0;
  return 1.0 + p.a * std::exp(p.b / cosZ);
}
double Indicatrix(const SkyParameters& p, double chi) {
  // The subtracted exponential makes the c term vanish 90 degrees from the sun, where cos(chi) is
  // zero too, so the indicatrix is 1 there.
  return 1.0 + p.c * (std::exp(p.d * chi) - std::exp(p.d * kPi / 2.0)) + p.e * std::cos(chi) * std::cos(chi);
}

// Direction toward the sun: x east, y north, z up.
Vec TowardSun(const SunPosition& sun) {
  // Azimuth is counted from south, positive toward east, as SunFromTime returns it: 0 gives -y and
  // 90 gives +x. The window faces south, so azimuths between -90 and 90 put the sun in front of
  // it.
  const double alt = sun.altitude * kRad, az = sun.azimuth * kRad;
  return {std::cos(alt) * std::sin(az), -std::cos(alt) * std::cos(az), std::sin(alt)};
}

// The light outside: sky luminance by direction, ground luminance and the sun.
class Outdoors {
 public:
  explicit Outdoors(const Scene& scene) : m_p(ParametersOf(scene.sky)), m_sunDir(TowardSun(scene.sun)) {
    const double alt = scene.sun.altitude;
    const double s = std::max(0.0, std::sin(alt * kRad));
    // Twilight: the sky fades out between the horizon and 6 degrees below it.
    const double twilight = alt >= 0 ? 1.0 : std::max(0.0, 1.0 + alt / 6.0);
    double diffuse = 0.0;  // horizontal illuminance of the sky, lx
    switch (scene.sky) {
      case Sky::Clear: diffuse = 800.0 + 15500.0 * std::sqrt(s); break;
      case Sky::Intermediate: diffuse = 1000.0 + 24000.0 * std::sqrt(s); break;
      case Sky::Overcast:
      case Sky::Uniform: diffuse = 300.0 + 21000.0 * s; break;
    }
    // At 3 degrees below the horizon s is 0 and twilight 0.5, so a clear sky gives 800 * 0.5 = 400
    // lx; from 6 degrees down the sky is black.
    diffuse *= twilight;
    // Overcast and uniform skies get no beam even when withSun is set. The altitude must be
    // positive here, because the air mass formula raises alt + 6.07995, in degrees, to a
    // fractional power.
    if (scene.withSun && alt > 0.0 && (scene.sky == Sky::Clear || scene.sky == Sky::Intermediate)) {
      // Direct normal illuminance: the luminous solar constant through the air mass (Kasten-Young).
      const double m = 1.0 / (s + 0.50572 * std::pow(alt + 6.07995, -1.6364));
      // With the sun overhead m is about 1, which gives roughly 127500 * 0.81 = 103000 lx under a
      // clear sky and half of that under an intermediate one.
      m_sunNormal = 127500.0 * std::exp(-0.21 * m) * (scene.sky == Sky::Clear ? 1.0 : 0.5);
    }
    // Zenith luminance from the horizontal illuminance of the relative distribution.
    double integral = 0.0;
    // Midpoint sum over the sky dome of relative luminance times cos(z) and solid angle. For a
    // uniform sky it comes to about pi, so the zenith luminance is diffuse / pi. Relative reads
    // m_p and m_sunDir, which the initialiser list has already set.
    const int nz = 45, na = 90;
    for (int i = 0; i < nz; ++i) {
      const double z = (i + 0.5) * (kPi / 2) / nz;
      for (int j = 0; j < na; ++j) {
        const double az = (j + 0.5) * 2 * kPi / na;
        const Vec dir{std::sin(z) * std::sin(az), std::sin(z) * std::cos(az), std::cos(z)};
        integral += Relative(dir) * std::cos(z) * std::sin(z) * (kPi / 2 / nz) * (2 * kPi / na);
      }
    }
    m_zenith = integral > 0 ? diffuse / integral : 0.0;
    // The ground is a diffuse reflector of 0.2 lit by the sky and by the sun's horizontal share,
    // hence the division by pi. This must follow the calculation of m_sunNormal.
    m_ground = 0.2 * (diffuse + m_sunNormal * s) / kPi;
  }
  // Luminance seen looking in direction dir (unit, toward the source).
  double Luminance(Vec dir) const {
    if (dir.z <= 0.0) return m_ground;
    return m_zenith * Relative(dir);
  }
  double SunNormal() const { return m_sunNormal; }
  Vec SunDir() const { return m_sunDir; }

 private:
  // Luminance as a ratio to the zenith: straight up, chi equals zs and the quotient is 1. The
  // cosines are clamped because rounding can push a dot product just past 1, where acos returns
  // NaN.
  double Relative(Vec dir) const {
    const double cosZs = std::max(-1.0, std::min(1.0, m_sunDir.z));
    const double zs = std::acos(cosZs);
    const double chi = std::acos(std::max(-1.0, std::min(1.0, Dot(dir, m_sunDir))));
    return Indicatrix(m_p, chi) * Gradation(m_p, dir.z) / (Indicatrix(m_p, zs) * Gradation(m_p, 1.0));
  }
  SkyParameters m_p;
  Vec m_sunDir;
  double m_sunNormal = 0.0;
  double m_zenith = 0.0;
  double m_ground = 0.0;
};

// The Klems patch of a direction of travel through the window (y into the room).
int PatchOf(const AngleBasis& basis, Vec travel) {
  // travel must be a unit vector, since its y component is taken as the cosine of the angle from
  // the window normal. phi runs from east (+x) toward up (+z), matching the sampling in
  // LightThroughWindow. Callers treat a negative patch as no patch.
  const double theta = std::acos(std::max(-1.0, std::min(1.0, travel.y))) / kRad;
  double phi = std::atan2(travel.z, travel.x) / kRad;
  if (phi < 0) phi += 360.0;
  return basis.FindPatch(std::min(90.0, theta), phi);
}

struct Hit {
  int surface = -1;  // 0 floor, 1 ceiling, 2 window wall, 3 back wall, 4 east wall, 5 west wall
  Vec point;
  Vec normal;  // into the room
  bool window = false;
};

// The surface where a ray from a point inside the box leaves it: the nearest of the planes it
// moves toward (the box is convex, so no bounds test is needed).
Hit Trace(const Room& r, Vec origin, Vec dir) {
  Hit best;
  double tBest = 1e300;
  // Keeps the smallest non-negative distance. On a tie at an edge the plane tried first wins, so
  // floor and ceiling take precedence over walls.
  const auto tryPlane = [&](int id, double t, Vec normal) {
    if (t >= 0 && t < tBest) {
      tBest = t;
      best.surface = id;
      best.normal = normal;
    }
  };
  if (dir.z < 0) tryPlane(0, -origin.z / dir.z, {0, 0, 1});
  if (dir.z > 0) tryPlane(1, (r.height - origin.z) / dir.z, {0, 0, -1});
  if (dir.y < 0) tryPlane(2, -origin.y / dir.y, {0, 1, 0});
  if (dir.y > 0) tryPlane(3, (r.depth - origin.y) / dir.y, {0, -1, 0});
  if (dir.x > 0) tryPlane(4, (r.width / 2 - origin.x) / dir.x, {-1, 0, 0});
  if (dir.x < 0) tryPlane(5, (-r.width / 2 - origin.x) / dir.x, {1, 0, 0});
  // Reached with no plane when the direction is zero or the origin lies beyond every plane it
  // moves toward; the caller must test surface before using the point.
  if (best.surface < 0) return best;
  best.point = origin + dir * tBest;
  if (best.surface == 2) {
    const Vec& p = best.point;
    best.window = std::fabs(p.x) <= r.windowWidth / 2 && p.z >= r.sill && p.z <= r.sill + r.windowHeight;
  }
  return best;
}

double ReflectanceOf(const Room& r, int surface) {
  if (surface == 0) return r.floorReflectance;
  if (surface == 1) return r.ceilingReflectance;
  return r.wallReflectance;
}

// What the window sends into the room.
struct WindowLight {
  // Leaves out the unscattered sun beam, which is kept apart so that it can cast a sharp-edged
  // sunlit area instead of being spread over a whole patch.
  std::vector<double> luminance;  // per outgoing patch, cd/m2
  double beamIlluminance = 0.0;   // normal illuminance of the straight-through sun beam, lx
  Vec beamTravel;                 // its direction of travel
  double flux = 0.0;              // lm through the window
};

WindowLight LightThroughWindow(const Scene& scene, const Outdoors& out) {
  const AngleBasis& b = scene.glazing.basis;
  const DenseMatrix& tf = scene.glazing.tf;
  const int n = b.patchTotal;
  // Illuminance on the outside of the window from each incident patch (sky and ground).
  std::vector<double> incident(static_cast<std::size_t>(n), 0.0);
  for (int ring = 0; ring < b.ringCount; ++ring) {
    const double lo = b.GetRingLowerBound(ring) * kRad, hi = b.upperBounds[static_cast<std::size_t>(ring)] * kRad;
    const int count = b.patchCounts[static_cast<std::size_t>(ring)];
    const int first = b.GetRingFirstPatch(ring);
    const double width = 2 * kPi / count;
    const int st = 6, sp = 6;
    for (int k = 0; k < count; ++k) {
      double e = 0.0;
      for (int i = 0; i < st; ++i) {
        const double th = lo + (i + 0.5) * (hi - lo) / st;
        for (int j = 0; j < sp; ++j) {
          // Patch k is centred on k * width: with 8 patches in a ring, patch 0 spans -22.5 to 22.5
          // degrees. A ring of one patch covers the full circle.
          const double ph = (count == 1 ? 0.0 : k * width - width / 2) + (j + 0.5) * width / sp;
          const Vec travel{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
          // travel points into the room, so it is reversed to look up the luminance of the source.
          // The cosine makes this illuminance on the window plane, not on a plane facing the
          // source.
          e += out.Luminance(travel * -1.0) * std::sin(th) * std::cos(th) * ((hi - lo) / st) * (width / sp);
        }
      }
      incident[static_cast<std::size_t>(first + k)] = e;
    }
  }
  WindowLight w;
  w.luminance.assign(static_cast<std::size_t>(n), 0.0);
  for (int o = 0; o < n; ++o) {
    double l = 0.0;
    // Rows are outgoing patches and columns incident ones. Both are numbered by direction of
    // travel, so the diagonal is light that goes straight on.
    for (int i = 0; i < n; ++i) l += tf.At(o, i) * incident[static_cast<std::size_t>(i)];
    w.luminance[static_cast<std::size_t>(o)] = l;
  }
  const Vec travel = out.SunDir() * -1.0;
  // The sun counts only when its light travels into the room; a sun behind the window wall adds
  // nothing.
  if (out.SunNormal() > 0 && travel.y > 1e-9) {
    const int is = PatchOf(b, travel);
    if (is >= 0) {
      const double onWindow = out.SunNormal() * travel.y;
      // Sunlight scattered into other patches becomes luminance; the diagonal entry is skipped
      // because it forms the beam below, and adding it here would count it twice.
      for (int o = 0; o < n; ++o)
        if (o != is) w.luminance[static_cast<std::size_t>(o)] += tf.At(o, is) * onWindow;
      // Matrix entry times lambda, the patch's projected solid angle, gives the straight-through
      // transmittance. With a product of 0.8, 80000 lx of sun leaves a beam of 64000 lx, still
      // measured normal to the beam.
      w.beamIlluminance = out.SunNormal() * tf.At(is, is) * b.lambdas[static_cast<std::size_t>(is)];
      w.beamTravel = travel;
    }
  }
  const Room& r = scene.room;
  const double area = r.windowWidth * r.windowHeight;
  // Luminance times projected solid angle times area is the flux of each patch in lumens. The beam
  // is added separately, with travel.y converting its normal illuminance to the window plane.
  for (int o = 0; o < n; ++o) w.flux += w.luminance[static_cast<std::size_t>(o)] * b.lambdas[static_cast<std::size_t>(o)] * area;
  w.flux += w.beamIlluminance * w.beamTravel.y * area;
  return w;
}

// Illuminance at a room point from the window (sky, scattered sun and the beam).
double DirectIlluminance(const Scene& scene, const WindowLight& w, Vec p, Vec n) {
  const Room& r = scene.room;
  const int nx = std::max(1, scene.windowSamples);
  // The row count follows the window's proportions to keep cells nearly square: 16 columns on a
  // window twice as wide as high give 8 rows.
  const int nz = std::max(1, static_cast<int>(std::lround(nx * r.windowHeight / r.windowWidth)));
  const double dx = r.windowWidth / nx, dz = r.windowHeight / nz, dA = dx * dz;
  double e = 0.0;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      const Vec s{-r.windowWidth / 2 + (i + 0.5) * dx, 0.0, r.sill + (j + 0.5) * dz};
      const Vec d = p - s;
      const double dist = Length(d);
      if (dist < 1e-6) continue;
      const Vec t = d * (1.0 / dist);
      const double cosW = t.y, cosP = -Dot(n, t);
      // Drops sources that do not face the point or lie behind its surface. Points on the window
      // wall have cosW = 0, so they receive only the interreflected light that Render adds.
      if (cosW <= 0 || cosP <= 0) continue;
      const int o = PatchOf(scene.glazing.basis, t);
      if (o < 0) continue;
      e += w.luminance[static_cast<std::size_t>(o)] * cosW * cosP * dA / (dist * dist);
    }
  }
  if (w.beamIlluminance > 0) {
    const Vec toSun = w.beamTravel * -1.0;
    const double cosP = Dot(n, toSun);
    if (cosP > 0 && toSun.y < 0 && p.y > 1e-9) {
      // Goes back along the beam to the window plane: with p.y = 2 and toSun.y = -0.5 the factor
      // is 4. The tests above keep the divisor negative and the factor positive.
      const Vec q = p + toSun * (-p.y / toSun.y);
      if (std::fabs(q.x) <= r.windowWidth / 2 && q.z >= r.sill && q.z <= r.sill + r.windowHeight)
        e += w.beamIlluminance * cosP;
    }
  }
  return e;
}

// Hue falls from 240 to 0 degrees over four decades: 1000 lx gives t = 0.5 and hue 120, green.
// Values outside the scale take its end colours, and negative input is black.
QRgb FalseColour(double lux) {
  if (lux < 0) return qRgb(0, 0, 0);
  // Log scale from 10 to 100000 lx: blue, cyan, green, yellow, red.
  const double t = std::max(0.0, std::min(1.0, (std::log10(std::max(lux, 1e-3)) - 1.0) / 4.0));
  const double h = (1.0 - t) * 240.0;
  return QColor::fromHsvF(static_cast<float>(h / 360.0), 1.0f, 1.0f).rgb();
}

}  // namespace

// Fourier series in the angle of the year, converted from radians to degrees; day 1 is 1 January.
// Day 172 gives about 23.45.
double Declination(int n) {
  const double g = 2 * kPi * (n - 1) / 365.0;
  return (0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
          0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g)) / kRad;
}

// Minutes by which solar time runs ahead of clock time; negative means the sun is late. Day 1
// gives about -2.9.
double EquationOfTime(int n) {
  const double g = 2 * kPi * (n - 1) / 365.0;
  return 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) - 0.014615 * std::cos(2 * g) -
                   0.040849 * std::sin(2 * g));
}

// Counts a 365-day year, so 1 March is day 60 in every year. The month is clamped to keep the
// table index in range; the day is not checked.
int DayOfYear(int month, int day) {
  static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kBefore[std::max(1, std::min(12, month)) - 1] + day;
}

SunPosition SunFromTime(int month, int day, double hour, double latitude, double longitude) {
  const int n = DayOfYear(month, day);
  // The clock is taken to follow the nearest multiple of 15 degrees, with longitude positive to
  // the west. At 122.4 the meridian is 120 and solar time lags by 2.4 / 15 = 0.16 hours.
  const double meridian = 15.0 * std::round(longitude / 15.0);
  const double solarTime = hour + EquationOfTime(n) / 60.0 + (meridian - longitude) / 15.0;
  const double w = 15.0 * (solarTime - 12.0) * kRad;
  const double d = Declination(n) * kRad, f = latitude * kRad;
  const double up = std::sin(f) * std::sin(d) + std::cos(f) * std::cos(d) * std::cos(w);
  SunPosition s;
  s.altitude = std::asin(std::max(-1.0, std::min(1.0, up))) / kRad;
  // The hour angle w is negative before noon, so east is positive in the morning. atan2 of east
  // over south then yields the azimuth convention that TowardSun expects.
  const double east = -std::cos(d) * std::sin(w);
  const double south = std::sin(f) * std::cos(d) * std::cos(w) - std::cos(f) * std::sin(d);
  s.azimuth = std::atan2(east, south) / kRad;
  return s;
}

// Reads the arguments left to right with i at the next unread one, and returns the first error as
// text. Fields read before an error stay filled, so the request is usable only after an empty
// answer. Room, detail and view names are stored without being checked.
std::string ParseArguments(const std::vector<std::string>& a, Request& r) {
  std::size_t i = 0;
  // Only the very first argument can introduce a script, so the same "-c" later on is still read
  // as the overcast sky type.
  if (a.size() >= 2 && (a[0] == "-c" || a[0] == "/c")) {
    r.script = a[1];
    i = 2;
  }
  const auto need = [&](std::size_t k) { return i + k <= a.size(); };
  if (!need(1)) return "no BSDF file given";
  r.bsdfPath = a[i++];
  if (!need(1)) return "no sun position given (angle ALT AZ or time MONTH DAY HOUR LAT LON)";
  const std::string mode = a[i++];
  if (mode == "angle") {
    if (!need(2)) return "angle needs the solar altitude and azimuth";
    if (!ParseNumber(a[i], r.altitude) || r.altitude < -90 || r.altitude > 90)
      return "solar altitude '" + a[i] + "' is not a number from -90 to 90";
    if (!ParseNumber(a[i + 1], r.azimuth) || r.azimuth < -360 || r.azimuth > 360)
      return "solar azimuth '" + a[i + 1] + "' is not a number from -360 to 360";
    i += 2;
  } else if (mode == "time") {
    if (!need(5)) return "time needs month, day, hour, latitude and longitude";
    double m = 0, d = 0;
    if (!ParseNumber(a[i], m) || m != std::floor(m) || m < 1 || m > 12) return "month '" + a[i] + "' is not 1 to 12";
    if (!ParseNumber(a[i + 1], d) || d != std::floor(d) || d < 1 || d > 31) return "day '" + a[i + 1] + "' is not 1 to 31";
    if (!ParseNumber(a[i + 2], r.hour) || r.hour < 0 || r.hour > 24) return "hour '" + a[i + 2] + "' is not 0 to 24";
    if (!ParseNumber(a[i + 3], r.latitude) || r.latitude < -90 || r.latitude > 90)
      return "latitude '" + a[i + 3] + "' is not -90 to 90";
    if (!ParseNumber(a[i + 4], r.longitude) || r.longitude < -360 || r.longitude > 360)
      return "longitude '" + a[i + 4] + "' is not -360 to 360";
    r.month = static_cast<int>(m);
    r.day = static_cast<int>(d);
    r.byTime = true;
    i += 5;
  } else {
    return "sun position '" + mode + "' is neither angle nor time";
  }
  if (a.size() - i != 5) return "expected SKY ROOM DETAIL VIEW IMAGE after the sun position";
  r.skyType = a[i];
  r.room = a[i + 1];
  r.detail = a[i + 2];
  r.view = a[i + 3];
  r.imageName = a[i + 4];
  bool sun = false;
  static const char* kSkies[] = {"+s", "-s", "-c", "+i", "-i", "-u"};
  // SkyOf maps unknown text to an overcast sky, so a mistyped sky has to be caught here.
  if (std::none_of(std::begin(kSkies), std::end(kSkies), [&](const char* s) { return r.skyType == s; }))
    return "unknown sky type '" + r.skyType + "'";
  (void)SkyOf(r.skyType, &sun);
  // WriteImages appends its suffixes to this name and joins it to the results folder; a path
  // separator would move the files out of that folder.
  if (r.imageName.empty() || r.imageName == "." || r.imageName == ".." ||
      r.imageName.find_first_of("/\\") != std::string::npos)
    return "image name '" + r.imageName + "' is not a plain file name";
  return "";
}

bool LookUpRoom(const std::string& name, Room& room) {
  if (name == "SimpleRoom") {
    room = Room{};
    return true;
  }
  return false;
}

// Sets the image width in pixels and the number of window columns summed per point. Both raise the
// cost of Render: High has 400 * 400 pixels with 24 columns each. An unknown name leaves the scene
// unchanged.
bool ApplyDetail(const std::string& detail, Scene& scene) {
  if (detail == "Low") scene.imageSize = 120, scene.windowSamples = 10;
  else if (detail == "Medium") scene.imageSize = 240, scene.windowSamples = 16;
  else if (detail == "High") scene.imageSize = 400, scene.windowSamples = 24;
  else return false;
  return true;
}

bool KnownView(const std::string& view) { return view == "Fisheye" || view == "Plan"; }

// The sign tells whether the sun shines and the letter which sky it is. withSun may be null when
// only the sky is wanted.
Sky SkyOf(const std::string& t, bool* withSun) {
  if (withSun) *withSun = !t.empty() && t[0] == '+';
  if (t == "+s" || t == "-s") return Sky::Clear;
  if (t == "+i" || t == "-i") return Sky::Intermediate;
  if (t == "-u") return Sky::Uniform;
  return Sky::Overcast;
}

std::string ReadGlazing(const std::string& path, Glazing& out) {
  BsdfXmlFile file;
  const int rc = ReadBsdfXmlFile(path, file);
  if (rc != 0) return "cannot read the BSDF file '" + path + "' (error " + std::to_string(rc) + ")";
  const BsdfXmlBlock* block = file.Find(kBsdfVisible, kBsdfTransmissionFront);
  if (!block) return "the BSDF file '" + path + "' has no visible front transmittance";
  const int n = file.basis.patchTotal;
  // LightThroughWindow indexes the matrix by patch number on both sides, so it must be square and
  // exactly as large as the basis.
  if (n <= 0 || block->matrix.Rows() != n || block->matrix.Columns() != n)
    return "the visible front transmittance of '" + path + "' does not match its angle basis";
  if (file.basis.thetas.empty() || !IsNormalPatch(file.basis.thetas[0], file.basis.patchCounts[0]))
    return "the angle basis of '" + path + "' does not start with the normal patch";
  for (int i = 0; i < n * n; ++i)
    if (!std::isfinite(block->matrix.Data()[i]) || block->matrix.Data()[i] < 0)
      return "the visible front transmittance of '" + path + "' holds a value that is not a non-negative number";
  // The output is written only after every check has passed, so a failed read leaves the earlier
  // glazing in place.
  out.basis = file.basis;
  out.tf = block->matrix;
  return "";
}

Image Render(const Scene& scene) {
  const Room& r = scene.room;
  const Outdoors out(scene);
  const WindowLight w = LightThroughWindow(scene, out);
  // Interreflected light, spread evenly over the room's surfaces (split flux).
  const double aFloor = r.width * r.depth, aWalls = 2 * (r.width + r.depth) * r.height;
  const double area = 2 * aFloor + aWalls;
  const double rho = (aFloor * r.floorReflectance + aFloor * r.ceilingReflectance + aWalls * r.wallReflectance) / area;
  // Sum of all later reflections, rho + rho^2 + ..., spread over the total area: 3000 lm with rho
  // 0.5 and 100 m2 gives 30 lx. The mean reflectance must stay below 1.
  const double indirect = w.flux * rho / (area * (1.0 - rho));

  Image img;
  const bool plan = scene.view == "Plan";
  img.width = scene.imageSize;
  img.height = plan ? static_cast<int>(std::lround(scene.imageSize * r.depth / r.width)) : scene.imageSize;
  // -1 marks pixels without a value: both arrays keep it outside the fisheye circle, and window
  // pixels keep it in illuminance, which WriteImages uses to choose their colour.
  img.luminance.assign(static_cast<std::size_t>(img.width * img.height), -1.0);
  img.illuminance.assign(img.luminance.size(), -1.0);
  // The viewpoint is on the room's centre line, 0.5 m in front of the back wall and 1.2 m above
  // the floor.
  const Vec eye{0.0, r.depth - 0.5, 1.2};
  for (int row = 0; row < img.height; ++row) {
    for (int col = 0; col < img.width; ++col) {
      Hit hit;
      if (plan) {
        // Seen from above with the window at the top and east on the left.
        hit.surface = 0;
        hit.point = {r.width / 2 - (col + 0.5) * r.width / img.width, (row + 0.5) * r.depth / img.height, 0.0};
        hit.normal = {0, 0, 1};
      } else {
        const double u = 2.0 * (col + 0.5) / img.width - 1.0, v = 1.0 - 2.0 * (row + 0.5) / img.height;
        const double rr = std::sqrt(u * u + v * v);
        if (rr > 1.0) continue;
        // Equidistant fisheye: the angle from the view axis grows with the distance from the
        // centre. The image's right is west (-x): the view looks south at the window.
        const double psi = rr * kPi / 2;
        // At the exact centre rr is 0 and the direction around the axis is undefined; any unit
        // pair works because sin(psi) is 0 there.
        const double cb = rr > 0 ? u / rr : 1.0, sb = rr > 0 ? v / rr : 0.0;
        const Vec dir{-std::sin(psi) * cb, -std::cos(psi), std::sin(psi) * sb};
        hit = Trace(r, eye, dir);
        if (hit.surface < 0) continue;
        if (hit.window) {
          // The patch is that of light travelling from the window to the eye, the reverse of the
          // viewing ray. The pixel shows its luminance directly; the beam is not drawn.
          const int o = PatchOf(scene.glazing.basis, dir * -1.0);
          img.luminance[static_cast<std::size_t>(row * img.width + col)] =
              o < 0 ? 0.0 : w.luminance[static_cast<std::size_t>(o)];
          continue;
        }
      }
      const double e = DirectIlluminance(scene, w, hit.point, hit.normal) + indirect;
      const std::size_t k = static_cast<std::size_t>(row * img.width + col);
      img.illuminance[k] = e;
      // A diffuse surface has luminance reflectance * E / pi: 314 lx on a reflectance of 0.5 gives
      // about 50 cd/m2.
      img.luminance[k] = ReflectanceOf(r, hit.surface) * e / kPi;
    }
  }
  return img;
}

std::string WriteImages(const Image& img, const std::string& folder, const std::string& name) {
  QImage standard(img.width, img.height, QImage::Format_RGB32);
  const int legend = 70;
  // The extra 70 columns hold the lux scale, and the minimum height of 120 leaves room for its
  // labels beside a shallow plan.
  QImage falseColour(img.width + legend, std::max(img.height, 120), QImage::Format_RGB32);
  falseColour.fill(qRgb(255, 255, 255));
  for (int row = 0; row < img.height; ++row) {
    for (int col = 0; col < img.width; ++col) {
      const std::size_t k = static_cast<std::size_t>(row * img.width + col);
      const double l = img.luminance[k];
      // Gamma 2.2 encoding with kWhiteLuminance as full white: half of that luminance gives grey
      // 186, and anything brighter is clipped to 255.
      const int g = l <= 0 ? 0 : static_cast<int>(std::lround(255.0 * std::min(1.0, std::pow(l / kWhiteLuminance, 1 / 2.2))));
      standard.setPixel(col, row, qRgb(g, g, g));
      falseColour.setPixel(col, row, img.illuminance[k] >= 0 ? FalseColour(img.illuminance[k]) : qRgb(g / 2, g / 2, g / 2));
    }
  }
  {
    // The enclosing braces destroy the painter, which ends painting before the image is scaled and
    // saved.
    QPainter p(&falseColour);
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    p.setFont(font);
    const int top = 14, bottom = falseColour.height() - 8, x = img.width + 6;
    for (int y = top; y <= bottom; ++y) {
      // t runs from 1 at the top to 0 at the bottom, and 10^(1 + 4t) undoes the scale in
      // FalseColour, so the bar shows 100000 lx down to 10 lx.
      const double t = 1.0 - double(y - top) / (bottom - top);
      p.setPen(QColor::fromRgb(FalseColour(std::pow(10.0, 1.0 + 4.0 * t))));
      p.drawLine(x, y, x + 14, y);
    }
    p.setPen(Qt::black);
    p.drawText(x, 10, "lux");
    const char* labels[] = {"10", "100", "1000", "10k", "100k"};
    for (int i = 0; i <= 4; ++i) {
      const int y = bottom - i * (bottom - top) / 4;
      p.drawLine(x + 14, y, x + 18, y);
      p.drawText(x + 21, y + 4, labels[i]);
    }
  }
  QDir dir(QString::fromStdString(folder));
  if (!dir.mkpath(".")) return "cannot make the results folder '" + folder + "'";
  const QString base = dir.filePath(QString::fromStdString(name));
  const auto thumb = [](const QImage& i) { return i.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation); };
  // Saves four files and stops at the first failure, so earlier ones may already be on disk.
  // Thumbnails fit within 64 by 64 pixels and keep their proportions: a 310 by 240 image becomes
  // about 64 by 50.
  if (!standard.save(base + ".bmp", "BMP") || !falseColour.save(base + "_f.bmp", "BMP") ||
      !thumb(standard).save(base + "_thumb.bmp", "BMP") || !thumb(falseColour).save(base + "_f_thumb.bmp", "BMP"))
    return "cannot write the images of '" + name + "' into '" + folder + "'";
  return "";
}

}  // namespace lumivex
