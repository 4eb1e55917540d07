#include "base/RunningProgram.h"

#include <filesystem>
#include <system_error>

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

std::string CRunningProgram::GetDebugFolder() { return CreatedFolder(m_strDebugFolder); }
std::string CRunningProgram::GetBSDFFolder() { return CreatedFolder(m_strBSDFFolder); }
