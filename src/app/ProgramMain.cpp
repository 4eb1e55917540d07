// The program for batch and interactive use. A command line runs without Qt; the interface
// module is loaded and the widget application created only when the interactive start-up
// follows.
#include "app/ProgramMain.h"

#include <dlfcn.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/F5App.h"
#include "app/InterfaceModule.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "platform/paths/Paths.h"

namespace {
bool DisplayAvailable() {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The interface module's entry points; null with the reason in problem when it cannot be
// loaded. The module stays loaded until the process ends.
const InterfaceModule* LoadInterfaceModule(std::string& problem) {
  const std::string file = fenrik::paths::PrivateLibraryFile(kInterfaceModuleFileName).string();
  void* handle = file.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* reason = handle ? nullptr : dlerror();
  InterfaceModuleEntry entry = nullptr;
  if (handle) {
    entry = reinterpret_cast<InterfaceModuleEntry>(dlsym(handle, kInterfaceModuleEntryName));
    if (!entry) reason = dlerror();
  }
  const InterfaceModule* module = entry ? entry() : nullptr;
  if (!module) {
    problem = "the interface module \"" + (file.empty() ? std::string(kInterfaceModuleFileName) : file) +
              "\" could not be loaded (" + (reason ? reason : "the program file is unknown") + ").";
    AddInfoToDefaultLog("The interactive start-up cannot run: " + problem);
  }
  return module;
}
}  // namespace

int RunProgram(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG and is refused by name as on a
  // full disk, instead of the signal ending the program part-way with its temporary files left.
  std::signal(SIGXFSZ, SIG_IGN);
  // The help is printed before anything is read, opened or shown.
  if (AsksForCommandLineHelp(std::vector<std::string>(argv, argv + argc))) {
    std::fputs(CommandLineHelpText().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  theApp.SetArguments(std::vector<std::string>(argv, argv + argc));
  const InterfaceModule* gui = nullptr;
  bool guiStarted = false;
  const auto startGui = [&]() -> bool {
    if (guiStarted) return true;
    if (!DisplayAvailable() || !theApp.m_interactiveStartUpRefusal.empty()) return false;
    gui = LoadInterfaceModule(theApp.m_interactiveStartUpRefusal);
    if (!gui) return false;
    // The module's start sets the decimal point back after the widget application took the
    // user's locale.
    gui->start(argc, argv);
    guiStarted = true;
    return true;
  };

  if (argc <= 1 && !startGui() && !theApp.m_interactiveStartUpRefusal.empty()) {
    // Nothing has started yet: the program ends with the reason.
    ShowMessage("FENRIK cannot start: " + theApp.m_interactiveStartUpRefusal, "FENRIK");
    return kStartUpFailedExitCode;
  }
  // The user's locale, as the widget application takes it for the C library; numbers in files,
  // settings and SQL are always written and read with a decimal point.
  if (!guiStarted) std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  theApp.m_beforeInteractiveStartUp = startGui;
  theApp.m_createMainWindow = [&]() -> bool { return gui && gui->createMainWindow(); };

  // The start-up goes on into the event loop only once the main window is open.
  if (theApp.InitInstance() && guiStarted) gui->run();
  const int exitInstanceResult = theApp.ExitInstance();
  const int code = theApp.GetProcessExitCode(exitInstanceResult);

  if (guiStarted) gui->stop();
  return code;
}
