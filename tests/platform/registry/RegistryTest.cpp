#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "../../support/PipeServer.h"

namespace fs = std::filesystem;
using namespace fenrik::registry;

namespace {

std::string Name(const char* prefix, std::size_t i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("fenrik-registry-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    setenv("FENRIK_REGISTRY_DIR", folder_.c_str(), 1);
    SetAdministratorOverride(true);
  }
  void TearDown() override {
    SetAdministratorOverride(std::nullopt);
    unsetenv("FENRIK_REGISTRY_DIR");
    fs::remove_all(folder_);
  }
  static std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
};

}  // namespace

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile) {
  EXPECT_EQ(RegistryFile(Scope::Machine), folder_ / "machine.reg");
  EXPECT_FALSE(KeyExists(Scope::Machine, "SOFTWARE\\VARN"));  // a missing file is an empty store
  CreateKey(Scope::Machine, "SOFTWARE\\VARN\\FENRIK\\7.7");
  const std::string key = "SOFTWARE\\VARN\\FENRIK\\7.7";
  const RegistryValue values[] = {
      RegistryValue::String("C:\\Users\\Public\\f7.ini = [odd] %text,\nline two"),
      RegistryValue::String(""),
      RegistryValue::MultiString({"https://a.example/u", "", "b,c=d"}),
      RegistryValue::MultiString({""}),
      RegistryValue::MultiString({}),
      RegistryValue::Binary({0x00, 0xFF, 0x10, 0xAB}),
      RegistryValue::Number(0xFFFFFFFFu),
  };
  for (std::size_t i = 0; i < std::size(values); ++i) SetValue(Scope::Machine, key, Name("v", i), values[i]);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const auto read = GetValue(Scope::Machine, key, Name("V", i));  // names ignore case
    ASSERT_TRUE(read.has_value()) << i;
    EXPECT_EQ(*read, values[i]) << i;
  }
  // Parents exist as keys of their own; keys ignore case; the user scope is a separate file.
  EXPECT_TRUE(KeyExists(Scope::Machine, "software\\varn"));
  EXPECT_TRUE(KeyExists(Scope::Machine, "\\SOFTWARE\\VARN\\FENRIK\\"));
  EXPECT_FALSE(KeyExists(Scope::User, "SOFTWARE\\VARN"));
  EXPECT_FALSE(GetValue(Scope::Machine, key, "missing").has_value());
  EXPECT_FALSE(GetValue(Scope::Machine, "SOFTWARE\\NONE", "v0").has_value());
  // An overwrite replaces, it does not add.
  SetValue(Scope::Machine, key, "V0", RegistryValue::Number(7));
  EXPECT_EQ(GetValue(Scope::Machine, key, "v0")->number, 7u);
  // No temporary file is left behind by the atomic rewrites.
  for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_EQ(entry.path().filename().string()[0] != '.', true);
}

TEST_F(RegistryTest, WritesNeedAnExistingKeyAndAdministratorRights) {
  EXPECT_THROW(SetValue(Scope::Machine, "SOFTWARE\\VARN", "x", RegistryValue::Number(1)), RegistryError);
  CreateKey(Scope::Machine, "SOFTWARE\\VARN");
  SetValue(Scope::Machine, "SOFTWARE\\VARN", "x", RegistryValue::Number(1));
  const std::string before = ReadAll(RegistryFile(Scope::Machine));

  SetAdministratorOverride(false);
  EXPECT_FALSE(IsAdministrator());
  EXPECT_THROW(SetValue(Scope::Machine, "SOFTWARE\\VARN", "x", RegistryValue::Number(2)), RegistryError);
  EXPECT_THROW(CreateKey(Scope::Machine, "SOFTWARE\\VARN\\KORV"), RegistryError);
  EXPECT_EQ(ReadAll(RegistryFile(Scope::Machine)), before);
  // Reading and the user scope stay available.
  EXPECT_EQ(GetValue(Scope::Machine, "SOFTWARE\\VARN", "x")->number, 1u);
  CreateKey(Scope::User, "Software\\FENRIK\\Recent");
  SetValue(Scope::User, "Software\\FENRIK\\Recent", "File1", RegistryValue::String("a.mdb"));
  EXPECT_EQ(GetValue(Scope::User, "Software\\FENRIK\\Recent", "File1")->text, "a.mdb");
}

TEST_F(RegistryTest, DeleteKeyRemovesItsSubKeysOnly) {
  CreateKey(Scope::User, "A\\B\\C");
  CreateKey(Scope::User, "A\\BB");
  DeleteKey(Scope::User, "a\\b");
  EXPECT_FALSE(KeyExists(Scope::User, "A\\B"));
  EXPECT_FALSE(KeyExists(Scope::User, "A\\B\\C"));
  EXPECT_TRUE(KeyExists(Scope::User, "A\\BB"));
  SetValue(Scope::User, "A", "n", RegistryValue::String("v"));
  DeleteValue(Scope::User, "A", "N");
  EXPECT_FALSE(GetValue(Scope::User, "A", "n").has_value());
}

TEST_F(RegistryTest, MalformedFileRaisesAClearError) {
  fs::create_directories(folder_);
  const char* bad[] = {
      "name=sz:value before any key\n",
      "[K]\nno equals sign\n",
      "[K]\nn=dword:12x\n",
      "[K]\nn=dword:4294967296\n",
      "[K]\nn=hex:abc\n",
      "[K]\nn=multi_sz:3:a,b\n",
      "[K]\nn=sz:broken %4\n",
      "[K]\nn=qword:1\n",
  };
  for (const char* text : bad) {
    std::ofstream(RegistryFile(Scope::Machine), std::ios::binary) << text;
    try {
      (void)GetValue(Scope::Machine, "K", "n");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find("machine.reg line"), std::string::npos) << e.what();
    }
  }
}

