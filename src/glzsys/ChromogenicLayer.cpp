#include "glzsys/ChromogenicLayer.h"

#include <vector>

ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  std::vector<LayerGlazingProduct> layers;
  const int n = glzsys.m_NLayers < 100 ? glzsys.m_NLayers : 100;
  for (int k = 0; k < n; ++k) {
    LayerGlazingProduct layer;
    layer.kind = glzsys.GetLayerKind(k, &layer.glazingID);
    layers.push_back(layer);
  }
  return FindChromogenicLayerOf(glzsys.m_pDatabase, layers, onLayer);
}
