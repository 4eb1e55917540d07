/*
 * Builds one tab row from the sheet's own pages and those made by registered factories, then
 * loads, reads and applies them all through the same page list. Registration fills a shared static
 * list that only the constructor reads, so it has no effect on a sheet that already exists.
 */
#include "base/ui/PreferencesSheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

struct RegisteredPage {
  int position;
  PreferencesPageFactory factory;
};

std::vector<RegisteredPage>& RegisteredPages() {
  static std::vector<RegisteredPage> pages;
  return pages;
}

}  // namespace

void RegisterPreferencesPage(int position, PreferencesPageFactory factory) {
  // Registering again at a position replaces the page there, so start-up may run twice.
  for (RegisteredPage& r : RegisteredPages())
    if (r.position == position) {
      r.factory = std::move(factory);
      return;
    }
  RegisteredPages().push_back({position, std::move(factory)});
}

void ClearPreferencesPages() { RegisteredPages().clear(); }

CPreferencesSheet::CPreferencesSheet(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Preferences"));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  // Every tab stays in sight: the sheet widens to its tab row.
  m_tabs->setUsesScrollButtons(false);
  layout->addWidget(m_tabs);
  m_pages = {&m_options, &m_thermal, &m_optical, &m_lumivex, &m_deflection};
  for (const RegisteredPage& r : RegisteredPages()) {
    CPropertyPage* page = r.factory ? r.factory(m_tabs) : nullptr;
    if (!page) continue;
    // The position is limited to the current page count: with five pages, 2 makes the new page the
    // third tab and 9 makes it the last.
    const auto at = static_cast<size_t>(std::clamp<int>(r.position, 0, static_cast<int>(m_pages.size())));
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(at), page);
  }
  // addTab gives the member pages a parent too. They are destroyed before the QDialog base deletes
  // its children, and each leaves its parent at that point, so none is deleted twice.
  for (CPropertyPage* p : m_pages) m_tabs->addTab(p, p->Caption());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (OnOK()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void CPreferencesSheet::InitPages() {
  for (CPropertyPage* p : Pages()) p->OnInitDialog();
}

// There are two passes so that no page applies anything until every page has accepted its values.
// If the third page refuses, the later ones are not read.
bool CPreferencesSheet::OnOK() {
  for (CPropertyPage* p : Pages()) {
    if (!p->UpdateData(true)) {
      m_tabs->setCurrentWidget(p);
      return false;
    }
  }
  for (CPropertyPage* p : Pages()) p->OnApply();
  return true;
}
