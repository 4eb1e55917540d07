/*
 * Checks the spectra of a stack of layers, brings them onto one wavelength grid and combines the
 * layers at each grid point. The order is fixed: reject bad arguments, find the range the layers
 * share, merge their wavelengths, then interpolate the layers at each grid wavelength and hand the
 * results to CombineSpecularLayers. Table rows are read only after their point counts have passed
 * the checks, and a failure at any stage clears the outputs. CreateQuillon gets its instances from
 * one shared factory, which SetQuillonFactory can replace.
 */
#include "platform/quillon/Quillon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/component/ReplaceableFactory.h"

namespace quillon {

namespace {

// Wavelengths closer than this (micrometres) are one point of the merged grid.
constexpr double kSameWavelength = 1e-9;

// Has no fields, so calls share nothing but the arrays their callers pass in.
class Component final : public Quillon {
 public:
  void MultiPaneSpectra(std::int16_t layerCount, const PointCounts& pointCounts,
                        const LayerTable& wavelengths, const LayerTable& T, const LayerTable& Rf,
                        const LayerTable& Rb, std::int32_t method, std::int16_t& resultCount,
                        PointTable& wavelengthsOut, PointTable& Tout, PointTable& RfOut,
                        PointTable& RbOut, LayerTable& absorptanceOut, std::int32_t& errorFlag,
                        std::string& errorText) override {
    // Clears the arrays whole, with element 0 and the points that a successful call leaves alone.
    const auto clearOutputs = [&] {
      for (PointTable* table : {&wavelengthsOut, &Tout, &RfOut, &RbOut})
        std::fill(std::begin(*table), std::end(*table), 0.0);
      for (auto& row : absorptanceOut) std::fill(std::begin(row), std::end(row), 0.0);
    };
    resultCount = 0;
    errorFlag = kOk;
    errorText.clear();
    // resultCount needs no reset here: it is 0 from the start and is set only after the last grid
    // point.
    const auto fail = [&](ErrorCode code, const std::string& message) {
      clearOutputs();
      errorFlag = code;
      errorText = message + " - exiting";
    };

    if (method != kSpecularMethod) return fail(kUnknownMethod, "Unknown calculation method " + std::to_string(method));
    // Must pass before the loop below uses the layer number as an index into pointCounts and the
    // tables.
    if (layerCount < 1 || layerCount > kMaxLayers)
      return fail(kBadLayerCount, "Number of layers " + std::to_string(layerCount) + " is not 1 to " +
                                      std::to_string(kMaxLayers));
    const int n = layerCount;
    double lo = 0, hi = 0;
    for (int l = 1; l <= n; ++l) {
      const int count = pointCounts[l];
      const std::string layer = "Layer " + std::to_string(l);
      if (count < 1 || count > kMaxPoints)
        return fail(kBadPointCount, layer + " has " + std::to_string(count) + " points, not 1 to " + std::to_string(kMaxPoints));
      for (int j = 1; j <= count; ++j) {
        const double w = wavelengths[l][j];
        // The j > 1 test keeps the unused element 0 out of the comparison.
        if (!std::isfinite(w) || w <= 0 || (j > 1 && w <= wavelengths[l][j - 1]))
          return fail(kNotAscending, layer + ": wavelengths are not ascending at point " + std::to_string(j));
        if (!std::isfinite(T[l][j]) || !std::isfinite(Rf[l][j]) || !std::isfinite(Rb[l][j]))
          return fail(kBadValue, layer + ": value at point " + std::to_string(j) + " is not a number");
      }
      // Layers covering 0.3 to 2.5 and 0.4 to 2.0 leave lo = 0.4 and hi = 2.0.
      lo = l == 1 ? wavelengths[l][1] : std::max(lo, wavelengths[l][1]);
      hi = l == 1 ? wavelengths[l][count] : std::min(hi, wavelengths[l][count]);
    }
    if (lo > hi) return fail(kNoOverlap, "The wavelength ranges of the layers do not overlap");

    // Each layer's points within [lo, hi] are a run of ascending wavelengths: merging the runs
    // gives the ascending grid a sort of all of them would.
    std::vector<double> grid, merged;
    for (int l = 1; l <= n; ++l) {
      const double* begin = &wavelengths[l][1];
      const double* end = begin + pointCounts[l];
      const double* first = std::lower_bound(begin, end, lo);
      const double* last = std::upper_bound(first, end, hi);
      merged.resize(grid.size() + static_cast<std::size_t>(last - first));
      std::merge(grid.begin(), grid.end(), first, last, merged.begin());
      grid.swap(merged);
    }
    // A wavelength that two layers share stands twice in the merged grid; the first copy stays.
    // The grid ascends, so b - a is not negative.
    grid.erase(std::unique(grid.begin(), grid.end(), [](double a, double b) { return b - a < kSameWavelength; }),
               grid.end());
    // Keeps the grid within the output arrays, and its size within the 16 bits of resultCount.
    if (grid.size() > static_cast<std::size_t>(kMaxPoints))
      return fail(kGridTooLarge, "The merged wavelength grid of the layers has " + std::to_string(grid.size()) +
                                     " points, more than " + std::to_string(kMaxPoints));

    // Each layer's cursor is its last point at or below lambda. Grid wavelengths ascend, so
    // cursors only move forward; lambda is never below lo, so point 1 is a valid start.
    int cursor[kMaxLayers + 1] = {};
    for (int l = 1; l <= n; ++l) cursor[l] = 1;
    LayerOptics layers[kMaxLayers];
    StackOptics stack;  // each point's combination overwrites it whole
    for (std::size_t p = 0; p < grid.size(); ++p) {
      const double lambda = grid[p];
      for (int l = 1; l <= n; ++l) {
        const int count = pointCounts[l];
        int& j = cursor[l];
        while (j + 1 <= count && wavelengths[l][j + 1] <= lambda) ++j;
        double f = 0;
        // With points at 0.4 and 0.6, lambda 0.45 gives f = 0.25, and T values 0.8 and 0.6 give
        // 0.75.
        if (j < count && lambda > wavelengths[l][j])
          f = (lambda - wavelengths[l][j]) / (wavelengths[l][j + 1] - wavelengths[l][j]);
        // At the last point k stays on j, so nothing past the layer's count is read.
        const int k = j < count ? j + 1 : j;
        layers[l - 1] = LayerOptics{T[l][j] + f * (T[l][k] - T[l][j]), Rf[l][j] + f * (Rf[l][k] - Rf[l][j]),
                                    Rb[l][j] + f * (Rb[l][k] - Rb[l][j])};
      }
      // Earlier points may already be in the output arrays here; fail clears them again.
      if (!CombineSpecularLayers(std::span(layers, n), stack)) {
        return fail(kNoSolution, "Facing reflectances of 1 at " + std::to_string(lambda) + " micrometres");
      }
      const std::size_t i = p + 1;
      wavelengthsOut[i] = lambda;
      Tout[i] = stack.T;
      RfOut[i] = stack.Rf;
      RbOut[i] = stack.Rb;
      for (int l = 1; l <= n; ++l) absorptanceOut[l][i] = stack.absorptance[l - 1];
    }
    resultCount = static_cast<std::int16_t>(grid.size());
  }
};

// The static is built on first use, so the factory is ready whenever either function below is
// called.
fenrik::ReplaceableFactory<Quillon, Component>& Factory() {
  static fenrik::ReplaceableFactory<Quillon, Component> factory;
  return factory;
}

}  // namespace

std::unique_ptr<Quillon> CreateQuillon() { return Factory().Create(); }

QuillonFactory SetQuillonFactory(QuillonFactory factory) { return Factory().Replace(std::move(factory)); }

}  // namespace quillon
