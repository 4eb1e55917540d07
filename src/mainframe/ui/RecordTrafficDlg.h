#pragma once
// What the Export and Import dialogs of the library lists share: where the records go to or
// come from, which of them, and whether identical records of the other database are reused.
// CExportDlg and CImportDlg are the two dialogs.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CRecordTrafficDlg : public QDialog {
  Q_OBJECT
 public:
  enum class Direction { Export, Import };

  // Export: 0 the selected records, 1 all of them; 0 database format, 1 CSV. Import of glass and
  // shade materials: format 1 takes the optical-data database in use (m_path) and the chosen
  // NFRC_IDs; format 2 (glass) one fritted glass and, in m_backLayerID, the layer for its Tb.
  // Import of frames and dividers: format 1 KALDE model files.
  int m_selection = 0;
  int m_format = 0;
  std::string m_path;
  bool m_avoidDuplicates = true;
  // Import: the records chosen from the source database.
  std::vector<std::int32_t> m_chosenIDs;
  std::int32_t m_backLayerID = -1;

  QComboBox* Format() const { return m_formatBox; }
  QLineEdit* PathBox() const { return m_pathEdit; }
  QListWidget* Records() const { return m_records; }
  QListWidget* BackLayers() const { return m_backLayers; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* BrowseButton() const { return m_browse; }
  QPushButton* NewButton() const { return m_new; }
  QCheckBox* AvoidDuplicatesBox() const { return m_avoid; }
  // Sets the path as Browse does (tests and callers with a known file).
  void SetPath(const std::string& path);
  void accept() override;

 protected:
  CRecordTrafficDlg(Direction direction, int libraryType, QWidget* parent);
  // The last database of this direction, unless it is gone or is the open library itself.
  void SetInitialPath();
  // The controls shown and OK's state for the format, path and choices.
  virtual void UpdateControls() = 0;
  virtual void OnFormatChange() = 0;
  void OnBrowse();
  void OnNew();
  static void CopyBlankDatabase(const std::string& path);
  void LoadRecords();
  // Import of glass layers or shade materials from the optical-data (PRISMO) database of the
  // preferences; the frit import is one of them.
  bool IsPrismoFormat() const;
  bool IsFritFormat() const;
  // Import of frames or dividers from KALDE model files.
  bool IsKaldeFormat() const;

  Direction m_direction;
  int m_type;
  QRadioButton* m_selected = nullptr;
  QRadioButton* m_all = nullptr;
  QComboBox* m_formatBox = nullptr;
  QLineEdit* m_pathEdit = nullptr;
  QPushButton* m_browse = nullptr;
  QPushButton* m_new = nullptr;
  QCheckBox* m_avoid = nullptr;
  QListWidget* m_records = nullptr;
  QLabel* m_recordsLabel = nullptr;
  QFormLayout* m_form = nullptr;
  QLabel* m_backLabel = nullptr;
  QListWidget* m_backLayers = nullptr;
  QPushButton* m_ok = nullptr;
};
