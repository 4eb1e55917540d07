/*
 * Checks how CRegistryAccess finds, creates and reads the program's installation keys, using a
 * registry kept in files under a temporary folder. The fixture points the registry and the shared
 * data at that folder through environment variables and overrides the administrator check, so
 * these must be set before a test touches a key. Message boxes go to a scripted user interface
 * that records them, which lets the tests count messages and compare their text.
 * OpenInstallationKey reports 1 when it created the version key, 0 when it found one and -1 when
 * it failed.
 */
#include "base/RegistryAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/ScriptedUserInterface.h"

namespace fs = std::filesystem;
namespace reg = fenrik::registry;
using reg::Scope;

namespace {

const char* const kVersionKey = "SOFTWARE\\VARN\\FENRIK\\7.7";
// Windows lists installed programs under this key, so creating it makes the KORV database look
// installed.
const std::string kUninstall = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                               CRegistryAccess::kKorvProductCode;

// Each test gets an empty registry and shared-data folder of its own, as administrator.
class RegistryAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test runs going on side by side out of each other's
    // files.
    folder_ = fs::temp_directory_path() / ("fenrik-core1-reg-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off may have left a folder under the same process id, and the tests
    // count on starting without any keys.
    fs::remove_all(folder_);
    setenv("FENRIK_REGISTRY_DIR", (folder_ / "config").c_str(), 1);
    setenv("FENRIK_SHARED_DATA_DIR", (folder_ / "shared").c_str(), 1);
    reg::SetAdministratorOverride(true);
  }
  // Clears the override and the variables, which belong to the whole process and would otherwise
  // carry over into the next test.
  void TearDown() override {
    reg::SetAdministratorOverride(std::nullopt);
    unsetenv("FENRIK_REGISTRY_DIR");
    unsetenv("FENRIK_SHARED_DATA_DIR");
    fs::remove_all(folder_);
  }
  // Returns the raw bytes of the machine file, so that comparing two results shows whether
  // anything at all was rewritten.
  std::string MachineFile() const {
    std::ifstream in(reg::RegistryFile(Scope::Machine), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A missing value comes back as a readable marker, so a failed comparison says so instead of
  // reading through an empty optional.
  std::string Text(const std::string& key, const std::string& name) {
    const auto v = reg::GetValue(Scope::Machine, key, name);
    return v ? v->text : "<missing>";
  }
  fs::path folder_;
  ScriptedUserInterface ui_;
  // Declared after ui_ because it holds on to it: members are destroyed in reverse order, so the
  // recording interface outlives its registration.
  ScopedUserInterface scoped_{ui_};
};

}  // namespace

TEST_F(RegistryAccessTest, FirstStartAsAdministratorCreatesTheInstallation) {
  CRegistryAccess access;
  std::string variant;
  EXPECT_EQ(access.OpenInstallationKey(variant), 1);
  EXPECT_TRUE(ui_.calls.empty());
  EXPECT_EQ(access.GetVersionKey(), "7.7");
  EXPECT_TRUE(reg::KeyExists(Scope::Machine, kVersionKey));
  EXPECT_EQ(Text(kVersionKey, "INIFileName"), "f7.ini");
  // No KORV installer entry: no KORV key. The installation GUID and update servers are written.
  EXPECT_FALSE(reg::KeyExists(Scope::Machine, CRegistryAccess::kKorvKey));
  const auto guid = reg::GetValue(Scope::Machine, CRegistryAccess::kMakerKey, "GUID");
  ASSERT_TRUE(guid.has_value());
  // A GUID is 128 bits, stored here as 16 raw bytes rather than as text.
  EXPECT_EQ(guid->bytes.size(), 16u);
  const auto servers = reg::GetValue(Scope::Machine, CRegistryAccess::kMakerKey, "Update_Servers");
  ASSERT_TRUE(servers.has_value());
  EXPECT_EQ(servers->strings, DefaultUpdateServers());
  EXPECT_EQ(access.GetIniFileName(), "f7.ini");

  // A later start changes nothing and writes nothing.
  const std::string before = MachineFile();
  // A fresh object has to find the keys in the stored registry, as nothing carries over from the
  // first object.
  CRegistryAccess later;
  EXPECT_EQ(later.OpenInstallationKey(variant), 0);
  EXPECT_EQ(MachineFile(), before);
  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(RegistryAccessTest, FirstStartRegistersAnInstalledKorvDatabase) {
  // The uninstall entry has to be there before the first start, since that is when the KORV key
  // gets written.
  reg::CreateKey(Scope::Machine, kUninstall);
  reg::SetValue(Scope::Machine, kUninstall, "DisplayVersion", reg::RegistryValue::String("23.1.4"));
  CRegistryAccess access;
  std::string variant;
  EXPECT_EQ(access.OpenInstallationKey(variant), 1);
  EXPECT_EQ(Text(CRegistryAccess::kKorvKey, "KORV_Version"), "23.1.4");
  // The location is put together from the shared-data folder and a fixed file name; the test
  // places no database there.
  EXPECT_EQ(Text(CRegistryAccess::kKorvKey, "KORV_Location"), (folder_ / "shared").string() + "/glazing.mdb");
}

TEST_F(RegistryAccessTest, VariantKeysAndMissingVersionKey) {
  reg::CreateKey(Scope::Machine, kVersionKey);
  reg::CreateKey(Scope::Machine, "SOFTWARE\\VARN\\FENRIK\\7.7Research");
  CRegistryAccess access;
  // The variant goes in and out: it is appended to the version to form the key name 7.7Research,
  // and kept when that key exists.
  std::string variant = "Research";
  EXPECT_EQ(access.OpenInstallationKey(variant), 0);
  EXPECT_EQ(variant, "Research");
  EXPECT_EQ(access.GetVersionKey(), "7.7Research");
  variant = "Beta";  // no such key: falls back to 7.7 and empties the variant
  CRegistryAccess other;
  EXPECT_EQ(other.OpenInstallationKey(variant), 0);
  EXPECT_EQ(variant, "");
  EXPECT_EQ(other.GetVersionKey(), "7.7");

  // The product key exists without its version key: created now, but this is no first start.
  reg::DeleteKey(Scope::Machine, kVersionKey);
  // The product key is still there because 7.7Research lies under it. The result is 1 as on a
  // first start, but the update servers are left unwritten.
  CRegistryAccess third;
  EXPECT_EQ(third.OpenInstallationKey(variant), 1);
  EXPECT_EQ(Text(kVersionKey, "INIFileName"), "f7.ini");
  EXPECT_FALSE(reg::GetValue(Scope::Machine, CRegistryAccess::kMakerKey, "Update_Servers").has_value());
  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(RegistryAccessTest, WithoutAdministratorRightsNothingIsWritten) {
  reg::SetAdministratorOverride(false);
  CRegistryAccess access;
  std::string variant;
  EXPECT_EQ(access.OpenInstallationKey(variant), -1);
  ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  // rfind with position 0 matches just at the start, so further text after this sentence is
  // allowed.
  EXPECT_EQ(ui_.CallsOf("MessageBox")[0].text.rfind(
                "There is a problem with the registry, please close the program and start it as an administrator.", 0),
            0u);
  EXPECT_FALSE(fs::exists(reg::RegistryFile(Scope::Machine)));
  // Without the rights this call adds a second message and still leaves no file behind.
  access.SetIniLocation("/home/u/f7.ini");
  EXPECT_EQ(ui_.CallsOf("MessageBox").size(), 2u);
  EXPECT_FALSE(fs::exists(reg::RegistryFile(Scope::Machine)));
}

TEST_F(RegistryAccessTest, SetIniLocationSplitsFolderAndName) {
  CRegistryAccess access;
  std::string variant;
  ASSERT_EQ(access.OpenInstallationKey(variant), 1);
  // A trailing slash is dropped before the split, so the last part, blank included, becomes the
  // name. The folder keeps its closing separator.
  access.SetIniLocation("/home/u/cfg/my f7.ini/");
  EXPECT_EQ(access.GetIniPath(), "/home/u/cfg/");
  EXPECT_EQ(access.GetIniFileName(), "my f7.ini");
  // Backslashes separate as well, whatever the platform.
  access.SetIniLocation("C:\\Users\\Public\\varn\\f7.ini");
  EXPECT_EQ(access.GetIniPath(), "C:\\Users\\Public\\varn\\");
  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(RegistryAccessTest, FailuresAreShownOnceAndGiveEmptyResults) {
  CRegistryAccess access;
  // No keys at all: the first key that fails to open is named once.
  EXPECT_EQ(access.GetIniFileName(), "");
  ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui_.CallsOf("MessageBox")[0].text, "Error opening registry key: VARN");
  // A key without the value.
  reg::CreateKey(Scope::Machine, kVersionKey);
  // Emptied before each step so that the count of one covers that step alone.
  ui_.calls.clear();
  EXPECT_EQ(access.GetIniPath(), "");
  ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui_.CallsOf("MessageBox")[0].text, "Error reading from registry value name: INIPath");

  // A damaged machine file: one message naming the key and the cause, then -1 or "".
  fs::create_directories(reg::RegistryFile(Scope::Machine).parent_path());
  std::ofstream(reg::RegistryFile(Scope::Machine), std::ios::binary) << "[SOFTWARE]\ngarbage\n";
  ui_.calls.clear();
  std::string variant;
  EXPECT_EQ(access.OpenInstallationKey(variant), -1);
  ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui_.CallsOf("MessageBox")[0].text.rfind("Error opening registry key: SOFTWARE\n", 0), 0u);
  EXPECT_NE(ui_.CallsOf("MessageBox")[0].text.find("machine.reg line 2"), std::string::npos);
  ui_.calls.clear();
  EXPECT_EQ(access.GetIniFileName(), "");
  EXPECT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  ui_.calls.clear();
  // Unlike the INI getters, these two calls report nothing when the file can't be read.
  EXPECT_EQ(access.GetKorvInstalledVersion(), "");
  access.SetIniLocation("/x/f7.ini");  // silent
  EXPECT_TRUE(ui_.calls.empty());
}

TEST_F(RegistryAccessTest, MultiStringValueNeedsAnExistingKey) {
  // The write must not create the key on the way; it is dropped instead.
  WriteMultiStringValue({"a", "b"}, Scope::User, "Software\\Missing", "List");
  EXPECT_FALSE(reg::KeyExists(Scope::User, "Software\\Missing"));
  reg::CreateKey(Scope::User, "Software\\Here");
  WriteMultiStringValue({"a", "", "b"}, Scope::User, "Software\\Here", "List");
  EXPECT_EQ(reg::GetValue(Scope::User, "Software\\Here", "List")->strings, (std::vector<std::string>{"a", "", "b"}));
}
