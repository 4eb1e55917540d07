/*
 * Moves the update choices between memory, a settings store and the preferences page, and reads
 * the installation GUID and the server list from the registry. Load and Save go through callbacks
 * and share one key table, so a choice's position in that table and in their local arrays must
 * agree. ApplicationUpdateSettings binds the program's object to its store but does not call Load,
 * so until then it holds its construction values. The registry functions touch no settings object
 * and turn exceptions into an empty result or silence.
 */
#include "updater/UpdateSettings.h"

#include <cstdio>
#include <exception>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RegistryAccess.h"
#include "base/RunningProgram.h"
#include "platform/registry/Registry.h"
#include "updater/RegistryKey.h"

namespace reg = fenrik::registry;

namespace updater {

namespace {

// The default is handed to the reader with the key; Save writes every value, including those that
// equal their default.
struct StoredChoice {
  const char* key;
  int defaultValue;
};
// The stored values in their order.
const StoredChoice kChoices[8] = {{"UpdateNotificationFrequency", 0}, {"UpdateNotificationFrequencyDays", 1},
                                  {"NotifyOption", 0},                {"NotifyBeta", 0},
                                  {"NotifyNFRC", 0},                  {"NotifyRelease", 0},
                                  {"EnableGUID", 1},                  {"AnonymousUpdates", 0}};

}  // namespace

std::string GuidToString(const Guid& g) {
  char text[40];
  // The first three groups are numbers stored low byte first, so their bytes are printed in
  // reverse; the last eight keep their order. Bytes 00 to 0f give
  // "03020100-0504-0706-0809-0a0b0c0d0e0f", which is 36 characters and fits the buffer with its
  // terminator.
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

std::string MaskedGuidText(const Guid& guid) { return GuidToString(guid).substr(0, 8) + "-****-****-****-************"; }

UpdateSettings::UpdateSettings(int frequencyOption, int frequencyDays, int notifyOption, bool notifyBeta,
                               bool notifyNFRC, bool notifyRelease, bool enableGUID, bool anonymousUpdates,
                               std::optional<Guid> guid, std::vector<std::string> servers, Writer writer,
                               Reader reader)
    : m_frequencyOption(frequencyOption),
      m_frequencyDays(frequencyDays),
      m_notifyOption(notifyOption),
      m_notifyBeta(notifyBeta),
      m_notifyNFRC(notifyNFRC),
      m_notifyRelease(notifyRelease),
      m_enableGUID(enableGUID),
      m_anonymousUpdates(anonymousUpdates),
      m_guid(guid),
      m_servers(std::move(servers)),
      m_writer(std::move(writer)),
      m_reader(std::move(reader)) {}

void UpdateSettings::Load() {
  if (!m_reader) return;
  int v[8];
  // All values are read before a field is assigned, so a reader that throws leaves the settings as
  // they were.
  for (int i = 0; i < 8; ++i) v[i] = m_reader(kChoices[i].key, kChoices[i].defaultValue);
  m_frequencyOption = v[0];
  m_frequencyDays = v[1];
  m_notifyOption = v[2];
  m_notifyBeta = v[3] != 0;
  m_notifyNFRC = v[4] != 0;
  m_notifyRelease = v[5] != 0;
  m_enableGUID = v[6] != 0;
  m_anonymousUpdates = v[7] != 0;
  // The stored kinds default to off; "everything" must not stay silent until the page is applied.
  if (m_notifyOption == 0) m_notifyBeta = m_notifyNFRC = m_notifyRelease = true;
}

void UpdateSettings::Save() const {
  if (!m_writer) return;
  // Same order as kChoices: a new choice must take the same index here, in the table and in Load,
  // or values end up under the wrong keys.
  const int v[8] = {m_frequencyOption, m_frequencyDays,      m_notifyOption,  m_notifyBeta ? 1 : 0,
                    m_notifyNFRC ? 1 : 0, m_notifyRelease ? 1 : 0, m_enableGUID ? 1 : 0, m_anonymousUpdates ? 1 : 0};
  for (int i = 0; i < 8; ++i) m_writer(kChoices[i].key, v[i]);
}

// Changes memory only; the choices reach the store when Save is called.
void UpdateSettings::ApplyPreferencesPage(const UpdatePreferencesValues& page) {
  m_frequencyOption = page.frequencyOption;
  m_frequencyDays = page.frequencyDays;
  m_notifyOption = page.notifyOption;
  if (m_notifyOption != 0) {
    m_notifyBeta = page.notifyBeta;
    m_notifyNFRC = page.notifyNFRC;
    m_notifyRelease = page.notifyRelease;
  } else {
    // The page's ticks are ignored here, which keeps the same rule as Load: "everything" means all
    // three kinds are on.
    m_notifyBeta = m_notifyNFRC = m_notifyRelease = true;
  }
  m_enableGUID = page.enableGUID;
  m_anonymousUpdates = page.anonymousUpdates;
}

UpdatePreferencesValues UpdateSettings::PreferencesValues() const {
  return {m_frequencyOption, m_frequencyDays, m_notifyOption,     m_notifyBeta,
          m_notifyNFRC,      m_notifyRelease, m_enableGUID, m_anonymousUpdates};
}

UpdateSettings& ApplicationUpdateSettings() {
  // Built once, on the first call, and shared by all callers through the reference. The callbacks
  // look up the running program's store at each use instead of holding on to it.
  static UpdateSettings settings(
      0, 1, 0, true, true, true, true, false, std::nullopt, {},
      [](const std::string& key, int value) { RunningProgram().m_IniFile.SetInt(kSettingsSection, key, value); },
      [](const std::string& key, int def) {
        IniFile& store = RunningProgram().m_IniFile;
        try {
          // A value that cannot be read raises an exception here; the handler logs the raw text
          // and returns the default, so one bad entry does not stop Load from reading the others.
          return store.GetInt(kSettingsSection, key, def);
        } catch (const std::exception&) {
          AddInfoToDefaultLog("The setting " + key + " in section " + kSettingsSection + " holds \"" +
                              store.GetString(kSettingsSection, key, "") + "\", which cannot be read; its default " +
                              std::to_string(def) + " is used.");
          return def;
        }
      });
  return settings;
}

std::optional<Guid> ReadInstallationGuid() {
  try {
    const OpenedRegistryKey open = OpenRegistryKey(reg::Scope::Machine, CRegistryAccess::kMakerKey, RegistryKeyAccess::QueryValue);
    if (!open.key) return std::nullopt;
    const auto value = open.key->GetValue("GUID");
    // The size must be checked before the copy below, since the array holds exactly 16 bytes and a
    // longer value would be written past its end.
    if (!value || value->type != reg::ValueType::Binary || value->bytes.size() != 16) return std::nullopt;
    Guid guid{};
    std::copy(value->bytes.begin(), value->bytes.end(), guid.begin());
    return guid;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void CreateInstallationGuid() {
  try {
    const OpenedRegistryKey open = OpenRegistryKey(reg::Scope::Machine, CRegistryAccess::kMakerKey, RegistryKeyAccess::SetValue);
    // The maker's key is not created here; without it no GUID is stored.
    if (!open.key) return;
    // No check is made for a GUID already present, so a caller that wants to keep one must read it
    // first.
    open.key->SetValue("GUID", reg::RegistryValue::Binary(NewRandomGuidBytes()));
  } catch (const std::exception&) {
    // Not writable for this user: the caller reads the value back to learn the outcome.
  }
}

std::vector<std::string> ReadUpdateServers() {
  try {
    const OpenedRegistryKey open = OpenRegistryKey(reg::Scope::Machine, CRegistryAccess::kMakerKey, RegistryKeyAccess::QueryValue);
    if (!open.key) return {};
    const auto value = open.key->GetValue("Update_Servers");
    // A value of another type counts as no servers, the same outcome as a missing key or a failed
    // read.
    if (!value || value->type != reg::ValueType::MultiString) return {};
    std::vector<std::string> servers;
    for (const std::string& s : value->strings)
      if (!s.empty()) servers.push_back(s);
    return servers;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace updater
