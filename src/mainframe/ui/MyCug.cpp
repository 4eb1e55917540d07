/*
 * Implements an editable table in which each cell keeps its value as text, in stored units, and
 * each column carries a code that decides how that text is shown, edited and converted. Qt asks
 * the model for data, and the model passes every such question on to the grid. A typed text
 * travels from the delegate's editor through the model into StoreTypedText, which turns display
 * units back into stored ones. The cell being edited is shared state between delegate and grid,
 * set when an editor is created and cleared when it closes. Locked columns are a second table laid
 * over the first, with the same model and selection.
 */
#include "mainframe/ui/MyCug.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/UiUtilities.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"

namespace {

// True only when the whole conversion reports no error. The value is written in either case, so
// callers test the result before using it.
bool ReadNumber(const std::string& text, double* value) {
  int error = 0;
  *value = StringToDouble(text.c_str(), &error);
  return error == 0;
}

// Text form in which converted numbers are stored: 2.5 becomes "2.5000000000". The fixed ten
// decimals keep the loss small when a value is converted between unit systems and back.
std::string TenDecimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  return buf;
}

// At a screen scale of 1 the name row is 30 pixels high and the unit row 20. paintSection divides
// the height 3 to 2, so both heights must keep that ratio.
int HeadingUpperHeight() { return static_cast<int>(30 * GetScreenScale()); }
int HeadingLowerHeight() { return static_cast<int>(20 * GetScreenScale()); }

}  // namespace

// ---- Model ----------------------------------------------------------------------------------

MyCugModel::MyCugModel(MyCug* grid) : QAbstractTableModel(grid), m_grid(grid) {}

// The table is flat: a valid parent is a cell, and cells have no children. Qt expects 0 for them
// here and in columnCount.
int MyCugModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_grid->m_rows.size());
}
int MyCugModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_grid->m_columns.size());
}

QVariant MyCugModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int col = index.column();
  const long row = index.row();
  switch (role) {
    case Qt::DisplayRole: return m_grid->DisplayText(col, row);
    case Qt::EditRole: return m_grid->EditText(col, row);
    // An invalid colour means "no own colour". An empty variant is returned then, so that the view
    // falls back to its palette.
    case Qt::BackgroundRole: {
      const QColor c = m_grid->DisplayBackground(col, row);
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(m_grid->DisplayAlignment(col) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
      const QColor c = m_grid->DisplayForeground(col, row);
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ToolTipRole: return m_grid->CellToolTip(col, row);
    default: return {};
  }
}

// Called when an editor commits. The text is in display units, and StoreTypedText converts it. The
// signal makes both the grid and the locked-column table redraw the cell.
bool MyCugModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  m_grid->StoreTypedText(index.column(), index.row(), value.toString().toStdString());
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags MyCugModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (m_grid->CanEditCell(index.column(), index.row())) f |= Qt::ItemIsEditable;
  return f;
}

QVariant MyCugModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return QString::fromStdString(m_grid->GetSideHeading(section));
  QString top = QString::fromStdString(m_grid->GetTopHeading(section));
  // A "~" in a heading marks a line break, here as in the header's own painting.
  top.replace('~', '\n');
  return top;
}

// Needed after changes made with the Quick and cell setters, which write to the cells without
// telling the views. An empty grid has no valid corner cells, so the data signal is left out for
// it.
void MyCugModel::RefreshAll() {
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// Each change to the number or order of rows and columns must run inside this pair of calls. The
// views and the selection model then drop their old indexes, so the current cell and the selection
// are lost.
void MyCugModel::Reset(std::function<void()> change) {
  beginResetModel();
  change();
  endResetModel();
}

// ---- Headings -------------------------------------------------------------------------------

MyCugHeader::MyCugHeader(MyCug* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
}

QSize MyCugHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(HeadingUpperHeight() + HeadingLowerHeight());
  return s;
}

QSize MyCugHeader::sectionSizeFromContents(int logicalIndex) const {
  QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
  s.setHeight(HeadingUpperHeight() + HeadingLowerHeight());
  return s;
}

void MyCugHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  painter->save();
  const QPalette pal = palette();
  // A section 50 pixels high gives 50 * 3 / 5 = 30 for the name and the remaining 20 for the unit.
  // Taking the rest by subtraction leaves no gap when the height doesn't divide evenly.
  const int upper = rect.height() * 3 / 5;
  const QRect top(rect.left(), rect.top(), rect.width(), upper);
  const QRect bottom(rect.left(), rect.top() + upper, rect.width(), rect.height() - upper);
  for (const QRect& r : {top, bottom}) {
    painter->fillRect(r, pal.button());
    painter->setPen(pal.mid().color());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
  }
  painter->setPen(pal.buttonText().color());
  painter->setFont(font());
  // Field names: "~" breaks the line; a one-line name sits at the bottom of its row.
  std::string name = m_grid->GetTopHeading(logicalIndex);
  QString text = QString::fromStdString(name);
  const bool multi = text.contains('~');
  text.replace('~', '\n');
  const QRect inner = top.adjusted(2, 1, -2, -1);
  painter->drawText(inner, Qt::AlignHCenter | (multi ? Qt::AlignVCenter : Qt::AlignBottom) | Qt::TextWordWrap,
                    text);
  const QString unit = QString::fromStdString(m_grid->GetColumnHeading(logicalIndex));
  painter->drawText(bottom.adjusted(2, 0, -2, 0), Qt::AlignCenter, unit);
  if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
    // The sort direction: a small triangle in the corner of the unit row, pointing up for
    // ascending and down for descending order.
    const int size = std::max(4, std::min(bottom.height() / 3, 6));
    const QPoint c(bottom.right() - size - 3, bottom.center().y());
    QPolygon arrow;
    if (sortIndicatorOrder() == Qt::AscendingOrder)
      arrow << QPoint(c.x() - size, c.y() + size / 2) << QPoint(c.x() + size, c.y() + size / 2) << QPoint(c.x(), c.y() - size / 2);
    else
      arrow << QPoint(c.x() - size, c.y() - size / 2) << QPoint(c.x() + size, c.y() - size / 2) << QPoint(c.x(), c.y() + size / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(pal.buttonText());
    painter->setPen(Qt::NoPen);
    painter->drawPolygon(arrow);
  }
  painter->restore();
}

// ---- Editing ----------------------------------------------------------------------------------

MyCugDelegate::MyCugDelegate(MyCug* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Records the edited cell in the grid. DisplayText, the key filter and RefusesText depend on it to
// know which column code applies to the text in the editor.
QWidget* MyCugDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setAlignment(m_grid->DisplayAlignment(index.column()) | Qt::AlignVCenter);
  m_grid->m_editingCol = index.column();
  m_grid->m_editingRow = index.row();
  return edit;
}

void MyCugDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

// Stores the text first, then clears the edited cell, and only then calls OnEditFinished, which
// therefore sees the new value and a grid that is no longer marked as editing.
void MyCugDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const QString text = static_cast<QLineEdit*>(editor)->text();
  const int code = m_grid->GetColumnCode(index.column());
  if (code != kCodePlain) {
    double v = 0;
    if (!ReadNumber(text.toStdString(), &v)) return;  // refused when the edit was finished
  }
  model->setData(index, text, Qt::EditRole);
  m_grid->m_editingCol = -1;
  m_grid->m_editingRow = -1;
  // Must be read before OnEditFinished, because a grid refilled there can take the focus away from
  // the editor.
  const bool typing = editor->hasFocus();
  m_grid->OnEditFinished(index.column(), index.row());
  // A grid refilled by the edit drops the cell's editor with the keyboard's focus: the focus
  // comes back to the grid, so that the keys after the edit (F9, the arrows) still reach the
  // grid and its editor.
  if (typing) {
    // The timer runs after the current event is done, when the grid may be gone or hidden, hence
    // the guarded pointer. Focus is taken only if no other widget has it, so a click elsewhere
    // isn't undone.
    QPointer<MyCug> grid = m_grid;
    QTimer::singleShot(0, m_grid, [grid] {
      if (grid && grid->isVisible() && !QApplication::focusWidget()) grid->setFocus(Qt::OtherFocusReason);
    });
  }
}

