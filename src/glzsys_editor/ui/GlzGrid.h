#pragma once
// The editor grids. CGlzGrid lists the layers and gaps of a glazing system: the Glass/Shade
// drop list in column 0, the selector knob in column 1, Flip check boxes (CGlzCheck) and the
// editable gap widths; its first seven columns stay in place when it scrolls sideways.
// CResultsGrid shows a result page: two heading rows (joined cells where a page joins them),
// grey read-only cells, red or blue rows.
#include <QStyledItemDelegate>

#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/GridTable.h"
#include "mainframe/ui/MyCug.h"

class CGlzGrid;

// The check box of a Flip cell; a read-only cell is drawn plain grey, without a box.
class CGlzCheck : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CGlzCheck(class CGlzGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  CGlzGrid* m_grid;
};

// The arrow cell that opens the record selector of its row.
class CSelectorKnob : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CSelectorKnob(class CGlzGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  CGlzGrid* m_grid;
};

// The Glass / Shade-or-frit drop list of column 0 on layer rows.
class CGlzDropList : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CGlzDropList(class CGlzGrid* grid);
  // The layer's type with the arrow of a drop list, so that the choice is seen; one click opens it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  CGlzGrid* m_grid;
};

class CGlzGrid : public MyCug {
  Q_OBJECT
 public:
  explicit CGlzGrid(QWidget* parent = nullptr);
  // Shows the table; customState: the Custom state is shown and nothing may be edited.
  void Show(const GridTable& table, bool customState);
  const GridTable& Table() const { return m_table; }
  const GridCell* CellAt(int col, long row) const;
  bool IsCustomState() const { return m_customState; }

  bool CanEditCell(int col, long row) const override;
  QColor DisplayForeground(int col, long row) const override;

  // What the cell types and keys report (also called by tests as the user's actions).
  void ToggleCheck(int col, long row);
  void RequestSelector(long row);
  // A press of a button cell (kCellButton); nothing for other cells.
  void PressButton(int col, long row);
  void ChooseDropListItem(long row, const QString& text);
  // Opens the Glass / Shade-or-frit list of a layer row, as a click on it does.
  void OpenDropList(long row);
  // The tooltip of a cell: on a layer's type, how to switch it between glass and shade.
  QString ToolTipAt(int col, long row) const;

 signals:
  void cellEdited(int col, long row);                  // a check box or an edit of a cell
  void selectorRequested(long row);                    // the knob or a double click
  void dropListChosen(long row, const QString& text);  // column 0 of a layer row
  void buttonPressed(int col, long row);                // a button cell

 protected:
  void OnDoubleClickCell(int col, long row) override;
  void OnEditFinished(int col, long row) override;
  void OnRowChange(long) override {}
  void OnSideHeadingDoubleClick(long) override {}

 private:
  GridTable m_table;
  bool m_customState = false;
  CGlzDropList* m_dropList;
  CSelectorKnob* m_knob;
  CGlzCheck* m_check;
};

class CResultsGrid : public MyCug {
  Q_OBJECT
 public:
  explicit CResultsGrid(QWidget* parent = nullptr);
  // Shows a page: headingRows 2 (upper and lower heading rows) or 1 (upper only); with side
  // headings the table's side texts appear at the left.
  void Show(const GridTable& table, int headingRows = 2, bool sideHeadings = false);
  void ResetResultsGrid(int rows, int cols);
  const GridTable& Table() const { return m_table; }
  int HeadingRows() const { return m_headingRows; }
  // Texts as shown: data cells, and the heading cells (level 0 upper, 1 lower).
  std::string DataText(int col, int row) const;
  std::string HeadingText(int col, int level) const;
  // The columns the upper heading cell of col spans.
  int HeadingSpan(int col) const;

  bool CanEditCell(int col, long row) const override;
  QColor DisplayForeground(int col, long row) const override;

 signals:
  void resultEdited(int col, int row);

 protected:
  void OnEditFinished(int col, long row) override;
  void OnRowChange(long) override {}
  void OnSideHeadingDoubleClick(long) override {}
  void OnDoubleClickCell(int col, long row) override;

 private:
  GridTable m_table;
  int m_headingRows = 2;
};
