/*
 * Lets one manual update check through at a time and supplies the two user-interface hooks it runs
 * with. The wait hook polls the job while the event loop keeps painting, and the manager hook
 * shows the update list in a modal dialog. RunManualUpdateCheck receives both hooks, and its
 * outcome is returned unchanged.
 */
#include "updater/ui/ManualUpdateCheck.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPointer>

#include "updater/ui/UpdateManagerDialog.h"

namespace updater {

ManualCheckOutcome ManualUpdateCheck(QWidget* mainWindow, std::shared_ptr<ApplicationVersionInformation> application,
                                     UpdateSettings settings, std::function<void(const std::string&)> lastCheckWriter,
                                     const std::string& supportAddress, std::function<float()> timeoutReader) {
  static bool running = false;
  // processEvents and the modal dialog both run events, so this function can be entered again
  // before it has returned; the flag turns such a call away.
  if (running) return ManualCheckOutcome::NoServers;
  running = true;
  // The pointer becomes null if the window is destroyed while events run, so the dialog then gets
  // no parent instead of a dangling one.
  QPointer<QWidget> window(mainWindow);
  ManualCheckHooks hooks;
  hooks.wait = [](ManualCheckJob& job, std::chrono::milliseconds timeout) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool finished = job.Finished();
    while (!finished) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // Paint and timer events go on; clicks and keys wait until the check is over.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
      // Waits in slices of at most 20 ms so that events are handled in between; with 7 ms left it
      // waits 7.
      finished = job.WaitFor(std::min(left, std::chrono::milliseconds(20)));
    }
    QApplication::restoreOverrideCursor();
    return finished;
  };
  hooks.showManager = [&](const UpdateList& updates) {
    UpdateManagerDialog manager(window.data(), updates, settings.GetEnableGUID(), settings.GetAnonymousUpdates(),
                                application, settings.GetGUID());
    manager.exec();
  };
  ManualCheckOutcome outcome = ManualCheckOutcome::Failed;
  try {
    outcome = RunManualUpdateCheck(application, settings, std::move(lastCheckWriter), supportAddress,
                                   std::move(timeoutReader), hooks);
  } catch (...) {
    // Without this reset an exception would leave the flag set and block later checks.
    running = false;
    throw;
  }
  running = false;
  return outcome;
}

}  // namespace updater
