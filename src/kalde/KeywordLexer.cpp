#include "kalde/KeywordLexer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// The classes of the C locale, fixed here so that the program's locale cannot change them.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool StartsWord(unsigned char c) { return IsLetter(c) || c == '_' || c == '~' || c == '$'; }
bool ContinuesIdentifier(unsigned char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '%' || c == '.' || c == '/' || c == '~';
}
bool StartsNumber(unsigned char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }
}  // namespace

KeywordLexer::KeywordLexer() = default;

void KeywordLexer::Reset() {
  file = nullptr;
  text = nullptr;
  position = 0;
  charTokens.clear();
  keywords.clear();
  lastCode = 0;
  current = 0;
  pushedBack = 0;
  hasPushedBack = 0;
  tokenLength = 0;
  overflow = 0;
  column = 0;
  tokenStart = tokenEnd = 1;
  tokenCode = 0;
  tokenText[0] = 0;
  intValue = 0;
  realValue = 0;
  line = 1;
  beginCode = endCode = varCode = commaCode = semicolonCode = periodCode = 0;
}

void KeywordLexer::AttachFile(std::FILE* f) {
  file = f;
  text = nullptr;
  hasPushedBack = 0;  // a character of the previous source does not leak into this one
  position = 0;
  column = 0;
}

void KeywordLexer::AttachText(const char* t) {
  text = t;
  file = nullptr;
  hasPushedBack = 0;  // a character of the previous source does not leak into this one
  position = 0;
  column = 0;
}

int KeywordLexer::AddKeyword(const char* word) {
  keywords.emplace_back(word ? word : "", ++lastCode);
  return lastCode;
}

int KeywordLexer::AddCharToken(char c) {
  charTokens.emplace_back(c, ++lastCode);
  return lastCode;
}

void KeywordLexer::RegisterDefaultTokens() {
  beginCode = AddKeyword("BEGIN");
  endCode = AddKeyword("END");
  varCode = AddKeyword("VAR");
  commaCode = AddCharToken(',');
  semicolonCode = AddCharToken(';');
  periodCode = AddCharToken('.');
}

unsigned char KeywordLexer::Advance() {
  unsigned char c = kEnd;
  if (file) {
    const int r = std::fgetc(file);
    c = r == EOF ? kEnd : static_cast<unsigned char>(r);
  } else if (text) {
    c = static_cast<unsigned char>(text[position]);
    if (c == 0)
      c = kEnd;  // the end repeats: position stays on the terminator
    else
      ++position;
  }
  ++column;
  current = c;
  return c;
}

void KeywordLexer::PushBack() {
  pushedBack = current;
  --column;
  hasPushedBack = 1;
}

void KeywordLexer::Store(unsigned char c) {
  if (tokenLength < kMaxTokenLength) {
    tokenText[tokenLength++] = static_cast<char>(c);
    tokenText[tokenLength] = 0;
  } else {
    ++overflow;
  }
}

