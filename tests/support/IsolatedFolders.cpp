// Every test program starts with the program's settings, registry and data folders pointed at
// a fresh temporary folder, so no test reads or writes the machine's own settings. Tests that
// need folders of their own set the same variables again. TMPDIR points inside it too, so the
// temporary files of a test program and of the programs it starts go when it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct IsolatedFolders : ::testing::Environment {
  std::filesystem::path root;
  bool hadTmpdir = false;
  std::string tmpdir;
  void SetUp() override {
    if (const char* value = std::getenv("TMPDIR")) {
      hadTmpdir = true;
      tmpdir = value;
    }
    root = std::filesystem::temp_directory_path() / ("fenrik-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "FENRIK_CONFIG_DIR",
                            "FENRIK_SHARED_DATA_DIR", "FENRIK_PROGRAM_DATA_DIR", "FENRIK_REGISTRY_DIR",
                            "TMPDIR"}) {
      const auto dir = root / var;
      std::filesystem::create_directories(dir);
      ::setenv(var, dir.c_str(), 1);
    }
  }
  void TearDown() override {
    // Code that runs at exit may still ask for the temporary folder.
    if (hadTmpdir) ::setenv("TMPDIR", tmpdir.c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new IsolatedFolders);

}  // namespace
