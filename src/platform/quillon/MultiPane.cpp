#include "platform/quillon/MultiPane.h"

namespace quillon {

namespace {

constexpr double kSmallestDenominator = 1e-15;

// LayerOptics without member initialisers: the scratch arrays below are written before they are
// read, and clearing them would cost more than the combination at one wavelength.
struct Optics {
  double T, Rf, Rb;
};

Optics Of(const LayerOptics& layer) { return {layer.T, layer.Rf, layer.Rb}; }

// a in front of b; false when the inter-reflection between them does not end.
bool Combine(const Optics& a, const Optics& b, Optics& out) {
  const double denom = 1.0 - a.Rb * b.Rf;
  if (!(denom > kSmallestDenominator)) return false;
  out.T = a.T * b.T / denom;
  out.Rf = a.Rf + a.T * a.T * b.Rf / denom;
  out.Rb = b.Rb + b.T * b.T * a.Rb / denom;
  return true;
}

}  // namespace

bool CombineSpecularLayers(std::span<const LayerOptics> layers, StackOptics& out) {
  const std::size_t n = layers.size();
  if (n == 0 || n > static_cast<std::size_t>(kMaxLayers)) return false;
  // front[i]: layers 0..i together; back[i]: layers i..n-1 together.
  Optics front[kMaxLayers], back[kMaxLayers];
  front[0] = Of(layers[0]);
  for (std::size_t i = 1; i < n; ++i)
    if (!Combine(front[i - 1], Of(layers[i]), front[i])) return false;
  back[n - 1] = Of(layers[n - 1]);
  for (std::size_t i = n - 1; i-- > 0;)
    if (!Combine(Of(layers[i]), back[i + 1], back[i])) return false;

  StackOptics result;
  result.T = front[n - 1].T;
  result.Rf = front[n - 1].Rf;
  result.Rb = front[n - 1].Rb;
  double reachingFront = 1.0;  // flux on the front of layer i
  for (std::size_t i = 0; i < n; ++i) {
    double forward = 0, reachingBack = 0;
    if (i + 1 < n) {
      const double denom = 1.0 - front[i].Rb * back[i + 1].Rf;
      if (!(denom > kSmallestDenominator)) return false;
      forward = front[i].T / denom;
      reachingBack = forward * back[i + 1].Rf;
    }
    const LayerOptics& L = layers[i];
    result.absorptance[i] = (1.0 - L.T - L.Rf) * reachingFront + (1.0 - L.T - L.Rb) * reachingBack;
    reachingFront = forward;
  }
  out = result;
  return true;
}

}  // namespace quillon
