#include "platform/paths/Paths.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/Version.h"

namespace fenrik::paths {
namespace fs = std::filesystem;

namespace {

// A set, non-empty environment variable.
const char* EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

fs::path HomeFolder() {
  if (const char* home = EnvValue("HOME")) return fs::path(home);
  return fs::temp_directory_path();
}

// The XDG base folder (variable or its default below the home folder) with "fenrik" appended.
fs::path XdgFolder(const char* override_name, const char* xdg_name, const char* home_default) {
  if (const char* value = EnvValue(override_name)) return fs::path(value).lexically_normal();
  // Relative XDG values are invalid by the base-directory rules and are ignored.
  if (const char* value = EnvValue(xdg_name); value != nullptr && fs::path(value).is_absolute())
    return (fs::path(value) / "fenrik").lexically_normal();
  return (HomeFolder() / home_default / "fenrik").lexically_normal();
}

fs::path WithoutTrailingSeparator(fs::path folder) {
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

// The folder for the environment as it stands now: the variables are read at every call (a
// test or the program may change them), the path is built again only when one of them changed.
class XdgFolderOfEnvironment {
 public:
  XdgFolderOfEnvironment(const char* override_name, const char* xdg_name, const char* home_default)
      : names_{override_name, xdg_name, "HOME", "TMPDIR"}, homeDefault_(home_default) {}
  fs::path Get() {
    bool same = built_;
    for (std::size_t i = 0; i < kVariables; ++i) {
      const char* value = std::getenv(names_[i]);
      const bool set = value != nullptr;
      if (same && (set != set_[i] || (set && values_[i] != value))) same = false;
      if (!same) {
        set_[i] = set;
        values_[i] = set ? value : "";
      }
    }
    if (!same) {
      folder_ = WithoutTrailingSeparator(XdgFolder(names_[0], names_[1], homeDefault_));
      built_ = true;
    }
    return folder_;
  }

 private:
  static constexpr std::size_t kVariables = 4;
  const char* names_[kVariables];
  const char* homeDefault_;
  bool set_[kVariables] = {};
  std::string values_[kVariables];
  bool built_ = false;
  fs::path folder_;
};

}  // namespace

fs::path SharedDataFolder() {
  thread_local XdgFolderOfEnvironment folder("FENRIK_SHARED_DATA_DIR", "XDG_DATA_HOME", ".local/share");
  return folder.Get();
}

fs::path SettingsFolder() {
  thread_local XdgFolderOfEnvironment folder("FENRIK_CONFIG_DIR", "XDG_CONFIG_HOME", ".config");
  return folder.Get();
}

fs::path ProgramDataFolder() {
  if (const char* value = EnvValue("FENRIK_PROGRAM_DATA_DIR"))
    return WithoutTrailingSeparator(fs::path(value).lexically_normal());
  return SharedDataFolder() / ("FENRIK" + std::to_string(fenrik_version::kMajor) + "." +
                               std::to_string(fenrik_version::kMinor));
}

fs::path ProgramFile() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path HelperProgramFile(const std::string& name) { return HelperProgramFile(ProgramFile(), name); }

namespace {
// The file of that name beside the program file when accept takes it, else the one in
// ../lib/fenrik (installed) when accept takes that, else the path beside, for the message that
// it is missing; empty when the program file is unknown.
fs::path BesideOrInstalled(const fs::path& exe, const std::string& name, bool (*accept)(const fs::path&)) {
  if (exe.empty()) return {};
  const fs::path beside = exe.parent_path() / name;
  if (accept(beside)) return beside;
  const fs::path installed = (exe.parent_path().parent_path() / "lib" / "fenrik" / name).lexically_normal();
  return accept(installed) ? installed : beside;
}

bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

bool IsRunnable(const fs::path& file) { return IsFile(file) && access(file.c_str(), X_OK) == 0; }
}  // namespace

fs::path HelperProgramFile(const fs::path& exe, const std::string& name) {
  return BesideOrInstalled(exe, name, IsRunnable);
}

fs::path PrivateLibraryFile(const std::string& name) { return BesideOrInstalled(ProgramFile(), name, IsFile); }

fs::path InstalledDataFolder() {
  if (const char* value = EnvValue("FENRIK_INSTALLED_DATA_DIR"))
    return WithoutTrailingSeparator(fs::path(value).lexically_normal());
  if (const char* value = EnvValue("FENRIK_SOURCE_DATA"))
    return WithoutTrailingSeparator(fs::path(value).lexically_normal());
  const fs::path exe = ProgramFile();
  if (!exe.empty()) {
    std::error_code ec;
    for (const fs::path& candidate :
         {exe.parent_path() / "data", exe.parent_path().parent_path() / "share" / "fenrik"}) {
      if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
    }
  }
  return fs::path(FENRIK_SOURCE_DATA_DIR);
}

fs::path DocumentationFolder() {
  if (const char* value = EnvValue("FENRIK_DOC_DIR")) return WithoutTrailingSeparator(fs::path(value).lexically_normal());
  std::vector<fs::path> candidates;
  const fs::path exe = ProgramFile();
  if (!exe.empty()) candidates.push_back(exe.parent_path().parent_path() / "share" / "doc" / "fenrik");
  candidates.push_back(fs::path(FENRIK_SOURCE_DATA_DIR).parent_path());
  for (const fs::path& folder : candidates)
    if (IsFile(folder / "README.md")) return WithoutTrailingSeparator(folder.lexically_normal());
  return {};
}

fs::path FromStoredPath(const std::string& stored) {
  std::string text = stored;
  for (char& c : text)
    if (c == '\\') c = '/';
  return fs::path(text);
}

std::string WithTrailingSeparator(const fs::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace fenrik::paths
