#include "glzsys/StateLayerGlass.h"

#include <optional>
#include <string>

#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"

bool ReadStateLayerGlass(std::int32_t systemID, int state, int position, std::int32_t glassID, CGlassRS& glass,
                         std::string& why, bool* interpolated) {
  if (interpolated) *interpolated = false;
  const std::string layer =
      "Glazing system " + std::to_string(systemID) + ", layer " + std::to_string(position + 1) + ": ";
  if (!OpenOnID(glass, glassID)) {
    why = layer + "its glass " + std::to_string(glassID) + " is missing.";
    return false;
  }
  if (state != -1) return true;
  const std::string switching = layer + "the switching state's chromogenic layer cannot be read: ";
  try {
    CGlzSysRS system(glass.m_pDatabase);
    if (!system.SelectState(systemID, 0)) {
      why = switching + "the glazing system has no base row (state 0).";
      return false;
    }
    const ChromogenicSystemStates read = ReadChromogenicStates(system);
    // A layer of a system without a chromogenic layer, or a plain layer beside it: its own glass.
    if (read.layer.count == 0 || (read.layer.count == 1 && read.layer.position != position)) return true;
    if (read.layer.count > 1) {
      why = switching + "the glazing system has more than one chromogenic layer.";
      return false;
    }
    // While a report reads a window's own iteration, the value it settled on is the product's
    // trial, and the engine's layer was mapped at it: every writer takes the layer from there.
    std::optional<float> value;
    if (ChromogenicSwitchingTrial::Of(read.layer.productID) && read.switching.Valid)
      value = read.switching.PropertyValue;
    if (!value && read.thermochromic()) value = IteratedSwitchingTemperature(system, read);
    if (!value && read.switching.Valid) value = read.switching.PropertyValue;
    if (!value) {
      why = switching + (read.thermochromic() ? "the layer temperatures its iteration stopped at are not stored."
                                              : "its chromogenic product " + std::to_string(read.layer.productID) +
                                                    " has no switching value.");
      return false;
    }
    if (!InterpolateChromogenicLayer(read.states, *value, glass)) {
      why = switching + "the layer cannot be interpolated between the states of its chromogenic product " +
            std::to_string(read.layer.productID) + " at " + std::to_string(*value) + ".";
      return false;
    }
    // The interpolated layer has no spectral data file of its own: the glass's own file would
    // stand for the product's base glass, not for this state.
    glass.m_SpectralData = 0;
    if (interpolated) *interpolated = true;
  } catch (const fenrik::dao::DaoException& e) {
    why = switching + e.what();
    return false;
  }
  return true;
}
