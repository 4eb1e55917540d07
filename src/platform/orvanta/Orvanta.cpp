#include "platform/orvanta/Orvanta.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/component/ReplaceableFactory.h"
#include "platform/orvanta/Colorimetry.h"
#include "platform/orvanta/StandardsFile.h"

namespace orvanta {

namespace {

// Reports one failure: the flag and the text with the component's ending.
struct Status {
  std::int32_t& flag;
  std::string& text;
  bool Fail(ErrorCode code, const std::string& message) {
    flag = code;
    text = message + " - exiting";
    return false;
  }
};

// The points of a spectrum after the checks.
struct Spectrum {
  const double* wl = nullptr;
  const double* values = nullptr;
  std::size_t n = 0;
};

bool TakeSpectrum(std::span<const double> wavelengths, std::span<const double> values,
                  Spectrum& out, Status& status) {
  std::size_t n = 0;
  const std::size_t limit = std::min(wavelengths.size(), values.size());
  while (n < limit && wavelengths[n] > 0) ++n;
  if (n == 0) return status.Fail(kNoOverlap, "The spectrum has no points");
  // One pass without branches (x - x is 0 exactly for a finite x) answers for a spectrum
  // that passes; the loop below finds the first fault of one that does not.
  bool fault = !(wavelengths[0] - wavelengths[0] == 0.0) | !(values[0] - values[0] == 0.0);
  for (std::size_t i = 1; i < n; ++i)
    fault |= !(wavelengths[i] - wavelengths[i] == 0.0) | !(wavelengths[i] > wavelengths[i - 1]) |
             !(values[i] - values[i] == 0.0);
  if (!fault) {
    out = Spectrum{wavelengths.data(), values.data(), n};
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(wavelengths[i]) || (i > 0 && wavelengths[i] <= wavelengths[i - 1]))
      return status.Fail(kNotAscending, "Wavelengths of the spectrum are not ascending at point " +
                                            std::to_string(i + 1));
    if (!std::isfinite(values[i]))
      return status.Fail(kBadValue, "Value of the spectrum at point " + std::to_string(i + 1) +
                                        " is not a number");
  }
  out = Spectrum{wavelengths.data(), values.data(), n};
  return true;
}

// How a weighting's points within a grid's range take the spectrum's values: point i of the
// weighting lies at fraction f between grid points j and j + 1 (or on the last one), and counts
// W d. Sum of W X d and of W d over those points, with X interpolated linearly; the sum of W d
// does not depend on the values and is kept with the steps.
struct SumStep {
  std::size_t j;
  bool interpolated;
  double f, wd;
};
struct SumPlan {
  std::shared_ptr<const StandardsFile> file;  // keeps the weighting alive while the plan is kept
  const Weighting* w = nullptr;
  std::vector<SumStep> steps;
  double total = 0;
};

void MakeSumPlan(const Weighting& w, const Spectrum& s, SumPlan& plan) {
  plan.steps.clear();
  plan.steps.reserve(w.wavelengths.size());
  double total = 0;
  const std::size_t n = s.n;
  const double lo = s.wl[0], hi = s.wl[n - 1];
  std::size_t j = 0;
  for (std::size_t i = 0; i < w.wavelengths.size(); ++i) {
    const double lambda = w.wavelengths[i];
    if (lambda < lo) continue;
    if (lambda > hi) break;
    while (j + 1 < n && s.wl[j + 1] < lambda) ++j;
    const bool interpolated = j + 1 < n;
    const double f = interpolated ? (lambda - s.wl[j]) / (s.wl[j + 1] - s.wl[j]) : 0.0;
    const double wd = w.weights[i] * w.bandwidths[i];
    plan.steps.push_back({j, interpolated, f, wd});
    total += wd;
  }
  plan.total = total;
}

// The sum of W X d of the values on the plan's grid, point by point in the weighting's order.
double PlannedSum(const SumPlan& plan, const double* values) {
  double weighted = 0;  // a local: summed through a reference, each point would wait for a store
  for (const SumStep& p : plan.steps) {
    const double x = p.interpolated ? values[p.j] + p.f * (values[p.j + 1] - values[p.j]) : values[p.j];
    weighted += p.wd * x;
  }
  return weighted;
}

class Component final : public Orvanta {
 public:
  void WeightedAverage(const std::string& folder, const std::string& fileName,
                       const std::string& weighting, std::span<const double> wavelengths,
                       std::span<const double> values, double& average, std::int32_t& errorFlag,
                       std::string& errorText) override {
    Status status{errorFlag, errorText};
    Begin(status);
    std::shared_ptr<const StandardsFile> file;
    const Weighting* w = nullptr;
    Spectrum s;
    if (!Open(folder, fileName, file, status) || !Find(*file, weighting, w, status) ||
        !Take(wavelengths, values, s, status))
      return;
    const SumPlan& plan = PlanFor(file, *w, s);
    const double weighted = PlannedSum(plan, s.values), total = plan.total;
    if (!(total > 0)) {
      status.Fail(kNoOverlap, "The spectrum does not overlap the weighting function " + w->name);
      return;
    }
    // Finite values can still overflow the sums: no infinity passes for a result.
    if (!std::isfinite(weighted) || !std::isfinite(total) || !std::isfinite(weighted / total)) {
      status.Fail(kBadValue, "The weighted average of the spectrum over " + w->name + " is not a finite number");
      return;
    }
    average = weighted / total;
  }

