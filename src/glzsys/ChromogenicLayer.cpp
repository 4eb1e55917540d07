/*
 * Turns the current glazing-system row into a list of its layers' product IDs, has
 * FindChromogenicLayerOf pick the chromogenic layer, and loads that product's states when exactly
 * one such layer was met. The result of ReadChromogenicStates then feeds
 * IteratedSwitchingTemperature, which needs the recordset still on the same system because it
 * looks the layer row up by m_ID.
 */
#include "glzsys/ChromogenicLayer.h"

#include "glzsys/GlassListRS.h"
#include "platform/dao/DaoException.h"

#include <algorithm>
#include <vector>

ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  std::vector<LayerGlazingProduct> layers;
  // At most 100 layers are walked, whatever m_NLayers holds; zero or less gives an empty list.
  const int n = glzsys.m_NLayers < 100 ? glzsys.m_NLayers : 100;
  for (int k = 0; k < n; ++k) {
    LayerGlazingProduct layer;
    layer.kind = glzsys.GetLayerKind(k, &layer.glazingID);
    layer.stateOneGlazingID = glzsys.GetLayerGlazingProduct(k, 1);
    layers.push_back(layer);
  }
  return FindChromogenicLayerOf(glzsys.m_pDatabase, layers, onLayer);
}

bool ChromogenicSystemStates::baseIsAState() const {
  return std::any_of(states.begin(), states.end(), [](const ChromogenicState& s) { return s.Index == 0; });
}

const ChromogenicState* ChromogenicSystemStates::state(int index) const {
  // Matches on Index, not on position, since numbering may start at 1. The pointer goes into
  // states and is invalid once that vector changes.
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

std::optional<float> IteratedSwitchingTemperature(CGlzSysRS& glzsys, const ChromogenicSystemStates& read) {
  if (!read.thermochromic() || read.layer.count != 1) return std::nullopt;
  if (read.switching.Valid && glzsys.HasExtraStateOption()) return std::nullopt;
  try {
    CGlassListRS layer(glzsys.m_pDatabase);
    // position is 0-based and the stored Index 1-based, so position 0 selects Index 1.
    if (!layer.SelectLayer(glzsys.m_ID, read.layer.position + 1, -1)) return std::nullopt;
    // The negated comparisons turn away NaN as well as zero and negative temperatures.
    if (layer.IsFieldNull(&layer.m_T1SHGC) || layer.IsFieldNull(&layer.m_T2SHGC) || !(layer.m_T1SHGC > 0) ||
        !(layer.m_T2SHGC > 0))
      return std::nullopt;
    // Faces at 300 K and 310 K average 305 K, which gives 31.85 degrees C.
    return (layer.m_T1SHGC + layer.m_T2SHGC) / 2.0f - 273.15f;
  } catch (const fenrik::dao::DaoException&) {
    return std::nullopt;
  }
}
