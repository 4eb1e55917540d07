// The header line of a glazing system's averaged-matrix CSV file: any line split into its
// fields, and any texts written into a line and read back as they were (commas of the name as '_').
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "glzsys/CsvHeaderLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fenrik::fuzz::Text(data, size);
  SplitCsvHeaderLine(text);
  // the bytes as name, comment and one path, split at the first two NUL bytes
  std::vector<std::string> parts(3);
  std::size_t part = 0;
  for (char c : text) {
    if (c == '\0' && part < 2) ++part;
    else parts[part] += c;
  }
  const std::string line = FormatCsvHeaderLine(12, parts[0], 2, 1, parts[1], {parts[2]});
  const std::vector<std::string> fields = SplitCsvHeaderLine(line);
  std::string name = parts[0];
  for (char& c : name)
    if (c == ',') c = '_';
  if (fields.size() != 6 || fields[0] != "12" || fields[1] != name || fields[4] != parts[1] || fields[5] != parts[2])
    __builtin_trap();
  return 0;
}
