/*
 * Asks a question with up to four answers and returns the chosen one as a Result code. The caller
 * sets the text, title and flags, then exec applies them, sizes the box and runs it; the buttons
 * end it through done, as four answers do not fit accept and reject.
 */
#include "base/ui/YesNoDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageRoutines.h"

CYesNoDlg::CYesNoDlg(QWidget* parent) : QDialog(parent) {
  m_label = new QLabel(this);
  m_label->setWordWrap(true);
  m_label->setMinimumWidth(320);
  m_yes = new QPushButton(tr("&Yes"), this);
  m_no = new QPushButton(tr("&No"), this);
  m_cancel = new QPushButton(tr("&Cancel"), this);
  m_yesToAll = new QPushButton(tr("Yes to &All"), this);
  m_yes->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_yes);
  buttons->addWidget(m_no);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_yesToAll);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label, 1);
  layout->addLayout(buttons);
  connect(m_yes, &QPushButton::clicked, this, [this] { done(IdYes); });
  connect(m_no, &QPushButton::clicked, this, [this] { done(IdNo); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(IdCancel); });
  connect(m_yesToAll, &QPushButton::clicked, this, [this] { done(IdYesToAll); });
}

void CYesNoDlg::OnInitDialog() {
  m_label->setText(text);
  // Hiding Cancel does not remove its result: Escape still gives IdCancel through reject.
  m_cancel->setVisible(showCancel != 0);
  m_yesToAll->setVisible(allowYesToAll != 0);
  if (title) setWindowTitle(*title);
  // A short question gets a box of 80 % of the full height, keeping its top edge.
  setMinimumHeight(0);
  // The size hint depends on the text and the visible buttons, so it is read after both are set. A
  // hint of 120 is raised to 140, and a text under 100 characters then asks for 112.
  resize(sizeHint().width(), qMax(sizeHint().height(), 140));
  m_fullHeight = height();
  if (text.size() < 100) {
    const int shrunk = static_cast<int>(0.8 * m_fullHeight);
    setMinimumHeight(0);
    resize(width(), shrunk);
  }
}

int CYesNoDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}
