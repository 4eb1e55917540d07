#include "base/RunningProgram.h"

#include <filesystem>
#include <system_error>

#include "base/Utilities.h"

namespace {
std::string CreatedFolder(const std::string& folder) {
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  return folder;
}
}  // namespace

std::string CRunningProgram::GetPrismoDatabasePath() const {
  return m_iP5DBChoice != 0 ? m_strP5UserDatabasePath : m_strP5DatabasePath;
}

std::string CRunningProgram::ChosenPrismoDatabaseSetting() {
  try {
    return m_IniFile.GetString("FENRIK7", m_iP5DBChoice != 0 ? "P5UserDatabase" : "P5Database", "");
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string CRunningProgram::FindPrismoDatabaseFile() {
  std::error_code ec;
  const std::string chosen = ChosenPrismoDatabaseSetting();
  if (!chosen.empty() && std::filesystem::is_regular_file(chosen, ec)) return chosen;
  const std::string fallback = GetProgramDataFolder() + (m_iP5DBChoice != 0 ? "prismo5user.mdb" : "PRISMO.mdb");
  if (std::filesystem::is_regular_file(fallback, ec)) return fallback;
  return std::string();
}

std::string CRunningProgram::GetDebugFolder() { return CreatedFolder(m_strDebugFolder); }
std::string CRunningProgram::GetBSDFFolder() { return CreatedFolder(m_strBSDFFolder); }
