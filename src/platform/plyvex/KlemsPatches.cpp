/*
 * Checks a caller's angle basis and turns it into patches with centre directions and projected
 * solid angles. BuildPatchSet rejects faulty arrays before it touches its output, then takes the
 * ring limits from RingBounds and fills the per-patch vectors ring by ring, so one index serves
 * them all. PatchDirection reads such a finished set and relies on its checked thetas.
 */
#include "platform/plyvex/KlemsPatches.h"

#include <cmath>

namespace plyvex::detail {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

double SinSquared(double degrees) {
  const double s = std::sin(degrees * kDegree);
  return s * s;
}

// Smallest angle between two azimuths, degrees.
double AzimuthDistance(double a, double b) {
  // Azimuths 350 and 10 differ by 340, which folds to 20; 360 and 0 count as equal.
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}
}  // namespace

void RingBounds(const std::vector<double>& thetas, std::vector<double>& lower, std::vector<double>& upper) {
  const std::size_t rings = thetas.size();
  lower.assign(rings, 0.0);
  upper.assign(rings, 90.0);
  bool centred = true;
  for (std::size_t j = 0; j + 1 < rings; ++j) {
    lower[j] = j == 0 ? 0.0 : upper[j - 1];
    upper[j] = j == 0 ? (thetas[0] + thetas[1]) / 2.0 : 2.0 * thetas[j] - lower[j];
    // Centres 0, 10, 20 give ring ends 5, 15, 90. Centres 0, 10, 12 would put the second end at
    // 15, past the next centre, so all bounds are redone as 5, 11, 90.
    if (!(upper[j] > thetas[j] && upper[j] < thetas[j + 1])) centred = false;
  }
  if (rings > 1) lower[rings - 1] = upper[rings - 2];
  if (centred) return;
  for (std::size_t j = 0; j < rings; ++j) {
    lower[j] = j == 0 ? 0.0 : (thetas[j - 1] + thetas[j]) / 2.0;
    upper[j] = j + 1 == rings ? 90.0 : (thetas[j] + thetas[j + 1]) / 2.0;
  }
}

int BuildPatchSet(int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis,
                  const BasisCodes& codes, PatchSet& out) {
  if (ringCount <= 0 || phisPerRing == nullptr || ringThetas == nullptr || patchPhis == nullptr)
    return codes.ringCount;
  std::vector<double> thetas(ringThetas, ringThetas + ringCount);
  if (thetas[0] != 0.0) return codes.normal;
  for (int j = 0; j < ringCount; ++j) {
    // The comparisons are negated so that NaN is rejected too.
    if (!(thetas[j] >= 0.0 && thetas[j] < 90.0)) return codes.thetaRange;
    if (j > 0 && !(thetas[j] > thetas[j - 1])) return codes.thetaRange;
    if (phisPerRing[j] < 1 || phisPerRing[j] > codes.maxPhiCount) return codes.phiCount;
  }
  int count = 0;
  for (int j = 0; j < ringCount; ++j) count += phisPerRing[j];
  for (int p = 0; p < count; ++p) {
    const double phi = patchPhis[p];
    const bool high = codes.phiBelow360 ? !(phi < 360.0) : !(phi <= 360.0);
    if (!(phi >= 0.0) || high) return codes.phiRange;
  }
  if (codes.symmetry != 0) {
    // Every azimuth needs its mirror image (360 - phi) in the same ring; the given azimuths
    // may be truncated to whole degrees, hence the tolerance of one degree.
    int first = 0;
    for (int j = 0; j < ringCount; ++j) {
      const int n = phisPerRing[j];
      for (int k = 0; k < n; ++k) {
        bool found = false;
        // An azimuth can be its own mirror, as 0 and 180 are. Of seven patches, 51.43 and 308.57
        // truncated to 51 and 308 still match: 360 - 51 = 309, one degree off.
        for (int m = 0; m < n && !found; ++m)
          found = AzimuthDistance(360.0 - patchPhis[first + k], patchPhis[first + m]) <= 1.0 + 1e-9;
        if (!found) return codes.symmetry;
      }
      first += n;
    }
  }

  std::vector<double> lower, upper;
  RingBounds(thetas, lower, upper);
  out = PatchSet{};
  out.count = count;
  out.theta.reserve(count);
  out.phi.reserve(count);
  out.lambda.reserve(count);
  out.ring.reserve(count);
  int first = 0;
  for (int j = 0; j < ringCount; ++j) {
    const int n = phisPerRing[j];
    // Neighbouring bounds join up from 0 to 90, so the lambdas of the whole set add up to pi,
    // which averages over the basis depend on. A single patch from 0 to 5 degrees gets pi * 0.0076
    // = 0.0239 sr.
    const double lambda = (SinSquared(upper[j]) - SinSquared(lower[j])) * kPi / n;
    out.ringFirst.push_back(first);
    out.ringSize.push_back(n);
    for (int k = 0; k < n; ++k) {
      out.theta.push_back(thetas[j]);
      // The given azimuths are only checked; the stored one is evenly spaced, 51.43 where the
      // caller passed 51.
      out.phi.push_back(360.0 * k / n);
      out.lambda.push_back(lambda);
      out.ring.push_back(j);
    }
    first += n;
  }
  return 0;
}

void PatchDirection(const PatchSet& patches, int patch, double rotation, double& x, double& y, double& z) {
  const double t = patches.theta[patch] * kDegree;
  // The patch index is not checked here. For a set from BuildPatchSet theta is below 90, so z
  // comes out above 0 and can be divided by.
  const double p = (patches.phi[patch] - rotation) * kDegree;
  x = std::sin(t) * std::cos(p);
  y = std::sin(t) * std::sin(p);
  z = std::cos(t);
}

}  // namespace plyvex::detail
