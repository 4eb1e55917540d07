#pragma once
// Optics of a stack of specular layers at one wavelength by the net-radiation method.
//
// Layers are numbered from the front (outdoor side, where light enters for Rf) to the back.
// Two layers (or sub-stacks) a in front of b combine as
//   T  = Ta Tb / (1 - Rb_a Rf_b)
//   Rf = Rf_a + Ta^2 Rf_b / (1 - Rb_a Rf_b)
//   Rb = Rb_b + Tb^2 Rb_a / (1 - Rb_a Rf_b)
// With unit flux on the front, the flux travelling towards the back in the gap behind layer i
// is F_i = T(1..i) / (1 - Rb(1..i) Rf(i+1..n)) and the one travelling towards the front there
// B_i = F_i Rf(i+1..n); layer i absorbs (1 - T_i - Rf_i) of the flux reaching its front (1 for
// the first layer, else F_(i-1)) and (1 - T_i - Rb_i) of the flux reaching its back (B_i, none
// for the last layer). T + Rf + sum of the absorptances is then 1.
#include <array>
#include <span>

namespace quillon {

inline constexpr int kMaxLayers = 10;

struct LayerOptics {
  double T = 0, Rf = 0, Rb = 0;
};

struct StackOptics {
  double T = 0, Rf = 0, Rb = 0;
  std::array<double, kMaxLayers> absorptance{};  // per layer, for light incident on the front
};

// Combines 1 to kMaxLayers layers. False (out unchanged) when there are no layers or too many,
// or when two facing reflectances are both 1 so that the inter-reflections do not end.
bool CombineSpecularLayers(std::span<const LayerOptics> layers, StackOptics& out);

}  // namespace quillon
