/*
 * Builds a modeless progress dialog and fills it from the ProgressDlg it refers to. The window
 * does not watch that state, so a change shows up only once Refresh runs, and the ProgressDlg must
 * outlive the window. Clicks on Cancel are handed back to the same object.
 */
#include "base/ui/ProgressWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "base/ProgressDlg.h"

ProgressWindow::ProgressWindow(ProgressDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(dlg) {
  setWindowTitle(tr("Progress"));
  setModal(false);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_bar->hide();
  for (auto& l : m_lines) {
    l = new QLabel(this);
    l->setMinimumWidth(160);
  }
  m_note = new QLabel(this);
  m_note->setWordWrap(true);
  m_note->hide();
  m_cancel = new QPushButton(tr("Cancel"), this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_bar, 0, 0, 1, 2);
  layout->addWidget(m_lines[3], 1, 0, 1, 2);  // line 4 sits under the bar
  layout->addWidget(m_lines[0], 2, 0, 1, 2);
  layout->addWidget(m_lines[1], 3, 0);
  layout->addWidget(m_lines[2], 3, 1);
  layout->addWidget(m_note, 4, 0, 1, 2);
  layout->addWidget(m_cancel, 5, 0, 1, 2, Qt::AlignHCenter);
  resize(420, 220);
  connect(m_cancel, &QPushButton::clicked, this, [this] { m_dlg.OnCancel(); });
}

void ProgressWindow::Refresh() {
  setWindowTitle(QString::fromStdString(m_dlg.GetCaption()));
  m_lines[0]->setText(QString::fromStdString(m_dlg.GetLine1()));
  m_lines[1]->setText(QString::fromStdString(m_dlg.GetLine2()));
  m_lines[2]->setText(QString::fromStdString(m_dlg.GetLine3()));
  m_lines[3]->setText(QString::fromStdString(m_dlg.GetLine4()));
  m_note->setText(QString::fromStdString(m_dlg.GetNote()));
  m_note->setVisible(!m_dlg.GetNote().empty());
  // The range is set before the position because QProgressBar ignores a value outside its current
  // range: with 0 to 100 still in force, position 150 of 200 would be dropped.
  m_bar->setRange(m_dlg.GetLower(), m_dlg.GetUpper());
  m_bar->setValue(m_dlg.GetPos());
  m_bar->setVisible(m_dlg.IsBarVisible());
  m_cancel->setVisible(m_dlg.IsCancelButtonShown());
}