// Catches the keys that would end the edit before the base class acts on them. For a column that
// isn't plain, an unreadable number brings the message and the key is swallowed. An edit that ends
// by losing the focus doesn't pass here and is checked in MyCug::commitData.
bool MyCugDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(object);
  if (edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      if (m_grid->m_editingCol >= 0 && m_grid->GetColumnCode(m_grid->m_editingCol) != kCodePlain) {
        double v = 0;
        if (!ReadNumber(edit->text().toStdString(), &v)) {
          ShowMessageId(161);
          edit->setFocus();
          return true;  // the editor stays open with the text
        }
      }
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void MyCugDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The style option is a copy because the one passed in is constant and initStyleOption has to
  // fill in the cell's text, font and colours.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (m_grid->GetColumnCode(index.column()) == kCodeColour) {
    // A colour cell shows its colour, selected or not.
    painter->fillRect(opt.rect.adjusted(1, 1, -1, -1), m_grid->DisplayBackground(index.column(), index.row()));
    return;
  }
  QStyledItemDelegate::paint(painter, opt, index);
}

// ---- Grid -------------------------------------------------------------------------------------

MyCug::MyCug(QWidget* parent) : QTableView(parent) {
  m_model = new MyCugModel(this);
  m_delegate = new MyCugDelegate(this);
  setModel(m_model);
  setItemDelegate(m_delegate);
  setHorizontalHeader(new MyCugHeader(this));
  QFont f = font();
  // The font follows the screen scale but never drops below 11 pixels: a scale of 1 gives 12, 1.5
  // gives 18, and 0.8 gives 11 after the limit.
  f.setPixelSize(std::max(11, static_cast<int>(std::lround(12 * GetScreenScale()))));
  setFont(f);
  horizontalHeader()->setFont(f);
  verticalHeader()->setDefaultSectionSize(static_cast<int>(20 * GetScreenScale()));
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setFixedWidth(static_cast<int>(30 * GetScreenScale()));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Lets columns become narrower than the style's own minimum, down to nothing.
  horizontalHeader()->setMinimumSectionSize(0);
  setWordWrap(false);
  // A cell text cut off by its column ends in "…".
  setTextElideMode(Qt::ElideRight);
  setDragEnabled(false);
  setAcceptDrops(false);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  QPalette pal = palette();
  pal.setColor(QPalette::Highlight, QColor(0, 0, 128));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  setPalette(pal);
  // Must come after setModel, which creates the selection model connected here. A move within the
  // same row is not reported. For a new row OnRowChange runs before the signal, so listeners find
  // its work done. An invalid current cell is reported as row -1, without OnRowChange.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            const long row = current.isValid() ? current.row() : -1;
            if (row == m_lastCurrentRow) return;
            m_lastCurrentRow = row;
            if (row >= 0) OnRowChange(row);
            emit currentRowChanged(row);
          });
  connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) { OnSideHeadingDoubleClick(row); });
}

MyCug::~MyCug() = default;

// Existing cells keep their content; cells beyond the new width are dropped and added ones are
// empty. Every row must stay as long as m_columns, since the cell functions check a column only
// against the column count.
void MyCug::SetNumberCols(int cols) {
  m_model->Reset([&] {
    m_columns.resize(std::max(0, cols));
    for (auto& r : m_rows) r.resize(m_columns.size());
  });
  // The overlay shows or hides columns one by one, so its setup is repeated for the new set of
  // columns.
  if (m_frozen) SetLockColumns(m_lockColumns);
}

// Rows that remain keep their cells, and added rows get one empty cell per column. The number of
// columns should therefore be set first or adjusted through SetNumberCols, which resizes the rows.
void MyCug::SetNumberRows(long rows, bool redraw) {
  m_model->Reset([&] { m_rows.resize(std::max(0L, rows), std::vector<Cell>(m_columns.size())); });
  // The reset has dropped the current cell. Forgetting the last row makes the next selection count
  // as a change, even when it falls on the same row number.
  m_lastCurrentRow = -1;
  if (redraw) viewport()->update();
}

// Stores the text as given, in stored units, without conversion, redrawing or a signal. A position
// outside the grid is ignored.
void MyCug::QuickSetText(int col, long row, const std::string& text) {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
  Cell& c = m_rows[row][col];
  c.text = text;
  c.hasText = true;
}

std::string MyCug::QuickGetText(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return "";
  return m_rows[row][col].text;
}

// A cell that was given an empty text counts as having none.
bool MyCug::HasText(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return false;
  return m_rows[row][col].hasText && !m_rows[row][col].text.empty();
}

