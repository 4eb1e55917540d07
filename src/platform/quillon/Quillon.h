#pragma once
// Multi-pane optics component: the spectral transmittance and reflectances of a stack of up to
// ten specular layers and each layer's spectral absorptance (MultiPane.h), on the merged
// wavelength grid of the layers.
//
// Arrays are addressed from 1 as the calculation's spectral blocks hold them (element 0 and
// row 0 are not used): LayerTable[layer][point], PointTable[point], PointCounts[layer].
// Wavelengths are in micrometres, strictly ascending per layer.
//
// The merged grid is every wavelength of any layer that lies within the range all layers
// cover (from the largest first wavelength to the smallest last one); each layer's values are
// interpolated linearly onto it. At most kMaxPoints points.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/quillon/MultiPane.h"

namespace quillon {

inline constexpr int kMaxPoints = 2000;
using LayerTable = double[kMaxLayers + 1][kMaxPoints + 1];
using PointTable = double[kMaxPoints + 1];
using PointCounts = std::int16_t[kMaxLayers + 1];

// The method argument: specular layers by net radiation, the one there is.
inline constexpr std::int32_t kSpecularMethod = 1;

enum ErrorCode : std::int32_t {
  kOk = 0,
  kBadLayerCount = 1,     // not 1 to kMaxLayers
  kBadPointCount = 2,     // a layer with no points or more than kMaxPoints
  kNotAscending = 3,      // a layer's wavelengths not strictly ascending (or not positive)
  kNoOverlap = 4,         // the layers' wavelength ranges have nothing in common
  kGridTooLarge = 5,      // the merged grid would exceed kMaxPoints
  kUnknownMethod = 6,
  kNoSolution = 7,        // facing reflectances of 1: the inter-reflections do not end
  kBadValue = 8,          // a value that is not a finite number
};

class Quillon {
 public:
  virtual ~Quillon() = default;

  // Operation 1. Writes points 1..resultCount of each output and of absorptance rows
  // 1..layerCount and leaves the rest of the arrays as they were (the caller reads
  // resultCount points). On an error every output array is cleared, resultCount is 0,
  // errorFlag an ErrorCode and errorText ends with " - exiting".
  virtual void MultiPaneSpectra(std::int16_t layerCount, const PointCounts& pointCounts,
                                const LayerTable& wavelengths, const LayerTable& T,
                                const LayerTable& Rf, const LayerTable& Rb, std::int32_t method,
                                std::int16_t& resultCount, PointTable& wavelengthsOut,
                                PointTable& Tout, PointTable& RfOut, PointTable& RbOut,
                                LayerTable& absorptanceOut, std::int32_t& errorFlag,
                                std::string& errorText) = 0;
};

// Creates the component; null when it cannot be created.
std::unique_ptr<Quillon> CreateQuillon();

// Replaces what CreateQuillon does (tests make creation fail or hand out their own component);
// an empty function restores the built-in one. Returns the previous factory.
using QuillonFactory = std::function<std::unique_ptr<Quillon>()>;
QuillonFactory SetQuillonFactory(QuillonFactory factory);

}  // namespace quillon
