// The venetian entry: checks, the cached cell, the solar matrices and the infrared values.
#include <algorithm>
#include <cmath>

#include "platform/plyvex/Plyvex.h"
#include "platform/plyvex/ScatterModel.h"
#include "platform/plyvex/VenetianCell.h"

namespace {

using plyvex::detail::BasisCodes;
using plyvex::detail::PatchSet;

// Codes handed to BuildPatchSet, whose non-zero result becomes the return value once the slat
// checks have passed.
constexpr BasisCodes kVenetianBasisCodes{221, 222, 223, 224, 225, 226, 999, false};
constexpr int kMaxSegments = 1000;

// NaN fails both comparisons, so it is rejected along with values outside 0 to 1.
bool Fraction(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

// Returns 0 or the code of the first failed check, in the order written. The cell depends on
// geometry alone, so one cell serves both the solar and the infrared band, which differ only in
// the face properties given to VenetianCoupling.
int venetian(double slatWidth, double slatSpacing, double slatTilt, double slatRotation, double slatCurvature,
             int nSegments, double rFront, double rBack, double tSolar, double eFront, double eBack, double tIR,
             int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis, double* Tf,
             double* Rf, double* Tb, double* Rb, double* tirFront, double* emisFront, double* tirBack,
             double* emisBack, int, int, int, int, int, int, int, int, int viewFactorMode, int solarMethod,
             int infraredMethod, int, int, ViewFactorBufferHandle buffer, int, const char*, const char*,
             std::int32_t, std::int32_t) {
  using namespace plyvex::detail;
  PatchSet patches;
  // Captures patches by reference, so the size cleared is the one BuildPatchSet has left there by
  // the time of the call.
  const auto fail = [&](int code) {
    ZeroMatrices(patches.count, Tf, Rf, Tb, Rb);
    return code;
  };
  // The basis first, so that a failure can clear the arrays of its size.
  const int basisCode = BuildPatchSet(ringCount, phisPerRing, ringThetas, patchPhis, kVenetianBasisCodes, patches);
  // The comparisons are negated so that NaN fails them too.
  if (!(slatWidth > 0.0)) return fail(201);
  if (!(slatSpacing > 0.0)) return fail(202);
  if (!(slatTilt >= -90.0 && slatTilt <= 90.0)) return fail(203);
  // Zero means a flat slat. Otherwise the value is a signed radius, and the slat's chord must be
  // shorter than the diameter: a width of 16 needs a radius above 8 either way.
  if (!std::isfinite(slatCurvature) || (slatCurvature != 0.0 && !(std::fabs(slatCurvature) > slatWidth / 2.0)))
    return fail(204);
  if (nSegments <= 0 || nSegments > kMaxSegments) return fail(205);
  if (solarMethod < 0 || solarMethod > 2) return fail(206);
  // Negative values are accepted and skip the infrared calculation below.
  if (infraredMethod > 2) return fail(207);
  if (!Fraction(rFront) || !Fraction(rBack) || !Fraction(tSolar) || !Fraction(eFront) || !Fraction(eBack) ||
      !Fraction(tIR))
    return fail(211);
  // The limit is computed in float, so the small margin keeps a tilt exactly at the limit from
  // being refused by rounding.
  if (slatCurvature != 0.0 &&
      std::fabs(slatTilt) > calcMaxSlatTilt(static_cast<float>(slatWidth), static_cast<float>(slatSpacing),
                                            static_cast<float>(slatCurvature)) + 1e-3)
    return fail(212);
  if (basisCode != 0) return fail(basisCode);
  if (buffer == nullptr) return fail(231);
  if (buffer->magic != ViewFactorBuffer::kMagic || (viewFactorMode != 1 && viewFactorMode != 2)) return fail(233);
  if (!Tf || !Rf || !Tb || !Rb) return fail(-1);

  // A rotation that is not finite becomes 0; a NaN in the key would never compare equal, and the
  // cell would be rebuilt on every call.
  VenetianKey key{slatWidth,
                  slatSpacing,
                  slatTilt,
                  std::isfinite(slatRotation) ? slatRotation : 0.0,
                  slatCurvature,
                  nSegments,
                  std::vector<int>(phisPerRing, phisPerRing + ringCount),
                  std::vector<double>(ringThetas, ringThetas + ringCount)};
  // Mode 1 rebuilds every time; mode 2 reuses the cell while the key matches.
  if (viewFactorMode == 1 || !buffer->filled || !(buffer->key == key)) {
    // Cleared first, so that a build ended by an exception does not leave a half-made cell marked
    // as usable.
    buffer->filled = false;
    BuildVenetianCell(key, patches, buffer->cell);
    buffer->key = std::move(key);
    buffer->filled = true;
  }
  const VenetianCell& cell = buffer->cell;

  std::vector<double> c;
  if (!VenetianCoupling(cell, rFront, rBack, tSolar, c)) return fail(-1);
  ScatterCoupling coupling;
  // One coupling serves all four: the side of incidence and exit enters only through the landing
  // and view shares.
  coupling.SetAll(c);
  FillMatrices(patches, cell.geometry, coupling, Tf, Rf, Tb, Rb);

  DiffuseValues infrared;  // stays 0 when no infrared values are wanted
  infrared.tFront = infrared.tBack = 0.0;
  // With nothing transmitted and everything reflected, the absorptance, and so the emissivity,
  // comes out as 0.
  infrared.rFront = infrared.rBack = 1.0;
  if (infraredMethod >= 0) {
    // Infrared: the faces reflect what they neither absorb nor pass.
    const double rTop = std::max(0.0, 1.0 - eFront - tIR);
    // An emissivity of 0.9 with a transmittance of 0.05 leaves 0.05 reflected; a sum above 1 is
    // held at 0.
    const double rBottom = std::max(0.0, 1.0 - eBack - tIR);
    std::vector<double> cir;
    if (!VenetianCoupling(cell, rTop, rBottom, tIR, cir)) return fail(-1);
    ScatterCoupling ir;
    ir.SetAll(cir);
    infrared = Diffuse(patches, cell.geometry, ir);
  }
  StoreInfrared(infrared, tirFront, emisFront, tirBack, emisBack);
  return 0;
}
