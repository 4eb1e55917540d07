/*
 * Two table widgets over a common grid base: one edits the layer and gap rows of a glazing system,
 * the other displays a page of results. Show copies a GridTable into m_table and fills the grid
 * from it; painting, editing rights, text colours and tooltips are afterwards decided by looking
 * the cell up in that copy. The delegates turn paint and mouse events into calls on the layer
 * grid, which checks each request and emits a signal. The grids write to no record: the owner
 * listens to the signals, changes its data and calls Show again with a fresh table. Even rows of
 * the layer grid are layers and odd rows are gaps.
 */
#include "glzsys_editor/ui/GlzGrid.h"

#include <QFontMetrics>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "base/ui/UiUtilities.h"
#include "mainframe/LibraryTableInfo.h"

namespace {

// The default marker becomes an invalid QColor, so a caller can test isValid and fall back to the
// palette, as CGlzCheck::paint does.
QColor Colour(std::int32_t c) { return c == kRgbDefault ? QColor() : FromColorRef(c); }
// Rounds to the nearest pixel: at a screen scale of 1.25, 20 becomes 25 and 90 (112.5) becomes
// 113.
int Scaled(int px) { return static_cast<int>(std::lround(px * GetScreenScale())); }

}  // namespace

// ---- Cell types ---------------------------------------------------------------------------------

CGlzCheck::CGlzCheck(CGlzGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The delegate serves a whole column, so a cell of another kind, or one outside the table, gets
// the standard painting. Note the order of arguments: CellAt takes the column first.
void CGlzCheck::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const GridCell* cell = m_grid->CellAt(index.column(), index.row());
  if (!cell || cell->kind != kCellCheck) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  if (cell->readOnly) {
    painter->fillRect(option.rect, QColor(230, 230, 230));
    return;
  }
  // The standard painting is skipped for a check cell, so its background has to be filled here
  // before the box is drawn on it.
  painter->fillRect(option.rect, Colour(cell->back).isValid() ? Colour(cell->back) : option.palette.base().color());
  QStyleOptionButton box;
  // The box is a square 4 pixels smaller than the shorter side: in a cell 60 wide and 20 high it
  // is 16 pixels, centred.
  const int side = std::min(option.rect.height(), option.rect.width()) - 4;
  box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
  box.state = QStyle::State_Enabled | (cell->checked ? QStyle::State_On : QStyle::State_Off);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
}

bool CGlzCheck::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex& index) {
  const GridCell* cell = m_grid->CellAt(index.column(), index.row());
  if (!cell || cell->kind != kCellCheck) return false;
  // The box changes on the release of the left button. The press and the double click are reported
  // as handled below, so the view opens no text editor over the box.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    m_grid->ToggleCheck(index.column(), index.row());
    return true;
  }
  return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

CSelectorKnob::CSelectorKnob(CGlzGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Ignores the index: the knob looks the same on layer and gap rows. The painter is shared with the
// rest of the view, hence the save and restore around the pen and brush changes.
void CSelectorKnob::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const {
  painter->save();
  painter->fillRect(option.rect, option.palette.button());
  painter->setPen(option.palette.mid().color());
  painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  // A small arrow pointing right.
  const QPoint c = option.rect.center();
  // Half the arrow's height, at least 3 pixels so that it stays visible in a narrow column; a cell
  // 24 wide gives 6, an arrow about 12 high.
  const int a = std::max(3, option.rect.width() / 4);
  QPolygon arrow;
  arrow << QPoint(c.x() - a / 2, c.y() - a) << QPoint(c.x() + a / 2 + 1, c.y()) << QPoint(c.x() - a / 2, c.y() + a);
  painter->setBrush(option.palette.buttonText());
  painter->setPen(Qt::NoPen);
  painter->drawPolygon(arrow);
  painter->restore();
}

// Asks for the selector on release and swallows press and double click, so that no text editor
// opens on the knob. The grid decides whether the request is allowed.
bool CSelectorKnob::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex& index) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    m_grid->RequestSelector(index.row());
    return true;
  }
  return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

