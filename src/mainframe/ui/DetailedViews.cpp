/*
 * Maps each library type to the factory that builds its detailed view, in one process-wide table
 * that registration fills and view creation searches.
 */
#include "mainframe/ui/DetailedViews.h"

#include <map>

#include "mainframe/LibraryTableInfo.h"

namespace {
// Built on first use, so a registration made during static initialisation finds the table ready.
std::map<int, DetailedViewFactory>& Factories() {
  static std::map<int, DetailedViewFactory> factories;
  return factories;
}
}  // namespace

void RegisterDetailedView(int type, DetailedViewFactory factory) { Factories()[type] = std::move(factory); }
void UnregisterDetailedView(int type) { Factories().erase(type); }
bool HasDetailedView(int type) { return Factories().count(type) != 0; }
// A snapshot by value: later registrations don't alter it, and restoring it drops types added
// since.
std::map<int, DetailedViewFactory> DetailedViewRegistrations() { return Factories(); }
void RestoreDetailedViewRegistrations(std::map<int, DetailedViewFactory> registrations) {
  Factories() = std::move(registrations);
}

// Null when the type has no factory.
CF5DaoRecordView* CreateDetailedView(int type, QWidget* parent) {
  auto it = Factories().find(type);
  return it == Factories().end() ? nullptr : it->second(parent);
}

std::string NoDetailedViewText(int type) {
  return "The detailed view of the " + LibraryName(type) + " library is not available in this version.";
}
