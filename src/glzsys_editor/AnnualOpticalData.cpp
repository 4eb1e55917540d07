/*
 * Works out where the sun stands for a month and hour and reads one optical quantity of a glazing
 * system for that direction. ComputeGrid first reduces a matrix to one value per column with
 * WeightedColumnSums, then asks HourlyOpticalValue for each month and hour; that call chains
 * SolarAltitude, RelativeSolarAzimuth and InterpolateOnBasis. The value kNoSun travels between the
 * sun functions as a marker and ends as an optical value of 0. The last two functions compare
 * stored angular data with a system's record and keep no state of their own.
 */
#include "glzsys_editor/AnnualOpticalData.h"

#include "base/Preferences.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "platform/dao/DaoException.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRad = 0.017453292519944444;
constexpr double kDeg = 57.29577951307855;
constexpr double kHourAngle = 0.26179938779916667;  // 15 degrees per hour

// The 1e-4 term decides here, as the relative term is tiny near zero: 0.00005 counts as zero and
// 0.001 does not.
bool NearlyZero(double x) { return std::fabs(x) <= 5e-5 * std::fabs(x) + 1e-4; }
// The tolerance grows with the first argument: for a = 0.5 it is 0.000025 + 0.0001 = 0.000125.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 5e-5 * std::fabs(a) + 1e-4; }

// The value of one ring at azimuth phi (degrees), linear between its patches, wrapping at 360.
double RingValue(int ring, double phi, const std::vector<int>& nPhis, const std::vector<double>& values) {
  // The values of all rings lie end to end, so a ring starts at the sum of the patch counts before
  // it.
  int first = 0;
  for (int r = 0; r < ring; ++r) first += nPhis[static_cast<std::size_t>(r)];
  const int n = nPhis[static_cast<std::size_t>(ring)];
  if (n <= 0) return 0.0;
  const double delta = 360.0 / n;
  // With 8 patches delta is 45, so phi = 100 gives k = 2 and a weight of 10 / 45 = 0.22 toward
  // patch 3.
  int k = static_cast<int>(phi / delta);
  if (k >= n) k = 0;
  if (k < 0) k = 0;
  const int next = k == n - 1 ? first : first + k + 1;
  const auto at = [&](int i) {
    // An index past the end reads as 0, so a value list shorter than the basis is tolerated.
    return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0;
  };
  const double v = at(first + k);
  return v + (at(next) - v) * (phi - k * delta) / delta;
}

}  // namespace

double MonthlyDeclination(int month) {
  static const double kTable[12] = {-20, -10.8, 0, 11.6, 20, 23.45, 20, 11.6, 0, -10.8, -20, -23.45};
  if (month < 1 || month > 12) return 0.0;
  return kTable[month - 1];
}

std::vector<double> WeightedColumnSums(const DenseMatrix& matrix, const AngleBasis& basis) {
  std::vector<double> sums(static_cast<std::size_t>(std::max(0, matrix.Columns())), 0.0);
  // The shorter of the two lengths bounds the sum, so neither the matrix nor the lambdas are read
  // past their end.
  const int rows = std::min(matrix.Rows(), static_cast<int>(basis.lambdas.size()));
  for (int i = 0; i < matrix.Columns(); ++i) {
    double s = 0.0;
    for (int j = 0; j < rows; ++j) s += matrix.At(j, i) * basis.lambdas[static_cast<std::size_t>(j)];
    sums[static_cast<std::size_t>(i)] = s;
  }
  return sums;
}

double SolarAltitude(double hour, int month, double latitude) {
  const double delta = MonthlyDeclination(month);
  double d = 0.0;
  // d is the hour of sunrise. At latitude 75 a declination of 20 adds up to 95, so the sun stays
  // up and d is 0; a declination of -20 differs by 95, so it stays down, d is 12 and the day
  // length becomes 0.
  if (std::fabs(delta + latitude) >= 90.0) {
    d = 0.0;
  } else if (std::fabs(latitude - delta) >= 90.0) {
    d = 12.0;
  } else {
    double x = std::tan(delta * kRad) * std::tan(latitude * kRad);
    x = std::max(-1.0, std::min(1.0, x));
    // The factor is 12 / pi, hours per radian. Declination 20 at latitude 38 gives x = 0.284 and
    // sunrise at about 4.9, a day of about 14.2 hours.
    d = std::acos(x) * 3.8197186342052367;
  }
  const double dayLength = 2.0 * (12.0 - d);
  if (NearlyZero(dayLength)) return kNoSun;
  const double fromNoon = std::fabs(12.0 - hour);
  if (fromNoon > dayLength / 2.0) return 0.0;
  const double s = std::sin(latitude * kRad) * std::sin(delta * kRad) +
                   std::cos(latitude * kRad) * std::cos(delta * kRad) * std::cos(fromNoon * kHourAngle);
  // Rounding can push the sine slightly past 1, where asin would give NaN.
  return std::asin(std::max(-1.0, std::min(1.0, s))) * kDeg;
}