CGlzDropList::CGlzDropList(CGlzGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void CGlzDropList::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const GridCell* cell = m_grid->CellAt(index.column(), index.row());
  // Where the cell may not be edited (Custom state, locked grid) the arrow is left out, since a
  // click would open nothing.
  if (!cell || cell->kind != kCellDropList || !m_grid->CanEditCell(index.column(), index.row())) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The text, leaving room for the arrow at the right.
  const int side = std::min(option.rect.height(), Scaled(16));
  // A narrowed copy of the option keeps a long text from running under the arrow. In a row 20 high
  // at scale 1, side is 16: the text stops 16 pixels short of the right edge.
  QStyleOptionViewItem text(option);
  text.rect.setRight(option.rect.right() - side);
  QStyledItemDelegate::paint(painter, text, index);
  QStyleOption arrow;
  arrow.rect = QRect(option.rect.right() - side + 1, option.rect.center().y() - side / 2, side - 2, side);
  arrow.palette = option.palette;
  arrow.state = QStyle::State_Enabled;
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter);
}

bool CGlzDropList::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  const GridCell* cell = m_grid->CellAt(index.column(), index.row());
  // A left release counts as handled even when OpenDropList refuses it; the editing rights are
  // tested there and not here.
  if (cell && cell->kind == kCellDropList && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    m_grid->OpenDropList(index.row());
    return true;
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CGlzDropList::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  const QString tip = m_grid->ToolTipAt(index.column(), index.row());
  if (event && event->type() == QEvent::ToolTip && !tip.isEmpty()) {
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// The order of the two items matters: setEditorData selects them by index, 0 for glass and 1 for
// the rest. Their wording matters too, because the chosen text itself travels through
// dropListChosen to the owner.
QWidget* CGlzDropList::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const GridCell* cell = m_grid->CellAt(index.column(), index.row());
  if (!cell || cell->kind != kCellDropList) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* combo = new QComboBox(parent);
  combo->addItems({QStringLiteral("Glass"), QStringLiteral("Shade or frit")});
  // A choice in the list takes effect at once.
  auto* self = const_cast<CGlzDropList*>(this);
  // commitData has to come before closeEditor: it makes the view call setModelData while the combo
  // box still exists. The const_cast is needed because createEditor is const and emitting the
  // signals is not.
  connect(combo, &QComboBox::activated, self, [self, combo] {
    emit self->commitData(combo);
    emit self->closeEditor(combo);
  });
  return combo;
}

// A cell text that starts with "Glass" selects the first item, anything else the second. Opening
// the popup here saves the user a second click on the combo box.
void CGlzDropList::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->setCurrentIndex(index.data().toString().startsWith(QStringLiteral("Glass")) ? 0 : 1);
    combo->showPopup();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

// The model is deliberately not written. The choice goes out as a signal, and the cell's text
// changes when the owner shows the new table.
void CGlzDropList::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) m_grid->ChooseDropListItem(index.row(), combo->currentText());
}

// ---- Layer grid -----------------------------------------------------------------------------------

CGlzGrid::CGlzGrid(QWidget* parent) : MyCug(parent) {
  m_continueEditing = false;
  // A double click is no edit trigger here, because OnDoubleClickCell uses it to ask for the
  // record selector.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(Scaled(20));
  setSelectionMode(QAbstractItemView::SingleSelection);
  m_dropList = new CGlzDropList(this);
  m_knob = new CSelectorKnob(this);
  m_check = new CGlzCheck(this);
}

// Null for any position outside the table. The pointer leads into m_table, so it must not be kept
// across a call of Show, which replaces the table.
const GridCell* CGlzGrid::CellAt(int col, long row) const {
  if (row < 0 || row >= m_table.rows || col < 0 || col >= m_table.cols) return nullptr;
  return &m_table.At(col, static_cast<int>(row));
}

