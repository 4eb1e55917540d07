// The perforated-screen entry: hole overlap for the light passing untouched, the sheet's two
// faces and the hole walls as diffusely scattering nodes.
#include <algorithm>
#include <cmath>

#include "platform/plyvex/KlemsPatches.h"
#include "platform/plyvex/Plyvex.h"
#include "platform/plyvex/ScatterModel.h"

namespace {

using namespace plyvex::detail;

constexpr double kPi = 3.14159265358979323846;
// Values follow the field order of BasisCodes: the 0 turns the mirror check off, 1000 caps the
// patches of a ring and true refuses an azimuth of exactly 360.
constexpr BasisCodes kPerforatedBasisCodes{421, 417, 420, 419, 0, 418, 1000, true};

bool Fraction(double v) { return v >= 0.0 && v <= 1.0; }

// Area common to two circles of radius r whose centres are apart by distance.
double CircleOverlap(double r, double distance) {
  // This return also keeps the acos argument at or below 1 and the root real. At distance 0 the
  // formula gives the full circle, pi r^2.
  if (distance >= 2.0 * r) return 0.0;
  return 2.0 * r * r * std::acos(distance / (2.0 * r)) - distance / 2.0 * std::sqrt(4.0 * r * r - distance * distance);
}

// Nodes: 0 the front face, 1 the back face, 2 the hole walls.
ScatterCoupling SheetCoupling(double faceShare, double meanWall, double rFront, double rBack, double tSheet,
                              double rWall) {
  ScatterCoupling c;
  std::vector<double> zero(9, 0.0);
  c.frontToFront = c.frontToBack = c.backToBack = c.backToFront = zero;
  if (faceShare > 0.0) {
    // Rows are the node light leaves from, columns the node it lands on. Summing a face's outgoing
    // share over the basis gives pi * faceShare, so dividing by that makes the outgoing total
    // equal landed light times reflectance: with faceShare 0.75 and rFront 0.6, 0.75 * 0.6 = 0.45
    // is reflected.
    const double k = 1.0 / (kPi * faceShare);
    c.frontToFront[0 * 3 + 0] = k * rFront;
    c.backToBack[1 * 3 + 1] = k * rBack;
    c.frontToBack[1 * 3 + 0] = k * tSheet;
    c.backToFront[0 * 3 + 1] = k * tSheet;
  }
  // Without wall landings the mean is 0 and the division below has to be skipped; the wall entries
  // then stay 0.
  if (meanWall > 0.0) {
    // What the walls reflect leaves half through each end of the hole.
    const double wall = rWall / (2.0 * kPi * meanWall);
    c.frontToFront[8] = c.frontToBack[8] = c.backToBack[8] = c.backToFront[8] = wall;
  }
  return c;
}

}  // namespace

