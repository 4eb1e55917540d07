// Update server replies: any bytes decoded, read into update records and sorted into what would
// be offered. Only the reading failure of the reply may come out.
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateRequest.h"

namespace {
class Installed : public updater::ApplicationVersionInformation {
 public:
  std::vector<updater::LocalComponent> GetComponents() const override {
    return {{"FENRIK", {{updater::VersionNumber(7, 6, 0), "FENRIK", "0", 0}}, 0},
            {"KORV", {{updater::VersionNumber(7, 3, 0), "records", "1", 0}, {updater::VersionNumber(0, 0, 0), "installed", "1", 0}}, 1}};
  }
  void Refresh() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto installed = std::make_shared<Installed>();
  const updater::UpdateSettings settings;
  const updater::UpdateRequest request(settings, false, installed);
  try {
    const std::string text = updater::DecodeReply(fenrik::fuzz::Text(data, size));
    request.SelectUpdates(request.ParseUpdateXml(text));
  } catch (const updater::XmlParseError&) {
  }
  return 0;
}
