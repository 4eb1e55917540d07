#pragma once
// The reports' part of the start-up: the report command of the library lists.
#include <cstdint>
#include <vector>

class QWidget;

void RegisterReportServices();

// The Report command of the Window and Glazing System lists: the options dialog, the preview
// in the report viewer (a unique temporary file, removed after use), the file chooser and the
// reports of the selected or all records.
void RunLibraryReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
                      const std::vector<std::int32_t>& all);

// The Report command of a window or glazing-system editor: the same for the one record it
// shows (the options dialog in its single-record form).
void RunRecordReport(QWidget* owner, int libraryType, std::int32_t id);
