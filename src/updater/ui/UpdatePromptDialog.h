#pragma once
// The update prompt: says that updates are available, offers to show them in the update manager
// and lets the user silence the reminder for some days. Modeless; it owns its copy of the list.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateRequest.h"

class QCheckBox;
class QPushButton;

namespace updater {

class UpdatePromptDialog : public QDialog {
  Q_OBJECT
 public:
  UpdatePromptDialog(QWidget* parent, UpdateList updates, bool enableGUID, bool anonymousUpdates,
                     std::shared_ptr<const ApplicationVersionInformation> application, std::optional<Guid> guid,
                     int days, std::function<void()> reminder);

  void OnOK();
  void OnCancel();
  // Opens a modeless update manager beside the prompt's parent, then closes like OK.
  void OnShowUpdates();

  QCheckBox* DontRemindBox() const { return m_dontRemind; }
  QPushButton* ShowUpdatesButton() const { return m_showUpdates; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RemindIfTicked();
  UpdateList m_updates;
  bool m_enableGUID;
  bool m_anonymous;
  std::shared_ptr<const ApplicationVersionInformation> m_application;
  std::optional<Guid> m_guid;
  int m_days;
  std::function<void()> m_reminder;
  QCheckBox* m_dontRemind;
  QPushButton* m_showUpdates;
};

}  // namespace updater
