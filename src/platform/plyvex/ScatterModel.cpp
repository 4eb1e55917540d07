/*
 * Turns the shares of light landing on and leaving from a layer's nodes, plus the couplings
 * between nodes, into directional matrices and diffuse averages. A matrix entry is the outgoing
 * patch's shares times the coupling times the incident patch's shares, with untouched light added
 * on the diagonal. FillMatrices works this out for each pair of patches; Diffuse averages the
 * shares first and couples once, which gives the same result as averaging the matrices.
 * ScatterGeometry::Resize has to run before shares are written. SolveDense and ZeroMatrices are
 * separate helpers for linear systems and for clearing results.
 */
#include "platform/plyvex/ScatterModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plyvex::detail {

namespace {
constexpr double kPi = 3.14159265358979323846;

// y[patch * nodes + a] = sum over b of c[a][b] in[patch][b]
std::vector<double> Couple(const std::vector<double>& c, const std::vector<double>& in, int patches, int nodes) {
  // Coupling each incident patch once here leaves Fill a single sum over the nodes per matrix
  // entry.
  std::vector<double> y(static_cast<std::size_t>(patches) * nodes, 0.0);
  for (int i = 0; i < patches; ++i)
    for (int a = 0; a < nodes; ++a) {
      double sum = 0.0;
      for (int b = 0; b < nodes; ++b) sum += c[static_cast<std::size_t>(a) * nodes + b] * in[static_cast<std::size_t>(i) * nodes + b];
      y[static_cast<std::size_t>(i) * nodes + a] = sum;
    }
  return y;
}

void Fill(double* m, const std::vector<double>& out, const std::vector<double>& y, const std::vector<double>* direct,
          const PatchSet& patches, int nodes) {
  const int n = patches.count;
  for (int j = 0; j < n; ++j) {
    const double* oj = out.data() + static_cast<std::size_t>(j) * nodes;
    double* row = m + static_cast<std::size_t>(j) * n;
    for (int i = 0; i < n; ++i) {
      const double* yi = y.data() + static_cast<std::size_t>(i) * nodes;
      double sum = 0.0;
      for (int a = 0; a < nodes; ++a) sum += oj[a] * yi[a];
      row[i] = sum;
    }
    // Light passing straight through keeps its patch, hence the diagonal. The share is divided by
    // lambda because entries are per steradian: 0.3 through a patch of 0.024 sr adds 12.5, and
    // 12.5 * 0.024 gives 0.3 back. It has to follow the loop above, which overwrites the row.
    if (direct) row[j] += (*direct)[j] / patches.lambda[j];
  }
}

// Projected-solid-angle mean of per-patch node shares: (1/pi) sum lambda v.
std::vector<double> MeanShares(const PatchSet& patches, const std::vector<double>& v, int nodes) {
  std::vector<double> mean(nodes, 0.0);
  for (int i = 0; i < patches.count; ++i)
    for (int a = 0; a < nodes; ++a) mean[a] += patches.lambda[i] * v[static_cast<std::size_t>(i) * nodes + a] / kPi;
  return mean;
}

double MeanDirect(const PatchSet& patches, const std::vector<double>& d) {
  double sum = 0.0;
  // One sum is enough since direct light does not change patch. The lambdas add up to pi, so a
  // constant share comes back unchanged.
  for (int i = 0; i < patches.count; ++i) sum += patches.lambda[i] * d[i] / kPi;
  return sum;
}

// pi * outMean^T C inMean: what diffuse light landing as inMean sends out through out.
double Through(const std::vector<double>& c, const std::vector<double>& outMean, const std::vector<double>& inMean,
               int nodes) {
  double sum = 0.0;
  for (int a = 0; a < nodes; ++a)
    for (int b = 0; b < nodes; ++b) sum += outMean[a] * c[static_cast<std::size_t>(a) * nodes + b] * inMean[b];
  // Both means were divided by pi, but the sum over outgoing patches needs lambda undivided; this
  // factor restores it.
  return kPi * sum;
}
}  // namespace

void ScatterGeometry::Resize(int patches, int nodeCount) {
  nodes = nodeCount;
  const std::size_t size = static_cast<std::size_t>(patches) * nodeCount;
  // Shares are stored patch by patch, at patch * nodes + node. assign also clears what an earlier
  // use left, so a model may write only its nonzero entries.
  inFront.assign(size, 0.0);
  inBack.assign(size, 0.0);
  outFront.assign(size, 0.0);
  outBack.assign(size, 0.0);
  directFront.assign(patches, 0.0);
  directBack.assign(patches, 0.0);
}

void ScatterCoupling::SetAll(const std::vector<double>& c) {
  frontToFront = frontToBack = backToBack = backToFront = c;
}

