#pragma once
// Splits a text (an open file or a zero-terminated string) into tokens: words, integer and real
// numbers, registered keywords and registered single characters, with line and column positions.
// Every token is bounded: at most kMaxTokenLength characters are stored, and a word, number or
// line that is longer is read whole but gives the error code (its first characters are kept).
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class KeywordLexer {
 public:
  static constexpr int kWord = 5000;
  static constexpr int kReal = 5001;
  static constexpr int kInteger = 5002;
  static constexpr int kError = 6000;
  static constexpr int kEndOfInput = 6001;
  static constexpr int kEndOfLine = 6003;
  static constexpr unsigned kMaxTokenLength = 255;

  KeywordLexer();
  KeywordLexer(const KeywordLexer&) = delete;
  KeywordLexer& operator=(const KeywordLexer&) = delete;

  void Reset();
  // The lexer neither opens nor closes the file; the text must outlive the reading.
  void AttachFile(std::FILE* file);
  void AttachText(const char* text);
  int AddKeyword(const char* word);
  int AddCharToken(char c);
  void RegisterDefaultTokens();

  void NextToken(bool printableWords, bool newlinesAreBlank);
  void ReadLine();
  void SkipLines(int n);
  void PushBack();
  void SetColumn(int value) { column = value; }
  void MatchKeyword(const char* word, int code);
  void MatchCharToken(char c, int code);
  // Reads the file "junk" of the working folder token by token (a developer check).
  void ScanSelfTest();

  const char* GetTokenText() const { return tokenText; }
  unsigned GetTokenLength() const { return tokenLength; }
  int GetTokenCode() const { return tokenCode; }
  int GetIntValue() const { return intValue; }
  double GetRealValue() const { return realValue; }
  int GetLine() const { return line; }
  int GetColumn() const { return column; }
  int GetTokenStart() const { return tokenStart; }
  int GetTokenEnd() const { return tokenEnd; }

  int beginCode = 0, endCode = 0, varCode = 0, commaCode = 0, semicolonCode = 0, periodCode = 0;

 private:
  static constexpr unsigned char kEnd = 0xFF;
  unsigned char Advance();
  unsigned char TakeChar();
  // Appends c when there is room; counts the characters that did not fit.
  void Store(unsigned char c);
  std::string UpperText() const;
  void MatchKeywords();
  void SetNumberValues();

  std::FILE* file = nullptr;
  const char* text = nullptr;
  std::int32_t position = 0;
  std::vector<std::pair<char, int>> charTokens;
  std::vector<std::pair<std::string, int>> keywords;
  std::int32_t lastCode = 0;
  unsigned char current = 0;
  unsigned char pushedBack = 0;
  std::int32_t hasPushedBack = 0;
  std::uint32_t tokenLength = 0;
  std::uint32_t overflow = 0;  // characters of the token that did not fit
  std::int32_t column = 0;
  std::int32_t tokenStart = 1, tokenEnd = 1;
  std::int32_t tokenCode = 0;
  char tokenText[kMaxTokenLength + 1] = {};
  std::int32_t intValue = 0;
  double realValue = 0;
  std::int32_t line = 1;
};
