#include "base/RegistryAccess.h"

#include <random>

#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "platform/paths/Paths.h"

using fenrik::registry::RegistryError;
using fenrik::registry::RegistryValue;
using fenrik::registry::Scope;
namespace reg = fenrik::registry;

namespace {

const char* const kRegistryProblem =
    "There is a problem with the registry, please close the program and start it as an "
    "administrator.\nSee the FENRIK knowledge base: https://kb.varnholt-lab.example/fenrik/registry";
const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// One message for one failure; a store failure adds its cause on a second line.
void ShowRegistryMessage(const char* format, const std::string& name, const char* cause = nullptr) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, name.c_str());
  std::string text = buffer;
  if (cause != nullptr && *cause != '\0') text += std::string("\n") + cause;
  ShowMessageText(text);
}

// Key existence; a store that cannot be read counts as "cannot open" with its cause.
bool KeyOpens(const std::string& key, const std::string& shownName, bool& failed) {
  try {
    return reg::KeyExists(Scope::Machine, key);
  } catch (const RegistryError& e) {
    ShowRegistryMessage("Error opening registry key: %s", shownName, e.what());
    failed = true;
    return false;
  }
}

bool CreateKeyShown(const std::string& key) {
  try {
    reg::CreateKey(Scope::Machine, key);
    return true;
  } catch (const RegistryError& e) {
    ShowRegistryMessage("Error creating registry key: %s", key, e.what());
    return false;
  }
}

std::optional<std::vector<std::uint8_t>> DefaultReadGuid() {
  try {
    const auto value = reg::GetValue(Scope::Machine, CRegistryAccess::kMakerKey, "GUID");
    if (!value || value->type != reg::ValueType::Binary || value->bytes.size() != 16) return std::nullopt;
    return value->bytes;
  } catch (const RegistryError&) {
    return std::nullopt;
  }
}

void DefaultCreateGuid() {
  const std::vector<std::uint8_t> guid = NewRandomGuidBytes();
  try {
    reg::CreateKey(Scope::Machine, CRegistryAccess::kMakerKey);
    reg::SetValue(Scope::Machine, CRegistryAccess::kMakerKey, "GUID", RegistryValue::Binary(guid));
  } catch (const RegistryError& e) {
    ShowMessageText(e.what());
  }
}

std::vector<std::string> DefaultReadServers() {
  try {
    const auto value = reg::GetValue(Scope::Machine, CRegistryAccess::kMakerKey, "Update_Servers");
    if (!value || value->type != reg::ValueType::MultiString) return {};
    return value->strings;
  } catch (const RegistryError&) {
    return {};
  }
}

UpdaterRegistryServices& Services() {
  static UpdaterRegistryServices services{DefaultReadGuid, DefaultCreateGuid, DefaultReadServers};
  return services;
}

}  // namespace

void SetUpdaterRegistryServices(const UpdaterRegistryServices& services) {
  if (services.readInstallationGuid) Services().readInstallationGuid = services.readInstallationGuid;
  if (services.createInstallationGuid) Services().createInstallationGuid = services.createInstallationGuid;
  if (services.readUpdateServers) Services().readUpdateServers = services.readUpdateServers;
}

const UpdaterRegistryServices& GetUpdaterRegistryServices() { return Services(); }

std::vector<std::string> DefaultUpdateServers() {
  return {"https://updates.varnholt-lab.example/software/softwareupdates.xml",
          "https://updates2.varnholt-lab.example/software/softwareupdates.xml"};
}

std::vector<std::uint8_t> NewRandomGuidBytes() {
  std::random_device random;
  std::vector<std::uint8_t> guid(16);
  for (auto& b : guid) b = static_cast<std::uint8_t>(random() & 0xFF);
  guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);  // version 4, Data3 is little-endian
  guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);  // variant 1
  return guid;
}

CRegistryAccess::CRegistryAccess() = default;
CRegistryAccess::~CRegistryAccess() = default;

std::string CRegistryAccess::VersionKeyPath() const {
  return std::string(kProductKey) + "\\" + (versionKey_.empty() ? std::string(kVersion) : versionKey_);
}

