#pragma once
// The token reader of the model code's text library files. One reader at a time: its state
// (modes, the pushed-back token, the end of a line, the token buffer) is program-wide.
//   - Text between "{" and "}" is a comment; tab, space, ",", "/" and "=" separate tokens; a
//     newline ends a token and, in line mode, the line: a line end met before any character of
//     a token answers 1 (in line mode).
//   - ReadToken answers 0 with a token in theTokenText (at most kTokenLength characters, the
//     rest of a longer token is read and dropped), 1 at a line end (line mode), 2 at the end
//     of the file.
//   - In binary mode the number readers take 4 raw little-endian bytes instead of a token.
#include <istream>
#include <ostream>
#include <string>

inline constexpr std::size_t kTokenLength = 80;

extern std::string theTokenText;
// When set, every character the reader takes from a file is copied here.
extern std::ostream* theTokenEcho;

void BeginTokens(std::istream& file, bool lineMode, bool binary);
int ReadToken(std::istream& file);
// 0 and the value; 3 (int) or 4 (float) when no number could be read; 10 for the float
// token "*".
int ReadIntToken(std::istream& file, int& value);
int ReadFloatToken(std::istream& file, float& value);
// Skips the file up to and with the next newline (a comment that starts before it is skipped
// whole); in line mode nothing when the last token ended its line. 2 at the end of the file,
// else 0.
int SkipLine(std::istream& file);
// The next ReadToken answers 0 at once with the token it read last.
void PushBackToken();
// A file named folder followed by name (nothing put between them) exists.
bool FileExists(const std::string& name, const std::string& folder);
