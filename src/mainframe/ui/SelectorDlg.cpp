/*
 * Lets the user pick one or several records of a library from a grid, with a find box that moves
 * the current row to a match as text is typed. exec prepares the grid through Initialise on its
 * first call and shows nothing if that fails. Buttons, double clicks and keys forwarded by the
 * grid all end in accept or reject, and accept takes the IDs from the grid's current and selected
 * rows.
 */
#include "mainframe/ui/SelectorDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Utilities.h"

// The row is made current before the signal goes out, because the dialog's handler ignores the
// signal's arguments and accept reads the current row.
void CSelectorGrid::OnDoubleClickCell(int col, long row) {
  GotoRow(row);
  emit chosen(col, row);
}

void CSelectorGrid::OnSideHeadingDoubleClick(long row) { OnDoubleClickCell(0, row); }

CSelectorDlg::CSelectorDlg(int libraryType, std::int32_t currentId, const char* title, QWidget* parent)
    : QDialog(parent), m_libraryType(libraryType), m_currentID(currentId), m_title(title ? title : "") {
  setWindowTitle(tr("Select"));
  m_grid = new CSelectorGrid(libraryType, this);
  m_find = new QLineEdit(this);
  m_column = new QComboBox(this);
  m_column->addItems({tr("ID"), tr("Name")});
  m_count = new QLabel(this);
  m_count->setMinimumWidth(140);
  auto* select = new QPushButton(tr("Select"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  m_selectAll = new QPushButton(tr("Select All"), this);
  m_clear = new QPushButton(tr("Clear selection"), this);
  // As the default button, Select is also what Enter in the find box presses, taking the row the
  // search has moved to.
  select->setDefault(true);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Find"), this));
  top->addWidget(m_find, 1);
  top->addWidget(m_column);
  top->addWidget(m_count);
  top->addStretch();
  top->addWidget(m_selectAll);
  top->addWidget(m_clear);
  top->addWidget(select);
  top->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);
  layout->setContentsMargins(5, 5, 5, 5);
  resize(760, 420);

  connect(select, &QPushButton::clicked, this, &CSelectorDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CSelectorDlg::reject);
  connect(m_selectAll, &QPushButton::clicked, m_grid, &QTableView::selectAll);
  connect(m_clear, &QPushButton::clicked, m_grid, [this] { m_grid->clearSelection(); });
  connect(m_find, &QLineEdit::textChanged, this, &CSelectorDlg::OnFindChanged);
  // Only notes the column; it is used by the next search, when the find text changes.
  connect(m_column, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { m_findColumn = i; });
  connect(m_grid, &CLibraryGrid::rowCountSet, this, [this](long count) {
    m_count->setText(QString::fromStdString(RecordsFoundText(count)));
  });
  connect(m_grid, &CSelectorGrid::chosen, this, [this](int, long) { accept(); });
  connect(m_grid, &CLibraryGrid::keyForwarded, this, [this](QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
      reject();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      accept();
    } else if (!e->text().isEmpty()) {
      // setText emits textChanged, so a key typed in the grid searches at once while the grid
      // keeps the focus.
      m_find->setText(m_find->text() + e->text());
    }
  });
}

// Runs once; later calls return the first result. m_multiSelect, m_findColumn and m_title are read
// here, so they have to be set before the first exec.
bool CSelectorDlg::Initialise() {
  if (m_initialised) return !m_failed;
  m_initialised = true;
  m_selectAll->setVisible(m_multiSelect);
  m_clear->setVisible(m_multiSelect);
  try {
    m_grid->Initialize();
  } catch (int) {
    m_failed = true;
    return false;
  }
  m_grid->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  m_grid->SetNoAppend(true);
  m_grid->SortByColumn(0, 1);
  // Comes after the sort, so the record is selected with the rows in their final order.
  m_grid->SelectRecord(m_currentID);
  m_column->setCurrentIndex(m_findColumn);
  if (!m_title.empty()) setWindowTitle(QString::fromStdString(m_title));
  // Never wider than the columns.
  int width = m_grid->verticalHeader()->width() + 40;
  // A row heading 20 wide with columns of 60 and 300 gives 20 + 40 + 60 + 300 = 420. The columns
  // must exist by now, so this follows Initialize.
  for (int c = 0; c < m_grid->GetNumberCols(); ++c) width += m_grid->columnWidth(c);
  m_grid->setMaximumWidth(width);
  return true;
}

int CSelectorDlg::exec() {
  if (!Initialise()) return QDialog::Rejected;
  return QDialog::exec();
}

void CSelectorDlg::OnFindChanged(const QString& text) {
  const long row = m_grid->FindFirst(m_findColumn, text.toStdString());
  // Without a match the current row stays, and accept would still take it.
  if (row >= 0) m_grid->GotoRow(row);
}

void CSelectorDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // A key the find box itself ignored also arrives here; the focus test keeps its text from being
  // added.
  if (!event->text().isEmpty() && !m_find->hasFocus()) {
    m_find->setFocus();
    m_find->setText(m_find->text() + event->text());
    return;
  }
  QDialog::keyPressEvent(event);
}

void CSelectorDlg::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

void CSelectorDlg::accept() {
  const long row = m_grid->GetCurrentRow();
  // -1 means no current row.
  m_chosenID = row >= 0 ? m_grid->GetRowID(row) : -1;
  m_chosenIDs.clear();
  // In single selection m_chosenIDs stays empty and only m_chosenID counts; otherwise the IDs
  // follow the grid's row order.
  if (m_multiSelect)
    for (long r : m_grid->GetSelectedRows()) m_chosenIDs.push_back(m_grid->GetRowID(r));
  QDialog::accept();
}