int CRegistryAccess::OpenInstallationKey(std::string& variant) {
  try {
    const bool administrator = reg::IsAdministrator();
    bool failed = false;
    bool productCreated = false;
    int result = 0;

    // The root key stands for itself: only a store that cannot be read fails here.
    const bool makerExists = KeyOpens(kMakerKey, "SOFTWARE", failed);
    if (failed) return -1;

    bool createVersionKey = false;
    if (!makerExists) {
      if (!administrator) {
        ShowMessageText(kRegistryProblem);
        return -1;
      }
      if (!CreateKeyShown(kMakerKey)) return -1;
    }
    const bool productExists = makerExists && KeyOpens(kProductKey, "FENRIK", failed);
    if (failed) return -1;
    if (!productExists) {
      if (!administrator) {
        ShowMessageText(kRegistryProblem);
        return -1;
      }
      if (!CreateKeyShown(kProductKey)) return -1;
      productCreated = true;
      versionKey_ = kVersion;
      createVersionKey = true;
    } else {
      versionKey_ = kVersion;
      bool found = false;
      if (!variant.empty()) {
        const std::string withVariant = std::string(kVersion) + variant;
        if (KeyOpens(std::string(kProductKey) + "\\" + withVariant, withVariant, failed)) {
          versionKey_ = withVariant;
          found = true;
        } else {
          if (failed) return -1;
          variant.clear();
        }
      }
      if (!found) {
        found = KeyOpens(VersionKeyPath(), versionKey_, failed);
        if (failed) return -1;
      }
      createVersionKey = !found;
    }

    if (createVersionKey) {
      if (!administrator) {
        ShowMessageText(kRegistryProblem);
        return -1;
      }
      if (!CreateKeyShown(VersionKeyPath())) return -1;
      reg::SetValue(Scope::Machine, VersionKeyPath(), "INIFileName", RegistryValue::String(kDefaultIniFileName));
      result = 1;
    }

    if (productCreated) {
      // First start after installation: register the published database and the update data.
      const std::string korvVersion = GetKorvInstalledVersion();
      if (!korvVersion.empty()) {
        if (!CreateKeyShown(kKorvKey)) return -1;
        const std::string location = GetSharedDataFolder() + "glazing.mdb";
        reg::SetValue(Scope::Machine, kKorvKey, "KORV_Location", RegistryValue::String(location));
        reg::SetValue(Scope::Machine, kKorvKey, "KORV_Version", RegistryValue::String(korvVersion));
      }
      const UpdaterRegistryServices& services = Services();
      if (!services.readInstallationGuid()) {
        services.createInstallationGuid();
        services.readInstallationGuid();
      }
      if (services.readUpdateServers().empty())
        WriteMultiStringValue(DefaultUpdateServers(), Scope::Machine, kMakerKey, "Update_Servers");
    }
    return result;
  } catch (const std::exception& e) {
    ShowMessageText(e.what());
    return -1;
  }
}

bool CRegistryAccess::OpenVersionKey(int product) {
  static const char* const products[] = {"FENRIK", "KALDE", "MOLVIK"};
  if (product < 0 || product > 2) return false;
  bool failed = false;
  // SOFTWARE itself always exists; the store is read once per level as the keys open in turn.
  const std::string maker = kMakerKey;
  if (!KeyOpens(maker, "SOFTWARE", failed)) {
    if (!failed) ShowRegistryMessage("Error opening registry key: %s", "VARN");
    return false;
  }
  const std::string productKey = maker + "\\" + products[product];
  if (!KeyOpens(productKey, products[product], failed)) {
    if (!failed) ShowRegistryMessage("Error opening registry key: %s", products[product]);
    return false;
  }
  const std::string version = versionKey_.empty() ? std::string(kVersion) : versionKey_;
  if (!KeyOpens(productKey + "\\" + version, version, failed)) {
    if (!failed) ShowRegistryMessage("Error opening registry key: %s", version);
    return false;
  }
  return true;
}

std::string CRegistryAccess::ReadVersionValue(const char* name) {
  try {
    if (!OpenVersionKey(0)) return "";
    const auto value = reg::GetValue(Scope::Machine, VersionKeyPath(), name);
    CloseKeys();
    if (!value || value->type != reg::ValueType::String) {
      ShowRegistryMessage("Error reading from registry value name: %s", name);
      return "";
    }
    return value->text;
  } catch (const std::exception& e) {
    ShowRegistryMessage("Error reading from registry value name: %s", name, e.what());
    return "";
  }
}

int CRegistryAccess::CloseKeys() { return 0; }

std::string CRegistryAccess::GetIniFileName() { return ReadVersionValue("INIFileName"); }

std::string CRegistryAccess::GetIniPath() { return ReadVersionValue("INIPath"); }

bool CRegistryAccess::HasIniPath() {
  try {
    const auto value = reg::GetValue(Scope::Machine, VersionKeyPath(), "INIPath");
    return value.has_value();
  } catch (const std::exception&) {
    return true;  // an unreadable store: GetIniPath tells about it
  }
}

void CRegistryAccess::SetIniLocation(const std::string& fullPath) {
  if (!reg::IsAdministrator()) {
    ShowMessageText(kRegistryProblem);
    return;
  }
  std::string path = fullPath;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const auto sep = path.find_last_of("\\/");
  const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  try {
    reg::CreateKey(Scope::Machine, VersionKeyPath());
    reg::SetValue(Scope::Machine, VersionKeyPath(), "INIPath", RegistryValue::String(folder));
    reg::SetValue(Scope::Machine, VersionKeyPath(), "INIFileName", RegistryValue::String(name));
  } catch (const RegistryError&) {
    // A key that cannot be written ends the call silently.
  }
}

std::string CRegistryAccess::GetKorvInstalledVersion() {
  const std::string key = std::string(kUninstallKey) + kKorvProductCode;
  try {
    if (!reg::KeyExists(Scope::Machine, key)) return "";
    const auto value = reg::GetValue(Scope::Machine, key, "DisplayVersion");
    if (!value || value->type != reg::ValueType::String) {
      ShowRegistryMessage("Error reading from registry value name: %s", "DisplayVersion");
      return "";
    }
    return value->text;
  } catch (const std::exception&) {
    return "";
  }
}

void WriteMultiStringValue(const std::vector<std::string>& values, Scope root, const std::string& subKey,
                           const std::string& valueName) {
  try {
    if (!reg::KeyExists(root, subKey)) return;
    reg::SetValue(root, subKey, valueName, RegistryValue::MultiString(values));
  } catch (const RegistryError&) {
    // A key that cannot be opened for writing is left alone.
  }
}

std::vector<std::string> SplitString(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find(delimiter, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string TrimString(const std::string& text, const std::string& characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}
