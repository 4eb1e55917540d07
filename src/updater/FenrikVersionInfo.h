#pragma once
// This program's installed components: the program itself, the KORV glazing database (the
// newest KORV source among the glass records of the main library database, and the version the
// KORV installer registered) and, when its installer is registered, the Lumivex lighting engine.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "updater/ApplicationVersionInformation.h"

class FenrikVersionInfo : public updater::ApplicationVersionInformation {
 public:
  std::vector<updater::LocalComponent> GetComponents() const override;
  void Refresh() override;

  // The running program's version (major, minor and build of its file version).
  static updater::VersionNumber GetProgramVersion();
  // The highest "KORV v<major>.<minor>" among the Source texts of the main database's glass
  // records; 0.0.0 when the database is closed, holds none, or cannot be read.
  static updater::VersionNumber GetKorvRecordsVersion();
  static updater::VersionNumber MaxKorvSourceVersion(const std::vector<std::string>& sources);

 private:
  mutable std::mutex m_mutex;  // the list is copied out on the worker thread
  std::vector<updater::LocalComponent> m_components;
};

namespace updater {

// The registry key of an installer's uninstall entry, by its product code (without braces).
std::string UninstallKey(const std::string& productCode);
// KORV_Version under the KORV key ("9.1" gives 9.1.0, "9.1.2" 9.1.2); the KORV installer's
// registered version when that value is missing or unreadable.
VersionNumber ReadKorvVersion();
// VersionMajor and VersionMinor of the KORV installer's uninstall entry; 0.0.0 without one.
VersionNumber ReadKorvUninstallVersion();
// The 32-bit values named under root\subKey (an empty name is not read and gives 0); nothing
// when the key or a named value is missing or the store cannot be read.
std::optional<VersionNumber> ReadUninstallVersion(fenrik::registry::Scope root, const std::string& subKey,
                                                  const std::string& majorName, const std::string& minorName,
                                                  const std::string& buildName);
// True when the installer with that product code is registered on the machine.
bool IsProductInstalled(const std::string& productCode);

}  // namespace updater
