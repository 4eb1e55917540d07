#pragma once
// An open key of the registry store as the update checker uses it: the root, the sub-key and the
// access it was opened with. Reading and writing go through the store by the key's path.
#include <optional>
#include <string>

#include "platform/registry/Registry.h"

namespace updater {

enum class RegistryKeyAccess { QueryValue, SetValue };

// Status of an open: 0 opened, else the reason it did not open.
constexpr long kRegistryKeyOpened = 0;
constexpr long kRegistryKeyNotFound = 2;
constexpr long kRegistryKeyAccessDenied = 5;

struct RegistryKey {
  fenrik::registry::Scope root = fenrik::registry::Scope::Machine;
  std::string subKey;
  RegistryKeyAccess access = RegistryKeyAccess::QueryValue;

  std::optional<fenrik::registry::RegistryValue> GetValue(const std::string& name) const;
  // Throws fenrik::registry::RegistryError when the key was opened for reading only or the
  // store refuses the write.
  void SetValue(const std::string& name, const fenrik::registry::RegistryValue& value) const;
};

struct OpenedRegistryKey {
  std::optional<RegistryKey> key;  // set when status is kRegistryKeyOpened
  long status = kRegistryKeyNotFound;
};

// Opens the sub-key of the root with the access asked for. A missing key, or set-value access to
// the machine scope without the right to write it, comes back as the status; a store that
// cannot be read throws fenrik::registry::RegistryError.
OpenedRegistryKey OpenRegistryKey(fenrik::registry::Scope root, const std::string& subKey, RegistryKeyAccess access);

}  // namespace updater
