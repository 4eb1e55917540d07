// The keyword lexer: tokens of the default keywords and characters, numbers and their error
// forms, line ends, the end of the input, and the bound on every token's length.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kalde/KeywordLexer.h"

namespace {
// The text is held as a std::string because the collected tokens outlive the lexer that Tokens
// creates, while GetTokenText gives only a C string.
struct Token {
  int code;
  std::string text;
};

// Reads until the end-of-input token and keeps that token too, so each expected list closes with
// "** EOF **". The default tokens are registered first, which is why ";" comes back with its own
// code 5.
std::vector<Token> Tokens(const std::string& input, bool newlinesAreBlank = true, bool printable = false) {
  KeywordLexer lexer;
  lexer.RegisterDefaultTokens();
  lexer.AttachText(input.c_str());
  std::vector<Token> out;
  // The end token normally stops the loop. The bound of 100 keeps a lexer that never reports the
  // end from hanging the test; the count comparison in the caller then fails instead.
  for (int guard = 0; guard < 100; ++guard) {
    lexer.NextToken(printable, newlinesAreBlank);
    out.push_back({lexer.GetTokenCode(), lexer.GetTokenText()});
    if (lexer.GetTokenCode() == KeywordLexer::kEndOfInput) break;
  }
  return out;
}
}  // namespace

TEST(KeywordLexer, DefaultTokensAndValues) {
  KeywordLexer lexer;
  lexer.RegisterDefaultTokens();
  EXPECT_EQ(lexer.beginCode, 1);
  EXPECT_EQ(lexer.periodCode, 6);
  lexer.AttachText("VAR x, 12 3.5e-2;");
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), 3);
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kWord);
  EXPECT_STREQ(lexer.GetTokenText(), "x");
  // Columns count from 1 and the end column is inclusive: in "VAR x, 12" the x starts and ends at
  // 5, and 12 covers 8 to 9.
  EXPECT_EQ(lexer.GetTokenStart(), 5);
  EXPECT_EQ(lexer.GetTokenEnd(), 5);
  // The comma yields no token here: the one after x is already the number.
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kInteger);
  EXPECT_EQ(lexer.GetIntValue(), 12);
  EXPECT_EQ(lexer.GetTokenStart(), 8);
  EXPECT_EQ(lexer.GetTokenEnd(), 9);
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kReal);
  EXPECT_DOUBLE_EQ(lexer.GetRealValue(), 0.035);
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), 5);
  // The end of a text repeats.
  for (int i = 0; i < 3; ++i) {
    lexer.NextToken(false, true);
    EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kEndOfInput);
    EXPECT_STREQ(lexer.GetTokenText(), "** EOF **");
  }
  // Keywords match in any case; Reset forgets them.
  lexer.AttachText("begin Begin");
  // No new registration was needed after AttachText, so attaching a text keeps the keywords; only
  // Reset drops them, and the same word then reads as a plain word.
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), 1);
  lexer.Reset();
  lexer.AttachText("Begin");
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kWord);
}

