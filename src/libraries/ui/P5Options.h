#pragma once
// CP5Options: the "Optical Data" page of the preferences. It chooses the PRISMO database the
// optical data come from (the standard KORV database or the user's own PRISMO database) and the
// optical standards file. Browsing for a database switches to it and reopens it at once; the
// choice made with the radio buttons takes effect on Apply.
#include <functional>
#include <string>

#include "base/ui/PropertyPage.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

class CP5Options : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CP5Options(QWidget* parent = nullptr);

  std::string m_strP5Database;      // edit 1264
  std::string m_strP5UserDatabase;  // edit 1263
  int m_iDBChoice = -1;             // 0 "KORV or KORV Update", 1 "PRISMO User database"
  std::string m_strStandardsPath;   // edit 1267
  bool m_bModified = false;

  // Loads the page from the application's settings (as the sheet does when it opens).
  void LoadFromApplication();
  void OnInitDialog() override { LoadFromApplication(); }
  // Load or store the page's controls.
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBrowseDatabase();
  void OnBrowseUserDatabase();
  void OnBrowseStandards();
  void OnChoice();
  void OnApply() override;

 private:
  void BrowseDatabase(bool user);
  QLineEdit* m_database = nullptr;
  QLineEdit* m_userDatabase = nullptr;
  QLineEdit* m_standards = nullptr;
  QRadioButton* m_standard = nullptr;
  QRadioButton* m_user = nullptr;
};

// Reopens the PRISMO database of the current choice; false when it could not be opened (the
// opener has said why). The application may install its own opener; null restores the
// default, which closes the database and opens the chosen file.
void SetPrismoDatabaseOpener(std::function<bool()> opener);
bool ReopenPrismoDatabase();

// Puts the page into the Preferences sheet, fourth of its tabs.
void RegisterOpticalDataPage();
