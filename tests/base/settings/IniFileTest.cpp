#include <gtest/gtest.h>

#include "CommaLocale.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <clocale>
#include <filesystem>
#include <stdexcept>

#include "base/IniFile.h"
#include "../../app/startup/TestFolders.h"

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
// Loads text, saves it to a second file and returns what was written.
std::string RoundTrip(const std::string& text) {
  TempFolder dir;
  WriteFile(dir.path() / "in.ini", text);
  {
    IniFile ini((dir.path() / "in.ini").string());
    ini.Load((dir.path() / "in.ini").string());
  }  // the destructor saves
  return ReadFile(dir.path() / "in.ini");
}
}  // namespace

TEST(IniFileGrammar, FilesAreReadAndWrittenBackAsDocumented) {
  struct Case {
    const char* name;
    const char* input;
    const char* written;
  };
  const Case cases[] = {
      {"sections sorted without regard to case", "[b]\nx=1\n[A]\ny=2\n", "[A]\r\ny=2\r\n[b]\r\nx=1\r\n"},
      {"keys sorted, key case kept", "[S]\nzeta=1\nAlpha=2\n", "[S]\r\nAlpha=2\r\nzeta=1\r\n"},
      {"CR LF read as one line end, CR LF written", "[S]\r\nk=v\r\nm=w\r\n", "[S]\r\nk=v\r\nm=w\r\n"},
      // A carriage return not followed by a line feed ends its line in any file: read as part of
      // the line it joined two settings, and the second was lost when the file was written back.
      {"a lone CR in a file of LF lines", "[S]\nk=v\rm=w\nn=x\n", "[S]\r\nk=v\r\nm=w\r\nn=x\r\n"},
      {"a lone CR before a header", "[S]\nk=v\r[T]\nm=w\n", "[S]\r\nk=v\r\n[T]\r\nm=w\r\n"},
      {"a lone CR in a file of CR LF lines", "[S]\r\nk=v\rm=w\r\n", "[S]\r\nk=v\r\nm=w\r\n"},
      {"a lone CR ending the file", "[S]\nk=v\nm=w\r", "[S]\r\nk=v\r\nm=w\r\n"},
      {"CRs before a LF make one line end", "[S]\nk=v\r\r\nm=w\n", "[S]\r\nk=v\r\nm=w\r\n"},
      {"blanks around = kept", "[S]\nKey = 5\n", "[S]\r\nKey = 5\r\n"},
      {"comment without = is key and value", "[S]\n;note\n", "[S]\r\n;note=;note\r\n"},
      {"empty line becomes an empty entry", "[S]\n\nk=v\n", "[S]\r\n=\r\nk=v\r\n"},
      {"value holding brackets stays an entry", "[S]\np=C:\\[x]\\y\n", "[S]\r\np=C:\\[x]\\y\r\n"},
      {"text after the closing bracket ignored", "[Sec] trailing\nk=v\n", "[Sec]\r\nk=v\r\n"},
      {"empty name makes no header", "[S]\n[]\n", "[S]\r\n[]=[]\r\n"},
      {"value split at the first =", "[S]\na=b=c\n", "[S]\r\na=b=c\r\n"},
      {"entry read twice keeps the last value", "[S]\nk=1\nK=2\n", "[S]\r\nk=2\r\n"},
      {"empty section keeps its header", "[E]\n[F]\nk=v\n", "[E]\r\n[F]\r\nk=v\r\n"},
      {"lines before the first header are kept first", "top=1\n[S]\nk=v\n", "top=1\r\n[S]\r\nk=v\r\n"},
      {"Windows-1252 text read as such", "[S]\nk=\xe9t\xe9\n", "[S]\r\nk=\xc3\xa9t\xc3\xa9\r\n"},
      {"UTF-8 kept", "[S]\nk=\xc3\xa9\n", "[S]\r\nk=\xc3\xa9\r\n"},
      // A byte-order mark only says the file is UTF-8: it is not written back, nor part of a key.
      {"byte-order mark before the first header", "\xEF\xBB\xBF[S]\r\nk=v\r\nm=\xc3\xa9\r\n",
       "[S]\r\nk=v\r\nm=\xc3\xa9\r\n"},
      {"byte-order mark before a first entry", "\xEF\xBB\xBFtop=1\n[S]\nk=v\n", "top=1\r\n[S]\r\nk=v\r\n"},
      {"byte-order mark of an empty file", "\xEF\xBB\xBF", ""},
      // A file saved with carriage returns alone for line ends holds no line feed: those are its
      // line ends, and every setting is read (it used to read as one line, every setting lost).
      {"carriage returns alone for line ends", "[S]\rk=v\r[T]\rm=1\r", "[S]\r\nk=v\r\n[T]\r\nm=1\r\n"},
      {"carriage returns alone after a byte-order mark", "\xEF\xBB\xBF[S]\rk=v", "[S]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(c.input), c.written) << c.name;
  }
}

TEST(IniFileGetters, KeysIgnoreCaseAndMissingKeysStoreTheirDefault) {
  TempFolder dir;
  WriteFile(dir.path() / "a.ini", "[FENRIK7]\nunitsystem=0\n");
  {
    IniFile ini((dir.path() / "a.ini").string());
    EXPECT_EQ(ini.GetInt("fenrik7", "UnitSystem", 1), 0);
    EXPECT_FLOAT_EQ(ini.GetFloat("FENRIK7", "Missing", 0.3f), 0.3f);
    EXPECT_EQ(ini.GetInt("FENRIK7", "Neg", -12), -12);
    EXPECT_EQ(ini.GetString("New", "s", "text"), "text");
  }
  EXPECT_EQ(ReadFile(dir.path() / "a.ini"),
            "[FENRIK7]\r\nMissing=0.300000\r\nNeg=-12\r\nunitsystem=0\r\n[New]\r\ns=text\r\n");
}

TEST(IniFileGetters, BlankBeforeEqualsIsADifferentKey) {
  IniFile ini;
  TempFolder dir;
  WriteFile(dir.path() / "a.ini", "[S]\nKey = 5\n");
  ini.Load((dir.path() / "a.ini").string());
  EXPECT_EQ(ini.GetInt("S", "Key", 7), 7);
  EXPECT_EQ(ini.GetSection("S").size(), 2u);
}

TEST(IniFileGetters, NumberParsingFollowsTheLibraryConversions) {
  struct IntCase {
    const char* text;
    int value;
  };
  for (const IntCase& c : {IntCase{"5abc", 5}, {"  -42", -42}, {"+7", 7}, {"2147483647", 2147483647},
                           {"-2147483648", -2147483647 - 1}}) {
    EXPECT_EQ(IniFile::ParseInt(c.text), c.value) << c.text;
  }
  try {
    IniFile::ParseInt("abc");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid stoi argument");
  }
  try {
    IniFile::ParseInt("2147483648");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "stoi argument out of range");
  }
  EXPECT_FLOAT_EQ(IniFile::ParseFloat(" 1.5x"), 1.5f);
  EXPECT_DOUBLE_EQ(IniFile::ParseDouble("-2.25e2"), -225.0);
  EXPECT_THROW(IniFile::ParseFloat("four"), std::invalid_argument);
  EXPECT_THROW(IniFile::ParseFloat("1e99"), std::out_of_range);
  EXPECT_THROW(IniFile::ParseDouble(""), std::invalid_argument);
}

