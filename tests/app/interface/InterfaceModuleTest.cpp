// The program file, the core library and the interface module: a batch run loads none of the
// interface's libraries, an interactive start-up without the module says why and ends, and the
// module, once started, works on the core's one copy of each program-wide object.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../startup/ProgramRunner.h"
#include "../startup/TestFolders.h"
#include "app/F5App.h"
#include "app/InterfaceModule.h"
#include "CellularShadeXml.h"
#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/RegistryAccess.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "mainframe/MainFrameServices.h"
#include "shading/generation/LvxScat.h"
#include "shading/generation/LvxScatWithProgressBar.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {

// The base names of the files the loader opened, from the LD_DEBUG=files output files below
// folder whose names start with "ld".
std::set<std::string> LoadedFiles(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    std::istringstream text(ReadFile(entry.path()));
    for (std::string line; std::getline(text, line);) {
      const auto at = line.find("file=");
      if (at == std::string::npos) continue;
      const std::string name = line.substr(at + 5, line.find_first_of(" \t[", at + 5) - at - 5);
      files.insert(fs::path(name).filename().string());
    }
  }
  return files;
}

// The symbols file defines with an nm type among types, read with nm's options.
std::set<std::string> Definitions(const std::string& options, const std::string& file, const std::string& types) {
  std::set<std::string> names;
  FILE* out = popen(("nm --defined-only " + options + " '" + file + "'").c_str(), "r");
  if (!out) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) {
    std::istringstream fields(line);
    std::string address, type, symbol;
    if (fields >> address >> type >> symbol && type.size() == 1 && types.find(type[0]) != std::string::npos)
      names.insert(symbol);
  }
  pclose(out);
  return names;
}

class InterfaceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::PointFoldersAt(root.path()); }
  TempFolder root;
};

}  // namespace

// With a display at hand too, a batch run (the calculations on a library, or no work at all)
// loads the core library and none of Qt's, the widget, graphics or window-system libraries.
TEST_F(InterfaceModuleTest, ABatchRunLoadsNoneOfTheInterfacesLibraries) {
  // A run without a display creates the default library, the one the batch runs then use.
  ASSERT_EQ(RunProgram(F7_PROGRAM, {}, root.path(), {}).exitCode, 3);
  const std::string library = (root.path() / "programdata" / "f7.mdb").string();
  ASSERT_TRUE(fs::is_regular_file(library));

  const std::vector<std::vector<std::string>> commandLines = {
      {"-exit"},
      {"-db", library, "-calcGlz", "-exit"},
      {"-db", library, "-calcWin", "-exit"},
      {"-db", library, "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "3", "-Output",
       (root.path() / "report.txt").string(), "-exit"},
  };
  const std::vector<std::string> interfaceLibraries = {
      "libfenrik_interface", "libQt6", "libicu", "libglib", "libQCustomPlot", "libX11",
      "libxcb",              "libGL",  "libOpenGL", "libEGL", "libfontconfig", "libfreetype"};
  for (const auto& args : commandLines) {
    const fs::path folder = root.path() / ("run" + std::to_string(&args - commandLines.data()));
    fs::create_directories(folder);
    const RunResult run = RunProgram(F7_PROGRAM, args, folder,
                               {{"QT_QPA_PLATFORM", "offscreen"}, {"LD_DEBUG", "files"},
                                {"LD_DEBUG_OUTPUT", (folder / "ld").string()}});
    EXPECT_LE(run.exitCode, 1) << args[0] << " " << args.back() << "\n" << run.errors;
    const std::set<std::string> loaded = LoadedFiles(folder);
    EXPECT_TRUE(loaded.count("libfenrik_core.so")) << "the loader's output was not read";
    for (const std::string& file : loaded)
      for (const std::string& name : interfaceLibraries)
        EXPECT_NE(file.rfind(name, 0), 0u) << args[args.size() > 2 ? 2 : 0] << " loaded " << file;
  }
}