double SolarAzimuth(double hour, int month, double latitude) {
  const double alpha = SolarAltitude(hour, month, latitude);
  if (NearlyZero(alpha) || alpha < -98.999) return kNoSun;
  const double delta = MonthlyDeclination(month);
  // Noon is settled apart: the sun stands south (0) or, when the declination exceeds the latitude,
  // north (180). With the sun overhead the division by the cosine of the altitude below would be
  // by zero.
  if (hour == 12.0) return latitude - delta < 0 ? 180.0 : 0.0;
  const double fromNoon = std::fabs(12.0 - hour);
  double x = (std::cos(latitude * kRad) * std::sin(delta * kRad) -
              std::cos(delta * kRad) * std::sin(latitude * kRad) * std::cos(fromNoon * kHourAngle)) /
             std::cos(alpha * kRad);
  if (std::fabs(x - 1.0) <= 5e-5 * std::fabs(x) + 1e-8) x = 1.0;
  if (std::fabs(x + 1.0) <= 5e-5 * std::fabs(x) + 1e-8) x = -1.0;
  x = std::max(-1.0, std::min(1.0, x));
  // acos loses the side, so the hour restores it: the expression lies in -180..0 and is negated
  // before noon, which makes the morning positive.
  const double a = std::acos(x) * kDeg - 180.0;
  return hour < 12.0 ? -a : a;
}

double RelativeSolarAzimuth(double hour, int month, double latitude, double surfaceAzimuth) {
  const double alpha = SolarAltitude(hour, month, latitude);
  if (NearlyZero(alpha) || alpha < -98.0) return kNoSun;
  const double h = std::fabs(surfaceAzimuth - SolarAzimuth(hour, month, latitude));
  // Azimuths may lie more than half a turn apart: a surface at 150 and the sun at -100 differ by
  // 250, which folds to 110.
  return h > 180.0 ? 360.0 - h : h;
}

double InterpolateOnBasis(double a, double b, const std::vector<double>& thetas, const std::vector<int>& nPhis,
                          const std::vector<double>& values) {
  if (std::fabs(a) > 90.0 || std::fabs(b) > 90.0) return 0.0;
  if (thetas.empty() || nPhis.size() < thetas.size()) return 0.0;
  const double ar = a * kRad;
  const double br = b * kRad;
  const double cb = std::cos(ar) * std::sin(br);
  // s is the squared sine of the angle from the window's normal. For a = 30 and b = 45 it is 0.25
  // + 0.375 = 0.625, so theta is about 52.2. When s reaches 1 theta keeps its 90, which avoids a
  // division by zero.
  const double s = std::sin(ar) * std::sin(ar) + cb * cb;
  double theta = 90.0;
  if (s < 1.0) theta = std::atan(std::sqrt(s) / std::sqrt(1.0 - s)) * kDeg;
  double phi;
  if (NearlyZero(cb)) {
    phi = NearlyZero(a) ? 0.0 : (a > 0 ? 270.0 : 90.0);
  } else {
    phi = std::atan(std::sin(ar) / cb) * kDeg;
  }
  // atan covers only half a turn, so for b > 0 the sign of a picks the quadrant: a = 30, b = 45
  // gives 39.2 + 180 = 219.2.
  if (b > 0) {
    if (a > 0) phi += 180.0;
    else if (a < 0) phi -= 180.0;
  }
  if (!NearlyZero(phi) && phi < 0) phi += 360.0;
  if (phi >= 360.0) phi -= 360.0;
  if (phi < 0) phi = 0.0;

  const int rings = static_cast<int>(thetas.size());
  // Finds the first ring beyond theta and pairs it with the one before. Below the first ring or
  // past the last, lo and hi are the same ring, and the equality test further down returns its
  // value before dividing by zero.
  int i = 0;
  while (i < rings && !(thetas[static_cast<std::size_t>(i)] > theta)) ++i;
  const int lo = std::max(0, i - 1);
  const int hi = i == rings ? i - 1 : i;
  const double thetaLo = thetas[static_cast<std::size_t>(lo)];
  const double thetaHi = thetas[static_cast<std::size_t>(hi)];
  const double lower = RingValue(lo, phi, nPhis, values);
  if (NearlyEqual(thetaLo, thetaHi)) return lower;
  const double upper = RingValue(hi, phi, nPhis, values);
  return lower + (upper - lower) * (theta - thetaLo) / (thetaHi - thetaLo);
}

double HourlyOpticalValue(double hour, int month, double latitude, double surfaceAzimuth, double tiltComplement,
                          const std::vector<double>& thetas, const std::vector<int>& nPhis,
                          const std::vector<double>& values) {
  const double alpha = SolarAltitude(hour, month, latitude);
  if (NearlyZero(alpha) || alpha < -98.0) return 0.0;
  // For a vertical window tiltComplement is 90, so e is the sun's altitude itself.
  const double e = 90.0 - tiltComplement + alpha;
  if (e < -98.0) return 0.0;
  return InterpolateOnBasis(e, RelativeSolarAzimuth(hour, month, latitude, surfaceAzimuth), thetas, nPhis, values);
}

