#pragma once
// The optical results of one glazing system at one incidence angle. The layers' spectral
// data at the angle (AngularLayerData.h) go through the multi-pane component into the
// system's spectral T, Rf, Rb and layer absorptances, and the spectral-averaging component
// turns those into solar, visible, UV and damage-weighted values and the colour of the
// transmitted and reflected light, written into the glazing-system record of TheOpticsModel().
//
// A system with a scattering layer, or any system when the setting SpecularMatrixOpticalCalc
// is on, takes the matrix (BSDF) path instead; its calculation is registered through
// SetBsdfPathOpticalCalcs and, while none is, such a system is refused with a message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/records/F4Records.h"

struct F4GlzSysRecord;

namespace orvanta {
class Orvanta;
}
namespace quillon {
class Quillon;
}

// Results of RunOpticalCalcs. The engine stops the glazing system on anything but success
// (1 would be a warning; it is never returned).
inline constexpr int kOpticsSucceeded = 0;
inline constexpr int kOpticsComponentsUnavailable = -1;  // "Trouble loading PRISMO5 dll."
inline constexpr int kOpticsCalculationFailed = -2;      // already reported to the user

inline constexpr int kMaxBsdfDirections = 200;
inline constexpr int kMaxBsdfResultLayers = 100;

// Arguments 2 to 16 of RunOpticalCalcs: the direction-resolved results of the BSDF path.
// Layer absorptances: element (direction k, layer l) at k x 100 + l. Per-direction arrays:
// 200 values. Slots 1 to 4 of the per-wavelength results: system Tf, Tb, Rf, Rb.
struct BsdfDirectionResults {
  int* basisDirections = nullptr;
  int* layers = nullptr;
  float* layerFrontAbsorptance = nullptr;
  float* layerBackAbsorptance = nullptr;
  std::array<float*, 4> solar{};
  std::array<float*, 4> visible{};
  float* uv = nullptr;
  float* tdwIso = nullptr;
  float* tdwKrochmann = nullptr;
  // Per direction its centre (degrees); 10 values: the direction holding the incidence
  // 10 m degrees at azimuth 0.
  float* directionTheta = nullptr;
  float* directionPhi = nullptr;
  int* anglePatches = nullptr;
};

// One incidence angle of the current glazing system. normalIncidence: colour is calculated
// only then. Arguments 2 to 16 are written only on the BSDF path. Returns kOpticsSucceeded,
// kOpticsComponentsUnavailable or kOpticsCalculationFailed.
int RunOpticalCalcs(int normalIncidence, int* basisDirections, int* bsdfLayers,
                    float* layerFrontAbsorptance, float* layerBackAbsorptance, float* solarTf,
                    float* solarTb, float* solarRf, float* solarRb, float* visibleTf,
                    float* visibleTb, float* visibleRf, float* visibleRb, float* uv,
                    float* tdwIso, float* tdwKrochmann, int showProgress,
                    float* directionTheta = nullptr, float* directionPhi = nullptr,
                    int* anglePatches = nullptr);

// True when the current system is calculated on the BSDF path.
bool IsBsdfPath();

// The calculation of a system on the BSDF path, registered by the matrix optics; it returns
// one of the results above. Returns the previous function; null unregisters.
using BsdfPathOpticalCalcsFunction = int (*)(bool normalIncidence, const BsdfDirectionResults& out,
                                             bool showProgress);
BsdfPathOpticalCalcsFunction SetBsdfPathOpticalCalcs(BsdfPathOpticalCalcsFunction function);

// Thrown inside the calculation of an angle to stop it once the user has been told why.
class OpticsCalculationStop : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rows of spectral values (elements 1..2000) in zeroed storage of their own: the system gives a
// row's pages only when they are first written, so a context sized for every layer costs what
// its systems' layers use.
class ZeroedSpectralRows {
 public:
  using Row = std::array<double, kF4MaxWavelengths + 1>;
  ZeroedSpectralRows() = default;
  explicit ZeroedSpectralRows(std::size_t rows);
  Row& operator[](std::size_t row) { return rows_.get()[row]; }
  const Row& operator[](std::size_t row) const { return rows_.get()[row]; }
  std::size_t size() const { return count_; }

 private:
  struct Release {
    void operator()(Row* rows) const noexcept;
  };
  std::unique_ptr<Row[], Release> rows_;
  std::size_t count_ = 0;
};

// The process's optics context: created on the first RunOpticalCalcs, never destroyed. The
// component interfaces exist only during the calculation of one angle.
struct OpticsContext {
  orvanta::Orvanta* orvanta = nullptr;
  quillon::Quillon* quillon = nullptr;
  // Spectral absorptance of each layer (0-based; elements 1..2000) from the multi-pane step.
  ZeroedSpectralRows absorptance;
  std::int32_t layerCount = 0;
  std::int32_t reserved = 0;
  // The standards file of the current angle, as folder (with the separator) and file name.
  std::string standardsFolder;
  std::string standardsFileName;
};
OpticsContext& TheOpticsContext();

// Pieces of the calculation of an angle, shared with the BSDF path. Each works on the current
// block and the context; those that name a failure throw OpticsCalculationStop after the
// report.

