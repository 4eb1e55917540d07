/*
 * Asks the user what to do with coincident points and turns the reply into the action code its
 * caller works with. The dialog's public members are the interface: a caller sets them before
 * exec, which loads them into the controls, and reads them after an OK, which stores the controls
 * back. AskFixPoints wraps that cycle and, if asked to, keeps the answer in the KALDE settings.
 * RegisterKaldeDialogs installs it as the callback of the model code.
 */
#include "kalde/ui/FixPointsDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/ui/DataExchange.h"
#include "kalde/KaldeSettings.h"

CFixPointsDlg::CFixPointsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Coincident Points"));
  auto* text = new QLabel(tr("Points of this model's polygons lie on or very close to points of other polygons.\n"
                             "What should be done with them?"),
                          this);
  text->setWordWrap(true);
  move_ = new QRadioButton(tr("&Move the points together"), this);
  keep_ = new QRadioButton(tr("&Keep the points and highlight them in red"), this);
  SetControlId(move_, kMoveTogether);
  SetControlId(keep_, kKeepAndHighlight);
  // One exclusive group, so that "none selected" can be shown as the dialog's -1.
  auto* group = new QButtonGroup(this);
  group->addButton(move_, 0);
  group->addButton(keep_, 1);
  confirmBox_ = new QCheckBox(tr("&Don't ask me again"), this);
  SetControlId(confirmBox_, kDoNotAskAgain);
  auto* stop = new QLabel(tr("Cancel stops the check; points moved so far stay moved."), this);
  stop->setWordWrap(true);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The members are stored before accept ends the dialog, so they are current when exec returns.
  // Cancel does not touch them.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    ExchangeData(true);
    accept();
  });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(move_);
  layout->addWidget(keep_);
  layout->addSpacing(6);
  layout->addWidget(confirmBox_);
  layout->addWidget(stop);
  layout->addWidget(buttons_);
}

void CFixPointsDlg::ExchangeData(bool save) {
  if (save) {
    // With neither button checked the choice is -1, which loading turns back into two unchecked
    // buttons.
    choice = move_->isChecked() ? 0 : keep_->isChecked() ? 1 : -1;
    confirm = confirmBox_->isChecked() ? 1 : 0;
    return;
  }
  auto* group = move_->group();
  // Unchecking a button of an exclusive group needs the group to let go for a moment.
  group->setExclusive(false);
  move_->setChecked(choice == 0);
  keep_->setChecked(choice == 1);
  group->setExclusive(true);
  confirmBox_->setChecked(confirm != 0);
}

// Loading here and not in the constructor lets a caller preset choice and confirm on the finished
// object.
int CFixPointsDlg::exec() {
  ExchangeData(false);
  return QDialog::exec();
}

int AskFixPoints(QWidget* parent) {
  CFixPointsDlg dlg(parent ? parent : QApplication::activeWindow());
  dlg.choice = 1;
  // Cancel leaves before the settings are written, so a ticked "Don't ask me again" has no effect
  // then.
  if (dlg.exec() != QDialog::Accepted) return -1;
  // The action code runs opposite to the radio index: choice 0 (move) becomes 1, choice 1 (keep)
  // becomes 0.
  const int action = dlg.choice == 0 ? 1 : 0;
  if (dlg.confirm) {
    KaldeFixPointsAnswer = action;
    KaldeAskBeforeFixing = false;
  }
  return action;
}

void RegisterKaldeDialogs() {
  KaldeAskFixPoints = [] { return AskFixPoints(nullptr); };
}
