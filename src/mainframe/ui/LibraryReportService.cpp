#include "mainframe/ui/LibraryReportService.h"

namespace {
LibraryReportCommand theCommand;
LibraryReportAvailability theAvailability;
}  // namespace

void SetLibraryReportCommand(LibraryReportCommand command, LibraryReportAvailability available) {
  theCommand = std::move(command);
  theAvailability = std::move(available);
}

const LibraryReportCommand& GetLibraryReportCommand() { return theCommand; }

bool IsLibraryReportAvailable(int libraryType) { return theCommand && theAvailability && theAvailability(libraryType); }
