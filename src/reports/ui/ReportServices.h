#pragma once
// The reports' part of the start-up: the report command of the library lists.
#include <cstdint>
#include <vector>

#include "reports/ListReport.h"

class QWidget;
class CLibraryGrid;

void RegisterReportServices();

// The Report command of the library lists: the options dialog, the preview in the report
// viewer (a unique temporary file, removed after use), the file chooser, and the Library List
// report of the list (any list) or the reports of the selected or all records (windows and
// glazing systems).
void RunLibraryReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
                      const std::vector<std::int32_t>& all);

// The Report command of a window or glazing-system editor: the same for the one record it
// shows (the options dialog in its single-record form).
void RunRecordReport(QWidget* owner, int libraryType, std::int32_t id);

// The Library List report's table of a list as it is shown: every column but the last two,
// the field names over the unit labels, the shown texts of all or of the selected rows, and the
// library's default column widths or the widths the columns have in the list.
ListReportTable LibraryListTable(const CLibraryGrid& grid, bool allRecords, bool defaultWidths);
