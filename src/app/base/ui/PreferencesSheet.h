#pragma once
// CPreferencesSheet: the Preferences dialog, a property sheet of the option pages. OK reads
// every page (a refused value shows its page and keeps the sheet open), runs each page's
// apply step and closes; Cancel closes without reading anything.
#include <QDialog>
#include <vector>

#include "app/base/ui/CalcOptions.h"
#include "app/base/ui/PreferencesThermalCalcs.h"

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

 private:
  std::vector<CPropertyPage*> Pages();
  QTabWidget* m_tabs;
};