const char* AnnualGraphTypeName(int type) {
  static const char* kNames[kAnnualGraphTypes] = {
      "Transmitted Visible Light - front surface", "Transmitted Solar Energy - front surface",
      "Reflected Visible Light - front surface",   "Reflected Solar Energy - front surface",
      "Transmitted Visible Light - back surface",  "Transmitted Solar Energy - back surface",
      "Reflected Visible Light - back surface",    "Reflected Solar Energy - back surface"};
  return type >= 0 && type < kAnnualGraphTypes ? kNames[type] : "";
}

const DenseMatrix* AnnualGraphMatrix(const SpectrallyAveragedCsvReader::FileData& data, int type) {
  const DenseMatrix* m = nullptr;
  switch (type) {
    case kGraphTvisFront: m = &data.visible.Tf; break;
    case kGraphTsolFront: m = &data.solar.Tf; break;
    case kGraphRvisFront: m = &data.visible.Rf; break;
    case kGraphRsolFront: m = &data.solar.Rf; break;
    case kGraphTvisBack: m = &data.visible.Tb; break;
    case kGraphTsolBack: m = &data.solar.Tb; break;
    case kGraphRvisBack: m = &data.visible.Rb; break;
    case kGraphRsolBack: m = &data.solar.Rb; break;
    default: return nullptr;
  }
  return m->HasStorage() ? m : nullptr;
}

std::vector<std::vector<double>> AnnualGraphData::ComputeGrid(const DenseMatrix& matrix, const AngleBasis& b,
                                                              int m0, int m1, int h0, int h1) const {
  // The column sums do not depend on the hour, so they are made once for the whole grid.
  const std::vector<double> v = WeightedColumnSums(matrix, b);
  std::vector<std::vector<double>> grid;
  for (int month = m0; month <= m1; ++month) {
    std::vector<double> row;
    // Turns the compass orientation into degrees from south, positive toward east, as SolarAzimuth
    // counts: 90 (east) stays 90, 180 (south) becomes 0 and 30 becomes 150.
    for (int hour = h0; hour <= h1; ++hour)
      row.push_back(HourlyOpticalValue(hour, month, latitude, 180.0 - orientation, 180.0 - tilt, b.thetas,
                                       b.patchCounts, v));
    grid.push_back(std::move(row));
  }
  return grid;
}

std::vector<std::vector<double>> AnnualGraphData::ComputeGrid(int type) const {
  if (!data) return {};
  const DenseMatrix* m = AnnualGraphMatrix(*data, type);
  if (!m) return {};
  return ComputeGrid(*m, basis, firstMonth, lastMonth, firstHour, lastHour);
}

std::string GraphFooterVersion(const std::string& fileVersion) {
  std::string s;
  for (char c : fileVersion)
    if (c != ' ') s += c;
  // "1. 2. 3. 4" gives "1.2.3"; a text without a dot comes back whole.
  const auto dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

bool AngularDataMatchesLayers(CGlzSysRS& record, const AngularData& data) {
  if (data.headerItems.empty()) return data.basisType == thePreferences.MatrixBasis;
  return record.GetShadeBSDFPaths() == data.headerItems;
}

bool AngularDataMatchesResults(CGlzSysRS& record, const AngularData& data) {
  if (!data.identifying) return false;
  const AngularDataIdentifying& d = *data.identifying;
  std::vector<double> absorptances;
  try {
    CGlassListRS layer(record.m_pDatabase);
    layer.m_strFilter = "ParentID=" + std::to_string(record.m_ID);
    layer.Open();
    for (int i = 0; i < record.m_NLayers; ++i) {
      // A layer without a row, like a database error below, counts as a mismatch rather than
      // reaching the caller.
      if (!layer.FindOrAddLayer(record.m_ID, i, 0, true)) return false;
      absorptances.push_back(layer.m_AbsSol);
    }
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
  if (d.layerAbsorptances.size() != absorptances.size()) return false;
  // The two arrays are compared by position, so their entries must keep the same order.
  const double mine[] = {record.m_Tvis, record.m_Routvis, record.m_Rinvis, record.m_Tsol, record.m_Routsol, record.m_Rinsol};
  const double theirs[] = {d.Tvis, d.Rfvis, d.Rbvis, d.Tsol, d.Rfsol, d.Rbsol};
  for (int i = 0; i < 6; ++i)
    if (!NearlyEqual(mine[i], theirs[i])) return false;
  for (std::size_t i = 0; i < absorptances.size(); ++i)
    if (!NearlyEqual(absorptances[i], d.layerAbsorptances[i])) return false;
  return NearlyEqual(record.m_Tdw_K, d.TdwK) && NearlyEqual(record.m_Tdw_ISO, d.TdwIso) && NearlyEqual(record.m_Tuv, d.Tuv);
}