  void CieTristimulus(const std::string& folder, const std::string& fileName,
                      const std::string& weightingX, const std::string& weightingY,
                      const std::string& weightingZ, std::span<const double> wavelengths,
                      std::span<const double> values, double& X, double& Y, double& Z,
                      std::int32_t& errorFlag, std::string& errorText) override {
    Status status{errorFlag, errorText};
    Begin(status);
    Colour colour;
    if (!Evaluate(folder, fileName, weightingX, weightingY, weightingZ, wavelengths, values, colour, status))
      return;
    X = colour.sample.X;
    Y = colour.sample.Y;
    Z = colour.sample.Z;
  }

  void CieLab(const std::string& folder, const std::string& fileName, const std::string& weightingX,
              const std::string& weightingY, const std::string& weightingZ,
              std::span<const double> wavelengths, std::span<const double> values, double& L,
              double& a, double& b, std::int32_t& errorFlag, std::string& errorText) override {
    Status status{errorFlag, errorText};
    Begin(status);
    Colour colour;
    if (!Evaluate(folder, fileName, weightingX, weightingY, weightingZ, wavelengths, values, colour, status) ||
        !WhiteDefined(colour, status))
      return;
    const Lab lab = XyzToLab(colour.sample, colour.white);
    if (!std::isfinite(lab.L) || !std::isfinite(lab.a) || !std::isfinite(lab.b)) {
      status.Fail(kBadValue, "The CIE L*a*b* values of the spectrum are not finite numbers");
      return;
    }
    L = lab.L;
    a = lab.a;
    b = lab.b;
  }

  void DominantWavelength(const std::string& folder, const std::string& fileName,
                          const std::string& weightingX, const std::string& weightingY,
                          const std::string& weightingZ, std::span<const double> wavelengths,
                          std::span<const double> values, double& wavelengthNm, double& purity,
                          double& complementary, std::int32_t& errorFlag,
                          std::string& errorText) override {
    Status status{errorFlag, errorText};
    Begin(status);
    Colour colour;
    if (!Evaluate(folder, fileName, weightingX, weightingY, weightingZ, wavelengths, values, colour, status) ||
        !WhiteDefined(colour, status))
      return;
    if (!(colour.sample.X + colour.sample.Y + colour.sample.Z > 0)) {
      status.Fail(kNoColour, "The spectrum is black and has no dominant wavelength");
      return;
    }
    const DominantResult r = orvanta::DominantWavelength(
        ToChromaticity(colour.sample), ToChromaticity(colour.white), LocusOf(colour));
    if (!std::isfinite(r.wavelengthNm) || !std::isfinite(r.purity)) {
      status.Fail(kBadValue, "The dominant wavelength of the spectrum is not a finite number");
      return;
    }
    wavelengthNm = r.wavelengthNm;
    purity = r.purity;
    complementary = r.complementary ? 1.0 : 0.0;
  }

  void ColorToRgb(double X, double Y, double Z, std::int16_t& red, std::int16_t& green,
                  std::int16_t& blue) override {
    XyzToSrgb(Xyz{X, Y, Z}, red, green, blue);
  }

 private:
  struct Colour {
    std::shared_ptr<const StandardsFile> file;
    const Weighting* w[3] = {};
    Xyz sample, white;
  };

