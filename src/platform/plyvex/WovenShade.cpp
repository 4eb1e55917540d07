// The woven-shade entry: thread shadows for the light passing untouched, one diffusely
// scattering node (the threads) for the rest.
#include <algorithm>
#include <cmath>

#include "platform/plyvex/KlemsPatches.h"
#include "platform/plyvex/Plyvex.h"
#include "platform/plyvex/ScatterModel.h"

namespace {

using namespace plyvex::detail;

constexpr double kPi = 3.14159265358979323846;
constexpr BasisCodes kWovenBasisCodes{321, 322, 323, 324, 325, 326, 999, false};
// Share of what a Lambertian cylinder reflects that goes back to the side it is lit from
// (lit along a normal: the mean of (1 + cos g) / 2 over the lit half, weighted by cos g).
constexpr double kBackShare = (1.0 + kPi / 4.0) / 2.0;

bool Fraction(double v) { return v >= 0.0 && v <= 1.0; }

// Share of the beam from the patch that passes between the threads' shadows.
double OpenShare(const PatchSet& patches, int patch, double ratio) {
  double x = 0, y = 0, z = 0;
  PatchDirection(patches, patch, 0.0, x, y, z);
  // A thread of diameter d casts a shadow d / cos p wide on the layer plane, p the profile
  // angle of the light in the plane across the thread.
  const double cos1 = z / std::hypot(y, z);  // threads along x
  const double cos2 = z / std::hypot(x, z);  // threads along y
  return std::max(0.0, 1.0 - ratio / cos1) * std::max(0.0, 1.0 - ratio / cos2);
}

// Couplings of the thread node for one band (rFront, rBack the thread reflectances facing
// each side, tThread what passes through a thread).
ScatterCoupling ThreadCoupling(double meanLanding, double rFront, double rBack, double tThread) {
  ScatterCoupling c;
  if (!(meanLanding > 0.0)) {
    c.SetAll({0.0});
    return c;
  }
  const double k = 1.0 / (kPi * meanLanding);
  // Light going on through the layer must be the same both ways for reciprocity: the two
  // reflectances enter it as their mean.
  const double forward = (rFront + rBack) / 2.0 * (1.0 - kBackShare) + tThread * kBackShare;
  c.frontToFront = {k * (rFront * kBackShare + tThread * (1.0 - kBackShare))};
  c.backToBack = {k * (rBack * kBackShare + tThread * (1.0 - kBackShare))};
  c.frontToBack = {k * forward};
  c.backToFront = {k * forward};
  return c;
}

}  // namespace

int wovenshade(double threadDiameter, double threadSpacing, double tSolar, double rFront, double rBack, double tIR,
               double eFront, double eBack, int ringCount, const int* phisPerRing, const double* ringThetas,
               const double* patchPhis, double* Tf, double* Rf, double* Tb, double* Rb, double* tirFront,
               double* emisFront, double* tirBack, double* emisBack, int, int, int, int, int, int, int, int, int,
               int, int, int, const char*, const char*, std::int32_t, std::int32_t) {
  PatchSet patches;
  const int basisCode = BuildPatchSet(ringCount, phisPerRing, ringThetas, patchPhis, kWovenBasisCodes, patches);
  const auto fail = [&](int code) {
    ZeroMatrices(patches.count, Tf, Rf, Tb, Rb);
    return code;
  };
  if (!(threadDiameter > 0.0)) return fail(301);
  if (!(threadSpacing > 0.0)) return fail(302);
  if (!Fraction(rFront) || !Fraction(rBack)) return fail(303);
  if (!Fraction(eFront) || !Fraction(eBack)) return fail(304);
  if (!Fraction(tSolar)) return fail(305);
  if (tIR != 0.0) return fail(306);
  const double ratio = threadDiameter / threadSpacing;
  if (!(ratio < 1.0)) return fail(311);
  if (basisCode != 0) return fail(basisCode);
  if (!Tf || !Rf || !Tb || !Rb) return fail(-1);

  const int n = patches.count;
  ScatterGeometry g;
  g.Resize(n, 1);
  double meanLanding = 0.0;
  for (int i = 0; i < n; ++i) {
    const double open = OpenShare(patches, i, ratio);
    g.directFront[i] = g.directBack[i] = open;
    g.inFront[i] = g.inBack[i] = g.outFront[i] = g.outBack[i] = 1.0 - open;
    meanLanding += patches.lambda[i] * (1.0 - open) / kPi;
  }
  FillMatrices(patches, g, ThreadCoupling(meanLanding, rFront, rBack, tSolar), Tf, Rf, Tb, Rb);
  StoreInfrared(Diffuse(patches, g, ThreadCoupling(meanLanding, 1.0 - eFront, 1.0 - eBack, 0.0)), tirFront,
                emisFront, tirBack, emisBack);
  return 0;
}
