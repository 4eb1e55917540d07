#pragma once
// CEnvCondEdit: the detailed view of the environmental-conditions library. One record with its
// four condition rows on four tabs (U-factor inside and outside, SHGC inside and outside); the
// tabs share one set of controls whose labels, rows and read-only states follow the side, the
// convection model and the radiation model of the row shown.
#include <array>
#include <cstdint>
#include <map>

#include "database/ui/F5DaoRecordView.h"
#include "libraries/EnvCondRS.h"

class CTabCtrlEx;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;

class CEnvCondEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  explicit CEnvCondEdit(QWidget* parent = nullptr);
  ~CEnvCondEdit() override;

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  bool OnMove(unsigned nIDMove) override;
  void OnList() override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;

  // Saves the record with its four rows without asking; false when a value was refused.
  bool SaveRecord();
  // Shows another tab; false (and the tab stays) when the control being edited refuses its
  // value.
  bool SelectTab(int tab);
  int CurrentTab() const { return m_tab; }
  void UpdateConditionControls();
  void UpdateFilmCoefficient();
  void ApplyProtection();
  void SetUnitsAndFormats();

  CEnvCondRS* Set() const { return m_set; }
  CConditionsRS* Row(int index) const { return m_rows[index]; }
  CConditionsRS* CurrentRow() const { return m_rows[m_tab]; }
  QWidget* Control(int id) const;
  CTabCtrlEx* Tabs() const { return m_tabs; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Another view takes the main window's place: the record set is built again when this
  // view comes back, on the record it showed.
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildForm();
  QLineEdit* AddEdit(int id);
  QLabel* AddLabel(int id, const QString& text);
  void Show(int id, bool shown);
  void SetLabel(int id, const char* text);
  void PositionRows();
  void DeleteRows();
  void MarkRowDirty(void* field, bool stamp);
  void OnConvectionModelChanged(int model);
  void OnRadiationModelChanged(int model);
  void OnWindDirectionChanged(int direction);
  void OnWindSpeedChanged();
  void OnProtected(bool on);
  // Before another tab is shown: what was typed on the current one is committed and checked;
  // true (validation failed) keeps the current tab.
  bool OnTabChanging();
  void OnTabChanged(int tab);
  // The custom coefficients in two rows, "a" to "d" and "e" to "h": each label 2 pixels before
  // its edit, the pairs 10 pixels apart.
  void LayoutCoefficients();
  void ExchangeRowFields(CDataExchange* pDX, CConditionsRS& row);

  CEnvCondRS* m_set = nullptr;
  std::array<CConditionsRS*, 4> m_rows{};
  std::int32_t m_keptID = -1;
  int m_tab = 0;
  int m_windDirection = -1;
  int m_convectionModel = -1;
  int m_radiationModel = -1;
  bool m_reload = true;
  bool m_skip = false;
  std::map<int, QWidget*> m_controls;
  CTabCtrlEx* m_tabs = nullptr;
  QComboBox* m_convection = nullptr;
  QComboBox* m_radiation = nullptr;
  QComboBox* m_direction = nullptr;
  QCheckBox* m_protected = nullptr;
  QVBoxLayout* m_coefficients = nullptr;
  QWidget* m_radiationBox = nullptr;
};