// A program file with no interface module beside it, or with a file there that is no library:
// the interactive start-up names the file and the loader's reason and ends with an error, while
// a batch run is not affected.
TEST_F(InterfaceModuleTest, WithoutItsModuleTheInteractiveStartUpSaysWhyAndEnds) {
  struct Case {
    const char* what;
    const char* moduleContent;  // nullptr: no file
    const char* reason;
  };
  const Case cases[] = {{"no module", nullptr, "No such file or directory"},
                        {"not a library", "no library\n", "libfenrik_interface.so"}};
  for (const Case& c : cases) {
    const fs::path bin = root.path() / (std::string("bin-") + (c.moduleContent ? "file" : "none"));
    fs::create_directories(bin);
    fs::copy_file(F7_PROGRAM, bin / "f7");
    const fs::path module = bin / kInterfaceModuleFileName;
    if (c.moduleContent) WriteFile(module, c.moduleContent);

    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-log", "run.log"}}) {
      const RunResult run = RunProgram(bin / "f7", args, bin, {{"QT_QPA_PLATFORM", "offscreen"}});
      EXPECT_EQ(run.exitCode, kStartUpFailedExitCode) << c.what << "\n" << run.errors;
      EXPECT_NE(run.errors.find("\"" + module.string() + "\" could not be loaded"), std::string::npos)
          << c.what << "\n" << run.errors;
      EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.what << "\n" << run.errors;
      EXPECT_EQ(run.errors.find("no display is available"), std::string::npos) << c.what << "\n" << run.errors;
    }
    const RunResult batch = RunProgram(bin / "f7", {"-exit"}, bin, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(batch.exitCode, 0) << c.what << "\n" << batch.errors;
  }
}

// The module, loaded into a process of the core library and started, reaches the core's
// objects and no copies of its own: its user interface is the one the core's code uses, its
// main-window services read the core's application object, the seam it fills (a
// function-local object of the core) is the one the core reads, and the objects of headers
// both include are the core's.
TEST_F(InterfaceModuleTest, TheModulesStartAndTheProgramShareOneCopyOfEachGlobal) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UserInterface* batchInterface = &GetUserInterface();
  // The core's own reading of the installation's GUID is a plain function; the module's is not.
  using ReadGuid = std::optional<std::vector<std::uint8_t>> (*)();
  ASSERT_NE(GetUpdaterRegistryServices().readInstallationGuid.target<ReadGuid>(), nullptr);

  void* handle = dlopen(INTERFACE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto entry = reinterpret_cast<InterfaceModuleEntry>(dlsym(handle, kInterfaceModuleEntryName));
  ASSERT_NE(entry, nullptr) << dlerror();
  const InterfaceModule* module = entry();
  ASSERT_NE(module, nullptr);
  int argc = 1;
  char name[] = "f7";
  char* argv[] = {name, nullptr};
  module->start(argc, argv);

  EXPECT_NE(&GetUserInterface(), batchInterface);
  // The main window's services live in the module alone; what they read is the core's object.
  using ServicesFunction = ApplicationServices& (*)();
  const auto services = reinterpret_cast<ServicesFunction>(dlsym(handle, "_Z22GetApplicationServicesv"));
  ASSERT_NE(services, nullptr) << dlerror();
  theApp.m_strTitle = "Title set through the core";
  EXPECT_EQ(services().GetTitle(), theApp.m_strTitle);
  EXPECT_TRUE(GetUpdaterRegistryServices().readInstallationGuid);
  EXPECT_EQ(GetUpdaterRegistryServices().readInstallationGuid.target<ReadGuid>(), nullptr);
  // Objects both define (inline variables, the statics of inline functions) are one object:
  // the loader gives the module's name the core's object.
  void* core = dlopen(CORE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(core, nullptr) << dlerror();
  const std::set<std::string> coreObjects = Definitions("-D", CORE_LIBRARY, "u");
  int shared = 0;
  for (const std::string& symbol : Definitions("--extern-only", INTERFACE_MODULE, "u")) {
    if (!coreObjects.count(symbol)) continue;
    ++shared;
    EXPECT_EQ(dlsym(handle, symbol.c_str()), dlsym(core, symbol.c_str())) << symbol;
  }
  EXPECT_GT(shared, 0);
  dlclose(core);

  module->stop();
  EXPECT_EQ(&GetUserInterface(), batchInterface);
}

// The visible Cancel button of the shared progress window, or nullptr.
QPushButton* ProgressCancelButton() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Cancel") && button->isVisibleTo(window)) return button;
  }
  return nullptr;
}

