/*
 * Keeps one report command and its availability test in a single slot, which a later registration
 * replaces as a pair.
 */
#include "mainframe/ui/LibraryReportService.h"

namespace {
// Function-local: the registration runs while the program's globals are being built.
struct Registration {
  LibraryReportCommand command;
  LibraryReportAvailability available;
};
Registration& TheRegistration() {
  static Registration registration;
  return registration;
}
}  // namespace

void SetLibraryReportCommand(LibraryReportCommand command, LibraryReportAvailability available) {
  TheRegistration() = {std::move(command), std::move(available)};
}

const LibraryReportCommand& GetLibraryReportCommand() { return TheRegistration().command; }

bool IsLibraryReportAvailable(int libraryType) {
  const Registration& r = TheRegistration();
  // Calling an empty std::function throws, so both are tested before available runs; with nothing
  // registered the answer is false.
  return r.command && r.available && r.available(libraryType);
}
