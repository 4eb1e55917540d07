/*
 * Computes gas-mixture properties from per-component float arrays. Both calculations first pack
 * the components into fixed double arrays, then call a property routine with the standard taken
 * from the preferences, and narrow its results back to float. The single-temperature calculation
 * goes through a replaceable routine, while the DOE2 one calls its routine directly.
 */
#include "glzsys/records/GasProperties.h"

#include "base/Preferences.h"
#include "platform/fumora/Fumora.h"

namespace {

// Shared by the whole process and never null, since SetGasPropertyRoutine puts FUMORA90 in place
// of a null argument.
GasPropertyRoutine theRoutine = &FUMORA90;

// In con, vis and cp the first index picks coefficient A, B or C and the second the component.
// Slots from count onwards stay zero.
struct PackedGas {
  std::int32_t index[10] = {};
  double fraction[10] = {};
  double weight[10] = {};
  double con[3][10] = {};
  double vis[3][10] = {};
  double cp[3][10] = {};
  std::int32_t count = 0;
};

// Keeps the components with a fraction above 0, packed to the front in their order.
PackedGas Pack(int count, const float* fraction, const float* conA, const float* conB,
               const float* conC, const float* visA, const float* visB, const float* visC,
               const float* cpA, const float* cpB, const float* cpC, const float* molWeight) {
  PackedGas g;
  // The arrays hold ten components; input beyond the tenth is ignored.
  if (count > 10) count = 10;
  for (int i = 0; i < count; ++i) {
    // Written as a negated test so that a NaN fraction is dropped as well as zero and negative
    // ones.
    if (!(fraction[i] > 0.0f)) continue;
    const int k = g.count++;
    // Indexes are 1-based and refer to packed slots, not input positions: fractions 0.9, 0, 0.1
    // give count 2 and indexes 1, 2, with the third input in slot 1. Fractions are not rescaled.
    g.index[k] = k + 1;
    g.fraction[k] = fraction[i];
    g.weight[k] = molWeight[i];
    g.con[0][k] = conA[i];
    g.con[1][k] = conB[i];
    g.con[2][k] = conC[i];
    g.vis[0][k] = visA[i];
    g.vis[1][k] = visB[i];
    g.vis[2][k] = visC[i];
    g.cp[0][k] = cpA[i];
    g.cp[1][k] = cpB[i];
    g.cp[2][k] = cpC[i];
  }
  return g;
}

}  // namespace

int GetCalcStandard() { return thePreferences.KELVORStandard; }

int CalcGasProperties(float temperatureC, int count, float pressure, const float* fraction,
                      const float* conA, const float* conB, const float* conC, const float* visA,
                      const float* visB, const float* visC, const float* cpA, const float* cpB,
                      const float* cpC, const float* molWeight, float& conductivity,
                      float& viscosity, float& density, float& specificHeat, float& prandtl) {
  // Zeroed first so that the early return below leaves defined outputs.
  conductivity = viscosity = density = specificHeat = prandtl = 0.0f;
  const PackedGas g = Pack(count, fraction, conA, conB, conC, visA, visB, visC, cpA, cpB, cpC, molWeight);
  if (g.count == 0) return kGasNoValidComponent;
  // Widened before adding, so the sum is made in double: 20 becomes 293.15 K.
  const double temperatureK = static_cast<double>(temperatureC) + 273.15;
  const double p = pressure;
  const std::int32_t standard = GetCalcStandard();
  double con = 0, visc = 0, dens = 0, cp = 0, pr = 0;
  std::int32_t status = 0;
  char message[2000] = {};
  theRoutine(temperatureK, g.index, g.fraction, p, g.count, g.weight, g.con, g.vis, g.cp, con, visc, dens,
           cp, pr, standard, status, message, 2000);
  // The results are copied whatever the status, so callers need to look at the returned value
  // before using them.
  conductivity = static_cast<float>(con);
  viscosity = static_cast<float>(visc);
  density = static_cast<float>(dens);
  specificHeat = static_cast<float>(cp);
  prandtl = static_cast<float>(pr);
  return status;
}

int CalcGasPropertiesDoe2(int count, const float* fraction, const float* conA, const float* conB,
                          const float* conC, const float* visA, const float* visB,
                          const float* visC, const float* cpA, const float* cpB, const float* cpC,
                          const float* molWeight, float& con, float& dcon, float& visc,
                          float& dvisc, float& dens, float& ddens, float& pr, float& dpr) {
  con = dcon = visc = dvisc = dens = ddens = pr = dpr = 0.0f;
  const PackedGas g = Pack(count, fraction, conA, conB, conC, visA, visB, visC, cpA, cpB, cpC, molWeight);
  if (g.count == 0) return kGasNoValidComponent;
  const std::int32_t standard = GetCalcStandard();
  // One standard atmosphere in Pa; this calculation takes no pressure from its caller.
  const double pressure = 101325.0;
  double out[8] = {};
  DOE2GAS90(standard, g.index, g.fraction, pressure, g.count, g.weight, g.con, g.vis, g.cp, out[0], out[1],
            out[2], out[3], out[4], out[5], out[6], out[7]);
  con = static_cast<float>(out[0]);
  dcon = static_cast<float>(out[1]);
  visc = static_cast<float>(out[2]);
  dvisc = static_cast<float>(out[3]);
  dens = static_cast<float>(out[4]);
  ddens = static_cast<float>(out[5]);
  pr = static_cast<float>(out[6]);
  dpr = static_cast<float>(out[7]);
  return kGasNoValidComponent;
}

// Returns the routine that was active, so a caller can put it back later.
GasPropertyRoutine SetGasPropertyRoutine(GasPropertyRoutine routine) {
  const GasPropertyRoutine previous = theRoutine;
  theRoutine = routine ? routine : &FUMORA90;
  return previous;
}
