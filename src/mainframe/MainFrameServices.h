#pragma once
// What grids and record views ask of the main window. The main window registers itself at
// start-up; without one (tests of a lone grid) every call does nothing.
#include <cstdint>

class MainFrameServices {
 public:
  virtual ~MainFrameServices() = default;
  // The selected row of a list changed.
  virtual void SetListSelection(std::int32_t id) = 0;
  // The Detailed View command of the main window.
  virtual void RunDetailedViewCommand() = 0;
  // Shows the list of the current library, selecting recordId; askSave lets the shown record
  // view save or keep its changes first.
  virtual void ShowListView(std::int32_t recordId, bool askSave) = 0;
  virtual void ShowDetailedView(int type, std::int32_t recordId) = 0;
  virtual int GetCurrentLibraryType() const = 0;
};

// The registered main window, or null.
MainFrameServices* GetMainFrameServices();
void SetMainFrameServices(MainFrameServices* services);
