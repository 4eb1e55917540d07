// The program file, for batch and interactive use. A command line runs without a display
// (a core application object only); the widget application is created only when the
// interactive start-up follows.
#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/F5App.h"
#include "base/UserInterface.h"
#include "base/ui/QtUserInterface.h"
#include "mainframe/ui/InteractiveStartUp.h"
#include "mainframe/ui/MainFrame.h"

namespace {
bool DisplayAvailable() {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}
}  // namespace

int main(int argc, char** argv) {
  theApp.SetArguments(std::vector<std::string>(argv, argv + argc));
  // The interface's own profile data (window layout, recent files) lives under the maker's name.
  QCoreApplication::setOrganizationName(QStringLiteral("VARN"));
  QCoreApplication::setApplicationName(QStringLiteral("FENRIK"));

  std::unique_ptr<QCoreApplication> app;
  std::unique_ptr<QtUserInterface> ui;
  const auto startGui = [&]() -> bool {
    if (qobject_cast<QApplication*>(app.get())) return true;
    if (!DisplayAvailable()) return false;
    app.reset();
    app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ui = std::make_unique<QtUserInterface>();
    InstallUserInterface(ui.get());
    return true;
  };

  if (argc > 1) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  } else if (!startGui()) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  // Qt takes the user's locale for the C library as well; numbers in files, settings and SQL
  // are always written and read with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  theApp.m_beforeInteractiveStartUp = startGui;
  std::unique_ptr<CMainFrame> mainFrame;
  theApp.m_createMainWindow = [&]() -> bool {
    mainFrame = CreateMainWindow(true);
    return mainFrame != nullptr;
  };

  if (theApp.InitInstance()) app->exec();
  const int exitInstanceResult = theApp.ExitInstance();
  const int code = theApp.GetProcessExitCode(exitInstanceResult);

  mainFrame.reset();
  InstallUserInterface(nullptr);
  ui.reset();
  app.reset();
  return code;
}
