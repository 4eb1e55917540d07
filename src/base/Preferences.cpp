/*
 * Reads the program's settings afresh at each call and puts the default in place of text that does
 * not parse or lies outside its range. SettingInt and SettingFloat do the reading, and the
 * condition-point getters are built on them. A replaced value goes to ReportSettingMessage, which
 * names a key once and either collects the message or logs it and keeps the line for
 * TakeUnreadableSettingLines. One mutex guards the two sets of keys and the waiting lines, which
 * are shared by the whole process.
 */
#include "base/Preferences.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <exception>
#include <mutex>
#include <set>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/SettingRanges.h"

namespace {
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

bool CPreferences::IsDeveloperMode() const { return IsDeveloperMode(RunningProgram().m_IniFile); }

bool CPreferences::IsDeveloperMode(IniFile& store) const {
  std::string value;
  try {
    value = Lower(store.GetString(kSettingsSection, "theCoolest", ""));
  } catch (...) {
    return false;
  }
  // HasKey is asked before the words are read, so a store without the key answers false here and
  // the list is not requested at all.
  if (value.empty() || !store.HasKey(kSettingsSection, "DeveloperModeWords")) return false;
  // The words are configuration, never built in: nothing matches until they are set.
  const std::string words = store.GetString(kSettingsSection, "DeveloperModeWords", "");
  // Words are collected character by character and tested at each separator. With "a, b" the comma
  // tests "a", the blank tests an empty word, which matches refuses, and "b" is left for the
  // return below.
  std::string word;
  auto matches = [&](const std::string& w) { return !w.empty() && Lower(w) == value; };
  for (char c : words) {
    if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
      if (matches(word)) return true;
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no separator after it, so it is tested here.
  return matches(word);
}

namespace {
// A static inside a function is built at its first use, so a setting can be reported even while
// other files' globals are still being initialised.
std::mutex& UnreadableMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& ReportedSettings() {
  static std::set<std::string> keys;
  return keys;
}
// The settings whose message the interactive program has shown in a box.
std::set<std::string>& ShownSettings() {
  static std::set<std::string> keys;
  return keys;
}
std::vector<std::string>& WaitingSettingLines() {
  static std::vector<std::string> lines;
  return lines;
}
// Fetches the raw text for messages and range checks. A failed read gives an empty string, so that
// reporting one bad setting does not throw in turn.
std::string StoredText(const std::string& key) {
  try {
    return RunningProgram().m_IniFile.GetString(kSettingsSection, key, "");
  } catch (const std::exception&) {
    return std::string();
  }
}
}  // namespace

void ReportSettingMessage(const std::string& key, const std::string& line) {
  {
    // The lock covers only the set and the list and is released before the message is logged or
    // collected. Keys are compared in lower case, so two spellings of one key count as the same
    // setting.
    std::lock_guard lock(UnreadableMutex());
    if (!ReportedSettings().insert(Lower(key)).second) return;
    // Only a line that is not collected now has to wait; queueing a collected one as well would
    // give the batch run the same message twice.
    if (!IsCollectingMessages()) WaitingSettingLines().push_back(line);
  }
  if (IsCollectingMessages()) LogAndCollectMessage(line);
  else AddInfoToDefaultLog(line);
}

void ReportSettingMessageToUser(const std::string& key, const std::string& line) {
  ReportSettingMessage(key, line);
  if (IsCollectingMessages()) return;
  {
    // A set of its own, because a key that ReportSettingMessage has already logged must still get
    // its one box.
    std::lock_guard lock(UnreadableMutex());
    if (!ShownSettings().insert(Lower(key)).second) return;
  }
  // Shown after the lock is released: the box may stay open for long, and the mutex is not
  // recursive, so a setting reported meanwhile on this thread would otherwise lock it twice.
  ShowMessageText(line);
}

void ReportUnreadableSetting(const std::string& key, const std::string& text, const std::string& defaultText) {
  ReportSettingMessage(key, "The setting " + key + " in section " + kSettingsSection + " holds \"" + text +
                             "\", which cannot be read; its default " + defaultText + " is used.");
}

bool SettingTextInRange(const std::string& key, const std::string& text, const std::string& defaultText) {
  const SettingRange* range = FindSettingRange(kSettingsSection, key);
  if (!range || SettingValueInRange(*range, text)) return true;
  ReportSettingMessage(key, SettingReplacedMessage(*range, text, defaultText));
  return false;
}

// The waiting lines stay: they have not been handed over yet, and only the memory of what was
// named is cleared.
void ForgetReportedSettings() {
  std::lock_guard lock(UnreadableMutex());
  ReportedSettings().clear();
  ShownSettings().clear();
}

std::vector<std::string> TakeUnreadableSettingLines() {
  std::lock_guard lock(UnreadableMutex());
  return std::exchange(WaitingSettingLines(), {});
}

int SettingInt(const std::string& key, int defaultValue) {
  int value = defaultValue;
  try {
    value = RunningProgram().m_IniFile.GetInt(kSettingsSection, key, defaultValue);
  } catch (const std::exception&) {
    ReportUnreadableSetting(key, StoredText(key), std::to_string(defaultValue));
    return defaultValue;
  }
  // A number the setting's range does not take ("4abc" read as 4 too) gives the default.
  return SettingTextInRange(key, StoredText(key), std::to_string(defaultValue)) ? value : defaultValue;
}

float SettingFloat(const std::string& key, float defaultValue) {
  float value = defaultValue;
  try {
    value = RunningProgram().m_IniFile.GetFloat(kSettingsSection, key, defaultValue);
  } catch (const std::exception&) {
    ReportUnreadableSetting(key, StoredText(key), IniFile::FormatFixed6(defaultValue));
    return defaultValue;
  }
  return SettingTextInRange(key, StoredText(key), IniFile::FormatFixed6(defaultValue)) ? value : defaultValue;
}

namespace {

// A count of condition points; a negative count means none.
int PointCount(const char* key) { return std::clamp(SettingInt(key, 3), 0, 3); }
}  // namespace

int CPreferences::GetCITemperatureType() const { return SettingInt("CITemperatureType", 1); }
float CPreferences::GetCIDeltaDewPoint() const { return SettingFloat("CIDELTADEWPOINT", 0.3f); }
float CPreferences::GetCIExponent() const { return SettingFloat("CIEXPONENT", 0.33333334f); }
float CPreferences::GetMaxHorizontalTilt() const { return SettingFloat("MaxHorizontalTilt", 20.0f); }
float CPreferences::GetMinVerticalTilt() const { return SettingFloat("MinVerticalTilt", 90.0f); }

float CPreferences::GetCIRH(int index) const {
  static const float kDefaults[3] = {0.3f, 0.5f, 0.7f};
  // Keys count from 1 and indexes from 0: index 0 reads CIRH1, and index 5 is clamped to 2 and
  // reads CIRH3 with default 0.7.
  index = std::clamp(index, 0, 2);
  return SettingFloat("CIRH" + std::to_string(index + 1), kDefaults[index]);
}

float CPreferences::GetCIT(int index) const {
  static const float kDefaults[3] = {2.9f, 10.3f, 15.4f};
  const int n = GetCINT();
  // With CINT at 2, index 2 is clamped to 1 and reads CIT2. The max keeps the upper bound at 0
  // when CINT is 0, since std::clamp needs a lower bound not above the upper one; PointCount's
  // limit of 3 keeps the index inside kDefaults.
  index = std::clamp(index, 0, std::max(n, 1) - 1);
  return SettingFloat("CIT" + std::to_string(index + 1), kDefaults[index]);
}

float CPreferences::GetCITI() const { return SettingFloat("CITI", 21.0f); }
float CPreferences::GetCITO() const { return SettingFloat("CITO", -18.0f); }
int CPreferences::GetCINRH() const { return PointCount("CINRH"); }
int CPreferences::GetCINT() const { return PointCount("CINT"); }
int CPreferences::GetCICount() const { return GetCITemperatureType() == 1 ? GetCINT() : GetCINRH(); }
