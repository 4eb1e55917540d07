#pragma once
// The "Updates" page of the preferences: how often the program checks for updates, which kinds
// of update it reports, and whether the installation GUID goes with the query.
#include "base/ui/PropertyPage.h"
#include "updater/UpdateSettings.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace updater {

class UpdatePreferencesPage : public CPropertyPage, public UpdatePreferencesValues {
  Q_OBJECT
 public:
  explicit UpdatePreferencesPage(QWidget* parent = nullptr);

  // Copies the eight values into the page and its controls.
  void LoadFromSettings(const UpdateSettings& settings);
  // From the program's settings object; the controls follow the anonymous and notify choices.
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Hands the choices to the program's settings object.
  void OnApply() override;

  void OnAnonymousUpdates();
  void OnNotifyChoice();

  QRadioButton* FrequencyButton(int option) const { return m_frequency[option]; }
  QRadioButton* NotifyButton(int option) const { return m_notify[option]; }
  QLineEdit* DaysEdit() const { return m_days; }
  QCheckBox* BetaBox() const { return m_beta; }
  QCheckBox* NFRCBox() const { return m_nfrc; }
  QCheckBox* ReleaseBox() const { return m_release; }
  QCheckBox* GuidBox() const { return m_guid; }
  QCheckBox* AnonymousBox() const { return m_anonymous; }

 private:
  QRadioButton* m_frequency[3];
  QRadioButton* m_notify[2];
  QLineEdit* m_days;
  QCheckBox* m_beta;
  QCheckBox* m_nfrc;
  QCheckBox* m_release;
  QCheckBox* m_guid;
  QCheckBox* m_anonymous;
};

// Puts the page into the Preferences sheet, last of its tabs.
void RegisterUpdatePreferencesPage();

}  // namespace updater