// Stores what the user typed. Plain columns take the text unchanged; the others are read as a
// number, converted from display to stored units and written with ten decimals. Unreadable text
// leaves the old value in place.
void MyCug::StoreTypedText(int col, long row, const std::string& text) {
  const int code = GetColumnCode(col);
  if (code == kCodePlain) {
    QuickSetText(col, row, text);
    return;
  }
  double shown = 0;
  if (!ReadNumber(text, &shown)) return;
  // Columns with the 0x1000 bit hold the number of a choice, not a measured quantity, so they are
  // converted with code 0 in place of their own code.
  QuickSetText(col, row, TenDecimals(FromDisplayUnits(shown, code & 0x1000 ? 0 : code, 0)));
}

void MyCug::SetCellBackColor(int col, long row, const QColor& color) {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
  m_rows[row][col].back = color;
}

// Marks the value as no longer matching its inputs. The text is kept, and only columns flagged
// kColResult show the mark.
void MyCug::SetCellOutOfDate(int col, long row, bool on) {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
  m_rows[row][col].outOfDate = on;
}

bool MyCug::IsCellOutOfDate(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return false;
  return m_rows[row][col].outOfDate;
}

void MyCug::SetRowBackColor(long row, const QColor& color) {
  for (int c = 0; c < GetNumberCols(); ++c) SetCellBackColor(c, row, color);
}

// Clears the texts and both kinds of headings, but leaves cell colours, out-of-date marks, column
// codes and formats as they are.
void MyCug::ClearAllText() {
  for (auto& r : m_rows)
    for (auto& c : r) {
      c.text.clear();
      c.hasText = false;
    }
  for (auto& c : m_columns) {
    c.heading.clear();
    c.topHeading.clear();
  }
  m_model->RefreshAll();
}

void MyCug::SetAllCellsBackColor(const QColor& color) {
  for (auto& r : m_rows)
    for (auto& c : r) c.back = color;
  m_model->RefreshAll();
}

// Column 0 holds the record's ID as text. A missing row or an empty cell gives 0, because atol
// returns 0 for text without a number.
std::int32_t MyCug::GetRowID(long row) const {
  return static_cast<std::int32_t>(std::atol(QuickGetText(0, row).c_str()));
}

void MyCug::SetColumnCode(int col, int code) {
  if (col >= 0 && col < GetNumberCols()) m_columns[col].code = code;
}

// A column outside the grid gives 0, so callers need no range check of their own.
int MyCug::GetColumnCode(int col) const {
  return col >= 0 && col < GetNumberCols() ? m_columns[col].code : 0;
}

void MyCug::SetColumnFormat(int col, int alignment, int decimalsIP, int decimalsSI, std::uint32_t flags) {
  if (col < 0 || col >= GetNumberCols()) return;
  m_columns[col].alignment = alignment;
  m_columns[col].decimalsIP = decimalsIP;
  m_columns[col].decimalsSI = decimalsSI;
  m_columns[col].flags = flags;
}

// Each column has separate decimals for the two unit systems; the choice follows the global
// theUnitSystem at the time of the call, where 0 is IP.
int MyCug::GetColumnDecimals(int col) const {
  if (col < 0 || col >= GetNumberCols()) return 0;
  return theUnitSystem == 0 ? m_columns[col].decimalsIP : m_columns[col].decimalsSI;
}

std::uint32_t MyCug::GetColumnFlags(int col) const {
  return col >= 0 && col < GetNumberCols() ? m_columns[col].flags : 0;
}

int MyCug::GetColumnAlignment(int col) const {
  return col >= 0 && col < GetNumberCols() ? m_columns[col].alignment : 0;
}

void MyCug::SetColumnNumeric(int col, bool numeric) {
  if (col >= 0 && col < GetNumberCols()) m_columns[col].numeric = numeric;
}

void MyCug::SetColumnHeading(int col, const std::string& text) {
  if (col < 0 || col >= GetNumberCols()) return;
  m_columns[col].heading = text;
  m_headingsStored = true;
}

std::string MyCug::GetColumnHeading(int col) const {
  return col >= 0 && col < GetNumberCols() ? m_columns[col].heading : "";
}

void MyCug::SetTopHeading(int col, const std::string& text) {
  if (col >= 0 && col < GetNumberCols()) m_columns[col].topHeading = text;
}

std::string MyCug::GetTopHeading(int col) const {
  return col >= 0 && col < GetNumberCols() ? m_columns[col].topHeading : "";
}

