/*
 * Asks whether to calculate the selected rows or all of them; accept writes the answer to
 * m_selection, and Cancel leaves it as it was.
 */
#include "mainframe/ui/ListCalcDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CListCalcDlg::CListCalcDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Calculate"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Calculate"), this);
  auto* choices = new QVBoxLayout(group);
  m_selected = new QRadioButton(tr("Selected record(s)"), group);
  m_all = new QRadioButton(tr("All records"), group);
  choices->addWidget(m_selected);
  choices->addWidget(m_all);
  // m_selection still has its initial 0 here, so the dialog opens on the selected rows; setting it
  // after construction does not move the buttons.
  m_selected->setChecked(m_selection == 0);
  m_all->setChecked(m_selection == 1);
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CListCalcDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CListCalcDlg::accept() {
  m_selection = m_all->isChecked() ? 1 : 0;
  QDialog::accept();
}
