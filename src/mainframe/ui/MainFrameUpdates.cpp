// The main frame's handling of the start-up update check's result: the update prompt.
#include <memory>

#include "mainframe/ui/MainFrame.h"
#include "updater/FenrikVersionInfo.h"
#include "updater/StoredUpdateValues.h"
#include "updater/UpdateCheck.h"
#include "updater/UpdateSettings.h"
#include "updater/ui/UpdatePromptDialog.h"

// Takes over the result and returns at once when it is null, holds nothing or lists no components,
// so in those cases the stored reminder date stays untouched.
void CMainFrame::OnUpdateResult(std::unique_ptr<updater::UpdateResult> result) {
  if (!result || !*result || !updater::HasComponents(**result)) return;
  updater::WriteDontRemindDate("-1");
  auto info = std::make_shared<FenrikVersionInfo>();
  info->Refresh();
  const int days = updater::ReadDontPromptUpdateDays();
  const updater::UpdateSettings& settings = updater::ApplicationUpdateSettings();
  // The result's content is moved into the prompt, so it must not be read after this line.
  auto* prompt = new updater::UpdatePromptDialog(this, std::move(**result), settings.GetEnableGUID(),
                                                 settings.GetAnonymousUpdates(), info, settings.GetGUID(), days,
                                                 [] { updater::WriteDontRemindDate(updater::TodayText()); });
  prompt->setObjectName(QStringLiteral("UpdatePrompt"));
  // The prompt is modeless, so show() returns at once and the dialog deletes itself when it
  // finishes.
  connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
  prompt->show();
}
