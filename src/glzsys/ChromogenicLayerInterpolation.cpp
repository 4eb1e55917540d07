// Interpolation of a chromogenic layer of the library between its measured states.
#include <cstdio>

#include "base/RunningProgram.h"
#include "base/Preferences.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/RecordLookup.h"
#include "libraries/GlassRS.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// The integrated properties of a glass record in the interpolation's order.
ChromogenicProperties PropertiesOf(const CGlassRS& g) {
  // The order must match the member list in AssignProperties slot for slot: m_Tir leaves here as
  // entry 6 and is written back from entry 6. Changing one list alone would put values into the
  // wrong properties.
  return {g.m_Tsol, g.m_Rsol1, g.m_Rsol2, g.m_Tvis, g.m_Rvis1, g.m_Rvis2, g.m_Tir,
          g.m_emis1, g.m_emis2, g.m_Conductivity, g.m_Tvis2, g.m_Tsol2};
}

void AssignProperties(CGlassRS& g, const ChromogenicProperties& p) {
  // The loop below runs to kChromogenicPropertyCount, so this array needs at least that many
  // pointers.
  float* members[] = {&g.m_Tsol, &g.m_Rsol1, &g.m_Rsol2, &g.m_Tvis, &g.m_Rvis1, &g.m_Rvis2, &g.m_Tir,
                      &g.m_emis1, &g.m_emis2, &g.m_Conductivity, &g.m_Tvis2, &g.m_Tsol2};
  for (int i = 0; i < kChromogenicPropertyCount; ++i) *members[i] = p[static_cast<std::size_t>(i)];
}

}  // namespace

// Collects one switching value and one property set per state, in the order of states, and
// interpolates each set at switchingValue. glassRecord is touched only after the interpolation
// succeeds, and only its members are set here; no row is updated.
bool InterpolateChromogenicLayer(const ChromogenicStateList& states, double switchingValue, CGlassRS& glassRecord) {
  if (states.size() < kMinChromogenicStates) return false;
  std::vector<float> values;
  std::vector<ChromogenicProperties> properties;
  std::string firstName;
  for (const ChromogenicState& state : states) {
    // A state whose glass is missing contributes the values of an unpositioned record.
    CGlassRS glass;
    const bool found = OpenOnID(glass, state.GlassID);
    // values is still empty only on the first pass, so the name in the debug log is that of the
    // first state; this test must stay ahead of the push_back.
    if (values.empty()) firstName = found ? glass.m_Name : "";
    values.push_back(state.PropertyValue);
    properties.push_back(found ? PropertiesOf(glass) : ChromogenicProperties{});
  }
  std::string log;
  ChromogenicProperties result{};
  // The log text is gathered only in debug mode; a null pointer stands for no log.
  if (!InterpolateChromogenicProperties(values, properties, switchingValue, &result,
                                        thePreferences.DebugMode ? &log : nullptr))
    return false;
  AssignProperties(glassRecord, result);
  if (thePreferences.DebugMode) {
    // Opened for appending, so successive calls add their blocks, each headed by a line of 67
    // dashes.
    if (std::FILE* f = OpenOutputFile((RunningProgram().GetDebugFolder() + "ChromogenicLayerInterpolation.txt"), "a")) {
      std::fprintf(f, "%s\n%s\n%s", std::string(67, '-').c_str(), firstName.c_str(), log.c_str());
      std::fclose(f);
    }
  }
  return true;
}

bool InterpolateChromogenicSpectra(int layer, bool flipped, const ChromogenicStateList& states,
                                   const ChromogenicState& /*switchingState*/, double switchingValue) {
  if (!CurrentSpectralArrays()) return false;
  // Reads one state's spectrum into the block the interpolation hands over. A state whose glass
  // record is not found gives false before any spectral data is requested.
  const StateSpectraLoader load = [](const ChromogenicState& state, int l, bool f, SpectralArrays* block) {
    CGlassRS glass;
    return OpenOnID(glass, state.GlassID) && glass.LoadSpectralData(l, f, block);
  };
  return InterpolateSpectraBetweenStates(layer, flipped, states, switchingValue, load, CurrentSpectralArrays());
}

