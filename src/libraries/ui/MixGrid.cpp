#include "libraries/ui/MixGrid.h"

#include "base/Utilities.h"
#include "base/ui/UiUtilities.h"
#include "mainframe/LibraryTableInfo.h"
#include "libraries/ui/GapEdit.h"

CMixGrid::CMixGrid(CGapEdit* editor, QWidget* parent) : MyCug(parent), m_editor(editor) {
  SetNumberCols(4);
  // Texts as they stand: the share is shown as "25%".
  for (int c = 0; c < 4; ++c) SetColumnCode(c, kCodePlain);
  SetTopHeading(0, "");
  SetTopHeading(1, "ID");
  SetTopHeading(2, "Name");
  SetTopHeading(kPercentColumn, "Percent");
  // Widths in dialog units at the screen's scale; no side heading.
  const int widths[4] = {40, 30, 80, 40};
  const double scale = GetScreenScale();
  for (int c = 0; c < 4; ++c) SetColWidth(c, static_cast<int>(widths[c] * 2 * scale));
  verticalHeader()->hide();
  m_continueEditing = false;
}

CMixGrid::~CMixGrid() = default;

void CMixGrid::OnEditFinished(int col, long row) {
  // Only the shares are edited; any other cell shows the stored state again.
  if (col != kPercentColumn) {
    m_editor->RefreshMixtureGrid();
    return;
  }
  m_editor->OnPercentEdited(row, QuickGetText(col, row));
}
