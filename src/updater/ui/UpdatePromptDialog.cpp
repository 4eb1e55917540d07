/*
 * Tells the user that updates are available and holds all that an update manager needs until one
 * is asked for. The list, flags, application and GUID are only stored here and passed on by
 * OnShowUpdates. OK and Show Updates both run the reminder callback if the box is ticked, then
 * accept the dialog.
 */
#include "updater/ui/UpdatePromptDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/ui/DataExchange.h"
#include "updater/ui/UpdateManagerDialog.h"

namespace updater {

UpdatePromptDialog::UpdatePromptDialog(QWidget* parent, UpdateList updates, bool enableGUID, bool anonymousUpdates,
                                       std::shared_ptr<const ApplicationVersionInformation> application,
                                       std::optional<Guid> guid, int days, std::function<void()> reminder)
    : QDialog(parent),
      m_updates(std::move(updates)),
      m_enableGUID(enableGUID),
      m_anonymous(anonymousUpdates),
      m_application(std::move(application)),
      m_guid(guid),
      m_days(days),
      m_reminder(std::move(reminder)) {
  setWindowTitle(QStringLiteral("VARN Updates"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(tr("Updates Available"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  // A 10-point font becomes 13 points.
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  heading->setFont(bold);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(tr("(Change notification options in preferences)"), this));
  m_dontRemind = new QCheckBox(tr("Don't remind me for 7 days."), this);
  SetControlId(m_dontRemind, 20017);
  // Replaces the text given at construction with the actual number: for m_days = 14 it reads
  // "Don't remind me for 14 days".
  m_dontRemind->setText(tr("Don't remind me for %1 days").arg(m_days));
  layout->addSpacing(8);
  layout->addWidget(m_dontRemind);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(tr("OK"), this);
  m_showUpdates = new QPushButton(tr("Show Updates"), this);
  SetControlId(m_showUpdates, 20018);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  // Buttons in a dialog are auto-default unless told otherwise and would take over the Enter key
  // when focused. Switching this off for OK and Cancel leaves Enter with Show Updates.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  m_showUpdates->setDefault(true);
  buttons->addStretch(1);
  for (QPushButton* b : {ok, m_showUpdates, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &UpdatePromptDialog::OnOK);
  connect(m_showUpdates, &QPushButton::clicked, this, &UpdatePromptDialog::OnShowUpdates);
  connect(cancel, &QPushButton::clicked, this, &UpdatePromptDialog::OnCancel);
}

void UpdatePromptDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QWidget* p = parentWidget()) move(p->frameGeometry().center() - rect().center());
}

void UpdatePromptDialog::RemindIfTicked() {
  // The callback may be empty; calling an empty std::function would throw.
  if (m_dontRemind->isChecked() && m_reminder) m_reminder();
}

void UpdatePromptDialog::OnOK() {
  RemindIfTicked();
  accept();
}

// Closes without the reminder callback, even when the box is ticked.
void UpdatePromptDialog::OnCancel() { reject(); }

void UpdatePromptDialog::OnShowUpdates() {
  // The manager's parent is the prompt's parent, not the prompt, so it outlives the prompt; it
  // takes its own copy of the list.
  auto* manager = new UpdateManagerDialog(parentWidget(), m_updates, m_enableGUID, m_anonymous, m_application, m_guid);
  // A modeless manager outlives this method, so it deletes itself once it is closed.
  connect(manager, &QDialog::finished, manager, &QObject::deleteLater);
  manager->show();
  RemindIfTicked();
  accept();
}

}  // namespace updater
