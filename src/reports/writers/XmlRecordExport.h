#pragma once
// The XML export of library records: whole windows or whole glazing systems of the main
// database into one XML file, each record followed by the records it is built from (a window
// with its lite, divider and frame rows and their glazing systems, frames and dividers; a
// glazing system with its layer, shade and gap rows and their glasses, shading layers, shade
// materials and gases). Every row is written as stored, one element per column.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ExportTableInfo {
  std::string tableName;
  std::string idField;      // column handed down to the children as their key
  std::string parentField;  // column holding the parent's key; empty: looked up by ID
  std::vector<std::string> children;
};

bool IsExportTable(const std::string& table);
ExportTableInfo GetExportTableInfo(const std::string& table);

struct XmlExportRequest {
  std::string table;   // as given on the command line
  std::string output;  // file path
  std::int32_t idStart = 1;
  std::int32_t exportIdStart = 1;
  std::int32_t exportIdStop = 2147483647;
  std::vector<std::int32_t> ids;  // a non-empty list replaces the range
  bool verbose = false;
};

// The export run of the -DBExportXML switch. Messages go to the collected messages. Returns
// false when the table could not be exported (no table name, no such table, not a table of the
// export, a file that cannot be written, a record that could not be read).
bool exportTableToXml(const XmlExportRequest& request);

// One window (every chromogenic state row: chromicsIndex) or glazing system with what it is
// built from; false when it is not found.
bool exportWindow(std::FILE* file, std::int32_t id, int chromicsIndex = 0);
bool exportGlzSys(std::FILE* file, std::int32_t id, int chromicsIndex = 0);
