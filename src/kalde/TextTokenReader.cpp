/*
 * Splits a text stream into tokens, or takes raw 4-byte numbers from it, one character at a time.
 * BeginTokens sets the modes and clears the pending flags, so it has to run before the first read
 * of each file. The number readers call ReadToken and parse theTokenText, which the next new token
 * overwrites. Between calls, pushedBack makes ReadToken repeat its token and lineEnded makes it
 * report a newline that the previous token consumed.
 */
#include "kalde/TextTokenReader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string theTokenText;
std::ostream* theTokenEcho = nullptr;

namespace {

struct TokenState {
  bool lineMode = false;
  bool binary = false;
  bool pushedBack = false;
  bool lineEnded = false;  // line mode: a token ended at a newline, the next read answers 1
};
TokenState theTokens;

bool IsSeparator(int c) { return c == '\t' || c == ' ' || c == ',' || c == '/' || c == '='; }

// Every character leaves the stream through here, so comments, separators and raw bytes reach the
// echo too.
int Take(std::istream& file) {
  const int c = file.get();
  if (c != std::char_traits<char>::eof() && theTokenEcho) theTokenEcho->put(static_cast<char>(c));
  return c;
}

// Skips a comment whose "{" was taken; false at the end of the file.
bool SkipComment(std::istream& file) {
  for (;;) {
    const int c = Take(file);
    if (c == std::char_traits<char>::eof()) return false;
    if (c == '}') return true;
  }
}

bool ReadRaw(std::istream& file, unsigned char (&bytes)[4]) {
  for (unsigned char& b : bytes) {
    const int c = Take(file);
    if (c == std::char_traits<char>::eof()) return false;
    b = static_cast<unsigned char>(c);
  }
  return true;
}

}  // namespace

void BeginTokens(std::istream& file, bool lineMode, bool binary) {
  theTokens = TokenState{lineMode, binary, false, false};
  if (binary) return;
  // Newlines at the very start are dropped here, since ReadToken would answer 1 for them in line
  // mode. Peeking leaves the first other character in the stream.
  for (int c = file.peek(); c == '\t' || c == '\n' || c == ' ' || c == ',' || c == '/'; c = file.peek()) Take(file);
}

int ReadToken(std::istream& file) {
  // Tested before lineEnded, so a token pushed back at a line end comes again first: after "a" and
  // a newline the reads give 0, then 0 again, then 1.
  if (theTokens.pushedBack) {
    theTokens.pushedBack = false;
    return 0;
  }
  if (theTokens.lineEnded) {
    theTokens.lineEnded = false;
    return 1;
  }
  theTokenText.clear();
  bool started = false;
  for (;;) {
    const int c = Take(file);
    if (c == std::char_traits<char>::eof()) return started ? 0 : 2;
    if (c == '{') {
      // A comment also ends a token: "ab{x}cd" gives "ab", then "cd". A token in front of an
      // unclosed comment is still delivered, and the next read answers 2.
      if (!SkipComment(file)) return started ? 0 : 2;
      if (started) return 0;
      continue;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      if (started) {
        // The newline is already consumed, so line mode has to remember it: "5" and a newline
        // answer 0, then 1.
        theTokens.lineEnded = theTokens.lineMode;
        return 0;
      }
      if (theTokens.lineMode) return 1;
      continue;
    }
    if (IsSeparator(c)) {
      if (started) return 0;
      continue;
    }
    started = true;
    if (theTokenText.size() < kTokenLength) theTokenText += static_cast<char>(c);
  }
}

int ReadIntToken(std::istream& file, int& value) {
  if (theTokens.binary) {
    unsigned char b[4];
    if (!ReadRaw(file, b)) return 3;
    // The bytes are widened to unsigned before the shift, so a high top byte cannot overflow int.
    // Bytes 1, 2, 0, 0 give 1 + 512 = 513.
    value = static_cast<int>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                             (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return 0;
  }
  if (ReadToken(file) != 0) return 3;
  // Like "%d": an optional sign and the digits at the start of the token.
  const char* begin = theTokenText.data();
  const char* end = begin + theTokenText.size();
  // std::from_chars takes a minus sign but no plus. "+12abc" gives 12; a number too large for int
  // answers 3 and leaves value as it was.
  if (begin != end && *begin == '+') ++begin;
  int v = 0;
  const auto parsed = std::from_chars(begin, end, v);
  if (parsed.ec != std::errc()) return 3;
  value = v;
  return 0;
}

int ReadFloatToken(std::istream& file, float& value) {
  if (theTokens.binary) {
    unsigned char b[4];
    if (!ReadRaw(file, b)) return 4;
    const std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    std::memcpy(&value, &bits, sizeof value);
    return 0;
  }
  if (ReadToken(file) != 0) return 4;
  if (theTokenText == "*") return 10;
  // Like "%f": the number at the start of the token, a decimal point whatever the locale.
  const char* begin = theTokenText.data();
  const char* end = begin + theTokenText.size();
  if (begin != end && *begin == '+') ++begin;
  float v = 0;
  const auto parsed = std::from_chars(begin, end, v);
  if (parsed.ec != std::errc()) return 4;
  value = v;
  return 0;
}

int SkipLine(std::istream& file) {
  // In line mode a token that ended at a newline ended its line already.
  if (theTokens.lineEnded) {
    theTokens.lineEnded = false;
    return 0;
  }
  for (;;) {
    const int c = Take(file);
    if (c == std::char_traits<char>::eof()) return 2;
    if (c == '\n') return 0;
    if (c == '{' && !SkipComment(file)) return 2;
  }
}

// Works for the text number readers as well, because they go through ReadToken; the binary ones
// ignore the flag.
void PushBackToken() { theTokens.pushedBack = true; }

bool FileExists(const std::string& name, const std::string& folder) {
  std::error_code ec;
  // With the error code a failed lookup answers false instead of throwing; a directory answers
  // false too.
  return std::filesystem::is_regular_file(folder + name, ec);
}
