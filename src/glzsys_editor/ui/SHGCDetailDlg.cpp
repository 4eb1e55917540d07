/*
 * Shows the SHGC and visible transmittance table in a dialog and writes the same table to a text
 * file. exec calls Initialise, which builds m_table from m_detail; the grid and SaveTo both work
 * from m_table, so m_detail must be filled first.
 */
#include "glzsys_editor/ui/SHGCDetailDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "base/MessageRoutines.h"
#include "base/UserInterface.h"
#include "base/ui/UiUtilities.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "platform/paths/OutputFileCheck.h"

CSHGCDetailDlg::CSHGCDetailDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("SHGC and VT detail"));
  auto* layout = new QVBoxLayout(this);
  m_grid = new CResultsGrid(this);
  layout->addWidget(m_grid, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* save = buttons->addButton(QStringLiteral("Save As..."), QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // The action role does not accept the dialog, so it stays open after saving.
  connect(save, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  layout->addWidget(buttons);
}

void CSHGCDetailDlg::Initialise() {
  m_table = BuildShgcDetailTable(m_detail);
  m_grid->Show(m_table, 1, true);
  // Heights are rounded after scaling: at 1.5 the heading row gets 60 and the others 38 (from
  // 37.5). They must be set before the sums below, which fix the minimum size.
  const double s = GetScreenScale();
  m_grid->setRowHeight(0, static_cast<int>(std::lround(40 * s)));
  for (int r = 1; r < m_grid->GetNumberRows(); ++r) m_grid->setRowHeight(r, static_cast<int>(std::lround(25 * s)));
  m_grid->setWordWrap(true);
  int width = 0;
  for (int c = 0; c < m_grid->GetNumberCols(); ++c) width += m_grid->columnWidth(c);
  int height = 0;
  for (int r = 0; r < m_grid->GetNumberRows(); ++r) height += m_grid->rowHeight(r);
  m_grid->setMinimumSize(width + 8, height + 8);
}

int CSHGCDetailDlg::exec() {
  Initialise();
  return QDialog::exec();
}

bool CSHGCDetailDlg::SaveTo(const std::string& path) {
  // Checked before the stream is opened, since opening would empty an existing file.
  if (const std::string problem = OutputFileProblem(path); !problem.empty()) {
    ShowMessageText("The SHGC and VT detail could not be written: " + problem);
    return false;
  }
  std::ofstream out(OutputFileTarget(path), std::ios::binary);
  if (out) out << ShgcDetailText(m_table);
  if (!out) {
    ShowMessageText("The SHGC and VT detail could not be written to " + path + ".");
    return false;
  }
  return true;
}

void CSHGCDetailDlg::OnSaveAs() {
  FileDialogOptions options;
  options.defaultExtension = ".txt";
  options.filter = "Text files (*.txt)|*.txt||";
  options.overwritePrompt = true;
  // A cancelled choice holds no path and writes nothing.
  if (const auto path = GetUserInterface().ChooseSaveFile(options)) SaveTo(*path);
}
