// The progress window of a BSDF generation in the program's own user interface: it shows the
// running band and the elapsed time, the window stays responsive while the generator runs,
// and its Cancel button ends the generation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <string>

#include "CellularShadeXml.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "base/ui/ProgressWindow.h"
#include "base/ui/QtUserInterface.h"
#include "shading/generation/LvxScatWithProgressBar.h"

namespace {

namespace fs = std::filesystem;
int argc = 1;
char name[] = "lvxscat_progress";
char* argv[] = {name, nullptr};

QtUserInterface* theUi = nullptr;
ProgressDlg* theDlg = nullptr;
std::chrono::steady_clock::time_point theStart;
bool theClicked = false;
std::string theLine2;
bool theCancelShown = false;
int theBarValue = -1;

// The waiting loop's pump: the Qt events, then, two seconds into the run, a look at the window
// and a click on its Cancel button.
void Pump() {
  QCoreApplication::processEvents();
  if (theClicked || std::chrono::steady_clock::now() - theStart < std::chrono::seconds(2)) return;
  ProgressWindow* window = theUi->progressWindow(*theDlg);
  if (!window || !window->isVisible()) return;
  theClicked = true;
  theLine2 = window->line(2)->text().toStdString();
  theCancelShown = window->cancelButton()->isVisible() && window->cancelButton()->isEnabled();
  theBarValue = window->bar()->value();
  fs::create_directories(SCREENSHOT_DIR);
  window->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/lvxscat_progress.png"));
  QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
}

TEST(LvxScatProgressWindow, ShowsTheRunningBandAndCancels) {
  if (!QApplication::instance()) new QApplication(argc, argv);
  QtUserInterface ui;
  UserInterface* previous = InstallUserInterface(&ui);
  theUi = &ui;
  ProgressDlg dlg;
  ProgressDlg* savedDlg = theProgressDlg;
  theProgressDlg = theDlg = &dlg;
  const fs::path folder = fs::temp_directory_path() / ("lvxscat-window-" + std::to_string(::getpid()));
  fs::create_directories(folder / "bin");
  const std::string saved = RunningProgram().m_strMainDatabasePath;
  RunningProgram().m_strMainDatabasePath = (folder / "lib.db").string();
  // A generator that takes its time.
  testing_support::WriteText((folder / "bin" / "lvxscat").string(), "#!/bin/sh\nsleep 60\n");
  fs::permissions(folder / "bin" / "lvxscat", fs::perms::owner_all);
  RunningProgram().m_IniFile.SetString("FENRIK7", "HoneycombLvxScatPath", (folder / "bin").string());
  testing_support::WriteText((folder / "cell.xml").string(), testing_support::SingleCellXml());

  SetMessagePump(&Pump);
  theStart = std::chrono::steady_clock::now();
  LvxScatWithProgressBar front;
  const bool generated = front.createBSDF((folder / "cell.xml").string(), (folder / "cell_LvxScat.xml").string(),
                                          0.01f, nullptr, AskToRegenerateWhenCurrent, 100);
  const auto took = std::chrono::steady_clock::now() - theStart;
  SetMessagePump(nullptr);

  EXPECT_FALSE(generated);
  EXPECT_TRUE(theClicked);
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(theLine2, "Running: Solar.mgf");
  EXPECT_TRUE(theCancelShown);
  EXPECT_EQ(theBarValue, 5);
  EXPECT_FALSE(ui.progressWindow(dlg) && ui.progressWindow(dlg)->isVisible());
  EXPECT_FALSE(fs::exists(folder / "cell_LvxScat.xml"));

  RunningProgram().m_IniFile.SetString("FENRIK7", "HoneycombLvxScatPath", "");
  RunningProgram().m_strMainDatabasePath = saved;
  theProgressDlg = savedDlg;
  InstallUserInterface(previous);
  fs::remove_all(folder);
}

}  // namespace
