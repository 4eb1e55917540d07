#include "glzsys/optics/AngularLayerData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "glzsys/optics/FresnelLayer.h"
#include "glzsys/optics/OpticsModel.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// The band treatment evaluates the model at these wavelengths (micrometres).
constexpr double kSolarBandWavelength = 0.8977;
constexpr double kVisibleBandWavelength = 0.575;

double SettingNumber(const char* key, const char* fallback) {
  const std::string text = RunningProgram().m_IniFile.GetString(kSettingsSection, key, fallback);
  try {
    const double value = IniFile::ParseDouble(text);
    if (std::isfinite(value)) return value;
  } catch (const std::exception&) {
  }
  return IniFile::ParseDouble(fallback);
}

bool UsesBandValues(int layerIndex, bool singleBand) {
  return singleBand || !LayerHasSpectralData(layerIndex);
}

void WriteDebugFile(int m, const SpectralArrays& block, int layers, bool singleBand) {
  const std::string path = RunningProgram().GetDebugFolder() + "AngularSpectralData.csv";
  std::FILE* file = OpenOutputFile(path, m == 9 ? "w" : "a+");
  if (!file) return;
  if (m == 9) std::fputs("Layer,Angle,wl,T,Rf,Rb\n", file);
  const int angle = 10 * m;
  for (int i = 0; i < layers; ++i) {
    const int l = i + 1;
    if (UsesBandValues(i, singleBand)) {
      std::fprintf(file, "%d,%d,%f,%f,%f,%f\n", l, angle, kSolarBandWavelength, block.SolarT[l], block.SolarRf[l],
                   block.SolarRb[l]);
      continue;
    }
    for (int j = 1; j <= block.NumWavelengths[l] && j <= kF4MaxWavelengths; ++j)
      std::fprintf(file, "%d,%d,%f,%f,%f,%f\n", l, angle, block.Wavelength[l][j], block.T[l][j], block.Rf[l][j],
                   block.Rb[l][j]);
  }
  std::fclose(file);
}

}  // namespace

void ReadAngularSpectralTolerances(double& lower, double& upper) {
  lower = SettingNumber("AngularCalcLowerTolerance", "1.0e-8");
  upper = SettingNumber("AngularCalcUpperTolerance", "5.0e-4");
}

bool UpdateSingleBandFlag() {
  bool single = true;
  for (int i = 0; i < OpticsLayerCount(); ++i)
    if (LayerHasSpectralData(i)) single = false;
  if (SpectralArrays* block = CurrentOpticsBlock()) block->SingleBand = single ? 1 : 0;
  return single;
}

int CalcAngularSpectralData(int m) {
  if (m == 0) return 1;
  SpectralArrays* block = CurrentOpticsBlock();
  const OpticsModel& model = TheOpticsModel();
  if (!block || !model.Layers) return 1;
  // The flag follows the layers of this system, never one left from the system before.
  const bool singleBand = UpdateSingleBandFlag();
  const int layers = OpticsLayerCount();
  const double angle = 10.0 * m;
  double lower = 0, upper = 0;
  ReadAngularSpectralTolerances(lower, upper);
  for (int i = 0; i < layers; ++i) {
    const F4LayerRecord& layer = model.Layers[i];
    const int l = i + 1;
    double k = 0;
    if (UsesBandValues(i, singleBand)) {
      double T = 0, Rf = 0, Rb = 0;
      CalcAngularLayerRT(layer.Thickness, kSolarBandWavelength, layer.Tsol, layer.Rsolf, layer.Rsolb, layer.Tsol,
                         layer.Rsolf, layer.Rsolb, lower, upper, angle, T, Rf, Rb, k);
      block->SolarT[l] = static_cast<float>(T);
      block->SolarRf[l] = static_cast<float>(Rf);
      block->SolarRb[l] = static_cast<float>(Rb);
      CalcAngularLayerRT(layer.Thickness, kVisibleBandWavelength, layer.Tvis, layer.Rvisf, layer.Rvisb, layer.Tsol,
                         layer.Rsolf, layer.Rsolb, lower, upper, angle, T, Rf, Rb, k);
      block->VisibleT[l] = static_cast<float>(T);
      block->VisibleRf[l] = static_cast<float>(Rf);
      block->VisibleRb[l] = static_cast<float>(Rb);
      continue;
    }
    const int points = std::min<int>(block->NumWavelengths[l], kF4MaxWavelengths);
    for (int j = 1; j <= points; ++j) {
      double T = 0, Rf = 0, Rb = 0;
      CalcAngularLayerRT(layer.Thickness, block->Wavelength[l][j], block->T[l][j], block->Rf[l][j], block->Rb[l][j],
                         layer.Tsol, layer.Rsolf, layer.Rsolb, lower, upper, angle, T, Rf, Rb, k);
      block->T[l][j] = T;
      block->Rf[l][j] = Rf;
      block->Rb[l][j] = Rb;
    }
  }
  if (thePreferences.DebugMode) WriteDebugFile(m, *block, layers, singleBand);
  return 1;
}

