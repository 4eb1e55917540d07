#include "mainframe/ui/ImportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/MessageRoutines.h"
#include "database/F5Database.h"
#include "mainframe/PrismoImport.h"

CImportDlg::CImportDlg(int libraryType, QWidget* parent) : CRecordTrafficDlg(Direction::Import, libraryType, parent) {
  SetInitialPath();
}

void CImportDlg::OnFormatChange() {
  m_pathEdit->clear();
  m_records->clear();
  m_backLayers->clear();
  // A frit is imported alone.
  m_records->setSelectionMode(IsFritFormat() ? QAbstractItemView::SingleSelection
                                             : QAbstractItemView::ExtendedSelection);
  if (IsPrismoFormat()) {
    // The PRISMO database of the preferences, opened as the program opens it.
    if (GetPrismoDatabase().IsOpen() || librecords::OpenOpticalDatabase()) SetPath(GetPrismoDatabase().GetName());
    else ShowMessageId(125);
  }
  UpdateControls();
}

void CImportDlg::UpdateControls() {
  const bool database = m_formatBox->currentIndex() == 0;
  m_avoid->setVisible(database);
  // The optical-data database is the one of the preferences: no file to choose here.
  m_browse->setVisible(!IsPrismoFormat());
  // The model files are chosen after OK: no database, no records to pick here.
  const bool kalde = IsKaldeFormat();
  m_form->setRowVisible(1, !kalde);
  if (m_records) {
    m_records->setVisible(!kalde);
    m_recordsLabel->setVisible(!kalde);
  }
  if (m_backLayers) {
    m_backLabel->setVisible(IsFritFormat());
    m_backLayers->setVisible(IsFritFormat());
  }
  if (kalde) {
    m_ok->setEnabled(true);
    return;
  }
  bool ok = !m_pathEdit->text().isEmpty();
  if (m_records) ok = ok && !m_records->selectedItems().isEmpty();
  if (m_backLayers && IsFritFormat()) ok = ok && !m_backLayers->selectedItems().isEmpty();
  m_ok->setEnabled(ok);
}

