#include "mainframe/ui/ExportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

CExportDlg::CExportDlg(int libraryType, QWidget* parent)
    : CRecordTrafficDlg(Direction::Export, libraryType, parent) {
  SetInitialPath();
}

void CExportDlg::ShowTargetControls() {
  const bool database = m_formatBox->currentIndex() == 0;
  m_form->setRowVisible(1, true);
  m_browse->setVisible(true);
  m_new->setVisible(database);
  m_avoid->setVisible(database);
}

void CExportDlg::UpdateOkButton() { m_ok->setEnabled(!m_pathEdit->text().isEmpty()); }

void CExportDlg::UpdateControls() {
  ShowTargetControls();
  UpdateOkButton();
}

void CExportDlg::OnFormatChange() {
  const int format = m_formatBox->currentIndex();
  if (m_shownFormat >= 0 && m_shownFormat < static_cast<int>(m_targets.size()))
    m_targets[static_cast<std::size_t>(m_shownFormat)] = m_pathEdit->text();
  m_shownFormat = format;
  m_pathEdit->setText(format >= 0 && format < static_cast<int>(m_targets.size())
                          ? m_targets[static_cast<std::size_t>(format)]
                          : QString());
  ShowTargetControls();
  UpdateOkButton();
}
