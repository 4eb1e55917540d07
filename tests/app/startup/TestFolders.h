#pragma once
// Temporary folders for the tests: every settings, registry and data folder of the program is
// pointed at a fresh folder, so no test reads or writes the machine's own settings.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("fenrik_core2_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Points the program's folders into root (the folders themselves are not created).
inline void PointFoldersAt(const std::filesystem::path& root) {
  const auto set = [&](const char* name, const char* sub) {
    setenv(name, (root / sub).string().c_str(), 1);
  };
  set("XDG_CONFIG_HOME", "xdg-config");
  set("XDG_DATA_HOME", "xdg-data");
  set("FENRIK_CONFIG_DIR", "config");
  set("FENRIK_SHARED_DATA_DIR", "shared");
  set("FENRIK_PROGRAM_DATA_DIR", "programdata");
  set("FENRIK_INSTALLED_DATA_DIR", "installed");
  set("FENRIK_REGISTRY_DIR", "registry");
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

}  // namespace testing_support
