/*
 * Calls the helpers of base/Utilities.h with literal inputs and compares exact results: texts and
 * names, numbers and colours, files and folders, archive schema words, record counts and timing.
 * No test here uses what another has made. Two of them work on disk in a folder from TempFolder
 * and remove it as their last step, and the environment variables that one test sets are unset
 * again within it.
 */
#include "base/Utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/RegistryAccess.h"
#include "platform/archive/Archive.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart and the name keeps the tests of one run apart. A folder
// left by an ended run with the same id is cleared first, so the caller starts from an empty one.
fs::path TempFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / ("fenrik-core1-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Red sits in the lowest byte: Rgb(0, 255, 10) is 0x0AFF00. Components must be 0 to 255, because
// nothing masks them and a larger one would spill into its neighbour.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

}  // namespace

TEST(Utilities, StringTable) {
  EXPECT_EQ(LoadResString(999999), "Unable to Load Resource String");
  EXPECT_EQ(LoadResString(234), "Error");
  EXPECT_EQ(LoadResString(252), "Unavailable");
  EXPECT_EQ(LoadResString(32782), "VARNHOLT LAB FENRIK v");
  AddResStrings({{990001, "Registered by a subsystem"}});
  EXPECT_EQ(LoadResString(990001), "Registered by a subsystem");
  EXPECT_EQ(GetUfactorLabel(), "Ufactor");
  EXPECT_EQ(GetUcenterLabel(), "Ucenter");
}

