#include "glzsys/ChromogenicLayer.h"

#include <algorithm>
#include <vector>

ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  std::vector<LayerGlazingProduct> layers;
  const int n = glzsys.m_NLayers < 100 ? glzsys.m_NLayers : 100;
  for (int k = 0; k < n; ++k) {
    LayerGlazingProduct layer;
    layer.kind = glzsys.GetLayerKind(k, &layer.glazingID);
    layer.stateOneGlazingID = glzsys.GetLayerGlazingProduct(k, 1);
    layers.push_back(layer);
  }
  ReadStateLayerProducts(glzsys.m_pDatabase, glzsys.m_ID, layers);
  return FindChromogenicLayerOf(glzsys.m_pDatabase, layers, onLayer);
}

bool ChromogenicSystemStates::baseIsAState() const {
  return std::any_of(states.begin(), states.end(), [](const ChromogenicState& s) { return s.Index == 0; });
}

const ChromogenicState* ChromogenicSystemStates::state(int index) const {
  for (const ChromogenicState& s : states)
    if (s.Index == index) return &s;
  return nullptr;
}

ChromogenicSystemStates ReadChromogenicStates(CGlzSysRS& glzsys,
                                              const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  ChromogenicSystemStates read;
  read.layer = FindChromogenicLayer(glzsys, onLayer);
  ResetChromogenicStateList(read.states, read.switching);
  if (read.layer.count == 1) LoadChromogenicStates(read.layer.productID, read.states, read.switching);
  return read;
}
