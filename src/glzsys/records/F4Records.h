#pragma once
// The calculation engine's records that the component libraries fill before a glazing-system
// calculation: one glass layer, one gas, the spectral block of the optics with its per-layer
// material names, and the few engine members the one-layer optical run of a glass record sets
// and reads. Only the fields the libraries set are declared here; the engine adds the rest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/CalcStateSet.h"

inline constexpr int kF4MaxLayers = 10;
inline constexpr int kF4MaxWavelengths = 2000;
inline constexpr std::int16_t kF4LayerCodeGlass = 65;

// One glass layer as the engine takes it (singles as stored).
struct F4LayerRecord {
  std::int32_t ID = 0;
  std::int32_t Status = 0;
  std::int32_t Timestamp = 0;
  char16_t Name[256] = {};          // at most 255 units, always terminated
  std::int32_t SpectralDataKind = 0;  // 0 integrated values, 1 spectra loaded, 2 and certified
  std::int16_t AngularKind = 0;       // 65 glass
  float Thickness = 0;                // mm
  // Seen from outdoors: a flipped layer has its back values in the front places.
  float Tsol = 0;
  float Rsolf = 0;  // front
  float Rsolb = 0;  // back
  float Tvis = 0;
  float Rvisf = 0;
  float Rvisb = 0;
  float Tir = 0;
  float EmisF = 0;  // front
  float EmisB = 0;  // back
  float Conductivity = 0;  // W/m-K
};

// One gas (pure or mixture head) as the engine takes it.
struct F4GasRecord {
  std::int32_t ID = 0;
  std::int32_t Status = 0;
  std::int32_t Timestamp = 0;
  char16_t Name[256] = {};
  std::int32_t nGasses = 0;
  float Fraction = 0;
  float ConductivityA = 0;
  float ConductivityB = 0;
  float ViscosityA = 0;
  float ViscosityB = 0;
  float CpA = 0;
  float CpB = 0;
  float MolecularWeight = 0;
  float Spare = 0;  // the engine's own; the libraries set it to 0
  float ConductivityC = 0;
  float ViscosityC = 0;
  float CpC = 0;
  float SpecificHeatRatio = 0;
  float PillarID = 0;
};