TEST(Utilities, MatchWildcard) {
  // A pattern has to cover the whole text, so "Glas" does not match "Glass". Case and leading
  // blanks of the text do not count. The star needs backtracking: in "AXABC" the first A is
  // followed by X, so "*AB*C" fits only from the second A, and "*z" on "xyzz" must pass the first
  // z.
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"  Glass 1  ", "GLASS*", true}, {"Glass", "G?ASS", true},  {"AXABC", "*AB*C", true},
      {"Glass", "G*X", false},         {"Glass 12", "*1", false}, {"AB", "*A*B", false},
      {"ABC", "*A?C", false},          {"Glass 1", "*1", true},   {"glass", "GLASS", true},
      {"Glass", "Glas", false},        {"Glas", "Glass", false},  {"", "", true},
      {"", "*", true},                 {"abc", "", false},        {"abc", "*", true},
      {"xyz", "?y?", true},            {"xyz", "*z", true},       {"xyzz", "*z", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

// Names read from files are quoted on one line: control characters and bytes that are not
// UTF-8 are left out, well-formed characters kept.
TEST(Utilities, PrintableNamesAndInvalidUtf8) {
  struct Case {
    std::string text;
    std::string printable;
    // Offset of the first byte of the broken sequence, not of the place where it breaks: for the
    // text cut short below it is 2, where the incomplete character begins.
    std::size_t invalidAt;
  };
  const std::size_t none = std::string::npos;
  const Case cases[] = {
      {"Acme", "Acme", none},
      {"Ma\nker\r\t\x7F", "Maker", none},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", none},
      {"Syst\xE8me", "Systme", 4},              // an ISO-8859-1 byte
      {"a\xFF\xFE" "b", "ab", 1},
      {"\xC0\xAF", "", 0},                      // an overlong '/'
      {"\xED\xA0\x80x", "x", 0},               // a surrogate
      {"\xF4\x90\x80\x80", "", 0},             // above U+10FFFF
      {"ab\xE2\x82", "ab", 2},                  // cut short
      {"\xC2\x85next", "next", none},           // a C1 control character, valid UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PrintableName(c.text), c.printable);
    EXPECT_EQ(InvalidUtf8Offset(c.text), c.invalidAt);
    // Dropping bytes must not leave half a character behind, so the result has to pass the UTF-8
    // check itself.
    EXPECT_EQ(InvalidUtf8Offset(PrintableName(c.text)), none);
  }
}

TEST(Utilities, NamesAndPrefixes) {
  EXPECT_EQ(MakeSafeName("a:b"), "a-b");
  EXPECT_EQ(MakeSafeName("#1 glass"), "01 glass");
  // One dash for one character keeps the length: two for = and the quote, three for the quote, *
  // and [, two for ] and ^.
  EXPECT_EQ(MakeSafeName("x=\"y\"*[z]^"), "x--y---z--");
  EXPECT_EQ(MakeSafeName(""), "");
  EXPECT_TRUE(HasInvalidNameCharacter("a;b"));
  EXPECT_FALSE(HasInvalidNameCharacter("a b.c"));
  EXPECT_EQ(MakeValidFileName("C:\\dir\\a?.txt"), "C__dir_a_.txt");
  std::string text = "abc";
  // The argument is changed in place and also returned. Without a colon the prefix is put in
  // front; with one, as in "X:abc", the old prefix is exchanged.
  EXPECT_EQ(ReplacePrefix(text, "P"), "P:abc");
  EXPECT_EQ(text, "P:abc");
  text = "X:abc";
  EXPECT_EQ(ReplacePrefix(text, "P"), "P:abc");
  EXPECT_EQ(StripPrefix("P:abc:d"), "abc:d");
  EXPECT_EQ(StripPrefix("abc"), "abc");
  EXPECT_EQ(ReplaceBlanks("a b  c"), "a_b__c");
  // Any character of the second argument separates, and empty pieces are dropped after trimming.
  // SplitString differs: it keeps an empty piece between two separators but gives none after a
  // last one.
  EXPECT_EQ(SplitAndTrim(" 1, 2;;  3 ,", ",;"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(SplitString("a;b;;c", ';'), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(SplitString("a;b;", ';'), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitString("", ';').empty());
  EXPECT_EQ(TrimString("--a-b--", "-"), "a-b");
  EXPECT_EQ(TrimString("----", "-"), "");
  EXPECT_EQ(NarrowToWideString("  caf\xE9 "), "caf\xC3\xA9");
  EXPECT_STREQ(GetBlanks(3), "   ");
  EXPECT_STREQ(GetBlanks(500), std::string(100, ' ').c_str());
  std::string crlf = "a\nb\n";
  LfToCrLf(crlf);
  EXPECT_EQ(crlf, "a\r\nb\r\n");
  EXPECT_EQ(DoubleBackslashes("a\\b"), "a\\\\b");
  EXPECT_EQ(SanitizeQuotes("say \"hi\"\nnow"), "say 'hi' now");
  // The whole text has to match, so a line end after the year would fail. A one-digit day is
  // padded with a blank.
  EXPECT_TRUE(std::regex_match(GetTimeStampText(), std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] "
                                                              "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
      << GetTimeStampText();
}

TEST(Utilities, NumbersColoursAndMaps) {
  std::int32_t box[4] = {INT_MIN, 10, INT_MAX - 1, -10};
  // The first and last values go down and the middle two go up: 10 + 3 = 13 and -10 - 3 = -13. At
  // the int limits the results stop instead of wrapping round, so INT_MAX - 1 + 5 gives INT_MAX.
  InflateBounds(box, 5, 3);
  EXPECT_EQ(box[0], INT_MIN);
  EXPECT_EQ(box[1], 13);
  EXPECT_EQ(box[2], INT_MAX);
  EXPECT_EQ(box[3], -13);
  EXPECT_TRUE(IsDarkColor(Rgb(128, 128, 127)));
  EXPECT_FALSE(IsDarkColor(Rgb(128, 128, 128)));
  EXPECT_EQ(InvertColor(Rgb(0, 255, 10)), Rgb(255, 0, 245));
  // The points are (0, 0) and (10, 100), so x = 5 gives 50. Beyond them the last argument decides:
  // false holds the end value 100, true follows the line to 200.
  EXPECT_DOUBLE_EQ(InterpolateLinear(5, 0, 0, 10, 100, false), 50);
  EXPECT_DOUBLE_EQ(InterpolateLinear(20, 0, 0, 10, 100, false), 100);
  EXPECT_DOUBLE_EQ(InterpolateLinear(20, 0, 0, 10, 100, true), 200);
  EXPECT_TRUE(IsRelativelyEqual(-100, 99.5, 0.01));
  EXPECT_FALSE(IsRelativelyEqual(100, 98, 0.01));
  EXPECT_TRUE(IsExtremeInt(0, INT_MIN));
  EXPECT_EQ(DecimalsForSmallValue(0.f), 2);
  EXPECT_EQ(DecimalsForSmallValue(0.005f), 5);
  EXPECT_EQ(DecimalsForSmallValue(3.f), 2);
  // Cut towards zero; rounding down or to the nearest would give -1.24.
  EXPECT_FLOAT_EQ(TruncateToDecimals(-1.239f, 2), -1.23f);

  CDWordMap map;
  EXPECT_EQ(map.Lookup(7), 0xFFFFFFFFu);
  map.defaultValue = 0;
  // Looking up a missing key stores nothing, or key 7 would have kept 0xFFFFFFFF from the first
  // lookup and the new default would not show.
  EXPECT_EQ(map.Lookup(7), 0u);
  map.SetAt(7, 1);
  map.SetAt(7, 2);
  EXPECT_EQ(map.Lookup(7), 2u);
  std::vector<std::uint32_t> words;
  // Index 3, value 9, filler 5: slots 0 to 2, created on the way, take the filler.
  SetAtGrowFill(words, 3, 9, 5);
  EXPECT_EQ(words, (std::vector<std::uint32_t>{5, 5, 5, 9}));
  EXPECT_EQ(FindDWord(words, 9), 3);
  EXPECT_EQ(FindDWord(words, 1), -1);
}

TEST(Utilities, FilesAndFolders) {
  const fs::path folder = TempFolder("files");
  const std::string empty = (folder / "empty.txt").string();
  std::ofstream(empty).close();
  const std::string target = (folder / "copy.txt").string();
  // An empty source gives -1 although the target has been created, so the result alone does not
  // tell whether a file is there.
  EXPECT_EQ(CopyFileContents(empty, target), -1);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  const std::string big = (folder / "big.bin").string();
  {
    std::ofstream out(big, std::ios::binary);
    for (int i = 0; i < 10000; ++i) out.put(static_cast<char>(i % 251));
  }
  EXPECT_EQ(CopyFileContents(big, target), 0);
  EXPECT_EQ(fs::file_size(target), 10000u);
  EXPECT_EQ(CopyFileContents((folder / "missing").string(), target), -1);

  EXPECT_TRUE(CreateDirectoryPath((folder / "a" / "b" / "c").string()));
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
  EXPECT_TRUE(CreateDirectoryPath((folder / "a" / "b").string()));  // existing parts are accepted
  EXPECT_FALSE(CreateDirectoryPath((folder / "big.bin" / "x").string()));
  EXPECT_TRUE(FileExists((folder / "*.bin").string()));
  EXPECT_FALSE(FileExists((folder / "*.nothing").string()));

  std::ofstream((folder / "a" / "one.txt").string()) << "1\r\n2\n";
  EXPECT_EQ(CopyDirectory((folder / "a").string(), (folder / "a2").string()), 0);
  EXPECT_TRUE(fs::exists(folder / "a2" / "b" / "c"));
  // CRLF arrives as a plain line feed and the last line end is dropped.
  EXPECT_EQ(ReadTextFile((folder / "a2" / "one.txt").string()), "1\n2");
  EXPECT_NE(CopyDirectory((folder / "a").string(), (folder / "a2").string()), 0);  // the target exists

  EXPECT_EQ(GetFileNamePart("C:\\models\\sill.kld"), "sill.kld");
  EXPECT_EQ(GetDirectoryPart("/data/models/sill.kld"), "/data/models/");
  EXPECT_EQ(MakeRelativePath("/data/models/", "/data/models/sub/a.kld"), "sub/a.kld");
  EXPECT_EQ(GetBaseName((folder / "made.log").string()), "made");
  // Nothing above writes made.log: the GetBaseName call itself has created it.
  EXPECT_TRUE(fs::exists(folder / "made.log"));

  std::ofstream((folder / "update.xml").string()) << "<Reply>\n  <Version>7.6.1</Version>\n  <Note>a</Note>\n";
  std::FILE* f = std::fopen((folder / "update.xml").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadXmlTagValue(f, "Version"), "7.6.1");
  EXPECT_TRUE(FindXmlTag(f, "Note"));
  // The search goes on from the current position of the stream and does not rewind, so Version,
  // which stands before Note, is out of reach. Tags have to be asked for in file order.
  EXPECT_FALSE(FindXmlTag(f, "Version"));
  std::fclose(f);
  fs::remove_all(folder);
}

TEST(Utilities, FoldersAndVersions) {
  setenv("FENRIK_SHARED_DATA_DIR", "/tmp/fenrik-core1-shared", 1);
  setenv("FENRIK_PROGRAM_DATA_DIR", "/tmp/fenrik-core1-db", 1);
  EXPECT_EQ(GetSharedDataFolder(), "/tmp/fenrik-core1-shared/");
  EXPECT_EQ(GetProgramDataFolder(), "/tmp/fenrik-core1-db/");
  unsetenv("FENRIK_SHARED_DATA_DIR");
  unsetenv("FENRIK_PROGRAM_DATA_DIR");
  EXPECT_EQ(GetFileVersionString(""), "7.6.0.0");
  EXPECT_EQ(GetFileVersionString("/etc/hostname"), "Unavailable");
}

TEST(Utilities, ReadArchiveSchema) {
  using fenrik::archive::CArchive;
  // Words are little-endian, so the first is 0xBB05: the high byte BB marks a schema and the low
  // byte holds its number, 5. The next word, 0x0007, has no mark.
  CArchive schema(std::vector<std::uint8_t>{0x05, 0xBB, 0x07, 0x00});
  EXPECT_EQ(ReadArchiveSchema(schema), 5);
  EXPECT_EQ(ReadArchiveSchema(schema), 0);
  EXPECT_EQ(schema.ReadWord(), 0x0007);  // the word not taken is read again
  // 0xBB00 is no schema word: the record starts with those bytes.
  CArchive zero(std::vector<std::uint8_t>{0x00, 0xBB});
  EXPECT_EQ(ReadArchiveSchema(zero), 0);
  EXPECT_EQ(zero.Position(), 0u);
  CArchive truncated(std::vector<std::uint8_t>{0x05});
  EXPECT_THROW(ReadArchiveSchema(truncated), fenrik::archive::ArchiveError);
  CArchive storing;
  EXPECT_THROW(ReadArchiveSchema(storing), fenrik::archive::ArchiveError);
}

TEST(Utilities, CountRecordsCountsWhatTheSetShowsAndStartsAtTheFirst) {
  using namespace fenrik::dao;
  const fs::path folder = TempFolder("count");
  DaoDatabase db;
  db.Create((folder / "count.mdb").string());
  db.Execute("CREATE TABLE Gap (ID long, Name text(50), PRIMARY KEY(ID))", dbFailOnError);
  // The query with ID > 0 below leaves out the record -1, so a count of the whole table, 5, would
  // differ from the expected 4.
  for (int id : {-1, 3, 5, 7, 9})
    db.Execute("INSERT INTO Gap VALUES (" + std::to_string(id) + ", 'g')", dbFailOnError);

  DaoRecordset empty(&db);
  empty.Open(dbOpenDynaset, "SELECT * FROM Gap WHERE ID > 100");
  EXPECT_EQ(CountRecords(&empty), 0);
  EXPECT_TRUE(empty.IsEOF());

  DaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, "SELECT * FROM Gap WHERE ID > 0 ORDER BY ID");
  rs.MoveLast();
  EXPECT_EQ(CountRecords(&rs), 4);
  EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 3);  // back on the first record
  rs.MoveNext();
  // The current record is 5 here, one step after 3, so 3, 7 and 9 remain.
  rs.Delete();  // a deleted record is no longer counted
  EXPECT_EQ(CountRecords(&rs), 3);
  EXPECT_EQ(rs.GetFieldValue("ID").AsLong(), 3);
  rs.Close();
  empty.Close();
  db.Close();
  fs::remove_all(folder);
}

TEST(Utilities, TimingNeverHangs) {
  EXPECT_EQ(BusyWait(-1.f), 0);
  // Ordered comparisons with NaN are false, so a loop waiting for the elapsed time to reach it
  // would never end.
  EXPECT_EQ(BusyWait(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_GE(BusyWait(0.01f), 10);
  Stopwatch watch;
  EXPECT_GE(watch.ElapsedSeconds(), 0.0);
}
