// XML batch input: any bytes read as a batch file. Every system the reader accepts must have
// a positive ID and one glass entry per layer and one gap fewer, within the layer limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "app/XmlBatchInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  xmlbatch::BatchInput in;
  std::string error;
  if (!xmlbatch::ParseBatchInput(fenrik::fuzz::Text(data, size), in, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const xmlbatch::GlzSysDef& sys : in.systems) {
    if (!sys.error.empty()) continue;
    const auto layers = static_cast<std::size_t>(sys.numberOfLayers);
    if (sys.id <= 0 || sys.numberOfLayers < 1 || sys.numberOfLayers > xmlbatch::kMaxGlazingSystemLayers ||
        sys.glass.size() != layers || sys.gaps.size() + 1 != layers)
      std::abort();
  }
  xmlbatch::IsYes(in.options.basis);
  xmlbatch::BasisFromText(in.options.basis);
  return 0;
}