// A long run started from a fresh program, before any editor was opened: the interface's start
// installs the message pump its runs hand the waiting events to, so the progress window is
// drawn and a press of its Cancel reaches the run between two of its steps. Every long run polls
// through that one pump (the cellular-shade generator's and KALDE's waits, the window and
// glazing-system calculations, the lists' imports and copies); the runs here are the form they
// share (the shared progress window with Cancel, the pump between steps, a bounded number of
// steps) and the cellular-shade generator's own wait. Once the interface has stopped, the pump hands nothing to a widget application that
// is gone.
TEST_F(InterfaceModuleTest, AFreshProgramsLongRunShowsItsProgressAndTakesCancel) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  void* handle = dlopen(INTERFACE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto entry = reinterpret_cast<InterfaceModuleEntry>(dlsym(handle, kInterfaceModuleEntryName));
  ASSERT_NE(entry, nullptr) << dlerror();
  const InterfaceModule* module = entry();
  int argc = 1;
  char name[] = "f7";
  char* argv[] = {name, nullptr};
  module->start(argc, argv);

  for (const char* run : {"the first run", "a second run in the same session"}) {
    SCOPED_TRACE(run);
    ProgressDlg dlg;
    dlg.Start("A long run", 0, 100);
    dlg.ShowCancelButton(true);
    QPushButton* cancel = ProgressCancelButton();
    ASSERT_NE(cancel, nullptr) << "no progress window with Cancel is shown";
    // The press waits in the event queue, as a user's press does while the run works.
    QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
    int steps = 0;
    for (; steps < 1000 && !dlg.IsCancelled(); ++steps) {
      dlg.SetPos(steps % 100);
      PumpMessages();
    }
    EXPECT_TRUE(dlg.IsCancelled()) << "Cancel was not taken in " << steps << " steps";
    dlg.Hide();
  }

  // The cellular-shade generator's wait, as the shading layer's Calculate starts it: a band
  // that would run for ten seconds, and the user's press of Cancel once the window shows it.
  const fs::path bin = root.path() / "bin";
  fs::create_directories(bin);
  WriteFile(bin / "lvxscat", "#!/bin/sh\nsleep 10\n");
  fs::permissions(bin / "lvxscat", fs::perms::owner_all);
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetString(kSettingsSection, "HoneycombLvxScatPath", bin.string());
  const std::string input = (root.path() / "cell.xml").string();
  const std::string output = (root.path() / "cell_LvxScat.xml").string();
  testing_support::WriteText(input, testing_support::SingleCellXml());
  bool pressed = false;
  QTimer press;
  press.setInterval(20);
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (QPushButton* cancel = ProgressCancelButton()) {
      press.stop();
      pressed = true;
      cancel->click();
    }
  });
  press.start();
  LvxScatWithProgressBar front;
  EXPECT_FALSE(front.createBSDF(input, output, 0.05f, nullptr, LvxScatChecksumPolicy(AskToRegenerateWhenCurrent), 20));
  press.stop();
  EXPECT_TRUE(pressed) << "the generator's progress window was never drawn with its Cancel";
  EXPECT_FALSE(fs::exists(output));
  ini.SetString(kSettingsSection, "HoneycombLvxScatPath", "");

  module->stop();
  PumpMessages();  // the widget application is gone: the pump must not reach for it
}

// No object is linked into both: the module defines none of the core library's functions or
// data (only inline functions and templates, which the loader binds to one copy, may be in
// both), and the program file defines nothing of its own beyond main.
TEST_F(InterfaceModuleTest, NoObjectOfTheCoreIsLinkedIntoTheModuleOrTheProgramFile) {
  const std::set<std::string> core = Definitions("-D", CORE_LIBRARY, "TDBR");
  const std::set<std::string> module = Definitions("--extern-only", INTERFACE_MODULE, "TDBR");
  ASSERT_GT(core.size(), 1000u);
  ASSERT_TRUE(module.count(kInterfaceModuleEntryName));
  for (const std::string& symbol : module) EXPECT_FALSE(core.count(symbol)) << symbol;
  // The module's own: the application's interface commands, defined only there.
  EXPECT_TRUE(module.count("_ZN6CF5App13OnPreferencesEv"));
  EXPECT_FALSE(core.count("_ZN6CF5App13OnPreferencesEv"));
  EXPECT_TRUE(core.count("_Z10RunProgramiPPc"));
  for (const std::string& symbol : Definitions("--extern-only", F7_PROGRAM, "TDBR"))
    EXPECT_TRUE(symbol == "main" || symbol.rfind("_IO_stdin_used", 0) == 0 || symbol.rfind("_", 0) == 0) << symbol;
}
