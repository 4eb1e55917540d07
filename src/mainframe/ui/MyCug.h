#pragma once
// MyCug: the base of every grid of the program, a table view over a model of text cells.
// Each column carries a unit-quantity code: cells of coded numeric columns hold SI values as
// text and are shown converted to the unit system in use; enumerations show their texts,
// colour columns their colour. Two heading rows show the field names (a "~" breaks the line)
// over the unit labels. Editing checks numbers; the program's sort order puts cells without
// text last.
#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MyCug;

// The grid's cells. Views read it through the grid's drawing rules.
class MyCugModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit MyCugModel(MyCug* grid);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Views refresh every cell (after a unit switch or a change of many cells).
  void RefreshAll();
  void Reset(std::function<void()> change);

 private:
  MyCug* m_grid;
};

// The two heading rows: the field name above (multi-line at "~"), the unit label below.
class MyCugHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit MyCugHeader(MyCug* grid);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;

 private:
  MyCug* m_grid;
};

// Editing of one cell: numbers shown with 6 decimals (a percent with 2) while edited; a text
// that is no number keeps the editor open with "Please enter a number.".
class MyCugDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit MyCugDelegate(MyCug* grid);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;

 private:
  MyCug* m_grid;
};

class MyCug : public QTableView {
  Q_OBJECT
 public:
  explicit MyCug(QWidget* parent = nullptr);
  ~MyCug() override;

  // ---- Size -----------------------------------------------------------------------------------
  void SetNumberCols(int cols);
  int GetNumberCols() const { return static_cast<int>(m_columns.size()); }
  virtual void SetNumberRows(long rows, bool redraw = true);
  long GetNumberRows() const { return static_cast<long>(m_rows.size()); }

  // ---- Cells ----------------------------------------------------------------------------------
  // Stores the text as it stands (SI text for coded columns).
  void QuickSetText(int col, long row, const std::string& text);
  std::string QuickGetText(int col, long row) const;
  bool HasText(int col, long row) const;
  // Stores a typed text: in coded columns it is read as a number in the shown units and stored
  // as its SI value with 10 decimals.
  void StoreTypedText(int col, long row, const std::string& text);
  void SetCellBackColor(int col, long row, const QColor& color);
  void SetCellOutOfDate(int col, long row, bool on);
  bool IsCellOutOfDate(int col, long row) const;
  void SetRowBackColor(long row, const QColor& color);
  void ClearAllText();
  void SetAllCellsBackColor(const QColor& color);
  // The integer in column 0 of the row (the record ID), 0 when there is none.
  std::int32_t GetRowID(long row) const;

  // ---- Columns --------------------------------------------------------------------------------
  void SetColumnCode(int col, int code);
  int GetColumnCode(int col) const;
  void SetColumnFormat(int col, int alignment, int decimalsIP, int decimalsSI, std::uint32_t flags);
  int GetColumnDecimals(int col) const;
  std::uint32_t GetColumnFlags(int col) const;
  int GetColumnAlignment(int col) const;
  void SetColumnNumeric(int col, bool numeric);
  // The lower heading row (unit labels).
  void SetColumnHeading(int col, const std::string& text);
  std::string GetColumnHeading(int col) const;
  // The upper heading row (field names).
  void SetTopHeading(int col, const std::string& text);
  std::string GetTopHeading(int col) const;
  void SetColWidth(int col, int width);
  int GetColWidth(int col) const { return columnWidth(col); }
  // The first n columns stay in place when the grid scrolls sideways.
  void SetLockColumns(int n);
  // Side headings: a text at the left of each row, in a heading of the given width.
  void SetSideHeading(long row, const std::string& text);
  std::string GetSideHeading(long row) const;
  void SetSideHeadingWidth(int width);

  // ---- Drawing rules --------------------------------------------------------------------------
  QString DisplayText(int col, long row) const;
  QColor DisplayBackground(int col, long row) const;
  Qt::Alignment DisplayAlignment(int col) const;
  // The text a cell shows while it is edited.
  QString EditText(int col, long row) const;
  // Whether the cell may be edited; the base allows every cell but column 0 and colour
  // columns of a grid that is not read-only.
  virtual bool CanEditCell(int col, long row) const;
  // The text colour of a cell; invalid for the style's.
  virtual QColor DisplayForeground(int col, long row) const;
  // Draws and edits the column's cells with delegate (also in the locked columns).
  void SetColumnDelegate(int col, QAbstractItemDelegate* delegate);
  // The tooltip of a cell; the base names its column and row.
  virtual QString CellToolTip(int col, long row) const;
  // Whether the cell shows "?" for a result out of date.
  bool ShowsOutOfDateResult(int col, long row) const;
  // Special texts of marked cells; false in the base.
  virtual bool GetSpecialText(int col, long row, std::string* text) const;

  // ---- Rows and sorting -----------------------------------------------------------------------
  long GetCurrentRow() const;
  int GetCurrentCol() const;
  void GotoRow(long row);
  void GotoCell(int col, long row);
  // Sorts the rows by a column: text compared by character code, numbers by value; a cell
  // without text after one with text (the order reversed exactly when descending).
  void SortRows(int col, bool ascending);
  // The rows whose ID cell is selected, in ascending order.
  std::vector<long> GetSelectedRows() const;

  bool m_readOnly = false;
  bool m_continueEditing = true;
  MyCugModel* Model() const { return m_model; }

 signals:
  void keypadPlus(int col, long row);
  void keypadMinus(int col, long row);
  void fKeyPressed(int col, long row);
  void editEnded(int col, long row);
  void currentRowChanged(long row);
  void rowCountSet(long count);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  // Finishing an edit: with continue-editing on, Enter and Tab move the editor along the row
  // (column 0 and colour columns are never edited); otherwise the edit ends.
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // A non-number in a numeric column is refused however the edit ends (Enter, Tab, a click
  // on another cell or outside the grid): "Please enter a number." and the editor stays open
  // on its cell with the text.
  void commitData(QWidget* editor) override;
  // Double click on a data cell; the base starts editing in an editable grid.
  virtual void OnDoubleClickCell(int col, long row);
  virtual void OnSideHeadingDoubleClick(long row);
  virtual void OnRowChange(long row);
  virtual void OnEditFinished(int col, long row);

  friend class MyCugModel;
  friend class MyCugDelegate;

  struct Cell {
    std::string text;
    bool hasText = false;
    QColor back;
    bool outOfDate = false;
  };
  struct Column {
    int code = 0;
    int alignment = 0;
    int decimalsIP = 0;
    int decimalsSI = 0;
    std::uint32_t flags = 0;
    bool numeric = false;
    std::string heading;
    std::string topHeading;
  };
  std::vector<std::vector<Cell>> m_rows;
  std::vector<Column> m_columns;
  std::vector<std::string> m_sideHeadings;
  bool m_headingsStored = false;
  long m_editingRow = -1;
  int m_editingCol = -1;

 private:
  void UpdateFrozenGeometry();
  // The column the editor moves to from col (direction +1 or -1), -1 when the edit ends.
  int NextEditColumn(int col, int direction) const;
  // Whether editor holds a text its numeric column refuses.
  bool RefusesText(QWidget* editor) const;
  void KeepEditing(QWidget* editor);
  QWidget* m_refusedEditor = nullptr;
  bool m_askingForNumber = false;
  MyCugModel* m_model;
  MyCugDelegate* m_delegate;
  QTableView* m_frozen = nullptr;
  int m_lockColumns = 0;
  long m_lastCurrentRow = -1;
};
