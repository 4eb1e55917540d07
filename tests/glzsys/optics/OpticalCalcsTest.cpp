#include "glzsys/optics/OpticalCalcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/IniFile.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/optics/AngularLayerData.h"
#include "platform/orvanta/Orvanta.h"
#include "platform/orvanta/StandardsFile.h"
#include "platform/quillon/Quillon.h"
#include "OpticsFixture.h"

namespace {

using optics_test::OpticsSystem;
using optics_test::OpticsTest;

// The weighting functions of the shipped standards file, read here on their own.
struct TestWeighting {
  std::vector<double> wl, w;
};
const std::map<std::string, TestWeighting>& Weightings() {
  static const std::map<std::string, TestWeighting> all = [] {
    std::map<std::string, TestWeighting> read;
    std::ifstream in(orvanta::DefaultStandardsPath());
    std::string line, current;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string first;
      if (!(words >> first) || first[0] == '#') continue;
      if (first == "WEIGHTING") {
        words >> current;
      } else if (first == "END") {
        current.clear();
      } else if (!current.empty()) {
        double weight = 0;
        words >> weight;
        read[current].wl.push_back(std::stod(first));
        read[current].w.push_back(weight);
      }
    }
    return read;
  }();
  return all;
}

// Sum of W(wi) X(wi) dwi / sum of W(wi) dwi over the weighting's points inside the spectrum,
// X interpolated linearly, dwi half the distance between neighbours (the whole at the ends).
double WeightedSum(const std::string& name, const std::vector<double>& wl, const std::vector<double>& x) {
  const TestWeighting& f = Weightings().at(name);
  const std::size_t n = f.wl.size();
  double top = 0, bottom = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double lambda = f.wl[i];
    if (lambda < wl.front() || lambda > wl.back()) continue;
    const double d = i == 0 ? f.wl[1] - f.wl[0]
                     : i + 1 == n ? f.wl[n - 1] - f.wl[n - 2]
                                  : (f.wl[i + 1] - f.wl[i - 1]) / 2;
    const auto hi = std::lower_bound(wl.begin(), wl.end(), lambda);
    double value = 0;
    if (*hi == lambda) {
      value = x[static_cast<std::size_t>(hi - wl.begin())];
    } else {
      const std::size_t j = static_cast<std::size_t>(hi - wl.begin());
      value = x[j - 1] + (lambda - wl[j - 1]) / (wl[j] - wl[j - 1]) * (x[j] - x[j - 1]);
    }
    top += f.w[i] * value * d;
    bottom += f.w[i] * d;
  }
  return top / bottom;
}

