#pragma once
// The KORV update's confirmation: the version the glass library is about to be updated to, how
// many records will be added, updated and removed (each a choice), and the records scheduled
// for removal in a grid that can be looked at and sorted but opens nothing. RunKorvUpdate runs
// the whole update with this dialog, a progress dialog with Cancel and the conflict questions.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/ui/LibraryGrid.h"

class QCheckBox;
class QLabel;

// A library grid whose rows open nothing: no detailed view on a double click.
class CGridNoDetailedView : public CLibraryGrid {
  Q_OBJECT
 public:
  using CLibraryGrid::CLibraryGrid;

 protected:
  void OnDoubleClickCell(int, long) override {}
};

class CKORVUpdateDlg : public QDialog {
  Q_OBJECT
 public:
  CKORVUpdateDlg(const std::string& version, const std::vector<std::int32_t>& added,
                 const std::vector<std::int32_t>& removed, const std::vector<std::int32_t>& changed,
                 const std::vector<std::int32_t>& conflicts, QWidget* parent = nullptr);

  // The choices, read after OK.
  bool m_remove = false;
  bool m_add = false;
  bool m_update = false;

  QLabel* VersionText() const { return m_versionText; }
  QCheckBox* AddBox() const { return m_addBox; }
  QCheckBox* UpdateBox() const { return m_updateBox; }
  QCheckBox* RemoveBox() const { return m_removeBox; }
  CGridNoDetailedView* RemovalGrid() const { return m_grid; }
  QLabel* NothingRemovedText() const { return m_nothing; }
  void accept() override;

 private:
  QLabel* m_versionText = nullptr;
  QCheckBox* m_addBox = nullptr;
  QCheckBox* m_updateBox = nullptr;
  QCheckBox* m_removeBox = nullptr;
  CGridNoDetailedView* m_grid = nullptr;
  QLabel* m_nothing = nullptr;
};

// The Update KORV command: the KORV database is opened as the standard PRISMO database for the
// run (and the previous choice put back afterwards), the glass library of the main database is
// updated, and the outcome shown. True when the library was changed.
bool RunKorvUpdate(QWidget* parent);