// The spectral block of the optics: layers 1..10 and wavelength indexes 1..2000 (index 0 is
// unused); specularity and glass ID per layer 0-based.
// A block starts all zeros: made value-initialized (std::make_unique<SpectralArrays>()) or from
// zeroed storage (MakeZeroedSpectralArrays), which touches only the pages a calculation uses.
struct SpectralArrays {
  double Wavelength[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double T[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double Rf[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double Rb[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double EmisFront[kF4MaxLayers + 1];
  double EmisBack[kF4MaxLayers + 1];
  std::int16_t NumWavelengths[kF4MaxLayers + 1];
  std::int32_t Specularity[kF4MaxLayers];
  std::int32_t GlassID[kF4MaxLayers];

  // The optical calculation's side of the block. The system result of the multi-pane step on
  // its own grid (points 1..NumWavelengthsOut) and each layer's spectral absorptance in it.
  double WavelengthOut[kF4MaxWavelengths + 1];
  double TOut[kF4MaxWavelengths + 1];
  double RfOut[kF4MaxWavelengths + 1];
  double RbOut[kF4MaxWavelengths + 1];
  double AbsorptanceOut[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  std::int16_t NumWavelengthsOut;
  // Per layer (1-based) the band values at the current angle, used for a layer without
  // spectral data: solar T, Rf, Rb, visible T, Rf, Rb, and the infrared transmittance and
  // front and back emissivity kept beside them.
  float SolarT[kF4MaxLayers + 1];
  float SolarRf[kF4MaxLayers + 1];
  float SolarRb[kF4MaxLayers + 1];
  float VisibleT[kF4MaxLayers + 1];
  float VisibleRf[kF4MaxLayers + 1];
  float VisibleRb[kF4MaxLayers + 1];
  float BandTir[kF4MaxLayers + 1];
  float BandEmisFront[kF4MaxLayers + 1];
  float BandEmisBack[kF4MaxLayers + 1];
  // Per layer (0-based) the kind code of the matrix (BSDF) optics.
  std::int32_t LayerTypeCode[kF4MaxLayers];
  // Set when no layer of the system has spectral data (single-band calculation).
  std::int32_t SingleBand;
  // Normal-incidence copies of T, Rf and Rb from which every incidence angle starts.
  double NormalT[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double NormalRf[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  double NormalRb[kF4MaxLayers + 1][kF4MaxWavelengths + 1];
  // The leading entries of each row (index 0 included) that the normal copies hold.
  std::int16_t NormalPoints[kF4MaxLayers + 1];
};

// The calculation's current spectral block (created and destroyed by the calculation; null
// when none is being built) and the material names of its layers (0-based); and the flag the
// model builder sets while a glazing system is calculated with the matrix method. Each
// calculation has its own (see CalcStateSet).
struct F4CurrentLayerData {
  SpectralArrays* Spectra = nullptr;
  std::string MaterialNames[kF4MaxLayers];
  bool MatrixMethod = false;
};
inline SpectralArrays*& CurrentSpectralArrays() { return CurrentCalcState<F4CurrentLayerData>().Spectra; }
inline std::string (&LayerMaterialNames())[kF4MaxLayers] { return CurrentCalcState<F4CurrentLayerData>().MaterialNames; }
inline bool& MatrixMethodFlag() { return CurrentCalcState<F4CurrentLayerData>().MatrixMethod; }

// Results of the engine's glazing-system record that the one-layer run reads.
struct F4GlzSysResults {
  float Tsol = 0;
  float Rsol1 = 0;  // front
  float Rsol2 = 0;  // back
  float Tvis = 0;
  float Rvis1 = 0;
  float Rvis2 = 0;
  float Emis1 = 0;
  float Emis2 = 0;
  float Color[3] = {};  // red, green, blue components, 0..255
};

// Engine members set before a run of a single glazing system.
struct F4EngineInputs {
  int LayerCount = 0;
  float GlazingHeight = 0;  // mm
  float GlazingWidth = 0;
  bool Diffusing = false;
  int LayerDataOffset = 0;
  F4LayerRecord Layers[kF4MaxLayers];
  F4GlzSysResults Results;
};
// The calculation's engine inputs (see CalcStateSet).
inline F4EngineInputs& TheF4Engine() { return CurrentCalcState<F4EngineInputs>(); }

inline void SetLayerDataOffset(int offset) { TheF4Engine().LayerDataOffset = offset; }

// The engine registers its single-system run at start-up; without one a run reports failure.
using RunF4CalcForGlzSysFunction = int (*)(int, int);
inline RunF4CalcForGlzSysFunction theRunF4CalcForGlzSys = nullptr;
inline int RunF4CalcForGlzSys(int first, int second) {
  return theRunF4CalcForGlzSys ? theRunF4CalcForGlzSys(first, second) : -1;
}

// Copies UTF-8 text into a fixed UTF-16 buffer of capacity units, cut so that a terminator
// always fits and no surrogate pair is split.
inline void CopyToWideBuffer(char16_t* out, std::size_t capacity, const std::string& text) {
  std::size_t n = 0;
  const auto put = [&](char16_t u) {
    if (n + 1 < capacity) out[n++] = u;
  };
  for (std::size_t i = 0; i < text.size() && n + 1 < capacity;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000) {
      if (n + 2 >= capacity) break;
      cp -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (cp >> 10)));
      put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  if (capacity) out[n] = 0;
}

// The UTF-8 text of a terminated UTF-16 buffer of capacity units.
inline std::string WideBufferToString(const char16_t* text, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
