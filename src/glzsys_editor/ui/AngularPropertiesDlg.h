#pragma once
// CAngularPropertiesDlg: the angular optical properties of one glazing system at 0 to 90
// degrees and hemispherically averaged, one block of rows per chromogenic state. It runs the
// angular calculation of the system before it shows the table.
#include <QDialog>

class CGlzSysRS;
class CResultsGrid;

class CAngularPropertiesDlg : public QDialog {
  Q_OBJECT
 public:
  CAngularPropertiesDlg(CGlzSysRS* record, QWidget* parent = nullptr);
  // Calculates and fills the table (exec does it first); false when the calculation failed
  // (the table then shows what is stored, "?" where nothing is).
  bool Initialise();
  int exec() override;
  CResultsGrid* Grid() const { return m_grid; }

 private:
  CGlzSysRS* m_record;
  CResultsGrid* m_grid;
  bool m_initialised = false;
};
