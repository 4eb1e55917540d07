#pragma once
// CSelectorDlg: the modal dialog in which the user picks one record (or several) of a library.
// Typing finds the first row whose ID or name begins with the typed text.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/ui/LibraryGrid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The selector's grid: a click makes the row current, a double click chooses it.
class CSelectorGrid : public CLibraryGrid {
  Q_OBJECT
 public:
  using CLibraryGrid::CLibraryGrid;

 signals:
  void chosen(int col, long row);

 protected:
  void OnDoubleClickCell(int col, long row) override;
  void OnSideHeadingDoubleClick(long row) override;
  void OnRowChange(long row) override {}
};

class CSelectorDlg : public QDialog {
  Q_OBJECT
 public:
  void accept() override;
  CSelectorDlg(int libraryType, std::int32_t currentId, const char* title, QWidget* parent = nullptr);

  int m_libraryType;
  std::int32_t m_currentID;
  std::string m_title;
  bool m_multiSelect = false;
  std::int32_t m_chosenID = -1;
  std::vector<std::int32_t> m_chosenIDs;
  int m_findColumn = 0;  // 0 ID, 1 Name

  CSelectorGrid* Grid() const { return m_grid; }
  QLineEdit* FindBox() const { return m_find; }
  QLabel* CountText() const { return m_count; }
  QComboBox* FindColumn() const { return m_column; }
  // Sets up the dialog; false when the list could not be opened (the dialog then ends with
  // Cancel when shown).
  bool Initialise();
  int exec() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnFindChanged(const QString& text);
  CSelectorGrid* m_grid;
  QLineEdit* m_find;
  QComboBox* m_column;
  QLabel* m_count;
  QPushButton* m_selectAll;
  QPushButton* m_clear;
  bool m_initialised = false;
  bool m_failed = false;
};
