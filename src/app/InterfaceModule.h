#pragma once
// The interactive interface as the program loads it: a module of its own (app/ui), loaded only
// when the interactive start-up follows, so that a batch run loads none of the interface's
// libraries. The module's one exported function returns these entry points.

struct InterfaceModule {
  // Creates the widget application, installs the interface's user interface and makes the
  // interface's registrations.
  void (*start)(int& argc, char** argv);
  // Creates and shows the main window, then starts the update check; false when the window
  // could not be created.
  bool (*createMainWindow)();
  // Runs the widget application's event loop until the program is closed.
  void (*run)();
  // Closes the main window, returns to the batch user interface and ends the widget
  // application.
  void (*stop)();
};

// The module's file name (beside the program file in the build tree, in lib/fenrik installed)
// and its exported function.
inline constexpr const char* kInterfaceModuleFileName = "libfenrik_interface.so";
inline constexpr const char* kInterfaceModuleEntryName = "fenrik_interface_module";
using InterfaceModuleEntry = const InterfaceModule* (*)();
