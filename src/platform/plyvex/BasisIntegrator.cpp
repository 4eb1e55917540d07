// BDFIntegrator: integrals of one matrix over the basis.
#include "platform/plyvex/KlemsPatches.h"
#include "platform/plyvex/Plyvex.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr plyvex::detail::BasisCodes kIntegratorCodes{1, 1, 1, 1, 0, 1, 1000, false};
}  // namespace

// Returns 0 with the integral in out, or 1 with out and work left untouched when the patches
// cannot be built or an argument does not fit them.
int BDFIntegrator(int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis,
                  int patchCount, const double* matrix, double* out, double* work, int allIncident,
                  int incidentPatch) {
  plyvex::detail::PatchSet patches;
  if (plyvex::detail::BuildPatchSet(ringCount, phisPerRing, ringThetas, patchPhis, kIntegratorCodes, patches) != 0)
    return 1;
  const int n = patches.count;
  if (patchCount != n || matrix == nullptr || out == nullptr) return 1;
  if (allIncident == 0 && (incidentPatch < 0 || incidentPatch >= n)) return 1;
  std::vector<double> lambda = patches.lambda;
  // work, when given, holds n entries and goes both ways: a negative entry is filled with the
  // patch's lambda, any other replaces it. With {-1, 0.2}, patch 0 keeps its lambda and patch 1
  // weighs 0.2.
  if (work != nullptr)
    for (int i = 0; i < n; ++i) {
      if (work[i] < 0.0) work[i] = lambda[i];
      else lambda[i] = work[i];
    }
  const auto hemispherical = [&](int i) {
    double sum = 0.0;
    // The incident patch i picks the column, j runs down the rows.
    for (int j = 0; j < n; ++j) sum += matrix[static_cast<std::size_t>(j) * n + i] * lambda[j];
    return sum;
  };
  if (allIncident == 0) {
    *out = hemispherical(incidentPatch);
    return 0;
  }
  // If the lambdas sum to pi, a matrix of 1/pi throughout gives 1 for each inner sum and pi / pi =
  // 1 in all.
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += lambda[i] * hemispherical(i);
  *out = sum / kPi;
  return 0;
}
