#pragma once
// The "Library List" report: a library list as it is shown (its two heading rows, field names
// over unit labels, then the shown texts of its rows) written as a fixed-width text table or as
// CSV. The caller takes the texts and widths from the list.
#include <string>
#include <vector>

struct ListReportColumn {
  std::string heading;  // the field name ("~" separates its lines in the list)
  std::string units;    // the unit label, "" for none
  int pixelWidth = 0;   // the column's width in pixels at 96 dpi
};

struct ListReportTable {
  std::vector<ListReportColumn> columns;
  std::vector<std::vector<std::string>> rows;  // one text per column
};

struct ListReportOptions {
  bool csv = false;
  // Text: a text longer than its column goes on in the same column on the following lines
  // instead of being cut.
  bool wrap = false;
};

// The report's text: every "~" a blank; CSV values between quotes (a quote inside doubled),
// separated by commas; text columns pixel width / 5 characters wide, each text padded to the
// width and one blank. Lines end with CR LF.
std::string ListReportText(const ListReportTable& table, const ListReportOptions& options);

// Writes the report to path; false when the file cannot be written.
bool WriteListReport(const std::string& path, const ListReportTable& table, const ListReportOptions& options);
