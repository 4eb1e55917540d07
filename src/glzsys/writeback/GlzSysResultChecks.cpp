#include "glzsys/writeback/GlzSysResultChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "glzsys/records/F4GlzSysRecord.h"

namespace {

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

constexpr double kTol = kGlzSysBalanceTolerance;

// The first broken limit of a fraction (0 <= value <= 1), or "".
std::string Fraction(const char* name, double value) {
  if (!std::isfinite(value)) return std::string(name) + " is not a finite number (" + Number(value) + ")";
  if (value < -kTol) return std::string(name) + " " + Number(value) + " is below 0";
  if (value > 1.0 + kTol) return std::string(name) + " " + Number(value) + " is above 1";
  return {};
}

}  // namespace

std::string CheckGlzSysResults(const F4GlzSysRecord& r, const std::string& self) {
  const auto refuse = [&](const std::string& why) {
    return self + ": " + why + "; the results of this calculation are not stored.";
  };
  const std::pair<const char*, double> fractions[] = {{"Tsol", r.Tsol},       {"Rfsol", r.Routsol},
                                                      {"Rbsol", r.Rinsol},    {"Tvis", r.Tvis},
                                                      {"Rfvis", r.Routvis},   {"Rbvis", r.Rinvis}};
  for (const auto& [name, value] : fractions)
    if (std::string why = Fraction(name, value); !why.empty()) return refuse(why);
  // Energy is kept on each incident side with that side's own quantities: light arriving from
  // outdoors is transmitted or reflected back outdoors (Tf + Rf), light from indoors likewise (Tb
  // + Rb). Front transmittance and back reflectance belong to different incidences and need not
  // sum to 1 or less on a layer that is not alike from both sides (a generated shade, whose sides
  // are traced with rays of their own). The generator ends every ray of a side as transmitted,
  // reflected or absorbed, so no ray count makes one side's sum exceed 1: the rounding tolerance
  // holds for them as for the rest. A run that gives no back transmittance of its own (specular
  // layers, alike from both sides at normal incidence) has the front one for it.
  const double tbSol = r.Tbsol >= 0.0f ? r.Tbsol : r.Tsol;
  const double tbVis = r.Tbvis >= 0.0f ? r.Tbvis : r.Tvis;
  if (r.Tbsol >= 0.0f)
    if (std::string why = Fraction("the back Tsol", r.Tbsol); !why.empty()) return refuse(why);
  if (r.Tbvis >= 0.0f)
    if (std::string why = Fraction("the back Tvis", r.Tbvis); !why.empty()) return refuse(why);
  const struct {
    const char* name;
    double t, r;
  } sides[] = {{"Tsol + Rfsol", r.Tsol, r.Routsol},
               {r.Tbsol >= 0.0f ? "the back Tsol + Rbsol" : "Tsol + Rbsol", tbSol, r.Rinsol},
               {"Tvis + Rfvis", r.Tvis, r.Routvis},
               {r.Tbvis >= 0.0f ? "the back Tvis + Rbvis" : "Tvis + Rbvis", tbVis, r.Rinvis}};
  for (const auto& s : sides)
    if (s.t + s.r > 1.0 + kTol) return refuse(std::string(s.name) + " " + Number(s.t + s.r) + " is above 1");

  const int layers = std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers);
  double absorbed = 0.0;
  for (int i = 0; i < layers; ++i) {
    const double a = r.LayerResults[static_cast<std::size_t>(i)].AbsSol;
    const std::string name = "the solar absorptance of layer " + std::to_string(i + 1);
    if (!std::isfinite(a)) return refuse(name + " is not a finite number (" + Number(a) + ")");
    if (a < -kTol) return refuse(name + " " + Number(a) + " is below 0");
    absorbed += a;
  }
  const double balance = r.Tsol + r.Routsol + absorbed;
  if (std::fabs(balance - 1.0) > kTol)
    return refuse("Tsol + Rfsol + the layers' absorptances make " + Number(balance) + ", not 1");

  // SHGC below 0 stands for a run without one.
  if (r.SHGC >= 0.0f) {
    if (!std::isfinite(r.SHGC)) return refuse("SHGC is not a finite number (" + Number(r.SHGC) + ")");
    if (r.SHGC < r.Tsol - kTol) return refuse("SHGC " + Number(r.SHGC) + " is below Tsol " + Number(r.Tsol));
    if (r.SHGC > r.Tsol + absorbed + kTol)
      return refuse("SHGC " + Number(r.SHGC) + " is above Tsol + the layers' absorptances " +
                    Number(r.Tsol + absorbed));
  }
  const std::pair<const char*, double> uValues[] = {{"UvalCenterWinter", r.UvalCenterWinter},
                                                    {"UvalCenterSummer", r.UvalCenterSummer}};
  for (const auto& [name, u] : uValues)
    if (!std::isfinite(u)) return refuse(std::string(name) + " is not a finite number (" + Number(u) + ")");
    else if (u <= 0.0) return refuse(std::string(name) + " " + Number(u) + " is not above 0");
  return {};
}