  // The averages of a calculation, and often those of the next one, take spectra on one grid:
  // the wavelengths of the last spectrum that passed the checks on this thread, and the sum
  // plans of the weightings on them; beside them the spectral loci of the colour weightings.
  // Each holds its file, so a file read again gets plans and loci of its own.
  struct KeptLocus {
    std::shared_ptr<const StandardsFile> file;
    const Weighting* w[3];
    std::vector<LocusPoint> locus;
  };
  struct GridCache {
    // The standards file's path, put together once for the averages that name the same file.
    bool pathKnown = false;
    std::string pathFolder, pathFileName;
    std::filesystem::path path;
    std::vector<double> grid;
    std::vector<std::unique_ptr<SumPlan>> plans;
    std::vector<std::unique_ptr<KeptLocus>> loci;
  };
  static GridCache& Cache() {
    thread_local GridCache cache;
    return cache;
  }
  static constexpr std::size_t kMostPlans = 32;

  // TakeSpectrum, with the wavelengths of the last grid taken as checked when they are the same.
  bool Take(std::span<const double> wavelengths, std::span<const double> values, Spectrum& out, Status& status) {
    // The grid's points are all above 0: the same wavelengths followed by none above 0 (or by the
    // end of the arrays) are the same spectrum points. One pass compares them and sums the
    // values' x - x (0 for finite ones).
    std::vector<double>& grid = Cache().grid;
    const std::size_t m = grid.size();
    const std::size_t limit = std::min(wavelengths.size(), values.size());
    if (m > 0 && m <= limit && (m == limit || !(wavelengths[m] > 0))) {
      const double* wl = wavelengths.data();
      const double* v = values.data();
      const double* g = grid.data();
      bool same = true;
      double a = 0, b = 0;
      std::size_t i = 0;
      for (; i + 2 <= m; i += 2) {
        same &= (wl[i] == g[i]) & (wl[i + 1] == g[i + 1]);
        a += v[i] - v[i];
        b += v[i + 1] - v[i + 1];
      }
      if (i < m) {
        same &= wl[i] == g[i];
        a += v[i] - v[i];
      }
      if (same && a == 0 && b == 0) {
        out = Spectrum{wl, v, m};
        return true;
      }
    }
    if (!TakeSpectrum(wavelengths, values, out, status)) return false;
    if (out.n != grid.size() || !std::equal(grid.begin(), grid.end(), out.wl)) {
      grid.assign(out.wl, out.wl + out.n);
      Cache().plans.clear();
    }
    return true;
  }

  // The plan of the weighting on the spectrum's grid, the last one Take accepted.
  const SumPlan& PlanFor(const std::shared_ptr<const StandardsFile>& file, const Weighting& w, const Spectrum& s) {
    std::vector<std::unique_ptr<SumPlan>>& plans = Cache().plans;
    for (const auto& plan : plans)
      if (plan->w == &w && plan->file == file) return *plan;
    if (plans.size() >= kMostPlans) plans.clear();  // plans of files read again long ago
    auto plan = std::make_unique<SumPlan>();
    plan->file = file;
    plan->w = &w;
    MakeSumPlan(w, s, *plan);
    plans.push_back(std::move(plan));
    return *plans.back();
  }

  static void Begin(Status& status) {
    status.flag = kOk;
    status.text.clear();
  }

  bool Open(const std::string& folder, const std::string& fileName, std::shared_ptr<const StandardsFile>& file,
            Status& status) {
    // The averages of one calculation name the same file: its path is put together once on
    // each thread (one component serves several threads at once).
    GridCache& cache = Cache();
    if (!cache.pathKnown || folder != cache.pathFolder || fileName != cache.pathFileName) {
      cache.path = std::filesystem::path(folder) / fileName;
      cache.pathFolder = folder;
      cache.pathFileName = fileName;
      cache.pathKnown = true;
    }
    const std::filesystem::path& path = cache.path;
    std::string error;
    if (!fileName.empty()) file = LoadStandardsFile(path, error);
    if (!file)
      return status.Fail(kStandardsFileUnreadable,
                         "Standards file " + path.string() + ": " + (fileName.empty() ? "no file name" : error));
    return true;
  }

  static bool Find(const StandardsFile& file, const std::string& name, const Weighting*& w, Status& status) {
    w = file.Find(name);
    if (!w) return status.Fail(kUnknownWeighting, "Weighting function " + name + " is not in the standards file");
    return true;
  }

