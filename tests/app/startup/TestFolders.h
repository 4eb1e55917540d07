#pragma once
// Temporary folders for the tests: every settings, registry and data folder of the program is
// pointed at a fresh folder, so no test reads or writes the machine's own settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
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

// The folder variables as they were before the running test first pointed them elsewhere; put
// back when the test ends, so that a later test never looks into a folder this one removed.
inline std::vector<std::pair<std::string, std::optional<std::string>>>& FoldersBeforeTheTest() {
  static std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  return saved;
}

class FoldersPutBack : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const auto& [name, value] : FoldersBeforeTheTest()) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    FoldersBeforeTheTest().clear();
  }
};

// Points the program's folders into root (the folders themselves are not created), until the
// running test ends.
inline void PointFoldersAt(const std::filesystem::path& root) {
  static const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FoldersPutBack);
    return true;
  }();
  (void)listening;
  const bool first = FoldersBeforeTheTest().empty();
  const auto set = [&](const char* name, const char* sub) {
    if (first) {
      const char* before = std::getenv(name);
      FoldersBeforeTheTest().emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    }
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
