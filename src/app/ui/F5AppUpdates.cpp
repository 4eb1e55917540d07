// The application's side of the update checker: the start-up check once the main window is up,
// and the Help menu's manual check. The checker reaches the settings store and the log only
// through the callbacks bound here.
#include <exception>
#include <memory>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/MainFrame.h"
#include "updater/FenrikVersionInfo.h"
#include "updater/StoredUpdateValues.h"
#include "updater/UpdateCheck.h"
#include "updater/ui/ManualUpdateCheck.h"
#include "updater/ui/UpdateResultReceiver.h"

namespace {
CMainFrame* MainFrameWindow() { return dynamic_cast<CMainFrame*>(GetMainFrameServices()); }
}  // namespace

void CF5App::StartAutomaticUpdateCheck() {
  if (m_bCommandLineMode) return;
  const auto fail = [](const std::string& text) {
    AddInfoToDefaultLog(text);
    ShowMessage(text);
  };
  try {
    AddInfoToDefaultLog("Starting automatic updates.");
    // The result reaches the main frame's update prompt while the frame exists.
    if (CMainFrame* frame = MainFrameWindow())
      updater::AttachUpdateResultReceiver(frame, updater::ProgramUpdateMailbox(),
                                          [frame](std::unique_ptr<updater::UpdateResult> result) {
                                            frame->OnUpdateResult(std::move(result));
                                          });
    auto info = std::make_shared<FenrikVersionInfo>();
    info->Refresh();
    updater::UpdateSettings& settings = updater::ApplicationUpdateSettings();
    settings.Assign(updater::CheckForUpdatesAtStartup(
        info, settings, updater::ProgramUpdateMailbox(), updater::LastCheckWriter(), updater::LastCheckReader(),
        updater::DontRemindDaysReader(), updater::DontRemindDateReader(), updater::SupportAddress(),
        updater::UpdaterLogger()));
  } catch (const std::exception& e) {
    fail(std::string("Error in trying to check for updates: ") + e.what());
  } catch (...) {
    fail("Unknown error in checking for updates.");
  }
}

void CF5App::OnCheckForUpdates() {
  auto info = std::make_shared<FenrikVersionInfo>();
  info->Refresh();
  updater::ManualUpdateCheck(MainFrameWindow(), info, updater::ApplicationUpdateSettings(), updater::LastCheckWriter(),
                             updater::SupportAddress(), updater::TimeoutReader());
}
