/*
 * Hands the registry set-up a table of callbacks and registers the preferences page; the registry
 * is read or written only when a callback is called.
 */
#include "updater/ui/UpdaterServices.h"

#include "base/RegistryAccess.h"
#include "updater/UpdateSettings.h"
#include "updater/ui/UpdatePreferencesPage.h"

namespace updater {

void RegisterUpdaterServices() {
  UpdaterRegistryServices services;
  services.readInstallationGuid = []() -> std::optional<std::vector<std::uint8_t>> {
    const auto guid = ReadInstallationGuid();
    // No GUID is passed on as nullopt, distinct from a vector of bytes.
    if (!guid) return std::nullopt;
    return std::vector<std::uint8_t>(guid->begin(), guid->end());
  };
  services.createInstallationGuid = [] { CreateInstallationGuid(); };
  services.readUpdateServers = [] { return ReadUpdateServers(); };
  SetUpdaterRegistryServices(services);
  RegisterUpdatePreferencesPage();
}

}  // namespace updater
