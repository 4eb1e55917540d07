#pragma once
// The lines of a text, as a file written with either line end holds them.
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The lines of text, each without its line end ("\n" or "\r\n").
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace testing_support
