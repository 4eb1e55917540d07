#pragma once
// CMixGrid: the components of a gas mixture in the gap editor, one row each with its gap ID,
// name and share; only the Percent column is edited, and an edit goes back to the editor,
// which redistributes the shares and stores them.
#include "mainframe/ui/MyCug.h"

class CGapEdit;

class CMixGrid : public MyCug {
  Q_OBJECT
 public:
  explicit CMixGrid(CGapEdit* editor, QWidget* parent = nullptr);
  ~CMixGrid() override;
  // The percent column.
  static constexpr int kPercentColumn = 3;

 protected:
  void OnEditFinished(int col, long row) override;

 private:
  CGapEdit* m_editor;
};