// The locked copy of a column must have the same width, or it would no longer cover the column
// beneath it. Width 0 also hides the column, which NextEditColumn uses to skip it.
void MyCug::SetColWidth(int col, int width) {
  setColumnWidth(col, width);
  if (m_frozen && col < m_lockColumns) m_frozen->setColumnWidth(col, width);
  if (width == 0) setColumnHidden(col, true);
}

// By default no cell has a special text. In columns that aren't plain, DisplayText reads true with
// a text as the text to show, and true with an empty one as "not applicable", shown with string
// 198 on grey. Plain columns ignore an empty one.
bool MyCug::GetSpecialText(int, long, std::string*) const { return false; }

QString MyCug::CellToolTip(int col, long row) const { return QStringLiteral("Col:%1 Row:%2").arg(col).arg(row); }

// Uses the same conditions under which DisplayText shows "?", so the two must be changed together.
bool MyCug::ShowsOutOfDateResult(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return false;
  const Column& column = m_columns[col];
  return column.code != kCodePlain && column.code != kCodeColour && m_rows[row][col].outOfDate &&
         (column.flags & kColResult);
}

// Column 0 holds the record ID and colour cells have no text to type, so neither can be edited.
bool MyCug::CanEditCell(int col, long) const { return !m_readOnly && col != 0 && GetColumnCode(col) != kCodeColour; }

QColor MyCug::DisplayForeground(int, long) const { return {}; }

// The locked-column table has its own list of delegates and must be given the same one.
// SetLockColumns copies those set before the table existed.
void MyCug::SetColumnDelegate(int col, QAbstractItemDelegate* delegate) {
  setItemDelegateForColumn(col, delegate);
  if (m_frozen) m_frozen->setItemDelegateForColumn(col, delegate);
}

// The checks run from strongest to weakest: colour cells have no text, an out-of-date result hides
// its value, a special text replaces it, and only then is the stored number read and formatted.
QString MyCug::DisplayText(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return {};
  const Column& column = m_columns[col];
  const Cell& cell = m_rows[row][col];
  const int code = column.code;
  if (code == kCodeColour) return {};
  std::string special;
  if (code == kCodePlain) {
    if ((column.flags & kColSpecialText) && GetSpecialText(col, row, &special) && !special.empty())
      return QString::fromStdString(special);
    return QString::fromStdString(cell.text);
  }
  if (cell.outOfDate && (column.flags & kColResult)) return QStringLiteral("?");
  if ((column.flags & kColSpecialText) && GetSpecialText(col, row, &special))
    return QString::fromStdString(special.empty() ? LoadResString(198) : special);
  if (!cell.hasText || cell.text.empty()) return {};
  double v = 0;
  // Text that isn't a number is shown as it stands, so that it isn't hidden from the user.
  if (!ReadNumber(cell.text, &v)) return QString::fromStdString(cell.text);
  // The stored number is rounded to the nearest whole one before the lookup, so "3.0000000000"
  // finds the text of choice 3.
  if (code & 0x1000) return QString::fromStdString(GetEnumText(static_cast<int>(std::lround(v)), code));
  if ((column.flags & kColNegativeNA) && v < 0) return QString::fromStdString(LoadResString(198));
  int decimals = GetColumnDecimals(col);
  if (column.flags & kColSignificant) decimals = DecimalsForSignificantDigits(v, code, decimals);
  // The cell being edited is formatted with the same decimals as EditText, 2 for code 8 and 6 for
  // the others, whatever its column format says.
  if (m_editingCol == col && m_editingRow == row) decimals = code == 8 ? 2 : 6;
  QString text = QString::fromUtf8(FormatValue(v, decimals, code, 0));
  if (code == 8) text += '%';
  return text;
}

QColor MyCug::DisplayBackground(int col, long row) const {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return {};
  const Column& column = m_columns[col];
  const Cell& cell = m_rows[row][col];
  if (column.code == kCodeColour) {
    // The stored number is a 0x00BBGGRR colour.
    return FromColorRef(static_cast<std::int32_t>(std::atol(cell.text.c_str())));
  }
  // Grey marks a cell that is not applicable. The test leaves out out-of-date results, because
  // those show "?" and keep their own background.
  if (column.code != kCodePlain && !(cell.outOfDate && (column.flags & kColResult)) &&
      (column.flags & kColSpecialText)) {
    std::string special;
    if (GetSpecialText(col, row, &special) && special.empty()) return QColor(230, 230, 230);
  }
  return cell.back;
}

