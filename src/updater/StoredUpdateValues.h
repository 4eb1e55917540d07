#pragma once
// The update checker's values in the program's settings store (section FENRIK7) and its log.
// A read stores the default when the key is missing, so the settings file lists every value.
#include <functional>
#include <string>

namespace updater {

// The maker's support address, appended to the checker's error messages (SupportEmailAddress).
std::string SupportAddress();
// Installer product codes (upper-case GUID texts without braces) of the program, the KORV
// database and the Lumivex engine; the update server names the same codes in its replies.
std::string ProgramProductCode();  // FenrikProductCode
std::string KorvProductCode();     // KorvProductCode
std::string LumivexProductCode();  // LumivexProductCode

// Today's local date as "%Y-%m-%d".
std::string TodayText();

// LastCheckForUpdate: written as a text, read with a default.
std::function<void(const std::string&)> LastCheckWriter();
std::function<std::string(const std::string&)> LastCheckReader();
// DontPromptUpdateDays and DontPromptUpdateInitDate as the start-up check reads them: a value
// that is not a number raises the store's conversion error.
std::function<int(int)> DontRemindDaysReader();
std::function<std::string(const std::string&)> DontRemindDateReader();
// DontPromptUpdateDays for the update prompt: 7 when missing or not a number.
int ReadDontPromptUpdateDays();
void WriteDontRemindDate(const std::string& date);
// UpdateTimeoutSeconds as a float, default 5 (also when it is not a number).
std::function<float()> TimeoutReader();
// Lines with a time stamp into "updater.log" in the program's log folder.
std::function<void(const std::string&)> UpdaterLogger();

}  // namespace updater
