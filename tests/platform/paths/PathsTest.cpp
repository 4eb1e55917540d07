/*
 * Checks how folders, stored paths and helper programs are located, mostly by changing the
 * environment and asking the path functions again. The environment belongs to the whole process,
 * so the folder tests make their changes through scoped guards that undo them in reverse order,
 * which lets a later guard override an earlier one within a test. The helper test builds a small
 * tree on disk instead and passes in the program's path.
 */
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace fenrik::paths;

namespace {

// Sets an environment variable for the scope of one test and restores it afterwards.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer be valid
  // after setenv. A null value unsets the variable, which is not the same as setting it to an
  // empty string.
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
  // Empty when the variable was not set before, so the destructor unsets it rather than leaving an
  // empty value behind.
  std::optional<std::string> old_;
};

}  // namespace

TEST(Paths, XdgFoldersAndOverrides) {
  // The program's own overrides are cleared first, since one set on the machine running the tests
  // would hide the XDG results.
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
  // The XDG values are still set here, so these checks also show that the overrides win. An
  // override is the folder itself, with no "fenrik" added, and its trailing slash is dropped:
  // fs::path compares "/tmp/t/shared/" and "/tmp/t/shared" as different.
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
  // With the override hidden, FENRIK_SOURCE_DATA decides. On leaving, this guard puts
  // "/opt/fenrik/data" back before the first guard restores the original value.
  ScopedEnv none("FENRIK_INSTALLED_DATA_DIR", nullptr), source("FENRIK_SOURCE_DATA", "/src/data");
  EXPECT_EQ(InstalledDataFolder(), fs::path("/src/data"));
}

TEST(Paths, StoredPathsTakeBackslashAsSeparator) {
  EXPECT_EQ(FromStoredPath("models\\sill\\a.kld"), fs::path("models/sill/a.kld"));
  // A backslash is an ordinary character in a POSIX path, so without the conversion the file name
  // would be the whole string.
  EXPECT_EQ(FromStoredPath("models\\sill\\a.kld").filename(), fs::path("a.kld"));
  EXPECT_EQ(FromStoredPath("/abs/b.xml"), fs::path("/abs/b.xml"));
  EXPECT_FALSE(ProgramFile().empty());
}

// The helpers are found beside the program in the build tree and in <prefix>/lib/fenrik when
// installed; a file that is not a program does not count.
TEST(Paths, HelperProgramsBesideTheProgramOrInTheInstalledHelperFolder) {
  const fs::path root = fs::path(::testing::TempDir()) / "helper-programs";
  fs::remove_all(root);
  const fs::path bin = root / "usr" / "bin", helpers = root / "usr" / "lib" / "fenrik";
  fs::create_directories(bin);
  fs::create_directories(helpers);
  const auto place = [](const fs::path& file, bool runnable) {
    std::ofstream(file) << "#!/bin/sh\n";
    // Both kinds have the same content; the execute permission alone makes one a program.
    fs::permissions(file, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  };
  const fs::path program = bin / "f7";
  struct Case {
    const char* name;
    int beside;     // -1 none, 0 a file that is not a program, 1 a program
    int installed;  // the same in lib/fenrik
    bool expectBeside;
  };
  // When neither place has a program, the path beside the main program is returned, even if a file
  // that can't be run is installed.
  const Case cases[] = {
      {"only beside", 1, -1, true},        {"both", 1, 1, true},
      {"only installed", -1, 1, false},    {"beside not a program", 0, 1, false},
      {"neither", -1, -1, true},           {"installed not a program", -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case placed; removing a file that isn't there is no error.
    fs::remove(bin / "kalde");
    fs::remove(helpers / "kalde");
    if (c.beside >= 0) place(bin / "kalde", c.beside == 1);
    if (c.installed >= 0) place(helpers / "kalde", c.installed == 1);
    EXPECT_EQ(HelperProgramFile(program, "kalde"), c.expectBeside ? bin / "kalde" : helpers / "kalde");
  }
  EXPECT_EQ(HelperProgramFile(fs::path(), "kalde"), fs::path());
  fs::remove_all(root);
}