// Measured values are centred and choices are left aligned, whatever alignment the column was
// given. That setting counts only for plain and colour columns.
Qt::Alignment MyCug::DisplayAlignment(int col) const {
  const int code = GetColumnCode(col);
  if (code != kCodePlain && code != kCodeColour) return code & 0x1000 ? Qt::AlignLeft : Qt::AlignHCenter;
  switch (GetColumnAlignment(col)) {
    case kAlignRight: return Qt::AlignRight;
    case kAlignCentre: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// The text an editor starts with, in display units. It carries no percent sign, unlike
// DisplayText, because it has to be read back as a number. Choices are offered as their stored
// number.
QString MyCug::EditText(int col, long row) const {
  const int code = GetColumnCode(col);
  if (code == kCodePlain || code == kCodeColour || (code & 0x1000)) return QString::fromStdString(QuickGetText(col, row));
  double v = 0;
  if (!ReadNumber(QuickGetText(col, row), &v)) return QString::fromStdString(QuickGetText(col, row));
  return QString::fromUtf8(FormatValue(v, code == 8 ? 2 : 6, code, 0));
}

long MyCug::GetCurrentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
int MyCug::GetCurrentCol() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

// Stays in the current column, or uses column 0 when there is no current cell.
void MyCug::GotoRow(long row) {
  if (row < 0 || row >= GetNumberRows()) return;
  const int col = std::max(0, GetCurrentCol());
  GotoCell(col, row);
}

void MyCug::GotoCell(int col, long row) {
  if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
  const QModelIndex idx = m_model->index(static_cast<int>(row), col);
  // Where whole rows are selected the new row replaces the selection. Otherwise NoUpdate adds
  // nothing to the flags, and just the one cell is selected.
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                             (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                                                : QItemSelectionModel::NoUpdate));
  scrollTo(idx);
}

// Moves whole rows, so colours and out-of-date marks travel with their texts. Side headings are
// stored by row position and stay where they are. Equal rows keep their order, which lets a sort
// by one column follow a sort by another.
void MyCug::SortRows(int col, bool ascending) {
  if (col < 0 || col >= GetNumberCols()) return;
  const bool numeric = m_columns[col].numeric;
  // a before b in ascending order.
  const auto less = [&](const std::vector<Cell>& a, const std::vector<Cell>& b) {
    const Cell& x = a[col];
    const Cell& y = b[col];
    const bool xe = !x.hasText || x.text.empty();
    const bool ye = !y.hasText || y.text.empty();
    if (xe != ye) return ye;  // a cell with text comes first
    // Two empty cells are equal. The comparison must be false in both directions, as
    // std::stable_sort requires.
    if (xe) return false;
    // Numeric columns compare values: as text "10" would come before "9".
    if (numeric) {
      double dx = 0, dy = 0;
      ReadNumber(x.text, &dx);
      ReadNumber(y.text, &dy);
      return dx < dy;
    }
    return x.text < y.text;
  };
  m_model->Reset([&] {
    if (ascending)
      std::stable_sort(m_rows.begin(), m_rows.end(), less);
    else
      std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) { return less(b, a); });
  });
  m_lastCurrentRow = -1;
}