int Perforated(int shape, double spacingX, double spacingY, double thickness, double dimX, double dimY,
               double rFront, double rBack, double tSolar, double eFront, double eBack, double tIR, int ringCount,
               const int* phisPerRing, const double* ringThetas, const double* patchPhis, double* Tf, double* Rf,
               double* Tb, double* Rb, double* tirFront, double* emisFront, double* tirBack, double* emisBack, int,
               int, int, int, int, int, int, int, int, int, int, int, int, const char*, const char*, std::int32_t,
               std::int32_t) {
  PatchSet patches;
  // The basis is built first because fail needs the patch count to know how much to clear, but its
  // code is reported only after the sheet's own checks, so a bad shape wins over a bad basis. A
  // rejected basis leaves the count at 0 and nothing is cleared.
  const int basisCode = BuildPatchSet(ringCount, phisPerRing, ringThetas, patchPhis, kPerforatedBasisCodes, patches);
  const auto fail = [&](int code) {
    ZeroMatrices(patches.count, Tf, Rf, Tb, Rb);
    return code;
  };
  if (shape != 0 && shape != 1) return fail(401);
  if (!(spacingX > 0.0)) return fail(402);
  if (!(spacingY > 0.0)) return fail(403);
  if (!(thickness >= 0.0) || !std::isfinite(thickness)) return fail(404);
  if (shape == 0) {
    if (!(dimX > 0.0)) return fail(405);
    // dimX is a radius here, so the diameter is compared; holes that just touch are accepted.
    if (2.0 * dimX > spacingX || 2.0 * dimX > spacingY) return fail(408);
  } else {
    if (!(dimX > 0.0)) return fail(406);
    if (!(dimY > 0.0)) return fail(407);
    if (dimX > spacingX) return fail(409);
    if (dimY > spacingY) return fail(410);
  }
  if (!Fraction(tSolar)) return fail(411);
  if (!Fraction(rFront)) return fail(412);
  if (!Fraction(rBack)) return fail(413);
  if (!Fraction(eFront)) return fail(414);
  if (!Fraction(eBack)) return fail(415);
  if (!Fraction(tIR)) return fail(416);
  if (basisCode != 0) return fail(basisCode);
  if (!Tf || !Rf || !Tb || !Rb) return fail(-1);

  const double cell = spacingX * spacingY;
  const double holeArea = shape == 0 ? kPi * dimX * dimX : dimX * dimY;
  const double open = std::min(1.0, holeArea / cell);
  const int n = patches.count;
  ScatterGeometry g;
  g.Resize(n, 3);
  double meanWall = 0.0;
  for (int i = 0; i < n; ++i) {
    // The exit of the hole, seen along the light, is its entry moved by t tan(theta).
    double x = 0, y = 0, z = 0;
    PatchDirection(patches, i, 0.0, x, y, z);
    // The root over z is tan(theta): a sheet 1 thick lit at 45 degrees shifts the exit by 1.
    const double shift = thickness * std::sqrt(x * x + y * y) / z;
    double through = 0.0;
    if (shape == 0) {
      through = CircleOverlap(dimX, shift) / cell;
    } else {
      const double r = std::hypot(x, y);
      // At normal incidence r is 0 and the azimuth has no meaning, so the shift is set to 0
      // instead of dividing 0 by 0. Otherwise it is split along the grid axes, and a 4 by 2 hole
      // shifted by 1 along x passes 3 * 2.
      const double dx = r > 0.0 ? shift * std::fabs(x) / r : 0.0;
      const double dy = r > 0.0 ? shift * std::fabs(y) / r : 0.0;
      through = std::max(0.0, dimX - dx) * std::max(0.0, dimY - dy) / cell;
    }
    // Rounding could lift the overlap just above the hole area; the cap keeps the wall share from
    // going negative.
    through = std::min(through, open);
    const double wall = open - through;
    g.directFront[i] = g.directBack[i] = through;
    // Sides 0 and 2 face the front, 1 and 3 the back. A patch sees the same shares whether light
    // arrives or leaves along it: the face on its own side, and the walls from either side.
    double* rows[4] = {&g.inFront[i * 3], &g.inBack[i * 3], &g.outFront[i * 3], &g.outBack[i * 3]};
    for (int side = 0; side < 4; ++side) {
      const bool front = side == 0 || side == 2;
      rows[side][0] = front ? 1.0 - open : 0.0;
      rows[side][1] = front ? 0.0 : 1.0 - open;
      rows[side][2] = wall;
    }
    // The weights match those of the diffuse averages, so the wall coupling built from this mean
    // sends out exactly the reflected part of what lands.
    meanWall += patches.lambda[i] * wall / kPi;
  }
  const double faces = 1.0 - open;
  FillMatrices(patches, g, SheetCoupling(faces, meanWall, rFront, rBack, tSolar, (rFront + rBack) / 2.0), Tf, Rf,
               Tb, Rb);
  // Emissivity and transmittance are checked one by one and may add up to more than 1; 0.9 and 0.2
  // give reflectance 0, not -0.1.
  const double irFront = std::max(0.0, 1.0 - eFront - tIR);
  const double irBack = std::max(0.0, 1.0 - eBack - tIR);
  // The same shares serve solar and infrared; only the coupling is rebuilt with infrared values.
  StoreInfrared(Diffuse(patches, g, SheetCoupling(faces, meanWall, irFront, irBack, tIR, (irFront + irBack) / 2.0)),
                tirFront, emisFront, tirBack, emisBack);
  return 0;
}
