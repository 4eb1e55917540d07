#pragma once
// Interpolation of a chromogenic layer between its measured states: the integrated optical
// properties by a shape-preserving piecewise cubic Hermite interpolation over all states, the
// spectral data wavelength by wavelength by a quadratic through three states.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "glzsys/ChromogenicState.h"
#include "glzsys/records/F4Records.h"

// Fewer states than this leave the layer's own data in place.
inline constexpr std::size_t kMinChromogenicStates = 5;

// Whether the calculations make an electrochromic layer's switching state (-1): its product has
// a valid switching row, the glazing system the option to calculate it, and the layer enough
// measured states to interpolate between.
inline bool CalculatesSwitchingState(bool switchingRowValid, bool systemOption, std::size_t measured) {
  return switchingRowValid && systemOption && measured >= kMinChromogenicStates;
}
// Whether a thermochromic layer has enough measured states to iterate on.
inline bool EnoughStatesToInterpolate(std::size_t measured) { return measured >= kMinChromogenicStates; }

// Shape-preserving piecewise cubic Hermite interpolation (Fritsch-Carlson slopes, three-point
// end slopes) of the points (x, y) at v; x strictly ascending. No extrapolation: outside the
// points' range the nearest end value. False, with out untouched, when x is not strictly
// ascending or there are no points.
bool InterpolatePchip(const std::vector<double>& x, const std::vector<double>& y, double v, double* out);

// The quadratic through (a, ya), (b, yb), (c, yc) at g. Two equal abscissae show
// "Error: At least 2 states are same in Chromogenics table." and give false.
bool InterpolateQuadratic(double a, double ya, double b, double yb, double c, double yc, double g, double* out);

// The twelve integrated properties in their interpolation order.
inline constexpr int kChromogenicPropertyCount = 12;
using ChromogenicProperties = std::array<float, kChromogenicPropertyCount>;
// Names of the properties in the debug log, and 12 "Total", which no property uses.
extern const char* const kChromogenicPropertyNames[kChromogenicPropertyCount + 1];

// Interpolates each property over the states' switching values (sorted ascending) at
// switchingValue into result. The log, when given, receives each property's block. False,
// result unchanged, with fewer than kMinChromogenicStates states or with two states of equal
// switching value (then the message of InterpolateQuadratic is shown).
bool InterpolateChromogenicProperties(const std::vector<float>& values,
                                      const std::vector<ChromogenicProperties>& properties,
                                      double switchingValue, ChromogenicProperties* result,
                                      std::string* log = nullptr);

// Which states the spectral interpolation uses: one state taken as it stands (the switching
// value at or beyond the measured range), or three for the quadratic.
struct SpectralStateChoice {
  bool Direct = false;
  std::array<std::size_t, 3> States{};  // Direct: States[0] only
};
// values in state order, at least kMinChromogenicStates of them.
SpectralStateChoice ChooseSpectralStates(const std::vector<float>& values, double switchingValue);

// Loads a state's spectral data into the given block's slot of layer (layer + 1); true on success.
using StateSpectraLoader =
    std::function<bool(const ChromogenicState& state, int layer, bool flipped, SpectralArrays* block)>;

// Interpolates the spectral data of layer (0-based) between the states at switchingValue into
// target. The states are loaded into blocks of their own and the result is built in a
// temporary block: target's slot changes only when the whole interpolation succeeded. False
// with fewer than kMinChromogenicStates states, when a state fails to load, when the chosen
// states' wavelength grids differ, or when two chosen states share a switching value.
bool InterpolateSpectraBetweenStates(int layer, bool flipped, const ChromogenicStateList& states,
                                     double switchingValue, const StateSpectraLoader& load,
                                     SpectralArrays* target);

// Copies layer's slot (wavelength count, wavelengths, transmittance, reflectances and
// emissivities) from one block to another.
void CopySpectralSlot(const SpectralArrays& from, int layer, SpectralArrays* to);

class CGlassRS;

// The twelve integrated properties of glassRecord (a working copy of the layer's glass record,
// not saved) interpolated over the states' glass records at switchingValue; with DebugMode on
// each property's values go to ChromogenicLayerInterpolation.txt in the debug folder. False,
// record unchanged, with fewer than five states or two equal switching values.
bool InterpolateChromogenicLayer(const ChromogenicStateList& states, double switchingValue, CGlassRS& glassRecord);
// The spectral data of layer (0-based) interpolated between the states' spectra into the
// current spectral block; the block's slot changes only on success.
bool InterpolateChromogenicSpectra(int layer, bool flipped, const ChromogenicStateList& states,
                                   const ChromogenicState& switchingState, double switchingValue);
