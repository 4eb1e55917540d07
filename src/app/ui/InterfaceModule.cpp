// The interface module's entry points: the widget application, the Qt user interface, the
// interface's registrations and the main window, for the program's core library to call when
// the interactive start-up follows.
#include "app/InterfaceModule.h"

#include <QApplication>
#include <clocale>
#include <exception>
#include <memory>
#include <string>

#include "app/F5App.h"
#include "app/ui/InterfaceServices.h"
#include "base/MessageRoutines.h"
#include "base/LogFile.h"
#include "base/UserInterface.h"
#include "base/ui/QtUserInterface.h"
#include "base/ui/UiUtilities.h"
#include "base/Utilities.h"
#include "mainframe/ui/InteractiveStartUp.h"
#include "mainframe/ui/MainFrame.h"

namespace {

// The widget application. A command whose error no handler of its own caught (the database
// refusing a write, say) ends there, said to the user, and never reaches the event loop,
// which would end the program with every unsaved change.
class CommandGuardApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      Refused(e.what());
    } catch (...) {
      Refused("an unknown error");
    }
    return false;
  }

 private:
  static void Refused(const std::string& why) {
    const std::string text = "The command was not carried out: " + why;
    AddInfoToDefaultLog(text);
    try {
      ShowMessageText(text);
    } catch (...) {
    }
  }
};

std::unique_ptr<QApplication> app;
std::unique_ptr<QtUserInterface> ui;
std::unique_ptr<CMainFrame> mainFrame;

void Start(int& argc, char** argv) {
  // The interface's own profile data (window layout, recent files) lives under the maker's name.
  QCoreApplication::setOrganizationName(QStringLiteral("VARN"));
  QCoreApplication::setApplicationName(QStringLiteral("FENRIK"));
  app = std::make_unique<CommandGuardApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ui = std::make_unique<QtUserInterface>();
  InstallUserInterface(ui.get());
  // Every long run (an editor's or a list's calculation, a generator's wait) hands the waiting
  // events back between its steps, so its progress is drawn and its Cancel taken from whatever
  // window started it.
  InstallQtMessagePump();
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
  SetMessagePump(nullptr);
  InstallUserInterface(nullptr);
  ui.reset();
  app.reset();
}

constexpr InterfaceModule kModule{&Start, &CreateMainFrame, &Run, &Stop};
}  // namespace

extern "C" const InterfaceModule* fenrik_interface_module() { return &kModule; }
