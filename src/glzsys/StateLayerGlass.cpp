#include "glzsys/StateLayerGlass.h"

#include <optional>

#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"

bool ReadStateLayerGlass(std::int32_t systemID, int state, int position, std::int32_t glassID, CGlassRS& glass) {
  if (!OpenOnID(glass, glassID)) return false;
  if (state != -1) return true;
  try {
    CGlzSysRS system(glass.m_pDatabase);
    if (!system.SelectState(systemID, 0)) return true;
    const ChromogenicSystemStates read = ReadChromogenicStates(system);
    if (read.layer.count != 1 || read.layer.position != position) return true;
    std::optional<float> value;
    if (read.thermochromic()) value = IteratedSwitchingTemperature(system, read);
    if (!value && read.switching.Valid) value = read.switching.PropertyValue;
    // The interpolated layer has no spectral data file of its own: the glass's own file would
    // stand for the product's base glass, not for this state.
    if (value && InterpolateChromogenicLayer(read.states, *value, glass)) glass.m_SpectralData = 0;
  } catch (const fenrik::dao::DaoException&) {
  }
  return true;
}
