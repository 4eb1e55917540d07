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

// Sum of W X d and of W d over the weighting's points within the spectrum's range, with X
// interpolated linearly (X = 1 throughout when unit is set).
void WeightedSums(const Weighting& w, const Spectrum& s, bool unit, double& weightedSum, double& totalSum) {
  // The sums and arrays as locals: summed through the references, every point would wait for
  // the store of the one before.
  double weighted = 0, total = 0;
  const double* const grid = w.wavelengths.data();
  const double* const weights = w.weights.data();
  const double* const bandwidths = w.bandwidths.data();
  const std::size_t points = w.wavelengths.size();
  const double* const wl = s.wl;
  const double* const values = s.values;
  const std::size_t n = s.n;
  const double lo = wl[0], hi = wl[n - 1];
  std::size_t j = 0;
  for (std::size_t i = 0; i < points; ++i) {
    const double lambda = grid[i];
    if (lambda < lo) continue;
    if (lambda > hi) break;
    while (j + 1 < n && wl[j + 1] < lambda) ++j;
    double x = 1.0;
    if (!unit) {
      if (j + 1 < n) {
        const double f = (lambda - wl[j]) / (wl[j + 1] - wl[j]);
        x = values[j] + f * (values[j + 1] - values[j]);
      } else {
        x = values[j];
      }
    }
    const double wd = weights[i] * bandwidths[i];
    weighted += wd * x;
    total += wd;
  }
  weightedSum = weighted;
  totalSum = total;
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
        !TakeSpectrum(wavelengths, values, s, status))
      return;
    double weighted = 0, total = 0;
    WeightedSums(*w, s, false, weighted, total);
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
        ToChromaticity(colour.sample), ToChromaticity(colour.white), Locus(colour));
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
    const Weighting* w[3] = {};
    Xyz sample, white;
  };

  bool pathKnown_ = false;
  std::string pathFolder_, pathFileName_;
  std::filesystem::path path_;

  static void Begin(Status& status) {
    status.flag = kOk;
    status.text.clear();
  }

  bool Open(const std::string& folder, const std::string& fileName, std::shared_ptr<const StandardsFile>& file,
            Status& status) {
    // The averages of one calculation name the same file: its path is put together once.
    if (!pathKnown_ || folder != pathFolder_ || fileName != pathFileName_) {
      path_ = std::filesystem::path(folder) / fileName;
      pathFolder_ = folder;
      pathFileName_ = fileName;
      pathKnown_ = true;
    }
    const std::filesystem::path& path = path_;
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
        !TakeSpectrum(wavelengths, values, s, status))
      return false;
    double sample[3], white[3], norm = 0;
    for (int k = 0; k < 3; ++k) {
      double total = 0;
      WeightedSums(*colour.w[k], s, false, sample[k], total);
      white[k] = total;
      if (k == 1) norm = total;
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
