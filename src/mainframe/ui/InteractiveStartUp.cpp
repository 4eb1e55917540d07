#include "mainframe/ui/InteractiveStartUp.h"

#include "base/RunningProgram.h"
#include "base/Preferences.h"
#include "base/ui/ResearchSplashDlg.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MainFrame.h"

std::unique_ptr<CMainFrame> CreateMainWindow(bool showSplash) {
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->OnCreate()) return nullptr;
  frame->SwitchLibraryView(kLibWindow, -1, false);
  frame->show();
  if (showSplash) {
    std::string file = "splash.txt";
    try {
      file = RunningProgram().m_IniFile.GetString(kSettingsSection, "SplashText", "splash.txt");
    } catch (const std::exception&) {
    }
    CResearchSplashDlg splash(file, frame.get());
    splash.exec();
  }
  frame->UpdateTitle(kLibWindow);
  return frame;
}
