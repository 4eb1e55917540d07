#pragma once
// What grids and record views ask of the main window. The main window registers itself at
// start-up; without one (tests of a lone grid) every call does nothing.
#include <cstdint>
#include <string>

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
  // The mode pane of the status bar shows "Mode: " and mode.
  virtual void SetModeText(const std::string& /*mode*/) {}
};

// The registered main window, or null.
MainFrameServices* GetMainFrameServices();
void SetMainFrameServices(MainFrameServices* services);

// What the main window asks of the application object above it. The application registers
// its implementation at start-up; without one (tests of the window alone) the main database
// is closed and opened directly.
// The application's Compact Database command (the main window reloads its views after it).
inline constexpr int kCompactDatabaseCommand = 32805;
// Help > About, and the recent files 1 to 16 (entry n is command 57615 + n).
inline constexpr int kAboutCommand = 57664;
inline constexpr int kFirstRecentFileCommand = 57616;
inline constexpr int kLastRecentFileCommand = 57631;

class ApplicationServices {
 public:
  virtual ~ApplicationServices() = default;
  // Runs the closing integrity check, then closes the main database.
  virtual void CloseDatabase() = 0;
  // Opens path as the main database (schema check and upgrade, with its own messages).
  virtual bool OpenMainDatabase(const std::string& path) = 0;
  // Set while another main database is being opened.
  virtual bool IsDatabaseOpening() const = 0;
  virtual void SetDatabaseOpening(bool opening) = 0;
  // The application look (VisualStyle).
  virtual int GetVisualStyle() const = 0;
  virtual void SetVisualStyle(int look) = 0;
  // The program title (the About box's program line).
  virtual std::string GetTitle() const = 0;
  // Commands the application handles itself (Preferences 32780, Tutorials 32898, ...): whether
  // one is available, and running it with the main window as owner.
  virtual bool HasCommand(int /*id*/) const { return false; }
  virtual void RunCommand(int /*id*/) {}
};

ApplicationServices& GetApplicationServices();
// Installs services (not owned; null returns to the direct fallback).
void SetApplicationServices(ApplicationServices* services);