std::vector<long> MyCug::GetSelectedRows() const {
  std::vector<long> rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    if (i.column() == 0 || (selectionBehavior() == SelectRows && i.column() == 0)) rows.push_back(i.row());
  if (rows.empty())
    for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // Callers get the rows in ascending order, each one once, however the cells were picked.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The list grows as needed and is separate from the rows, so headings can be set before the rows
// exist. Skipped positions stay empty.
void MyCug::SetSideHeading(long row, const std::string& text) {
  if (row < 0) return;
  if (static_cast<size_t>(row) >= m_sideHeadings.size()) m_sideHeadings.resize(static_cast<size_t>(row) + 1);
  m_sideHeadings[static_cast<size_t>(row)] = text;
  emit m_model->headerDataChanged(Qt::Vertical, static_cast<int>(row), static_cast<int>(row));
}

std::string MyCug::GetSideHeading(long row) const {
  return row >= 0 && static_cast<size_t>(row) < m_sideHeadings.size() ? m_sideHeadings[static_cast<size_t>(row)] : std::string();
}

void MyCug::SetSideHeadingWidth(int width) { verticalHeader()->setFixedWidth(width); }

// Keeps the first n columns in view by laying a second table over the left part of this one. Zero
// or less removes that table. When it already exists, only its columns and position are brought up
// to date.
void MyCug::SetLockColumns(int n) {
  m_lockColumns = std::max(0, n);
  if (m_lockColumns == 0) {
    delete m_frozen;
    m_frozen = nullptr;
    return;
  }
  if (!m_frozen) {
    m_frozen = new QTableView(this);
    m_frozen->setModel(m_model);
    m_frozen->setItemDelegate(m_delegate);
    for (int c = 0; c < GetNumberCols(); ++c)
      if (QAbstractItemDelegate* d = itemDelegateForColumn(c)) m_frozen->setItemDelegateForColumn(c, d);
    // Qt accepts a selection model only if it belongs to the view's own model, so setModel has to
    // come first. Sharing it keeps the current cell and selection alike in both tables.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setHorizontalHeader(new MyCugHeader(this));
    m_frozen->horizontalHeader()->setFont(horizontalHeader()->font());
    m_frozen->setFont(font());
    m_frozen->setPalette(palette());
    m_frozen->verticalHeader()->hide();
    // The keyboard's focus stays with the main grid, whose keyPressEvent handles the special keys.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    viewport()->stackUnder(m_frozen);
    // The two tables scroll each other vertically. This doesn't run in circles, because
    // valueChanged is sent only when the value really changes.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
    m_frozen->show();
  }
  for (int c = 0; c < GetNumberCols(); ++c) {
    m_frozen->setColumnHidden(c, c >= m_lockColumns || isColumnHidden(c));
    if (c < m_lockColumns) m_frozen->setColumnWidth(c, columnWidth(c));
  }
  UpdateFrozenGeometry();
}

// With a side heading of 30 pixels, a frame of 1 and locked columns of 0 and 120, the overlay
// starts at x = 31 and is 120 wide. Its height includes the heading, so that its own header covers
// the one below.
void MyCug::UpdateFrozenGeometry() {
  if (!m_frozen) return;
  int w = 0;
  for (int c = 0; c < m_lockColumns && c < GetNumberCols(); ++c) w += columnWidth(c);
  // A hidden side heading keeps its last width: it takes no room then.
  const int side = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
  m_frozen->setGeometry(side + frameWidth(), frameWidth(), w,
                        viewport()->height() + horizontalHeader()->height());
  m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

void MyCug::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateFrozenGeometry();
}

void MyCug::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (m_frozen) m_frozen->viewport()->update();
}

// Qt calls this when headers or scroll bars change the layout, which can happen without a resize
// event, so the overlay is placed again here too.
void MyCug::updateGeometries() {
  QTableView::updateGeometries();
  UpdateFrozenGeometry();
}

// The keypad's plus and minus and the plain F key are reported as signals and go no further.
// Passed on, they would start an edit, since any key press is an edit trigger. Column and row are
// -1 when there is no current cell.
void MyCug::keyPressEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (keypad && event->key() == Qt::Key_Plus) {
    emit keypadPlus(GetCurrentCol(), GetCurrentRow());
    return;
  }
  if (keypad && event->key() == Qt::Key_Minus) {
    emit keypadMinus(GetCurrentCol(), GetCurrentRow());
    return;
  }
  if (event->key() == Qt::Key_F && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    emit fKeyPressed(GetCurrentCol(), GetCurrentRow());
    return;
  }
  QTableView::keyPressEvent(event);
}

// On a cell the base class is not called, so OnDoubleClickCell alone decides whether an editor
// opens.
void MyCug::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex idx = indexAt(event->pos());
  if (!idx.isValid()) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  OnDoubleClickCell(idx.column(), idx.row());
}

void MyCug::OnDoubleClickCell(int col, long row) {
  if (m_readOnly) return;
  const QModelIndex idx = m_model->index(static_cast<int>(row), col);
  if (m_model->flags(idx) & Qt::ItemIsEditable) edit(idx);
}

// GotoRow reports the row only if it changes. The direct call covers a row that was already
// current, so the frame knows the right record before the detailed view is opened.
void MyCug::OnSideHeadingDoubleClick(long row) {
  GotoRow(row);
  OnRowChange(row);
  if (auto* frame = GetMainFrameServices()) frame->RunDetailedViewCommand();
}

