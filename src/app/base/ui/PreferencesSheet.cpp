/*
 * Builds the tabbed Preferences dialog and, on OK, passes over the pages twice: the first pass
 * reads them and the second applies them.
 */
#include "app/base/ui/PreferencesSheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

CPreferencesSheet::CPreferencesSheet(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Preferences"));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  for (CPropertyPage* p : Pages()) m_tabs->addTab(p, p->Caption());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (OnOK()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// This order is also that of the tabs and of loading, reading and applying.
std::vector<CPropertyPage*> CPreferencesSheet::Pages() { return {&m_options, &m_thermal, &m_optical, &m_lumivex, &m_deflection}; }

void CPreferencesSheet::InitPages() {
  for (CPropertyPage* p : Pages()) p->OnInitDialog();
}

bool CPreferencesSheet::OnOK() {
  for (CPropertyPage* p : Pages()) {
    if (!p->UpdateData(true)) {
      m_tabs->setCurrentWidget(p);
      return false;
    }
  }
  // Kept apart from the reading loop so that a value refused on a later page leaves no earlier
  // page applied.
  for (CPropertyPage* p : Pages()) p->OnApply();
  return true;
}
