#pragma once
// Inside the shade-optics library: the patches of an angle basis as the directional entries
// receive it (ring count, patches per ring, ring centre thetas, patch azimuths), checked and
// turned into directions and projected solid angles.
//
// Direction convention of every matrix the library fills (row = outgoing patch, column =
// incident patch, values in 1/sr). The layer lies in the x-y plane, y up, z towards the front
// (outdoors). A front-incident patch (theta, phi) is light arriving from the direction
// (sin t cos p, sin t sin p, cos t); a patch going out of the back is light travelling along
// -(sin t cos p, sin t sin p, cos t), so light passing straight through keeps its patch; a
// patch going out of the front travels along (-sin t cos p, -sin t sin p, cos t), so a mirror
// keeps the patch too. The back side uses the same frame with z reversed. In this convention a
// reciprocal layer has Tb[s(i)][s(j)] = Tf[j][i] and Rf[s(i)][s(j)] = Rf[j][i], s turning a
// patch by 180 degrees of azimuth.

#include <vector>

namespace plyvex::detail {

// The result codes one device reports for a faulty basis.
struct BasisCodes {
  int phiRange;        // a patch azimuth outside the allowed range
  int ringCount;       // no rings (or no basis arrays)
  int thetaRange;      // a ring theta outside [0, 90) or not ascending
  int phiCount;        // a ring's patch count outside [1, maxPhiCount]
  int symmetry;        // azimuths not mirror-symmetric about the horizontal plane (0: no check)
  int normal;          // no normal ring (first theta 0)
  int maxPhiCount;
  bool phiBelow360;    // azimuths must be below 360 (else up to 360 is allowed)
};

struct PatchSet {
  int count = 0;
  std::vector<double> theta;   // patch centre, degrees
  std::vector<double> phi;     // patch centre azimuth, degrees (360 k / n within its ring)
  std::vector<double> lambda;  // projected solid angle, sr
  std::vector<int> ring;       // ring of each patch
  std::vector<int> ringFirst;  // first patch of each ring
  std::vector<int> ringSize;   // patches of each ring
};

// Ring bounds from the ring centres: ring 0 reaches to the midpoint with ring 1, every later
// ring is centred in its bounds, the last one ends at 90 degrees (this reproduces the
// standard tables). Where that does not give ascending bounds around each centre, the bounds
// are the midpoints between centres.
void RingBounds(const std::vector<double>& thetas, std::vector<double>& lower, std::vector<double>& upper);

// Checks the basis arrays and builds the patches; 0 or one of the codes.
int BuildPatchSet(int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis,
                  const BasisCodes& codes, PatchSet& out);

// Direction cosines of a patch centre (the front source direction of the convention above),
// with the azimuth turned back by rotation degrees (a device turned by rotation).
void PatchDirection(const PatchSet& patches, int patch, double rotation, double& x, double& y, double& z);

}  // namespace plyvex::detail