void CGlzGrid::Show(const GridTable& table, bool customState) {
  // The current cell is read before the grid is resized, so that it can be selected again at the
  // end.
  const long currentRow = GetCurrentRow();
  const int currentCol = GetCurrentCol();
  m_table = table;
  m_customState = customState;
  setUpdatesEnabled(false);
  SetNumberCols(table.cols);
  SetNumberRows(table.rows, false);
  for (int c = 0; c < table.cols; ++c) {
    SetColumnCode(c, kCodePlain);
    const int align = c == kColName || c == table.cols - 1 ? 0 : kAlignRight;
    SetColumnFormat(c, align, 3, 3, 0);
    SetTopHeading(c, table.upper[static_cast<std::size_t>(c)]);
    SetColumnHeading(c, table.lower[static_cast<std::size_t>(c)]);
    const int w = table.widths[static_cast<std::size_t>(c)];
    // A table width of 0 or less stands for a default of 40, scaled like the others.
    SetColWidth(c, Scaled(w > 0 ? w : 40));
  }
  for (int r = 0; r < table.rows; ++r)
    for (int c = 0; c < table.cols; ++c) {
      const GridCell& cell = table.At(c, r);
      QuickSetText(c, r, cell.text);
      SetCellBackColor(c, r, Colour(cell.back));
    }
  // A heading with its unit ("Btu/h-ft-F") or a value is never cut off: the column widens to it.
  {
    // Runs after the widths from the table are set, because it can widen a column but not narrow
    // it: a text of 83 pixels with 12 of padding turns a column of 80 into 95. The metrics are
    // real pixels already, so only the padding is scaled.
    const QFontMetrics metrics = fontMetrics();
    const int padding = Scaled(12);
    for (int c = 0; c < table.cols; ++c) {
      const auto col = static_cast<std::size_t>(c);
      int need = std::max(metrics.horizontalAdvance(QString::fromStdString(table.lower[col])),
                          metrics.horizontalAdvance(QString::fromStdString(table.upper[col])));
      for (int r = 0; r < table.rows; ++r)
        need = std::max(need, metrics.horizontalAdvance(QString::fromStdString(table.At(c, r).text)));
      if (need + padding > columnWidth(c)) SetColWidth(c, need + padding);
    }
  }
  SetColumnDelegate(kColLabel, m_dropList);
  SetColumnDelegate(kColKnob, m_knob);
  SetColumnDelegate(kColFlip, m_check);
  // With seven columns or fewer nothing is locked, otherwise no column would be left to scroll.
  SetLockColumns(table.cols > 7 ? 7 : 0);
  Model()->RefreshAll();
  setUpdatesEnabled(true);
  // The old row may be gone: when 5 rows become 3, a current row 4 is not selected again.
  if (currentRow >= 0 && currentRow < table.rows && currentCol >= 0) GotoCell(currentCol, currentRow);
}

// A drop-list cell is editable whatever its readOnly flag says; a text cell obeys the flag. The
// Custom state and a locked grid rule out both.
bool CGlzGrid::CanEditCell(int col, long row) const {
  const GridCell* cell = CellAt(col, row);
  if (!cell || m_customState || m_readOnly) return false;
  if (cell->kind == kCellDropList) return true;
  return cell->kind == kCellText && !cell->readOnly;
}

QColor CGlzGrid::DisplayForeground(int col, long row) const {
  const GridCell* cell = CellAt(col, row);
  return cell ? Colour(cell->fore) : QColor();
}

void CGlzGrid::ToggleCheck(int col, long row) {
  GridCell* cell = row >= 0 && row < m_table.rows && col >= 0 && col < m_table.cols ? &m_table.At(col, static_cast<int>(row)) : nullptr;
  if (!cell || cell->kind != kCellCheck || cell->readOnly || m_customState) return;
  // The new state is stored before the signal goes out, because the owner's handler reads it back
  // through CellAt.
  cell->checked = !cell->checked;
  QuickSetText(col, row, cell->checked ? "1" : "0");
  emit cellEdited(col, row);
}

void CGlzGrid::RequestSelector(long row) {
  if (m_customState || row < 0 || row >= m_table.rows) return;
  emit selectorRequested(row);
}

void CGlzGrid::PressButton(int col, long row) {
  const GridCell* cell = CellAt(col, row);
  if (m_customState || !cell || cell->kind != kCellButton) return;
  emit buttonPressed(col, row);
}

