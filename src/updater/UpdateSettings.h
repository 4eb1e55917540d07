#pragma once
// The update checker's settings: how often to check, what to be told about, whether the
// installation GUID is sent, and what the checks fill in (the GUID and the server list from the
// registry, the reminder period). A value type: copies carry every field, callbacks included.
// The eight user choices are read and written through two callbacks bound to a settings store.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace updater {

// An installation GUID: its 16 bytes as the GUID structure holds them in memory.
using Guid = std::array<std::uint8_t, 16>;
// 32 lower-case hexadecimal digits in groups 8-4-4-4-12, without braces.
std::string GuidToString(const Guid& guid);
// The first group only, the rest masked: what a log may show of the GUID.
std::string MaskedGuidText(const Guid& guid);

// The eight choices of the "Updates" preferences page.
struct UpdatePreferencesValues {
  int frequencyOption = 0;  // 0 every start, 1 every N days, 2 never
  int frequencyDays = 1;
  int notifyOption = 0;     // 0 everything, 1 only the kinds ticked
  bool notifyBeta = false;
  bool notifyNFRC = false;
  bool notifyRelease = false;
  bool enableGUID = false;
  bool anonymousUpdates = true;
};

class UpdateSettings {
 public:
  using Writer = std::function<void(const std::string& key, int value)>;
  using Reader = std::function<int(const std::string& key, int defaultValue)>;

  UpdateSettings() = default;
  UpdateSettings(int frequencyOption, int frequencyDays, int notifyOption, bool notifyBeta, bool notifyNFRC,
                 bool notifyRelease, bool enableGUID, bool anonymousUpdates, std::optional<Guid> guid,
                 std::vector<std::string> servers, Writer writer, Reader reader);

  // Reads the eight stored values with their defaults (no reader: nothing happens). With
  // "notify about everything" the three kinds are all on, as the page sets them.
  void Load();
  // Writes the eight values, the flags as 1 or 0 (no writer: nothing happens).
  void Save() const;
  void CopyFrom(const UpdateSettings& other) { *this = other; }
  void Assign(const UpdateSettings& other) { *this = other; }
  // The user's choices after the preferences were closed with OK.
  void ApplyPreferencesPage(const UpdatePreferencesValues& page);
  UpdatePreferencesValues PreferencesValues() const;

  int GetFrequencyOption() const { return m_frequencyOption; }
  void SetFrequencyOption(int v) { m_frequencyOption = v; }
  int GetFrequencyDays() const { return m_frequencyDays; }
  void SetFrequencyDays(int v) { m_frequencyDays = v; }
  int GetNotifyOption() const { return m_notifyOption; }
  void SetNotifyOption(int v) { m_notifyOption = v; }
  bool GetNotifyBeta() const { return m_notifyBeta; }
  void SetNotifyBeta(bool v) { m_notifyBeta = v; }
  bool GetNotifyNFRC() const { return m_notifyNFRC; }
  void SetNotifyNFRC(bool v) { m_notifyNFRC = v; }
  bool GetNotifyRelease() const { return m_notifyRelease; }
  void SetNotifyRelease(bool v) { m_notifyRelease = v; }
  bool GetEnableGUID() const { return m_enableGUID; }
  void SetEnableGUID(bool v) { m_enableGUID = v; }
  bool GetAnonymousUpdates() const { return m_anonymousUpdates; }
  void SetAnonymousUpdates(bool v) { m_anonymousUpdates = v; }
  const std::optional<Guid>& GetGUID() const { return m_guid; }
  void SetGUID(std::optional<Guid> guid) { m_guid = guid; }
  std::vector<std::string> GetServers() const { return m_servers; }
  void SetServers(std::vector<std::string> servers) { m_servers = std::move(servers); }
  const Writer& GetWriter() const { return m_writer; }
  void SetWriter(Writer writer) { m_writer = std::move(writer); }
  const Reader& GetReader() const { return m_reader; }
  void SetReader(Reader reader) { m_reader = std::move(reader); }
  // Unset until the start-up check has started a check.
  const std::optional<int>& GetDontRemindDays() const { return m_dontRemindDays; }
  void SetDontRemindDays(int days) { m_dontRemindDays = days; }

 private:
  int m_frequencyOption = 0;
  int m_frequencyDays = 1;
  int m_notifyOption = 0;
  bool m_notifyBeta = true;
  bool m_notifyNFRC = true;
  bool m_notifyRelease = true;
  bool m_enableGUID = true;
  bool m_anonymousUpdates = false;
  std::optional<Guid> m_guid;
  std::vector<std::string> m_servers;
  Writer m_writer;
  Reader m_reader;
  std::optional<int> m_dontRemindDays;
};

// The program's one settings object, built with the construction values (every start,
// notify about everything, GUID sent, not anonymous) and bound to the program's settings store
// (section FENRIK7; a stored value that is not a number reads as the key's default).
UpdateSettings& ApplicationUpdateSettings();

// The installation GUID under the maker's registry key; nothing when it is missing or the store
// cannot be read.
std::optional<Guid> ReadInstallationGuid();
// Creates and stores a new GUID under the maker's key when that key exists; silent on failure.
void CreateInstallationGuid();
// The update server addresses in their stored order, empty texts skipped; empty when none.
std::vector<std::string> ReadUpdateServers();

}  // namespace updater
