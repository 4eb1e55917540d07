/*
 * Runs the angular calculation of one glazing system once, then shows the stored rows as a table
 * sized to fit; exec triggers this through Initialise before the dialog opens.
 */
#include "glzsys_editor/ui/AngularPropertiesDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "base/ui/UiUtilities.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys_editor/ResultPages.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "mainframe/ui/WaitCursor.h"

CAngularPropertiesDlg::CAngularPropertiesDlg(CGlzSysRS* record, QWidget* parent) : QDialog(parent), m_record(record) {
  setWindowTitle(QStringLiteral("Glazing System Angular Properties"));
  auto* layout = new QVBoxLayout(this);
  m_grid = new CResultsGrid(this);
  layout->addWidget(m_grid, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

bool CAngularPropertiesDlg::Initialise() {
  if (m_initialised) return true;
  // Set before the calculation, so exec does not calculate again after an explicit Initialise.
  m_initialised = true;
  int result = -1;
  {
    WaitCursor wait;
    if (m_record) result = m_record->Calc(true, true, nullptr);
  }
  if (!m_record) return false;
  // The id is kept because Requery reloads the rows and may leave the record on another one.
  const std::int32_t id = m_record->m_ID;
  m_record->Requery();
  m_record->FindID(id);
  const GridTable table = BuildAngularTable(*m_record);
  for (std::size_t c = 0; c < 11; ++c) const_cast<GridTable&>(table).widths[c] = 45;
  m_grid->Show(table, 1, true);
  const double s = GetScreenScale();
  int width = 0;
  for (int c = 0; c < m_grid->GetNumberCols(); ++c) width += m_grid->columnWidth(c);
  const int rows = m_grid->GetNumberRows();
  // At scale 1, 10 rows need 20 * 10 + 8 = 208 pixels; 40 rows would need 808, which the next line
  // cuts to 700.
  const int height = static_cast<int>(std::lround(20 * s)) * std::min(rows, 40) + 8;
  m_grid->setMinimumSize(width + 24, std::min(height, 700));
  return result == 0;
}

int CAngularPropertiesDlg::exec() {
  Initialise();
  return QDialog::exec();
}