void CGlzGrid::ChooseDropListItem(long row, const QString& text) {
  // Odd rows are gaps and have no glass or shade type, so a choice for them is dropped.
  if (m_customState || row < 0 || row >= m_table.rows || row % 2 != 0) return;
  emit dropListChosen(row, text);
}

void CGlzGrid::OpenDropList(long row) {
  const GridCell* cell = CellAt(kColLabel, row);
  if (!cell || cell->kind != kCellDropList || !CanEditCell(kColLabel, row)) return;
  const QModelIndex index = model()->index(static_cast<int>(row), kColLabel);
  // Making the cell current and then editing it leads to createEditor and setEditorData of the
  // delegate, which opens the list.
  setCurrentIndex(index);
  edit(index);
}

QString CGlzGrid::ToolTipAt(int col, long row) const {
  const GridCell* cell = CellAt(col, row);
  if (!cell || cell->kind != kCellDropList) return {};
  return QStringLiteral("Click to make this layer \"Glass\" or \"Shade or frit\"; the arrow beside it then lists "
                        "the glasses or the shading layers to choose from.");
}

void CGlzGrid::OnDoubleClickCell(int, long row) { RequestSelector(row); }

void CGlzGrid::OnEditFinished(int col, long row) {
  if (col == kColLabel) return;  // the drop list reports its own choice
  emit cellEdited(col, row);
}

// ---- Results grid --------------------------------------------------------------------------------

CResultsGrid::CResultsGrid(QWidget* parent) : MyCug(parent) {
  m_continueEditing = false;
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(Scaled(20));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Unlike the layer grid, a double click starts an edit here; OnDoubleClickCell filters out cells
  // that may not be edited.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
}

// A page starts from a grid of its own size without joined cells.
void CResultsGrid::ResetResultsGrid(int rows, int cols) {
  clearSpans();
  SetNumberCols(cols);
  SetNumberRows(rows, false);
}

void CResultsGrid::Show(const GridTable& table, int headingRows, bool sideHeadings) {
  m_table = table;
  m_headingRows = headingRows;
  setUpdatesEnabled(false);
  ResetResultsGrid(table.rows + headingRows, table.cols + (sideHeadings ? 1 : 0));
  // Side headings take grid column 0 and shift every table column by one; the code below adds off
  // wherever a table column becomes a grid column.
  const int off = sideHeadings ? 1 : 0;
  const QColor heading(200, 200, 200);
  for (int c = 0; c < GetNumberCols(); ++c) {
    SetColumnCode(c, kCodePlain);
    SetColumnFormat(c, kAlignCentre, 3, 3, 0);
    const int w = c < off ? 75 : table.widths[static_cast<std::size_t>(c - off)];
    SetColWidth(c, Scaled(w > 0 ? w : 90));
  }
  // No heading or value is cut off: a column is widened to its longest text (the upper heading
  // only where it is not joined over several columns).
  const QFontMetrics metrics = fontMetrics();
  const int padding = Scaled(12);
  for (int c = 0; c < table.cols; ++c) {
    const auto col = static_cast<std::size_t>(c);
    bool joinedUpper = false;
    // Pairs in joined are inclusive column ranges; a pair with equal ends joins nothing. A joined
    // upper heading has the room of several columns, so it must not widen one of them alone.
    for (auto [first, last] : table.joined) joinedUpper = joinedUpper || (last > first && c >= first && c <= last);
    int need = metrics.horizontalAdvance(QString::fromStdString(table.lower[col]));
    if (!joinedUpper) need = std::max(need, metrics.horizontalAdvance(QString::fromStdString(table.upper[col])));
    for (int r = 0; r < table.rows; ++r)
      need = std::max(need, metrics.horizontalAdvance(QString::fromStdString(table.At(c, r).text)));
    if (need + padding > columnWidth(c + off)) SetColWidth(c + off, need + padding);
  }
  if (off) {
    // The side headings (state names among them) are shown whole.
    int side = columnWidth(0);
    for (const std::string& text : table.side)
      side = std::max(side, fontMetrics().horizontalAdvance(QString::fromStdString(text)) + Scaled(12));
    side = std::max(side, fontMetrics().horizontalAdvance(QString::fromStdString(table.corner)) + Scaled(12));
    SetColWidth(0, side);
  }
  // Everything is first painted grey, headings included. Data cells then get their own colour, or
  // white if they can be edited, so this loop has to stay ahead of the data loop.
  for (int c = 0; c < GetNumberCols(); ++c) {
    for (int r = 0; r < GetNumberRows(); ++r) SetCellBackColor(c, r, heading);
  }
  for (int c = 0; c < table.cols; ++c) {
    QuickSetText(c + off, 0, table.upper[static_cast<std::size_t>(c)]);
    if (headingRows > 1) QuickSetText(c + off, 1, table.lower[static_cast<std::size_t>(c)]);
  }
  if (sideHeadings) {
    QuickSetText(0, 0, table.corner);
    for (int r = 0; r < table.rows; ++r) QuickSetText(0, r + headingRows, table.side[static_cast<std::size_t>(r)]);
  }
  // For the pair 1 to 3 with side headings the span starts at grid column 2 of row 0 and covers 3
  // columns.
  for (auto [first, last] : table.joined)
    if (last > first) setSpan(0, first + off, 1, last - first + 1);
  for (int r = 0; r < table.rows; ++r)
    for (int c = 0; c < table.cols; ++c) {
      const GridCell& cell = table.At(c, r);
      QuickSetText(c + off, r + headingRows, cell.text);
      if (cell.back != kRgbDefault) SetCellBackColor(c + off, r + headingRows, Colour(cell.back));
      else if (!cell.readOnly) SetCellBackColor(c + off, r + headingRows, Qt::white);
    }
  Model()->RefreshAll();
  setUpdatesEnabled(true);
}

