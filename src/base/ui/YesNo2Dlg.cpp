/*
 * Asks a yes/no question and hands the state of its check box back in dontAskAgain. The caller
 * fills the public fields first; exec copies them into the widgets and then runs the dialog.
 */
#include "base/ui/YesNo2Dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CYesNo2Dlg::CYesNo2Dlg(QWidget* parent) : QDialog(parent) {
  m_label = new QLabel(this);
  m_label->setWordWrap(true);
  m_check = new QCheckBox(tr("Don't ask me again"), this);
  m_yes = new QPushButton(tr("&Yes"), this);
  m_no = new QPushButton(tr("&No"), this);
  m_yes->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_check);
  buttons->addStretch();
  buttons->addWidget(m_yes);
  buttons->addWidget(m_no);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label, 1);
  layout->addLayout(buttons);
  // The box is stored at once, so it counts whichever button ends the dialog.
  connect(m_check, &QCheckBox::toggled, this, [this](bool on) { dontAskAgain = on ? 1 : 0; });
  connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
}

void CYesNo2Dlg::OnInitDialog() {
  m_label->setText(text);
  // When this changes the box, toggled fires and writes dontAskAgain back as 0 or 1, so a 5 set by
  // the caller becomes 1.
  m_check->setChecked(dontAskAgain != 0);
  // A null title leaves the window title as it was.
  if (title) setWindowTitle(*title);
}

int CYesNo2Dlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}