std::string KeywordLexer::UpperText() const {
  std::string upper(tokenText, tokenLength);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

void KeywordLexer::MatchKeywords() {
  const std::string upper = UpperText();
  for (const auto& [word, code] : keywords)
    if (upper == word) tokenCode = code;
}

void KeywordLexer::MatchKeyword(const char* word, int code) {
  if (word && UpperText() == word) tokenCode = code;
}

void KeywordLexer::MatchCharToken(char c, int code) {
  if (UpperText() == std::string(1, c)) tokenCode = code;
}

void KeywordLexer::SetNumberValues() {
  // A "D" exponent (1.D2) is read as "E", so the value is the one written.
  char buffer[kMaxTokenLength + 1];
  std::memcpy(buffer, tokenText, tokenLength + 1);
  for (unsigned i = 0; i < tokenLength; ++i)
    if (buffer[i] == 'D') buffer[i] = 'E';
  errno = 0;
  const long long whole = std::strtoll(buffer, nullptr, 10);
  const bool wholeFits = errno != ERANGE && whole >= INT_MIN && whole <= INT_MAX;
  intValue = wholeFits ? static_cast<std::int32_t>(whole) : (whole < 0 ? INT_MIN : INT_MAX);
  realValue = std::strtod(buffer, nullptr);
  // A number that its type cannot hold is an error, never a wrong value.
  if (tokenCode == kInteger && !wholeFits) tokenCode = kError;
  if (tokenCode == kReal && std::isinf(realValue)) tokenCode = kError;
}

void KeywordLexer::NextToken(bool printableWords, bool newlinesAreBlank) {
  tokenLength = 0;
  overflow = 0;
  tokenText[0] = 0;
  unsigned char c = '\n';
  if (hasPushedBack) {
    c = pushedBack;
    ++column;
    hasPushedBack = 0;
    if (c == '\n') {
      ++line;
      column = 0;
    }
  }
  while (IsSpace(c) || c == ',') {
    c = Advance();
    if (c == '\n') {
      ++line;
      column = 0;
      if (!newlinesAreBlank) {
        tokenCode = kEndOfLine;
        return;
      }
    }
  }
  current = c;

  if (StartsWord(c)) {
    do {
      Store(c);
      c = Advance();
    } while (printableWords ? IsPrintable(c) : ContinuesIdentifier(c));
    PushBack();
    tokenCode = kWord;
    if (overflow)
      tokenCode = kError;
    else
      MatchKeywords();
  } else if (StartsNumber(c)) {
    bool leadingPoint = c == '.';
    do {
      Store(c);
      c = Advance();
    } while (IsDigit(c));
    leadingPoint = leadingPoint && tokenLength > 1;
    // A number that starts with "." and a digit is real (.5 is one half, not the integer 0).
    tokenCode = leadingPoint ? kReal : kInteger;
    bool point = leadingPoint;
    if (c == '.' || c == 'e' || c == 'E' || leadingPoint) {
      tokenCode = kReal;
      if (c == '.' && !leadingPoint) {
        point = true;
        do {
          Store(c);
          c = Advance();
        } while (IsDigit(c));
      }
      if (c == 'e' || c == 'E' || (point && c == 'D')) {
        Store(c);
        c = Advance();
        if (c == '+' || c == '-') {
          Store(c);
          c = Advance();
        }
        if (!IsDigit(c)) tokenCode = kError;
        while (IsDigit(c)) {
          Store(c);
          c = Advance();
        }
      }
    }
    PushBack();
    if (tokenCode != kError) SetNumberValues();
    if (overflow) {
      tokenCode = kError;
      intValue = 0;
      realValue = 0;
    }
  } else if (c == kEnd) {
    std::strcpy(tokenText, "** EOF **");
    tokenLength = 9;
    tokenCode = kEndOfInput;
    tokenStart = tokenEnd = column;
    return;
  } else if (!IsPrintable(c)) {
    std::strcpy(tokenText, "** BAD CHAR **");
    tokenLength = 14;
    tokenCode = kError;
    tokenStart = tokenEnd = column;
    return;
  } else {
    Store(c);
    // A printable character that is not registered is an error rather than a token that
    // keeps the previous token's code.
    tokenCode = kError;
    for (const auto& [ch, code] : charTokens)
      if (static_cast<unsigned char>(ch) == c) tokenCode = code;
    tokenStart = tokenEnd = column;
    return;
  }
  tokenEnd = column;
  tokenStart = tokenEnd - static_cast<std::int32_t>(tokenLength + overflow) + 1;
}

void KeywordLexer::ReadLine() {
  // Finish the current line.
  if (hasPushedBack && pushedBack == '\n') {
    hasPushedBack = 0;
    ++line;
    column = 0;
  } else {
    unsigned char c = TakeChar();
    while (c != '\n' && c != kEnd) c = Advance();
    if (c == '\n') {
      ++line;
      column = 0;
    }
  }
  // Read the next one.
  tokenLength = 0;
  overflow = 0;
  tokenText[0] = 0;
  unsigned char c = Advance();
  while (c != '\n' && c != kEnd) {
    Store(c);
    c = Advance();
  }
  column = 0;
  if (c == '\n') {
    pushedBack = c;
    hasPushedBack = 1;
  }
  // A line that is no keyword reads as a word, so it never keeps the previous token's code.
  tokenCode = overflow ? kError : kWord;
  if (!overflow) MatchKeywords();
}

// The character held back, else the next one of the source.
unsigned char KeywordLexer::TakeChar() {
  if (!hasPushedBack) return Advance();
  hasPushedBack = 0;
  ++column;
  return pushedBack;
}

void KeywordLexer::SkipLines(int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char c = TakeChar();
    while (c != '\n' && c != kEnd) c = Advance();
    if (c == kEnd) return;
    ++line;
    column = 0;
  }
}

void KeywordLexer::ScanSelfTest() {
  std::FILE* f = std::fopen("junk", "rb");
  if (!f) return;
  AttachFile(f);
  do {
    NextToken(false, true);
  } while (tokenCode != kEndOfInput);
  std::fclose(f);
  file = nullptr;
}