  // Tristimulus values of the spectrum and of a perfect transmitter over the same range.
  bool Evaluate(const std::string& folder, const std::string& fileName, const std::string& nx,
                const std::string& ny, const std::string& nz, std::span<const double> wavelengths,
                std::span<const double> values, Colour& colour, Status& status) {
    std::shared_ptr<const StandardsFile> file;
    Spectrum s;
    if (!Open(folder, fileName, file, status) || !Find(*file, nx, colour.w[0], status) ||
        !Find(*file, ny, colour.w[1], status) || !Find(*file, nz, colour.w[2], status) ||
        !Take(wavelengths, values, s, status))
      return false;
    colour.file = file;
    double sample[3], white[3], norm = 0;
    for (int k = 0; k < 3; ++k) {
      const SumPlan& plan = PlanFor(file, *colour.w[k], s);
      sample[k] = PlannedSum(plan, s.values);
      white[k] = plan.total;
      if (k == 1) norm = plan.total;
    }
    if (!(norm > 0))
      return status.Fail(kNoOverlap, "The spectrum does not overlap the weighting function " + colour.w[1]->name);
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(sample[k]) || !std::isfinite(white[k]) || !std::isfinite(100 * sample[k] / norm) ||
          !std::isfinite(100 * white[k] / norm))
        return status.Fail(kBadValue, "The tristimulus values of the spectrum are not finite numbers");
    colour.sample = Xyz{100 * sample[0] / norm, 100 * sample[1] / norm, 100 * sample[2] / norm};
    colour.white = Xyz{100 * white[0] / norm, 100, 100 * white[2] / norm};
    return true;
  }

  // The white point divides the colour coordinates: an X or Z of 0 leaves them undefined.
  static bool WhiteDefined(const Colour& colour, Status& status) {
    if (!(colour.white.X > 0))
      return status.Fail(kNoOverlap, "The spectrum does not overlap the weighting function " + colour.w[0]->name +
                                         ": the white point has X = 0");
    if (!(colour.white.Z > 0))
      return status.Fail(kNoOverlap, "The spectrum does not overlap the weighting function " + colour.w[2]->name +
                                         ": the white point has Z = 0");
    return true;
  }

  // The locus of the colour's weightings, made once on a thread for each file's three.
  static const std::vector<LocusPoint>& LocusOf(const Colour& colour) {
    std::vector<std::unique_ptr<KeptLocus>>& loci = Cache().loci;
    for (const auto& kept : loci)
      if (kept->file == colour.file && kept->w[0] == colour.w[0] && kept->w[1] == colour.w[1] &&
          kept->w[2] == colour.w[2])
        return kept->locus;
    if (loci.size() >= kMostPlans) loci.clear();
    loci.push_back(std::make_unique<KeptLocus>(
        KeptLocus{colour.file, {colour.w[0], colour.w[1], colour.w[2]}, Locus(colour)}));
    return loci.back()->locus;
  }

  // Chromaticity of each wavelength of the X weighting, with Y and Z interpolated onto it.
  static std::vector<LocusPoint> Locus(const Colour& colour) {
    const Weighting& wx = *colour.w[0];
    const auto at = [](const Weighting& w, double lambda) {
      const auto& g = w.wavelengths;
      if (lambda <= g.front()) return lambda == g.front() ? w.weights.front() : 0.0;
      if (lambda >= g.back()) return lambda == g.back() ? w.weights.back() : 0.0;
      const std::size_t i = std::upper_bound(g.begin(), g.end(), lambda) - g.begin();
      const double f = (lambda - g[i - 1]) / (g[i] - g[i - 1]);
      return w.weights[i - 1] + f * (w.weights[i] - w.weights[i - 1]);
    };
    std::vector<LocusPoint> locus;
    for (std::size_t i = 0; i < wx.wavelengths.size(); ++i) {
      const double lambda = wx.wavelengths[i];
      const Xyz p{wx.weights[i], at(*colour.w[1], lambda), at(*colour.w[2], lambda)};
      if (p.X + p.Y + p.Z > 0) locus.push_back(LocusPoint{lambda * 1000.0, ToChromaticity(p)});
    }
    return locus;
  }
};

fenrik::ReplaceableFactory<Orvanta, Component>& Factory() {
  static fenrik::ReplaceableFactory<Orvanta, Component> factory;
  return factory;
}

}  // namespace

std::unique_ptr<Orvanta> CreateOrvanta() { return Factory().Create(); }

OrvantaFactory SetOrvantaFactory(OrvantaFactory factory) { return Factory().Replace(std::move(factory)); }

}  // namespace orvanta
