#pragma once

// Thermophysical properties of fill gases and gas mixtures.
//
// A pure gas is described by three polynomials in the absolute temperature T (kelvin):
// conductivity, viscosity and specific heat, each A + B*T + C*T^2, and its molecular weight
// (kg/kmol). Density follows from the ideal-gas law. Mixtures follow either the kinetic-theory
// mixing rules for window fill gases (viscosity and conductivity through interaction
// coefficients, the conductivity split into its monatomic and polyatomic parts, specific heat
// by mole-weighted molar heat capacity) or, for the EN 673 standards, plain weighting by volume
// fraction.

#include <cstdint>
#include <string>

namespace fumora {

// Universal gas constant, J/(kmol K): molecular weights are in kg/kmol.
constexpr double kGasConstant = 8314.462618;
constexpr int kMaxComponents = 10;

// Calculation standards as the program numbers them.
constexpr std::int32_t kStandardIso15099 = 1;
constexpr std::int32_t kStandardEn673Declared = 2;
constexpr std::int32_t kStandardEn673Design = 3;

// 2 and 3 select the EN 673 rules; every other value the ISO 15099 rules.
bool IsEn673(std::int32_t standard);

// Status values of the gas routines.
enum GasStatus : std::int32_t {
  kGasOk = 0,
  kGasBadCount = 1,          // component count outside 1..10
  kGasBadComponent = 2,      // component number outside 1..10
  kGasBadState = 4,          // temperature or pressure not above 0
  kGasBadComponentData = 5,  // molecular weight, fraction or property not physical
  kGasNoComponent = 6,       // every fraction is 0
  kGasBadGamma = 7,          // specific heat ratio not above 1
};

struct GasComponent {
  double fraction = 0.0;    // mole (volume) fraction
  double con[3] = {};       // conductivity A, B, C: W/m-K, W/m-K^2, W/m-K^3
  double vis[3] = {};       // viscosity A, B, C: kg/m-s, kg/m-s-K, kg/m-s-K^2
  double cp[3] = {};        // specific heat A, B, C: J/kg-K, J/kg-K^2, J/kg-K^3
  double molWeight = 0.0;   // kg/kmol
  double gamma = 1.4;       // ratio of specific heats (free-molecule conduction only)
};

struct GasProperties {
  double conductivity = 0.0;  // W/m-K
  double viscosity = 0.0;     // kg/m-s
  double density = 0.0;       // kg/m^3
  double specificHeat = 0.0;  // J/kg-K
  double prandtl = 0.0;       // -
};

// Properties of a mixture of n components (n = 1 for a pure gas) at temperature T (K) and
// pressure P (Pa). Fractions are taken relative to their sum; components with fraction 0 are
// left out. Returns kGasOk or a status with a message in *message.
std::int32_t MixtureProperties(double temperature, double pressure, const GasComponent* components,
                               int count, std::int32_t standard, GasProperties& out,
                               std::string* message = nullptr);

// Accommodation coefficient assumed for each glass surface in the free-molecule regime.
constexpr double kSurfaceAccommodation = 0.8;
// Effective accommodation of two parallel surfaces: a1 a2 / (a1 + a2 - a1 a2) = 2/3 for 0.8.
constexpr double kEffectiveAccommodation =
    kSurfaceAccommodation * kSurfaceAccommodation /
    (2.0 * kSurfaceAccommodation - kSurfaceAccommodation * kSurfaceAccommodation);

// Free-molecule gas conductance between two parallel plates, W/m^2-K:
//   h = a_eff * (gamma + 1) / (gamma - 1) * sqrt(R / (8 pi M T)) * P
// with M the molecular weight in kg/kmol, T in K and P in Pa. Returns kGasOk or a status.
std::int32_t FreeMoleculeConductance(double temperature, double molWeight, double pressure,
                                     double gamma, double& conductance,
                                     std::string* message = nullptr);

// Copies text into a fixed character buffer of the gas and solver entries, always terminated.
void CopyMessage(const std::string& text, char* buffer, std::int32_t length);

}  // namespace fumora
