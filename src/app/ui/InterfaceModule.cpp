// The interface module's entry points: the widget application, the Qt user interface, the
// interface's registrations and the main window, for the program's core library to call when
// the interactive start-up follows.
#include "app/InterfaceModule.h"

#include <QApplication>
#include <clocale>
#include <memory>

#include "app/F5App.h"
#include "app/ui/InterfaceServices.h"
#include "base/UserInterface.h"
#include "base/ui/QtUserInterface.h"
#include "mainframe/ui/InteractiveStartUp.h"
#include "mainframe/ui/MainFrame.h"

namespace {
std::unique_ptr<QApplication> app;
std::unique_ptr<QtUserInterface> ui;
std::unique_ptr<CMainFrame> mainFrame;

void Start(int& argc, char** argv) {
  // The interface's own profile data (window layout, recent files) lives under the maker's name.
  QCoreApplication::setOrganizationName(QStringLiteral("VARN"));
  QCoreApplication::setApplicationName(QStringLiteral("FENRIK"));
  app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ui = std::make_unique<QtUserInterface>();
  InstallUserInterface(ui.get());
  RegisterInterfaceServices();
}

bool CreateMainFrame() {
  mainFrame = CreateMainWindow(true);
  if (!mainFrame) return false;
  theApp.StartAutomaticUpdateCheck();
  return true;
}

void Run() { QApplication::exec(); }

void Stop() {
  mainFrame.reset();
  InstallUserInterface(nullptr);
  ui.reset();
  app.reset();
}

constexpr InterfaceModule kModule{&Start, &CreateMainFrame, &Run, &Stop};
}  // namespace

extern "C" const InterfaceModule* fenrik_interface_module() { return &kModule; }
