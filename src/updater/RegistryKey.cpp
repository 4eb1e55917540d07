/*
 * Gives the registry store an open-then-use form: OpenRegistryKey checks existence and rights once
 * and returns a plain value holding the path, and GetValue and SetValue go back to the store by
 * that path, so there is no handle to close.
 */
#include "updater/RegistryKey.h"

namespace reg = fenrik::registry;

namespace updater {

std::optional<reg::RegistryValue> RegistryKey::GetValue(const std::string& name) const {
  return reg::GetValue(root, subKey, name);
}

void RegistryKey::SetValue(const std::string& name, const reg::RegistryValue& value) const {
  if (access != RegistryKeyAccess::SetValue)
    throw reg::RegistryError("registry key " + subKey + " was opened for reading only");
  reg::SetValue(root, subKey, name, value);
}

OpenedRegistryKey OpenRegistryKey(reg::Scope root, const std::string& subKey, RegistryKeyAccess access) {
  // Reading the store is the access check: an unreadable or damaged file throws here.
  if (!reg::KeyExists(root, subKey)) return {std::nullopt, kRegistryKeyNotFound};
  // Existence is tested first, so a missing machine key is reported as not found even to a caller
  // without administrator rights.
  if (access == RegistryKeyAccess::SetValue && root == reg::Scope::Machine && !reg::IsAdministrator())
    return {std::nullopt, kRegistryKeyAccessDenied};
  return {RegistryKey{root, subKey, access}, kRegistryKeyOpened};
}

}  // namespace updater
