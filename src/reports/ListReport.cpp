#include "reports/ListReport.h"

#include <algorithm>
#include <cstdio>

#include "reports/ReportFile.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

constexpr int kMaxPadding = 100;  // blanks of one padding run at most

std::string Clean(std::string text) {
  std::replace(text.begin(), text.end(), '~', ' ');
  // A line end inside a value would start a new row of the report.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    for (char c : Clean(cells[i])) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

// One row of the text table: each text in its column; with wrap the rest of a text too long for
// its column goes on in that column on the next lines, the other columns blank there.
std::string TextRow(const std::vector<std::string>& cells, const std::vector<int>& widths, bool wrap) {
  std::vector<std::string> rest;
  for (const std::string& cell : cells) rest.push_back(Clean(cell));
  std::string out;
  bool more = true;
  while (more) {
    more = false;
    std::string line;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const int width = std::max(widths[c], 0);
      const std::string text = c < rest.size() ? rest[c] : std::string();
      const int length = TextLength(text);
      if (length <= width) {
        line += text + std::string(static_cast<std::size_t>(std::min(width - length + 1, kMaxPadding)), ' ');
        if (c < rest.size()) rest[c].clear();
      } else {
        // With wrap the text is cut at a word's end, the rest going on on the next line.
        const auto [first, next] = wrap ? WrapAtWordEnd(text, width) : std::pair{text, std::string()};
        line += FitText(first, width) + " ";
        rest[c] = next;
        if (!rest[c].empty()) more = true;
      }
    }
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

std::string ListReportText(const ListReportTable& table, const ListReportOptions& options) {
  std::vector<std::string> headings, units;
  std::vector<int> widths;
  for (const ListReportColumn& c : table.columns) {
    headings.push_back(c.heading);
    units.push_back(c.units);
    widths.push_back(c.pixelWidth / 5);
  }
  std::string out;
  const auto row = [&](const std::vector<std::string>& cells) {
    out += options.csv ? CsvLine(cells) : TextRow(cells, widths, options.wrap);
  };
  row(headings);
  row(units);
  for (const std::vector<std::string>& r : table.rows) row(r);
  return out;
}

bool WriteListReport(const std::string& path, const ListReportTable& table, const ListReportOptions& options) {
  std::FILE* file = OpenOutputFile(path, "wb");
  if (!file) return false;
  const std::string text = ListReportText(table, options);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}