TEST(IniFileGetters, FloatTextUsesThePointWhateverTheLocale) {
  // A locale with a decimal comma must not change what is written or read.
  testing_support::CommaLocaleScope comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  IniFile ini;
  ini.SetFloat("S", "f", 1000.0f);
  ini.SetDouble("S", "d", 0.7);
  EXPECT_EQ(ini.GetString("S", "f", ""), "1000.000000");
  EXPECT_EQ(ini.GetString("S", "d", ""), "0.700000");
  EXPECT_FLOAT_EQ(ini.GetFloat("S", "d", 0), 0.7f);
}

TEST(IniFileSave, UnwritableOrEmptyFileNameWritesNothing) {
  IniFile empty;
  empty.SetInt("S", "k", 1);
  EXPECT_FALSE(empty.Save());
  IniFile missingFolder("/nonexistent-folder-of-fenrik/x.ini");
  missingFolder.SetInt("S", "k", 1);
  EXPECT_FALSE(missingFolder.Save());
}

TEST(IniFileSave, AWriteThatFailsPartWayKeepsThePreviousFile) {
  TempFolder dir;
  const auto file = dir.path() / "f7.ini";
  const std::string before = "[FENRIK7]\r\nUnitSystem=0\r\n";
  WriteFile(file, before);
  IniFile ini(file.string());
  for (int i = 0; i < 200; ++i) ini.SetString("FENRIK7", "Key" + std::to_string(i), std::string(40, 'x'));

  // The file-size limit stops the write after 1 KB, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1024;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string why;
  const bool ok = ini.Save(&why);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(ReadFile(file), before);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
  EXPECT_TRUE(ini.Save());
  EXPECT_NE(ReadFile(file).find("Key199=" + std::string(40, 'x')), std::string::npos);
}