namespace {

// Points of a row that an angle may write: its spectrum, or the band spectrum the optics
// fill in for a layer without one.
constexpr int kBandSpectrumPoints = 6;

// Gives each page of the first bytes of a row memory of its own by a write that changes nothing.
// A block comes from zeroed storage, whose untouched pages read as the system's one shared page
// of zeros: a row first read there (as the save reads the rows of a layer without a spectrum)
// and written later (as every angle's restore writes it) makes the kernel copy the page and
// flush the address cache of every core that runs one of the process's threads, which costs far
// more than the write with a bulk run's workers on every core.
void OwnPages(double* row, std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  auto* first = reinterpret_cast<unsigned char*>(row);
  for (std::size_t at = 0; at < bytes; at += kPage)
    std::atomic_ref<unsigned char>(first[at]).fetch_or(0, std::memory_order_relaxed);
  if (bytes > 0) std::atomic_ref<unsigned char>(first[bytes - 1]).fetch_or(0, std::memory_order_relaxed);
}

// Copies T, Rf and Rb of every block into its normal-incidence copies (save) or back. Only the
// part of each row that holds points is copied: the rest is never written between the two.
void CopyNormalSpectra(bool save) {
  for (SpectralArrays* block : TheOpticsModel().Blocks) {
    if (!block) continue;
    for (int l = 0; l <= kF4MaxLayers; ++l) {
      if (save) {
        const int points = std::clamp<int>(std::max<int>(block->NumWavelengths[l], kBandSpectrumPoints), 0, kF4MaxWavelengths);
        block->NormalPoints[l] = static_cast<std::int16_t>(points + 1);
      }
      const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(block->NormalPoints[l]);
      const std::pair<double*, double*> rows[] = {
          {block->T[l], block->NormalT[l]}, {block->Rf[l], block->NormalRf[l]}, {block->Rb[l], block->NormalRb[l]}};
      for (const auto& [working, normal] : rows) {
        if (save) {
          OwnPages(working, bytes);
          std::memcpy(normal, working, bytes);
        } else {
          std::memcpy(working, normal, bytes);
        }
      }
    }
  }
}

}  // namespace

void SaveNormalSpectra() { CopyNormalSpectra(true); }

void RestoreNormalSpectra() { CopyNormalSpectra(false); }

void ResetLayerBandValues(int layerIndex) {
  SpectralArrays* block = CurrentOpticsBlock();
  const OpticsModel& model = TheOpticsModel();
  if (!block || !model.Layers || layerIndex < 0 || layerIndex >= OpticsLayerCount()) return;
  const F4LayerRecord& layer = model.Layers[layerIndex];
  const int l = layerIndex + 1;
  block->SolarT[l] = layer.Tsol;
  block->SolarRf[l] = layer.Rsolf;
  block->SolarRb[l] = layer.Rsolb;
  block->VisibleT[l] = layer.Tvis;
  block->VisibleRf[l] = layer.Rvisf;
  block->VisibleRb[l] = layer.Rvisb;
  block->BandTir[l] = layer.Tir;
  block->BandEmisFront[l] = layer.EmisF;
  block->BandEmisBack[l] = layer.EmisB;
  block->EmisFront[l] = layer.EmisF;
  block->EmisBack[l] = layer.EmisB;
}
