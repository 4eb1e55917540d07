#pragma once
// The manual update check of the Help menu, on the user-interface side: the window keeps
// repainting while the worker is waited for (user input waits), and the update manager is shown
// modal over the main window.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "updater/UpdateCheck.h"

namespace updater {

// Runs one manual check; returns when it is over (after any dialog or message it shows).
// A second check started while one waits is ignored.
ManualCheckOutcome ManualUpdateCheck(QWidget* mainWindow, std::shared_ptr<ApplicationVersionInformation> application,
                                     UpdateSettings settings, std::function<void(const std::string&)> lastCheckWriter,
                                     const std::string& supportAddress, std::function<float()> timeoutReader);

}  // namespace updater