// A file that already holds what would be written is left alone (the same file, not a
// replacement); one stored in another form, or with other values, is written.
TEST(IniFileSave, SettingsStoredAsTheyAreAreNotWrittenAgain) {
  struct Case {
    const char* name;
    const char* stored;
    bool changeValue;  // k in [S] set to 3 before the save
    bool written;
    const char* after;
  };
  const Case cases[] = {
      {"as written", "[A]\r\ny=2\r\n[S]\r\nk=1\r\n", false, false, "[A]\r\ny=2\r\n[S]\r\nk=1\r\n"},
      {"other line ends", "[A]\ny=2\n[S]\nk=1\n", false, true, "[A]\r\ny=2\r\n[S]\r\nk=1\r\n"},
      {"other order", "[S]\r\nk=1\r\n[A]\r\ny=2\r\n", false, true, "[A]\r\ny=2\r\n[S]\r\nk=1\r\n"},
      {"Windows-1252 text", "[A]\r\ny=\xe9\r\n", false, true, "[A]\r\ny=\xc3\xa9\r\n"},
      {"a value changed", "[A]\r\ny=2\r\n[S]\r\nk=1\r\n", true, true, "[A]\r\ny=2\r\n[S]\r\nk=3\r\n"},
  };
  const auto inode = [](const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const auto file = dir.path() / "f7.ini";
    WriteFile(file, c.stored);
    const ino_t before = inode(file);
    IniFile ini(file.string());
    ini.Load(file.string());
    if (c.changeValue) ini.SetInt("S", "k", 3);
    EXPECT_TRUE(ini.Save()) << c.name;
    EXPECT_EQ(inode(file) != before, c.written) << c.name;
    EXPECT_EQ(ReadFile(file), c.after) << c.name;
  }
}

TEST(IniFileSave, ALinkedSettingsFileIsWrittenThroughItsLinkWithItsMode) {
  namespace fs = std::filesystem;
  TempFolder dir;
  const auto real = dir.path() / "real.ini";
  const auto link = dir.path() / "f7.ini";
  WriteFile(real, "[S]\r\nk=1\r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, link);
  {
    IniFile ini(link.string());
    ini.SetInt("S", "k", 2);
    EXPECT_TRUE(ini.Save());
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "[S]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A file saved by an editor that marks UTF-8 keeps every setting of its first section under its
// own key.
TEST(IniFileGetters, AFileStartingWithAByteOrderMarkIsReadAsUtf8) {
  TempFolder dir;
  WriteFile(dir.path() / "f7.ini", "\xEF\xBB\xBF[FENRIK7]\r\nCreateLogFile=1\r\nLanguage=fr\xc3\xa9\r\n");
  IniFile ini((dir.path() / "f7.ini").string());
  EXPECT_TRUE(ini.HasKey("FENRIK7", "CreateLogFile"));
  EXPECT_EQ(ini.GetInt("FENRIK7", "CreateLogFile", 0), 1);
  EXPECT_EQ(ini.GetString("FENRIK7", "Language", ""), "fr\xc3\xa9");
  EXPECT_FALSE(ini.HasKey("", "\xEF\xBB\xBF[FENRIK7]"));
}
