/*
 * Loads and saves a whole library through one archive, with the caller's serialize function doing
 * the content and archive errors becoming return values.
 */
#include "kalde/KaldeLibraryFiles.h"

#include <system_error>

#include "base/MessageRoutines.h"
#include "base/Utilities.h"

namespace kalde {
namespace {
const StringTableRegistrar kLibraryTexts{
    {33322, "The library file cannot be opened."},
};
}  // namespace

int LoadLibraryFile(std::string& path, const std::function<void(fenrik::archive::CArchive&)>& serialize) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    ShowMessageId(33322);
    return -1;
  }
  try {
    fenrik::archive::CArchive ar = fenrik::archive::CArchive::LoadFile(path);
    // Set before serialize runs, so path is already absolute if the content then proves damaged
    // and -1 is returned.
    path = std::filesystem::absolute(path, ec).string();
    serialize(ar);
  } catch (const fenrik::archive::ArchiveError&) {
    return -1;
  }
  return 0;
}

bool SaveLibraryFile(const std::filesystem::path& path, const std::function<void(fenrik::archive::CArchive&)>& serialize) {
  try {
    fenrik::archive::CArchive ar;
    serialize(ar);
    ar.SaveFile(path);
  } catch (const fenrik::archive::ArchiveError& e) {
    // Only archive errors are caught; other exceptions from serialize reach the caller.
    ShowMessageWithTitle(e.what(), nullptr);
    return false;
  }
  return true;
}

}  // namespace kalde
