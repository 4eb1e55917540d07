#pragma once
// Spectral-averaging component: averages of a spectrum under named weighting functions of a
// standards file (StandardsFile.h), and CIE colour values.
//
// Every operation but ColorToRgb takes the standards file as its folder (with the trailing
// separator) and its file name, and returns an error flag (0 on success, an ErrorCode
// otherwise) and an error text that ends with " - exiting". On an error the results are
// left unchanged.
//
// A spectrum is a pair of arrays: wavelengths in micrometres, strictly ascending, and the
// values at them. Its points are the leading elements whose wavelength is above 0, so a
// fixed-size array with an unused tail of zeros can be passed whole. Arrays of the
// calculation that start at index 1 are passed from their element 1.
//
// Spectral average (operation 1), on the weighting's own grid w_i with bandwidths d_i:
//   sum W(w_i) X(w_i) d_i / sum W(w_i) d_i
// with X interpolated linearly between the spectrum's points and the sums taken over the
// grid points within the spectrum's range (so a constant spectrum averages to itself).
// Tristimulus values (operation 3) under the three colour weightings (D65 times the CIE 1931
// 2-degree colour-matching functions in the shipped file):
//   X = 100 sum W_X T d / sum W_Y d,  Y and Z likewise,
// over the same grid points, so a perfect transmitter has Y = 100. L*a*b* (operation 6) and
// the dominant wavelength (operation 14) are taken against the white, the tristimulus values
// of a perfect transmitter over the same range; the spectral locus comes from the colour
// weightings themselves (the illuminant cancels from each point's chromaticity).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvanta {

enum ErrorCode : std::int32_t {
  kOk = 0,
  kStandardsFileUnreadable = 1,  // missing, unreadable or not in the format
  kUnknownWeighting = 2,
  kNotAscending = 3,             // the spectrum's wavelengths are not strictly ascending
  kNoOverlap = 4,                // no weighting point within the spectrum (or zero weight there)
  kBadValue = 5,                 // a value of the spectrum is not a finite number
  kNoColour = 6,                 // a black spectrum has no chromaticity
};

class Orvanta {
 public:
  virtual ~Orvanta() = default;

  // Operation 1: weighted average of a spectrum.
  virtual void WeightedAverage(const std::string& folder, const std::string& fileName,
                               const std::string& weighting, std::span<const double> wavelengths,
                               std::span<const double> values, double& average,
                               std::int32_t& errorFlag, std::string& errorText) = 0;

  // Operation 3: CIE tristimulus values of a transmittance or reflectance spectrum.
  virtual void CieTristimulus(const std::string& folder, const std::string& fileName,
                              const std::string& weightingX, const std::string& weightingY,
                              const std::string& weightingZ, std::span<const double> wavelengths,
                              std::span<const double> values, double& X, double& Y, double& Z,
                              std::int32_t& errorFlag, std::string& errorText) = 0;

  // Operation 6: CIE 1976 L*, a*, b*.
  virtual void CieLab(const std::string& folder, const std::string& fileName,
                      const std::string& weightingX, const std::string& weightingY,
                      const std::string& weightingZ, std::span<const double> wavelengths,
                      std::span<const double> values, double& L, double& a, double& b,
                      std::int32_t& errorFlag, std::string& errorText) = 0;

  // Operation 14: dominant wavelength in nm (the complementary one as a negative number),
  // excitation purity, and 1 in complementary when the colour lies towards the purple line
  // (else 0). A colour at the white point gives wavelength 0 and purity 0.
  virtual void DominantWavelength(const std::string& folder, const std::string& fileName,
                                  const std::string& weightingX, const std::string& weightingY,
                                  const std::string& weightingZ,
                                  std::span<const double> wavelengths,
                                  std::span<const double> values, double& wavelengthNm,
                                  double& purity, double& complementary, std::int32_t& errorFlag,
                                  std::string& errorText) = 0;

  // Operation 18: sRGB of tristimulus values on the 0..100 scale, each 0..255. No error.
  virtual void ColorToRgb(double X, double Y, double Z, std::int16_t& red, std::int16_t& green,
                          std::int16_t& blue) = 0;
};

// Creates the component; null when it cannot be created.
std::unique_ptr<Orvanta> CreateOrvanta();

// Replaces what CreateOrvanta does (tests make creation fail or hand out their own
// component); an empty function restores the built-in one. Returns the previous factory.
using OrvantaFactory = std::function<std::unique_ptr<Orvanta>()>;
OrvantaFactory SetOrvantaFactory(OrvantaFactory factory);

}  // namespace orvanta
