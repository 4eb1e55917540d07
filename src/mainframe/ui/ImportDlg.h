#pragma once
// The Import dialog of the library lists: records from another library database, glass layers
// and shade materials from the optical-data database, frames and dividers from KALDE files.
#include "mainframe/ui/RecordTrafficDlg.h"

class CImportDlg : public CRecordTrafficDlg {
  Q_OBJECT
 public:
  explicit CImportDlg(int libraryType, QWidget* parent = nullptr);

 protected:
  void UpdateControls() override;
  // A new format starts from its own source: the optical-data database of the preferences, a
  // database still to be chosen, or the KALDE files chosen after OK.
  void OnFormatChange() override;
};
