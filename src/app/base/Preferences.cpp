/*
 * Decides whether developer mode is on by comparing one stored word, without regard to letter
 * case, with a configured list of accepted words.
 */
#include "app/base/Preferences.h"

#include <cctype>

#include "app/base/IniFile.h"
#include "app/base/RunningProgram.h"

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
  // A missing list is settled here, before the list is read.
  if (value.empty() || !store.HasKey(kSettingsSection, "DeveloperModeWords")) return false;
  // The words are configuration, never built in: nothing matches until they are set.
  const std::string words = store.GetString(kSettingsSection, "DeveloperModeWords", "");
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
  // The last word has no separator after it, so it is compared here; after a trailing separator
  // word is empty, which matches refuses.
  return matches(word);
}
