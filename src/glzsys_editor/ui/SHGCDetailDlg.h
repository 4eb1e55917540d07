#pragma once
// CSHGCDetailDlg: the SHGC and visible transmittance of a whole window without and with the
// glass term, for up to four divider variants with their projected divider dimension; "Save
// As..." writes the table as a text file. The window editor fills m_detail and opens it.
#include <QDialog>
#include <string>

#include "glzsys_editor/ResultPages.h"

class CResultsGrid;

class CSHGCDetailDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSHGCDetailDlg(QWidget* parent = nullptr);
  ShgcDetail m_detail;
  // Fills the table from m_detail (exec does it first).
  void Initialise();
  int exec() override;
  // Writes the table to path; false (after a message naming the file) when it cannot be written.
  bool SaveTo(const std::string& path);
  void OnSaveAs();
  CResultsGrid* Grid() const { return m_grid; }
  const GridTable& Table() const { return m_table; }

 private:
  CResultsGrid* m_grid;
  GridTable m_table;
};