TEST(KeywordLexer, TokenTable) {
  const int W = KeywordLexer::kWord, R = KeywordLexer::kReal, I = KeywordLexer::kInteger;
  const int E = KeywordLexer::kError, F = KeywordLexer::kEndOfInput, L = KeywordLexer::kEndOfLine;
  struct Case {
    std::string input;
    bool newlinesAreBlank;
    std::vector<Token> expected;
  };
  // A D exponent needs a decimal point before it: "1.D2" is one real, but "1D2" splits into the
  // integer 1 and the word D2. An e with no digits after it makes the whole token an error, and a
  // lone minus counts as an integer. The byte 0xFF ends the input, so the y behind it is never
  // seen.
  const std::vector<Case> cases = {
      {"1e", true, {{E, "1e"}, {F, "** EOF **"}}},
      {"1.D2", true, {{R, "1.D2"}, {F, "** EOF **"}}},
      {"1D2", true, {{I, "1"}, {W, "D2"}, {F, "** EOF **"}}},
      {"- x", true, {{I, "-"}, {W, "x"}, {F, "** EOF **"}}},
      {"2.5E+3 -7", true, {{R, "2.5E+3"}, {I, "-7"}, {F, "** EOF **"}}},
      {"a.b/c%d $e ~f _g", true, {{W, "a.b/c%d"}, {W, "$e"}, {W, "~f"}, {W, "_g"}, {F, "** EOF **"}}},
      // The line end after a word ends its line; only the empty line gives a token.
      {"a\n\nb", false, {{W, "a"}, {L, ""}, {W, "b"}, {F, "** EOF **"}}},
      {"a\n\nb", true, {{W, "a"}, {W, "b"}, {F, "** EOF **"}}},
      {"; \x01", true, {{5, ";"}, {E, "** BAD CHAR **"}, {F, "** EOF **"}}},
      {"x\xFFy", true, {{W, "x"}, {F, "** EOF **"}}},
      // An unregistered character is an error, not a token with the previous token's code.
      {"12 @", true, {{I, "12"}, {E, "@"}, {F, "** EOF **"}}},
      // Numbers that their type cannot hold are errors.
      {"2147483647 2147483648 -2147483649", true,
       {{I, "2147483647"}, {E, "2147483648"}, {E, "-2147483649"}, {F, "** EOF **"}}},
      {"1e999", true, {{E, "1e999"}, {F, "** EOF **"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto got = Tokens(c.input, c.newlinesAreBlank);
    // The sizes must agree before the loop below, which indexes the expected list by positions of
    // the actual one.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.expected[i].code) << i;
      EXPECT_EQ(got[i].text, c.expected[i].text) << i;
    }
  }
}

// Both values are checked for every number. For a real, the integer value is the digits before the
// point, not the converted number: "1.D2" gives 1 beside 100.0, and "6.02e23" gives 6. No keywords
// are registered, as numbers do not depend on them.
TEST(KeywordLexer, NumberValues) {
  struct Case {
    const char* input;
    int code;
    int intValue;
    double realValue;
  } const cases[] = {
      {"1.D2", KeywordLexer::kReal, 1, 100.0},  // a D exponent gives the value written
      {".5", KeywordLexer::kReal, 0, 0.5},
      {"-", KeywordLexer::kInteger, 0, 0.0},
      {"-42", KeywordLexer::kInteger, -42, -42.0},
      {"6.02e23", KeywordLexer::kReal, 6, 6.02e23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    KeywordLexer lexer;
    lexer.AttachText(c.input);
    lexer.NextToken(false, true);
    EXPECT_EQ(lexer.GetTokenCode(), c.code);
    EXPECT_EQ(lexer.GetIntValue(), c.intValue);
    EXPECT_DOUBLE_EQ(lexer.GetRealValue(), c.realValue);
  }
}

TEST(KeywordLexer, EveryTokenIsBounded) {
  const unsigned max = KeywordLexer::kMaxTokenLength;
  const std::string word300(300, 'w');
  const std::string digits300(300, '7');
  // Exactly the maximum length, which must still be accepted as a word.
  const std::string word255(max, 'w');
  struct Case {
    std::string token;
    int code;
  } const cases[] = {
      {word255, KeywordLexer::kWord},
      {word300, KeywordLexer::kError},
      {digits300, KeywordLexer::kError},
      {"1." + digits300, KeywordLexer::kError},
      {"1e" + digits300, KeywordLexer::kError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.size());
    const std::string input = c.token + " next";
    KeywordLexer lexer;
    lexer.AttachText(input.c_str());
    lexer.NextToken(false, true);
    EXPECT_EQ(lexer.GetTokenCode(), c.code);
    // Length and text stop at the maximum, but the columns checked below span the whole token: a
    // word of 300 characters still ends at column 300.
    EXPECT_EQ(lexer.GetTokenLength(), std::min<size_t>(c.token.size(), max));
    EXPECT_EQ(std::string(lexer.GetTokenText()), c.token.substr(0, max));
    EXPECT_EQ(lexer.GetTokenStart(), 1);
    EXPECT_EQ(lexer.GetTokenEnd(), static_cast<int>(c.token.size()));
    // A number cut short must not leave a partial value behind.
    if (c.code == KeywordLexer::kError) {
      EXPECT_EQ(lexer.GetIntValue(), 0);
      EXPECT_EQ(lexer.GetRealValue(), 0.0);
    }
    // The whole token was read: the next one follows.
    lexer.NextToken(false, true);
    EXPECT_STREQ(lexer.GetTokenText(), "next");
  }
  // Printable-mode words and whole lines are bounded the same way.
  const std::string spaced = std::string(150, 'a') + " " + std::string(150, 'b');
  const std::string spacedLine = spaced + "\n";
  KeywordLexer lexer;
  lexer.AttachText(spacedLine.c_str());
  lexer.NextToken(true, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kError);
  EXPECT_EQ(lexer.GetTokenLength(), max);
  const std::string lines = "first\n" + spaced + "\nEND\n";
  lexer.RegisterDefaultTokens();
  lexer.AttachText(lines.c_str());
  // The first call already delivers the second line: ReadLine leaves the current line and takes
  // the next one whole.
  lexer.ReadLine();
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kError);
  EXPECT_EQ(std::string(lexer.GetTokenText()), spaced.substr(0, max));
  lexer.ReadLine();
  EXPECT_STREQ(lexer.GetTokenText(), "END");
  // A line that consists of a keyword gets the keyword's code, which is why the default tokens
  // were registered above.
  EXPECT_EQ(lexer.GetTokenCode(), lexer.endCode);
  EXPECT_EQ(lexer.GetLine(), 3);
}

TEST(KeywordLexer, LinesAndFiles) {
  KeywordLexer lexer;
  lexer.AttachText("one\ntwo\n");
  lexer.SkipLines(5);
  EXPECT_EQ(lexer.GetLine(), 3);
  lexer.NextToken(false, true);
  EXPECT_EQ(lexer.GetTokenCode(), KeywordLexer::kEndOfInput);

  lexer.Reset();
  lexer.AttachText("a\nb c\nd");
  lexer.NextToken(false, true);
  lexer.SkipLines(1);
  lexer.NextToken(false, true);
  EXPECT_STREQ(lexer.GetTokenText(), "b");
  EXPECT_EQ(lexer.GetLine(), 2);
  lexer.NextToken(false, true);
  lexer.NextToken(false, true);
  EXPECT_STREQ(lexer.GetTokenText(), "d");
  EXPECT_EQ(lexer.GetLine(), 3);
  // The column starts again at 1 on each line.
  EXPECT_EQ(lexer.GetTokenStart(), 1);

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("BEGIN 3\n", f);
  // A stream must be repositioned between writing and reading; this also puts the lexer at the
  // first byte.
  std::rewind(f);
  KeywordLexer fromFile;
  fromFile.RegisterDefaultTokens();
  fromFile.AttachFile(f);
  fromFile.NextToken(false, true);
  EXPECT_EQ(fromFile.GetTokenCode(), fromFile.beginCode);
  fromFile.NextToken(false, true);
  EXPECT_EQ(fromFile.GetIntValue(), 3);
  fromFile.NextToken(false, true);
  EXPECT_EQ(fromFile.GetTokenCode(), KeywordLexer::kEndOfInput);
  // Closed only after the last token is read, since the lexer reads from this stream; closing also
  // deletes the temporary file.
  std::fclose(f);
}
