#pragma once
// CGapPillarEditDlg: edits the support-pillar definitions of vacuum gaps in place. It works on
// the pillar set handed in (open and positioned), keeps an edit of the current pillar open,
// and offers New, Delete and Save besides OK and Cancel.
#include <QDialog>
#include <map>

class CGapPillarRS;
class CDataExchange;
class QComboBox;
class QLabel;
class QLineEdit;

class CGapPillarEditDlg : public QDialog {
  Q_OBJECT
 public:
  CGapPillarEditDlg(CGapPillarRS* pillars, QWidget* parent = nullptr);

  void OnInitDialog();
  void SetUnitTexts();
  void DoDataExchange(CDataExchange* pDX);
  // The buttons; false when a value was refused and nothing was stored.
  bool OnNew();
  void OnDelete();
  bool OnSave();
  void accept() override;
  void reject() override;

  QLineEdit* Edit(int id) const;
  bool IsAdding() const { return m_adding; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Saves the controls and stamps the pillar when any field changed, then updates the row.
  bool StoreCurrent();
  void CreateFirstPillar();
  void AddNewPillar();
  bool LoadControls();

  CGapPillarRS* m_set;
  int m_type = 0;
  bool m_adding = false;
  bool m_initialised = false;
  std::map<int, QLineEdit*> m_edits;
  QComboBox* m_typeCombo;
  QLabel* m_radiusUnit;
  QLabel* m_spacingUnit;
};
