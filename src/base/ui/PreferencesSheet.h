#pragma once
// CPreferencesSheet: the Preferences dialog, a property sheet of the option pages. OK reads
// every page (a refused value shows its page and keeps the sheet open), runs each page's
// apply step and closes; Cancel closes without reading anything. Pages of higher libraries
// join the sheet through RegisterPreferencesPage.
#include <QDialog>
#include <functional>
#include <vector>

#include "base/ui/CalcOptions.h"
#include "base/ui/PreferencesThermalCalcs.h"

class QTabWidget;

class CPreferencesSheet : public QDialog {
  Q_OBJECT
 public:
  explicit CPreferencesSheet(QWidget* parent = nullptr);

  CCalcOptions m_options;
  CPreferencesThermalCalcs m_thermal;
  CPreferencesOpticalCalcs m_optical;
  CPreferencesLumivex m_lumivex;
  CPreferencesDeflection m_deflection;

  // Loads every page from its members (called before the sheet is shown).
  void InitPages();
  // OK: true when every page was read and applied.
  bool OnOK();
  QTabWidget* Tabs() const { return m_tabs; }
  // Every page in the order of the tabs.
  const std::vector<CPropertyPage*>& Pages() const { return m_pages; }

 private:
  std::vector<CPropertyPage*> m_pages;
  QTabWidget* m_tabs;
};

// Adds a page made by `factory` to every sheet built afterwards, at tab `position` (0-based,
// counted in the finished sheet; past the end it goes last; a second registration at the same
// position replaces the first). The sheet owns the page.
using PreferencesPageFactory = std::function<CPropertyPage*(QWidget* parent)>;
void RegisterPreferencesPage(int position, PreferencesPageFactory factory);
// Forgets every registered page (the sheet then holds its own pages only).
void ClearPreferencesPages();
