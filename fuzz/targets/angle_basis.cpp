// Angle-basis definition text: parsed, built, and every direction found in a patch of it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "glzsys/bsdf/AngleBasis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int rings = 0;
  std::vector<double> thetas, bounds;
  std::vector<int> counts;
  std::string error;
  if (!ParseBasisDefinitionText(fenrik::fuzz::Text(data, size), rings, thetas, bounds, counts, error)) return 0;
  AngleBasis basis;
  basis.Build(AngleBasis::kCustom, rings, thetas.data(), counts.data(), bounds.data());
  if (basis.FindPatch(0.0, 123.0) != 0) __builtin_trap();  // the normal is patch 0
  for (double theta = 0.0; theta <= 90.0; theta += 7.5)
    for (double phi = -360.0; phi <= 720.0; phi += 37.0) {
      const int p = basis.FindPatch(theta, phi);
      if (p < 0 || p >= basis.patchTotal) __builtin_trap();
    }
  for (double lambda : basis.lambdas)
    if (!(lambda > 0.0)) __builtin_trap();  // every patch covers a solid angle
  basis.GetPatchPhis();
  return 0;
}
