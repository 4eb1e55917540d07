#pragma once
// The report options dialog ("Report"): the report type and its options. The caller sets the
// members, runs exec() and on Accepted reads reportType (the code of the full list: 0 Library
// List, 1 Detailed, 2 DOE-2, 3 Energy Plus, 4 to 6 the IDF files), allRecords, preview, wrap,
// defaultColumnWidths and stateIndex.
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class CReportOptions : public QDialog {
  Q_OBJECT
 public:
  explicit CReportOptions(QWidget* parent = nullptr);

  int allRecords = 0;
  int preview = 0;
  int wrap = 0;
  int defaultColumnWidths = 0;
  int reportType = 0;
  int stateIndex = 0;
  int enableTypeCombo = 0;
  int maxTypes = 100;
  bool singleRecord = false;
  bool wrapAllowed = false;
  bool glazingSystemMode = false;
  std::vector<float> stateValues;
  std::string stateLabel;

  // Fills the controls from the members (exec does it first).
  void Prepare();
  int exec() override;
  // The texts of the type list as shown (after the removals).
  std::vector<std::string> VisibleTypes() const;
  // Selects the visible entry of a report code (tests and callers that preset a choice).
  void SelectType(int code);
  QComboBox* typeCombo() const { return m_type; }
  QCheckBox* previewBox() const { return m_preview; }

 public slots:
  // Reads the controls into the members (the chosen entry as its full-list code) and closes.
  void accept() override;

 private:
  void UpdateControls();
  int CurrentCode() const;

  QComboBox* m_type;
  QComboBox* m_state;
  QLabel* m_stateLabel;
  QRadioButton* m_selected;
  QRadioButton* m_all;
  QCheckBox* m_preview;
  QCheckBox* m_wrap;
  QCheckBox* m_widths;
  QGroupBox* m_textOptions;
  std::vector<int> m_codes;  // report code of each visible entry
};
