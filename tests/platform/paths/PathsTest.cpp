#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace fenrik::paths;

namespace {

// Sets an environment variable for the scope of one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(Paths, XdgFoldersAndOverrides) {
  ScopedEnv shared("FENRIK_SHARED_DATA_DIR", nullptr), config("FENRIK_CONFIG_DIR", nullptr),
      program("FENRIK_PROGRAM_DATA_DIR", nullptr);
  ScopedEnv data("XDG_DATA_HOME", "/tmp/xdg-data"), conf("XDG_CONFIG_HOME", "/tmp/xdg-config/");
  EXPECT_EQ(SharedDataFolder(), fs::path("/tmp/xdg-data/fenrik"));
  EXPECT_EQ(SettingsFolder(), fs::path("/tmp/xdg-config/fenrik"));
  EXPECT_EQ(ProgramDataFolder(), fs::path("/tmp/xdg-data/fenrik/FENRIK7.6"));
  {
    // Relative XDG values are not valid: the home default applies.
    ScopedEnv rel("XDG_DATA_HOME", "relative"), home("HOME", "/home/tester");
    EXPECT_EQ(SharedDataFolder(), fs::path("/home/tester/.local/share/fenrik"));
  }
  ScopedEnv s2("FENRIK_SHARED_DATA_DIR", "/tmp/t/shared/"), c2("FENRIK_CONFIG_DIR", "/tmp/t/cfg"),
      p2("FENRIK_PROGRAM_DATA_DIR", "/tmp/t/db/");
  EXPECT_EQ(SharedDataFolder(), fs::path("/tmp/t/shared"));
  EXPECT_EQ(SettingsFolder(), fs::path("/tmp/t/cfg"));
  EXPECT_EQ(ProgramDataFolder(), fs::path("/tmp/t/db"));
  EXPECT_EQ(WithTrailingSeparator(SharedDataFolder()), "/tmp/t/shared/");
}

TEST(Paths, InstalledDataFolderFollowsOverrides) {
  ScopedEnv installed("FENRIK_INSTALLED_DATA_DIR", "/opt/fenrik/data");
  EXPECT_EQ(InstalledDataFolder(), fs::path("/opt/fenrik/data"));
  ScopedEnv none("FENRIK_INSTALLED_DATA_DIR", nullptr), source("FENRIK_SOURCE_DATA", "/src/data");
  EXPECT_EQ(InstalledDataFolder(), fs::path("/src/data"));
}

TEST(Paths, StoredPathsTakeBackslashAsSeparator) {
  EXPECT_EQ(FromStoredPath("models\\sill\\a.kld"), fs::path("models/sill/a.kld"));
  EXPECT_EQ(FromStoredPath("models\\sill\\a.kld").filename(), fs::path("a.kld"));
  EXPECT_EQ(FromStoredPath("/abs/b.xml"), fs::path("/abs/b.xml"));
  EXPECT_FALSE(ProgramFile().empty());
}
