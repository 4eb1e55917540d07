#pragma once
// Inside the shade-optics library: the common form of every device's directional optics.
//
// Light that passes a layer without touching it keeps its patch (the diagonal). Light that
// touches it lands on a few scattering "nodes" (slat faces, threads, sheet faces, hole walls),
// each a Lambertian surface. For an incident patch i, in[i][b] is the share of the beam that
// first lands on node b; for an outgoing patch j, out[j][a] is the share of the layer's area
// that shows node a when looked at from that direction. With a node-to-node coupling C
// (radiance per unit landed power, holding every inter-reflection), the scattered part is
//   f(i -> j) = sum over a, b of out[j][a] C[a][b] in[i][b].
// A symmetric C with out on one side equal to in of the reversed direction makes the layer
// reciprocal; a C whose emission, integrated over the outgoing patches, returns what the
// nodes do not absorb keeps the energy balance.

#include <vector>

#include "platform/plyvex/KlemsPatches.h"

namespace plyvex::detail {

struct ScatterGeometry {
  int nodes = 0;
  // [patch * nodes + node]
  std::vector<double> inFront;    // landing shares of front-incident beams
  std::vector<double> inBack;     // landing shares of back-incident beams
  std::vector<double> outFront;   // node shares seen from the front along outgoing patches
  std::vector<double> outBack;    // node shares seen from the back along outgoing patches
  std::vector<double> directFront;  // per patch: share passing front to back untouched
  std::vector<double> directBack;   // per patch: share passing back to front untouched

  void Resize(int patches, int nodeCount);
};

// Node couplings [a * nodes + b], one per pair of incident and outgoing side.
struct ScatterCoupling {
  std::vector<double> frontToFront;  // front incidence, front exit (Rf)
  std::vector<double> frontToBack;   // front incidence, back exit (Tf)
  std::vector<double> backToBack;    // back incidence, back exit (Rb)
  std::vector<double> backToFront;   // back incidence, front exit (Tb)

  // The same coupling for all four.
  void SetAll(const std::vector<double>& c);
};

// Fills four caller-sized n x n row-major arrays (row = outgoing patch).
void FillMatrices(const PatchSet& patches, const ScatterGeometry& geometry, const ScatterCoupling& coupling,
                  double* Tf, double* Rf, double* Tb, double* Rb);

// Values of the layer under diffuse (Lambertian) light: the projected-solid-angle means of
// the matrices over incident and outgoing patches.
struct DiffuseValues {
  double tFront = 0, rFront = 0, tBack = 0, rBack = 0;
};
DiffuseValues Diffuse(const PatchSet& patches, const ScatterGeometry& geometry, const ScatterCoupling& coupling);

// The layer's infrared transmittance and emissivity (= absorptance, diffuse light) on each
// side from its diffuse values; null pointers are skipped.
void StoreInfrared(const DiffuseValues& d, double* tirFront, double* emisFront, double* tirBack, double* emisBack);

// Solves a x = b in place for a small dense system (a is n x n row-major and is destroyed);
// false when singular.
bool SolveDense(std::vector<double>& a, std::vector<double>& b, int n, int rightHandSides);

// Zeroes the four arrays (those given) of an n x n basis.
void ZeroMatrices(int n, double* Tf, double* Rf, double* Tb, double* Rb);

}  // namespace plyvex::detail
