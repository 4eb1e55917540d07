#pragma once
// The Export dialog of the library lists: the selected or all records, into another library
// database (made from the blank library with New) or into a CSV file.
#include <array>

#include "mainframe/ui/RecordTrafficDlg.h"

class CExportDlg : public CRecordTrafficDlg {
  Q_OBJECT
 public:
  explicit CExportDlg(int libraryType, QWidget* parent = nullptr);

  // The path box, Browse, New and the duplicates box for the database format; the CSV format
  // keeps the path box and Browse for its file.
  void ShowTargetControls();
  // OK once there is a target.
  void UpdateOkButton();

 protected:
  void UpdateControls() override;
  // Each format keeps its own target: switching formats and back shows the same path again,
  // and a database chosen for the database format is never taken as the CSV file.
  void OnFormatChange() override;

 private:
  std::array<QString, 2> m_targets;
  int m_shownFormat = 0;
};
