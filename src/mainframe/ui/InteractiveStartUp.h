#pragma once
// The interactive half of start-up once the main database is open: the main window on the
// Window library, the splash dialog and the first title.
#include <memory>

class CMainFrame;

// Creates and shows the main window; null when it cannot be created. showSplash runs the
// splash dialog (three seconds or OK) before the title is set.
std::unique_ptr<CMainFrame> CreateMainWindow(bool showSplash);