void FillMatrices(const PatchSet& patches, const ScatterGeometry& g, const ScatterCoupling& c, double* Tf, double* Rf,
                  double* Tb, double* Rb) {
  const int n = patches.count;
  const int k = g.nodes;
  // The coupling and the in shares follow the side the light comes from, the out shares the side
  // it leaves by. Only the two transmittances take a direct part.
  Fill(Rf, g.outFront, Couple(c.frontToFront, g.inFront, n, k), nullptr, patches, k);
  Fill(Tf, g.outBack, Couple(c.frontToBack, g.inFront, n, k), &g.directFront, patches, k);
  Fill(Rb, g.outBack, Couple(c.backToBack, g.inBack, n, k), nullptr, patches, k);
  Fill(Tb, g.outFront, Couple(c.backToFront, g.inBack, n, k), &g.directBack, patches, k);
}

DiffuseValues Diffuse(const PatchSet& patches, const ScatterGeometry& g, const ScatterCoupling& c) {
  const int k = g.nodes;
  const std::vector<double> inF = MeanShares(patches, g.inFront, k);
  const std::vector<double> inB = MeanShares(patches, g.inBack, k);
  const std::vector<double> outF = MeanShares(patches, g.outFront, k);
  const std::vector<double> outB = MeanShares(patches, g.outBack, k);
  DiffuseValues v;
  v.rFront = Through(c.frontToFront, outF, inF, k);
  v.tFront = MeanDirect(patches, g.directFront) + Through(c.frontToBack, outB, inF, k);
  v.rBack = Through(c.backToBack, outB, inB, k);
  v.tBack = MeanDirect(patches, g.directBack) + Through(c.backToFront, outF, inB, k);
  return v;
}

void StoreInfrared(const DiffuseValues& d, double* tirFront, double* emisFront, double* tirBack, double* emisBack) {
  if (tirFront) *tirFront = d.tFront;
  // What is neither passed nor reflected is absorbed, and emissivity equals absorptance: 0.2
  // passed and 0.1 reflected give 0.7. A null pointer skips that value.
  if (emisFront) *emisFront = 1.0 - d.tFront - d.rFront;
  if (tirBack) *tirBack = d.tBack;
  if (emisBack) *emisBack = 1.0 - d.tBack - d.rBack;
}

// Gauss-Jordan elimination with row pivoting for m right-hand sides at once. b (n by m, row-major)
// is replaced by the solution and a is used up; after a false return both may be partly changed.
// For a = [0 2; 4 0] and b = [6; 8] the rows are swapped and b becomes [2; 3].
bool SolveDense(std::vector<double>& a, std::vector<double>& b, int n, int m) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[static_cast<std::size_t>(r) * n + col]) > std::fabs(a[static_cast<std::size_t>(pivot) * n + col])) pivot = r;
    const double p = a[static_cast<std::size_t>(pivot) * n + col];
    // The negated test catches NaN as well as a vanishing pivot, so a singular system ends here
    // before any division by it.
    if (!(std::fabs(p) > 1e-300) || !std::isfinite(p)) return false;
    if (pivot != col) {
      for (int k = 0; k < n; ++k) std::swap(a[static_cast<std::size_t>(pivot) * n + k], a[static_cast<std::size_t>(col) * n + k]);
      for (int k = 0; k < m; ++k) std::swap(b[static_cast<std::size_t>(pivot) * m + k], b[static_cast<std::size_t>(col) * m + k]);
    }
    // Rows above the pivot are cleared too, which makes back substitution unnecessary.
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[static_cast<std::size_t>(r) * n + col] / p;
      if (f == 0.0) continue;
      // Columns left of col are already 0 in the pivot row, so starting at col loses nothing and
      // leaves earlier pivots as they were checked.
      for (int k = col; k < n; ++k) a[static_cast<std::size_t>(r) * n + k] -= f * a[static_cast<std::size_t>(col) * n + k];
      for (int k = 0; k < m; ++k) b[static_cast<std::size_t>(r) * m + k] -= f * b[static_cast<std::size_t>(col) * m + k];
    }
  }
  for (int r = 0; r < n; ++r) {
    const double p = a[static_cast<std::size_t>(r) * n + r];
    for (int k = 0; k < m; ++k) b[static_cast<std::size_t>(r) * m + k] /= p;
  }
  return true;
}

void ZeroMatrices(int n, double* Tf, double* Rf, double* Tb, double* Rb) {
  // A count of 0, as after a rejected basis, means the size is unknown and nothing is written.
  if (n <= 0) return;
  const std::size_t size = static_cast<std::size_t>(n) * n;
  for (double* m : {Tf, Rf, Tb, Rb})
    if (m) std::fill(m, m + size, 0.0);
}

}  // namespace plyvex::detail
