#pragma once
// The report command of the library lists. The reports subsystem, which stands above the
// lists, registers it at start-up; without one the lists' Report button stays disabled.
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// (owner, library type, IDs of the selected rows, IDs of all rows in grid order).
using LibraryReportCommand =
    std::function<void(QWidget*, int, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&)>;
// Whether the registered command reports records of that library type.
using LibraryReportAvailability = std::function<bool(int)>;

void SetLibraryReportCommand(LibraryReportCommand command, LibraryReportAvailability available);
const LibraryReportCommand& GetLibraryReportCommand();
bool IsLibraryReportAvailable(int libraryType);
