#pragma once
// Conversions between the program's UTF-8 texts and the encodings found in stored files:
// UTF-16 (wide strings of archives) and 8-bit "ANSI" text (UTF-8, or Windows-1252 when it is
// not valid UTF-8).
#include <string>

namespace fenrik::text {

bool IsValidUtf8(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// Invalid UTF-8 bytes are read as Windows-1252 characters.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Windows1252ToUtf8(const std::string& text);
// UTF-8 kept as it is; anything else taken as Windows-1252.
std::string AnsiToUtf8(const std::string& text);

}  // namespace fenrik::text