// Tells the frame the ID of the new record. Without a frame there is nothing to tell.
void MyCug::OnRowChange(long row) {
  if (auto* frame = GetMainFrameServices()) frame->SetListSelection(GetRowID(row));
}

void MyCug::OnEditFinished(int, long) {}

// Finds the next column that is neither a colour nor hidden. Forward past the last column gives
// -1, but backward from column 1 goes round to the last column of the same row: with 5 columns, 1
// leads to 4.
int MyCug::NextEditColumn(int col, int direction) const {
  const int last = GetNumberCols() - 1;
  int next = col + direction;
  // The count limits the search, so that going backward ends with -1 even if no column qualifies.
  for (int guard = 0; guard <= GetNumberCols(); ++guard) {
    if (direction > 0 && next > last) return -1;
    if (next <= 0) next = direction < 0 ? last : 1;  // column 0 (the ID) is never edited
    if (GetColumnCode(next) != kCodeColour && !isColumnHidden(next)) return next;
    next += direction;
  }
  return -1;
}

bool MyCug::RefusesText(QWidget* editor) const {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || m_editingCol < 0 || GetColumnCode(m_editingCol) == kCodePlain) return false;
  double v = 0;
  return !ReadNumber(edit->text().toStdString(), &v);
}

// Qt commits an editor before closing it. Remembering the refused editor here lets the closeEditor
// call that follows keep it open. While the message is shown each commit is refused, since the
// editor loses its focus to it.
void MyCug::commitData(QWidget* editor) {
  if (m_askingForNumber || RefusesText(editor)) {
    m_refusedEditor = editor;
    return;
  }
  QTableView::commitData(editor);
}

// The refused edit goes on: the cell it belongs to becomes current again, the message is shown
// once, and the editor gets the focus back.
void MyCug::KeepEditing(QWidget* editor) {
  // The cell is taken now, because the edited position may have changed by the time the timer
  // runs. The delay lets the focus or selection change that ended the edit finish first.
  const QModelIndex cell = m_model->index(static_cast<int>(m_editingRow), m_editingCol);
  QPointer<QWidget> guard(editor);
  QTimer::singleShot(0, this, [this, guard, cell] {
    if (!guard) return;
    if (currentIndex() != cell) selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    // A second request that arrives while the message is shown stops here; the first one gives the
    // focus back.
    if (m_askingForNumber) return;
    m_askingForNumber = true;
    ShowMessageId(161);
    m_askingForNumber = false;
    // Checked again, because the editor may have been destroyed while the message was open.
    if (guard) guard->setFocus();
  });
}

// Decides what follows an edit. A refused editor stays open unless the edit was cancelled, which
// must work even with unreadable text. Otherwise the editor closes, and the next cell is opened or
// the end is announced.
void MyCug::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (editor == m_refusedEditor) {
    m_refusedEditor = nullptr;
    if (hint != QAbstractItemDelegate::RevertModelCache) {
      KeepEditing(editor);
      return;
    }
  }
  const QModelIndex at = currentIndex();
  const bool moving = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem ||
                      hint == QAbstractItemDelegate::SubmitModelCache;
  // NoHint keeps Qt from moving to the next cell itself, since it knows nothing of the columns
  // NextEditColumn skips.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  // Also needed after a cancelled edit, where setModelData never ran; otherwise the cell would go
  // on being shown with its editing decimals.
  m_editingCol = -1;
  m_editingRow = -1;
  // The current cell is invalid if the commit refilled the grid. Then, as after a cancelled edit,
  // nothing is opened or announced.
  if (!at.isValid() || hint == QAbstractItemDelegate::RevertModelCache) return;
  if (m_continueEditing && moving) {
    // Return, Enter and Tab go right and Shift+Tab goes left. At the end of the row there is no
    // next column, and the edit ends below.
    const int next = NextEditColumn(at.column(), hint == QAbstractItemDelegate::EditPreviousItem ? -1 : 1);
    if (next >= 0) {
      const QModelIndex to = m_model->index(at.row(), next);
      setCurrentIndex(to);
      edit(to);
      return;
    }
  }
  // The edit ended without moving on.
  emit editEnded(at.column(), at.row());
  update(at);
}
