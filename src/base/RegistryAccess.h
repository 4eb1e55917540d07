#pragma once
// The installation's values under the maker's key of the machine-scope registry: where the INI
// settings file is, the published KORV database's location and version, the update servers and
// the installation GUID. Every registry failure is shown once with its message and turns into
// -1, an empty text or a silent return; nothing is thrown to the caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

class CRegistryAccess {
 public:
  CRegistryAccess();
  virtual ~CRegistryAccess();

  // -1 after a failure (its message shown), 0 when the installation's version key existed,
  // 1 when this call created it. variant is emptied when its key does not exist.
  int OpenInstallationKey(std::string& variant);
  std::string GetIniFileName();
  std::string GetIniPath();
  // Whether the installation key records a settings folder at all (no message when not).
  bool HasIniPath();
  void SetIniLocation(const std::string& fullPath);
  // DisplayVersion of the KORV database installer's uninstall entry; "" when missing.
  std::string GetKorvInstalledVersion();
  // True when the four keys SOFTWARE, the maker's, the product's and the version key open.
  bool OpenVersionKey(int product);
  // Releases the keys OpenVersionKey opened, innermost first; 0 when all are closed. The
  // settings store is read by path and holds no key open between calls, so nothing is left
  // to release and the result is always 0.
  int CloseKeys();

  const std::string& GetVersionKey() const { return versionKey_; }

  // Installation data of this program.
  static constexpr const char* kMakerKey = "SOFTWARE\\VARN";
  static constexpr const char* kProductKey = "SOFTWARE\\VARN\\FENRIK";
  static constexpr const char* kKorvKey = "SOFTWARE\\VARN\\KORV";
  static constexpr const char* kVersion = "7.7";
  static constexpr const char* kDefaultIniFileName = "f7.ini";
  static constexpr const char* kKorvProductCode = "{5A1C7E8B-3D42-4F6A-9B0E-2C7D1F4E8A93}";

 private:
  std::string VersionKeyPath() const;
  std::string ReadVersionValue(const char* name);

  std::string versionKey_;
};

// Writes the strings as one multi-string value under root\subKey; nothing when the key does
// not exist or cannot be written.
void WriteMultiStringValue(const std::vector<std::string>& values, fenrik::registry::Scope root,
                           const std::string& subKey, const std::string& valueName);
// Pieces between delimiters: an empty piece between two delimiters stays, a trailing
// delimiter adds none, an empty text gives none.
std::vector<std::string> SplitString(const std::string& text, char delimiter);
// text without the leading and trailing characters that belong to the set.
std::string TrimString(const std::string& text, const std::string& characters);

// The update checker's installation values (GUID under the maker's key as 16 bytes, update
// servers as a multi-string). The application core carries a default implementation of that
// stored layout; the update checker may install its own at start-up.
struct UpdaterRegistryServices {
  std::function<std::optional<std::vector<std::uint8_t>>()> readInstallationGuid;
  std::function<void()> createInstallationGuid;
  std::function<std::vector<std::string>()> readUpdateServers;
};
// Installs services; members left empty keep the default implementation.
void SetUpdaterRegistryServices(const UpdaterRegistryServices& services);
const UpdaterRegistryServices& GetUpdaterRegistryServices();
// The two update-server addresses written on the first start when the list is empty.
std::vector<std::string> DefaultUpdateServers();
// 16 random bytes of a new installation GUID (version 4), in the GUID structure's byte order.
std::vector<std::uint8_t> NewRandomGuidBytes();