int RunAngle(bool normal) {
  int directions = 0, layers = 0;
  return RunOpticalCalcs(normal ? 1 : 0, &directions, &layers, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}

// Clear 3 mm glass built from a slab with a constant extinction coefficient, alone and as a
// double glazing: the system values equal the test's own weighted sums of the spectra that
// the slab and the two-pane recursion give (T12 = T^2 / (1 - R^2), R12 = R + T^2 R / (1 - R^2)).
TEST_F(OpticsTest, ClearGlassGivesTheWeightedSumsOfItsSpectrum) {
  for (int panes : {1, 2}) {
    SCOPED_TRACE(panes);
    OpticsSystem fresh;
    std::swap(sys.block, fresh.block);
    sys.record = F4GlzSysRecord{};
    for (int i = 0; i < panes; ++i) sys.ClearGlass(i, 3.0, 441);
    sys.Point(panes);
    ASSERT_EQ(RunAngle(true), kOpticsSucceeded);
    EXPECT_TRUE(Messages().empty());

    std::vector<double> wl, T, R, A;
    for (int j = 1; j <= 441; ++j) {
      const double t = sys.block->T[1][j], r = sys.block->Rf[1][j];
      wl.push_back(sys.block->Wavelength[1][j]);
      if (panes == 1) {
        T.push_back(t);
        R.push_back(r);
        A.push_back(1 - t - r);
      } else {
        const double denominator = 1 - r * r;
        T.push_back(t * t / denominator);
        R.push_back(r + t * t * r / denominator);
      }
    }
    const F4GlzSysRecord& out = sys.record;
    EXPECT_NEAR(out.Tsol, WeightedSum("Solar", wl, T), 1e-6);
    EXPECT_NEAR(out.Routsol, WeightedSum("Solar", wl, R), 1e-6);
    EXPECT_NEAR(out.Rinsol, WeightedSum("Solar", wl, R), 1e-6);
    EXPECT_NEAR(out.Tvis, WeightedSum("Photopic", wl, T), 1e-6);
    EXPECT_NEAR(out.Routvis, WeightedSum("Photopic", wl, R), 1e-6);
    EXPECT_NEAR(out.Rinvis, WeightedSum("Photopic", wl, R), 1e-6);
    EXPECT_NEAR(out.Tuv, WeightedSum("TUV", wl, T), 1e-6);
    EXPECT_NEAR(out.Tdw_ISO, WeightedSum("TDW", wl, T), 1e-6);
    EXPECT_NEAR(out.Tdw_K, WeightedSum("TKR", wl, T), 1e-6);
    if (panes == 1) {
      EXPECT_NEAR(LayerSolarAbsorptance(out, 0), WeightedSum("Solar", wl, A), 1e-6);
    }
    // Energy balance of the layers' absorptances.
    float absorbed = 0;
    for (int i = 0; i < panes; ++i) absorbed += LayerSolarAbsorptance(out, i);
    EXPECT_NEAR(out.Tsol + out.Routsol + absorbed, 1.0, 1e-6);
    // Plausible clear glass: most of the light through, 8 % reflected per pane or so.
    EXPECT_GT(out.Tvis, panes == 1 ? 0.88 : 0.80);
    EXPECT_EQ(out.Emishout, 0.84f);
    EXPECT_EQ(out.Emishin, 0.84f);
    // Colour at normal incidence: nearly neutral, bright, high RGB.
    EXPECT_NEAR(out.Color[1], 100 * WeightedSum("Photopic", wl, T), 0.05);
    EXPECT_GT(out.Cielab[0], 90.0f);
    EXPECT_LT(std::abs(out.Cielab[1]), 3.0f);
    EXPECT_GT(out.Color[3], 200.0f);
    EXPECT_NE(out.Wldom1, -1.0f);
  }
}

TEST_F(OpticsTest, ColourOnlyAtNormalIncidence) {
  sys.ClearGlass(0, 3.0, 100);
  sys.Point(1);
  ASSERT_EQ(RunAngle(false), kOpticsSucceeded);
  for (float v : sys.record.Color) EXPECT_EQ(v, -1.0f);
  for (float v : sys.record.Cielab) EXPECT_EQ(v, -1.0f);
  EXPECT_EQ(sys.record.Wldom1, -1.0f);
  EXPECT_EQ(sys.record.Purity2, -1.0f);
  EXPECT_GT(sys.record.Tuv, 0.0f);  // the other values are still there
}

// Without spectral data: two points, solar then visible, through the two-pane recursion;
// no colour, no UV or damage values, emissivities from the outer layer records.
TEST_F(OpticsTest, LayersWithoutSpectralDataUseTheirBandValues) {
  sys.BandLayer(0, 0.6f, 0.2f, 0.25f, 0.7f, 0.1f, 0.12f, 0.84f, 0.1f);
  sys.BandLayer(1, 0.8f, 0.07f, 0.08f, 0.88f, 0.08f, 0.09f, 0.83f, 0.82f);
  sys.Point(2);
  for (int i = 0; i < 2; ++i) ResetLayerBandValues(i);
  ASSERT_EQ(RunAngle(true), kOpticsSucceeded);
  const auto pair = [](double t1, double rb1, double rf1, double t2, double rf2, double rb2, double& T, double& Rf,
                       double& Rb) {
    const double d = 1 - rb1 * rf2;
    T = t1 * t2 / d;
    Rf = rf1 + t1 * t1 * rf2 / d;
    Rb = rb2 + t2 * t2 * rb1 / d;
  };
  double T = 0, Rf = 0, Rb = 0;
  pair(0.6f, 0.25f, 0.2f, 0.8f, 0.07f, 0.08f, T, Rf, Rb);
  const F4GlzSysRecord& out = sys.record;
  EXPECT_NEAR(out.Tsol, T, 1e-6);
  EXPECT_NEAR(out.Routsol, Rf, 1e-6);
  EXPECT_NEAR(out.Rinsol, Rb, 1e-6);
  EXPECT_NEAR(out.Tsol + out.Routsol + LayerSolarAbsorptance(out, 0) + LayerSolarAbsorptance(out, 1), 1.0, 1e-6);
  pair(0.7f, 0.12f, 0.1f, 0.88f, 0.08f, 0.09f, T, Rf, Rb);
  EXPECT_NEAR(out.Tvis, T, 1e-6);
  EXPECT_NEAR(out.Routvis, Rf, 1e-6);
  EXPECT_NEAR(out.Rinvis, Rb, 1e-6);
  EXPECT_EQ(sys.block->NumWavelengths[1], 2);
  EXPECT_EQ(out.Emishout, 0.84f);
  EXPECT_EQ(out.Emishin, 0.82f);
  EXPECT_EQ(out.Tuv, -1.0f);
  EXPECT_EQ(out.Tdw_ISO, -1.0f);
  EXPECT_EQ(out.Tdw_K, -1.0f);
  for (float v : out.Color) EXPECT_EQ(v, -1.0f);
  for (float v : out.Cielab) EXPECT_EQ(v, -1.0f);
  EXPECT_EQ(out.Wldom1, -1.0f);
  EXPECT_EQ(out.Purity1, -1.0f);
}

// A layer without data beside a spectral one gets six points: the visible values inside
// 0.38 to 0.78, and the rest of the solar value outside, (X_sol - v X_vis) / (1 - v), from the
// first wavelength of the spectral layer (0.3 here; 0.32 at the latest) to 2.5.
TEST_F(OpticsTest, MixedSystemGivesTheBandLayerSixPointsAndNoColour) {
  thePreferences.SpectralWeightVisible = 0.5f;
  sys.ClearGlass(0, 3.0, 200);
  sys.BandLayer(1, 0.5f, 0.3f, 0.2f, 0.7f, 0.05f, 0.6f, 0.84f, 0.84f);
  sys.Point(2);
  ResetLayerBandValues(1);
  ASSERT_EQ(RunAngle(true), kOpticsSucceeded);
  const SpectralArrays& b = *sys.block;
  ASSERT_EQ(b.NumWavelengths[2], 6);
  ASSERT_DOUBLE_EQ(b.Wavelength[1][1], 0.3);
  const double wl[6] = {0.3, 0.37, 0.38, 0.78, 0.79, 2.5};
  const double T[6] = {0.3, 0.3, 0.7, 0.7, 0.3, 0.3};
  const double Rf[6] = {0.55, 0.55, 0.05, 0.05, 0.55, 0.55};
  const double Rb[6] = {1e-7, 1e-7, 0.6, 0.6, 1e-7, 1e-7};  // 0.4 - 0.6 clamped
  for (int p = 0; p < 6; ++p) {
    EXPECT_DOUBLE_EQ(b.Wavelength[2][p + 1], wl[p]);
    EXPECT_NEAR(b.T[2][p + 1], T[p], 1e-7);
    EXPECT_NEAR(b.Rf[2][p + 1], Rf[p], 1e-7);
    EXPECT_NEAR(b.Rb[2][p + 1], Rb[p], 1e-7);
  }
  EXPECT_GT(sys.record.Tsol, 0.0f);
  EXPECT_EQ(sys.record.Tuv, -1.0f);
  EXPECT_EQ(sys.record.Tdw_K, -1.0f);
  for (float v : sys.record.Color) EXPECT_EQ(v, -1.0f);
  for (float v : sys.record.Cielab) EXPECT_EQ(v, -1.0f);
}

TEST_F(OpticsTest, ComponentErrorTextIsCutAtExiting) {
  EXPECT_EQ(TrimComponentError("Bad grid - exiting"), "Bad grid ");
  EXPECT_EQ(TrimComponentError("- exiting at once"), "- exiting at once");
  EXPECT_EQ(TrimComponentError("no marker"), "no marker");
  EXPECT_EQ(TrimComponentError(""), "");
}

// A failure inside the calculation of an angle is reported once and makes the whole call
// fail, so that the engine stops the glazing system.
TEST_F(OpticsTest, MultiPaneErrorIsReportedAndFailsTheCall) {
  for (int layers : {1, 2}) {
    SCOPED_TRACE(layers);
    ui.calls.clear();
    OpticsSystem fresh;
    std::swap(sys.block, fresh.block);
    for (int i = 0; i < layers; ++i) sys.ClearGlass(i, 3.0, 50);
    sys.block->Wavelength[1][10] = sys.block->Wavelength[1][9];  // not ascending
    sys.record.Tsol = 0.123f;
    sys.Point(layers);
    EXPECT_EQ(RunAngle(true), kOpticsCalculationFailed);
    const auto texts = Messages();
    ASSERT_EQ(texts.size(), 1u);
    const std::string head = layers == 1 ? "Spectral data error for Glass ID  100\n"
                                         : "Spectral data error for Glazing System  7\n";
    EXPECT_EQ(texts[0].rfind(head, 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(" PRISMO5 DLL error"), std::string::npos);
    EXPECT_EQ(texts[0].find("- exiting"), std::string::npos);
    EXPECT_EQ(sys.record.Tsol, 0.123f);  // nothing stored
  }
}

// The spectral-averaging component, failing the operations a test names.
class FailingAveraging : public orvanta::Orvanta {
 public:
  FailingAveraging(std::shared_ptr<orvanta::Orvanta> real, std::set<std::string> failing)
      : real_(std::move(real)), failing_(std::move(failing)) {}
  void WeightedAverage(const std::string& folder, const std::string& file, const std::string& weighting,
                       std::span<const double> wl, std::span<const double> v, double& average, std::int32_t& flag,
                       std::string& text) override {
    if (Fails(weighting, flag, text)) return;
    real_->WeightedAverage(folder, file, weighting, wl, v, average, flag, text);
  }
  void CieTristimulus(const std::string& folder, const std::string& file, const std::string& x, const std::string& y,
                      const std::string& z, std::span<const double> wl, std::span<const double> v, double& X,
                      double& Y, double& Z, std::int32_t& flag, std::string& text) override {
    if (Fails("tristimulus", flag, text)) return;
    real_->CieTristimulus(folder, file, x, y, z, wl, v, X, Y, Z, flag, text);
  }
  void CieLab(const std::string& folder, const std::string& file, const std::string& x, const std::string& y,
              const std::string& z, std::span<const double> wl, std::span<const double> v, double& L, double& a,
              double& b, std::int32_t& flag, std::string& text) override {
    if (Fails("lab", flag, text)) return;
    real_->CieLab(folder, file, x, y, z, wl, v, L, a, b, flag, text);
  }
  void DominantWavelength(const std::string& folder, const std::string& file, const std::string& x,
                          const std::string& y, const std::string& z, std::span<const double> wl,
                          std::span<const double> v, double& w, double& p, double& c, std::int32_t& flag,
                          std::string& text) override {
    if (Fails("dominant", flag, text)) return;
    real_->DominantWavelength(folder, file, x, y, z, wl, v, w, p, c, flag, text);
  }
  void ColorToRgb(double X, double Y, double Z, std::int16_t& r, std::int16_t& g, std::int16_t& b) override {
    real_->ColorToRgb(X, Y, Z, r, g, b);
  }

 private:
  bool Fails(const std::string& what, std::int32_t& flag, std::string& text) {
    if (!failing_.count(what)) return false;
    flag = 9;
    text = "Made to fail: " + what + " - exiting";
    return true;
  }
  std::shared_ptr<orvanta::Orvanta> real_;
  std::set<std::string> failing_;
};

struct FactoryGuard {
  ~FactoryGuard() {
    orvanta::SetOrvantaFactory(nullptr);
    quillon::SetQuillonFactory(nullptr);
  }
};

// Which averaging errors stop the calculation, which are only reported, and which messages
// are shown with ShowAllOpticsErrors off and on.
TEST_F(OpticsTest, AveragingErrorsStopOrReportAsTheirKindAsks) {
  FactoryGuard guard;
  const std::shared_ptr<orvanta::Orvanta> real = orvanta::CreateOrvanta();
  struct Case {
    std::set<std::string> failing;
    bool showAll;
    int result;
    std::size_t messages;
    const char* shown;  // a text of the last message
  } cases[] = {
      {{"Solar"}, false, kOpticsCalculationFailed, 1, "Made to fail: Solar  PRISMO5 DLL error"},
      {{"Photopic"}, false, kOpticsCalculationFailed, 1, "Made to fail: Photopic"},
      {{"TUV"}, false, kOpticsSucceeded, 1, "Made to fail: TUV"},
      {{"Color_TristimY"}, false, kOpticsSucceeded, 1, "Made to fail: Color_TristimY"},
      {{"tristimulus"}, false, kOpticsSucceeded, 0, nullptr},
      {{"tristimulus"}, true, kOpticsSucceeded, 1, "Made to fail: tristimulus  PRISMO5 DLL error in CIE calc"},
      {{"lab"}, false, kOpticsSucceeded, 2, "Made to fail: lab  PRISMO5 DLL error in CIE Lab calc"},
      {{"dominant"}, false, kOpticsSucceeded, 0, nullptr},
      {{"dominant"}, true, kOpticsSucceeded, 2, "PRISMO5 DLL error in CIE Dominant Wavelength calc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.failing.begin() + (c.showAll ? " all" : ""));
    ui.calls.clear();
    thePreferences.ShowAllOpticsErrors = c.showAll ? 1 : 0;
    orvanta::SetOrvantaFactory([&] { return std::make_unique<FailingAveraging>(real, c.failing); });
    sys.record = F4GlzSysRecord{};
    sys.ClearGlass(0, 3.0, 100);
    sys.Point(1);
    EXPECT_EQ(RunAngle(true), c.result);
    const auto texts = Messages();
    ASSERT_EQ(texts.size(), c.messages);
    if (c.shown) {
      EXPECT_NE(texts.back().find(c.shown), std::string::npos) << texts.back();
    }
  }
  // A failed UV average is -1, the rest stands.
  ui.calls.clear();
  orvanta::SetOrvantaFactory(
      [&] { return std::make_unique<FailingAveraging>(real, std::set<std::string>{"TUV", "lab"}); });
  sys.record = F4GlzSysRecord{};
  sys.Point(1);
  ASSERT_EQ(RunAngle(true), kOpticsSucceeded);
  EXPECT_EQ(sys.record.Tuv, -1.0f);
  EXPECT_GT(sys.record.Tdw_ISO, 0.0f);
  EXPECT_EQ(sys.record.Cielab[0], -1.0f);
  EXPECT_EQ(sys.record.Cielab[3], -1.0f);
  EXPECT_GT(sys.record.Color[3], 0.0f);  // tristimulus and RGB still there
  EXPECT_GT(sys.record.Purity1, -1.0f);
}

TEST_F(OpticsTest, MissingComponentsGiveTheLoadingMessage) {
  FactoryGuard guard;
  sys.ClearGlass(0, 3.0, 20);
  sys.Point(1);
  for (int which = 0; which < 2; ++which) {
    ui.calls.clear();
    if (which == 0)
      orvanta::SetOrvantaFactory([] { return std::unique_ptr<orvanta::Orvanta>(); });
    else
      orvanta::SetOrvantaFactory(nullptr), quillon::SetQuillonFactory([] { return std::unique_ptr<quillon::Quillon>(); });
    EXPECT_EQ(RunAngle(true), kOpticsComponentsUnavailable);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Trouble loading PRISMO5 dll."});
    EXPECT_EQ(TheOpticsContext().orvanta, nullptr);
  }
}

// A missing standards file: the user is asked for one; cancelling fails the call, a chosen
// file is used and kept in the settings.
TEST_F(OpticsTest, MissingStandardsFileIsAskedFor) {
  sys.ClearGlass(0, 3.0, 50);
  sys.Point(1);
  const std::string missing = (std::filesystem::temp_directory_path() / "no-such-folder" / "x.std").string();
  RunningProgram().m_strP5StandardsPath = missing;
  ui.fileChoices.push_back(std::nullopt);
  EXPECT_EQ(RunAngle(true), kOpticsCalculationFailed);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Can't find the PRISMO standard file: " + missing);
  const std::string shipped = orvanta::DefaultStandardsPath().string();
  ui.fileChoices.push_back(shipped);
  EXPECT_EQ(RunAngle(true), kOpticsSucceeded);
  EXPECT_EQ(RunningProgram().m_strP5StandardsPath, shipped);
  EXPECT_EQ(RunningProgram().m_IniFile.GetString("FENRIK7", "P5StandardsPath", ""), shipped);
  EXPECT_GT(sys.record.Tsol, 0.5f);
}

int theBsdfCalls = 0;
int CountingBsdfPath(bool, const BsdfDirectionResults&, bool) {
  ++theBsdfCalls;
  return kOpticsSucceeded;
}

// A system on the matrix path is never calculated on the specular path: refused while that
// calculation is not registered, handed to it when it is.
TEST_F(OpticsTest, BsdfPathSystemsAreNotCalculatedOnTheSpecularPath) {
  sys.ClearGlass(0, 3.0, 50);
  sys.Point(1);
  for (int how = 0; how < 2; ++how) {
    ui.calls.clear();
    TheOpticsModel().HasScatteringLayers = how == 0;
    thePreferences.SpecularMatrixOpticalCalc = how == 1;
    EXPECT_TRUE(IsBsdfPath());
    sys.record.Tsol = 0.5f;
    EXPECT_EQ(RunAngle(true), kOpticsCalculationFailed);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Glazing System 7 needs the matrix (BSDF) optical calculation"), std::string::npos);
    EXPECT_EQ(sys.record.Tsol, 0.5f);
  }
  theBsdfCalls = 0;
  SetBsdfPathOpticalCalcs(&CountingBsdfPath);
  EXPECT_EQ(RunAngle(true), kOpticsSucceeded);
  SetBsdfPathOpticalCalcs(nullptr);
  EXPECT_EQ(theBsdfCalls, 1);
  EXPECT_EQ(sys.record.Tsol, 0.5f);
}

}  // namespace

namespace {

// Each element of the averaged matrices is the weighted average of that element over the
// wavelengths; a matrix that does not change with wavelength averages to itself.
TEST_F(OpticsTest, BsdfMatricesAverageElementByElement) {
  sys.ClearGlass(0, 3.0, 3);
  sys.Point(1);
  SpectralArrays& b = *sys.block;
  b.NumWavelengthsOut = 3;
  const double wl[3] = {0.4, 0.6, 2.0};
  std::vector<BsdfMatrixSet> sets(3);
  for (int w = 0; w < 3; ++w) {
    b.WavelengthOut[w + 1] = wl[w];
    for (DenseMatrix* m : {&sets[w].Tf, &sets[w].Tb, &sets[w].Rf, &sets[w].Rb}) m->Resize(2, 2);
    sets[w].Tf.At(0, 0) = 0.5;        // constant
    sets[w].Tf.At(1, 0) = 0.1 * (w + 1);  // rising
    sets[w].Rb.At(0, 1) = w == 1 ? 0.3 : 0.0;
  }
  const std::vector<const BsdfMatrixSet*> list = {&sets[0], &sets[1], &sets[2]};
  std::unique_ptr<orvanta::Orvanta> component = orvanta::CreateOrvanta();
  TheOpticsContext().orvanta = component.get();
  GetStandardsFile(TheOpticsContext().standardsFolder, TheOpticsContext().standardsFileName);
  BsdfMatrixSet result;
  AverageBsdfMatrices(list, "Solar", result);
  TheOpticsContext().orvanta = nullptr;
  ASSERT_EQ(result.Tf.Rows(), 2);
  EXPECT_NEAR(result.Tf.At(0, 0), 0.5, 1e-7);
  const std::vector<double> grid(wl, wl + 3);
  EXPECT_NEAR(result.Tf.At(1, 0), WeightedSum("Solar", grid, {0.1, 0.2, 0.3}), 1e-6);
  EXPECT_NEAR(result.Rb.At(0, 1), WeightedSum("Solar", grid, {0.0, 0.3, 0.0}), 1e-6);
  EXPECT_EQ(result.Tb.At(1, 1), 0.0);
  EXPECT_TRUE(Messages().empty());
}

// The averaged matrices equal the weighted average of each element's own spectrum, on an uneven
// grid of many wavelengths and under both weightings; an element that is not a number stops the
// averaging with the component's message, as a spectrum of it would.
TEST_F(OpticsTest, BsdfMatricesAverageAsEachElementsSpectrum) {
  sys.ClearGlass(0, 3.0, 3);
  sys.Point(1);
  SpectralArrays& b = *sys.block;
  const int count = 60;
  b.NumWavelengthsOut = count;
  std::vector<BsdfMatrixSet> sets(count);
  for (int w = 0; w < count; ++w) {
    b.WavelengthOut[w + 1] = 0.3 + 0.04 * w + 0.001 * (w % 7);
    for (DenseMatrix* m : {&sets[w].Tf, &sets[w].Tb, &sets[w].Rf, &sets[w].Rb}) {
      m->Resize(3, 3);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m->At(i, j) = (i == j ? 12.0 : 0.2) * (1.0 + 0.5 * std::sin(0.3 * w + i + 2 * j));
    }
  }
  std::vector<const BsdfMatrixSet*> list;
  for (const BsdfMatrixSet& set : sets) list.push_back(&set);
  std::unique_ptr<orvanta::Orvanta> component = orvanta::CreateOrvanta();
  TheOpticsContext().orvanta = component.get();
  GetStandardsFile(TheOpticsContext().standardsFolder, TheOpticsContext().standardsFileName);
  for (const char* weighting : {"Solar", "Photopic"}) {
    BsdfMatrixSet result;
    AverageBsdfMatrices(list, weighting, result);
    for (DenseMatrix BsdfMatrixSet::*member : {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Rb})
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          std::vector<double> values(kF4MaxWavelengths + 1, 0.0);
          for (int w = 0; w < count; ++w) values[w + 1] = (sets[w].*member).At(i, j);
          float expected = 0;
          ASSERT_TRUE(WeightedSpectralAverage(weighting, values.data(), expected, true));
          EXPECT_NEAR((result.*member).At(i, j), expected, 2e-7 * std::fabs(expected)) << weighting << " " << i << j;
        }
    // Summed wavelength by wavelength, as a run hands its matrices over: the same numbers.
    std::vector<double> wavelengths(b.WavelengthOut + 1, b.WavelengthOut + 1 + count);
    BsdfMatrixAverage streamed;
    ASSERT_TRUE(streamed.Begin(weighting, wavelengths));
    for (int w = 0; w < count; ++w) streamed.Add(static_cast<std::size_t>(w), sets[w]);
    BsdfMatrixSet summed;
    ASSERT_TRUE(streamed.Finish(summed));
    for (DenseMatrix BsdfMatrixSet::*member : {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf, &BsdfMatrixSet::Rb})
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ((summed.*member).At(i, j), (result.*member).At(i, j)) << weighting;
  }
  EXPECT_TRUE(Messages().empty());
  sets[17].Tb.At(1, 2) = std::nan("");
  BsdfMatrixAverage streamed;
  ASSERT_TRUE(streamed.Begin("Solar", std::vector<double>(b.WavelengthOut + 1, b.WavelengthOut + 1 + count)));
  for (int w = 0; w < count; ++w) streamed.Add(static_cast<std::size_t>(w), sets[w]);
  BsdfMatrixSet summed;
  EXPECT_FALSE(streamed.Finish(summed)) << "a sum that is not a number is left to the reporting average";
  BsdfMatrixSet result;
  EXPECT_THROW(AverageBsdfMatrices(list, "Solar", result), OpticsCalculationStop);
  EXPECT_FALSE(Messages().empty());
  TheOpticsContext().orvanta = nullptr;
}

// Both averages of a run summed in one pass give what each gives alone, and so do they summed
// in parts of the elements (parts of one element, of uneven sizes, empty ones) with their
// weights found on several threads, also when a
// value is not a finite number at a wavelength that one weighting leaves out, that both count,
// in the last element of a matrix, or when the wavelength is past the grid.
TEST_F(OpticsTest, BsdfMatrixAveragesSummedTogetherGiveWhatEachGivesAlone) {
  sys.ClearGlass(0, 3.0, 3);
  sys.Point(1);
  const int count = 60;
  std::vector<double> wavelengths;
  for (int w = 0; w < count; ++w) wavelengths.push_back(0.3 + 0.04 * w + 0.001 * (w % 7));
  std::unique_ptr<orvanta::Orvanta> component = orvanta::CreateOrvanta();
  TheOpticsContext().orvanta = component.get();
  GetStandardsFile(TheOpticsContext().standardsFolder, TheOpticsContext().standardsFileName);
  struct Case {
    const char* name;
    int wavelength;  // where the bad value goes (-1: none)
    int row, column;
    double value;
    bool pastTheGrid;  // a last set handed over at an index past the grid
  };
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
    {"finite values", -1, 0, 0, 0.0, false},
    {"not a number where the photopic weight is 0", 0, 1, 2, nan, false},
    {"infinity in the infrared", count - 3, 0, 1, inf, false},
    {"not a number counted by both", 5, 2, 2, nan, false},
    {"infinity in the last element", 6, 2, 2, -inf, false},
    {"a set past the grid", -1, 0, 0, 0.0, true},
  };
  for (const Case& c : cases) {
    std::vector<BsdfMatrixSet> sets(count + 1);
    for (int w = 0; w <= count; ++w)
      for (DenseMatrix* m : {&sets[w].Tf, &sets[w].Tb, &sets[w].Rf, &sets[w].Rb}) {
        m->Resize(3, 3);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) m->At(i, j) = (i == j ? 12.0 : 0.2) * (1.0 + 0.5 * std::sin(0.3 * w + i + 2 * j));
      }
    if (c.wavelength >= 0) sets[c.wavelength].Rb.At(c.row, c.column) = c.value;
    BsdfMatrixAverage solar, visible, solarAlone, visibleAlone;
    ASSERT_TRUE(solar.Begin("Solar", wavelengths) && visible.Begin("Photopic", wavelengths));
    ASSERT_TRUE(solarAlone.Begin("Solar", wavelengths) && visibleAlone.Begin("Photopic", wavelengths));
    const int handed = c.pastTheGrid ? count + 1 : count;
    for (int w = 0; w < handed; ++w) {
      BsdfMatrixAverage::AddToBoth(static_cast<std::size_t>(w), sets[w], solar, visible);
      solarAlone.Add(static_cast<std::size_t>(w), sets[w]);
      visibleAlone.Add(static_cast<std::size_t>(w), sets[w]);
    }
    std::vector<std::pair<const BsdfMatrixAverage*, const BsdfMatrixAverage*>> pairs = {{&solar, &solarAlone},
                                                                                       {&visible, &visibleAlone}};
    std::vector<BsdfMatrixAverage> inParts(8);
    const int partCounts[] = {1, 4, 9, 12};
    for (int k = 0; k < 4; ++k) {
      BsdfMatrixAverage& s = inParts[2 * k];
      BsdfMatrixAverage& v = inParts[2 * k + 1];
      // Their weights found on 1 to 4 threads.
      ASSERT_TRUE(s.Begin("Solar", wavelengths, 1 + k) && v.Begin("Photopic", wavelengths, 1 + k));
      s.Size(3, 3);
      v.Size(3, 3);
      for (int w = 0; w < handed; ++w)
        for (int part = 0; part < partCounts[k]; ++part)
          BsdfMatrixAverage::AddPartToBoth(static_cast<std::size_t>(w), sets[w], s, v, part, partCounts[k]);
      pairs.push_back({&s, &solarAlone});
      pairs.push_back({&v, &visibleAlone});
    }
    for (const auto& [together, alone] : pairs) {
      BsdfMatrixSet x, y;
      const bool finished = together->Finish(x);
      ASSERT_EQ(finished, alone->Finish(y)) << c.name;
      if (c.wavelength >= 0 && together == &solar) { EXPECT_FALSE(finished) << c.name; }
      if (!finished) continue;
      for (DenseMatrix BsdfMatrixSet::*member : {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf, &BsdfMatrixSet::Rb})
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) EXPECT_EQ((x.*member).At(i, j), (y.*member).At(i, j)) << c.name;
    }
    // A bad value at a wavelength the photopic weighting counts spoils its average too.
    BsdfMatrixSet v;
    if (c.wavelength == 5 || c.wavelength == 6) { EXPECT_FALSE(visible.Finish(v)) << c.name; }
    if (c.wavelength < 0) { EXPECT_TRUE(visible.Finish(v)) << c.name; }
  }
  TheOpticsContext().orvanta = nullptr;
}

}  // namespace