std::string CResultsGrid::DataText(int col, int row) const {
  if (row < 0 || row >= m_table.rows || col < 0 || col >= m_table.cols) return "";
  return m_table.Text(col, row);
}

std::string CResultsGrid::HeadingText(int col, int level) const {
  if (col < 0 || col >= m_table.cols) return "";
  return level == 0 ? m_table.upper[static_cast<std::size_t>(col)] : m_table.lower[static_cast<std::size_t>(col)];
}

// Gives the span at the first column of a joined range; the columns it covers report 1, like an
// ordinary heading.
int CResultsGrid::HeadingSpan(int col) const {
  for (auto [first, last] : m_table.joined)
    if (col == first) return last - first + 1;
  return 1;
}

bool CResultsGrid::CanEditCell(int col, long row) const {
  // Heading rows give a negative r and are therefore not editable: with two heading rows, grid row
  // 2 is data row 0.
  const int r = static_cast<int>(row) - m_headingRows;
  if (r < 0 || r >= m_table.rows || col < 0 || col >= m_table.cols) return false;
  return !m_table.At(col, r).readOnly;
}

QColor CResultsGrid::DisplayForeground(int col, long row) const {
  const int r = static_cast<int>(row) - m_headingRows;
  // Whether side headings are present is told from the grid having more columns than the table.
  // Column 0 then gives c = -1 and takes its colour from sideFore.
  const int c = col - (GetNumberCols() > m_table.cols ? 1 : 0);
  if (r < 0 || r >= m_table.rows) return {};
  if (c < 0) return Colour(m_table.sideFore[static_cast<std::size_t>(r)]);
  if (c >= m_table.cols) return {};
  return Colour(m_table.At(c, r).fore);
}

void CResultsGrid::OnEditFinished(int col, long row) {
  const int r = static_cast<int>(row) - m_headingRows;
  if (r < 0) return;
  // The typed text is put in m_table first, since the owner's handler fetches it with DataText.
  m_table.Set(col, r, QuickGetText(col, row));
  emit resultEdited(col, r);
}

void CResultsGrid::OnDoubleClickCell(int col, long row) {
  if (CanEditCell(col, row)) MyCug::OnDoubleClickCell(col, row);
}