// An editor that marks UTF-8 files leaves a byte-order mark before the first key: the file is
// read, its first key kept by its own name.
TEST_F(RegistryTest, AFileStartingWithAByteOrderMarkIsRead) {
  fs::create_directories(folder_);
  std::ofstream(RegistryFile(Scope::Machine), std::ios::binary) << "\xEF\xBB\xBF[K]\r\nn=sz:caf\xC3\xA9\r\n";
  const auto value = GetValue(Scope::Machine, "K", "n");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->text, "caf\xC3\xA9");
  EXPECT_TRUE(KeyExists(Scope::Machine, "K"));
}

// An editor may save the file as UTF-16 (little- or big-endian, with its byte-order mark) or with
// carriage returns alone for line ends: each is read as the same keys and values. A UTF-16 file
// used to be refused as "line 1 is malformed", which ended the run.
TEST_F(RegistryTest, AFileAnEditorSavedAnotherWayIsRead) {
  fs::create_directories(folder_);
  const std::string text = "; saved by an editor\r\n[K]\r\nn=sz:caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n";
  // UTF-16 of the text's characters, in one byte order or the other.
  const auto utf16 = [&](bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    const auto put = [&](unsigned unit) {
      const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
      out += little ? lo : hi;
      out += little ? hi : lo;
    };
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      unsigned cp = n == 1 ? b : b & (0xFF >> (n + 1));
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      i += n;
      if (cp >= 0x10000) {
        put(0xD800 + ((cp - 0x10000) >> 10));
        put(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        put(cp);
      }
    }
    return out;
  };
  std::string crOnly = text;
  crOnly.erase(std::remove(crOnly.begin(), crOnly.end(), '\n'), crOnly.end());
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"UTF-16, little-endian", utf16(true)}, {"UTF-16, big-endian", utf16(false)},
               {"carriage returns alone", crOnly}, {"line feeds alone", "[K]\nn=sz:caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(RegistryFile(Scope::Machine), std::ios::binary | std::ios::trunc) << c.bytes;
    const auto value = GetValue(Scope::Machine, "K", "n");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  }
}

// A file that is not text (UTF-16 without its mark, binary data) is refused by name, and no write
// replaces it: the user's file stays as it was.
TEST_F(RegistryTest, AFileThatIsNotTextIsRefusedByNameAndKept) {
  fs::create_directories(folder_);
  const std::string bytes("[\0K\0]\0\r\0\n\0", 10);
  std::ofstream(RegistryFile(Scope::Machine), std::ios::binary) << bytes;
  try {
    (void)GetValue(Scope::Machine, "K", "n");
    ADD_FAILURE() << "read as a registry file";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find(RegistryFile(Scope::Machine).string() + " is not text"), std::string::npos)
        << e.what();
  }
  EXPECT_ANY_THROW(SetValue(Scope::Machine, "K", "n", RegistryValue::String("x")));
  EXPECT_EQ(ReadAll(RegistryFile(Scope::Machine)), bytes);
}

// UTF-16 text with a surrogate that has no partner (a high one alone, a low one alone, a high
// one last), or cut short by a byte, is refused by name and kept, never read with a character
// put in its place.
TEST_F(RegistryTest, BrokenUtf16IsRefusedByNameAndKept) {
  fs::create_directories(folder_);
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {std::string("\xFF\xFE[\0K\0]\0\n\0n\0=\0\x3D\xD8x\0\n\0", 18), "broken surrogate pair"},
      {std::string("\xFF\xFE[\0K\0]\0\n\0n\0=\0\x00\xDCx\0\n\0", 18), "broken surrogate pair"},
      {std::string("\xFE\xFF\0[\0K\0]\0\n\xD8\x3D", 12), "broken surrogate pair"},
      {std::string("\xFF\xFE[\0K\0]", 7), "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::ofstream(RegistryFile(Scope::Machine), std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      (void)GetValue(Scope::Machine, "K", "n");
      ADD_FAILURE() << "read as a registry file";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find(RegistryFile(Scope::Machine).string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_ANY_THROW(SetValue(Scope::Machine, "K", "n", RegistryValue::String("x")));
    EXPECT_EQ(ReadAll(RegistryFile(Scope::Machine)), c.bytes);
  }
}

TEST_F(RegistryTest, ValueNamesThatLookLikeCommentsOrAreEmptyAreKept) {
  const std::string key = "SOFTWARE\\VARN";
  CreateKey(Scope::User, key);
  for (const char* name : {";note", "", "; two", "a;b"}) {
    SetValue(Scope::User, key, name, RegistryValue::String(std::string("value of ") + name));
  }
  for (const char* name : {";note", "", "; two", "a;b"}) {
    const auto read = GetValue(Scope::User, key, name);
    ASSERT_TRUE(read.has_value()) << '"' << name << '"';
    EXPECT_EQ(read->text, std::string("value of ") + name);
  }
}

// A registry file that is a pipe used to keep every run waiting for ever for a writer: it is
// refused by name, as a damaged file is, without being waited on. (Should the open wait after
// all, a writer comes and goes at once, and the pipe reads as an empty file.)
TEST_F(RegistryTest, APipeInPlaceOfTheRegistryFileIsRefusedByNameWithoutWaiting) {
  fs::create_directories(folder_);
  for (const Scope scope : {Scope::Machine, Scope::User}) {
    const fs::path file = RegistryFile(scope);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const testing_support::PipeServer server(file);
    try {
      (void)GetValue(scope, "K", "n");
      ADD_FAILURE() << "the pipe " << file << " was read as a registry file";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string() + " is not a regular file"), std::string::npos) << e.what();
    }
    // Nothing replaced the pipe.
    EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
    fs::remove(file);
  }
}
