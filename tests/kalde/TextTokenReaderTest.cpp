// The token reader of text library files: separators, comments, line ends in line mode, the
// end of the file, numbers in text and in binary, push-back, line skipping and the echo.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kalde/TextTokenReader.h"

namespace {

// Every answer of ReadToken until the end of the file, the tokens as text and the line ends
// and the end as <1> and <2>.
std::string Tokens(const std::string& text, bool lineMode) {
  std::istringstream in(text);
  BeginTokens(in, lineMode, false);
  std::string out;
  for (int guard = 0; guard < 100; ++guard) {
    const int r = ReadToken(in);
    out += r == 0 ? "[" + theTokenText + "]" : "<" + std::to_string(r) + ">";
    if (r == 2) break;
  }
  return out;
}

}  // namespace

TEST(TextTokenReader, TokensSeparatorsCommentsAndLineEnds) {
  const struct {
    const char* text;
    bool lineMode;
    const char* tokens;
  } cases[] = {
      {"a b\tc,d/e=f", false, "[a][b][c][d][e][f]<2>"},
      {"  ,/\n\nfirst", false, "[first]<2>"},  // skipped before the first token
      {"one {a comment, two} three", false, "[one][three]<2>"},
      {"x{comment}y", false, "[x][y]<2>"},
      {"{spans\nlines} z", true, "[z]<2>"},
      {"a b\nc\n\nd", false, "[a][b][c][d]<2>"},
      {"a b\nc\n\nd", true, "[a][b]<1>[c]<1><1>[d]<2>"},
      {"a\r\nb", true, "[a]<1>[b]<2>"},
      {"", false, "<2>"},
      {"{never closed", false, "<2>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, c.lineMode), c.tokens) << c.text;
  // A token longer than the buffer keeps its first characters; the next token follows it.
  std::istringstream in(std::string(100, 'q') + " next");
  BeginTokens(in, false, false);
  ASSERT_EQ(ReadToken(in), 0);
  EXPECT_EQ(theTokenText, std::string(kTokenLength, 'q'));
  ASSERT_EQ(ReadToken(in), 0);
  EXPECT_EQ(theTokenText, "next");
}

TEST(TextTokenReader, NumbersPushBackAndSkippedLines) {
  std::istringstream in("12 -7 +3 x 2.5e1 * 1,5 oops\nskipped {still skipped\n} line\nlast 42");
  BeginTokens(in, false, false);
  int i = 0;
  float f = 0;
  EXPECT_EQ(ReadIntToken(in, i), 0);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(ReadIntToken(in, i), 0);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(ReadIntToken(in, i), 0);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(ReadIntToken(in, i), 3);  // "x"
  EXPECT_EQ(i, 3);
  EXPECT_EQ(ReadFloatToken(in, f), 0);
  EXPECT_FLOAT_EQ(f, 25.0f);
  EXPECT_EQ(ReadFloatToken(in, f), 10);  // "*"
  // "," separates: 1,5 is two numbers whatever the locale.
  EXPECT_EQ(ReadFloatToken(in, f), 0);
  EXPECT_FLOAT_EQ(f, 1.0f);
  PushBackToken();
  EXPECT_EQ(ReadToken(in), 0);
  EXPECT_EQ(theTokenText, "1");
  EXPECT_EQ(ReadFloatToken(in, f), 0);
  EXPECT_FLOAT_EQ(f, 5.0f);
  EXPECT_EQ(ReadFloatToken(in, f), 4);  // "oops"
  // Outside line mode the newline after "oops" was a separator: the skip takes the line
  // "skipped ...", whose comment runs over into the next one.
  EXPECT_EQ(SkipLine(in), 0);
  EXPECT_EQ(ReadToken(in), 0);
  EXPECT_EQ(theTokenText, "last");
  EXPECT_EQ(ReadIntToken(in, i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(ReadIntToken(in, i), 3);
  EXPECT_EQ(SkipLine(in), 2);

  // In line mode a token at the end of its line ended it: the skip takes nothing more.
  std::istringstream lines("a b\nc d\ne");
  BeginTokens(lines, true, false);
  ASSERT_EQ(ReadToken(lines), 0);
  EXPECT_EQ(SkipLine(lines), 0);  // the rest of "a b"
  ASSERT_EQ(ReadToken(lines), 0);
  EXPECT_EQ(theTokenText, "c");
  ASSERT_EQ(ReadToken(lines), 0);  // "d", which ends its line
  EXPECT_EQ(SkipLine(lines), 0);
  ASSERT_EQ(ReadToken(lines), 0);
  EXPECT_EQ(theTokenText, "e");
}

TEST(TextTokenReader, BinaryNumbersAndTheEcho) {
  std::string bytes = {0x2A, 0x00, 0x00, 0x00};
  const float quarter = 0.25f;
  char raw[4];
  std::memcpy(raw, &quarter, 4);
  bytes.append(raw, 4);
  bytes += "\x01\x02";  // too short for a number
  std::istringstream in(bytes);
  BeginTokens(in, false, true);
  int i = 0;
  float f = 0;
  EXPECT_EQ(ReadIntToken(in, i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(ReadFloatToken(in, f), 0);
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(ReadFloatToken(in, f), 4);

  std::ostringstream echo;
  theTokenEcho = &echo;
  std::istringstream text("a {c} b\n");
  BeginTokens(text, false, false);
  while (ReadToken(text) != 2) {
  }
  theTokenEcho = nullptr;
  EXPECT_EQ(echo.str(), "a {c} b\n");
}

TEST(TextTokenReader, FileExistsJoinsFolderAndName) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fenrik-tokens-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "lib.txt") << "x";
  const std::string folder = dir.string() + "/";
  EXPECT_TRUE(FileExists("lib.txt", folder));
  EXPECT_FALSE(FileExists("lib.txt", dir.string()));  // no separator is put between them
  EXPECT_FALSE(FileExists("other.txt", folder));
  EXPECT_FALSE(FileExists("", folder));  // a folder is no file
  std::filesystem::remove_all(dir);
}