// The input spectrum of a layer (0-based) without spectral data, from its band values at the
// angle: single-band mode two points, 0.4 (solar) and 0.5 (visible); otherwise six points,
// the visible values from 0.38 to 0.78 and outside them (X_solar - v X_visible) / (1 - v)
// clamped, with v the setting SpectralWeightVisible.
void FillBandSpectrum(int layerIndex);

// Resolves the standards file: the setting P5StandardsPath, or the shipped file when it is
// empty. When that names no file the user is asked for one (kept and stored in the
// settings); cancelling stops the calculation.
void GetStandardsFile(std::string& folder, std::string& fileName);

// The component's error text up to "- exiting" when that occurs after its first character.
std::string TrimComponentError(const std::string& text);

// The multi-pane step on the specular path: the system spectra and layer absorptances into
// the block, the absorptances also into the context.
void CalcMultiPaneSpectra();

// Shows the text on line 1 of the progress window when shown.
void Progress(bool shown, const char* text);
// Before an angle's optics: the standards file, the single-band flag, and band spectra for the
// layers without spectral data. True when a layer took a band spectrum.
bool PrepareAngleLayers(int layers, bool& singleBand);
// The system's solar values and each layer's solar absorptance from the block's system spectra
// (and the optics context's layer absorptances): band 1 of a single-band run, else the "Solar"
// averages.
void AverageSystemSolar(F4GlzSysRecord& system, const SpectralArrays& block, int layers, bool singleBand,
                        bool progress);
// The system's visible values: band visibleBand of a single-band run, else the "Photopic" averages.
void AverageSystemVisible(F4GlzSysRecord& system, const SpectralArrays& block, bool singleBand, int visibleBand,
                          bool progress);
// Colour of the transmitted and front-reflected light: tristimulus values and RGB, Cielab
// (transmitted L*, a*, b*, then front-reflected), dominant wavelengths and purities.
void CalcSystemColour(F4GlzSysRecord& system, const SpectralArrays& block);

// The weighted average of a spectrum on the block's result wavelengths (1-based values), as
// a single. On an error: the report, result -1, and with stopOnError the calculation stops.
bool WeightedSpectralAverage(const char* weighting, const double* values, float& result,
                             bool stopOnError);
// WeightedSpectralAverage in two steps, for averages worked out on several threads at once and
// taken in their order on one: the component's outcome, with nothing reported (the averaging
// component must be set), then its result and report as WeightedSpectralAverage gives them.
struct SpectralAverageOutcome {
  double average = 0;
  std::int32_t errorFlag = 0;
  std::string errorText;
};
SpectralAverageOutcome ComputeWeightedSpectralAverage(const char* weighting, const double* values);
bool TakeWeightedSpectralAverage(const SpectralAverageOutcome& outcome, const char* weighting, float& result,
                                 bool stopOnError);
// The same for a single-precision spectrum.
bool AverageFloatSpectrum(const char* weighting, const float* values, float& result,
                          bool stopOnError);

// Colour of a spectrum on the result wavelengths (1-based values); each returns the
// component's error flag, with all outputs -1 on an error.
int CalcCieTristimulus(const double* values, float& X, float& Y, float& Z, float& red,
                       float& green, float& blue);
int CalcCieLab(const double* values, float& L, float& a, float& b);
int CalcDominantWavelength(const double* values, float& wavelength, float& purity);

// The per-wavelength system matrices of the BSDF path (one per result wavelength of the block)
// averaged element by element with the weighting into result (sized to the first
// wavelength's matrices when needed). Progress on lines 2 and 3 of the progress window; a
// pressed Cancel hides it and stops the calculation, as does an averaging error.
void AverageBsdfMatrices(const std::vector<const BsdfMatrixSet*>& perWavelength, const char* weighting,
                         BsdfMatrixSet& result);

// The same average taken wavelength by wavelength as a run gives its matrices, so that the run
// need not keep them: each element's weighted sum in wavelength order, the same sums as
// AverageBsdfMatrices forms. Begin is false when the averaging gives no weights for the
// wavelengths, Finish when a sum is not a finite single; AverageBsdfMatrices on the kept
// matrices then reports the fault.
class BsdfMatrixAverage {
public:
  // The weights of the wavelengths are found on up to threads threads.
  bool Begin(const char* weighting, const std::vector<double>& wavelengths, int threads = 1);
  void Add(std::size_t index, const BsdfMatrixSet& matrices);
  // first.Add and second.Add in one pass over the matrices, with the same sums.
  static void AddToBoth(std::size_t index, const BsdfMatrixSet& matrices, BsdfMatrixAverage& first,
                        BsdfMatrixAverage& second);
  // AddToBoth in parts, for matrices added on several threads: Size(rows, columns) on both
  // first, then AddPartToBoth for each part of parts (the same share of every matrix's
  // elements); every element gets the sums AddToBoth gives it, whatever the parts.
  void Size(int rows, int columns);
  static void AddPartToBoth(std::size_t index, const BsdfMatrixSet& matrices, BsdfMatrixAverage& first,
                            BsdfMatrixAverage& second, int part, int parts);
  bool Finish(BsdfMatrixSet& result) const;

private:
  std::vector<double> weights_;
  BsdfMatrixSet sums_;
};
