// Band averaging: a spectrum from the bytes (pairs of doubles: wavelength, value) through
// every operation against a small standards file. An operation either fails with its flag
// and a text, or succeeds with finite results; a failure leaves the results alone.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/orvanta/Orvanta.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const auto dir = fenrik::fuzz::ScratchFolder() / "standards";
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "fuzz.std", std::ios::binary | std::ios::trunc);
    out << "WEIGHTING SOLAR 5\n0.3 0.5\n0.5 1.5\n0.8 1.0\n1.5 0.4\n2.5 0.1\nEND\n";
    // Colour weightings over the visible range; Z has no weight above 0.6.
    out << "WEIGHTING CX 4\n0.38 0.1\n0.45 0.3\n0.6 1.0\n0.78 0.05\nEND\n";
    out << "WEIGHTING CY 4\n0.38 0.01\n0.45 0.1\n0.6 0.6\n0.78 0.01\nEND\n";
    out << "WEIGHTING CZ 4\n0.38 0.5\n0.45 1.8\n0.6 0.0\n0.78 0.0\nEND\n";
    return dir.string() + "/";
  }();
  return folder;
}

void Check(std::int32_t flag, const std::string& text, std::initializer_list<double> results) {
  if (flag != 0) {
    if (text.empty()) std::abort();
    for (double r : results)
      if (r != -7.0) std::abort();  // a failure leaves the results as they were
    return;
  }
  for (double r : results)
    if (!std::isfinite(r)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the weighting names: known ones, or one that is not in the file.
  const std::uint8_t pick = data[0];
  const std::size_t n = (size - 1) / 16;
  std::vector<double> wavelengths(n), values(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(&wavelengths[i], data + 1 + 16 * i, 8);
    std::memcpy(&values[i], data + 9 + 16 * i, 8);
  }
  const std::string& folder = Folder();
  const std::string solar = pick & 1 ? "SOLAR" : "CY";
  const std::string cz = pick & 2 ? "CZ" : (pick & 4 ? "SOLAR" : "NONE");
  auto orvanta = orvanta::CreateOrvanta();
  std::int32_t flag = 0;
  std::string text;
  double a = -7.0, b = -7.0, c = -7.0;
  orvanta->WeightedAverage(folder, "fuzz.std", solar, wavelengths, values, a, flag, text);
  Check(flag, text, {a});
  a = b = c = -7.0;
  orvanta->CieTristimulus(folder, "fuzz.std", "CX", "CY", cz, wavelengths, values, a, b, c, flag, text);
  Check(flag, text, {a, b, c});
  a = b = c = -7.0;
  orvanta->CieLab(folder, "fuzz.std", "CX", "CY", cz, wavelengths, values, a, b, c, flag, text);
  Check(flag, text, {a, b, c});
  a = b = c = -7.0;
  orvanta->DominantWavelength(folder, "fuzz.std", "CX", "CY", cz, wavelengths, values, a, b, c, flag, text);
  Check(flag, text, {a, b, c});
  return 0;
}
