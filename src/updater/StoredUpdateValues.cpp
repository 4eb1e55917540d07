#include "updater/StoredUpdateValues.h"

#include <ctime>
#include <exception>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RegistryAccess.h"
#include "base/RunningProgram.h"

namespace updater {

namespace {

IniFile& Store() { return RunningProgram().m_IniFile; }

std::string StoredText(const char* key, const std::string& def) { return Store().GetString(kSettingsSection, key, def); }

// The KORV installer's code as the registry set-up knows it, without its braces.
std::string KorvDefaultCode() {
  std::string code = CRegistryAccess::kKorvProductCode;
  if (code.size() > 2 && code.front() == '{' && code.back() == '}') code = code.substr(1, code.size() - 2);
  return code;
}

}  // namespace

std::string SupportAddress() { return StoredText("SupportEmailAddress", "fenrik-support@varnholt-lab.example"); }
std::string ProgramProductCode() { return StoredText("FenrikProductCode", "8E3F2A61-7C4B-4D9E-A5F0-1B6C3D8E2F47"); }
std::string KorvProductCode() { return StoredText("KorvProductCode", KorvDefaultCode()); }
std::string LumivexProductCode() { return StoredText("LumivexProductCode", "C4D7E1A2-9B3F-4E68-8A5C-2F1D7B9E3A60"); }

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::function<void(const std::string&)> LastCheckWriter() {
  return [](const std::string& date) { Store().SetString(kSettingsSection, "LastCheckForUpdate", date); };
}

std::function<std::string(const std::string&)> LastCheckReader() {
  return [](const std::string& def) { return StoredText("LastCheckForUpdate", def); };
}

std::function<int(int)> DontRemindDaysReader() {
  // Through the ranged reader: a value outside its range is named and its default used.
  return [](int def) {
    // Text that is no number at all still throws, for the check to report; a number outside
    // the range is named and the default used.
    (void)Store().GetInt(kSettingsSection, "DontPromptUpdateDays", def);
    return SettingInt("DontPromptUpdateDays", def);
  };
}

std::function<std::string(const std::string&)> DontRemindDateReader() {
  return [](const std::string& def) { return StoredText("DontPromptUpdateInitDate", def); };
}

int ReadDontPromptUpdateDays() { return SettingInt("DontPromptUpdateDays", 7); }

void WriteDontRemindDate(const std::string& date) {
  Store().SetString(kSettingsSection, "DontPromptUpdateInitDate", date);
}

std::function<float()> TimeoutReader() {
  return [] { return SettingFloat("UpdateTimeoutSeconds", 5.0f); };
}

std::function<void(const std::string&)> UpdaterLogger() {
  return [](const std::string& text) { AddInfoToLogFile(text, true, GetLogFileDirectory(), "updater.log"); };
}

}  // namespace updater
