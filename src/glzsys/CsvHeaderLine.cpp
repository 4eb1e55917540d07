/*
 * Writes a glazing system's header line and splits such a line back into fields. Quoted and the
 * quoted branch of SplitCsvHeaderLine are mirror images, so a change to the escapes in one needs
 * the same change in the other.
 */
#include "glzsys/CsvHeaderLine.h"

#include <algorithm>

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\"\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

bool NeedsQuotes(const std::string& text) { return text.find_first_of(",\"\\\r\n") != std::string::npos; }

}  // namespace

std::string FormatCsvHeaderLine(std::int32_t id, const std::string& name, int layers, int matrixBasis,
                                    const std::string& comment, const std::vector<std::string>& bsdfPaths) {
  std::string safeName = name;
  std::replace(safeName.begin(), safeName.end(), ',', '_');
  std::string line = std::to_string(id) + "," + Quoted(safeName) + "," + std::to_string(layers) + "," +
                     std::to_string(matrixBasis) + "," + Quoted(comment);
  // A path such as C:\a.xml holds a backslash and so is written as "C:\\a.xml"; a.xml goes out
  // bare.
  for (const std::string& path : bsdfPaths) line += "," + (NeedsQuotes(path) ? Quoted(path) : path);
  return line;
}

std::vector<std::string> SplitCsvHeaderLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
          // A doubled quote stands for one quote in the text; a single one ends the field, and
          // whatever follows it up to the next comma is dropped.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        if (c == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          field += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
          continue;
        }
        field += c;
      }
      while (i < line.size() && line[i] != ',') ++i;
    } else {
      const std::size_t comma = line.find(',', i);
      field = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      i = comma == std::string::npos ? line.size() : comma;
    }
    fields.push_back(field);
    // The test comes before the comma is skipped, so a line ending in a comma still yields a last
    // empty field: "a," gives "a" and "". An empty line gives one empty field.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return fields;
}
