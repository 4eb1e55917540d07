/*
 * Computes properties of a gas mixture, their temperature derivatives at 273.15, and a
 * free-molecule conductance, behind entry points that take flat arrays and return results through
 * reference arguments. The two mixture routines first have Gather turn the caller's parallel
 * arrays into component records, then pass those to MixtureProperties. The conductance routine
 * takes a single molecular weight, so it skips that step. No state is kept between calls.
 */
#include "platform/fumora/Fumora.h"

#include <string>

namespace {

// Gathers the mixture entries into components; returns a status.
std::int32_t Gather(const std::int32_t iprop[10], const double frct[10], std::int32_t nmix,
                    const double wght[10], const double gcon[3][10], const double gvis[3][10],
                    const double gcp[3][10], fumora::GasComponent* out, std::string& message) {
  // Checked before the loop because nmix bounds the reads of iprop and frct and the writes to out.
  if (nmix < 1 || nmix > fumora::kMaxComponents) {
    message = "Number of gas components must be 1 to 10 (" + std::to_string(nmix) + " given).";
    return fumora::kGasBadCount;
  }
  for (int i = 0; i < nmix; ++i) {
    // Gas numbers count from 1: iprop[i] = 3 gives c = 2, so the coefficients come from
    // gcon[k][2]. The fraction goes by position i in the mixture, while weight and coefficients go
    // by gas number c. A gas listed twice becomes two separate components.
    const std::int32_t c = iprop[i] - 1;
    if (c < 0 || c >= fumora::kMaxComponents) {
      message = "Gas component number " + std::to_string(iprop[i]) + " is outside 1 to 10.";
      return fumora::kGasBadComponent;
    }
    fumora::GasComponent& g = out[i];
    g.fraction = frct[i];
    for (int k = 0; k < 3; ++k) {
      g.con[k] = gcon[k][c];
      g.vis[k] = gvis[k][c];
      g.cp[k] = gcp[k][c];
    }
    g.molWeight = wght[c];
  }
  return fumora::kGasOk;
}

}  // namespace

void FUMORA90(const double& temperature, const std::int32_t iprop[10], const double frct[10],
              const double& pressure, const std::int32_t& nmix, const double wght[10],
              const double gcon[3][10], const double gvis[3][10], const double gcp[3][10],
              double& con, double& visc, double& dens, double& cp, double& pr,
              const std::int32_t& standard, std::int32_t& nperr, char* errMsg,
              std::int32_t errLen) {
  // Cleared first, so a mixture that Gather rejects leaves zeros in the results along with the
  // status and message.
  con = visc = dens = cp = pr = 0.0;
  std::string message;
  fumora::GasComponent components[fumora::kMaxComponents];
  nperr = Gather(iprop, frct, nmix, wght, gcon, gvis, gcp, components, message);
  if (nperr == fumora::kGasOk) {
    fumora::GasProperties p;
    nperr = fumora::MixtureProperties(temperature, pressure, components, nmix, standard, p, &message);
    con = p.conductivity;
    visc = p.viscosity;
    dens = p.density;
    cp = p.specificHeat;
    pr = p.prandtl;
  }
  fumora::CopyMessage(message, errMsg, errLen);
}

// There is no status argument: on any failure all eight results stay zero, and Gather's message is
// dropped. Results are assigned only after all three evaluations succeed, so a caller never gets a
// partial set.
void DOE2GAS90(const std::int32_t& standard, const std::int32_t iprop[10], const double frct[10],
               const double& pressure, const std::int32_t& nmix, const double wght[10],
               const double gcon[3][10], const double gvis[3][10], const double gcp[3][10],
               double& con, double& dcon, double& visc, double& dvisc, double& dens,
               double& ddens, double& pr, double& dpr) {
  con = dcon = visc = dvisc = dens = ddens = pr = dpr = 0.0;
  constexpr double kReference = 273.15;
  constexpr double kStep = 0.5;  // central difference: exact for the quadratic pure-gas form
  std::string message;
  fumora::GasComponent components[fumora::kMaxComponents];
  if (Gather(iprop, frct, nmix, wght, gcon, gvis, gcp, components, message) != fumora::kGasOk)
    return;
  fumora::GasProperties at, lo, hi;
  if (fumora::MixtureProperties(kReference, pressure, components, nmix, standard, at) != 0 ||
      fumora::MixtureProperties(kReference - kStep, pressure, components, nmix, standard, lo) != 0 ||
      fumora::MixtureProperties(kReference + kStep, pressure, components, nmix, standard, hi) != 0)
    return;
  con = at.conductivity;
  visc = at.viscosity;
  dens = at.density;
  pr = at.prandtl;
  dcon = (hi.conductivity - lo.conductivity) / (2.0 * kStep);
  dvisc = (hi.viscosity - lo.viscosity) / (2.0 * kStep);
  // Density varies as 1/T here, so its slope is -density/T: 1.29 at 273.15 gives about -0.00472
  // per degree.
  ddens = -at.density / kReference;  // ideal gas at constant pressure
  dpr = (hi.prandtl - lo.prandtl) / (2.0 * kStep);
}

void FUMORALOW(const double& temperature, const double& molWeight, const double& pressure,
               const double& gamma, double& conductance, std::int32_t& nperr, char* errMsg,
               std::int32_t errLen) {
  std::string message;
  nperr = fumora::FreeMoleculeConductance(temperature, molWeight, pressure, gamma, conductance,
                                          &message);
  fumora::CopyMessage(message, errMsg, errLen);
}
