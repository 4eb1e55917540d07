// Standards files: any text is read or refused with the line that stops it, and what is read
// keeps the format's promises (ascending finite wavelengths, finite weights that are not
// negative, at least two points, a bandwidth per point).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/orvanta/StandardsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fenrik::fuzz::Text(data, size);
  std::string error;
  const auto file = orvanta::StandardsFile::Parse(text, error);
  if (!file) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  if (file->Size() == 0) std::abort();
  // Every name the text gives after WEIGHTING is looked up; those found keep the promises.
  std::size_t at = 0;
  while ((at = text.find("WEIGHTING", at)) != std::string::npos) {
    at += 9;
    std::size_t b = text.find_first_not_of(" \t", at);
    if (b == std::string::npos) break;
    const std::size_t e = text.find_first_of(" \t\r\n", b);
    const orvanta::Weighting* w = file->Find(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (!w) continue;
    const std::size_t n = w->wavelengths.size();
    if (n < 2 || w->weights.size() != n || w->bandwidths.size() != n) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(w->wavelengths[i]) || !(w->wavelengths[i] > 0)) std::abort();
      if (i > 0 && !(w->wavelengths[i] > w->wavelengths[i - 1])) std::abort();
      if (!std::isfinite(w->weights[i]) || w->weights[i] < 0) std::abort();
    }
  }
  return 0;
}
