#pragma once
// The chromogenic layer of a glazing system and its product's states, found the same way by the
// glazing-system and window calculations, the editors, the reports and the record traffic (see
// libraries/ChromogenicProduct.h): the one reading of a system's chromogenic states.
#include <cstdint>
#include <functional>
#include <optional>

#include "glzsys/ChromogenicState.h"
#include "glzsys/GlzSysRS.h"
#include "libraries/ChromogenicProduct.h"

// Of the system the recordset is positioned on (its base layer rows). onLayer, when given, is
// told each chromogenic layer as the walk meets it (count: the layers met so far).
ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer = {});

// A system's chromogenic layer with its product's measured states (Index 0 and above, in Index
// order) and switching row (Index -1). States are numbered from 0, state 0 then a glass of its
// own calculated in the system's base row, or from 1, the base row then holding the product's
// own glass; either way each state's row of the system is keyed by the state's Index.
struct ChromogenicSystemStates {
  ChromogenicLayerFound layer;  // count 0: no chromogenic layer; above 1: refused
  ChromogenicStateList states;
  ChromogenicState switching;   // Valid when the product has its switching row

  int kind() const { return layer.count > 0 ? layer.kind : 0; }
  int count() const { return static_cast<int>(states.size()); }
  bool electrochromic() const { return kind() == kGlazingTypeElectrochromic; }
  bool thermochromic() const { return kind() == kGlazingTypeThermochromic; }
  // Whether a state is numbered 0 (and so is calculated in the system's base row).
  bool baseIsAState() const;
  // The Index of the first and of the last state; 0 without states.
  int firstIndex() const { return states.empty() ? 0 : states.front().Index; }
  int lastIndex() const { return states.empty() ? 0 : states.back().Index; }
  // The state of that Index, nullptr when the product has none.
  const ChromogenicState* state(int index) const;
};

// Reads the chromogenic layer and states of the system the recordset is positioned on.
ChromogenicSystemStates ReadChromogenicStates(CGlzSysRS& glzsys,
                                              const std::function<void(const ChromogenicLayerFound&)>& onLayer = {});

// The temperature, in degrees C, at which a thermochromic system's switching state was calculated
// by the iteration on its layer temperature: the mean of the chromogenic layer's two face
// temperatures in the SHGC run, as the system's layer row of state -1 stores them (the
// temperatures the iteration tries are not stored with the product). Empty for another system,
// for one calculated at its product's switching row, and while that layer row holds no results.
std::optional<float> IteratedSwitchingTemperature(CGlzSysRS& glzsys, const ChromogenicSystemStates& read);
