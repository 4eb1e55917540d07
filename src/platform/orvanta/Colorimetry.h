#pragma once
// CIE colorimetry on tristimulus values scaled so that the white has Y = 100.
#include <cstdint>
#include <vector>

namespace orvanta {

struct Xyz {
  double X = 0, Y = 0, Z = 0;
};

struct Lab {
  double L = 0, a = 0, b = 0;
};

// CIE 1976 L*a*b* of a colour against a white (both with the same scale).
Lab XyzToLab(const Xyz& colour, const Xyz& white);

// sRGB (IEC 61966-2-1: the D65 matrix and the piecewise transfer curve) of tristimulus values
// on the 0..100 scale, each channel rounded and clamped to 0..255.
void XyzToSrgb(const Xyz& colour, std::int16_t& red, std::int16_t& green, std::int16_t& blue);

struct Chromaticity {
  double x = 0, y = 0;
};
Chromaticity ToChromaticity(const Xyz& colour);  // x = X / (X + Y + Z), y likewise

// One point of the spectral locus: the chromaticity of monochromatic light at a wavelength.
struct LocusPoint {
  double wavelengthNm = 0;
  Chromaticity c;
};

struct DominantResult {
  // Dominant wavelength (nm). When the colour lies towards the purple line the complementary
  // wavelength is given instead, as a negative number. 0 for a colour at the white point.
  double wavelengthNm = 0;
  double purity = 0;           // excitation purity, 0 at the white point, 1 on the locus
  bool complementary = false;
};

// Dominant (or complementary) wavelength and excitation purity of a colour against a white,
// with the spectral locus given in ascending wavelength (the purple line joins its ends).
DominantResult DominantWavelength(const Chromaticity& colour, const Chromaticity& white,
                                  const std::vector<LocusPoint>& locus);

}  // namespace orvanta
