#include "base/ui/OKDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Pixels of a title bar that its text cannot use (icon, close and other buttons).
constexpr int kTitleBarRoom = 160;
}  // namespace

COKDlg::COKDlg(bool modeless, QWidget* parent) : QDialog(parent), m_modeless(modeless) {
  setWindowTitle(tr("Information"));
  m_label = new QLabel(this);
  m_label->setWordWrap(true);
  m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_check = new QCheckBox(tr("Don't show this message again"), this);
  m_check->hide();
  m_ok = new QPushButton(tr("OK"), this);
  m_ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addWidget(m_check);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  if (m_modeless) setModal(false);
}

void COKDlg::OnInitDialog() {
  // The check box starts unticked and is shown only when offered.
  const int offered = dontShowAgain;
  dontShowAgain = 0;
  m_label->setText(text);
  m_check->setChecked(false);
  m_check->setVisible(offered != 0);
  if (title) setWindowTitle(*title);
  // A short text must not make the box narrower than its title: the title bar would cut it.
  // Room is left for the title bar's icon and buttons.
  const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarRoom);
}

int COKDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void COKDlg::ShowText(const QString& newText) {
  text = newText;
  m_label->setText(text);
  show();
  raise();
}

void COKDlg::OnOK() {
  if (m_modeless) {
    hide();
    return;
  }
  dontShowAgain = m_check->isChecked() ? 1 : 0;
  accept();
}
